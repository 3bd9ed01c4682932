// The editor's JSON writer: what a string's bytes become, and the commas
// between members and elements, read back by the JSON library.
#include "editor/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tarnwick::inspect {
namespace {

// A lone string is a complete JSON document, so the text this returns can go straight to the
// library's parser with no object or array around it.
std::string Written(std::string_view text) {
    JsonWriter json;
    PutJsonString(json, text);
    return json.text;
}

TEST(InspectJsonWriter, StringsAreTheirUtf8WithEachBrokenRunReplacedOnce) {
    // These three bytes are the UTF-8 form of U+FFFD, the replacement character.
    const std::string kReplaced = "\xEF\xBF\xBD";
    struct Case {
        const char* name;       // what the text holds
        std::string_view text;  // the bytes written
        std::string value;      // the string read back
    };
    // The length 11 keeps the NULs, at which a plain literal would stop: ten characters and the
    // literal's own terminator. A sequence cut short counts as one broken run, so F0 9F 98 gives
    // one replacement, while ED cannot be followed by A0, so ED A0 80 gives three. The "A" stands
    // in a literal of its own because a hex escape takes in all hex digits that follow it.
    const Case cases[] = {
        {"quotes, backslashes and controls", std::string_view("a\"b\\c\n\t\x01\x7F\0", 11),
         std::string("a\"b\\c\n\t\x01\x7F\0", 11)},
        {"well-formed characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a surrogate, one byte at a time", "\xED\xA0\x80", kReplaced + kReplaced + kReplaced},
        {"a character cut short, then ASCII",
         "\xF0\x9F\x98"
         "A",
         kReplaced + "A"},
        {"a cut character at the end", "A\xE2\x82", "A" + kReplaced},
        {"a byte of an 8-bit set", "caf\xE9!", "caf" + kReplaced + "!"},
        {"an overlong NUL", "\xC0\x80", kReplaced + kReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With exceptions turned off a failed parse gives a discarded value, which is no string,
        // so the assertion below stops the test and prints the JSON text.
        nlohmann::json read = nlohmann::json::parse(Written(c.text), nullptr, false);
        ASSERT_TRUE(read.is_string()) << Written(c.text);
        EXPECT_TRUE(read.get<std::string>() == c.value) << Written(c.text);
    }
}

TEST(InspectJsonWriter, MembersAndElementsAreSeparated) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "empty");
    OpenJsonArray(json);
    CloseJsonArray(json);
    PutJsonKey(json, "list");
    OpenJsonArray(json);
    PutJsonNumber(json, -3);
    // This is the largest 64-bit unsigned value, which would not survive a detour through a signed
    // number.
    PutJsonUnsigned(json, 18446744073709551615u);
    PutJsonBool(json, false);
    PutJsonNull(json);
    OpenJsonObject(json);
    CloseJsonObject(json);
    PutJsonString(json, "x:");
    CloseJsonArray(json);
    PutJsonKey(json, "last");
    PutJsonString(json, "");
    CloseJsonObject(json);
    EXPECT_EQ(json.text,
              R"({"empty":[],"list":[-3,18446744073709551615,false,null,{},"x:"],"last":""})");
}

}  // namespace
}  // namespace tarnwick::inspect
