// A set of output files placed together, and put back after a failed move,
// on the platform layer's calls.
#include "output_set.h"

#include <cerrno>
#include <cstring>

namespace tarnwick {

namespace {

// The interruption handler waits while it lives, so that the table of
// temporary files it removes is never read half-changed.
struct InterruptsHeld {
    InterruptHold hold;  // what the platform layer gives back at the end
    InterruptsHeld() { HoldInterrupts(hold); }
    ~InterruptsHeld() { ReleaseInterrupts(hold); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// A folder that files were moved into since it was last flushed.
struct PendingFolder {
    char folder[kPathMax];     // as a path to open: "." for the current folder
    char last_name[kPathMax];  // the last file moved into it, as the caller named it
};

// A run writes into one folder unless links lead elsewhere; past this many
// folders a move's folder is flushed at once.
constexpr int kPendingCapacity = 4;

// The folders waiting for SyncOutputFolders: the process's, as the moves
// that fill them are.
struct PendingFolders {
    PendingFolder folders[kPendingCapacity];  // the first count are waiting
    int count;                                // folders waiting
};
PendingFolders pending = {};

// The folder part of path as a path to open: "." for none.
void CopyFolder(const char* path, char* out) {
    size_t length = FolderPartLength(path);
    if (length == 0) {
        std::strcpy(out, ".");
    } else {
        std::memcpy(out, path, length);
        out[length] = '\0';
    }
}

// Remembers that the file was moved into its folder; false when the folder
// had to be flushed at once and that failed.
bool NoteMove(const OutputFile& file) {
    char folder[kPathMax];
    CopyFolder(file.target, folder);
    int k = 0;
    while (k < pending.count && std::strcmp(pending.folders[k].folder, folder) != 0) {
        ++k;
    }
    if (k == kPendingCapacity) {
        return SyncFolder(folder);
    }
    if (k == pending.count) {
        std::strcpy(pending.folders[k].folder, folder);
        ++pending.count;
    }
    std::strcpy(pending.folders[k].last_name, file.name);
    return true;
}

}  // namespace

bool OpenOutputFile(OutputFile& file, const char* folder, const char* name) {
    file.file = kNoFile;
    file.in_place = false;
    file.finished = false;
    file.existed = false;
    file.temp[0] = '\0';
    file.previous[0] = '\0';
    char path[kPathMax];
    if (!PathInFolder(folder, name, path)) {
        return false;
    }
    std::strcpy(file.name, name);
    return OpenOutputTarget(file, path);
}

bool FinishOutputFile(OutputFile& file) {
    NativeFile handle = file.file;
    if (!file.in_place && !FlushToDisk(handle)) {
        AbandonOutputFile(file);
        return false;
    }
    file.file = kNoFile;
    if (!CloseWrittenFile(handle)) {
        AbandonOutputFile(file);
        return false;
    }
    file.finished = true;
    return true;
}

bool PlaceOutputFiles(OutputFile* files, int count, int* failed, bool* put_back) {
    InterruptsHeld held;
    int placed = 0;
    bool moved = true;
    for (; placed < count; ++placed) {
        OutputFile& file = files[placed];
        if (file.in_place) {
            continue;
        }
        file.existed = PathExists(file.target);
        if (file.existed) {
            KeepPreviousFile(file.target, file.previous);
        }
        if (!MoveOnto(file.temp, file.target)) {
            moved = false;
            break;
        }
        ForgetTempFile(file);
        NoteMove(file);
    }
    int error = errno;
    bool all_back = true;
    if (!moved) {
        *failed = placed;
        // Back to the files that were there: each kept one goes back on its
        // name, and a file that was not there before is removed.  A file
        // replaced without a kept copy cannot go back.
        for (int k = placed - 1; k >= 0; --k) {
            OutputFile& file = files[k];
            if (file.in_place) {
                continue;
            }
            if (file.previous[0] != '\0') {
                if (MoveOnto(file.previous, file.target)) {
                    file.previous[0] = '\0';
                } else {
                    all_back = false;
                }
            } else if (!file.existed) {
                all_back = RemoveFile(file.target) && all_back;
            } else {
                all_back = false;
            }
            NoteMove(file);
        }
    }
    if (put_back != nullptr) {
        *put_back = all_back;
    }
    for (int k = 0; k < count; ++k) {
        OutputFile& file = files[k];
        RemoveTempFile(file);
        if (file.previous[0] != '\0') {
            RemoveFile(file.previous);
            file.previous[0] = '\0';
        }
        file.finished = false;
    }
    errno = error;
    return moved;
}

bool CommitOutputFile(OutputFile& file) {
    int failed = 0;
    return FinishOutputFile(file) && PlaceOutputFiles(&file, 1, &failed);
}

void AbandonOutputFile(OutputFile& file) {
    if (file.file != kNoFile) {
        CloseFile(file.file);
        file.file = kNoFile;
    }
    InterruptsHeld held;
    RemoveTempFile(file);
    file.finished = false;
}

bool SyncOutputFolders(const char** failed) {
    bool synced = true;
    for (int k = 0; k < pending.count && synced; ++k) {
        if (!SyncFolder(pending.folders[k].folder)) {
            *failed = pending.folders[k].last_name;
            synced = false;
        }
    }
    pending.count = 0;
    return synced;
}

}  // namespace tarnwick
