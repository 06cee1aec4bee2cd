#pragma once
// Counts the program's heap allocations: linking tests/support/CountingNew.cpp replaces the global
// operator new (every form) with one that counts, then takes the memory from malloc. Used by the
// programs that prove a steady path allocates nothing. The address sanitizer owns operator new in
// its builds, so there nothing is replaced and no count is kept: callers leave those checks out.

namespace TestSupport {

// Allocations made so far by the whole program (all threads).
long long Allocations();

}  // namespace TestSupport
