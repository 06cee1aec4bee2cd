/*
 * Counts set-up requests in a file-local counter that nothing here resets.
 */
#include "game/core/PublisherSdk.h"

namespace Orvane {

namespace {
int s_initializeCount = 0;
}

void PublisherSdk::Initialize() {
    ++s_initializeCount;
}
int PublisherSdk::InitializeCount() {
    return s_initializeCount;
}

}  // namespace Orvane
