// The editor's checks: after the exporter's own messages, the mistakes an
// editor makes in a spreadsheet that the exporter lets through or mends
// without a word, each said at its line as a finding of a kind.
//
// They look at the loaded league (the exporter's store and its line
// tables, after its checks have repaired what they repair) and at the text
// of each field as the exporter splits it, so that a finding names the
// value as typed beside what the game gets, read from the stored record.
// check, build and the editor run the same checks; build stops at a
// finding of a stopping kind.
#ifndef TARNWICK_INSPECT_EDITOR_CHECKS_H
#define TARNWICK_INSPECT_EDITOR_CHECKS_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv_import.h"
#include "csv_line.h"
#include "file_io.h"
#include "message_origin.h"
#include "player_database.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {
struct CheckRun;
struct CheckedInput;
}  // namespace tarnwick::inspect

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

// The element type is written out: g++ keeps a table whose type the
// initialiser deduces in writable data.
inline constexpr std::array<FindingKindEntry, 2> kFindingKinds = {{
    {FindingKind::kStop, "stop", true},
    {FindingKind::kWarning, "warning", false},
}};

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

// A character that the conversion to the set of --encoding refused, kept
// until the league is loaded, to be said at the cell that holds it.
struct HeldRefusal {
    InputFile file;            // the input it is in
    RefusedCharacter refused;  // where and why; its bytes are read from bytes below
    char bytes[4];             // the character's bytes, as the loaded text keeps them
    bool located;              // a stored record's cell holds it: said there
    bool said;                 // said, at its cell or at its line
};

// A player line of a team that was full: stored nowhere, so kept here for a
// roster slot that names him.
struct LeftOutPlayer {
    int32_t id;    // his ID, as the loader reads the cell
    int team;      // the team that was full
    int64_t line;  // his player.csv line, as the loader counts it
    char who[96];  // "First Last (ID n)"
};

// The state of one run of the editor's checks, owned by the run
// (check.h's CheckRun) and passed to every check.
struct Findings {
    long long stops;                              // findings said so far that stop the build
    TextSet text_set;                             // what the user said of the input's text
    bool counts_said;                             // a wrong field count was said to stop before
    int placed[kTeamCount];                       // the stored players of each team met so far
    int unassigned_placed;                        // the stored free agents met so far
    int team_pitchers[kTeamCount];                // pitchers stored on each team
    LineFields line_fields;                       // the line checked, split as the loader splits it
    std::string_view field_texts[kPlayerFields];  // its fields' texts
    int refusal_columns[kPlayerFields];           // per field: refusals located in it, then said
    char text[2 * kLineMax + 512];                // a finding's text, room for a line's text twice
    // The 8-bit set the loaded text was converted to, whose bytes a finding
    // shows as the user's UTF-8 again; null: shown as they are.
    const Charset* shown_set;
    std::string shown;                    // a finding's text in UTF-8, when shown_set is set
    std::vector<HeldRefusal> refusals;    // refused characters, by file and line
    size_t next_refusal;                  // the first not yet passed in the walk of a file
    std::vector<LeftOutPlayer> left_out;  // the players left out of full teams
    // Each stored record's first holder of its ID in the store's order (team
    // lists by index, then the free agents) when another; -1 when itself.
    int first_holder[kTeamCount * kTeamPlayerCapacity + kUnassignedCapacity];
    std::vector<std::pair<int32_t, int>> id_orders;  // the store's IDs and orders, sorted
};
static_assert(kPlayerFields >= kTeamFields);

// Keeps a character the conversion refused, until RunEditorChecks says it
// at its player, column and cell (or at its line, when no stored record
// holds the line); file is the input, refused.line the user's line.
void HoldRefusal(Findings& findings, InputFile file, const RefusedCharacter& refused);

// Empties findings for a new run: no refusal held, no player left out.
void ClearFindings(Findings& findings);

// Says the refusals held and not said yet at their lines, as the
// conversion tells them, for a run whose league did not load; the number
// said, each a finding that stops.
long long SayHeldRefusals(CheckRun& run);

// Runs the editor's checks over the league loaded from these inputs (the
// strict files the loaders read, in memory or in a file read in pieces),
// after the consistency checks, and prints the findings where run's text
// goes, their lines passed through run's line map.  Every value a finding
// says the game gets is read from the stored record, after the loader and
// the exporter's checks and repairs.  counts_said: the lines whose field
// count is not the file's were said to stop already (build's normalize says
// so of each record), so they are not said again.  The number of findings
// that stop, the refusals held included.
// shown_set: the 8-bit set the inputs were converted to (--encoding),
// whose text the findings show in UTF-8, as the user typed it.
long long RunEditorChecks(CheckRun& run, const CheckedInput& players, const CheckedInput& teams,
                          TextSet text_set = TextSet::kNotGiven, bool counts_said = false,
                          const Charset* shown_set = nullptr);

}  // namespace tarnwick::inspect

#endif
