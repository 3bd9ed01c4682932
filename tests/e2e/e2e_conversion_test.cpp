// End-to-end runs that check how player.csv columns become player record
// bytes, read back from the player data file at their fixed offsets.
#include <gtest/gtest.h>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// One line that sets every converted column of a pitcher.
Columns FullPitcherColumns() {
    // A full player line has 63 columns, numbered 0 to 62, and the ones not set below stay empty.
    // FullPitcherRecord() spells out the bytes expected from these very values, so a change here
    // needs the matching change there.
    Columns c(63);
    c[0] = "Quill";
    c[1] = "Ada";
    c[2] = "Quilly";
    c[3] = "The Arm";
    c[4] = "901";
    c[5] = "LAA";
    c[6] = "-3";     // low 8 bits: 0xfd
    c[7] = "300";    // low 8 bits: 44
    c[8] = " 7";     // leading blank skipped
    c[9] = "12abc";  // digits up to the first non-digit
    c[10] = "2";     // windup
    c[11] = "1";     // delivery
    c[12] = "3";     // stretch
    c[13] = "1";     // pitcher
    c[14] = "0.4";   // out of range: 0.6
    // Only the low four bits of these eight values are stored: 17 becomes 1, 18 becomes 2 and -8
    // becomes 8. After masking, the eight columns hold 1 to 8, each once, so a nibble in the
    // record points back to one column.
    const char* nibble_columns[8] = {"17", "18", "3", "4", "5", "6", "7", "-8"};  // 15 to 22
    for (int k = 0; k < 8; ++k) {
        c[15 + static_cast<size_t>(k)] = nibble_columns[k];
    }
    // clang-format off
    const char* rest[] = {
        "60", "61", "62", "63", "64",                                  // 23 to 27: ratings
        "1", "2", "3", "4",                                            // 28 to 31: pitch kinds
        "70", "71", "72", "73",                                        // 32 to 35: pitch ratings
        "10", "150", "30", "2", "20", "41", "42", "43", "44", "70000", "-5",  // 36 to 46
        "47", "48", "49", "50", "51", "52", "6.1", "54",               // 47 to 54
        "ignored", "10", "20", "30", "255", "x", "1", "39"};           // 55 to 62
    // clang-format on
    for (size_t k = 0; k < sizeof rest / sizeof rest[0]; ++k) {
        // The 40 entries of the list must run exactly from column 23 to column 62. One entry too
        // few shifts the columns after the gap, and one too many writes past the end of the
        // vector.
        c[23 + k] = rest[k];
    }
    return c;
}

// Builds the record expected from FullPitcherColumns(). The fields do not follow the order of the
// columns, so each offset is written out.
Bytes FullPitcherRecord() {
    Bytes r(kPlayerRecordBytes);
    r.Put32(0, 901).PutText(4, 20, "Quill").PutText(24, 12, "Ada").Put8(36, -3);
    r.PutText(37, 9, "Quilly").PutText(46, 18, "The Arm").PutFloat(64, 0.6f);
    // Column 62 holds 39, one below the lowest stamina that is kept, so the value at 78 is the
    // default 500 and not 390.
    r.Put8(71, 0).Put8(72, 0).Put8(76, 44).Put8(77, 7).Put16(78, 500);
    for (size_t k = 0; k < 4; ++k) {
        r.Put8(80 + k, static_cast<int>(k) + 1).Put8(84 + k, 70 + static_cast<int>(k));
    }
    for (size_t k = 0; k < 5; ++k) {
        r.Put8(88 + k, 60 + static_cast<int>(k));  // batting, power, speed, fielding, arm
    }
    r.Put8(93, 3).Put8(94, 1).Put8(95, 2).Put8(96, 12);  // stretch, delivery, windup, attribute_d
    // Two columns share each byte, the high nibble first: 0x21 is columns 16 and 15, 0x35 is 17
    // and 19, 0x86 is 22 and 20, and 0x47 is 18 and 21.
    r.Put8(102, 0x21).Put8(103, 0x35).Put8(104, 0x86).Put8(105, 0x47);
    r.Put8(106, 10).Put8(107, 20).Put8(108, 30).Put8(109, 255).Put8(110, 0);
    // Columns 36 to 46 in stored order. The first value is column 45, whose 70000 keeps its low 16
    // bits, 70000 - 65536 = 4464. The third has no column of its own: it is column 37 less columns
    // 38, 39 and 40, so 150 - 30 - 2 - 20 = 98.
    const int batting[12] = {4464, 150, 98, 30, 2, 20, -5, 41, 43, 44, 10, 42};
    for (size_t k = 0; k < 12; ++k) {
        r.Put16(144 + 2 * k, batting[k]);
    }
    // Columns 47 to 54 in stored order: 52, 51, 50, 53, 47, 48, 49, 54. The 18 is the "6.1" of
    // column 53 counted in thirds.
    const int pitching[8] = {52, 51, 50, 18, 47, 48, 49, 54};
    for (size_t k = 0; k < 8; ++k) {
        r.Put16(184 + 2 * k, pitching[k]);
    }
    return r;
}

// Columns 14 (factor), 53 (innings in thirds) and 62 (stamina) of one line,
// with the values stored for them.
struct NumericCase {
    // Kept as text because it goes into the ID column as it stands, blanks and overflow included;
    // StoredId() gives the number expected in the record.
    const char* id;
    const char* factor_text;
    // A factor from 0.5 to 1.5, both ends included, is kept; anything else, an empty text and nan
    // among them, becomes 0.6. The range applies after rounding to single precision.
    float factor;
    const char* thirds_text;
    // Three times the number plus 0.5, cut toward zero, then the low 16 bits: 2.5 gives 8, -1.0
    // gives -2 as -2.5 is cut, and 10923 gives 32769, stored as -32767. Values too large to
    // convert give 0.
    int thirds;
    const char* stamina_text;
    // Ten times the number as a 32-bit product, replaced by 500 when below 400, and only then cut
    // to 16 bits. That order is why 6554 ends up as 4 while 429496730, whose product is already 4,
    // ends up as 500.
    int stamina;
};

const NumericCase kNumericCases[] = {
    {"1", "", 0.6f, "", 0, "", 500},
    {"2", "0.5", 0.5f, "0.2", 1, "40", 400},
    {"3", "1.5", 1.5f, "-1.0", -2, "39", 500},
    {"4", "1.50000001", 1.5f, "-0.1", 0, "6553", -6},     // rounds to 1.5 in single precision
    {"5", "0.49999999", 0.5f, "2.5", 8, "6554", 4},       // 65540 keeps its low 16 bits
    {"6", "1.50001", 0.6f, "1e39", 0, "429496730", 500},  // the product wraps to 4
    {"7", "5e-1", 0.5f, "10923", -32767, "-50", 500},
    {"8", " 1.25x", 1.25f, "-0.5", -1, " 45", 450},
    {"9", "1e39", 0.6f, "6.1", 18, "40.9", 400},
    {"10", "0.4", 0.6f, "1E1x", 30, "4294967336", 400},
    {"11", "nan", 0.6f, "inf", 0, "+41", 410},
    {" -12", "1e", 1.0f, "-.5", -1, "-", 500},
    {"4294967309", ".75", 0.75f, "+2", 6, "0041", 410},  // the ID wraps to 13
    {"14", "1.e-1", 0.6f, "2.e2", 600, "40", 400},       // 0.1 and 200: "1." takes an exponent
};

// The ID the exporter is expected to store for the text. 4294967309 does not fit an int, where the
// result of std::atoi is undefined, so its wrapped value is given outright.
int StoredId(const char* text) {
    const std::string id = text;
    if (id == " -12") {
        return -12;
    }
    if (id == "4294967309") {
        return 13;
    }
    return std::atoi(text);
}

TEST(e2eConversion, PlayerColumnsLandAtTheirOffsets) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    // An empty position column is stored as -1 and reported by validation, but the record is still
    // written.
    Columns no_position = PlayerColumns(902, "LAA", 1);
    no_position[0] = "Reed";
    no_position[1] = "Bo";
    no_position[13] = "";
    no_position[14] = "1.5";
    no_position[53] = "0.2";
    no_position[62] = "40";
    no_position[37] = "-32768";  // batting_stats[2] = -32768 - 1 wraps to 32767
    no_position[38] = "1";
    no_position[39] = "0";
    no_position[40] = "0";
    Columns bare(63);  // all empty but ID, team and export flag
    bare[4] = "903";
    bare[5] = "LAA";
    bare[61] = "1";

    std::string input =
        QuotedLine(FullPitcherColumns()) + QuotedLine(no_position) + QuotedLine(bare);
    for (const NumericCase& c : kNumericCases) {
        Columns row = PlayerColumns(StoredId(c.id), "LAA", 1);
        // PlayerColumns() needs a number, so the raw text replaces its ID column afterwards; the
        // other columns keep what was derived from the stored ID, as DefaultRecord() expects
        // below.
        row[4] = c.id;
        row[14] = c.factor_text;
        row[53] = c.thirds_text;
        row[62] = c.stamina_text;
        input += QuotedLine(row);
    }
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));

    const RunResult run = RunExporter(dir.path());

    // The first blank separates the empty first name from the empty last name, the second precedes
    // the ID.
    const std::string bare_label = "  (ID:903)";
    // Only the pitcher draws a stamina warning. The numeric rows that fall back to 500 have
    // position 1, and for them the default is silent.
    const std::string expected =
        kBanner + "Loading player.csv ....\nWarning: Defaulting Stamina : Ada Quill \n" +
        "Loading team.csv ....\n" + TeamCountReport({}) +
        "ValidatePlayer() ERROR  Position uninitialized Bo Reed (ID:902)\n" +
        "ValidatePlayer() WARNING: Specific Name uninitialized " + bare_label + " \n" +
        "ValidatePlayer() ERROR  Position uninitialized " + bare_label + "\n" +
        "ValidatePlayer() WARNING: Skin Color uninitialized " + bare_label + " \n" +
        "ValidatePlayer() Error: Batting rating range check " + bare_label + "\n" +
        "ValidatePlayer() Error: Power rating range check " + bare_label + "\n" +
        "ValidatePlayer() Error: Fielding rating range check " + bare_label + "\n" +
        "ValidatePlayer() Error: Speed rating range check " + bare_label + "\n" +
        "ValidatePlayer() Error: Arm rating range check " + bare_label + "\n" + Summary(8) +
        SaveReport(17, {});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    const std::string players = ReadFile(dir / "tarnwickplyr.dat");
    // Three hand-made players and the 14 numeric cases; RecordAt() below relies on all of them
    // being there.
    ASSERT_EQ(players.size(), 17u * kPlayerRecordBytes);
    EXPECT_EQ(Hex(RecordAt(players, 0)), Hex(FullPitcherRecord().str()));
    EXPECT_EQ(Hex(RecordAt(players, 1)), Hex(DefaultRecord(902, 0, -1)
                                                 .PutText(4, 20, "Reed")
                                                 .PutText(24, 12, "Bo")
                                                 .PutFloat(64, 1.5f)
                                                 .Put16(190, 1)
                                                 .Put16(78, 400)
                                                 .Put16(146, -32768)
                                                 .Put16(148, 32767)
                                                 .Put16(150, 1)
                                                 .str()));
    // Validation repaired the ratings and the skin colour of the bare record.
    Bytes bare_record(kPlayerRecordBytes);
    bare_record.Put32(0, 903).PutFloat(64, 0.6f).Put8(71, -1).Put8(72, -1).Put16(78, 500);
    for (size_t k = 88; k <= 92; ++k) {
        bare_record.Put8(k, 75);
    }
    bare_record.Put8(106, 128).Put8(107, 128).Put8(108, 128).Put8(109, 255);
    EXPECT_EQ(Hex(RecordAt(players, 2)), Hex(bare_record.str()));

    // Records 0 to 2 are the players checked above; the numeric cases follow in table order.
    size_t index = 3;
    for (const NumericCase& c : kNumericCases) {
        const std::string record = RecordAt(players, index++);
        const int id = StoredId(c.id);
        EXPECT_EQ(Hex(record), Hex(DefaultRecord(id, 0, 1)
                                       .PutFloat(64, c.factor)
                                       .Put16(190, c.thirds)
                                       .Put16(78, c.stamina)
                                       .str()))
            << "ID text '" << c.id << "', factor '" << c.factor_text << "', column 53 '"
            << c.thirds_text << "', stamina '" << c.stamina_text << "'";
    }
}

}  // namespace
}  // namespace tarnwick::test
