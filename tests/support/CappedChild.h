#pragma once
// Runs a program in a child process under an address-space limit and a wall-clock limit, the way
// the fuzzers play each of their inputs: no core file, standard output thrown away, standard
// error into a file. A child that outlives its time is killed.

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct CappedLimits {
    long memoryMb = 1024;   // address space of the child
    double seconds = 20.0;  // wall-clock time before it is killed
};

struct CappedRun {
    bool started = false;   // the child could be made
    bool timedOut = false;  // killed for outliving its time
    int signal = 0;         // the signal that ended it, 0 when it exited
    int exitCode = -1;      // its exit code when it exited (127: the program could not be run)
    double seconds = 0.0;   // how long it ran
};

// Runs `program` with `args` (not counting the program itself); its standard error goes to
// `stderrFile`.
CappedRun RunCapped(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& stderrFile, const CappedLimits& limits);

}  // namespace TestSupport
