// The spreadsheet reader as check reads a line with it, the one rule for a
// header row that normalize and check share, and every kernel of the
// strict-line scan against the plain one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columns.h"
#include "kernels.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_reader.h"
#include "sheet/strict_line.h"

namespace tarnwick::inspect {
namespace {

using namespace std::string_literals;

// A field as the reader hands it: its text, and "q" before it when it
// opened with a quote.
std::vector<std::string> Fields(const SheetRecord& record) {
    std::vector<std::string> fields;
    for (int k = 0; k < record.fields && k < kSheetRecordFields; ++k) {
        fields.push_back((record.field[k].quoted ? "q" : "") +
                         std::string(SheetFieldText(record, k)));
    }
    return fields;
}

TEST(InspectSheetReader, ALineIsReadAsNormalizeReadsIt) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> fields;
        bool unclosed;
    };
    const std::vector<Case> cases = {
        {"a strict line", "\"a\",\"b c\"\n", {"qa", "qb c"}, false},
        {"a strict line keeps its inner quotes", "\"x\"\",\"\"y\"\n", {"qx\"", "q\"y"}, false},
        {"a comma inside quotes is text", "a,\"b,c\",d\r\n", {"a", "qb,c", "d"}, false},
        {"a doubled quote is one", "\"say \"\"hi\"\"\",2", {"qsay \"hi\"", "2"}, false},
        {"a space before a quote makes the field bare", " \"5\",6\n", {" \"5\"", "6"}, false},
        {"text after a closing quote goes on", "\"ab\"cd,e\n", {"qabcd", "e"}, false},
        {"empty fields before the first text", ",,x\n", {"", "", "x"}, false},
        {"a CR alone ends the record", "a,b\rc,d\n", {"a", "b"}, false},
        {"a quote never closed", "a,\"open,1\n", {"a", "qopen,1\n"}, true},
    };
    static SheetRecord record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ReadSheetLine(c.line, &record));
        EXPECT_EQ(Fields(record), c.fields);
        EXPECT_EQ(record.unclosed, c.unclosed);
        EXPECT_EQ(record.line, 1);
    }
    for (std::string empty : {"", "\n", ",,,\r\n", "\r\n\r\n"}) {
        EXPECT_FALSE(ReadSheetLine(empty, &record)) << "an empty row is no record: " << empty;
        EXPECT_EQ(record.fields, 0);
    }
    // Past the fields kept, the fields are still counted.
    std::string wide;
    for (int k = 0; k < kSheetRecordFields + 30; ++k) {
        wide += (k == 0 ? "\"" : ",\"") + std::to_string(k) + "\"";
    }
    ASSERT_TRUE(ReadSheetLine(wide + "\n", &record));
    EXPECT_EQ(record.fields, kSheetRecordFields + 30);
    EXPECT_EQ(SheetFieldText(record, kSheetRecordFields - 1),
              std::to_string(kSheetRecordFields - 1));
}

// The header row of a table, each name as given by name(k).
template <typename Name>
std::string HeaderRow(std::span<const Column> columns, Name name, char delimiter = ',') {
    std::string row;
    for (size_t k = 0; k < columns.size(); ++k) {
        row += (k == 0 ? "" : std::string(1, delimiter)) + name(std::string(columns[k].name), k);
    }
    return row + "\n";
}

// normalize leaves a first row out exactly when check calls it a header:
// a record most of whose fields name one file's columns, told by the names.
TEST(InspectSheetLayout, NormalizeAndCheckKnowAHeaderRowByOneRule) {
    const auto quoted = [](const std::string& name, size_t) { return "\"" + name + "\""; };
    const auto upper = [](std::string name, size_t) {
        for (char& c : name) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        return name;
    };
    // The first two names, then data: a record that begins like a header.
    const auto first_two = [](const std::string& name, size_t k) {
        return k < 2 ? "\"" + name + "\"" : "\"7\"";
    };
    const auto doubled = [](const std::string& name, size_t k) {
        return k == 3 ? "\"" + name + "\"\"\"" : name;
    };
    const auto spaced = [](const std::string& name, size_t) { return "  " + name + " "; };
    const std::string players = HeaderRow(kPlayerColumns, quoted);
    const std::string teams = HeaderRow(kTeamColumns, quoted);
    // Half the names of player.csv and half data: not most of them.
    std::string half;
    for (size_t k = 0; k < 62; ++k) {
        half += (k == 0 ? "" : ",") + (k % 2 == 0 ? std::string(kPlayerColumns[k / 2].name) : "7");
    }
    struct Case {
        const char* what;
        std::string row;
        std::span<const Column> file;  // the file whose header row it is; empty for none
    };
    const std::vector<Case> cases = {
        {"player.csv, quoted", players, kPlayerColumns},
        {"team.csv, bare, in capitals", HeaderRow(kTeamColumns, upper), kTeamColumns},
        {"player.csv, semicolons", HeaderRow(kPlayerColumns, upper, ';'), kPlayerColumns},
        {"spaces around the names", HeaderRow(kTeamColumns, spaced), kTeamColumns},
        {"a column added", players.substr(0, players.size() - 1) + ",\"notes\"\n", kPlayerColumns},
        {"one name short", HeaderRow(std::span(kTeamColumns).first(37), quoted), kTeamColumns},
        {"two columns of team.csv alone", "\"team\",\"text_a\"\n", kTeamColumns},
        {"a quote inside a name", HeaderRow(kTeamColumns, doubled), kTeamColumns},
        {"the first two names, then data", HeaderRow(kPlayerColumns, first_two), {}},
        {"half names, half data", half + "\n", {}},
        {"team alone, a name of both files", "\"team\",\"7\",\"8\"\n", {}},
        {"a data line", "\"LAA\",\"Ardenmoor\"\n", {}},
    };
    static SheetRecord record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NormalizeLayout layout;
        const std::string input = c.row + c.row;
        FindLayout(input.data(), input.size(), true, 0, &layout);
        EXPECT_EQ(layout.header, !c.file.empty()) << "normalize";
        if (layout.header) {
            EXPECT_EQ(ColumnsWithFieldCount(layout.fields).data(), c.file.data());
        }
        // check reads the line with the delimiter it has found in it.
        ASSERT_TRUE(ReadSheetLine(c.row, &record, layout.delimiter));
        for (std::span<const Column> file :
             {std::span<const Column>(kPlayerColumns), std::span<const Column>(kTeamColumns)}) {
            EXPECT_EQ(IsHeaderRow(record, file), file.data() == c.file.data()) << "check";
        }
    }
}

// Each kernel of the strict-line scan this processor runs, against the
// plain one, on random lines across the 64-byte blocks it scans.
class InspectStrictLineKernels : public ::testing::TestWithParam<Kernel> {};

INSTANTIATE_TEST_SUITE_P(StrictLine, InspectStrictLineKernels,
                         ::testing::ValuesIn(test::SupportedKernelList()),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                             return test::KernelTestName(info.param);
                         });

std::string Describe(const StrictLineShape& s) {
    return "ended " + std::to_string(s.ended) + ", length " + std::to_string(s.length) +
           ", strict " + std::to_string(s.strict) + ", bad " + std::to_string(s.bad) + ", fields " +
           std::to_string(s.fields);
}

StrictLineShape ScanWith(Kernel kernel, const std::string& bytes) {
    test::KernelScope scope(kernel);
    EXPECT_TRUE(scope.ok()) << KernelName(kernel);
    return ScanStrictLine(bytes.data(), bytes.size());
}

TEST_P(InspectStrictLineKernels, EveryKernelScansAsThePlainOneDoes) {
    const struct {
        std::string line;
        bool strict;
        int fields;
    } rules[] = {
        {"\"a\",\"b\"\n", true, 2},     {"\"a\"", true, 1},
        {"\"\"\r\n", true, 1},          {"\"a\",b\n", false, 0},
        {"\"a\",,\"b\"\n", false, 0},   {"\",\"\n", false, 0},
        {"\"x\"\",\"\"y\"\n", true, 2}, {"\"a\",\"\n", false, 0},
        {"\"a\0b\",\"c\"\n"s, true, 2},
    };
    for (const auto& rule : rules) {
        StrictLineShape shape = ScanWith(GetParam(), rule.line);
        EXPECT_EQ(shape.strict, rule.strict) << rule.line;
        if (rule.strict) {
            EXPECT_EQ(shape.fields, rule.fields) << rule.line;
        }
    }
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const char alphabet[] = {'"', '"', '"', ',', ',', 'a', 'a', '\n', '\r', '\0', '\x1a'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(next() % 300, 'a');
        // Mostly strict lines, so that the rule is tested past its first block.
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = round % 2 == 0 ? alphabet[(next() >> 8) % sizeof alphabet] : "\",\""[i % 3];
        }
        if (round % 2 == 1 && !bytes.empty()) {
            bytes[(next() >> 8) % bytes.size()] = alphabet[(next() >> 8) % sizeof alphabet];
        }
        const StrictLineShape plain = ScanWith(Kernel::kPlain, bytes);
        const StrictLineShape fast = ScanWith(GetParam(), bytes);
        ASSERT_EQ(Describe(fast), Describe(plain)) << "round " << round;
    }
}

}  // namespace
}  // namespace tarnwick::inspect
