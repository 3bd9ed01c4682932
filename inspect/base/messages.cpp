// The inspector's output, escaped on the way to a terminal.
#include "base/messages.h"

#include <cerrno>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console.h"

namespace tarnwick::inspect {

namespace {

constexpr bool EntriesAreInPlace() {
    for (size_t i = 0; i < kInspectMessages.size(); ++i) {
        if (static_cast<size_t>(kInspectMessages[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(EntriesAreInPlace(), "each entry sits at the index of its identifier");

// A line is printed with its line end, a reported message or a part without.
constexpr bool LineEndsFitTheForms() {
    for (const InspectMessageEntry& entry : kInspectMessages) {
        std::string_view format = entry.format;
        size_t end = format.find('\n');
        bool line = entry.form == MessageForm::kLine;
        if (line ? end != format.size() - 1 : end != std::string_view::npos) {
            return false;
        }
    }
    return true;
}
static_assert(LineEndsFitTheForms(), "a line ends in its one line end; other forms hold none");

// Each text measured once, so that the compiler's step limit holds however
// many entries the catalogue grows to.
constexpr bool NoTextTwice() {
    std::array<std::string_view, kInspectMessages.size()> texts{};
    for (size_t i = 0; i < kInspectMessages.size(); ++i) {
        texts[i] = kInspectMessages[i].format;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[i] == texts[j]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(NoTextTwice(), "one entry per text");

// The directive check itself: it takes what the catalogue's formats hold and
// refuses a wrong type, a missing argument and one too many.
constexpr DirectiveType kTextNumber[] = {DirectiveType::kText, DirectiveType::kInt};
constexpr DirectiveType kPrecisionText[] = {DirectiveType::kInt, DirectiveType::kText};
static_assert(FormatTakes("%s: %d%%", kTextNumber, 2));
static_assert(FormatTakes("%.*s", kPrecisionText, 2));
static_assert(!FormatTakes("%d: %s", kTextNumber, 2));
static_assert(!FormatTakes("%s: %d %d", kTextNumber, 2));
static_assert(!FormatTakes("%s", kTextNumber, 2));
static_assert(!FormatTakes("%.*s", kTextNumber + 1, 1));
static_assert(!FormatTakes("%lld", kTextNumber + 1, 1));

// Formats into a buffer of its own, or one allocated for a longer text, and
// writes the result to stream.
void PrintShown(std::FILE* stream, bool terminal, const char* format, va_list args) {
    char text[4096];
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && static_cast<size_t>(length) < sizeof text) {
        WriteShown(stream, terminal, text, static_cast<size_t>(length));
    } else if (length >= 0) {
        char* longer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        if (longer != nullptr) {
            std::vsnprintf(longer, static_cast<size_t>(length) + 1, format, again);
            WriteShown(stream, terminal, longer, static_cast<size_t>(length));
            std::free(longer);
        } else {
            WriteShown(stream, terminal, text, sizeof text - 1);
        }
    }
    va_end(again);
}

}  // namespace

void WriteShown(std::FILE* stream, bool terminal, const char* text, size_t length) {
    if (!terminal) {
        std::fwrite(text, 1, length, stream);
        return;
    }
    char shown[4096];
    while (length > 0) {
        size_t consumed = 0;
        size_t n = EscapeControlBytes(text, length, shown, sizeof shown,
                                      KeptControls::kTabAndLineFeed, &consumed);
        std::fwrite(shown, 1, n, stream);
        text += consumed;
        length -= consumed;
    }
}

bool StandardOutputIsTerminal() {
    return IsTerminal(StandardOutput());
}

bool StandardErrorIsTerminal() {
    return IsTerminal(StandardError());
}

void WriteOut(const char* text, size_t length) {
    WriteShown(stdout, StandardOutputIsTerminal(), text, length);
}

void PrintOut(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintShown(stdout, StandardOutputIsTerminal(), format, args);
    va_end(args);
}

void WriteError(std::string_view text) {
    // Standard output may be a pipe that is read later; keep the two streams
    // in the order the lines were produced when both go to one terminal.
    std::fflush(stdout);
    WriteShown(stderr, StandardErrorIsTerminal(), text.data(), text.size());
}

void ReportComposed(std::string_view text) {
    std::fflush(stdout);
    const bool terminal = StandardErrorIsTerminal();
    WriteShown(stderr, terminal, kToolName, std::strlen(kToolName));
    WriteShown(stderr, terminal, ": ", 2);
    WriteShown(stderr, terminal, text.data(), text.size());
    WriteShown(stderr, terminal, "\n", 1);
}

void ReportEntry(const InspectMessageEntry* entry, ...) {
    std::fflush(stdout);
    const bool terminal = StandardErrorIsTerminal();
    const bool reported = entry->form == MessageForm::kReported;
    if (reported) {
        WriteShown(stderr, terminal, kToolName, std::strlen(kToolName));
        WriteShown(stderr, terminal, ": ", 2);
    }
    va_list args;
    va_start(args, entry);
    PrintShown(stderr, terminal, entry->format, args);
    va_end(args);
    if (reported) {
        WriteShown(stderr, terminal, "\n", 1);
    }
}

void AppendEntry(std::string* out, const InspectMessageEntry* entry, ...) {
    va_list args;
    va_start(args, entry);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, entry->format, args);
    if (length > 0) {
        size_t at = out->size();
        out->resize(at + static_cast<size_t>(length) + 1);
        std::vsnprintf(out->data() + at, static_cast<size_t>(length) + 1, entry->format, again);
        out->resize(at + static_cast<size_t>(length));
    }
    va_end(again);
    va_end(args);
}

void FormatEntry(char* out, size_t capacity, const InspectMessageEntry* entry, ...) {
    va_list args;
    va_start(args, entry);
    std::vsnprintf(out, capacity, entry->format, args);
    va_end(args);
}

const char* OpenFailureText(int error) {
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

}  // namespace tarnwick::inspect
