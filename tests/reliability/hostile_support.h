// Shared by the hostile-input tests: the checks every such run must pass.
#ifndef TARNWICK_TEST_RELIABILITY_HOSTILE_SUPPORT_H
#define TARNWICK_TEST_RELIABILITY_HOSTILE_SUPPORT_H

#include "files.h"
#include "tools.h"

namespace tarnwick::test {

// Peak resident memory allowed for one run, sanitizers included: the input
// is streamed through a fixed buffer, so this does not grow with the input.
inline constexpr long kPeakRssLimitKb = 64 * 1024;

// Status 0 after a normal exit, nothing on standard error, complete output
// lines ending with the success line, a well-formed folder, and a peak
// memory under the limit.
void ExpectSoundRun(const ScratchFolder& dir, const RunResult& run);

}  // namespace tarnwick::test

#endif
