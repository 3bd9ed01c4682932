// How a record's members lie in memory and in its data file, described once
// per record (player_record.h, team_record.h) as a table of members: the
// exporter encodes through it, the inspector decodes through it and names
// its show and diff fields after it, and the compile-time checks hold the
// tables to the structs and the column tables to the members.
//
// A data file packs the members in table order without a gap, each element
// little-endian; so the table gives every member's file offset, and the sum
// of the widths is the file's size.
#ifndef TARNWICK_RECORD_LAYOUT_H
#define TARNWICK_RECORD_LAYOUT_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarnwick {

enum class MemberKind : uint8_t {
    kSigned,    // two's complement integers of 1, 2 or 4 bytes
    kUnsigned,  // unsigned integers of 1 byte (bytes, nibble pairs, colours)
    kFloat,     // IEEE 754 singles
    kText,      // NUL-terminated and zero-filled, one element of the whole width
    kReserved,  // bytes the exporter leaves zero, one element of the whole width
};

struct RecordMember {
    std::string_view name;  // the struct member's name, as show and diff print it
    int record_offset;      // from the in-memory record's start
    int file_offset;        // from the data file record's start; set by PackMembers
    int width;              // bytes of all its elements
    int elements;           // 1 for a plain member, a text or a reserved block
    MemberKind kind;        // how an element's bytes read
};

// The bytes of one element of the member.
constexpr int ElementWidth(const RecordMember& member) {
    return member.width / member.elements;
}

// How many elements a member of type T has: an array's length, unless its
// bytes are one text or one reserved block.
template <typename T>
constexpr int CountElements(MemberKind kind) {
    if (kind == MemberKind::kText || kind == MemberKind::kReserved || !std::is_array_v<T>) {
        return 1;
    }
    return static_cast<int>(std::extent_v<T>);
}

// A table entry for record::member, its file offset still to be given.
#define TARNWICK_RECORD_MEMBER(record, member, kind)                                             \
    ::tarnwick::RecordMember {                                                                   \
#member, static_cast < int>(offsetof(record, member)), 0,                                \
            static_cast < int>(sizeof(record::member)),                                          \
            ::tarnwick::CountElements < decltype(record::member)>(::tarnwick::MemberKind::kind), \
            ::tarnwick::MemberKind::kind                                                         \
    }

// Gives each member its place in the data file: one after the other.
template <size_t N>
constexpr std::array<RecordMember, N> PackMembers(std::array<RecordMember, N> members) {
    int next = 0;
    for (RecordMember& member : members) {
        member.file_offset = next;
        next += member.width;
    }
    return members;
}

// The size of a data file record: the widths of all its members.
template <size_t N>
constexpr int PackedSize(const std::array<RecordMember, N>& members) {
    return members[N - 1].file_offset + members[N - 1].width;
}

// Compile-time check of a table against its struct: the members in memory
// order without overlap, inside the struct, each element 1, 2 or 4 bytes
// wide (a float 4, a text or a reserved block any width).
template <size_t N>
constexpr bool IsSoundLayout(const std::array<RecordMember, N>& members, size_t record_size) {
    int end = 0;
    for (const RecordMember& m : members) {
        if (m.name.empty() || m.record_offset < end || m.elements < 1 ||
            m.width % m.elements != 0) {
            return false;
        }
        int element = ElementWidth(m);
        bool whole = m.kind == MemberKind::kText || m.kind == MemberKind::kReserved;
        if (!whole && element != 1 && element != 2 && element != 4) {
            return false;
        }
        if ((m.kind == MemberKind::kFloat && element != 4) ||
            (m.kind == MemberKind::kUnsigned && element != 1)) {
            return false;
        }
        end = m.record_offset + m.width;
    }
    return end <= static_cast<int>(record_size);
}

// True when the data file's record is the in-memory one byte for byte.
template <size_t N>
constexpr bool IsSameInFile(const std::array<RecordMember, N>& members, size_t record_size) {
    for (const RecordMember& m : members) {
        if (m.file_offset != m.record_offset) {
            return false;
        }
    }
    return PackedSize(members) == static_cast<int>(record_size);
}

// The index of the member that holds the record's byte at record_offset, or
// -1.  An index rather than a pointer: GCC's null-pointer sanitizer makes a
// pointer's comparison with null no constant expression, and the compile-time
// checks call this.
template <size_t N>
constexpr int FindMemberAt(const std::array<RecordMember, N>& members, int record_offset) {
    for (size_t k = 0; k < N; ++k) {
        if (record_offset >= members[k].record_offset &&
            record_offset < members[k].record_offset + members[k].width) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// The member of that name, or null.
template <size_t N>
constexpr const RecordMember* FindMember(const std::array<RecordMember, N>& members,
                                         std::string_view name) {
    for (const RecordMember& m : members) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

// Where the record's byte at record_offset lies in the data file; -1 for a
// byte of no member (padding).
template <size_t N>
constexpr int FileOffsetOf(const std::array<RecordMember, N>& members, int record_offset) {
    int k = FindMemberAt(members, record_offset);
    return k < 0 ? -1 : members[k].file_offset + (record_offset - members[k].record_offset);
}

// The record's members into out, the data file's bytes: texts and single
// bytes as they are, wider elements little-endian.
void EncodeMembers(const RecordMember* members, size_t count, const void* record, uint8_t* out);

// True for a member whose elements are more than one byte wide, and so
// depend on byte order.
constexpr bool IsMultiByte(const RecordMember& m) {
    return m.kind != MemberKind::kText && m.kind != MemberKind::kReserved && ElementWidth(m) > 1;
}

// EncodeMembers for a table known when compiling, each member's copy with
// its offsets and width as constants; on a little-endian host every member
// is one copy.  The exporter writes through it; EncodeMembers is its plain
// form, and the tests hold the two to the same bytes.
template <const auto& Members, size_t I>
inline void EncodeMemberAt(const uint8_t* from, uint8_t* out) {
    constexpr RecordMember m = Members[I];
    if constexpr (std::endian::native == std::endian::little || !IsMultiByte(m)) {
        std::memcpy(out + m.file_offset, from + m.record_offset, static_cast<size_t>(m.width));
    } else {
        EncodeMembers(&Members[I], 1, from, out);
    }
}

template <const auto& Members, size_t... I>
inline void EncodeEachMember(const uint8_t* from, uint8_t* out, std::index_sequence<I...>) {
    (EncodeMemberAt<Members, I>(from, out), ...);
}

template <const auto& Members>
inline void EncodeRecord(const void* record, uint8_t* out) {
    EncodeEachMember<Members>(static_cast<const uint8_t*>(record), out,
                              std::make_index_sequence<Members.size()>{});
}

// The inverse: every member from the data file's bytes into the record, in
// the host's byte order; bytes of no member are left as they are.
void DecodeMembers(const RecordMember* members, size_t count, const uint8_t* bytes, void* record);

}  // namespace tarnwick

#endif
