// The spreadsheet reader: the CSV that a spreadsheet writes, read field by
// field.
//
// The reader takes RFC 4180 fields, quoted or not, with "" inside quotes for
// one quote, and LF, CR LF or CR line ends; a quote inside a field that did
// not open with one is text, and text after a closing quote goes on as
// plain text.  With the comma as the delimiter, a line that is already in
// the strict form (strict_line.h) is read the way the exporter reads it,
// fields split at its commas and their outer quotes dropped, inner quotes
// and all.  A row with nothing but delimiters in it (a spreadsheet's empty
// row) is no record.  Lines are counted from 1, a line break inside quotes
// counting as one.
//
// One reader serves every reader of spreadsheet CSV in the inspector: the
// normalize command's writer (normalize.h), the layout probe
// (sheet_layout.h) and check's hints, which read a line's fields with
// ReadSheetLine.  The reader is generic in what it hands the fields to, a
// sink, so that the writer's byte loop has no call through a pointer in it.
// A sink has these members, each given the reader:
//   UseRecord(r)        the record's first byte that is not a delimiter:
//                       r.field empty fields came before it
//   OpenQuote(r)        field r.field opens with a quote
//   Content(r, c)       one byte of the text of field r.field
//   EndField(r)         field r.field ends
//   BeginField(r)       a delimiter began field r.field
//   StartRecord(r)      a record starts on line r.record_line
//   EndRecord(r, n)     a record that was not empty ended with n fields
//   StrictLine(r, line, shape, lf_ended)
//                       a line in the strict form, taken whole; lf_ended
//                       when an LF ends it
//   UnclosedQuote(r)    the input ended inside quotes, in field r.field
//   ReleaseInput()      the bytes fed so far are given back to the caller
// and may set r.done to stop the reading after a record.
//
// Everything goes through fixed buffers: memory does not depend on the size
// of the input or on the length of its lines.
#ifndef TARNWICK_INSPECT_SHEET_READER_H
#define TARNWICK_INSPECT_SHEET_READER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_io.h"
#include "sheet/strict_line.h"

namespace tarnwick::inspect {

// How much input is looked at in one piece: the longest line that the strict
// form rule can take whole.  A longer line is read by the general rules.
inline constexpr size_t kNormalizeWindow = size_t{1} << 20;

enum class ReaderState : uint8_t {
    kFieldStart,     // before the first byte of a field
    kUnquoted,       // in a field that did not open with a quote
    kQuoted,         // inside quotes
    kQuoteInQuoted,  // just after a quote inside quotes: a close, or half of ""
};

struct SheetReader {
    char delimiter;         // the field separator of the input
    ReaderState state;      // where the reader is in the field being read
    bool after_cr;          // the last line ended in CR: an LF right after it belongs to it
    bool prev_cr;           // the byte before was a CR inside quotes, for counting lines
    bool record_blank;      // the record so far holds nothing but delimiters
    bool done;              // the sink wants no more records
    long long line;         // the line the next byte is on, from 1
    long long record_line;  // the line where the record being read starts
    int field;              // fields of the record before the one being read
};

// The reader's steps, each small and taken per byte or per field, so that
// they are inlined into the reading loop of each sink.
namespace sheet_reader {

inline bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

inline bool AtRecordStart(const SheetReader& r) {
    return r.state == ReaderState::kFieldStart && r.record_blank && r.field == 0;
}

template <class Sink>
void StartRecord(SheetReader& r, Sink& sink) {
    r.state = ReaderState::kFieldStart;
    r.record_line = r.line;
    r.field = 0;
    r.record_blank = true;
    sink.StartRecord(r);
}

template <class Sink>
[[gnu::always_inline]] inline void UseRecord(SheetReader& r, Sink& sink) {
    if (r.record_blank) {
        r.record_blank = false;
        sink.UseRecord(r);
    }
}

template <class Sink>
[[gnu::always_inline]] inline void Content(SheetReader& r, Sink& sink, char c) {
    UseRecord(r, sink);
    sink.Content(r, c);
}

template <class Sink>
[[gnu::always_inline]] inline void EndField(SheetReader& r, Sink& sink) {
    sink.EndField(r);
    ++r.field;
}

// A delimiter: the field ends and the next one begins.
template <class Sink>
[[gnu::always_inline]] inline void NextField(SheetReader& r, Sink& sink) {
    EndField(r, sink);
    sink.BeginField(r);
}

template <class Sink>
void EndRecord(SheetReader& r, Sink& sink) {
    EndField(r, sink);
    if (!r.record_blank) {
        sink.EndRecord(r, r.field);
    }
}

// A line end outside quotes: the record ends, and a CR may take an LF along.
template <class Sink>
void EndLine(SheetReader& r, Sink& sink, char c) {
    EndRecord(r, sink);
    ++r.line;
    r.after_cr = c == '\r';
    StartRecord(r, sink);
}

// The general rules, byte by byte, from any state up to the end of the
// record; the bytes taken.
template <class Sink>
size_t ReadGeneral(SheetReader& r, Sink& sink, const char* data, size_t size) {
    const char delimiter = r.delimiter;
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        switch (r.state) {
            case ReaderState::kFieldStart:
                if (c == '"') {
                    UseRecord(r, sink);
                    sink.OpenQuote(r);
                    r.state = ReaderState::kQuoted;
                    r.prev_cr = false;
                } else if (c == delimiter) {
                    NextField(r, sink);
                } else if (IsLineEnd(c)) {
                    EndLine(r, sink, c);
                    return i + 1;
                } else {
                    r.state = ReaderState::kUnquoted;
                    Content(r, sink, c);
                }
                break;
            case ReaderState::kUnquoted:
                if (c == delimiter) {
                    NextField(r, sink);
                    r.state = ReaderState::kFieldStart;
                } else if (IsLineEnd(c)) {
                    EndLine(r, sink, c);
                    return i + 1;
                } else {
                    Content(r, sink, c);
                }
                break;
            case ReaderState::kQuoted:
                if (c == '"') {
                    r.state = ReaderState::kQuoteInQuoted;
                    break;
                }
                // A line break inside quotes counts as a line; CR LF is one.
                if (IsLineEnd(c) && (c == '\r' || !r.prev_cr)) {
                    ++r.line;
                }
                r.prev_cr = c == '\r';
                Content(r, sink, c);
                break;
            case ReaderState::kQuoteInQuoted:
                if (c == '"') {
                    Content(r, sink, '"');
                    r.state = ReaderState::kQuoted;
                    r.prev_cr = false;
                } else if (c == delimiter) {
                    NextField(r, sink);
                    r.state = ReaderState::kFieldStart;
                } else if (IsLineEnd(c)) {
                    EndLine(r, sink, c);
                    return i + 1;
                } else {
                    // Text after the closing quote goes on as plain text.
                    r.state = ReaderState::kUnquoted;
                    Content(r, sink, c);
                }
                break;
        }
    }
    return size;
}

}  // namespace sheet_reader

// Readies r for an input with this delimiter; sink.StartRecord is called.
template <class Sink>
void StartSheetReader(SheetReader& r, Sink& sink, char delimiter) {
    r.delimiter = delimiter;
    r.after_cr = false;
    r.prev_cr = false;
    r.done = false;
    r.line = 1;
    sheet_reader::StartRecord(r, sink);
}

// Reads the bytes of data on from where the last call stopped, and returns
// how many it took: all of them at the end of the input (at_end), else it
// may leave a line it has not seen the end of for the next call, which must
// then begin with those bytes.  Stops early when the sink sets r.done.
template <class Sink>
size_t FeedSheetReader(SheetReader& r, Sink& sink, const char* data, size_t size, bool at_end) {
    size_t pos = 0;
    while (pos < size && !r.done) {
        if (r.after_cr) {
            r.after_cr = false;
            if (data[pos] == '\n') {
                ++pos;
                continue;
            }
        }
        bool at_record_start = sheet_reader::AtRecordStart(r);
        if (at_record_start) {
            r.record_line = r.line;
        }
        if (at_record_start && r.delimiter == ',') {
            StrictLineShape shape = ScanStrictLine(data + pos, size - pos);
            if (!shape.ended && !at_end && size - pos < kNormalizeWindow) {
                sink.ReleaseInput();
                return pos;  // the rest of the line comes with the next call
            }
            // A line longer than the window is not seen whole, so the strict
            // form cannot be told from its first part.
            if (shape.strict && (shape.ended || at_end)) {
                sink.StrictLine(r, data + pos, shape,
                                shape.ended && data[pos + shape.length] == '\n');
                ++r.line;
                pos += shape.length;
                if (shape.ended) {
                    // An LF right after a CR is swallowed above, in this call or the next.
                    r.after_cr = data[pos] == '\r';
                    ++pos;
                }
                continue;
            }
        }
        pos += sheet_reader::ReadGeneral(r, sink, data + pos, size - pos);
    }
    sink.ReleaseInput();
    return pos;
}

// Ends the input: the last record, or a quote never closed.
template <class Sink>
void FinishSheetReader(SheetReader& r, Sink& sink) {
    if (r.done) {
        return;
    }
    if (r.state == ReaderState::kQuoted) {
        sink.UnclosedQuote(r);
    } else if (!sheet_reader::AtRecordStart(r)) {
        sheet_reader::EndRecord(r, sink);
    }
}

// The first fields of one record, as the reader takes them.
inline constexpr int kSheetRecordFields = 128;  // twice the longer table's 63 columns, for a header
                                                // row with columns of the user's among them
inline constexpr size_t kSheetRecordText = kLineMax;  // the texts of a whole line of the exporter's

struct SheetField {
    uint32_t start;  // where its text begins in the record's text
    uint32_t size;   // the bytes of its text kept there
    bool quoted;     // it opened with a double quote (every field of a strict line does)
};

struct SheetRecord {
    int fields;                            // its field count; 0 when there is no record
    long long line;                        // the line where it starts; 1 when there is none
    bool unclosed;                         // the input ended inside quotes, in its last field
    bool cut;                              // it goes on past the bytes read, read as far as they go
    bool text_cut;                         // a field's text did not fit and is kept in part
    SheetField field[kSheetRecordFields];  // the first fields, up to fields of them
    size_t used;                           // bytes of text in use
    char text[kSheetRecordText];           // the texts, quotes dropped and "" made one quote
};

// The text of field k (below fields and kSheetRecordFields) of a record.
inline std::string_view SheetFieldText(const SheetRecord& record, int k) {
    const SheetField& field = record.field[k];
    return std::string_view(record.text + field.start, field.size);
}

// Reads the first record of the size bytes at data that is not an empty
// row, with this delimiter, into record (fields 0 when there is none).
// at_end: data is the whole input; else a record that does not end within
// data is read as far as data goes, and record->cut says so.
void ReadFirstRecord(const char* data, size_t size, bool at_end, char delimiter,
                     SheetRecord* record);

// A line of one of the exporter's input files, as normalize reads it: its
// first record, fields split at the delimiter.  False when the line holds
// no record (it is empty, or holds nothing but delimiters).
bool ReadSheetLine(std::string_view line, SheetRecord* record, char delimiter = ',');

}  // namespace tarnwick::inspect

#endif
