// The history of the data files: entries kept through the exporter's
// output set (each file written beside its name, flushed, then moved), a
// cut-off entry told by its name, and a restore that places the set kept
// all together, as a build places the files it writes.
#include "build/history.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/messages.h"
#include "base/whole_file.h"
#include "build/folder_platform.h"
#include "export.h"
#include "output_set.h"
#include "platform.h"
#include "player_record.h"
#include "team_record.h"

namespace tarnwick::inspect {

namespace {

// The file of an entry that says when it was kept and what replaced it.
constexpr const char* kAboutName = "about.txt";
// What the name of an entry being written ends with.
constexpr std::string_view kIncompleteEnding = ".incomplete";
// The digits of an entry's name.
constexpr int kNumberDigits = 6;
// The most bytes read of a data file or an about.txt: far more than a
// league the game holds.
constexpr size_t kEntryFileLimit = size_t{64} << 20;

// The history folder's path into out; false when it does not fit.
bool HistoryPath(const char* folder, char* out) {
    return PathInFolder(folder, kHistoryFolderName, out);
}

// The path of an entry (complete or being written) in the history at
// history; false when it does not fit.
bool EntryPath(const char* history, int number, bool incomplete, char* out) {
    char name[32];
    std::snprintf(name, sizeof name, "%0*d%s", kNumberDigits, number,
                  incomplete ? kIncompleteEnding.data() : "");
    return PathInFolder(history, name, out);
}

// The number of an entry's name, and whether it is one being written; false
// for a name that is neither.
bool ReadEntryName(std::string_view name, int* number, bool* incomplete) {
    *incomplete = name.size() > kIncompleteEnding.size() &&
                  name.substr(name.size() - kIncompleteEnding.size()) == kIncompleteEnding;
    if (*incomplete) {
        name.remove_suffix(kIncompleteEnding.size());
    }
    return name.size() == kNumberDigits && ReadSetNumber(name, kHighestSetNumber, number) &&
           *number > 0;
}

// "YYYY-MM-DD HH:MM:SS UTC" for a time, by the civil calendar, without the
// C library's shared state.
std::string UtcTimeText(std::time_t now) {
    int64_t seconds = static_cast<int64_t>(now);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a date (the proleptic Gregorian calendar).
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// Whether name is a data file's name, and its place in the exporter's order.
int DataFileIndex(std::string_view name) {
    const char* const* names = DataFileNames();
    for (int k = 0; k < kDataFileNameCount; ++k) {
        if (name == names[k]) {
            return k;
        }
    }
    return -1;
}

// The data files of folder that a run would replace: the regular files
// among the exporter's names, in its order.
std::vector<std::string> PresentDataFiles(const char* folder) {
    std::vector<std::string> present;
    const char* const* names = DataFileNames();
    for (int k = 0; k < kDataFileNameCount; ++k) {
        char path[kPathMax];
        FileKind kind;
        if (PathInFolder(folder, names[k], path) && DescribePath(path, &kind) &&
            kind == FileKind::kRegular) {
            present.emplace_back(names[k]);
        }
    }
    return present;
}

// Removes an entry's folder with the files in it.
void RemoveEntryFolder(const char* path) {
    std::vector<std::string> names;
    if (!ListFolderNames(path, &names)) {
        return;
    }
    for (const std::string& name : names) {
        char file[kPathMax];
        if (PathInFolder(path, name.c_str(), file)) {
            RemoveFile(file);
        }
    }
    RemoveEmptyFolder(path);
}

// Reads the entry at path: its about.txt and its data files; false when it
// holds no about.txt to read.
bool ReadEntry(const char* path, int number, HistoryEntry* entry) {
    char about[kPathMax];
    std::string text;
    std::vector<std::string> names;
    if (!PathInFolder(path, kAboutName, about) ||
        ReadWholeFile(about, kEntryFileLimit, &text) != WholeFileStatus::kRead ||
        !ListFolderNames(path, &names)) {
        return false;
    }
    size_t end = text.find('\n');
    entry->number = number;
    entry->time = text.substr(0, end);
    entry->account = end == std::string::npos ? "" : text.substr(end + 1);
    entry->files.clear();
    for (const std::string& name : names) {
        if (DataFileIndex(name) >= 0) {
            entry->files.push_back(name);
        }
    }
    std::sort(entry->files.begin(), entry->files.end(),
              [](const std::string& a, const std::string& b) {
                  return DataFileIndex(a) < DataFileIndex(b);
              });
    return true;
}

// The entries' names in the history at history, split into the whole
// entries' numbers, sorted, and the paths of the cut-off ones.
struct HistoryListing {
    std::vector<int> whole;               // numbers of the complete entries, ascending
    std::vector<std::string> incomplete;  // names of the entries being written or cut off
    int highest;                          // the highest number of any entry, 0 for none
};

// Lists the history at history; false with errno when it is there and
// cannot be listed (an absent history lists as none).
bool ListHistory(const char* history, HistoryListing* listing) {
    *listing = {};
    std::vector<std::string> names;
    if (!ListFolderNames(history, &names)) {
        return errno == ENOENT;
    }
    for (const std::string& name : names) {
        int number = 0;
        bool incomplete = false;
        if (!ReadEntryName(name, &number, &incomplete)) {
            continue;
        }
        listing->highest = std::max(listing->highest, number);
        if (incomplete) {
            listing->incomplete.push_back(name);
        } else {
            listing->whole.push_back(number);
        }
    }
    std::sort(listing->whole.begin(), listing->whole.end());
    return true;
}

// Writes bytes as the file name of folder through the output set, flushed;
// false with errno when it could not be.
bool WriteEntryFile(const char* folder, const char* name, std::string_view bytes) {
    auto file = std::make_unique<OutputFile>();
    if (!OpenOutputFile(*file, folder, name)) {
        return false;
    }
    if (!WriteOutputFile(*file, bytes.data(), bytes.size())) {
        int error = errno;
        AbandonOutputFile(*file);
        errno = error;
        return false;
    }
    return CommitOutputFile(*file);
}

// The message of an entry that could not be kept, what being the file or
// folder that failed.
void SayNotKept(std::string* error, const char* what) {
    AppendMessage(error, InspectMessage::kHistoryCannotKeep, kHistoryFolderName, what,
                  std::strerror(errno));
}

// A file of folder as it is read for an entry or a restore; false, said as
// the file that failed, when it cannot be.
bool ReadSetFile(const char* folder, const std::string& name, std::string* bytes) {
    char path[kPathMax];
    return PathInFolder(folder, name.c_str(), path) &&
           ReadWholeFile(path, kEntryFileLimit, bytes) == WholeFileStatus::kRead;
}

// Whether bytes can be the data file name: a team file's size, or whole
// player records.
bool IsWholeDataFile(const std::string& name, const std::string& bytes) {
    if (name == kPlayerDataFileName) {
        return bytes.size() % kPlayerRecordSize == 0;
    }
    return bytes.size() == kTeamFileSize;
}

}  // namespace

bool ReadSetNumber(std::string_view text, int most, int* number) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > most) {
        return false;
    }
    *number = value;
    return true;
}

std::string DescribeSetFiles(const std::vector<std::string>& files) {
    size_t teams = files.size();
    bool player_file = std::find(files.begin(), files.end(), kPlayerDataFileName) != files.end();
    teams -= player_file ? 1 : 0;
    char text[128];
    std::snprintf(text, sizeof text, "%s%s%zu team file%s", player_file ? kPlayerDataFileName : "",
                  player_file ? " and " : "", teams, teams == 1 ? "" : "s");
    return text;
}

bool ReadHistory(const char* folder, std::vector<HistoryEntry>* entries, std::string* error) {
    entries->clear();
    char history[kPathMax];
    HistoryListing listing;
    if (!HistoryPath(folder, history) || !ListHistory(history, &listing)) {
        AppendMessage(error, InspectMessage::kHistoryCannotList, kHistoryFolderName,
                      std::strerror(errno));
        return false;
    }
    for (int number : listing.whole) {
        char path[kPathMax];
        HistoryEntry entry;
        if (EntryPath(history, number, false, path) && ReadEntry(path, number, &entry)) {
            entries->push_back(std::move(entry));
        }
    }
    return true;
}

bool KeepReplacedSet(const char* folder, std::string_view account, int keep, int* number,
                     std::string* error) {
    *number = 0;
    std::vector<std::string> present = PresentDataFiles(folder);
    if (keep == 0 || present.empty()) {
        return true;
    }
    char history[kPathMax];
    if (!HistoryPath(folder, history)) {
        SayNotKept(error, kHistoryFolderName);
        return false;
    }
    FileKind kind;
    if (!DescribePath(history, &kind)) {
        if (!MakeFolder(history) || !SyncFolder(FolderToOpen(folder))) {
            SayNotKept(error, kHistoryFolderName);
            return false;
        }
    }
    HistoryListing listing;
    if (!ListHistory(history, &listing)) {
        SayNotKept(error, kHistoryFolderName);
        return false;
    }
    for (const std::string& name : listing.incomplete) {
        char path[kPathMax];
        if (PathInFolder(history, name.c_str(), path)) {
            RemoveEntryFolder(path);
        }
    }
    int next = listing.highest + 1;
    if (next > kHighestSetNumber) {
        errno = EOVERFLOW;  // numbers past six digits: the oldest sets must go first
        SayNotKept(error, kHistoryFolderName);
        return false;
    }
    char temp[kPathMax];
    char whole[kPathMax];
    if (!EntryPath(history, next, true, temp) || !EntryPath(history, next, false, whole) ||
        !MakeFolder(temp)) {
        SayNotKept(error, kHistoryFolderName);
        return false;
    }
    std::string about = UtcTimeText(std::time(nullptr));
    about += '\n';
    about.append(account);
    bool written = true;
    std::string bytes;
    for (const std::string& name : present) {
        if (!ReadSetFile(folder, name, &bytes) || !WriteEntryFile(temp, name.c_str(), bytes)) {
            SayNotKept(error, name.c_str());
            written = false;
            break;
        }
    }
    const char* unsynced = nullptr;
    if (written && !WriteEntryFile(temp, kAboutName, about)) {
        SayNotKept(error, kAboutName);
        written = false;
    }
    if (written &&
        (!SyncOutputFolders(&unsynced) || !MoveFolder(temp, whole) || !SyncFolder(history))) {
        SayNotKept(error, kHistoryFolderName);
        written = false;
    }
    if (!written) {
        RemoveEntryFolder(temp);
        return false;
    }
    *number = next;
    return true;
}

void DropHistoryEntry(const char* folder, int number) {
    char history[kPathMax];
    char path[kPathMax];
    if (number > 0 && HistoryPath(folder, history) && EntryPath(history, number, false, path)) {
        RemoveEntryFolder(path);
        SyncFolder(history);
    }
}

void PruneHistory(const char* folder, int keep) {
    char history[kPathMax];
    HistoryListing listing;
    if (!HistoryPath(folder, history) || !ListHistory(history, &listing)) {
        return;
    }
    for (const std::string& name : listing.incomplete) {
        char path[kPathMax];
        if (PathInFolder(history, name.c_str(), path)) {
            RemoveEntryFolder(path);
        }
    }
    size_t kept = static_cast<size_t>(std::max(keep, 0));
    for (size_t k = 0; k + kept < listing.whole.size(); ++k) {
        char path[kPathMax];
        if (EntryPath(history, listing.whole[k], false, path)) {
            RemoveEntryFolder(path);
        }
    }
    SyncFolder(history);
}

int SetsToKeep(const char* folder, int given) {
    if (given != kNoSetsKeptGiven) {
        return given;
    }
    char history[kPathMax];
    HistoryListing listing;
    if (!HistoryPath(folder, history) || !ListHistory(history, &listing)) {
        return kDefaultSetsKept;
    }
    size_t held = std::min(listing.whole.size(), static_cast<size_t>(kMostSetsKept));
    return std::max(kDefaultSetsKept, static_cast<int>(held));
}

RestoreOutcome RestoreSet(const char* folder, int number, int keep) {
    RestoreOutcome outcome = {1, {}, {}, false};
    std::string error;
    // A message composed by a call goes on the outcome's list.
    auto take_error = [&outcome, &error] {
        if (!error.empty()) {
            outcome.errors.push_back(std::move(error));
            error.clear();
        }
    };
    // One writer at a time in the folder, as build takes it; a folder that
    // cannot be locked is restored all the same.
    FolderLock lock;
    if (LockFolder(lock, folder, false)) {
        RemoveLeftoverTempFiles(DataFileNames(), kDataFileNameCount, folder);
    }
    std::vector<HistoryEntry> entries;
    char history[kPathMax];
    char path[kPathMax];
    const HistoryEntry* set = nullptr;
    if (ReadHistory(folder, &entries, &error)) {
        for (const HistoryEntry& entry : entries) {
            set = entry.number == number ? &entry : set;
        }
        if (set == nullptr) {
            AppendMessage(&error, InspectMessage::kHistoryNoSet, kHistoryFolderName, number);
        }
    }
    // The set's files, each read and found whole before anything is replaced.
    std::vector<std::string> bytes(set != nullptr ? set->files.size() : 0);
    bool readable =
        set != nullptr && HistoryPath(folder, history) && EntryPath(history, number, false, path);
    for (size_t k = 0; readable && k < bytes.size(); ++k) {
        const std::string& name = set->files[k];
        if (!ReadSetFile(path, name, &bytes[k])) {
            AppendMessage(&error, InspectMessage::kHistorySetDamaged, number, kHistoryFolderName,
                          name.c_str(), std::strerror(errno));
            readable = false;
        } else if (!IsWholeDataFile(name, bytes[k])) {
            AppendMessage(&error, InspectMessage::kHistorySetDamaged, number, kHistoryFolderName,
                          name.c_str(), "not a whole data file");
            readable = false;
        }
    }
    take_error();
    if (!readable) {
        UnlockFolder(lock);
        return outcome;
    }
    std::vector<std::string> present = PresentDataFiles(folder);
    char account[256];
    FormatPart(account, sizeof account, InspectMessage::kRestoreAccount, number, set->time.c_str());
    int kept = 0;
    if (!KeepReplacedSet(folder, account, keep, &kept, &error)) {
        take_error();
        UnlockFolder(lock);
        return outcome;
    }
    // Every file of the set written beside its name, then all placed at once.
    std::vector<OutputFile> files(bytes.size());
    size_t opened = 0;
    bool written = true;
    for (; opened < files.size(); ++opened) {
        OutputFile& file = files[opened];
        const char* name = set->files[opened].c_str();
        if (!OpenOutputFile(file, folder, name)) {
            written = false;
        } else if (!WriteOutputFile(file, bytes[opened].data(), bytes[opened].size()) ||
                   !FinishOutputFile(file)) {
            written = false;
            ++opened;  // FinishOutputFile has let it go; AbandonOutputFile is harmless
        }
        if (!written) {
            AppendMessage(&error, InspectMessage::kRestoreCannotWrite, name, std::strerror(errno));
            break;
        }
    }
    int failed = 0;
    bool put_back = true;
    if (!written) {
        for (size_t k = 0; k < opened; ++k) {
            AbandonOutputFile(files[k]);
        }
    } else if (!PlaceOutputFiles(files.data(), static_cast<int>(files.size()), &failed,
                                 &put_back)) {
        const char* name = set->files[static_cast<size_t>(failed)].c_str();
        if (put_back) {
            AppendMessage(&error, InspectMessage::kRestoreCannotPlace, name, std::strerror(errno));
        } else {
            AppendMessage(&error, InspectMessage::kCannotPlace, name, std::strerror(errno));
        }
        written = false;
    }
    take_error();
    if (!put_back && kept > 0) {
        // The entry is the only whole copy of the set the folder had.
        AppendMessage(&error, InspectMessage::kHistoryKeptMixed, kept, kept);
        take_error();
        UnlockFolder(lock);
        return outcome;
    }
    if (!written) {
        // The folder holds what it had, and nothing was replaced.
        DropHistoryEntry(folder, kept);
        UnlockFolder(lock);
        return outcome;
    }
    outcome.status = 0;
    outcome.placed = true;
    AppendMessage(&outcome.text, InspectMessage::kRestored, number, set->time.c_str(),
                  DescribeSetFiles(set->files).c_str());
    // The data files the set does not hold go, so that the folder is the set.
    bool removed_any = false;
    for (const std::string& name : present) {
        if (std::find(set->files.begin(), set->files.end(), name) != set->files.end()) {
            continue;
        }
        char file[kPathMax];
        if (PathInFolder(folder, name.c_str(), file) && RemoveFile(file)) {
            AppendMessage(&outcome.text, InspectMessage::kRestoreRemoved, name.c_str(), number);
            removed_any = true;
        } else {
            AppendMessage(&error, InspectMessage::kCannotRemove, name.c_str(),
                          std::strerror(errno));
            take_error();
            outcome.status = 1;
        }
    }
    const char* unsynced = nullptr;
    if (!SyncOutputFolders(&unsynced) || (removed_any && !SyncFolder(FolderToOpen(folder)))) {
        AppendMessage(&error, InspectMessage::kRestoreNotFlushed,
                      unsynced != nullptr ? unsynced : FolderToOpen(folder), std::strerror(errno));
        take_error();
        outcome.status = 1;
    }
    if (kept > 0) {
        AppendMessage(&outcome.text, InspectMessage::kRestoreKept, kept, kept);
    }
    PruneHistory(folder, keep);
    UnlockFolder(lock);
    return outcome;
}

int RunHistory(const char* folder) {
    if (folder != nullptr && !CanEnterFolder(folder)) {
        Report(InspectMessage::kCannotEnter, folder, std::strerror(errno));
        return 1;
    }
    std::vector<HistoryEntry> entries;
    std::string text;
    if (!ReadHistory(folder, &entries, &text)) {
        ReportComposed(text);
        return 1;
    }
    if (entries.empty()) {
        AppendMessage(&text, InspectMessage::kHistoryEmpty, kHistoryFolderName);
    }
    for (const HistoryEntry& entry : entries) {
        AppendMessage(&text, InspectMessage::kHistoryEntry, entry.number, entry.time.c_str(),
                      DescribeSetFiles(entry.files).c_str());
        std::string_view account = entry.account;
        while (!account.empty()) {
            size_t end = std::min(account.find('\n'), account.size());
            AppendMessage(&text, InspectMessage::kHistoryAccountLine, static_cast<int>(end),
                          account.data());
            account.remove_prefix(std::min(end + 1, account.size()));
        }
    }
    WriteOut(text.data(), text.size());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int RunRestore(const char* folder, int number, int keep) {
    if (folder != nullptr && !CanEnterFolder(folder)) {
        Report(InspectMessage::kCannotEnter, folder, std::strerror(errno));
        return 1;
    }
    RestoreOutcome outcome = RestoreSet(folder, number, keep);
    WriteOut(outcome.text.data(), outcome.text.size());
    std::fflush(stdout);
    for (const std::string& error : outcome.errors) {
        ReportComposed(error);
    }
    return outcome.status;
}

}  // namespace tarnwick::inspect
