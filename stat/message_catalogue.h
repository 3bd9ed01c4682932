// Every message the exporter prints, in one table.
//
// Each message has an identifier, the printf format it is printed with,
// what it is about (the run, the input line being loaded, a stored team or
// a stored player) and what each of its arguments stands for.  Code prints
// a message by its identifier (Print, console.h), and a tool that takes the
// messages through a message sink tells them apart by it and reads their
// arguments as values, never by their words.
//
// The texts are fixed as the game's users know them, typos and double
// spaces included ("Sucess!", "appear in more than slot", the two spaces in
// "Error:  "): people and scripts read them byte for byte, so nobody mends
// one.  Each format is written here once, whole on a line of its own; the
// tools' code has no other copy of one.
//
// A format holds only %s (a text) and %d (an int), one line ending in its
// line feed; message_catalogue.cpp checks every entry at compile time, and
// Print checks each call's arguments against its entry.
#ifndef TARNWICK_MESSAGE_CATALOGUE_H
#define TARNWICK_MESSAGE_CATALOGUE_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnwick {

// One per message, in the order of the table.
enum class MessageId : uint8_t {
    kBanner,
    kBannerRule,
    kLoading,
    kOpenError,
    kReadError,
    kUnhandledField,
    kFieldCountMismatch,
    kTextTooLong,
    kStaminaDefaulted,
    kNoTeamForPlayer,
    kUnassignedListFull,
    kTeamFull,
    kNoTeamForTeamLine,
    kTeamLineCount,
    kRosterIdUnknown,
    kRosterSlotEmpty,
    kRosterPlayerMissing,
    kRosterPositionMismatch,
    kRosterIdRepeated,
    kDuplicateTeamPlayerId,
    kDuplicateUnassignedId,
    kPitchesUnset,
    kWindupUnset,
    kStretchUnset,
    kDeliveryUnset,
    kSpecificNameUnset,
    kPositionUnset,
    kSkinColorUnset,
    kRatingOutOfRange,
    kTooManyPitchers,
    kConsistencyErrors,
    kConsistencyOk,
    kSaving,
    kWroteOut,
    kWriting,
    kWriteError,
    kSuccess,
};

inline constexpr size_t kMessageCount = static_cast<size_t>(MessageId::kSuccess) + 1;

// What a message is about.  Where it is about (the input file and line) is
// the message origin's (message_origin.h).
enum class MessageAbout : uint8_t {
    kProgress,   // the run's banner and progress: no report
    kRun,        // the run as a whole: a file that fails, the summary of the checks
    kInputLine,  // the input line being loaded
    kTeam,       // a team, by its index
    kPlayer,     // a stored player
};

// What an argument stands for; each takes one kind of value.
enum class ArgumentRole : uint8_t {
    kNone,              // no argument: the rest of an entry's list
    kFile,              // text: the name of an input or data file
    kFirstName,         // text: a player's first name
    kLastName,          // text: a player's last name
    kTeamWord,          // text: a team column that matches no team, as kept
    kTeamAbbreviation,  // team: a team's index, printed as the abbreviation given with it
    kPlayerId,          // number: a player ID, of a player line or a roster slot
    kColumn,            // number: a column of the input line, from 0
    kSlot,              // number: a roster slot, 0 to 24
    kRatingName,        // text: the name of a rating
    kKeptText,          // text: a field's text as kept
    kKeptLength,        // number: how many characters of a field are kept
    kFieldCount,        // number: how many fields the line has
    kExpectedFields,    // number: how many fields a line of its file has
    kCount,             // number: how many players, pitchers, lines or problems
    kRecordSize,        // number: the bytes of a data file's record
};

// The kinds of value that arguments take.
enum class ArgumentKind : uint8_t {
    kNone,    // no argument
    kNumber,  // an int, printed by %d
    kText,    // a NUL-terminated text, printed by %s
    kTeam,    // a MessageTeam, printed by %s as its abbreviation
};

constexpr ArgumentKind KindOf(ArgumentRole role) {
    switch (role) {
        case ArgumentRole::kNone:
            return ArgumentKind::kNone;
        case ArgumentRole::kTeamAbbreviation:
            return ArgumentKind::kTeam;
        case ArgumentRole::kPlayerId:
        case ArgumentRole::kColumn:
        case ArgumentRole::kSlot:
        case ArgumentRole::kKeptLength:
        case ArgumentRole::kFieldCount:
        case ArgumentRole::kExpectedFields:
        case ArgumentRole::kCount:
        case ArgumentRole::kRecordSize:
            return ArgumentKind::kNumber;
        case ArgumentRole::kFile:
        case ArgumentRole::kFirstName:
        case ArgumentRole::kLastName:
        case ArgumentRole::kTeamWord:
        case ArgumentRole::kRatingName:
        case ArgumentRole::kKeptText:
            return ArgumentKind::kText;
    }
    return ArgumentKind::kNone;
}

// A team as an argument: the index a sink reads, and the abbreviation that
// is printed (a team without a line of team.csv has an empty one).
struct MessageTeam {
    int index;                 // position in TeamAbbreviations
    const char* abbreviation;  // the text printed
};

// One argument's value, as the formatter and a sink take it.
struct MessageArgument {
    int32_t number;    // a number's value, or a team's index; 0 for a text
    const char* text;  // a text, or a team's abbreviation; null for a number
};

inline constexpr int kMaxMessageArguments = 4;

struct MessageEntry {
    MessageId id;                                              // equal to its index
    MessageAbout about;                                        // what it is about
    const char* format;                                        // the printf format
    std::array<ArgumentRole, kMaxMessageArguments> arguments;  // in the format's order
};

// The catalogue.  One line per message, so that each text can be found
// whole.
// clang-format off
inline constexpr std::array<MessageEntry, kMessageCount> kMessages = [] {
    using enum MessageId;
    using enum MessageAbout;
    using enum ArgumentRole;
    return std::array<MessageEntry, kMessageCount>{{
        {kBanner, kProgress, "Tarnwick Player Database Exporter\n", {}},
        {kBannerRule, kProgress, "---------------------------------\n", {}},
        {kLoading, kProgress, "Loading %s ....\n", {kFile}},
        {kOpenError, kRun, "** Error opening %s\n", {kFile}},
        {kReadError, kRun, "** Error reading %s\n", {kFile}},
        {kUnhandledField, kInputLine, "Unhandled field\n", {}},
        {kFieldCountMismatch, kInputLine, "Error: Mismatch in number of fields %d vs. %d\n", {kFieldCount, kExpectedFields}},
        {kTextTooLong, kInputLine, "Warning: Text too long in column %d, cut to %d characters: %s\n", {kColumn, kKeptLength, kKeptText}},
        {kStaminaDefaulted, kInputLine, "Warning: Defaulting Stamina : %s %s \n", {kFirstName, kLastName}},
        {kNoTeamForPlayer, kInputLine, "Error: No Team match for %s %s  team: %s\n", {kFirstName, kLastName, kTeamWord}},
        {kUnassignedListFull, kInputLine, "Error: Unassigned list full, player dropped: %s %s  team: %s\n", {kFirstName, kLastName, kTeamWord}},
        {kTeamFull, kInputLine, "Error: Team size overflow : %s     Players : %d \n", {kTeamAbbreviation, kCount}},
        {kNoTeamForTeamLine, kInputLine, "Error: No Team match for team record: %s\n", {kTeamWord}},
        {kTeamLineCount, kTeam, "Error:  %d team records for %s\n", {kCount, kTeamAbbreviation}},
        {kRosterIdUnknown, kTeam, "Error: No Player record for Team %s  Roster %d  ID %d\n", {kTeamAbbreviation, kSlot, kPlayerId}},
        {kRosterSlotEmpty, kTeam, "CheckTeamPlayers() Warning: Empty Roster:  %s  posn %d \n", {kTeamAbbreviation, kSlot}},
        {kRosterPlayerMissing, kTeam, "CheckTeamPlayers() Error: No matching player  team:  %s  Roster posn %d  ID %d\n", {kTeamAbbreviation, kSlot, kPlayerId}},
        {kRosterPositionMismatch, kTeam, "CheckTeamPlayers() Error: Player position does not match slot:  %s  Roster posn %d  ID %d\n", {kTeamAbbreviation, kSlot, kPlayerId}},
        {kRosterIdRepeated, kTeam, "CheckDuplicateID() Error:  Player id %d appear in more than slot ( %s )\n", {kPlayerId, kTeamAbbreviation}},
        {kDuplicateTeamPlayerId, kPlayer, "CheckDuplicateID() Error: Duplicate Player ID %d found \n", {kPlayerId}},
        {kDuplicateUnassignedId, kPlayer, "Error: Duplicate Player ID %d found \n", {kPlayerId}},
        {kPitchesUnset, kPlayer, "ValidatePlayer() Error: Pitcher has uninitialized pitches %s %s (ID:%d)\n", {kFirstName, kLastName, kPlayerId}},
        {kWindupUnset, kPlayer, "ValidatePlayer() Error: Pitcher has uninitialized Windup %s %s (ID:%d)\n", {kFirstName, kLastName, kPlayerId}},
        {kStretchUnset, kPlayer, "ValidatePlayer() Error: Pitcher has uninitialized Stretch %s %s (ID:%d)\n", {kFirstName, kLastName, kPlayerId}},
        {kDeliveryUnset, kPlayer, "ValidatePlayer() Error: Pitcher has uninitialized Delivery %s %s (ID:%d)\n", {kFirstName, kLastName, kPlayerId}},
        {kSpecificNameUnset, kPlayer, "ValidatePlayer() WARNING: Specific Name uninitialized %s %s (ID:%d) \n", {kFirstName, kLastName, kPlayerId}},
        {kPositionUnset, kPlayer, "ValidatePlayer() ERROR  Position uninitialized %s %s (ID:%d)\n", {kFirstName, kLastName, kPlayerId}},
        {kSkinColorUnset, kPlayer, "ValidatePlayer() WARNING: Skin Color uninitialized %s %s (ID:%d) \n", {kFirstName, kLastName, kPlayerId}},
        {kRatingOutOfRange, kPlayer, "ValidatePlayer() Error: %s rating range check %s %s (ID:%d)\n", {kRatingName, kFirstName, kLastName, kPlayerId}},
        {kTooManyPitchers, kTeam, "ValidatePlayers() Error: Team %s has %d Pitchers\n", {kTeamAbbreviation, kCount}},
        {kConsistencyErrors, kRun, "***Warning*** %d Database consistency errors\n", {kCount}},
        {kConsistencyOk, kRun, "Consistency check ok\n", {}},
        {kSaving, kProgress, "Saving  %s ....\n", {kFile}},
        {kWroteOut, kProgress, "Wrote out %d players  (%d bytes each) \n", {kCount, kRecordSize}},
        {kWriting, kProgress, "Writing  %s \n", {kFile}},
        {kWriteError, kRun, "** Error writing %s\n", {kFile}},
        {kSuccess, kProgress, "Sucess!\n", {}},
    }};
}();
// clang-format on

constexpr const MessageEntry& EntryOf(MessageId id) {
    return kMessages[static_cast<size_t>(id)];
}

// How many arguments the message takes.
constexpr int ArgumentCountOf(MessageId id) {
    int count = 0;
    while (count < kMaxMessageArguments && EntryOf(id).arguments[count] != ArgumentRole::kNone) {
        ++count;
    }
    return count;
}

// The position of the message's argument with this role; -1 when it has none.
constexpr int ArgumentIndexOf(MessageId id, ArgumentRole role) {
    for (int i = 0; i < ArgumentCountOf(id); ++i) {
        if (EntryOf(id).arguments[i] == role) {
            return i;
        }
    }
    return -1;
}

}  // namespace tarnwick

#endif
