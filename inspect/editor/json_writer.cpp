// JSON text appended as it goes (json_writer.h).  A comma is owed before a
// key or a value unless the text so far ends an opening bracket or a key,
// which is read from the last byte written: no state beyond the text.
#include "editor/json_writer.h"

#include <charconv>

#include "utf8.h"

namespace tarnwick::inspect {

namespace {

// Text inside a string can't mislead this test, since a finished string ends in its quote: after
// {"a":"x:" the last byte is the quote, so the next key gets its comma. Empty text gets none.
void PutSeparator(JsonWriter& json) {
    if (!json.text.empty()) {
        char last = json.text.back();
        if (last != '{' && last != '[' && last != ':') {
            json.text += ',';
        }
    }
}

// Whether an ASCII byte goes into a string as it is.
constexpr bool IsPlainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
    }
}

}  // namespace

void OpenJsonObject(JsonWriter& json) {
    PutSeparator(json);
    json.text += '{';
}

// No separator here, as a comma before a closing bracket is not valid JSON. The bracket left as
// last byte makes the next member get one.
void CloseJsonObject(JsonWriter& json) {
    json.text += '}';
}

void OpenJsonArray(JsonWriter& json) {
    PutSeparator(json);
    json.text += '[';
}

void CloseJsonArray(JsonWriter& json) {
    json.text += ']';
}

// PutJsonString puts any comma owed before the key; the colon then keeps the value from getting
// one.
void PutJsonKey(JsonWriter& json, std::string_view key) {
    PutJsonString(json, key);
    json.text += ':';
}

void PutJsonString(JsonWriter& json, std::string_view text) {
    PutSeparator(json);
    std::string& out = json.text;
    out += '"';
    // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass for
    // ASCII below.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        // Copies a whole run of plain bytes in one append, then handles the one byte or unit that
        // ended it.
        size_t plain = i;
        while (plain < text.size() && IsPlainAscii(bytes[plain])) {
            ++plain;
        }
        out.append(text.data() + i, plain - i);
        i = plain;
        if (i == text.size()) {
            break;
        }
        if (bytes[i] < 0x80) {
            AppendEscaped(out, bytes[i]);
            ++i;
            continue;
        }
        Utf8Unit unit = MeasureUtf8Unit(bytes + i, text.size() - i);
        if (unit.well_formed) {
            out.append(text.data() + i, unit.size);
        } else {
            out += "\xEF\xBF\xBD";
        }
        // The loop ends only if unit.size is at least 1, for ill-formed bytes too.
        i += unit.size;
    }
    out += '"';
}

void PutJsonNumber(JsonWriter& json, int64_t value) {
    PutSeparator(json);
    char digits[24];
    // The longest value, -9223372036854775808, takes 20 characters, so this can't run out of room.
    // No null is written, hence the append by length.
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    json.text.append(digits, written.ptr);
}

// Apart from PutJsonNumber because values above 9223372036854775807 don't fit int64_t.
void PutJsonUnsigned(JsonWriter& json, uint64_t value) {
    PutSeparator(json);
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    json.text.append(digits, written.ptr);
}

void PutJsonBool(JsonWriter& json, bool value) {
    PutSeparator(json);
    json.text += value ? "true" : "false";
}

void PutJsonNull(JsonWriter& json) {
    PutSeparator(json);
    json.text += "null";
}

void PutJsonStringOrNull(JsonWriter& json, bool present, std::string_view text) {
    if (present) {
        PutJsonString(json, text);
    } else {
        PutJsonNull(json);
    }
}

// The flag alone decides: a present 0 is written as 0, and value is ignored when absent.
void PutJsonNumberOrNull(JsonWriter& json, bool present, int64_t value) {
    if (present) {
        PutJsonNumber(json, value);
    } else {
        PutJsonNull(json);
    }
}

}  // namespace tarnwick::inspect
