// Fuzz target for the reader and writer of `tarnwick-inspect normalize`.
//
// The first byte picks the delimiter (found, or one given) and where the
// input is cut in two for feeding; the rest is the input.  For every input
// whose layout is found, and that is read without a problem:
//   - the output is in the strict form: every line opens and closes with a
//     quote, holds no CR, NUL or Ctrl-Z, and the exporter's own split finds
//     the file's field count in it, each field quoted, with the texts that
//     the spreadsheet reader reads in the line (the reader check uses);
//   - normalizing the output again gives the same bytes;
// and for every input, fed whole or in two pieces and with every kernel of
// the strict-line scan, the reader gives the same output and the same
// problems as with the plain kernel.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv_line.h"
#include "fuzz_check.h"
#include "kernel_dispatch.h"
#include "sheet/normalize.h"
#include "sheet/sheet_reader.h"

namespace {

using tarnwick::inspect::NormalizeLayout;
using tarnwick::inspect::Normalizer;

struct Outcome {
    bool clean;
    std::string out;
    std::string problems;
};

bool Append(void* context, const char* data, size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

void Collect(void* context, long long line, const char* what, std::string_view column) {
    auto* text = static_cast<std::string*>(context);
    *text += std::to_string(line) + ": " + what + " (" + std::string(column) + ")\n";
}

Normalizer normalizer;

// The input fed in two pieces, cut at cut, the way the command keeps back
// what a call leaves.
Outcome Normalize(std::string_view input, const NormalizeLayout& layout, size_t cut) {
    Outcome outcome{false, {}, {}};
    tarnwick::inspect::StartNormalizer(normalizer, layout, Append, &outcome.out, Collect,
                                       &outcome.problems);
    std::string held(input.substr(0, cut));
    held.erase(0, tarnwick::inspect::FeedNormalizer(normalizer, held.data(), held.size(), false));
    held += input.substr(cut);
    tarnwick::inspect::FeedNormalizer(normalizer, held.data(), held.size(), true);
    outcome.clean = tarnwick::inspect::FinishNormalizer(normalizer);
    return outcome;
}

bool FindLayout(std::string_view input, char forced, NormalizeLayout* layout) {
    return tarnwick::inspect::FindLayout(input.data(), input.size(), true, forced, layout);
}

void CheckStrict(const std::string& out, int fields) {
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);
        std::string_view line(out.data() + start, end + 1 - start);
        FUZZ_CHECK(line.size() >= 3 && line.front() == '"' && line[line.size() - 2] == '"');
        FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        FUZZ_CHECK(line.find('\0') == std::string_view::npos);
        FUZZ_CHECK(line.find('\x1a') == std::string_view::npos);
        // The exporter reads its lines in pieces of at most kLineMax; the
        // split is checked on the lines that it reads whole.
        if (line.size() <= tarnwick::kLineMax) {
            static tarnwick::LineFields split;
            static tarnwick::inspect::SheetRecord record;
            tarnwick::SplitLine(line, &split);
            FUZZ_CHECK(split.count == fields);
            FUZZ_CHECK(tarnwick::inspect::ReadSheetLine(line, &record));
            FUZZ_CHECK(record.fields == fields && !record.unclosed);
            for (int k = 0; k < split.count; ++k) {
                std::string_view field = tarnwick::GetField(split, k);
                if (k + 1 == split.count) {
                    field.remove_suffix(1);  // the line end
                }
                FUZZ_CHECK(field.size() >= 2 && field.front() == '"' && field.back() == '"');
                if (k < tarnwick::inspect::kSheetRecordFields) {
                    FUZZ_CHECK(record.field[k].quoted);
                    FUZZ_CHECK(tarnwick::inspect::SheetFieldText(record, k) ==
                               field.substr(1, field.size() - 2));
                }
            }
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr char kDelimiters[4] = {0, ',', ';', '\t'};
    char forced = kDelimiters[data[0] & 3];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t cut = input.empty() ? 0 : (data[0] >> 2) * 37 % (input.size() + 1);

    NormalizeLayout layout;
    if (!FindLayout(input, forced, &layout)) {
        return 0;
    }
    // Every kernel of the line scan reads the input as the plain one does;
    // the fastest is left to run the rest.
    FUZZ_CHECK(tarnwick::ForceKernel(tarnwick::Kernel::kPlain));
    Outcome whole = Normalize(input, layout, input.size());
    const tarnwick::KernelList supported = tarnwick::SupportedKernels();
    for (int k = 0; k < supported.count; ++k) {
        FUZZ_CHECK(tarnwick::ForceKernel(supported.kernels[static_cast<size_t>(k)]));
        Outcome other = Normalize(input, layout, input.size());
        FUZZ_CHECK(other.clean == whole.clean && other.out == whole.out &&
                   other.problems == whole.problems);
    }
    Outcome pieces = Normalize(input, layout, cut);
    FUZZ_CHECK(whole.clean == pieces.clean);
    FUZZ_CHECK(whole.out == pieces.out);
    FUZZ_CHECK(whole.problems == pieces.problems);
    FUZZ_CHECK(whole.clean == whole.problems.empty());
    if (!whole.clean) {
        FUZZ_CHECK(whole.out.empty());
        return 0;
    }
    if (layout.fields == 0) {
        FUZZ_CHECK(whole.out.empty());
        return 0;
    }
    CheckStrict(whole.out, layout.fields);

    NormalizeLayout again;
    if (whole.out.empty()) {
        return 0;
    }
    FUZZ_CHECK(FindLayout(whole.out, 0, &again));
    FUZZ_CHECK(again.delimiter == ',' && again.fields == layout.fields);
    Outcome twice = Normalize(whole.out, again, whole.out.size());
    FUZZ_CHECK(twice.clean);
    // A first record that reads as the header row is left out the second
    // time: that happens only when the output begins with the header row.
    if (again.header) {
        size_t first = whole.out.find('\n') + 1;
        FUZZ_CHECK(twice.out == whole.out.substr(first));
    } else {
        FUZZ_CHECK(twice.out == whole.out);
    }
    return 0;
}
