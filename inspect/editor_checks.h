// The editor's checks: after the exporter's own messages, the mistakes an
// editor makes in a spreadsheet that the exporter lets through or mends
// without a word, each said at its line as a finding of a kind.
//
// They look at the loaded league (the exporter's store and its line
// tables) and at the text of each field as the exporter splits it, so that
// a finding names the value as typed beside what the game gets.  check and
// build run the same checks; build stops at a finding of a stopping kind.
#ifndef TARNWICK_INSPECT_EDITOR_CHECKS_H
#define TARNWICK_INSPECT_EDITOR_CHECKS_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "check.h"

namespace tarnwick::inspect {

// What a finding is, which decides what it does to the build.
enum class FindingKind : uint8_t {
    kStop,     // the data files would be wrong: nothing is written unless forced
    kWarning,  // the game gets what the editor may not expect; the build goes on
};

struct FindingKindEntry {
    FindingKind kind;       // the kind
    std::string_view word;  // printed after the location
    bool stops;             // the build writes nothing while one is there
};

inline constexpr std::array kFindingKinds = {
    FindingKindEntry{FindingKind::kStop, "stop", true},
    FindingKindEntry{FindingKind::kWarning, "warning", false},
};

constexpr const FindingKindEntry& EntryOf(FindingKind kind) {
    return kFindingKinds[static_cast<size_t>(kind)];
}
static_assert(std::all_of(kFindingKinds.begin(), kFindingKinds.end(),
                          [](const FindingKindEntry& e) { return &EntryOf(e.kind) == &e; }));

// What the user said of the input's text (--encoding), which decides the
// checks of UTF-8 in it.
enum class TextSet {
    kNotGiven,  // bytes as they are: UTF-8 in them is warned of
    kEightBit,  // converted to the game's 8-bit set already: no UTF-8 to look for
    kUtf8,      // UTF-8 on purpose: only a cut inside a character and a double conversion
};

// Runs the editor's checks over the league loaded from these inputs (the
// strict files the loaders read, in memory or in a file read in pieces),
// after the consistency checks, and prints the findings on standard output,
// their lines passed through map (null: the loaded lines are the user's).
// counts_said: the lines whose field count is not the file's were said to
// stop already (build's normalize says so of each record), so they are not
// said again.  The number of findings that stop.
long long RunEditorChecks(const CheckedInput& players, const CheckedInput& teams, LineMapFn map,
                          TextSet text_set = TextSet::kNotGiven, bool counts_said = false);

}  // namespace tarnwick::inspect

#endif
