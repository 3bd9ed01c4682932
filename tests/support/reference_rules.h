// The rules of the input files written out plainly, for tests that compare
// the exporter's fast reading with them: text-mode lines, the comma split,
// and the integer, real and word conversions, each the obvious way with no
// shortcut.  The C library's strtoull and strtof do the arithmetic, on a
// match cut out here first.
#ifndef TARNWICK_TEST_SUPPORT_REFERENCE_RULES_H
#define TARNWICK_TEST_SUPPORT_REFERENCE_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// Characters one read takes at most.
inline constexpr size_t kReferenceLineMax = 4094;

// Text mode: nothing from the first Ctrl-Z on, CR LF read as LF, then
// lines of at most kReferenceLineMax characters, each ending after its LF
// if it has one within that many.
std::vector<std::string> ReferenceLines(std::string_view data);

// The fields of a line as the tokeniser splits it, first and last
// characters still on: the text up to the first NUL, cut at commas, a run
// of commas one separator, no field before the first or after the last.
std::vector<std::string_view> ReferenceFields(std::string_view line);

// A field without its first and last character; empty when it has fewer
// than two.
std::string_view ReferenceFieldText(std::string_view field);

bool IsReferenceSpace(char c);

// Optional sign and digits after white space, modulo 2^32; 0 without digits.
int32_t ReferenceInteger(std::string_view text);

// The longest prefix [+|-] (digits ["." [digits]] | "." digits)
// [(e|E) [+|-] digits] after white space, rounded to single precision;
// 0.0 when nothing matches.
float ReferenceReal(std::string_view text);

// The characters after leading white space up to the next white space.
std::string_view ReferenceWord(std::string_view text);

}  // namespace tarnwick::test

#endif
