// Fuzz target for the line rules and every field conversion.
//
// The input is a file: it is read with the text reader, and each line it
// hands out is split into fields, and each field's text goes through the
// integer, real, word and text conversions.  Every step is compared with a
// model of its rule written from the rule itself (the text-mode reading and
// the conversions are the test-support library's reference rules; the
// strtok split is checked here), so a wrong result stops the run as surely
// as a crash.  The split's fast forms run once with each kernel this
// processor has, each checked against the plain split.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "csv_import.h"
#include "csv_line.h"
#include "file_io.h"
#include "fuzz_check.h"
#include "kernel_dispatch.h"
#include "reference_rules.h"

namespace {

int input_fd = -1;  // the input bytes as a file
char input_path[64];
int console_fd = -1;  // where the conversions' warnings go
tarnwick::TextInput input;

void CheckInteger(std::string_view text) {
    int32_t got = tarnwick::ConvertInteger(text);
    int32_t expected = tarnwick::test::ReferenceInteger(text);
    if (got != expected) {
        std::fprintf(stderr, "ConvertInteger(\"%.*s\") = %d, expected %d\n",
                     static_cast<int>(text.size()), text.data(), got, expected);
    }
    FUZZ_CHECK(got == expected);
}

void CheckReal(std::string_view text) {
    float got = tarnwick::ConvertReal(text);
    FUZZ_CHECK(got == got);  // never NaN
    float expected = tarnwick::test::ReferenceReal(text);
    {
        uint32_t a, b;
        std::memcpy(&a, &got, sizeof a);
        std::memcpy(&b, &expected, sizeof b);
        if (a != b) {
            std::fprintf(stderr, "ConvertReal(\"%.*s\") = %a, strtof gives %a\n",
                         static_cast<int>(text.size()), text.data(), static_cast<double>(got),
                         static_cast<double>(expected));
        }
        FUZZ_CHECK(a == b);
    }
}

void CheckWord(std::string_view text) {
    std::string_view word = tarnwick::ConvertWord(text);
    FUZZ_CHECK(word.data() >= text.data());
    size_t start = static_cast<size_t>(word.data() - text.data());
    FUZZ_CHECK(start + word.size() <= text.size());
    for (size_t i = 0; i < start; ++i) {
        FUZZ_CHECK(tarnwick::test::IsReferenceSpace(text[i]));
    }
    for (char c : word) {
        FUZZ_CHECK(!tarnwick::test::IsReferenceSpace(c));
    }
    size_t end = start + word.size();
    FUZZ_CHECK(end == text.size() || tarnwick::test::IsReferenceSpace(text[end]));
    FUZZ_CHECK(!word.empty() || end == text.size());
}

// The record field widths of the text columns.
constexpr size_t kWidths[] = {20, 12, 9, 18, 32};

void CheckText(std::string_view text, int column, std::string* expected_console) {
    static char field[64];
    std::memset(field, 0x5a, sizeof field);
    size_t width = kWidths[static_cast<size_t>(column) % 5];
    tarnwick::ConvertText(text, field, width, column);
    size_t kept = std::min(text.size(), width - 1);
    FUZZ_CHECK(std::memcmp(field, text.data(), kept) == 0);
    for (size_t i = kept; i < width; ++i) {
        FUZZ_CHECK(field[i] == '\0');
    }
    for (size_t i = width; i < sizeof field; ++i) {
        FUZZ_CHECK(field[i] == 0x5a);
    }
    if (kept < text.size()) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "Warning: Text too long in column %d, cut to %d characters: ", column,
                      static_cast<int>(kept));
        *expected_console += message;
        *expected_console += std::string_view(field, kept);
        *expected_console += '\n';
    }
}

// The one-pass split the loaders use gives the fields of the plain split,
// looked up one by one, in a walk that skips some, and in a walk over all,
// with the kernel selected now.
void CheckSplitWithKernel(std::string_view line, const std::vector<std::string_view>& expected) {
    static tarnwick::LineFields split;
    tarnwick::SplitLine(line, &split);
    FUZZ_CHECK(split.count == static_cast<int>(expected.size()));
    FUZZ_CHECK(split.text == line.data());
    FUZZ_CHECK(split.size == tarnwick::LineText(line).size());
    tarnwick::FieldWalk all = {&split, 0};
    tarnwick::FieldWalk some = {&split, 0};
    for (int k = 0; k < split.count; ++k) {
        std::string_view field = expected[static_cast<size_t>(k)];
        FUZZ_CHECK(tarnwick::GetField(split, k) == field);
        FUZZ_CHECK(tarnwick::GetField(split, k).data() == field.data());
        FUZZ_CHECK(tarnwick::SeekField(&all, k) == field);
        if (k % 3 == 0 || k * 7 % 5 == 1) {
            FUZZ_CHECK(tarnwick::SeekField(&some, k) == field);
        }
    }
    constexpr int kLeadingMax = 64;
    std::string_view leading[kLeadingMax];
    int n = std::min(split.count, kLeadingMax);
    tarnwick::GetLeadingFields(split, n, leading);
    for (int k = 0; k < n; ++k) {
        FUZZ_CHECK(leading[k].data() == expected[static_cast<size_t>(k)].data());
        FUZZ_CHECK(leading[k].size() == expected[static_cast<size_t>(k)].size());
    }
}

// The same with every kernel this processor runs, the fastest left selected.
void CheckSplit(std::string_view line, const std::vector<std::string_view>& expected) {
    const tarnwick::KernelList supported = tarnwick::SupportedKernels();
    for (int i = 0; i < supported.count; ++i) {
        FUZZ_CHECK(tarnwick::ForceKernel(supported.kernels[static_cast<size_t>(i)]));
        CheckSplitWithKernel(line, expected);
    }
}

// The strtok split: fields are the maximal runs of non-commas.
void CheckLine(std::string_view line, std::string* expected_console) {
    std::string_view text = tarnwick::LineText(line);
    FUZZ_CHECK(text.data() == line.data());
    FUZZ_CHECK(text == line.substr(0, line.find('\0')));

    std::string_view rest = text;
    std::string_view field;
    const char* done = text.data();
    int count = 0;
    std::vector<std::string_view> fields;
    while (tarnwick::NextField(&rest, &field)) {
        fields.push_back(field);
        FUZZ_CHECK(!field.empty());
        FUZZ_CHECK(field.data() >= done);
        for (const char* p = done; p < field.data(); ++p) {
            FUZZ_CHECK(*p == ',');
        }
        FUZZ_CHECK(count == 0 || field.data() > done);
        FUZZ_CHECK(field.find(',') == std::string_view::npos);
        const char* end = field.data() + field.size();
        FUZZ_CHECK(end == text.data() + text.size() || *end == ',');
        FUZZ_CHECK(rest.data() == end && rest.data() + rest.size() == text.data() + text.size());
        done = end;

        std::string_view inner = tarnwick::FieldText(field);
        if (field.size() < 2) {
            FUZZ_CHECK(inner.empty());
        } else {
            FUZZ_CHECK(inner.data() == field.data() + 1 && inner.size() == field.size() - 2);
        }
        CheckInteger(inner);
        CheckReal(inner);
        CheckWord(inner);
        CheckText(inner, count, expected_console);
        ++count;
    }
    for (const char* p = done; p < text.data() + text.size(); ++p) {
        FUZZ_CHECK(*p == ',');
    }
    CheckSplit(line, fields);
    // The conversions on the raw line too: leading white space, line ends.
    CheckInteger(text);
    CheckReal(text);
    CheckWord(text);
}

std::string ReadConsole() {
    tarnwick::FlushConsole();
    off_t size = lseek(console_fd, 0, SEEK_END);
    std::string text(static_cast<size_t>(size), '\0');
    FUZZ_CHECK(pread(console_fd, text.data(), text.size(), 0) == size);
    FUZZ_CHECK(ftruncate(console_fd, 0) == 0);
    FUZZ_CHECK(lseek(console_fd, 0, SEEK_SET) == 0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_fd = memfd_create("fuzz-input", 0);
    console_fd = memfd_create("fuzz-console", 0);
    FUZZ_CHECK(input_fd >= 0 && console_fd >= 0);
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    tarnwick::SetConsoleDescriptor(console_fd);
    return 0;
}

// The loaders' reader, which finds and splits a line in one pass where it
// can, gives the lines of the text-mode reader, split the way the plain
// split does, with the kernel selected now.
void CheckOnePassLines(const std::vector<std::string>& expected) {
    static tarnwick::LineFields fast;
    FUZZ_CHECK(tarnwick::OpenTextInput(input, input_path));
    size_t n = 0;
    for (;;) {
        size_t avail;
        char* text = tarnwick::UnreadInput(input, &avail);
        size_t took = input.holds_nul ? 0 : tarnwick::SplitNextLine(text, avail, &fast);
        if (took > 0) {
            tarnwick::TakeInput(input, took);
        } else {
            std::string_view line;
            tarnwick::ReadStatus status = tarnwick::ReadTextLine(input, &line);
            if (status != tarnwick::ReadStatus::kLine) {
                FUZZ_CHECK(status == tarnwick::ReadStatus::kEnd);
                break;
            }
            tarnwick::SplitLine(line, &fast, tarnwick::kReadSlack, input.holds_nul);
        }
        FUZZ_CHECK(n < expected.size());
        std::string_view rest = tarnwick::LineText(expected[n++]);
        FUZZ_CHECK(std::string_view(fast.text, fast.size) == rest);
        tarnwick::FieldWalk fast_walk = {&fast, 0};
        std::string_view field;
        int count = 0;
        while (tarnwick::NextField(&rest, &field)) {
            FUZZ_CHECK(count < fast.count);
            FUZZ_CHECK(tarnwick::SeekField(&fast_walk, count++) == field);
        }
        FUZZ_CHECK(count == fast.count);
    }
    tarnwick::CloseTextInput(input);
    FUZZ_CHECK(n == expected.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(ftruncate(input_fd, 0) == 0);
    FUZZ_CHECK(pwrite(input_fd, data, size, 0) == static_cast<ssize_t>(size));

    std::vector<std::string> expected = tarnwick::test::ReferenceLines(bytes);
    FUZZ_CHECK(tarnwick::OpenTextInput(input, input_path));
    std::string console;
    std::string_view line;
    size_t n = 0;
    tarnwick::ReadStatus status;
    while ((status = tarnwick::ReadTextLine(input, &line)) == tarnwick::ReadStatus::kLine) {
        FUZZ_CHECK(n < expected.size());
        FUZZ_CHECK(line == expected[n]);
        CheckLine(line, &console);
        ++n;
    }
    tarnwick::CloseTextInput(input);
    FUZZ_CHECK(status == tarnwick::ReadStatus::kEnd);
    FUZZ_CHECK(n == expected.size());
    FUZZ_CHECK(ReadConsole() == console);
    const tarnwick::KernelList supported = tarnwick::SupportedKernels();
    for (int i = 0; i < supported.count; ++i) {
        FUZZ_CHECK(tarnwick::ForceKernel(supported.kernels[static_cast<size_t>(i)]));
        CheckOnePassLines(expected);
    }
    return 0;
}
