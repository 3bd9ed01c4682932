// The history of a league folder's data files: every set of data files
// that a build, an Export of the editor or a restore replaces is kept,
// whole, as an entry of the folder's history, so that a restore can put it
// back.
//
// The history is the folder tarnwick-history in the league folder, an entry
// a folder in it named by its number (000001, 000002, ...; a new one is one
// past the highest there, so a set keeps its number while it is kept).  An entry holds
// the bytes of every data file the folder had (the player data file and
// each team file there) and about.txt: the time it was kept, in UTC, on its
// first line, and the account of what the run changed after it.  An entry
// is written into a folder named NUMBER.incomplete, each file flushed to
// disk, then moved onto its name and the history flushed: a cut-off entry
// never passes for a whole one, and is removed by the next run that keeps
// one.  Only the newest sets are kept (kDefaultSetsKept, or the run's
// number); the oldest go once a run has replaced the files.
//
// The callers hold the league folder's lock (LockFolder, as build takes it)
// while they keep, drop, prune or restore.
#ifndef TARNWICK_INSPECT_HISTORY_H
#define TARNWICK_INSPECT_HISTORY_H

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::inspect {

inline constexpr const char* kHistoryFolderName = "tarnwick-history";

// The sets a run leaves in the history unless told otherwise, and the most
// it can be told.
inline constexpr int kDefaultSetsKept = 20;
inline constexpr int kMostSetsKept = 9999;
// The highest number an entry can have: the six digits of its name.
inline constexpr int kHighestSetNumber = 999999;

// One whole entry of the history.
struct HistoryEntry {
    int number;                      // from 1, one more than the highest before it
    std::string time;                // when it was kept: "YYYY-MM-DD HH:MM:SS UTC"
    std::string account;             // what the run that replaced it changed; may be ""
    std::vector<std::string> files;  // its data files, in the exporter's order
};

// The whole entries of folder's history (null: the current folder), oldest
// first; none when it has no history.  False, *error composed from the
// catalogue, when the history is there and cannot be listed.
bool ReadHistory(const char* folder, std::vector<HistoryEntry>* entries, std::string* error);

// The files of an entry in a few words: "tarnwickplyr.dat and 30 team files".
std::string DescribeSetFiles(const std::vector<std::string>& files);

// Keeps the data files that folder holds now as a new entry, with account,
// before a run replaces them; keep is the number of sets the run leaves
// (0: it keeps none, and nothing is written).  The entry's number in
// *number, 0 when none was kept (no data file there, or keep 0).  False,
// *error composed, when the entry could not be written whole: nothing is
// left of it, and the run must not replace the files.
bool KeepReplacedSet(const char* folder, std::string_view account, int keep, int* number,
                     std::string* error);

// Removes the entry that KeepReplacedSet kept, after the run failed to
// replace the files after all.  Nothing for number 0.
void DropHistoryEntry(const char* folder, int number);

// Removes the oldest entries until keep are left, and any cut-off entry;
// once a run has replaced the files.
void PruneHistory(const char* folder, int keep);

// The sets a run leaves: given (--keep-history's number), or for a run
// given none (kNoSetsKeptGiven) kDefaultSetsKept, or as many as folder's
// history holds before the run when that is more: a larger number given
// to an earlier run stays in force until a run is given a number.
inline constexpr int kNoSetsKeptGiven = -1;
int SetsToKeep(const char* folder, int given);

// What a restore did, for the command line and the editor.
struct RestoreOutcome {
    int status;        // 0 done, 1 not (the folder holds what it had, unless error says)
    std::string text;  // the lines that say what was done
    std::vector<std::string> errors;  // the messages of what failed, each composed
    bool placed = false;  // the set's files are on their names, even when a later step failed
};

// Puts set number of folder's history back as the folder's data files,
// all placed or none, with the folder locked and flushed as a build does;
// the data files it replaces are kept as a new entry first (keep as for
// KeepReplacedSet), and a data file the set does not hold is removed, so
// that the folder holds the set exactly.
RestoreOutcome RestoreSet(const char* folder, int number, int keep);

// The history command: lists the entries of folder (null: the current
// one).  The exit status.
int RunHistory(const char* folder);

// The restore command: RestoreSet, its text on standard output and its
// messages on standard error.  The exit status.
int RunRestore(const char* folder, int number, int keep);

// A set's number or a count of sets as the command line and the editor
// take it: digits only, at most most; false when it is not.
bool ReadSetNumber(std::string_view text, int most, int* number);

}  // namespace tarnwick::inspect

#endif
