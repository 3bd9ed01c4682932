// Shared by the hostile-input tests: the checks every such run must pass,
// and small helpers to take the sample league's lines apart.
#ifndef TARNWICK_RELIABILITY_HOSTILE_SUPPORT_H
#define TARNWICK_RELIABILITY_HOSTILE_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"
#include "tool_runner.h"

namespace tarnwick::reliability {

// Peak resident memory allowed for one run, sanitizers included: the input
// is streamed through a fixed buffer, so this does not grow with the input.
inline constexpr long kPeakRssLimitKb = 64 * 1024;

// Status 0 after a normal exit, nothing on standard error, complete output
// lines ending with the success line, a well-formed folder, and a peak
// memory under the limit.
void ExpectSoundRun(const ScratchFolder& dir, const RunResult& run);

// Lines of a text, each with its LF.
std::vector<std::string> SplitLines(const std::string& text);

// The fields of a line written as "a","b",...,"z" with its LF, and back.
std::vector<std::string> SplitQuotedLine(const std::string& line);
std::string JoinQuotedLine(const std::vector<std::string>& fields);

uint32_t LittleEndian32(const std::string& bytes, size_t at);

}  // namespace tarnwick::reliability

#endif
