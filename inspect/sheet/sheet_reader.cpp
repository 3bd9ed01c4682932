// The spreadsheet reader's record of one record: its fields' texts kept, for
// the layout probe and check's hints.
#include "sheet/sheet_reader.h"

#include <cstring>

namespace tarnwick::inspect {

namespace {

// Keeps the first record that is not an empty row, then stops the reader.
struct RecordSink {
    SheetRecord* record;  // where it goes
    size_t field_start;   // where the text of the field being read begins
    bool field_quoted;    // the field being read opened with a quote

    void Keep(const char* text, size_t size) {
        size_t room = sizeof record->text - record->used;
        if (size > room) {
            size = room;
            record->text_cut = true;
        }
        std::memcpy(record->text + record->used, text, size);
        record->used += size;
    }

    // Field k ends with the text kept since field_start.
    void KeepField(int k, bool quoted) {
        if (k < kSheetRecordFields) {
            record->field[k] = {static_cast<uint32_t>(field_start),
                                static_cast<uint32_t>(record->used - field_start), quoted};
        }
        field_start = record->used;
        field_quoted = false;
    }

    void Take(SheetReader& r, int fields) {
        record->fields = fields;
        record->line = r.record_line;
        r.done = true;
    }

    void UseRecord(SheetReader&) {}
    void OpenQuote(SheetReader&) { field_quoted = true; }
    void Content(SheetReader& r, char c) {
        if (r.field < kSheetRecordFields) {
            Keep(&c, 1);
        }
    }
    void EndField(SheetReader& r) { KeepField(r.field, field_quoted); }
    void BeginField(SheetReader&) {}
    void StartRecord(SheetReader&) {
        record->used = 0;
        record->text_cut = false;
        field_start = 0;
        field_quoted = false;
    }
    void EndRecord(SheetReader& r, int fields) { Take(r, fields); }
    void StrictLine(SheetReader& r, const char* line, const StrictLineShape& shape, bool) {
        // Each field between commas is at least two bytes long, its quotes.
        size_t start = 0;
        for (int k = 0; k < shape.fields; ++k) {
            const void* comma = std::memchr(line + start, ',', shape.length - start);
            size_t end = comma == nullptr
                             ? shape.length
                             : static_cast<size_t>(static_cast<const char*>(comma) - line);
            if (k < kSheetRecordFields) {
                Keep(line + start + 1, end - start - 2);
            }
            KeepField(k, true);
            start = end + 1;
        }
        Take(r, shape.fields);
    }
    void UnclosedQuote(SheetReader& r) {
        KeepField(r.field, true);
        record->unclosed = true;
        Take(r, r.field + 1);
    }
    void ReleaseInput() {}
};

}  // namespace

void ReadFirstRecord(const char* data, size_t size, bool at_end, char delimiter,
                     SheetRecord* record) {
    record->fields = 0;
    record->line = 1;
    record->unclosed = false;
    record->cut = false;
    SheetReader reader;
    RecordSink sink = {record, 0, false};
    StartSheetReader(reader, sink, delimiter);
    size_t taken = FeedSheetReader(reader, sink, data, size, at_end);
    // A record not ended within data is read as far as it goes.  One that
    // starts past the first byte is left for a next call, which is made
    // here as if the input ended with data.
    record->cut = !reader.done && !at_end;
    if (record->cut && taken < size) {
        FeedSheetReader(reader, sink, data + taken, size - taken, true);
    }
    FinishSheetReader(reader, sink);
}

bool ReadSheetLine(std::string_view line, SheetRecord* record, char delimiter) {
    ReadFirstRecord(line.data(), line.size(), true, delimiter, record);
    return record->fields > 0;
}

}  // namespace tarnwick::inspect
