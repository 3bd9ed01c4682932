// Opening, checking and decoding the player and team data files.
#include "datafiles/data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

// Assembles the value from single bytes with shifts, so the result depends neither on the host's
// byte order nor on bytes being aligned: 34 12 in the file gives 0x1234.
uint16_t GetUint16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t GetUint32(const uint8_t* bytes) {
    // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

template <size_t N>
const RecordMember* FindUnterminated(const uint8_t* bytes,
                                     const std::array<RecordMember, N>& members) {
    // Walks the members in table order and stops at the first fault, so a record with two bad
    // texts yields only the earlier one. The result points into the member table, not into bytes.
    for (const RecordMember& m : members) {
        if (m.kind == MemberKind::kText &&
            std::memchr(bytes + m.file_offset, 0, static_cast<size_t>(m.width)) == nullptr) {
            return &m;
        }
    }
    return nullptr;
}

// Opens path as a regular file; on failure reports why and returns kNoFile.
NativeFile OpenDataFile(const char* path, int64_t* size) {
    NativeFile file = OpenForReading(path);
    if (file == kNoFile) {
        // strerror reads errno, so the report has to come before any other call that may change
        // it. The failure paths below report before CloseFile for the same reason.
        Report(InspectMessage::kCannotOpen, path, std::strerror(errno));
        return kNoFile;
    }
    FileKind kind;
    if (!DescribeOpenFile(file, &kind, size)) {
        Report(InspectMessage::kCannotRead, path, std::strerror(errno));
        CloseFile(file);
        return kNoFile;
    }
    // Opening can succeed on a folder or a device, so the kind is checked on the open file before
    // a size or a read is relied on.
    if (kind != FileKind::kRegular) {
        Report(InspectMessage::kNotADataFile, path,
               kind == FileKind::kFolder ? "it is a folder" : "not a regular file");
        CloseFile(file);
        return kNoFile;
    }
    return file;
}

// Reads up to size bytes; the number read, or -1 after reporting an error.
ptrdiff_t ReadFully(NativeFile file, const char* path, uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        // One read may return fewer bytes than asked for, so the loop goes on from out + done
        // until the buffer is full.
        ptrdiff_t n = ReadSome(file, out + done, size - done);
        if (n < 0) {
            Report(InspectMessage::kReadError, path, std::strerror(errno));
            return -1;
        }
        // Zero means the end of the file. The short count is not an error here; callers compare it
        // with what they expected.
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(done);
}

}  // namespace

int16_t GetInt16(const uint8_t* bytes) {
    return static_cast<int16_t>(GetUint16(bytes));
}

int32_t GetInt32(const uint8_t* bytes) {
    return static_cast<int32_t>(GetUint32(bytes));
}

float GetFloat(const uint8_t* bytes) {
    // The bits are assembled first and then copied over, since reading an integer through a float
    // pointer would break the aliasing rules: 00 00 80 3F becomes 0x3F800000, which is 1.0.
    uint32_t bits = GetUint32(bytes);
    float value;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void DecodePlayerRecord(const uint8_t b[kPlayerRecordSize], PlayerRecord* r) {
    // Clears the whole struct first, so bytes that no table entry fills, padding included, have a
    // known value.
    std::memset(r, 0, sizeof *r);
    DecodeMembers(kPlayerMembers.data(), kPlayerMembers.size(), b, r);
}

void DecodeTeamFile(const uint8_t b[kTeamFileSize], TeamRecord* r) {
    std::memset(r, 0, sizeof *r);
    DecodeMembers(kTeamMembers.data(), kTeamMembers.size(), b, r);
}

bool CheckPlayerTexts(const PlayerFileReader& reader, const uint8_t bytes[kPlayerRecordSize]) {
    const RecordMember* text = FindUnterminatedPlayerText(bytes);
    if (text == nullptr) {
        return true;
    }
    // ReadPlayerBytes has already advanced next past this record, so the number reported counts
    // from 1. The member name goes as a length and a pointer because a string_view need not end in
    // a NUL.
    Report(InspectMessage::kPlayerTextWithoutNul, reader.path, static_cast<long long>(reader.next),
           GetInt32(bytes), static_cast<int>(text->name.size()), text->name.data(), text->width);
    return false;
}

const RecordMember* FindUnterminatedPlayerText(const uint8_t bytes[kPlayerRecordSize]) {
    return FindUnterminated(bytes, kPlayerMembers);
}

const RecordMember* FindUnterminatedTeamText(const uint8_t bytes[kTeamFileSize]) {
    return FindUnterminated(bytes, kTeamMembers);
}

bool OpenPlayerFile(PlayerFileReader& reader, const char* path) {
    // Set before anything can fail, so that ClosePlayerFile does nothing on a reader whose open
    // failed.
    reader.file = kNoFile;
    reader.path = path;
    reader.next = 0;
    reader.held = 0;
    reader.used = 0;
    NativeFile file = OpenDataFile(path, &reader.size);
    if (file == kNoFile) {
        return false;
    }
    // 600 bytes make 3 records, and an empty file passes with none. A team data file cannot pass:
    // 4381 leaves a remainder of 181.
    if (reader.size % kPlayerRecordSize != 0) {
        Report(InspectMessage::kNotWholeRecords, path, static_cast<long long>(reader.size),
               kPlayerRecordSize,
               reader.size == kTeamFileSize ? " (it has the size of a team data file)" : "");
        CloseFile(file);
        return false;
    }
    reader.file = file;
    reader.records = reader.size / kPlayerRecordSize;
    return true;
}

// The pointer handed out leads into reader.block and holds only until a later call refills the
// block, so a caller that needs a record for longer must copy it.
bool ReadPlayerBytes(PlayerFileReader& reader, const uint8_t** bytes, bool* failed) {
    *failed = false;
    if (reader.next >= reader.records) {
        return false;
    }
    // Refills only once the whole block is handed out. A file of 150 records is read as blocks of
    // 64, 64 and 22.
    if (reader.used == reader.held) {
        ptrdiff_t n = ReadFully(reader.file, reader.path, reader.block, sizeof reader.block);
        if (n < 0) {
            *failed = true;
            return false;
        }
        // The size was checked when the file was opened; a file that shrinks
        // or grows meanwhile is not a file that can be trusted.
        size_t whole = static_cast<size_t>(n) / kPlayerRecordSize;
        // Records are still due here, so reading nothing means the file ended early. A count such
        // as 2500 bytes, 12 records and half of another, is refused as well.
        if (whole == 0 || static_cast<size_t>(n) % kPlayerRecordSize != 0) {
            Report(InspectMessage::kFileChanged, reader.path);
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
    if (!RewindFile(reader.file)) {
        Report(InspectMessage::kCannotReadAgain, reader.path, std::strerror(errno));
        return false;
    }
    // With held and used equal, the next ReadPlayerBytes refills the block from the start of the
    // file. size and records stay as they were found at the open.
    reader.next = 0;
    reader.held = 0;
    reader.used = 0;
    return true;
}

void ClosePlayerFile(PlayerFileReader& reader) {
    if (reader.file != kNoFile) {
        CloseFile(reader.file);
        // Marks the reader closed, so a second call does not close the same handle again.
        reader.file = kNoFile;
    }
}

bool ReadTeamFile(const char* path, uint8_t bytes[kTeamFileSize]) {
    int64_t size = 0;
    NativeFile file = OpenDataFile(path, &size);
    if (file == kNoFile) {
        return false;
    }
    if (size != kTeamFileSize) {
        Report(InspectMessage::kTeamFileSize, path, static_cast<long long>(size), kTeamFileSize);
        CloseFile(file);
        return false;
    }
    ptrdiff_t n = ReadFully(file, path, bytes, kTeamFileSize);
    // Closed before n is looked at, so each path below leaves no file open.
    CloseFile(file);
    if (n < 0) {
        return false;
    }
    // The size was right at the open, so a short read means the file shrank in between. bytes is
    // then only partly filled.
    if (n != kTeamFileSize) {
        Report(InspectMessage::kFileChanged, path);
        return false;
    }
    return true;
}

bool CheckPlayerFile(PlayerFileReader& reader, const char* path) {
    if (!OpenPlayerFile(reader, path)) {
        return false;
    }
    bool good = true;
    const uint8_t* bytes;
    bool failed = false;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        // Goes on after a bad record, so one pass reports each record that has a fault, by its
        // first bad text.
        if (!CheckPlayerTexts(reader, bytes)) {
            good = false;
        }
    }
    ClosePlayerFile(reader);
    // The loop ends in the same way at the end of the file and on a read error; only failed tells
    // them apart.
    return good && !failed;
}

bool CheckTeamFile(const char* path, uint8_t bytes[kTeamFileSize]) {
    if (!ReadTeamFile(path, bytes)) {
        return false;
    }
    const RecordMember* text = FindUnterminatedTeamText(bytes);
    if (text != nullptr) {
        Report(InspectMessage::kTeamTextWithoutNul, path, static_cast<int>(text->name.size()),
               text->name.data(), text->width);
        return false;
    }
    return true;
}

void JoinPath(const char* dir, const char* name, char* out) {
    size_t length = std::strlen(dir);
    // "out" and "out/" both lead to "out/" and the name. A result longer than kPathMax - 1
    // characters is cut.
    bool has_slash = length > 0 && IsPathSeparator(dir[length - 1]);
    std::snprintf(out, kPathMax, "%s%s%s", dir, has_slash ? "" : "/", name);
}

bool FindTeamFile(const char* dir, int t, char* path) {
    char name[8];
    // t must be a valid index into TeamAbbreviations, as it is not checked here. The buffer has
    // room for three letters, ".DAT" and the NUL.
    std::snprintf(name, sizeof name, "%s.DAT", TeamAbbreviations[t].data());
    JoinPath(dir, name, path);
    // path is filled in whether or not the file exists, so a caller can still name the missing
    // file.
    return PathExists(path);
}

}  // namespace tarnwick::inspect
