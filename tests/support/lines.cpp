// Building and splitting quoted input lines.
#include "lines.h"

#include "formats.h"

namespace tarnwick::test {

// Turns columns into quoted text and back, and supplies lines to start from. QuotedLine is the
// single place where a line is put together; Lines, PlayerLine and TeamLine go through it, and
// SplitQuotedLine undoes it for lines ending in one LF. Quotes inside a field are not escaped, so
// a field with a quote is written as it stands. PlayerLine starts from empty fields, while
// DefaultPlayer and DefaultTeam start from "0".
std::string QuotedLine(const Columns& columns, std::string_view end) {
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += columns[i];
        line += '"';
    }
    line += end;
    return line;
}

std::string Lines(const std::vector<Columns>& rows, std::string_view end) {
    std::string text;
    for (const Columns& row : rows) {
        text += QuotedLine(row, end);
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        // A last line without LF is kept as it is, so joining the pieces gives back the text; an
        // empty text gives no lines.
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

Columns SplitQuotedLine(const std::string& line) {
    // The line needs at least three characters and a one-character end. For "a","b" with its LF, 8
    // characters, this keeps the 5 characters a","b.
    std::string inner = line.substr(1, line.size() - 3);  // no outer quotes, no LF
    Columns fields;
    for (size_t at = 0;;) {
        // The separator is quote, comma, quote, so a plain comma inside a field does not split it.
        // Two adjacent separators give an empty field.
        size_t next = inner.find("\",\"", at);
        fields.push_back(inner.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) {
            return fields;
        }
        at = next + 3;
    }
}

// Works on its own copy of the columns. Each column number must already exist, as nothing is
// appended.
Columns WithFields(Columns columns, FieldTexts fields) {
    for (const auto& [column, text] : fields) {
        columns[static_cast<size_t>(column)] = text;
    }
    return columns;
}

std::string PlayerLine(FieldTexts fields) {
    return QuotedLine(WithFields(Columns(kPlayerColumns), fields));
}

std::string TeamLine(std::string_view abbreviation, std::initializer_list<int> roster) {
    Columns columns(kTeamColumns);
    columns[0] = abbreviation;
    // The roster fills columns 13 to 37, so at most 25 IDs fit. Columns 1 to 12 stay empty.
    size_t slot = 13;
    for (int id : roster) {
        columns[slot++] = std::to_string(id);
    }
    for (; slot < kTeamColumns; ++slot) {
        columns[slot] = "0";
    }
    return QuotedLine(columns);
}

namespace {

// Fields filled from {column, text} pairs, "0" elsewhere.  Built as new
// strings rather than assigned from literals, which g++ 12 at -O2 warns
// about wrongly.
Columns Fields(size_t count, std::initializer_list<std::pair<size_t, std::string_view>> set) {
    Columns fields(count, std::string(1, '0'));
    for (const auto& [column, text] : set) {
        fields[column] = std::string(text);
    }
    return fields;
}

}  // namespace

Columns DefaultPlayer(int32_t id, std::string_view team) {
    std::string number = std::to_string(id);
    // Columns 3, 55 and 60 are named only to make them empty, as Fields would put "0" there.
    return Fields(kPlayerColumns,
                  {{0, "Ledger"}, {1, "Orrin"}, {2, "Ledger"}, {3, ""},     {4, number},
                   {5, team},     {13, "2"},  // a catcher
                   {14, "1.0"},   {23, "75"},   {24, "75"},    {25, "75"},  {26, "75"},
                   {27, "75"},    {55, ""},     {56, "128"},   {57, "128"}, {58, "128"},
                   {59, "255"},   {60, ""},     {61, "1"},     {62, "50"}});
}

Columns DefaultTeam(std::string_view abbreviation) {
    return Fields(kTeamColumns,
                  {{0, abbreviation}, {1, "Ardenmoor"}, {2, "Lanterns"}, {3, "Ardenmoor Field"}});
}

}  // namespace tarnwick::test
