// The stages of an input, in temporary files or in memory, and the windows
// they are read in.
#include "sheet/input_stages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sheet/sheet_layout.h"

namespace tarnwick::inspect {

// The capacity at least doubles from 64 KiB up, so many small appends cause few moves: at 65536
// bytes, a wish for 65537 gives 131072. When realloc fails, the old block and its contents stay
// valid in b.
bool Reserve(Bytes& b, size_t wanted) {
    if (wanted <= b.capacity) {
        return true;
    }
    size_t capacity =
        std::max(wanted, b.capacity < (size_t{1} << 16) ? size_t{1} << 16 : b.capacity * 2);
    char* grown = static_cast<char*>(std::realloc(b.data, capacity));
    if (grown == nullptr) {
        return false;
    }
    b.data = grown;
    b.capacity = capacity;
    return true;
}

bool Append(Bytes& b, const char* data, size_t size) {
    // The first test keeps b.size + size from wrapping round to a small number that Reserve would
    // grant.
    if (size > SIZE_MAX - b.size || !Reserve(b, b.size + size)) {
        return false;
    }
    // An empty append to an empty buffer reserves nothing, so b.data may still be null here.
    if (size > 0) {
        std::memcpy(b.data + b.size, data, size);
    }
    b.size += size;
    return true;
}

void Release(Bytes& b) {
    std::free(b.data);
    b = {nullptr, 0, 0};
}

bool OpenSpill(Spill& spill, const char* folder, const char* name) {
    char path[kPathMax];
    if (!PathInFolder(folder, name, path)) {
        return false;
    }
    // Cleared so that an ENOENT left by an earlier call cannot pass for this one's: the spill
    // opens only where the name is shown to be absent, not where the lookup failed otherwise.
    errno = 0;
    if (PathExists(path) || errno != ENOENT || !OpenOutputFile(spill.file, folder, name)) {
        return false;
    }
    spill.open = true;
    spill.written = 0;
    // The spill is read back later through its temporary name, so it is refused at once if that
    // cannot be opened, or if the output is written in place.
    NativeFile probe = spill.file.in_place ? kNoFile : OpenForReading(spill.file.temp);
    if (probe == kNoFile) {
        AbandonOutputFile(spill.file);
        spill.open = false;
        return false;
    }
    CloseFile(probe);
    return true;
}

void CloseSpill(Spill& spill) {
    if (spill.open) {
        AbandonOutputFile(spill.file);
        spill.open = false;
    }
}

namespace {

// Moves what the spill holds to the end of into, and removes it: for a
// folder that takes no more of it, whose stage then goes on in memory.
// False when that fails too, with errno as the failed write left it.
bool MoveSpillToMemory(Spill& spill, Bytes& into) {
    int error = errno;
    NativeFile file = OpenForReading(spill.file.temp);
    // Only writes that succeeded are counted in spill.written. If 100000 bytes are in and the next
    // 4096 fail halfway, 100000 are read back and KeepStageBytes then appends all 4096, so nothing
    // is doubled.
    bool moved = file != kNoFile && Reserve(into, into.size + spill.written + 1);
    for (size_t left = spill.written; moved && left > 0;) {
        ptrdiff_t got = ReadSome(file, into.data + into.size, left);
        // A read of 0 bytes with some still due means the file is shorter than counted, and fails
        // the move too.
        moved = got > 0;
        into.size += moved ? static_cast<size_t>(got) : 0;
        left -= moved ? static_cast<size_t>(got) : 0;
    }
    if (file != kNoFile) {
        CloseFile(file);
    }
    CloseSpill(spill);
    errno = error;
    return moved;
}

}  // namespace

// Once a failed write has closed the spill, this call and all later ones append to memory, which
// by then holds the earlier bytes in order.
bool KeepStageBytes(Spill& spill, Bytes& memory, const char* data, size_t size) {
    if (spill.open) {
        if (WriteOutputFile(spill.file, data, size)) {
            spill.written += size;
            return true;
        }
        if (!MoveSpillToMemory(spill, memory)) {
            return false;
        }
    }
    if (!Append(memory, data, size)) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

bool OpenSourceFile(Source& source, const char* path) {
    source.file = OpenRegularFile(path);
    source.used = 0;
    source.at_end = false;
    source.held = nullptr;
    source.held_left = 0;
    return source.file != kNoFile;
}

void HoldSourceBytes(Source& source, const char* data, size_t size) {
    source.file = kNoFile;
    source.used = 0;
    source.at_end = false;
    source.held = data != nullptr ? data : "";
    source.held_left = size;
}

// Short reads are repeated until the window holds size bytes. The end is noticed only by a read of
// nothing: 10 bytes filled with size 10 leave at_end false, and the next call sets it.
bool FillSource(Source& source, size_t size) {
    while (!source.at_end && source.used < size) {
        if (source.held != nullptr) {
            size_t got = std::min(size - source.used, source.held_left);
            std::memcpy(source.window + source.used, source.held, got);
            source.held += got;
            source.held_left -= got;
            source.used += got;
            source.at_end = got == 0;
            continue;
        }
        ptrdiff_t got = ReadSome(source.file, source.window + source.used, size - source.used);
        if (got < 0) {
            return false;
        }
        source.at_end = got == 0;
        source.used += static_cast<size_t>(got);
    }
    return true;
}

void CloseSource(Source& source) {
    if (source.file != kNoFile) {
        CloseFile(source.file);
    }
    source.file = kNoFile;
    source.used = 0;
    source.at_end = false;
    source.held = nullptr;
    source.held_left = 0;
}

StageResult CopySource(Source& source, Spill& spill, Bytes& memory) {
    for (;;) {
        // Whatever the window already holds goes first, so bytes the caller has looked at are not
        // lost.
        if (!KeepStageBytes(spill, memory, source.window, source.used)) {
            return StageResult::kKeepFailed;
        }
        source.used = 0;
        if (source.at_end) {
            return StageResult::kDone;
        }
        if (!FillSource(source, kNormalizeWindow)) {
            return StageResult::kReadFailed;
        }
    }
}

StageResult ConvertSource(Source& source, InputConversion& c, Spill& spill, Bytes& memory) {
    char* window = source.window;
    size_t mark = ByteOrderMarkLength(window, source.used);
    if (!KeepStageBytes(spill, memory, window, mark)) {
        return StageResult::kKeepFailed;
    }
    size_t pos = mark;
    for (;;) {
        size_t taken = 0;
        size_t written = ConvertInputPiece(c, window + pos, source.used - pos,
                                           kStageWindowSize - pos, !source.at_end, &taken);
        if (!KeepStageBytes(spill, memory, window + pos, written)) {
            return StageResult::kKeepFailed;
        }
        // With more to come, a character split by the window's end stays unread: after E2 82 of E2
        // 82 AC, cut is 2, both bytes move to the front and the next fill puts AC behind them. If
        // the source ends there instead, the last round has them refused and kept.
        size_t cut = source.used - pos - taken;
        std::memmove(window, window + pos + taken, cut);
        source.used = cut;
        pos = 0;
        if (source.at_end) {
            return StageResult::kDone;
        }
        if (!FillSource(source, kNormalizeWindow)) {
            return StageResult::kReadFailed;
        }
    }
}

}  // namespace tarnwick::inspect
