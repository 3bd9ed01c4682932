// What the tests know of the exporter's files and console, written down
// independently of the exporter's own record headers, so that a change of
// layout there shows up here as a failing test.
#ifndef TARNWICK_TEST_SUPPORT_FORMATS_H
#define TARNWICK_TEST_SUPPORT_FORMATS_H

#include <array>
#include <cstddef>
#include <string>

namespace tarnwick::test {

// The fixed team table; a team index is a position in it.
inline constexpr std::array<const char*, 30> kTeams = {
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY"};

inline constexpr size_t kPlayerRecordBytes = 200;
inline constexpr size_t kTeamFileBytes = 4381;
// Where a team file's 25 roster IDs start, four bytes each.
inline constexpr size_t kRosterOffset = 4281;
inline constexpr size_t kMaxTeamPlayers = 25;

// A player line's and a team line's number of fields.
inline constexpr size_t kPlayerColumns = 63;
inline constexpr size_t kTeamColumns = 38;

// How a data file field's bytes read.
enum class FileValue {
    kSigned,     // a little-endian two's complement integer
    kUnsigned,   // an unsigned byte
    kFloat,      // an IEEE 754 single, little-endian
    kText,       // NUL-terminated, zero-filled
    kNibbles,    // a byte of two 4-bit values
    kTeamIndex,  // a position in kTeams
    kReserved,   // zero in every file the exporter writes
};

// A field of a data file as the game reads it; an array of `count`
// elements, each `width` bytes, is one entry.
struct FileField {
    const char* name;  // as tarnwick-inspect names it, each element with [k] added
    size_t offset;     // of the first element, from the start of the record
    size_t width;      // bytes of one element
    size_t count;      // elements
    FileValue value;   // how each element reads
};

// The fields of a player record and of a team file, in file order, the
// reserved runs included.
inline constexpr std::array<FileField, 33> kPlayerFileFields = {{
    {"id", 0, 4, 1, FileValue::kSigned},
    {"last_name", 4, 20, 1, FileValue::kText},
    {"first_name", 24, 12, 1, FileValue::kText},
    {"attribute_a", 36, 1, 1, FileValue::kSigned},
    {"specific_name", 37, 9, 1, FileValue::kText},
    {"extra_name", 46, 18, 1, FileValue::kText},
    {"factor", 64, 4, 1, FileValue::kFloat},
    {"reserved_68", 68, 3, 1, FileValue::kReserved},
    {"position", 71, 1, 1, FileValue::kSigned},
    {"position_copy", 72, 1, 1, FileValue::kSigned},
    {"reserved_73", 73, 3, 1, FileValue::kReserved},
    {"attribute_b", 76, 1, 1, FileValue::kSigned},
    {"attribute_c", 77, 1, 1, FileValue::kSigned},
    {"stamina", 78, 2, 1, FileValue::kSigned},
    {"pitch_kind", 80, 1, 4, FileValue::kSigned},
    {"pitch_rating", 84, 1, 4, FileValue::kSigned},
    {"batting", 88, 1, 1, FileValue::kSigned},
    {"power", 89, 1, 1, FileValue::kSigned},
    {"speed", 90, 1, 1, FileValue::kSigned},
    {"fielding", 91, 1, 1, FileValue::kSigned},
    {"arm", 92, 1, 1, FileValue::kSigned},
    {"stretch", 93, 1, 1, FileValue::kSigned},
    {"delivery", 94, 1, 1, FileValue::kSigned},
    {"windup", 95, 1, 1, FileValue::kSigned},
    {"attribute_d", 96, 1, 1, FileValue::kSigned},
    {"reserved_97", 97, 5, 1, FileValue::kReserved},
    {"nibbles", 102, 1, 4, FileValue::kNibbles},
    {"skin_color", 106, 1, 4, FileValue::kUnsigned},
    {"team_index", 110, 1, 1, FileValue::kTeamIndex},
    {"reserved_111", 111, 33, 1, FileValue::kReserved},
    {"batting_stats", 144, 2, 12, FileValue::kSigned},
    {"reserved_168", 168, 16, 1, FileValue::kReserved},
    {"pitching_stats", 184, 2, 8, FileValue::kSigned},
}};
inline constexpr std::array<FileField, 8> kTeamFileFields = {{
    {"abbreviation", 0, 32, 1, FileValue::kText},
    {"text_a", 32, 32, 1, FileValue::kText},
    {"text_b", 64, 32, 1, FileValue::kText},
    {"reserved_a", 96, 16, 1, FileValue::kReserved},
    {"reserved_b", 112, 64, 1, FileValue::kReserved},
    {"reserved_c", 176, 4096, 1, FileValue::kReserved},
    {"attributes", 4272, 1, 9, FileValue::kSigned},
    {"roster", kRosterOffset, 4, kMaxTeamPlayers, FileValue::kSigned},
}};

// True when the fields follow each other with no gap and end at size.
template <size_t N>
constexpr bool CoversEveryByteOnce(const std::array<FileField, N>& fields, size_t size) {
    size_t next = 0;
    for (const FileField& field : fields) {
        if (field.offset != next || field.width == 0 || field.count == 0) {
            return false;
        }
        next = field.offset + field.width * field.count;
    }
    return next == size;
}
static_assert(CoversEveryByteOnce(kPlayerFileFields, kPlayerRecordBytes));
static_assert(CoversEveryByteOnce(kTeamFileFields, kTeamFileBytes));

inline const std::string kBanner =
    "Tarnwick Player Database Exporter\n"
    "---------------------------------\n";

}  // namespace tarnwick::test

#endif
