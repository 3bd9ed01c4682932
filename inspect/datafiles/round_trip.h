// Turning records back into the exporter's input lines, and finding what in
// a record the exporter could not store again from any input line.
//
// Several stored values come from a rounding or a derivation rather than
// straight from a column.  For each of them the column text printed here is
// one that the exporter reads back to exactly the stored bits; where no such
// text exists the value is named as an issue instead.
#ifndef TARNWICK_INSPECT_ROUND_TRIP_H
#define TARNWICK_INSPECT_ROUND_TRIP_H

#include <cstddef>
#include <cstdint>

#include "base/messages.h"
#include "column_rules.h"
#include "columns.h"
#include "platform.h"
#include "player_record.h"
#include "sheet/charset.h"
#include "team_record.h"

namespace tarnwick::inspect {

// Longest player.csv or team.csv line printed, line end included: the
// texts at their widest (3 bytes of UTF-8 for each stored byte) plus every
// number at its widest, quoted.
inline constexpr size_t kLineCapacity = 2048;

// What in one record the exporter cannot reproduce, in words.
inline constexpr int kIssueCapacity = 24;
inline constexpr size_t kIssueLength = 256;

struct IssueList {
    int count;
    char text[kIssueCapacity][kIssueLength];
};

// Adds the issue of the catalogue's part entry (messages.h), formatted with
// the arguments that follow; AddIssue checks them and calls it.
void AddIssueEntry(IssueList* list, const InspectMessageEntry* entry, ...);

// Adds issue id of the catalogue with these arguments, unless the list is
// full.
template <typename... Args>
void AddIssue(IssueList* list, CheckedMessage<true, std::type_identity_t<Args>...> issue,
              Args... args) {
    AddIssueEntry(list, &EntryOf(issue.id), args...);
}

// The player.csv line and the team.csv line for a record, every column
// quoted and an LF at the end; the length written.  text_set: the 8-bit set
// of the record's text, which is printed in UTF-8; null: the text's bytes as
// they are stored.  Numbers are the same either way.
size_t FormatPlayerLine(const PlayerRecord& record, char* out, size_t capacity,
                        const Charset* text_set = nullptr);
size_t FormatTeamLine(const TeamRecord& record, char* out, size_t capacity,
                      const Charset* text_set = nullptr);

// The text of one column, unquoted, that the loader reads back to the bytes
// the column fills in record (a PlayerRecord or a TeamRecord, as the column's
// table); the length written.  An unset position, a team index that names no
// team and a column that is not stored give the empty text.
size_t WriteColumnText(const Column& column, const void* record, char* out, size_t capacity);

// Everything in one record that its printed line does not store again.
void FindPlayerIssues(const PlayerRecord& record, IssueList* issues);
void FindTeamIssues(const TeamRecord& record, IssueList* issues);

// What FindRepairs keeps from one record to the next: the exporter's console,
// which its checks print to, is sent nowhere at the first record.
struct RepairCheck {
    enum class Console : uint8_t { kNotTried, kSilenced, kImpossible };
    Console console;  // whether the console is silenced yet, or cannot be
};

// What the exporter's player validation would change in the record once it
// is loaded again.  Only for players of a team that is validated at all, that
// is with at most 11 pitchers.  False when the check could not be run.
bool FindRepairs(RepairCheck& check, const PlayerRecord& record, IssueList* issues);

}  // namespace tarnwick::inspect

#endif
