// The layout and header probe: the first record read with each delimiter.
#include "sheet/sheet_layout.h"

#include <cstring>

namespace tarnwick::inspect {

std::span<const Column> ColumnsWithFieldCount(int fields) {
    if (fields == static_cast<int>(kPlayerColumns.size())) {
        return kPlayerColumns;
    }
    if (fields == static_cast<int>(kTeamColumns.size())) {
        return kTeamColumns;
    }
    return {};
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) {
            return false;
        }
    }
    return true;
}

bool IsHeaderRow(const SheetRecord& record, std::span<const Column> columns) {
    static_assert(kSheetRecordFields >= static_cast<int>(kPlayerColumns.size()));
    if (columns.empty() || record.fields != static_cast<int>(columns.size()) || record.unclosed ||
        record.text_cut) {
        return false;
    }
    for (int k = 0; k < record.fields; ++k) {
        if (!SameIgnoringCase(SheetFieldText(record, k), columns[static_cast<size_t>(k)].name)) {
            return false;
        }
    }
    return true;
}

namespace {

// The first record that is not empty, read with one delimiter: its field
// count and whether it is the header row of its file.
struct Probe {
    int fields;      // its field count; 0 when there is no record
    bool header;     // it is the header row of the file with that many fields
    long long line;  // the line where it starts
    bool cut;        // it does not end within the bytes looked at
};

// record: room for the fields, a line's worth (about 4.6 KB), which the
// caller keeps on its stack.
Probe ProbeFirstRecord(const char* data, size_t size, bool at_end, char delimiter,
                       SheetRecord& record) {
    ReadFirstRecord(data, size, at_end, delimiter, &record);
    return {record.fields, IsHeaderRow(record, ColumnsWithFieldCount(record.fields)), record.line,
            record.cut};
}

bool IsKnownCount(int fields) {
    return !ColumnsWithFieldCount(fields).empty();
}

}  // namespace

bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout) {
    constexpr char kCandidates[3] = {',', ';', '\t'};
    *layout = {forced != 0 ? forced : ',', 0, false, 1, {0, 0, 0}, false};
    SheetRecord record;
    if (forced != 0) {
        Probe probe = ProbeFirstRecord(data, size, at_end, forced, record);
        *layout = {forced, probe.fields, probe.header, probe.line, {0, 0, 0}, probe.cut};
        return (probe.fields == 0 && !probe.cut) || IsKnownCount(probe.fields);
    }
    bool found = false;
    for (int k = 0; k < 3; ++k) {
        Probe probe = ProbeFirstRecord(data, size, at_end, kCandidates[k], record);
        layout->counts[k] = probe.fields;
        if (k == 0) {
            layout->fields = probe.fields;
            layout->first_line = probe.line;
            layout->cut = probe.cut;
            if (probe.fields == 0) {
                return !probe.cut;  // no record at all, or none in the window
            }
        }
        if (!found && IsKnownCount(probe.fields)) {
            found = true;
            layout->delimiter = kCandidates[k];
            layout->fields = probe.fields;
            layout->header = probe.header;
            layout->first_line = probe.line;
            layout->cut = probe.cut;
        }
    }
    return found;
}

size_t ByteOrderMarkLength(const char* data, size_t size) {
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

}  // namespace tarnwick::inspect
