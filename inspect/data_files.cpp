// Opening, checking and decoding the player and team data files.
#include "data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fields.h"
#include "messages.h"

namespace tarnwick::inspect {

namespace {

// Builds the value by shifts, so the result is the same on a host of either byte order: bytes 34
// 12 (hex) give 0x1234.
uint16_t GetUint16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t GetUint32(const uint8_t* bytes) {
    // Each byte is widened to 32 unsigned bits before its shift; left as a promoted int, a top
    // byte of 0x80 or more would shift into the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Searches each text field for a NUL inside its own width and returns the first in table order
// that has none, or null when all are terminated. A text that fills its width to the last byte
// counts as unterminated, since reading it as a C string would run into the next field.
const FieldLayout* FindUnterminated(const uint8_t* bytes, const FieldLayout* fields, int count) {
    for (int k = 0; k < count; ++k) {
        if (fields[k].kind == FieldKind::kText &&
            std::memchr(bytes + fields[k].offset, 0, static_cast<size_t>(fields[k].width)) ==
                nullptr) {
            return &fields[k];
        }
    }
    return nullptr;
}

// One field from the file's little-endian bytes into the record, in the
// host's byte order.
void DecodeField(const FieldLayout& field, const uint8_t* file, void* record) {
    // A field has two positions: offset in the file's bytes and record_offset in the struct. They
    // are kept apart because the compiler may pad the struct.
    uint8_t* to = static_cast<uint8_t*>(record) + field.record_offset;
    const uint8_t* from = file + field.offset;
    // A float shares the integer path because only its 32 bits are moved; memcpy does this without
    // asking for alignment or converting the value.
    if (field.kind == FieldKind::kInt32 || field.kind == FieldKind::kFloat) {
        uint32_t value = GetUint32(from);
        std::memcpy(to, &value, sizeof value);
    } else if (field.kind == FieldKind::kInt16) {
        uint16_t value = GetUint16(from);
        std::memcpy(to, &value, sizeof value);
    } else {
        // Kinds not handled above are copied byte for byte over their whole width, so bytes after
        // a text's NUL are kept too.
        std::memcpy(to, from, static_cast<size_t>(field.width));
    }
}

// Opens path as a regular file; on failure reports why and returns -1.
int OpenDataFile(const char* path, int64_t* size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Report("%s: cannot open: %s", path, std::strerror(errno));
        return -1;
    }
    // The checks go through the descriptor, not the path, so they describe the very file that was
    // opened. Reports that use errno come before close, which may change it.
    struct stat info;
    if (fstat(fd, &info) != 0) {
        Report("%s: cannot read: %s", path, std::strerror(errno));
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        Report("%s: not a data file: %s", path,
               S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file");
        close(fd);
        return -1;
    }
    *size = static_cast<int64_t>(info.st_size);
    return fd;
}

// Reads up to size bytes; the number read, or -1 after reporting an error.
ssize_t ReadFully(int fd, const char* path, uint8_t* out, size_t size) {
    // Loops because read may return fewer bytes than asked. A result below size means the end of
    // the file came first; that is not reported here, and the caller decides what it means.
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, out + done, size - done);
        // A signal that interrupts read before any data arrives is no error, so the same read is
        // tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            Report("%s: read error: %s", path, std::strerror(errno));
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

int16_t GetInt16(const uint8_t* bytes) {
    // The cast keeps the bit pattern: FF FF is 65535 unsigned and becomes -1.
    return static_cast<int16_t>(GetUint16(bytes));
}

int32_t GetInt32(const uint8_t* bytes) {
    return static_cast<int32_t>(GetUint32(bytes));
}

// Reinterprets the stored bits as a float through memcpy, as a pointer cast would break the
// aliasing rules. Bytes 00 00 80 3F give 1.0.
float GetFloat(const uint8_t* bytes) {
    uint32_t bits = GetUint32(bytes);
    float value;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void DecodePlayerRecord(const uint8_t b[kPlayerRecordSize], PlayerRecord* r) {
    // Clearing first gives padding, and any member the table does not cover, a fixed value of zero
    // instead of what the caller's memory held.
    std::memset(r, 0, sizeof *r);
    for (int f = 0; f < kPlayerFieldCount; ++f) {
        DecodeField(kPlayerFieldTable[f], b, r);
    }
}

void DecodeTeamFile(const uint8_t b[kTeamFileSize], TeamRecord* r) {
    std::memset(r, 0, sizeof *r);
    for (int f = 0; f < kTeamFieldCount; ++f) {
        DecodeField(kTeamFieldTable[f], b, r);
    }
}

bool CheckPlayerTexts(const PlayerFileReader& reader, const uint8_t bytes[kPlayerRecordSize]) {
    const FieldLayout* text = FindUnterminatedPlayerText(bytes);
    if (text == nullptr) {
        return true;
    }
    // ReadPlayerBytes has already advanced next past this record, so next is its number counted
    // from 1. The ID is read from the record's first four bytes.
    Report("%s: record %lld (ID %d): %s has no NUL within its %d bytes", reader.path,
           static_cast<long long>(reader.next), GetInt32(bytes), text->name, text->width);
    return false;
}

const FieldLayout* FindUnterminatedPlayerText(const uint8_t bytes[kPlayerRecordSize]) {
    return FindUnterminated(bytes, kPlayerFieldTable, kPlayerFieldCount);
}

const FieldLayout* FindUnterminatedTeamText(const uint8_t bytes[kTeamFileSize]) {
    return FindUnterminated(bytes, kTeamFieldTable, kTeamFieldCount);
}

bool OpenPlayerFile(PlayerFileReader& reader, const char* path) {
    // Set before anything can fail, so ClosePlayerFile does nothing on a reader whose opening
    // failed.
    reader.fd = -1;
    reader.path = path;
    reader.next = 0;
    reader.held = 0;
    reader.used = 0;
    int fd = OpenDataFile(path, &reader.size);
    if (fd < 0) {
        return false;
    }
    // An empty file passes this test and opens with zero records.
    if (reader.size % kPlayerRecordSize != 0) {
        Report("%s: %lld bytes is not a whole number of %d-byte player records%s", path,
               static_cast<long long>(reader.size), kPlayerRecordSize,
               reader.size == kTeamFileSize ? " (it has the size of a team data file)" : "");
        close(fd);
        return false;
    }
    reader.fd = fd;
    reader.records = reader.size / kPlayerRecordSize;
    return true;
}

// Hands out records one at a time from a block that is refilled when used up. False means either
// the end or an error, which only failed tells apart. The pointer leads into the reader's block,
// so a later call that refills it overwrites the record; copy what must last.
bool ReadPlayerBytes(PlayerFileReader& reader, const uint8_t** bytes, bool* failed) {
    *failed = false;
    if (reader.next >= reader.records) {
        return false;
    }
    // Both counts are zero after opening or rewinding, so the first call reads a block.
    if (reader.used == reader.held) {
        ssize_t n = ReadFully(reader.fd, reader.path, reader.block, sizeof reader.block);
        if (n < 0) {
            *failed = true;
            return false;
        }
        // The size was checked when the file was opened; a file that shrinks
        // or grows meanwhile is not a file that can be trusted.
        size_t whole = static_cast<size_t>(n) / kPlayerRecordSize;
        // No whole record here means the file ended before the count taken at opening was reached.
        // The remainder test also requires the block's size to be a multiple of the record size,
        // or every full read would fail it.
        if (whole == 0 || static_cast<size_t>(n) % kPlayerRecordSize != 0) {
            Report("%s: the file changed while it was read", reader.path);
            *failed = true;
            return false;
        }
        reader.held = whole;
        reader.used = 0;
    }
    *bytes = reader.block + reader.used * kPlayerRecordSize;
    ++reader.used;
    ++reader.next;
    return true;
}

bool RewindPlayerFile(PlayerFileReader& reader) {
    if (lseek(reader.fd, 0, SEEK_SET) != 0) {
        Report("%s: cannot read it again: %s", reader.path, std::strerror(errno));
        return false;
    }
    // Moving the descriptor is not enough: unless held and used are cleared, records left in the
    // block would be handed out before the first one. The size and record count from opening stay
    // in force.
    reader.next = 0;
    reader.held = 0;
    reader.used = 0;
    return true;
}

void ClosePlayerFile(PlayerFileReader& reader) {
    if (reader.fd >= 0) {
        close(reader.fd);
        // Marks the reader closed, so a second call cannot close a descriptor number that has
        // since been reused.
        reader.fd = -1;
    }
}

// Accepts only a file of exactly the team size. On failure the caller's buffer may be partly
// filled, so its contents count only when the result is true.
bool ReadTeamFile(const char* path, uint8_t bytes[kTeamFileSize]) {
    int64_t size = 0;
    int fd = OpenDataFile(path, &size);
    if (fd < 0) {
        return false;
    }
    if (size != kTeamFileSize) {
        Report("%s: %lld bytes; a team data file has %d", path, static_cast<long long>(size),
               kTeamFileSize);
        close(fd);
        return false;
    }
    ssize_t n = ReadFully(fd, path, bytes, kTeamFileSize);
    close(fd);
    if (n < 0) {
        return false;
    }
    if (n != kTeamFileSize) {
        Report("%s: the file changed while it was read", path);
        return false;
    }
    return true;
}

// Decides by size alone and reads no contents. The exact team size is tested first and so takes
// precedence; an empty file counts as a player file with no records.
DataFileKind ProbeDataFile(const char* path) {
    int64_t size = 0;
    int fd = OpenDataFile(path, &size);
    if (fd < 0) {
        return DataFileKind::kBad;
    }
    close(fd);
    if (size == kTeamFileSize) {
        return DataFileKind::kTeam;
    }
    if (size % kPlayerRecordSize == 0) {
        return DataFileKind::kPlayer;
    }
    Report(
        "%s: %lld bytes is neither a whole number of %d-byte player records nor the %d bytes "
        "of a team data file",
        path, static_cast<long long>(size), kPlayerRecordSize, kTeamFileSize);
    return DataFileKind::kBad;
}

bool CheckPlayerFile(const char* path) {
    // Static storage keeps the reader and its block off the stack, but all calls share it, so two
    // must not run at once.
    static PlayerFileReader reader;
    if (!OpenPlayerFile(reader, path)) {
        return false;
    }
    bool good = true;
    const uint8_t* bytes;
    bool failed = false;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        // The loop goes on after a bad record, so one run reports each record with an unterminated
        // text, naming its first such field.
        if (!CheckPlayerTexts(reader, bytes)) {
            good = false;
        }
    }
    ClosePlayerFile(reader);
    // The loop ends the same way at the end of the file and on a read error, so failed has to be
    // tested as well.
    return good && !failed;
}

bool CheckTeamFile(const char* path) {
    static uint8_t bytes[kTeamFileSize];
    if (!ReadTeamFile(path, bytes)) {
        return false;
    }
    const FieldLayout* text = FindUnterminatedTeamText(bytes);
    if (text != nullptr) {
        Report("%s: %s has no NUL within its %d bytes", path, text->name, text->width);
        return false;
    }
    return true;
}

}  // namespace tarnwick::inspect
