// Checks and helpers of the hostile-input tests.
#include "hostile_support.h"

#include <gtest/gtest.h>

#include "output_checks.h"

namespace tarnwick::reliability {

void ExpectSoundRun(const ScratchFolder& dir, const RunResult& run) {
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out_ends_with_line_end);
    EXPECT_FALSE(run.out_has_nul);
    EXPECT_EQ(run.last_line, "Sucess!\n");
    EXPECT_GT(run.peak_rss_kb, 0);
    EXPECT_LT(run.peak_rss_kb, kPeakRssLimitKb);
    ::testing::Test::RecordProperty("peak_rss_kb", static_cast<int>(run.peak_rss_kb));
    if (run.out.size() == run.out_bytes) {
        EXPECT_EQ(CheckConsole(run.out, 0), "");
        std::string_view output = run.out;
        EXPECT_EQ(CheckExportFolder(dir.path(), &output, 0), "");
    } else {
        EXPECT_EQ(CheckExportFolder(dir.path(), nullptr, 0), "");
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::vector<std::string> SplitQuotedLine(const std::string& line) {
    std::string inner = line.substr(1, line.size() - 3);  // no outer quotes, no LF
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        size_t next = inner.find("\",\"", at);
        fields.push_back(inner.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) {
            return fields;
        }
        at = next + 3;
    }
}

std::string JoinQuotedLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += fields[i];
        line += '"';
    }
    return line + "\n";
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

}  // namespace tarnwick::reliability
