// The normalize command: a spreadsheet's CSV, read by the spreadsheet reader
// (sheet_reader.h), written in the exporter's strict form.
//
// The writer wraps every field in double quotes, joins the fields with single
// commas and ends each record with LF; a line already in the strict form
// goes out byte for byte as it came in, and the header row that the layout
// probe found (sheet_layout.h) is left out.  After a header row whose
// columns are not the file's alone and in their order, each record's fields
// are gathered and written in the order of the file's columns, the fields
// whose names are none of them left out.  Where the delimiter is not a
// comma, a decimal comma in a real column becomes a point; nothing else in a
// field changes.  A field that the strict form cannot carry (a comma, a line
// break, a NUL or a Ctrl-Z byte in it), a quote that is never closed and a
// record whose field count is not the file's are reported, each once, with
// the line where its record starts and the name of its column, and a file
// with a problem is not written at all.
//
// The command reads its input in windows of kNormalizeWindow bytes and
// writes through a fixed buffer: memory does not depend on the size of the
// input or on the length of its lines.
#ifndef TARNWICK_INSPECT_NORMALIZE_H
#define TARNWICK_INSPECT_NORMALIZE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "columns.h"
#include "sheet/charset.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

inline constexpr size_t kNormalizeOutputSize = size_t{1} << 16;
// The most bytes of one record's fields that are gathered to be written in
// the order of the columns, after a header row that names them otherwise.
inline constexpr size_t kGatheredRecordSize = size_t{1} << 16;

// Takes the bytes of the output; false when they could not be written.
using NormalizeWriteFn = bool (*)(void* context, const char* data, size_t size);
// Takes one problem: the line where its record starts, what is wrong and
// the column it is in (a column name, or words for a place past the last).
using NormalizeReportFn = void (*)(void* context, long long line, const char* what,
                                   std::string_view column);

struct Normalizer {
    // Settings.
    int expected;              // fields per record; 0 for an input without records
    const Column* columns;     // the file's columns, expected of them; nullptr for none
    NormalizeWriteFn write;    // where the output goes
    void* write_context;       // handed to write
    NormalizeReportFn report;  // where problems go; nullptr to count them only
    void* report_context;      // handed to report

    // Reading.
    SheetReader reader;    // where the reader is in the input
    bool drop_next;        // the next record that is not empty is the header row
    bool record_dropped;   // this record is the header row: nothing of it is written
    uint8_t field_faults;  // problems reported for the field being read, one bit each
    bool field_comma;      // the field being read had its decimal comma made a point
    long long problems;    // problems found so far

    // Reading by the names of a header row.
    bool gathering;                             // records are gathered and written by map
    int column_count;                           // the file's columns
    HeaderColumns map;                          // the header row's, when gathering
    bool record_too_long;                       // the record did not fit in gathered
    size_t gathered_used;                       // bytes of gathered in use
    uint32_t column_start[kSheetRecordFields];  // where each column's text is in gathered
    uint32_t column_size[kSheetRecordFields];   // its bytes
    char gathered[kGatheredRecordSize];         // the texts of the record's columns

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
// how many it took, as FeedSheetReader does.
size_t FeedNormalizer(Normalizer& n, const char* data, size_t size, bool at_end);

// Ends the input: the last record, a quote never closed, the output flushed.
// True when there was no problem and every byte was written.
bool FinishNormalizer(Normalizer& n);

// The whole input held in memory, fed and finished: FinishNormalizer's answer.
bool NormalizeBytes(Normalizer& n, const char* data, size_t size);

// True when the last part of path names a device on Windows (NUL, CON, PRN,
// AUX, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, also with a
// superscript 1 to 3), in any case, with or without an extension and with
// spaces before it: Windows opens the device, whatever folder is named
// before it.  Plain bytes, so that every system can test it.
bool IsWindowsDeviceName(const char* path);

// The normalize command: IN to OUT, which may be the same file.  forced is
// the delimiter given, or 0; text_set: the 8-bit set the game stores, which
// the UTF-8 input is converted to before it is read, a character the set
// cannot hold being a problem (null: the bytes as they are).  The exit
// status.
int RunNormalize(const char* in_path, const char* out_path, char forced,
                 const Charset* text_set = nullptr);

}  // namespace tarnwick::inspect

#endif
