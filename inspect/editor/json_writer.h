// The editor's one way of writing JSON: text appended to a string, member
// by member, with no tree built first, so that an answer carrying every
// row of the league costs what its bytes cost.
//
// The writer puts the commas: a key, or a value in an array, that follows
// another gets one.  A string is written as its bytes where they are
// well-formed UTF-8 (utf8.h); each run of bytes that is not becomes one
// U+FFFD, so that a cell reads the same in every answer whatever it holds.
#ifndef TARNWICK_INSPECT_JSON_WRITER_H
#define TARNWICK_INSPECT_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::inspect {

struct JsonWriter {
    std::string text;  // the JSON written so far
};

void OpenJsonObject(JsonWriter& json);
void CloseJsonObject(JsonWriter& json);
void OpenJsonArray(JsonWriter& json);
void CloseJsonArray(JsonWriter& json);

// A member's name, which the next value written follows.
void PutJsonKey(JsonWriter& json, std::string_view key);

void PutJsonString(JsonWriter& json, std::string_view text);
void PutJsonNumber(JsonWriter& json, int64_t value);
void PutJsonUnsigned(JsonWriter& json, uint64_t value);
void PutJsonBool(JsonWriter& json, bool value);
void PutJsonNull(JsonWriter& json);

// A value where there is one, else null.
void PutJsonStringOrNull(JsonWriter& json, bool present, std::string_view text);
void PutJsonNumberOrNull(JsonWriter& json, bool present, int64_t value);

}  // namespace tarnwick::inspect

#endif
