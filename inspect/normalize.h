// Turning the CSV that a spreadsheet writes into the exporter's strict form.
//
// The reader takes RFC 4180 fields, quoted or not, with "" inside quotes for
// one quote, and LF, CR LF or CR line ends.  A line that is already in the
// strict form (it opens and closes with a quote and every comma in it stands
// between two quotes) is read the way the exporter reads it, fields split at
// its commas and their outer quotes dropped, so that the strict form comes
// out as it went in, inner quotes and all.  Rows with nothing but delimiters
// in them (a spreadsheet's empty rows) are left out.
//
// The writer wraps every field in double quotes, joins the fields with single
// commas and ends each record with LF.  Where the delimiter is not a comma, a
// decimal comma in a real column becomes a point; nothing else in a field
// changes.  A field that the strict form cannot carry (a comma, a line
// break, a NUL or a Ctrl-Z byte in it), a quote that is never closed and a
// record whose field count is not the file's are reported, each once, with
// the line where its record starts and the name of its column.
//
// Everything goes through fixed buffers: memory does not depend on the size
// of the input or on the length of its lines.
#ifndef TARNWICK_INSPECT_NORMALIZE_H
#define TARNWICK_INSPECT_NORMALIZE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "columns.h"

namespace tarnwick::inspect {

// How much input is looked at in one piece: the longest line that the strict
// form rule can take whole.  A longer line is read by the general rules.
inline constexpr size_t kNormalizeWindow = size_t{1} << 20;
inline constexpr size_t kNormalizeOutputSize = size_t{1} << 16;

// Takes the bytes of the output; false when they could not be written.
using NormalizeWriteFn = bool (*)(void* context, const char* data, size_t size);
// Takes one problem: the line where its record starts, what is wrong and
// the column it is in (a column name, or words for a place past the last).
using NormalizeReportFn = void (*)(void* context, long long line, const char* what,
                                   std::string_view column);

// What the first record tells about the file.
struct NormalizeLayout {
    char delimiter;        // ',', ';', '\t' or the one given
    int fields;            // 63 (player.csv) or 38 (team.csv); 0 for no record at all
    bool header;           // the first record is the header row, to be left out
    long long first_line;  // where the first record starts
    int counts[3];         // its fields with a comma, a semicolon and a tab, for messages
    bool cut;              // it goes on past the bytes looked at, so these count only its start
};

enum class ReaderState : uint8_t {
    kFieldStart,     // before the first byte of a field
    kUnquoted,       // in a field that did not open with a quote
    kQuoted,         // inside quotes
    kQuoteInQuoted,  // just after a quote inside quotes: a close, or half of ""
};

struct Normalizer {
    // Settings.
    char delimiter;            // the field separator of the input
    int expected;              // fields per record; 0 while the first record is probed
    const Column* columns;     // the file's columns, expected of them; nullptr while probing
    bool probing;              // stop after the first record that is not empty
    NormalizeWriteFn write;    // where the output goes
    void* write_context;       // handed to write
    NormalizeReportFn report;  // where problems go; nullptr to count them only
    void* report_context;      // handed to report

    // Reading.
    ReaderState state;           // where the reader is in the field being read
    bool after_cr;               // the last line ended in CR: an LF right after it belongs to it
    bool prev_cr;                // the byte before was a CR inside quotes, for counting lines
    bool drop_next;              // the next record that is not empty is the header row
    bool record_blank;           // the record so far holds nothing but delimiters
    bool record_dropped;         // this record is the header row: nothing of it is written
    bool done;                   // probing found its record
    long long line;              // the line the next byte is on, from 1
    long long record_line;       // the line where the record being read starts
    int field;                   // fields of the record before the one being read
    int last_fields;             // fields of the last record that was not empty
    long long last_record_line;  // where the record that ended the probe starts
    uint8_t field_faults;        // problems reported for the field being read, one bit each
    bool field_comma;            // the field being read had its decimal comma made a point
    long long problems;          // problems found so far

    // Writing.
    bool write_failed;               // some output could not be written
    const char* run;                 // input bytes that go out as they are, not yet written
    size_t run_size;                 // how many; they lie in the data of the current call
    size_t out_used;                 // bytes of out waiting to be written
    char out[kNormalizeOutputSize];  // the output gathered for one write
};

// Readies n for a file of this layout.
void StartNormalizer(Normalizer& n, const NormalizeLayout& layout, NormalizeWriteFn write,
                     void* write_context, NormalizeReportFn report, void* report_context);

// Reads the bytes of data on from where the last call stopped, and returns
// how many it took: all of them at the end of the input (at_end), else it
// may leave a line it has not seen the end of for the next call, which must
// then begin with those bytes.
size_t FeedNormalizer(Normalizer& n, const char* data, size_t size, bool at_end);

// Ends the input: the last record, a quote never closed, the output flushed.
// True when there was no problem and every byte was written.
bool FinishNormalizer(Normalizer& n);

// Finds the layout from the first record at the start of data (the input
// itself, its byte order mark already dropped): the delimiter that gives 63
// or 38 fields, trying comma, semicolon and tab unless forced is not 0, and
// whether that record is the header row.  at_end when data is the whole
// input; else a first record that does not end within data is counted as
// far as data goes, and layout->cut says so.  False when no delimiter gives
// a known field count; layout->fields is then the count found with the
// delimiter forced or the comma.
bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout);

// The bytes of a UTF-8 byte order mark at the start of data: 3 or 0.
size_t ByteOrderMarkLength(const char* data, size_t size);

// True when the last part of path names a device on Windows (NUL, CON, PRN,
// AUX, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, also with a
// superscript 1 to 3), in any case, with or without an extension and with
// spaces before it: Windows opens the device, whatever folder is named
// before it.  Plain bytes, so that every system can test it.
bool IsWindowsDeviceName(const char* path);

// The normalize command: IN to OUT, which may be the same file.  forced is
// the delimiter given, or 0.  The exit status.
int RunNormalize(const char* in_path, const char* out_path, char forced);

}  // namespace tarnwick::inspect

#endif
