// The journal of the editor's save, so that a save cut off at any point
// (the editor killed, the machine stopped) leaves the folder, once it is
// next opened, with the pair it had or the pair saved, whole.
//
// A save writes every file of its set to a temporary file and flushes it;
// only then is the journal written and flushed: a small file in the league
// folder naming each file of the set, its temporary file and the bytes it
// gets (their size and digest).  The journal itself is put in place by a
// move, so it is there whole or not at all.  The files are then put in
// place, the folder flushed, and the journal removed.  The next open (the
// editor's load, build, check) finds a journal that reads whole and
// completes the save: the temporary files still there are put in place
// through the same safe replace.  A journal that is there but does not read
// whole (damaged, changed by hand, or not the user's) tells nothing: it and
// the temporary files are left alone, and the open goes on as after a
// completion that failed.  Either way the user is told in one line on
// standard error.
#ifndef TARNWICK_INSPECT_SAVE_JOURNAL_H
#define TARNWICK_INSPECT_SAVE_JOURNAL_H

#include <span>
#include <string>
#include <string_view>

#include "output_set.h"
#include "platform.h"

namespace tarnwick::inspect {

// The journal's name: hidden, and one no person would give a file.
inline constexpr const char* kSaveJournalName = ".tarnwick-save-journal";

// The pair that the first save of a session replaces, kept beside it.
inline constexpr const char* kPlayerBackupName = "player.csv.bak";
inline constexpr const char* kTeamBackupName = "team.csv.bak";

// One file of a save's set, as its journal names it.
struct JournalEntry {
    const OutputFile* file;       // finished and waiting to be placed: its name and temporary file
    std::string_view bytes;       // the bytes written to it
    const std::string* replaced;  // the bytes it replaces; null when any may be there
};

// Every function here works in folder: null or "" for the current one.  A
// journal names the files by their names in the folder.

// Writes the journal of a set of finished files of folder and makes it
// durable, before the first of them is placed; false (errno set) when it
// cannot be, and then no journal is left.
bool WriteSaveJournal(const char* folder, std::span<const JournalEntry> entries);

// Removes the journal, once its set is placed and the folder flushed, or
// put back after a failure; false (errno set) when it could not be.
bool RemoveSaveJournal(const char* folder);

// Completes or drops a save that was cut off, and removes the temporary
// files that saves left; the caller holds the folder's lock (or could not
// take it).  False, with *error saying why, when a journal is there that
// does not read whole, or a completion that was begun failed: the journal
// and the temporary files then stay, for the next open or the user.
bool RecoverInterruptedSave(const char* folder, std::string* error);

// RecoverInterruptedSave with the folder's lock taken for the time it takes.
bool RecoverInterruptedSaveLocked(const char* folder, std::string* error);

// RecoverInterruptedSaveLocked, but only when a journal is there: for check,
// which otherwise reads the folder under a shared lock and writes nothing,
// so that it never waits for another reader.
bool RecoverJournalledSave(const char* folder, std::string* error);

}  // namespace tarnwick::inspect

#endif
