// The catalogue's entries checked at compile time: each in its place, each
// format one line of %s and %d directives that match its argument list, and
// no text twice.
#include "message_catalogue.h"

#include <string_view>

namespace tarnwick {

namespace {

constexpr bool EntriesAreInPlace() {
    for (size_t i = 0; i < kMessageCount; ++i) {
        if (static_cast<size_t>(kMessages[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(EntriesAreInPlace(), "each entry sits at the index of its identifier");

// The directive's kind, or kNone for one that the formatter does not take.
constexpr ArgumentKind DirectiveKind(char directive, ArgumentKind wanted) {
    if (directive == 'd') {
        return ArgumentKind::kNumber;
    }
    if (directive == 's') {
        return wanted == ArgumentKind::kTeam ? ArgumentKind::kTeam : ArgumentKind::kText;
    }
    return ArgumentKind::kNone;
}

constexpr bool FormatFitsArguments(const MessageEntry& entry) {
    std::string_view format = entry.format;
    if (format.empty() || format.find('\n') != format.size() - 1) {
        return false;  // one line, ending in its line feed
    }
    const int count = ArgumentCountOf(entry.id);
    for (int i = count; i < kMaxMessageArguments; ++i) {
        if (entry.arguments[i] != ArgumentRole::kNone) {
            return false;  // no argument after a kNone
        }
    }
    int directives = 0;
    for (size_t at = format.find('%'); at != std::string_view::npos;
         at = format.find('%', at + 2)) {
        if (directives == count) {
            return false;
        }
        ArgumentKind wanted = KindOf(entry.arguments[directives]);
        if (DirectiveKind(format[at + 1], wanted) != wanted) {
            return false;
        }
        ++directives;
    }
    return directives == count;
}

constexpr bool FormatsFitTheirArguments() {
    for (const MessageEntry& entry : kMessages) {
        if (!FormatFitsArguments(entry)) {
            return false;
        }
    }
    return true;
}
static_assert(FormatsFitTheirArguments(),
              "each format is one line whose %s and %d directives match its arguments");

constexpr bool NoTextTwice() {
    for (size_t i = 0; i < kMessageCount; ++i) {
        for (size_t j = i + 1; j < kMessageCount; ++j) {
            if (std::string_view(kMessages[i].format) == std::string_view(kMessages[j].format)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(NoTextTwice(), "one entry per text");

}  // namespace

}  // namespace tarnwick
