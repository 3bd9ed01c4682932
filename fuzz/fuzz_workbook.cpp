// Fuzz target for the workbook reader of `tarnwick-inspect build
// league.xlsx`.  The input is the file itself, written to a scratch file
// (minizip opens a workbook by its path).  For every input the reader ends
// with a message or with both sheets, and then:
//   - each sheet's CSV holds no more lines than the rows allowed, and each
//     of its lines is empty or fields that open and close with a quote;
//   - every noted cell lies within the rows and columns allowed;
//   - a refused input leaves one message, naming the file.
// Memory is held by the reader's limits; libFuzzer's -rss_limit_mb (run.sh)
// finds a limit that does not hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sheet/workbook_reader.h"

namespace {

using tarnwick::inspect::kWorkbookColumns;
using tarnwick::inspect::kWorkbookRows;
using tarnwick::inspect::Workbook;
using tarnwick::inspect::WorkbookSheet;

void CheckSheet(const WorkbookSheet& sheet) {
    long long lines = 0;
    bool quoted = false;
    size_t line_start = 0;
    const std::string& csv = sheet.csv;
    for (size_t k = 0; k < csv.size(); ++k) {
        if (csv[k] == '"') {
            quoted = !quoted;
        } else if (csv[k] == '\n' && !quoted) {
            // A line break inside a quoted field is the field's text.
            FUZZ_CHECK(k == line_start || (csv[line_start] == '"' && csv[k - 1] == '"'));
            ++lines;
            line_start = k + 1;
        }
    }
    FUZZ_CHECK(!quoted && line_start == csv.size());
    FUZZ_CHECK(lines <= kWorkbookRows);
    FUZZ_CHECK(static_cast<long long>(sheet.header.size()) <= kWorkbookColumns);
    for (const auto& noted : sheet.notes) {
        FUZZ_CHECK(noted.row >= 1 && noted.row <= kWorkbookRows);
        FUZZ_CHECK(noted.column >= 0 && noted.column < kWorkbookColumns);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char name[] = "/tmp/fuzz-workbook-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        return std::string(name);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    Workbook book;
    std::string error;
    if (tarnwick::inspect::ReadWorkbook(path.c_str(), &book, &error)) {
        FUZZ_CHECK(error.empty());
        CheckSheet(book.players);
        CheckSheet(book.teams);
    } else {
        FUZZ_CHECK(!error.empty() && error.find(path) != std::string::npos);
    }
    return 0;
}
