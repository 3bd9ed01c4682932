// The CSV reader and strict-form writer of `tarnwick-inspect normalize`, as
// tables of inputs and the exact output or problems each one gives.  Every
// case is read whole and again one byte per call, which must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernels.h"
#include "sheet/normalize.h"

namespace tarnwick::inspect {
namespace {

// What one call of Normalize gives. FinishNormalizer's answer goes into clean, while out and
// problems grow through Append and Collect as the bytes are fed. If no layout is found, these
// three keep their empty defaults.
struct Result {
    bool found = false;  // a layout was found
    bool clean = false;
    std::string out;
    std::vector<std::string> problems;  // "LINE: what (column)"
    NormalizeLayout layout{};

    // The layout is left out of the comparison, so a test that cares about the header flag, the
    // first line or the column map has to check it by itself.
    bool operator==(const Result& other) const {
        return found == other.found && clean == other.clean && out == other.out &&
               problems == other.problems;
    }
};

// GoogleTest finds this by argument-dependent lookup and calls it when a comparison of two Results
// fails. It has to stay in the namespace of Result to be found.
void PrintTo(const Result& r, std::ostream* os) {
    *os << "found " << r.found << ", clean " << r.clean << ", out \"" << r.out << "\", "
        << r.problems.size() << " problems";
    for (const std::string& p : r.problems) {
        *os << "\n  " << p;
    }
}

// The normalizer's output callback. The context is the std::string handed to StartNormalizer, and
// the answer is true on each call, so no test here covers a write that fails.
bool Append(void* context, const char* data, size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

void Collect(void* context, long long line, const char* what, std::string_view column) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(line) + ": " + what +
                                                               " (" + std::string(column) + ")");
}

// Reads input as the command does: the byte order mark dropped, the layout
// found, then the bytes fed chunk bytes at a time (0: all at once), keeping
// back what a call leaves, and never more than a window held at once.
Result Normalize(const std::string& raw, size_t chunk = 0, char forced = 0) {
    Result result;
    // The mark has to go before the layout is looked for, or its three bytes would be part of the
    // first field, be it a header name or a team.
    std::string input = raw.substr(ByteOrderMarkLength(raw.data(), raw.size()));
    // The layout is taken from the whole input even when the bytes are then fed in pieces, so a
    // chunked run tests the feeding and not the search for the layout.
    result.found = FindLayout(input.data(), input.size(), true, forced, &result.layout);
    if (!result.found) {
        return result;
    }
    // One static object serves all calls, so StartNormalizer has to clear whatever the run before
    // left in it, including a run that ended in problems. Two calls of this function must not
    // overlap.
    static Normalizer n;
    // The normalizer is given pointers into result, which therefore has to stay in place until
    // FinishNormalizer has returned.
    StartNormalizer(n, result.layout, Append, &result.out, Collect, &result.problems);
    if (chunk == 0) {
        FeedNormalizer(n, input.data(), input.size(), true);
    } else {
        std::string held;
        for (size_t i = 0; i < input.size();) {
            // The smallest of the chunk, the room left in the window and the input left. As held
            // never grows past the window, the subtraction cannot wrap. With a full window take is
            // 0, so the loop gets on only if FeedNormalizer uses up some bytes of a full window.
            size_t take = std::min({chunk, kNormalizeWindow - held.size(), input.size() - i});
            held.append(input, i, take);
            i += take;
            // FeedNormalizer returns how many bytes it is done with. The rest stays at the front
            // of held and is offered again with the next bytes behind it, so at a chunk of 1 an
            // unfinished piece may be seen many times, one byte longer each time.
            held.erase(0, FeedNormalizer(n, held.data(), held.size(), false));
        }
        // Made even when held is empty, because the flag true is what tells the normalizer that
        // the input is over. A last row with no line end, or a quote still open, can be settled
        // only then.
        FeedNormalizer(n, held.data(), held.size(), true);
    }
    result.clean = FinishNormalizer(n);
    return result;
}

// Every test of normalize runs with each kernel of the strict-line scan
// that this processor runs, and each must give the results of the tables.
class InspectNormalizeReader : public ::testing::TestWithParam<Kernel> {
   protected:
    // The assertion is here because a fatal one cannot be used in a constructor. When it fails,
    // GoogleTest skips the test body, so no table is run under a kernel other than the one named.
    void SetUp() override { ASSERT_TRUE(kernel_.ok()) << KernelName(GetParam()); }

   private:
    // Built with the fixture, before SetUp, and destroyed with it after the test. GoogleTest makes
    // a new fixture for each test and sets the parameter beforehand, so GetParam can be used in
    // this initializer.
    test::KernelScope kernel_{GetParam()};
};

// The last argument names each instance after its kernel. GoogleTest wants these names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kernels, InspectNormalizeReader,
                         ::testing::ValuesIn(test::SupportedKernelList()),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                             return test::KernelTestName(info.param);
                         });

// A team.csv row of 38 fields: the given ones first, the rest "0", joined
// by the delimiter, each field written as given (quotes included).
std::string TeamRow(std::vector<std::string> fields, char delimiter = ',') {
    std::string row;
    // Fields past the 38th are dropped, so a row that is too long is made by the caller:
    // TeamRow({"HOU"}) + ",9,9" has 40 fields. There is no line end either, which lets the tests
    // choose LF, CR LF, CR or none.
    for (size_t k = 0; k < 38; ++k) {
        if (k > 0) {
            row += delimiter;
        }
        row += k < fields.size() ? fields[k] : std::string("0");
    }
    return row;
}

// The strict form of a team.csv row: the given field texts, the rest 0.
std::string StrictTeam(std::vector<std::string> texts) {
    std::string row;
    for (size_t k = 0; k < 38; ++k) {
        // The texts go between the quotes untouched, with no doubling of quotes and no check for
        // commas. That makes this helper fit for bad input as well: the text a,b gives a strict
        // line with a comma in a field.
        row += (k == 0 ? "\"" : ",\"") + (k < texts.size() ? texts[k] : std::string("0")) + "\"";
    }
    return row + "\n";
}

// A player.csv row with factor (column 14) and innings pitched (column 53)
// as given and the other fields as in `text`.
std::string PlayerRow(const std::string& factor, const std::string& innings, char delimiter,
                      const std::string& text = "\"Ann\"") {
    std::string row;
    // Fields 0 to 3 are the name columns and take text, 14 and 53 take the two real numbers, and
    // the others are 1. The default text carries its own quotes while the numbers are bare, so the
    // row is not in the strict form and has to be converted.
    for (int k = 0; k < 63; ++k) {
        if (k > 0) {
            row += delimiter;
        }
        row += k == 14 ? factor : k == 53 ? innings : k < 4 ? text : std::string("1");
    }
    return row;
}

// The strict line expected for the PlayerRow of the same arguments, so both must put text, factor
// and innings at the same places. Here the text comes without quotes, as they are added around
// each field.
std::string StrictPlayer(const std::string& factor, const std::string& innings,
                         const std::string& text = "Ann") {
    std::string row;
    for (int k = 0; k < 63; ++k) {
        row += k == 0 ? "\"" : ",\"";
        row += k == 14 ? factor : k == 53 ? innings : k < 4 ? text : std::string("1");
        row += "\"";
    }
    return row + "\n";
}

// A table row for input that must be taken without a problem: the bytes read and the exact bytes
// written.
struct Accepted {
    const char* what;
    std::string input;
    std::string output;
};

// Each input goes through three runs: whole, one byte per call, and then its own output once more.
TEST_P(InspectNormalizeReader, SpreadsheetCsvBecomesTheStrictForm) {
    const std::string team_header =
        "TEAM,Text_A,text_b,UNUSED_3,attribute_1,attribute_2,attribute_3,attribute_4,attribute_5,"
        "attribute_6,attribute_7,attribute_8,attribute_9,slot_0,slot_1,slot_2,slot_3,slot_4,"
        "slot_5,slot_6,slot_7,slot_8,slot_9,slot_10,slot_11,slot_12,slot_13,slot_14,slot_15,"
        "slot_16,slot_17,slot_18,slot_19,slot_20,slot_21,slot_22,slot_23,slot_24\n";
    // Quotes are undoubled by the CSV rules alone: "say ""hi""" stands in a row with bare numbers
    // and becomes say "hi", while a line wholly in the strict form keeps a""b byte for byte.
    // Likewise 37 bare commas are an empty row and left out, but 38 quoted empty fields are a
    // strict line and kept. In the semicolon file 1,21 becomes 1.21.
    const std::vector<Accepted> cases = {
        {"bare fields, empty ones as nothing", TeamRow({"LAA", "Ardenmoor", "", ""}) + "\n",
         StrictTeam({"LAA", "Ardenmoor", "", ""})},
        {"quoted texts, bare numbers", TeamRow({"\"LAA\"", "\"Arden moor\"", "", "7"}) + "\n",
         StrictTeam({"LAA", "Arden moor", "", "7"})},
        {"doubled quote inside quotes", TeamRow({"\"LAA\"", "\"say \"\"hi\"\"\""}) + "\n",
         StrictTeam({"LAA", "say \"hi\""})},
        {"a quoted field that is only a doubled quote", TeamRow({"LAA", "\"\"\"\""}) + "\n",
         StrictTeam({"LAA", "\""})},
        {"text after a closing quote goes on", TeamRow({"LAA", "\"ab\"cd"}) + "\n",
         StrictTeam({"LAA", "abcd"})},
        {"a quote inside a bare field is text", TeamRow({"LAA", "5'11\""}) + "\n",
         StrictTeam({"LAA", "5'11\""})},
        {"CR LF line ends", TeamRow({"LAA"}) + "\r\n" + TeamRow({"HOU"}) + "\r\n",
         StrictTeam({"LAA"}) + StrictTeam({"HOU"})},
        {"CR line ends", TeamRow({"LAA"}) + "\r" + TeamRow({"HOU"}) + "\r",
         StrictTeam({"LAA"}) + StrictTeam({"HOU"})},
        {"no line end at the end", TeamRow({"LAA"}), StrictTeam({"LAA"})},
        {"byte order mark", "\xEF\xBB\xBF" + TeamRow({"LAA"}) + "\n", StrictTeam({"LAA"})},
        {"semicolon", TeamRow({"\"LAA\"", "Ardenmoor", "\"a;b\""}, ';') + "\n",
         StrictTeam({"LAA", "Ardenmoor", "a;b"})},
        {"tab", TeamRow({"LAA", "Arden;moor"}, '\t') + "\n", StrictTeam({"LAA", "Arden;moor"})},
        {"header row in any case, bare, dropped", team_header + TeamRow({"LAA"}) + "\n",
         StrictTeam({"LAA"})},
        {"header row quoted, dropped",
         StrictTeam({"team",        "text_a",      "text_b",      "unused_3",    "attribute_1",
                     "attribute_2", "attribute_3", "attribute_4", "attribute_5", "attribute_6",
                     "attribute_7", "attribute_8", "attribute_9", "slot_0",      "slot_1",
                     "slot_2",      "slot_3",      "slot_4",      "slot_5",      "slot_6",
                     "slot_7",      "slot_8",      "slot_9",      "slot_10",     "slot_11",
                     "slot_12",     "slot_13",     "slot_14",     "slot_15",     "slot_16",
                     "slot_17",     "slot_18",     "slot_19",     "slot_20",     "slot_21",
                     "slot_22",     "slot_23",     "slot_24"}) +
             TeamRow({"LAA"}) + "\n",
         StrictTeam({"LAA"})},
        {"a later header row is data", TeamRow({"LAA"}) + "\n" + team_header,
         StrictTeam({"LAA"}) +
             StrictTeam({"TEAM",        "Text_A",      "text_b",      "UNUSED_3",    "attribute_1",
                         "attribute_2", "attribute_3", "attribute_4", "attribute_5", "attribute_6",
                         "attribute_7", "attribute_8", "attribute_9", "slot_0",      "slot_1",
                         "slot_2",      "slot_3",      "slot_4",      "slot_5",      "slot_6",
                         "slot_7",      "slot_8",      "slot_9",      "slot_10",     "slot_11",
                         "slot_12",     "slot_13",     "slot_14",     "slot_15",     "slot_16",
                         "slot_17",     "slot_18",     "slot_19",     "slot_20",     "slot_21",
                         "slot_22",     "slot_23",     "slot_24"})},
        {"empty rows and blank lines left out",
         "\n" + std::string(37, ',') + "\n" + TeamRow({"LAA"}) + "\n\n,,\r\n" + TeamRow({"HOU"}),
         StrictTeam({"LAA"}) + StrictTeam({"HOU"})},
        {"a row of empty quoted fields is kept", StrictTeam(std::vector<std::string>(38, "")),
         StrictTeam(std::vector<std::string>(38, ""))},
        {"strict lines stay as they are, inner quotes too",
         StrictTeam({"LAA", "a\"\"b", "\"", "x\"y"}), StrictTeam({"LAA", "a\"\"b", "\"", "x\"y"})},
        {"decimal commas of the real columns in a semicolon file",
         PlayerRow("1,21", "154,33", ';') + "\n" + PlayerRow("\"0,9\"", "0", ';') + "\n",
         StrictPlayer("1.21", "154.33") + StrictPlayer("0.9", "0")},
        {"points stay points in a comma file", PlayerRow("1.21", "\"154.3\"", ',') + "\n",
         StrictPlayer("1.21", "154.3")},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.what);
        Result whole = Normalize(c.input);
        EXPECT_TRUE(whole.found);
        EXPECT_TRUE(whole.clean) << (whole.problems.empty() ? "" : whole.problems[0]);
        EXPECT_EQ(whole.out, c.output);
        EXPECT_TRUE(whole.problems.empty());
        EXPECT_EQ(Normalize(c.input, 1), whole);
        // The strict form must be a fixed point: what the normalizer wrote has to come out
        // unchanged, with no problems, when it is read again.
        EXPECT_EQ(Normalize(c.output), whole) << "normalizing the output again";
    }
}

TEST_P(InspectNormalizeReader, DelimiterAndFileFromTheFirstRecord) {
    struct Case {
        const char* what;
        std::string input;
        char forced;
        bool found;
        char delimiter;
        int fields;
    };
    // A forced value of 0 leaves the delimiter to be found. Rows of 38 or 63 fields are known;
    // a,b,c has 3 and is refused, as is a comma row forced to semicolons, which counts as 1 field.
    // Blank input is no failure: it is found, with 0 fields and a comma.
    const std::vector<Case> cases = {
        {"comma, team", TeamRow({"LAA"}) + "\n", 0, true, ',', 38},
        {"semicolon, player", PlayerRow("1,2", "3,5", ';') + "\n", 0, true, ';', 63},
        {"tab, team", TeamRow({"LAA"}, '\t') + "\n", 0, true, '\t', 38},
        {"forced", TeamRow({"LAA"}, '|') + "\n", '|', true, '|', 38},
        {"forced wrong", TeamRow({"LAA"}) + "\n", ';', false, ';', 1},
        {"first data line after blank ones", "\n\n" + TeamRow({"LAA"}, ';'), 0, true, ';', 38},
        {"no known count", "a,b,c\n", 0, false, ',', 3},
        {"nothing at all", "\n\r\n", 0, true, ',', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NormalizeLayout layout;
        // The delimiter and the field count are checked below even where nothing is found, so
        // FindLayout has to fill the layout in before it returns false.
        EXPECT_EQ(FindLayout(c.input.data(), c.input.size(), true, c.forced, &layout), c.found);
        EXPECT_EQ(layout.delimiter, c.delimiter);
        EXPECT_EQ(layout.fields, c.fields);
    }
    NormalizeLayout layout;
    std::string blank_first = "\n\n" + TeamRow({"LAA"});
    FindLayout(blank_first.data(), blank_first.size(), true, 0, &layout);
    EXPECT_EQ(layout.first_line, 3);
}

// A table row for input that must be refused, with its problems in the order in which they are
// reported.
struct Refused {
    const char* what;
    std::string input;
    std::vector<std::string> problems;
};

TEST_P(InspectNormalizeReader, RefusalsNameTheLineWhereTheRecordStartsAndTheColumn) {
    const std::string good = TeamRow({"LAA"}) + "\n";
    const std::vector<Refused> cases = {
        {"comma inside quotes",
         good + TeamRow({"HOU", "\"a,b\""}) + "\n",
         {"2: a comma in the field, which the strict form cannot carry (text_a)"}},
        {"comma inside a strict field",
         good + StrictTeam({"HOU", "a,b"}),
         {"2: a comma in the field, which the strict form cannot carry (text_a)"}},
        {"line break inside quotes, later lines counted on",
         good + TeamRow({"HOU", "\"a\r\nb\nc\""}) + "\n" + TeamRow({"OAK", "\"x\ty\",1"}) + "\n",
         {"2: a line break in the field, which the strict form cannot carry (text_a)",
          "5: 39 fields, not 38: the record goes on past this column (slot_24)"}},
        {"NUL and Ctrl-Z, once each per field",
         good + TeamRow({"HOU", std::string("a\0b\0", 4), "\x1A"}) + "\n" +
             StrictTeam({"OAK", std::string("\0", 1)}),
         {"2: a NUL byte in the field, which the strict form cannot carry (text_a)",
          "2: a Ctrl-Z byte in the field, which ends the file for tarnwick-export (text_b)",
          "3: a NUL byte in the field, which the strict form cannot carry (text_a)"}},
        {"unterminated quote",
         good + good + TeamRow({"HOU", "\"open"}) + "\n" + good,
         {"3: a quote opened in this field is never closed (text_a)"}},
        {"a last field of one quote, which only looks strict",
         good + StrictTeam({"HOU"}).substr(0, StrictTeam({"HOU"}).size() - 3) + "\n",
         {"2: a quote opened in this field is never closed (slot_24)"}},
        {"too few and too many fields",
         good + "LAA,x\n" + good + TeamRow({"HOU"}) + ",9,9\n" + "OAK\n",
         {"2: 2 fields, not 38: the record ends before this column (text_b)",
          "4: 40 fields, not 38: the record goes on past this column (slot_24)",
          "5: 1 field, not 38: the record ends before this column (text_a)"}},
        {"a decimal comma outside the real columns",
         PlayerRow("1,5", "2", ';', "\"a,b\"") + "\n",
         {"1: a comma in the field, which the strict form cannot carry (last_name)",
          "1: a comma in the field, which the strict form cannot carry (first_name)",
          "1: a comma in the field, which the strict form cannot carry (specific_name)",
          "1: a comma in the field, which the strict form cannot carry (extra_name)"}},
        {"two commas in a real column",
         PlayerRow("1,2,3", "2", ';') + "\n",
         {"1: a comma in the field, which the strict form cannot carry (factor)"}},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        Result whole = Normalize(c.input);
        EXPECT_TRUE(whole.found);
        EXPECT_FALSE(whole.clean);
        EXPECT_EQ(whole.problems, c.problems);
        // Most of these inputs begin with a good row, and even that must not be written once a
        // later record is refused. The comparison below asks the same of the run at one byte per
        // call.
        EXPECT_EQ(whole.out, "") << "nothing is written";
        EXPECT_EQ(Normalize(c.input, 1), whole);
    }
}

TEST_P(InspectNormalizeReader, LinesLongerThanTheWindowAreReadByTheGeneralRules) {
    // One field alone is longer than the window, so at 4096 bytes per call its line can never be
    // held whole. The normalizer has to carry a record on from one call to the next.
    std::string long_text(kNormalizeWindow + 100, 'x');
    std::string input = TeamRow({"LAA"}) + "\n" + StrictTeam({"HOU", long_text});
    Result whole = Normalize(input);
    EXPECT_TRUE(whole.clean);
    EXPECT_EQ(whole.out, StrictTeam({"LAA"}) + StrictTeam({"HOU", long_text}));
    EXPECT_EQ(Normalize(input, 4096), whole);
}

TEST_P(InspectNormalizeReader, ALineLongerThanTheWindowIsOneRecordEvenWhereTheWindowEndsAtAQuote) {
    // The window's bytes are a whole team.csv row in the strict form, and the
    // line goes on with one field more.
    std::string row = StrictTeam({"HOU", "x"});
    row.pop_back();
    // The index of the quote that closes the field x. The padding goes in just before it, so the
    // field grows and the line keeps its 38 fields.
    size_t text_end = row.find("\"x\"") + 2;
    // The short row is 153 bytes long, so the window's size less 153 more x's bring it to exactly
    // one window, with the closing quote of the last field as its final byte.
    std::string window = row.substr(0, text_end) + std::string(kNormalizeWindow - row.size(), 'x') +
                         row.substr(text_end);
    ASSERT_EQ(window.size(), kNormalizeWindow);
    // The comma after the window is what shows that the record is not over. A reader that took the
    // end of the window for the end of the line would accept 38 fields and start a false record
    // with the 39th.
    std::string input = TeamRow({"LAA"}) + "\n" + window + ",\"0\"\n";
    Result whole = Normalize(input);
    EXPECT_FALSE(whole.clean);
    EXPECT_EQ(whole.problems,
              std::vector<std::string>{
                  "2: 39 fields, not 38: the record goes on past this column (slot_24)"});
    // Output may have gone out before the end of the record showed its fault;
    // the command then drops it.
    EXPECT_EQ(Normalize(input, 4096).problems, whole.problems);
}

TEST_P(InspectNormalizeReader, HeaderLinesHoldEveryNameInOrder) {
    char line[kHeaderLineCapacity];
    size_t length = FormatHeaderLine(kTeamColumns.data(), 38, line, sizeof line);
    // The text is built from the returned length, so the test does not lean on a terminating NUL
    // in the buffer.
    std::string text(line, length);
    EXPECT_TRUE(text.starts_with("\"team\",\"text_a\",\"text_b\",\"unused_3\",\"attribute_1\","));
    EXPECT_TRUE(text.ends_with(",\"slot_23\",\"slot_24\"\n"));
    length = FormatHeaderLine(kPlayerColumns.data(), 63, line, sizeof line);
    text.assign(line, length);
    EXPECT_TRUE(text.ends_with(",\"unused_60\",\"export_flag\",\"stamina\"\n"));
    // The line the writer makes must also be known as a header by the reader: it is dropped, and
    // the record under it comes out alone.
    Result read = Normalize(text + StrictPlayer("1", "2"));
    EXPECT_TRUE(read.layout.header);
    EXPECT_EQ(read.out, StrictPlayer("1", "2"));
}

// A team.csv row's field texts: the abbreviation, the city, then each
// column's number.
std::string TeamText(int column) {
    // The number columns hold their own index, such as 5 in column 5, so a field that lands in the
    // wrong column changes the output. With the same number everywhere a wrong order could pass.
    return column == 0 ? "LAA" : column == 1 ? "Ardenmoor" : std::to_string(column);
}

// A header row and a record of team.csv with the fields in this order:
// a column's number, or -1 for a column of the user's ("notes", holding a
// comma, which is never written).  Quoted (the strict form with a comma)
// or bare between the delimiter.
std::string ArrangedTeam(const std::vector<int>& fields, char delimiter, bool quoted) {
    std::string header;
    std::string row;
    for (size_t k = 0; k < fields.size(); ++k) {
        std::string name = fields[k] < 0 ? "notes" : std::string(kTeamColumns[fields[k]].name);
        // The text of the added column has a comma, so below it is quoted even in a bare row;
        // otherwise it would split in two in a comma file.
        std::string text = fields[k] < 0 ? "x, y" : TeamText(fields[k]);
        std::string sep = k == 0 ? "" : std::string(1, delimiter);
        header += sep + (quoted ? "\"" + name + "\"" : name);
        row += sep + (quoted || fields[k] < 0 ? "\"" + text + "\"" : text);
    }
    // The record is written twice, so that a column order applied to the first record and lost for
    // the next is noticed.
    return header + "\n" + row + "\n" + row + "\n";
}

// The columns in their own order, then as the moves make them.
std::vector<int> TeamOrder(const std::vector<std::pair<int, int>>& moves = {}) {
    std::vector<int> order;
    for (int k = 0; k < 38; ++k) {
        order.push_back(k);
    }
    for (auto [from, to] : moves) {
        int column = order[static_cast<size_t>(from)];
        order.erase(order.begin() + from);
        order.insert(order.begin() + to, column);
    }
    return order;
}

// After a header row, every record is read by its names, whatever the order
// of the columns and whatever columns of the user's come among them.
TEST_P(InspectNormalizeReader, ColumnsAreReadByTheNamesOfTheHeaderRow) {
    std::vector<std::string> texts;
    for (int k = 0; k < 38; ++k) {
        texts.push_back(TeamText(k));
    }
    // The output expected of all the arrangements: the columns in their own order, twice, with
    // nothing of the added column.
    const std::string strict = StrictTeam(texts) + StrictTeam(texts);
    std::vector<int> added = TeamOrder();
    // Puts the user's column between text_b and unused_3, so the columns from unused_3 on stand
    // one place later than in the strict form.
    added.insert(added.begin() + 3, -1);
    std::vector<int> added_last = TeamOrder({{0, 37}});
    added_last.push_back(-1);
    std::vector<int> reversed = TeamOrder();
    std::reverse(reversed.begin(), reversed.end());
    struct Case {
        const char* what;
        std::vector<int> fields;
        char delimiter;
        bool quoted;
    };
    const std::vector<Case> cases = {
        {"team moved last, strict lines", TeamOrder({{0, 37}}), ',', true},
        {"team moved last, bare", TeamOrder({{0, 37}}), ',', false},
        {"a column added among them", added, ',', true},
        {"moved and added, semicolons", added_last, ';', false},
        {"every column in reverse, tabs", reversed, '\t', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input = ArrangedTeam(c.fields, c.delimiter, c.quoted);
        Result whole = Normalize(input);
        EXPECT_TRUE(whole.layout.header);
        EXPECT_TRUE(whole.clean) << (whole.problems.empty() ? "" : whole.problems[0]);
        EXPECT_EQ(whole.out, strict);
        EXPECT_EQ(Normalize(input, 1), whole);
    }
    // The columns in their order, spaces and capitals in the names: lines
    // in the strict form go out as they came.
    Result same = Normalize(" TEAM ," + ArrangedTeam(TeamOrder(), ',', true).substr(7));
    EXPECT_TRUE(same.layout.header);
    // Names that differ in spaces and case alone do not count as a new order, so the map must not
    // be marked as rearranged.
    EXPECT_FALSE(same.layout.map.rearranged);
    EXPECT_EQ(same.out, strict);
}

// Decimal commas are points in the real columns by their names, and a
// record of the wrong field count is told against the header row's.
TEST_P(InspectNormalizeReader, AHeaderRowsFieldsAreTheRecordsFields) {
    std::string header;
    std::string row;
    std::string short_row;
    // The columns run backwards with notes at the end, 64 fields in all. Factor is thus at index
    // 48 and innings at index 9, and the decimal commas become points only if the real columns are
    // found by name. The bare a,b under notes is no problem, as that column is not written.
    for (int k = 62; k >= 0; --k) {
        header += std::string(kPlayerColumns[k].name) + (k > 0 ? ";" : ";notes\n");
        std::string text = k == 14 ? "1,21" : k == 53 ? "154,33" : k < 4 ? "Ann" : "1";
        row += text + (k > 0 ? ";" : ";a,b\n");
        short_row += text + (k > 0 ? ";" : "\n");
    }
    Result read = Normalize(header + row);
    EXPECT_TRUE(read.clean);
    EXPECT_EQ(read.out, StrictPlayer("1.21", "154.33"));
    // The short row lacks just the notes field. It has 63 fields, the right count for a player.csv
    // without a header, but here the header row sets the count at 64. The message counts columns
    // from 0, so the 64th is column 63.
    Result cut = Normalize(header + row + short_row);
    EXPECT_EQ(cut.problems,
              std::vector<std::string>{
                  "3: 63 fields, not 64: the record ends before this column (column 63, notes)"});
    EXPECT_EQ(Normalize(header + row + short_row, 1), cut);
}

// What a header row has to say: one warning for the fields not read, one
// stop for each column missing or named twice, a renamed header named.
TEST(InspectSheetLayout, AHeaderRowSaysWhatItLeavesOutAndWhatItLacks) {
    // The lambda captures nothing, so it can be passed as a plain callback with the vector as its
    // context. It writes whether a message stops the run into the text, where the tables can check
    // it.
    const auto collect = [](void* context, long long line, bool stops, const char* what) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            std::to_string(line) + (stops ? " stop: " : " warning: ") + what);
    };
    std::string players;
    for (const Column& column : kPlayerColumns) {
        players += std::string(players.empty() ? "" : ",") + std::string(column.name);
    }
    const auto replaced = [&](const std::string& name, const std::string& by) {
        std::string row = players;
        // Looking for the name with a comma on both sides matches a whole name and not a part of a
        // longer one. The first and the last column cannot be found this way: npos + 1 is 0, and
        // the start of the row would be overwritten instead.
        size_t at = row.find("," + name + ",") + 1;
        return row.replace(at, name.size(), by);
    };
    struct Case {
        const char* what;
        std::string header;
        std::vector<std::string> said;
    };
    // Emptying speed leaves two commas in a row, and the second replace takes one out, so the
    // column is gone and not just nameless. A missing column is tied to an unknown header where
    // there is one, as with feilding. Where batting stands in the place of power there is no
    // unknown header, so power is reported as missing without a guess, and batting as named twice.
    const std::vector<Case> cases = {
        {"the league's columns", players, {}},
        {"two columns added",
         "notes," + players + ",More notes",
         {"2 warning: \"notes\", \"More notes\" are none of the columns of player.csv, and not "
          "read"}},
        {"a column deleted",
         replaced("speed", "").replace(players.find(",speed,"), 1, ""),
         {"2 stop: the header row names no column speed"}},
        {"a header renamed, words added",
         replaced("batting", "Batting avg"),
         {"2 warning: \"Batting avg\" is none of the columns of player.csv, and not read",
          "2 stop: the header row names no column batting; its column 23, \"Batting avg\", "
          "may be it renamed"}},
        {"a header misspelt",
         replaced("fielding", "feilding"),
         {"2 warning: \"feilding\" is none of the columns of player.csv, and not read",
          "2 stop: the header row names no column fielding; its column 26, \"feilding\", may "
          "be it renamed"}},
        {"a name twice",
         replaced("power", "batting"),
         {"2 stop: the header row names no column power",
          "2 stop: the header row names column batting twice, in columns 23 and 24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input = "\n" + c.header + "\n";
        NormalizeLayout layout;
        // These headers have from 62 to 65 fields, and all must be found: a header row is known by
        // its names, even where the count is neither 38 nor 63.
        ASSERT_TRUE(FindLayout(input.data(), input.size(), true, 0, &layout));
        ASSERT_TRUE(layout.header);
        std::vector<std::string> said;
        int stops = SayHeaderRow(layout, collect, &said);
        // The returned number must agree with the messages marked as stops; warnings do not count
        // towards it.
        EXPECT_EQ(stops, std::count_if(said.begin(), said.end(), [](const std::string& s) {
                      return s.find(" stop: ") != std::string::npos;
                  }));
        EXPECT_EQ(said, c.said);
    }
}

}  // namespace
}  // namespace tarnwick::inspect
