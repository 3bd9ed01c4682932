// Fuzz target for the line rules and every field conversion.
//
// The input is a file: it is read with the text reader, and each line it
// hands out is split into fields, and each field's text goes through the
// integer, real, word and text conversions.  Every step is compared with a
// model of its rule written here from the rule itself (the text-mode
// reading, the strtok split, the C library's strtoull and strtof on the
// same text), so a wrong result stops the run as surely as a crash.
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
#include "file_io.h"

namespace {

using tarnwick::kLineMax;

int input_fd = -1;  // the input bytes as a file
char input_path[64];
int console_fd = -1;  // where the conversions' warnings go
tarnwick::TextInput input;

[[noreturn]] void Fail(const char* what, int line) {
    std::fprintf(stderr, "fuzz_lines: check failed at line %d: %s\n", line, what);
    std::abort();
}

#define CHECK(condition)                \
    do {                                \
        if (!(condition)) {             \
            Fail(#condition, __LINE__); \
        }                               \
    } while (0)

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text mode: nothing from the first Ctrl-Z on, CR LF read as LF, then
// lines of at most kLineMax characters, each ending after its LF if it has
// one within that many.
std::vector<std::string> ModelLines(std::string_view data) {
    data = data.substr(0, data.find('\x1a'));
    std::string folded;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            continue;
        }
        folded += data[i];
    }
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < folded.size();) {
        std::string_view piece = std::string_view(folded).substr(pos, kLineMax);
        size_t lf = piece.find('\n');
        size_t n = lf == std::string_view::npos ? piece.size() : lf + 1;
        lines.emplace_back(piece.substr(0, n));
        pos += n;
    }
    return lines;
}

// The digits after white space and an optional sign, or an empty view.
std::string_view NumberDigits(std::string_view text, bool* negative) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    *negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        *negative = text[i] == '-';
        ++i;
    }
    size_t start = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return text.substr(start, i - start);
}

uint64_t ParseDigits(std::string_view digits) {
    char copy[24];
    std::copy(digits.begin(), digits.end(), copy);
    copy[digits.size()] = '\0';
    return std::strtoull(copy, nullptr, 10);
}

// The value modulo 2^32.  Since 10^32 is a multiple of 2^32 only the last
// 32 digits count; those are read as two numbers the library parses.
int32_t ModelInteger(std::string_view text) {
    bool negative;
    std::string_view digits = NumberDigits(text, &negative);
    if (digits.size() > 32) {
        digits = digits.substr(digits.size() - 32);
    }
    uint64_t value;
    if (digits.size() > 18) {
        uint64_t high = ParseDigits(digits.substr(0, digits.size() - 18));
        uint64_t low = ParseDigits(digits.substr(digits.size() - 18));
        value = high * 1000000000000000000ull + low;
    } else {
        value = digits.empty() ? 0 : ParseDigits(digits);
    }
    uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

// The longest prefix of the form
//   [+|-] (digits ["." [digits]] | "." digits) [(e|E) [+|-] digits]
// after white space, converted by strtof; 0.0 when nothing matches.  strtof
// alone would read more (hexadecimal, infinity, NaN), so the match is cut
// out first and strtof only rounds it.
float ModelReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    auto digits_at = [&](size_t at) {
        size_t end = at;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        return end - at;
    };
    size_t whole = digits_at(i);
    i += whole;
    size_t fraction = i < text.size() && text[i] == '.' ? digits_at(i + 1) : 0;
    if (whole == 0 && fraction == 0) {
        return 0.0f;
    }
    if (i < text.size() && text[i] == '.') {
        i += 1 + fraction;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (size_t exponent = digits_at(j); exponent > 0) {
            i = j + exponent;
        }
    }
    static char copy[kLineMax + 2];
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(i), copy);
    copy[i - start] = '\0';
    return std::strtof(copy, nullptr);
}

void CheckInteger(std::string_view text) {
    int32_t got = tarnwick::ConvertInteger(text);
    int32_t expected = ModelInteger(text);
    if (got != expected) {
        std::fprintf(stderr, "ConvertInteger(\"%.*s\") = %d, expected %d\n",
                     static_cast<int>(text.size()), text.data(), got, expected);
    }
    CHECK(got == expected);
}

void CheckReal(std::string_view text) {
    float got = tarnwick::ConvertReal(text);
    CHECK(got == got);  // never NaN
    float expected = ModelReal(text);
    {
        uint32_t a, b;
        std::memcpy(&a, &got, sizeof a);
        std::memcpy(&b, &expected, sizeof b);
        if (a != b) {
            std::fprintf(stderr, "ConvertReal(\"%.*s\") = %a, strtof gives %a\n",
                         static_cast<int>(text.size()), text.data(), static_cast<double>(got),
                         static_cast<double>(expected));
        }
        CHECK(a == b);
    }
}

void CheckWord(std::string_view text) {
    std::string_view word = tarnwick::ConvertWord(text);
    CHECK(word.data() >= text.data());
    size_t start = static_cast<size_t>(word.data() - text.data());
    CHECK(start + word.size() <= text.size());
    for (size_t i = 0; i < start; ++i) {
        CHECK(IsSpace(text[i]));
    }
    for (char c : word) {
        CHECK(!IsSpace(c));
    }
    size_t end = start + word.size();
    CHECK(end == text.size() || IsSpace(text[end]));
    CHECK(!word.empty() || end == text.size());
}

// The record field widths of the text columns.
constexpr size_t kWidths[] = {20, 12, 9, 18, 32};

void CheckText(std::string_view text, int column, std::string* expected_console) {
    static char field[64];
    std::memset(field, 0x5a, sizeof field);
    size_t width = kWidths[static_cast<size_t>(column) % 5];
    tarnwick::ConvertText(text, field, width, column);
    size_t kept = std::min(text.size(), width - 1);
    CHECK(std::memcmp(field, text.data(), kept) == 0);
    for (size_t i = kept; i < width; ++i) {
        CHECK(field[i] == '\0');
    }
    for (size_t i = width; i < sizeof field; ++i) {
        CHECK(field[i] == 0x5a);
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
// looked up one by one, in a walk that skips some, and in a walk over all.
void CheckSplit(std::string_view line, const std::vector<std::string_view>& expected) {
    static tarnwick::LineFields split;
    tarnwick::SplitLine(line, &split);
    CHECK(split.count == static_cast<int>(expected.size()));
    CHECK(split.text == line.data());
    CHECK(split.size == tarnwick::LineText(line).size());
    tarnwick::FieldWalk all = {&split, 0};
    tarnwick::FieldWalk some = {&split, 0};
    for (int k = 0; k < split.count; ++k) {
        std::string_view field = expected[static_cast<size_t>(k)];
        CHECK(tarnwick::GetField(split, k) == field);
        CHECK(tarnwick::GetField(split, k).data() == field.data());
        CHECK(tarnwick::SeekField(&all, k) == field);
        if (k % 3 == 0 || k * 7 % 5 == 1) {
            CHECK(tarnwick::SeekField(&some, k) == field);
        }
    }
    constexpr int kLeadingMax = 64;
    std::string_view leading[kLeadingMax];
    int n = std::min(split.count, kLeadingMax);
    tarnwick::GetLeadingFields(split, n, leading);
    for (int k = 0; k < n; ++k) {
        CHECK(leading[k].data() == expected[static_cast<size_t>(k)].data());
        CHECK(leading[k].size() == expected[static_cast<size_t>(k)].size());
    }
}

// The strtok split: fields are the maximal runs of non-commas.
void CheckLine(std::string_view line, std::string* expected_console) {
    std::string_view text = tarnwick::LineText(line);
    CHECK(text.data() == line.data());
    CHECK(text == line.substr(0, line.find('\0')));

    std::string_view rest = text;
    std::string_view field;
    const char* done = text.data();
    int count = 0;
    std::vector<std::string_view> fields;
    while (tarnwick::NextField(&rest, &field)) {
        fields.push_back(field);
        CHECK(!field.empty());
        CHECK(field.data() >= done);
        for (const char* p = done; p < field.data(); ++p) {
            CHECK(*p == ',');
        }
        CHECK(count == 0 || field.data() > done);
        CHECK(field.find(',') == std::string_view::npos);
        const char* end = field.data() + field.size();
        CHECK(end == text.data() + text.size() || *end == ',');
        CHECK(rest.data() == end && rest.data() + rest.size() == text.data() + text.size());
        done = end;

        std::string_view inner = tarnwick::FieldText(field);
        if (field.size() < 2) {
            CHECK(inner.empty());
        } else {
            CHECK(inner.data() == field.data() + 1 && inner.size() == field.size() - 2);
        }
        CheckInteger(inner);
        CheckReal(inner);
        CheckWord(inner);
        CheckText(inner, count, expected_console);
        ++count;
    }
    for (const char* p = done; p < text.data() + text.size(); ++p) {
        CHECK(*p == ',');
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
    CHECK(pread(console_fd, text.data(), text.size(), 0) == size);
    CHECK(ftruncate(console_fd, 0) == 0);
    CHECK(lseek(console_fd, 0, SEEK_SET) == 0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_fd = memfd_create("fuzz-input", 0);
    console_fd = memfd_create("fuzz-console", 0);
    CHECK(input_fd >= 0 && console_fd >= 0);
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    tarnwick::SetConsoleDescriptor(console_fd);
    return 0;
}

// The loaders' reader, which finds and splits a line in one pass where it
// can, gives the lines of the text-mode reader, split the same way.
void CheckOnePassLines(const std::vector<std::string>& expected) {
    static tarnwick::LineFields fast;
    static tarnwick::LineFields plain;
    CHECK(tarnwick::OpenTextInput(input, input_path));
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
                CHECK(status == tarnwick::ReadStatus::kEnd);
                break;
            }
            tarnwick::SplitLine(line, &fast, tarnwick::kReadSlack, input.holds_nul);
        }
        CHECK(n < expected.size());
        tarnwick::SplitLine(expected[n++], &plain);
        CHECK(fast.count == plain.count);
        CHECK(std::string_view(fast.text, fast.size) == std::string_view(plain.text, plain.size));
        tarnwick::FieldWalk fast_walk = {&fast, 0};
        tarnwick::FieldWalk plain_walk = {&plain, 0};
        for (int k = 0; k < fast.count; ++k) {
            CHECK(tarnwick::SeekField(&fast_walk, k) == tarnwick::SeekField(&plain_walk, k));
        }
    }
    tarnwick::CloseTextInput(input);
    CHECK(n == expected.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CHECK(ftruncate(input_fd, 0) == 0);
    CHECK(pwrite(input_fd, data, size, 0) == static_cast<ssize_t>(size));

    std::vector<std::string> expected = ModelLines(bytes);
    CHECK(tarnwick::OpenTextInput(input, input_path));
    std::string console;
    std::string_view line;
    size_t n = 0;
    tarnwick::ReadStatus status;
    while ((status = tarnwick::ReadTextLine(input, &line)) == tarnwick::ReadStatus::kLine) {
        CHECK(n < expected.size());
        CHECK(line == expected[n]);
        CheckLine(line, &console);
        ++n;
    }
    tarnwick::CloseTextInput(input);
    CHECK(status == tarnwick::ReadStatus::kEnd);
    CHECK(n == expected.size());
    CHECK(ReadConsole() == console);
    CheckOnePassLines(expected);
    return 0;
}
