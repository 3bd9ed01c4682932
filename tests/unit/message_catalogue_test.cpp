// The message catalogue through the console: every entry, printed with
// arguments of its own kinds, gives the bytes that printf gives for its
// format, on the output and to a sink, which is handed the message's
// identifier and its arguments as values.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "message_catalogue.h"

namespace tarnwick {
namespace {

// Arguments for each position of a format, a set at a time: empty texts and
// zero, short texts and small numbers, and long texts with the ends of int.
// Each position has a value of its own, so that swapped arguments show.
const std::string kLong(4094, 'w');
const char* const kTexts[][kMaxMessageArguments] = {
    {"", "", "", ""},
    {"Ada", "Quill", "laa", "Batting"},
    {"Wickthorpe-Hollowshaw", "Zanel \x1b[2J", kLong.c_str(), "name, with a comma"},
};
constexpr int kNumbers[][kMaxMessageArguments] = {
    {0, 0, 0, 0},
    {-7, 63, 24, 750},
    {INT_MIN, INT_MAX, 4094, -1},
};
const MessageTeam kTeams[] = {{0, "LAA"}, {29, "NYY"}, {5, ""}};
constexpr int kSampleSets = 3;

template <ArgumentKind kind>
auto Sample(int set, size_t position) {
    if constexpr (kind == ArgumentKind::kNumber) {
        return kNumbers[set][position];
    } else if constexpr (kind == ArgumentKind::kText) {
        return kTexts[set][position];
    } else {
        return kTeams[set];
    }
}

// What printf takes for an argument.
int PrintfValue(int number) {
    return number;
}
const char* PrintfValue(const char* text) {
    return text;
}
const char* PrintfValue(MessageTeam team) {
    return team.abbreviation;
}

// The last message a sink was handed, copied.
struct Handed {
    int count = 0;                           // messages handed
    MessageId id = MessageId::kBanner;       // the last one's
    std::vector<MessageArgument> arguments;  // its arguments
    std::string text;                        // its text
};
Handed handed;

void KeepMessage(void*, const Message& message) {
    ++handed.count;
    handed.id = message.id;
    handed.arguments.assign(message.arguments.begin(), message.arguments.end());
    handed.text = message.text;
}

bool SameArgument(const MessageArgument& a, int number) {
    return a.number == number && a.text == nullptr;
}
bool SameArgument(const MessageArgument& a, const char* text) {
    return a.number == 0 && a.text == text;
}
bool SameArgument(const MessageArgument& a, MessageTeam team) {
    return a.number == team.index && a.text == team.abbreviation;
}

template <size_t I, size_t... J>
void CheckEntry(int set, std::index_sequence<J...>) {
    constexpr MessageEntry entry = kMessages[I];
    SCOPED_TRACE(entry.format);
    SCOPED_TRACE(set);
    const auto arguments = std::make_tuple(Sample<KindOf(entry.arguments[J])>(set, J)...);
    std::string expected(8192, '\0');
    int length;
    if constexpr (sizeof...(J) == 0) {
        length = std::snprintf(expected.data(), expected.size(), "%s", entry.format);
    } else {
        length = std::snprintf(expected.data(), expected.size(), entry.format,
                               PrintfValue(std::get<J>(arguments))...);
    }
    ASSERT_GT(length, 0);
    expected.resize(static_cast<size_t>(length));

    test::ConsoleCapture console;
    Print(entry.id, std::get<J>(arguments)...);
    EXPECT_EQ(console.Take(), expected);

    handed = Handed();
    SetMessageSink(KeepMessage);
    Print(entry.id, std::get<J>(arguments)...);
    SetMessageSink(nullptr);
    EXPECT_EQ(console.Take(), "") << "a message handed to a sink is not printed";
    EXPECT_EQ(handed.count, 1);
    EXPECT_EQ(handed.id, entry.id);
    EXPECT_EQ(handed.text, expected);
    ASSERT_EQ(handed.arguments.size(), sizeof...(J));
    const std::array<bool, sizeof...(J)> same = {
        SameArgument(handed.arguments[J], std::get<J>(arguments))...};
    for (size_t j = 0; j < same.size(); ++j) {
        EXPECT_TRUE(same[j]) << "argument " << j;
    }
}

template <size_t... I>
void CheckEveryEntry(int set, std::index_sequence<I...>) {
    (CheckEntry<I>(set, std::make_index_sequence<ArgumentCountOf(kMessages[I].id)>()), ...);
}

TEST(MessageCatalogue, EveryMessagePrintsAsPrintfFormatsIt) {
    for (int set = 0; set < kSampleSets; ++set) {
        CheckEveryEntry(set, std::make_index_sequence<kMessageCount>());
    }
}

// A call of Print compiles only with the arguments its entry lists: as
// many, in their order, of their kinds.
static_assert(ArgumentsFit<int, int>(MessageId::kFieldCountMismatch));
static_assert(ArgumentsFit<int8_t, int16_t>(MessageId::kFieldCountMismatch));
static_assert(ArgumentsFit<char*, const char*, const char*>(MessageId::kNoTeamForPlayer));
static_assert(ArgumentsFit<MessageTeam, int>(MessageId::kTooManyPitchers));
static_assert(ArgumentsFit<>(MessageId::kSuccess));
static_assert(!ArgumentsFit<int>(MessageId::kFieldCountMismatch));
static_assert(!ArgumentsFit<int, int, int>(MessageId::kFieldCountMismatch));
static_assert(!ArgumentsFit<int, unsigned>(MessageId::kFieldCountMismatch));
static_assert(!ArgumentsFit<int, long long>(MessageId::kFieldCountMismatch));
static_assert(!ArgumentsFit<int, char>(MessageId::kFieldCountMismatch));
static_assert(!ArgumentsFit<int>(MessageId::kOpenError));
static_assert(!ArgumentsFit<const char*, int>(MessageId::kTooManyPitchers));
static_assert(!ArgumentsFit<MessageTeam>(MessageId::kOpenError));
static_assert(!ArgumentsFit<int>(MessageId::kSuccess));

// What a sink reads of a message by role: the ID, the team's index, the
// column, as they were given.
TEST(MessageCatalogue, ASinkReadsArgumentsByRole) {
    SetMessageSink(KeepMessage);
    Print(MessageId::kRosterIdRepeated, 417, MessageTeam{7, "CHC"});
    const Handed first = handed;
    Print(MessageId::kTextTooLong, 2, 8, "Brindgat");
    const Handed second = handed;
    SetMessageSink(nullptr);
    const Message repeated = {first.id, first.arguments, first.text};
    const Message cut = {second.id, second.arguments, second.text};

    ASSERT_NE(FindArgument(repeated, ArgumentRole::kPlayerId), nullptr);
    EXPECT_EQ(FindArgument(repeated, ArgumentRole::kPlayerId)->number, 417);
    ASSERT_NE(FindArgument(repeated, ArgumentRole::kTeamAbbreviation), nullptr);
    EXPECT_EQ(FindArgument(repeated, ArgumentRole::kTeamAbbreviation)->number, 7);
    EXPECT_EQ(FindArgument(repeated, ArgumentRole::kColumn), nullptr);
    EXPECT_EQ(EntryOf(repeated.id).about, MessageAbout::kTeam);
    ASSERT_NE(FindArgument(cut, ArgumentRole::kColumn), nullptr);
    EXPECT_EQ(FindArgument(cut, ArgumentRole::kColumn)->number, 2);
    EXPECT_EQ(EntryOf(cut.id).about, MessageAbout::kInputLine);
}

}  // namespace
}  // namespace tarnwick
