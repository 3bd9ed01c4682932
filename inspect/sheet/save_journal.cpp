// The save's journal: its text, written through the exporter's safe
// replace, and the recovery at the next open.
//
// The journal is text of one form, so that a journal cut short or changed
// by hand reads as not whole:
//
//   tarnwick-inspect save journal 1
//   NAME_LENGTH NAME TEMP_LENGTH TEMP SIZE DIGEST OLD_SIZE OLD_DIGEST
//   ...
//   end DIGEST
//
// one line per file of the set; a name and its temporary file's name are
// given with their lengths, so any bytes they hold read back; TEMP_LENGTH
// TEMP is "-" for a file written in place (a .bak that is a device), which
// is never moved; SIZE and DIGEST are the bytes the file gets,
// OLD_SIZE and OLD_DIGEST those it replaces ("- -" for a .bak, which any
// file may have been); the last line's DIGEST is the digest of every byte
// before it.  A file is known by its size and 64-bit FNV-1a digest: enough
// to tell a file a save wrote from one cut short or changed since.
//
// A journal planted in a league folder (by another user of a shared folder,
// or by hand) must not make recovery read, replace or remove any other
// file: a journal is taken only when it is a regular file of the user's,
// each of its names is one a save writes, given once, and each temporary
// file is that name's temporary name in the folder, itself a regular file
// of the user's.  Every file is opened as a regular file only, so that a
// FIFO never holds the folder's lock.
#include "sheet/save_journal.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/whole_file.h"
#include "export_run.h"

namespace tarnwick::inspect {

namespace {

constexpr std::string_view kJournalHeader = "tarnwick-inspect save journal 1\n";
constexpr std::string_view kJournalEnd = "end ";
// Far above the four lines of a save: a larger file is no journal of one.
constexpr size_t kJournalMaxBytes = 4 * (2 * kPathMax + 128) + 128;

// Every file a save writes: the only names a journal may give.
constexpr std::array<const char*, 4> kSavedNames = {kPlayerInputName, kTeamInputName,
                                                    kPlayerBackupName, kTeamBackupName};

// The path of name in folder; "" (which opens nothing) when it is too long.
std::string PathOf(const char* folder, const std::string& name) {
    char path[kPathMax];
    return PathInFolder(folder, name.c_str(), path) ? std::string(path) : std::string();
}

// A path in folder as the journal names it: by its name in the folder, as
// every file of a save is.
std::string_view NameInFolder(const char* folder, std::string_view path) {
    char prefix[kPathMax];
    if (PathInFolder(folder, "", prefix) && path.starts_with(prefix)) {
        path.remove_prefix(std::strlen(prefix));
    }
    return path;
}

// What a file holds, as far as a journal tells files apart.
struct Digest {
    uint64_t size = 0;  // its bytes
    uint64_t hash = 0;  // their FNV-1a digest
    bool operator==(const Digest&) const = default;
};

constexpr uint64_t kDigestStart = 0xcbf29ce484222325ull;

uint64_t Mix(uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return hash;
}

Digest DigestOf(std::string_view bytes) {
    return {bytes.size(), Mix(kDigestStart, bytes)};
}

// The digest of the file at path, read in pieces; false when it cannot be
// opened or read.
bool DigestFile(const char* path, Digest* digest) {
    NativeFile file = OpenRegularFile(path);
    if (file == kNoFile) {
        return false;
    }
    *digest = {0, kDigestStart};
    char buffer[1 << 16];
    ptrdiff_t n;
    while ((n = ReadSome(file, buffer, sizeof buffer)) > 0) {
        digest->size += static_cast<uint64_t>(n);
        digest->hash = Mix(digest->hash, {buffer, static_cast<size_t>(n)});
    }
    CloseFile(file);
    return n == 0;
}

// Copies the file at path into an open output file; false on any failure.
bool CopyInto(const char* path, OutputFile& out) {
    NativeFile file = OpenRegularFile(path);
    if (file == kNoFile) {
        return false;
    }
    char buffer[1 << 16];
    ptrdiff_t n;
    while ((n = ReadSome(file, buffer, sizeof buffer)) > 0) {
        if (!WriteOutputFile(out, buffer, static_cast<size_t>(n))) {
            CloseFile(file);
            return false;
        }
    }
    int error = errno;
    CloseFile(file);
    errno = error;
    return n == 0;
}

void AppendDigest(std::string& text, const Digest* digest) {
    char field[48];
    if (digest == nullptr) {
        std::snprintf(field, sizeof field, "- -");
    } else {
        std::snprintf(field, sizeof field, "%" PRIu64 " %016" PRIx64, digest->size, digest->hash);
    }
    text += field;
}

// One file of a journal read back.
struct ReadEntry {
    std::string name;  // the file of the set
    std::string temp;  // its temporary file; "" when written in place
    bool in_place;     // written in place by the save: nothing to move
    Digest bytes;      // what the save gives it
    bool any_old;      // any file may be there before
    Digest old;        // what was there before, unless any_old
};

// Reads a journal's text from the front.
struct Cursor {
    std::string_view rest;  // what is left to read
    bool ok;                // every piece so far read as expected
};

void Expect(Cursor& c, std::string_view piece) {
    c.ok = c.ok && c.rest.substr(0, piece.size()) == piece;
    if (c.ok) {
        c.rest.remove_prefix(piece.size());
    }
}

// Takes piece when the text goes on with it (a field given as a dash);
// false, with nothing taken, when it does not.
bool Take(Cursor& c, std::string_view piece) {
    if (!c.ok || c.rest.substr(0, piece.size()) != piece) {
        return false;
    }
    c.rest.remove_prefix(piece.size());
    return true;
}

uint64_t Number(Cursor& c, int base) {
    uint64_t value = 0;
    if (!c.ok) {
        return 0;
    }
    auto [end, error] = std::from_chars(c.rest.data(), c.rest.data() + c.rest.size(), value, base);
    c.ok = error == std::errc() && end != c.rest.data();
    c.rest.remove_prefix(static_cast<size_t>(end - c.rest.data()));
    return value;
}

std::string Text(Cursor& c) {
    uint64_t length = Number(c, 10);
    Expect(c, " ");
    c.ok = c.ok && length > 0 && length < kPathMax && length <= c.rest.size();
    if (!c.ok) {
        return {};
    }
    std::string text(c.rest.substr(0, length));
    c.rest.remove_prefix(length);
    c.ok = text.find('\0') == std::string::npos;
    return text;
}

Digest DigestField(Cursor& c) {
    Digest digest;
    digest.size = Number(c, 10);
    Expect(c, " ");
    digest.hash = Number(c, 16);
    return digest;
}

bool IsSavedName(std::string_view name) {
    for (const char* saved : kSavedNames) {
        if (name == saved) {
            return true;
        }
    }
    return false;
}

bool IsBackupName(std::string_view name) {
    return name == kPlayerBackupName || name == kTeamBackupName;
}

// An entry a save could have written after those before it: a name of the
// set not given yet, a temporary file that is that name's in the folder
// (so no other file is ever read or removed), and "written in place" and
// "any old bytes" only for a .bak, so that player.csv and team.csv are
// always moved and checked for a change.
bool IsSavedEntry(const ReadEntry& entry, const std::vector<ReadEntry>& before) {
    for (const ReadEntry& earlier : before) {
        if (earlier.name == entry.name) {
            return false;
        }
    }
    const char* name = entry.name.c_str();
    bool backup = IsBackupName(entry.name);
    return IsSavedName(entry.name) && (entry.in_place || IsTempNameOfAny(entry.temp, &name, 1)) &&
           (!entry.in_place || backup) && (!entry.any_old || backup);
}

// The entries of a journal's text; false when it does not read whole.
bool ParseJournal(std::string_view text, std::vector<ReadEntry>* entries) {
    size_t end_line = text.rfind(kJournalEnd);
    if (end_line == std::string_view::npos || (end_line > 0 && text[end_line - 1] != '\n')) {
        return false;
    }
    Cursor c = {text, true};
    Expect(c, kJournalHeader);
    while (c.ok && c.rest.size() > text.size() - end_line) {
        ReadEntry entry;
        entry.name = Text(c);
        Expect(c, " ");
        entry.in_place = Take(c, "- ");
        if (!entry.in_place) {
            entry.temp = Text(c);
            Expect(c, " ");
        }
        entry.bytes = DigestField(c);
        Expect(c, " ");
        entry.any_old = Take(c, "- -");
        if (!entry.any_old) {
            entry.old = DigestField(c);
        }
        Expect(c, "\n");
        c.ok = c.ok && IsSavedEntry(entry, *entries);
        entries->push_back(std::move(entry));
    }
    Expect(c, kJournalEnd);
    uint64_t digest = Number(c, 16);
    Expect(c, "\n");
    return c.ok && c.rest.empty() && !entries->empty() &&
           digest == Mix(kDigestStart, text.substr(0, end_line));
}

// kUnreadable: a journal is there (or may be) that is not one a save of
// this user wrote, whole.
enum class JournalState { kNone, kUnreadable, kWhole };

JournalState ReadJournal(const char* folder, std::vector<ReadEntry>* entries) {
    std::string path = PathOf(folder, kSaveJournalName);
    if (!PathExists(path.c_str())) {
        return errno == ENOENT ? JournalState::kNone : JournalState::kUnreadable;
    }
    std::string text;
    bool whole = IsOwnRegularFile(path.c_str()) &&
                 ReadWholeFile(path.c_str(), kJournalMaxBytes, &text) == WholeFileStatus::kRead &&
                 ParseJournal(text, entries);
    return whole ? JournalState::kWhole : JournalState::kUnreadable;
}

// Removes what saves cut off left in the folder: temporary files of the
// saved names and of the journal.
void SweepLeftovers(const char* folder) {
    std::array<const char*, kSavedNames.size() + 1> names;
    std::copy(kSavedNames.begin(), kSavedNames.end(), names.begin());
    names.back() = kSaveJournalName;
    RemoveLeftoverTempFiles(names.data(), static_cast<int>(names.size()), folder);
}

// The state of one file of a whole journal.
struct Found {
    bool placed;   // it holds the bytes saved
    bool temp;     // its temporary file, one of the user's, holds them
    bool changed;  // it holds neither these nor those it replaced
};

// Puts in place the temporary files of a whole journal still there, then
// removes them and the journal.  False with *error when a file could not be
// put in place; then everything stays for the next open.
bool CompleteSave(const char* folder, const std::vector<ReadEntry>& entries, std::string* error) {
    std::vector<Found> found;
    const char* changed = nullptr;
    for (const ReadEntry& entry : entries) {
        if (entry.in_place) {
            found.push_back({false, false, false});
            continue;
        }
        Digest on_disk;
        bool exists = DigestFile(PathOf(folder, entry.name).c_str(), &on_disk);
        std::string temp_path = PathOf(folder, entry.temp);
        Digest temp;
        Found f;
        f.placed = exists && on_disk == entry.bytes;
        f.temp = IsOwnRegularFile(temp_path.c_str()) && DigestFile(temp_path.c_str(), &temp) &&
                 temp == entry.bytes;
        f.changed = !f.placed && (!f.temp || (exists && !entry.any_old && on_disk != entry.old));
        if (f.changed && changed == nullptr) {
            changed = entry.name.c_str();
        }
        found.push_back(f);
    }
    bool any_placed = false;
    bool any_temp = false;
    for (const Found& f : found) {
        any_placed = any_placed || f.placed;
        any_temp = any_temp || f.temp;
    }
    if (!any_placed && !any_temp) {
        // The save failed and put its set back, but was cut off before it
        // removed the journal.
        RemoveSaveJournal(folder);
        Report(InspectMessage::kSaveRolledBack);
        return true;
    }
    if (changed != nullptr) {
        // Another hand wrote the set since it was cut off: left as it is.
        for (size_t k = 0; k < entries.size(); ++k) {
            if (found[k].temp) {
                RemoveFile(PathOf(folder, entries[k].temp).c_str());
            }
        }
        RemoveSaveJournal(folder);
        Report(InspectMessage::kSaveNotCompleted, changed);
        return true;
    }
    std::array<OutputFile, kSavedNames.size()> out;
    int count = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        if (found[k].placed || entries[k].in_place) {
            continue;
        }
        const char* name = entries[k].name.c_str();
        OutputFile& file = out[static_cast<size_t>(count)];
        bool written = OpenOutputFile(file, folder, name);
        if (written &&
            (!CopyInto(PathOf(folder, entries[k].temp).c_str(), file) || !FinishOutputFile(file))) {
            int why = errno;
            AbandonOutputFile(file);
            errno = why;
            written = false;
        }
        if (!written) {
            int why = errno;
            for (int i = 0; i < count; ++i) {
                AbandonOutputFile(out[static_cast<size_t>(i)]);
            }
            AppendMessage(error, InspectMessage::kSaveCannotWrite, name, std::strerror(why));
            return false;
        }
        ++count;
    }
    int failed = 0;
    const char* path = nullptr;
    if (!PlaceOutputFiles(out.data(), count, &failed)) {
        AppendMessage(error, InspectMessage::kSaveCannotPlace,
                      out[static_cast<size_t>(failed)].name, std::strerror(errno));
        return false;
    }
    if (!SyncOutputFolders(&path)) {
        AppendMessage(error, InspectMessage::kSaveNotFlushed);
        return false;
    }
    for (size_t k = 0; k < entries.size(); ++k) {
        if (found[k].temp) {
            RemoveFile(PathOf(folder, entries[k].temp).c_str());
        }
    }
    RemoveSaveJournal(folder);
    Report(InspectMessage::kSaveCompleted);
    return true;
}

}  // namespace

bool WriteSaveJournal(const char* folder, std::span<const JournalEntry> entries) {
    std::string text(kJournalHeader);
    for (const JournalEntry& entry : entries) {
        const char* name = entry.file->name;
        std::string_view temp = NameInFolder(folder, entry.file->temp);
        text += std::to_string(std::strlen(name)) + " " + name + " ";
        if (entry.file->in_place) {
            text += "- ";
        } else {
            text += std::to_string(temp.size()) + " ";
            text += temp;
            text += " ";
        }
        Digest bytes = DigestOf(entry.bytes);
        AppendDigest(text, &bytes);
        text += ' ';
        Digest old = entry.replaced == nullptr ? Digest{} : DigestOf(*entry.replaced);
        AppendDigest(text, entry.replaced == nullptr ? nullptr : &old);
        text += '\n';
    }
    char end[32];
    std::snprintf(end, sizeof end, "%016" PRIx64 "\n", Mix(kDigestStart, text));
    text += kJournalEnd;
    text += end;
    OutputFile journal;
    if (!OpenOutputFile(journal, folder, kSaveJournalName)) {
        return false;
    }
    if (!WriteOutputFile(journal, text.data(), text.size())) {
        int error = errno;
        AbandonOutputFile(journal);
        errno = error;
        return false;
    }
    const char* path = nullptr;
    if (!CommitOutputFile(journal)) {
        return false;
    }
    if (!SyncOutputFolders(&path)) {
        int error = errno;
        RemoveSaveJournal(folder);
        errno = error;
        return false;
    }
    return true;
}

bool RemoveSaveJournal(const char* folder) {
    return RemoveFile(PathOf(folder, kSaveJournalName).c_str());
}

bool RecoverInterruptedSave(const char* folder, std::string* error) {
    error->clear();
    std::vector<ReadEntry> entries;
    JournalState state = ReadJournal(folder, &entries);
    if (state == JournalState::kUnreadable) {
        // The journal is put in place whole by a move, after every file it
        // names is flushed: one that does not read whole was damaged or
        // changed by hand, and nothing can be told from it, so it and every
        // temporary file stay.
        AppendMessage(error, InspectMessage::kJournalUnreadable, kSaveJournalName,
                      kSaveJournalName);
        return false;
    }
    if (state == JournalState::kWhole && !CompleteSave(folder, entries, error)) {
        return false;
    }
    SweepLeftovers(folder);
    return true;
}

bool RecoverInterruptedSaveLocked(const char* folder, std::string* error) {
    FolderLock lock;
    LockFolder(lock, folder, false);
    bool recovered = RecoverInterruptedSave(folder, error);
    UnlockFolder(lock);
    return recovered;
}

bool RecoverJournalledSave(const char* folder, std::string* error) {
    error->clear();
    if (!PathExists(PathOf(folder, kSaveJournalName).c_str()) && errno == ENOENT) {
        return true;
    }
    return RecoverInterruptedSaveLocked(folder, error);
}

}  // namespace tarnwick::inspect
