// Input lines for the tests: quoted fields joined by commas, taken apart
// again, and the ready-made player and team lines the tests start from.
#ifndef TARNWICK_TEST_SUPPORT_LINES_H
#define TARNWICK_TEST_SUPPORT_LINES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::test {

using Columns = std::vector<std::string>;

// Every column wrapped in double quotes, joined by commas, then `end`.
std::string QuotedLine(const Columns& columns, std::string_view end = "\n");
// The lines of rows, each ending in `end`.
std::string Lines(const std::vector<Columns>& rows, std::string_view end = "\n");

// Lines of a text, each with its LF.
std::vector<std::string> SplitLines(const std::string& text);
// The fields of a line written as "a","b",...,"z" with its LF.
Columns SplitQuotedLine(const std::string& line);

// Fields of a line as {column, text} pairs.
using FieldTexts = std::initializer_list<std::pair<int, std::string>>;

// The columns with the given fields set, a later pair over an earlier one.
Columns WithFields(Columns columns, FieldTexts fields);

// A player line of 63 quoted fields, each empty but the ones given, ending
// in LF.
std::string PlayerLine(FieldTexts fields);

// A team line of 38 quoted fields for the abbreviation with these roster
// IDs (missing slots are 0), ending in LF.
std::string TeamLine(std::string_view abbreviation, std::initializer_list<int> roster);

// A valid, exported catcher "Orrin Ledger" with the given ID and team word,
// 0 in every column not needed to pass the checks.
Columns DefaultPlayer(int32_t id, std::string_view team);
// A team line with no roster.
Columns DefaultTeam(std::string_view abbreviation);

}  // namespace tarnwick::test

#endif
