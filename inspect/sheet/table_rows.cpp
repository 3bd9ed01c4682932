// The one reading of a table file into rows: see table_rows.h.
#include "sheet/table_rows.h"

#include <algorithm>
#include <memory>

namespace tarnwick::inspect {

namespace {

// What normalize's writer and the header row hand over while a table is
// read.
struct Reading {
    std::string strict;        // the strict form written so far
    NormalizeReportFn report;  // where problems go
    void* context;             // handed to report
    long long problems;        // problems said
    std::string* unread;       // where the header row's warning is kept
};

bool TakeStrict(void* context, const char* data, size_t size) {
    static_cast<Reading*>(context)->strict.append(data, size);
    return true;
}

void TakeProblem(void* context, long long line, const char* what, std::string_view column) {
    auto* reading = static_cast<Reading*>(context);
    reading->report(reading->context, line, what, column);
    ++reading->problems;
}

// A header row's stop is a problem of the file; its warning on the fields
// it does not read is kept for the caller.
void TakeHeaderSay(void* context, long long line, bool stops, const char* what) {
    if (stops) {
        TakeProblem(context, line, what, {});
    } else {
        *static_cast<Reading*>(context)->unread = what;
    }
}

// The rows of a strict text: split at commas, each field without the
// quotes around it.
void SplitStrict(std::string_view text, size_t fields, std::vector<TableRow>& rows) {
    rows.clear();
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        TableRow& row = rows.emplace_back();
        row.reserve(fields);
        while (row.size() < fields) {
            size_t comma = line.find(',');
            std::string_view field = line.substr(0, comma);
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
                field = field.substr(1, field.size() - 2);
            }
            row.emplace_back(field);
            line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
        }
    }
}

}  // namespace

TableReadStatus ReadTableRows(std::string_view bytes, size_t fields, NormalizeReportFn report,
                              void* context, std::vector<TableRow>& rows, TableRead* read) {
    const char* data = bytes.data();
    size_t size = bytes.size();
    size_t mark = ByteOrderMarkLength(data, size);
    data += mark;
    size -= mark;
    read->body = {data, size};
    read->unread.clear();
    size_t probe = std::min(size, kNormalizeWindow);
    if (!FindLayout(data, probe, probe == size, 0, &read->layout)) {
        return TableReadStatus::kNoLayout;
    }
    if (read->layout.fields != 0 && static_cast<size_t>(read->layout.fields) != fields) {
        return TableReadStatus::kOtherFields;
    }
    Reading reading = {{}, report, context, 0, &read->unread};
    if (SayHeaderRow(read->layout, TakeHeaderSay, &reading) > 0) {
        return TableReadStatus::kHasProblems;
    }
    return NormalizeIntoRows(read->layout, read->body, fields, report, context, rows) > 0
               ? TableReadStatus::kHasProblems
               : TableReadStatus::kRead;
}

long long NormalizeIntoRows(const NormalizeLayout& layout, std::string_view body, size_t fields,
                            NormalizeReportFn report, void* context, std::vector<TableRow>& rows) {
    std::string unread;
    Reading reading = {{}, report, context, 0, &unread};
    // Once per table read: the writer holds a line's worth of fields.
    auto normalizer = std::make_unique<Normalizer>();
    StartNormalizer(*normalizer, layout, TakeStrict, &reading, TakeProblem, &reading);
    NormalizeBytes(*normalizer, body.data(), body.size());
    if (reading.problems == 0) {
        SplitStrict(reading.strict, fields, rows);
    }
    return reading.problems;
}

}  // namespace tarnwick::inspect
