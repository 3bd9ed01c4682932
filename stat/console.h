// Buffered standard output.
//
// Every message of the tool goes through Print, by its identifier in the
// catalogue (message_catalogue.h) and with its arguments, which formats it
// into one large buffer and writes it out only when the buffer fills, so a
// run with a million diagnostics costs a few hundred system calls.  The
// arguments are checked against the message's entry when the call is
// compiled.  FlushConsole must run before the process exits, on every path.
//
// EscapeControlBytes is how a control byte is shown to a person, by the
// exporter on a terminal and by the inspector in what it prints.
//
// When the output is a terminal, the control characters of the messages
// other than tab and line end are shown escaped (EscapeControlBytes), so
// that a name holding an escape sequence cannot retitle or clear it;
// whether it is one is asked once, at the first write.  To a file or a pipe
// every byte goes out as it is.
//
// A write that fails is remembered, and the output after it dropped, so
// that what did arrive is a prefix of the messages: the tool asks
// ConsoleWriteError at its end and fails the run.
#ifndef TARNWICK_CONSOLE_H
#define TARNWICK_CONSOLE_H

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "message_catalogue.h"
#include "platform.h"

namespace tarnwick {

// The kind of argument a C++ type gives: an int or a narrower signed
// integer is a number, a char pointer a text, a MessageTeam a team.
template <typename T>
constexpr ArgumentKind ArgumentKindOfType() {
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return ArgumentKind::kText;
    } else if constexpr (std::is_same_v<T, MessageTeam>) {
        return ArgumentKind::kTeam;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                         sizeof(T) <= sizeof(int)) {
        return ArgumentKind::kNumber;
    } else {
        return ArgumentKind::kNone;
    }
}

// Whether message id takes arguments of the types Args, in that order.
template <typename... Args>
constexpr bool ArgumentsFit(MessageId id) {
    constexpr ArgumentKind kinds[] = {ArgumentKindOfType<Args>()..., ArgumentKind::kNone};
    if (ArgumentCountOf(id) != static_cast<int>(sizeof...(Args))) {
        return false;
    }
    for (size_t i = 0; i < sizeof...(Args); ++i) {
        if (KindOf(EntryOf(id).arguments[i]) != kinds[i]) {
            return false;
        }
    }
    return true;
}

// Not constexpr: a call to it is what makes a CheckedMessage fail to compile.
void ArgumentsDoNotFitTheMessage();

// A message identifier whose entry takes arguments of the types Args; a
// call of Print whose arguments do not fit does not compile.
template <typename... Args>
struct CheckedMessage {
    MessageId id;  // the message printed

    consteval CheckedMessage(MessageId message) : id(message) {
        if (!ArgumentsFit<Args...>(message)) {
            ArgumentsDoNotFitTheMessage();
        }
    }
};

inline MessageArgument MakeMessageArgument(int number) {
    return {number, nullptr};
}
inline MessageArgument MakeMessageArgument(const char* text) {
    return {0, text};
}
inline MessageArgument MakeMessageArgument(MessageTeam team) {
    return {team.index, team.abbreviation};
}

// Formats the message with the arguments its entry lists and appends it to
// the output buffer.  Print checks the arguments and calls it.
void PrintMessage(MessageId id, const MessageArgument* arguments);

// Prints message id with these arguments, e.g.
// Print(MessageId::kNoTeamForPlayer, first_name, last_name, team_word).
template <typename... Args>
void Print(CheckedMessage<std::type_identity_t<Args>...> message, Args... args) {
    const MessageArgument arguments[sizeof...(Args) + 1] = {MakeMessageArgument(args)...};
    PrintMessage(message.id, arguments);
}

// Writes out whatever the buffer holds.
void FlushConsole();

// Where the output goes (standard output unless changed); flushes first.
// The new destination starts afresh: no failed write, and asked anew
// whether it is a terminal.
void SetConsoleDescriptor(NativeFile file);

// The errno of the first write to the destination that failed; 0 while
// every byte has gone out.
int ConsoleWriteError();

// A message as a sink is handed it.
struct Message {
    MessageId id;                                // its entry in the catalogue
    std::span<const MessageArgument> arguments;  // as printed, in the format's order
    std::string_view text;                       // formatted, with its line end
};

// The message's argument with this role; null when it has none.
inline const MessageArgument* FindArgument(const Message& message, ArgumentRole role) {
    int index = ArgumentIndexOf(message.id, role);
    return index < 0 ? nullptr : &message.arguments[static_cast<size_t>(index)];
}

// A tool that runs the exporter's code for its messages alone installs a
// sink: every message then goes to it instead of the output, by its
// identifier, with its arguments and formatted, and with the context the
// tool gave (the state of its run).  Null, as in the exporter, restores the
// output.
using MessageSink = void (*)(void* context, const Message& message);
void SetMessageSink(MessageSink sink, void* context = nullptr);

// Which control bytes EscapeControlBytes leaves as they are.
enum class KeptControls {
    kTabAndLineFeed,  // tab and line end kept, as messages reach a terminal
    kEightBit,        // C0 and DEL escaped, tab and line end too, every byte from
                      // 0x80 kept: show prints a text field so, and the C1
                      // controls are left to the terminal's writer, so that
                      // piped output keeps a name's 8-bit bytes
};

// The most bytes one byte of text becomes in EscapeControlBytes.
inline constexpr size_t kEscapedByteWidth = 4;

// Copies length bytes of text to out with each control character that
// keep does not keep written byte by byte as a backslash, 'x' and two
// upper-case hex digits: C0 and DEL (0x00 to 0x1F, 0x7F: "\x1B" for ESC,
// "\x0D" for a CR), and the C1 controls both as UTF-8 (U+0080 to U+009F,
// C2 80 to C2 9F: "\xC2\x9B" for U+009B) and as single bytes 0x80 to 0x9F
// outside a UTF-8 character (an 8-bit terminal's own).  A C2 that starts no
// character (the last byte of the text, or one before a byte that is no
// continuation) is escaped too, since what is written after it could make
// it the lead of a C1 control.  Every other byte from 0x80 (UTF-8, 8-bit
// names) stays.  Stops
// before a character or byte whose form does not fit in capacity, never
// inside a UTF-8 character.  Returns the bytes written, no NUL added;
// *consumed, unless null, is how many bytes of text they show.
size_t EscapeControlBytes(const char* text, size_t length, char* out, size_t capacity,
                          KeptControls keep, size_t* consumed);

}  // namespace tarnwick

#endif
