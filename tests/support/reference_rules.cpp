// The input files' rules, plainly.
#include "reference_rules.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwick::test {

namespace {

// Turns the bytes of an input file into lines, a line into fields, and a field into a value, one
// small pass each. A caller can chain them: ReferenceLines owns its strings, ReferenceFields gives
// views into one line, ReferenceFieldText takes off the end characters, and the integer, real or
// word conversion reads what remains. Nothing is shared between calls, but each view needs the
// text it was cut from to stay alive.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits after white space and an optional sign, or an empty view.
std::string_view NumberDigits(std::string_view text, bool* negative) {
    size_t i = 0;
    while (i < text.size() && IsReferenceSpace(text[i])) {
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

// Takes at most 23 digits, the room in copy beside the NUL that strtoull needs. ReferenceInteger
// passes no more than 18, so the result stays below 10^18 and cannot saturate.
uint64_t ParseDigits(std::string_view digits) {
    char copy[24];
    std::copy(digits.begin(), digits.end(), copy);
    copy[digits.size()] = '\0';
    return std::strtoull(copy, nullptr, 10);
}

}  // namespace

std::vector<std::string> ReferenceLines(std::string_view data) {
    data = data.substr(0, data.find('\x1a'));
    std::string folded;
    for (size_t i = 0; i < data.size(); ++i) {
        // Only a CR directly before an LF goes: CR CR LF becomes CR LF, and a CR at the very end
        // stays.
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            continue;
        }
        folded += data[i];
    }
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < folded.size();) {
        // The limit counts folded characters, LF included. A line of 4094 characters and its LF
        // therefore gives two entries, the second holding just the LF.
        std::string_view piece = std::string_view(folded).substr(pos, kReferenceLineMax);
        size_t lf = piece.find('\n');
        size_t n = lf == std::string_view::npos ? piece.size() : lf + 1;
        lines.emplace_back(piece.substr(0, n));
        pos += n;
    }
    return lines;
}

std::vector<std::string_view> ReferenceFields(std::string_view line) {
    std::string_view text = line.substr(0, line.find('\0'));
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ',') {
            ++at;
            continue;
        }
        size_t end = std::min(text.find(',', at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end;
    }
    return fields;
}

std::string_view ReferenceFieldText(std::string_view field) {
    return field.size() < 2 ? std::string_view() : field.substr(1, field.size() - 2);
}

bool IsReferenceSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Since 10^32 is a multiple of 2^32 only the last 32 digits count; those
// are read as two numbers the library parses.
int32_t ReferenceInteger(std::string_view text) {
    bool negative;
    std::string_view digits = NumberDigits(text, &negative);
    if (digits.size() > 32) {
        digits = digits.substr(digits.size() - 32);
    }
    uint64_t value;
    if (digits.size() > 18) {
        uint64_t high = ParseDigits(digits.substr(0, digits.size() - 18));
        uint64_t low = ParseDigits(digits.substr(digits.size() - 18));
        // The multiplication may wrap at 2^64, which leaves the low 32 bits right.
        value = high * 1000000000000000000ull + low;
    } else {
        value = digits.empty() ? 0 : ParseDigits(digits);
    }
    uint32_t bits = static_cast<uint32_t>(value);
    // Negation in unsigned arithmetic is defined for every value: "-1" gives 0xFFFFFFFF, which is
    // -1, and "4294967297" gives 1.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

// strtof alone would read more (hexadecimal, infinity, NaN), so the match
// is cut out first and strtof only rounds it.
float ReferenceReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsReferenceSpace(text[i])) {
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
    // At least one side of the point must have digits: "5." and ".5" match, "." alone gives 0.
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
        // An exponent without digits is left out together with its e and sign, so "1.5e+" reads as
        // 1.5.
        if (size_t exponent = digits_at(j); exponent > 0) {
            i = j + exponent;
        }
    }
    std::string match(text.substr(start, i - start));
    return std::strtof(match.c_str(), nullptr);
}

std::string_view ReferenceWord(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && IsReferenceSpace(text[start])) {
        ++start;
    }
    size_t end = start;
    while (end < text.size() && !IsReferenceSpace(text[end])) {
        ++end;
    }
    return text.substr(start, end - start);
}

}  // namespace tarnwick::test
