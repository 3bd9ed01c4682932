// Buffered standard output: a fixed buffer drained through the platform
// layer, escaped on the way to a terminal.
#include "console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "utf8.h"

namespace tarnwick {

namespace {

constexpr size_t kBufferSize = 1 << 16;
// Room for the longest message: a 4094-character text plus its wording.
constexpr size_t kLongestMessage = 8192;

char buffer[kBufferSize];
size_t used = 0;
NativeFile destination = StandardOutput();
MessageSink sink = nullptr;
void* sink_context = nullptr;  // handed to the sink

// Whether the destination is shown escaped: not asked yet, no or yes.
enum class Terminal { kUnknown, kNo, kYes };
Terminal terminal = Terminal::kUnknown;
// The errno of the destination's first failed write; 0 while none failed.
int write_error = 0;

// True for a byte below 0x80 that EscapeControlBytes shows escaped.
bool IsControlByte(unsigned char c, KeptControls keep) {
    if (c >= 0x20) {
        return c == 0x7F;
    }
    return keep != KeptControls::kTabAndLineFeed || (c != '\t' && c != '\n');
}

// How EscapeControlBytes shows the bytes at text: how many of them go
// together (a UTF-8 character is never cut), and whether they are escaped.
struct TextUnit {
    size_t size;   // bytes, 1 to 4
    bool escaped;  // each byte as \xHH
};

TextUnit NextUnit(const unsigned char* text, size_t length, KeptControls keep) {
    const unsigned char c = text[0];
    if (c < 0x80) {
        return {1, IsControlByte(c, keep)};
    }
    size_t n = WellFormedUtf8Length(text, length);
    if (keep == KeptControls::kEightBit) {
        return {n > 0 ? n : 1, false};
    }
    if (n == 2 && c == 0xC2) {
        return {2, text[1] <= 0x9F};  // U+0080 to U+009F, the C1 controls
    }
    if (n > 0) {
        return {n, false};
    }
    // A byte of no character: a C1 control of an 8-bit terminal, or a C2
    // that the bytes written after it could make the lead of one.
    return {1, c <= 0x9F || c == 0xC2};
}

// Writes the bytes with their control bytes escaped, a piece at a time.
bool WriteEscaped(const char* data, size_t size) {
    static char shown[kBufferSize];
    while (size > 0) {
        size_t taken = 0;
        size_t n = EscapeControlBytes(data, size, shown, sizeof shown,
                                      KeptControls::kTabAndLineFeed, &taken);
        if (!WriteConsoleBytes(destination, shown, n)) {
            return false;
        }
        data += taken;
        size -= taken;
    }
    return true;
}

}  // namespace

size_t EscapeControlBytes(const char* text, size_t length, char* out, size_t capacity,
                          KeptControls keep, size_t* consumed) {
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
        // Printable ASCII, most of any text, goes straight across.
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            if (written == capacity) {
                break;
            }
            out[written++] = static_cast<char>(bytes[i++]);
            continue;
        }
        const TextUnit unit = NextUnit(bytes + i, length - i, keep);
        const size_t width = unit.escaped ? unit.size * kEscapedByteWidth : unit.size;
        if (capacity - written < width) {
            break;
        }
        for (size_t k = 0; k < unit.size; ++k) {
            const unsigned char c = bytes[i + k];
            if (unit.escaped) {
                out[written++] = '\\';
                out[written++] = 'x';
                out[written++] = kHex[c >> 4];
                out[written++] = kHex[c & 0xF];
            } else {
                out[written++] = static_cast<char>(c);
            }
        }
        i += unit.size;
    }
    if (consumed != nullptr) {
        *consumed = i;
    }
    return written;
}

void FlushConsole() {
    // No standard output at all (a Windows program started without one) is
    // the null device of POSIX: nothing written, and nothing lost.
    if (used > 0 && write_error == 0 && destination != kNoFile) {
        if (terminal == Terminal::kUnknown) {
            terminal = IsTerminal(destination) ? Terminal::kYes : Terminal::kNo;
        }
        errno = 0;
        bool written = terminal == Terminal::kYes ? WriteEscaped(buffer, used)
                                                  : WriteConsoleBytes(destination, buffer, used);
        if (!written) {
            write_error = errno != 0 ? errno : EIO;
        }
    }
    used = 0;
}

void SetConsoleDescriptor(NativeFile file) {
    FlushConsole();
    destination = file;
    terminal = Terminal::kUnknown;
    write_error = 0;
}

int ConsoleWriteError() {
    return write_error;
}

void SetMessageSink(MessageSink message_sink, void* context) {
    FlushConsole();
    sink = message_sink;
    sink_context = context;
}

namespace {

// Appends as much of the n bytes at text as the buffer holds.  Most runs
// of a message are short, so up to 16 bytes go as two overlapping copies of
// fixed size, which read and write only inside the n bytes.
char* Append(char* out, const char* limit, const char* text, size_t n) {
    n = std::min(n, static_cast<size_t>(limit - out));
    if (n >= 8 && n <= 16) {
        std::memcpy(out, text, 8);
        std::memcpy(out + n - 8, text + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, text, 4);
        std::memcpy(out + n - 4, text + n - 4, 4);
    } else if (n > 0 && n < 4) {
        out[0] = text[0];
        out[n / 2] = text[n / 2];
        out[n - 1] = text[n - 1];
    } else {
        std::memcpy(out, text, n);
    }
    return out + n;
}

// A format taken apart when the program is compiled: the text runs between
// its directives, and the directives.
struct FormatShape {
    int directives;                          // directives in the format
    char directive[kMaxMessageArguments];    // 's' or 'd'
    uint16_t run[kMaxMessageArguments + 1];  // text before each directive, then after the last
};

constexpr FormatShape TakeApart(std::string_view format) {
    FormatShape shape = {};
    size_t at = 0;
    for (size_t percent; (percent = format.find('%', at)) != std::string_view::npos;) {
        shape.run[shape.directives] = static_cast<uint16_t>(percent - at);
        shape.directive[shape.directives++] = format[percent + 1];
        at = percent + 2;
    }
    shape.run[shape.directives] = static_cast<uint16_t>(format.size() - at);
    return shape;
}

constexpr std::array<FormatShape, kMessageCount> kShapes = [] {
    std::array<FormatShape, kMessageCount> shapes = {};
    for (size_t i = 0; i < kMessageCount; ++i) {
        shapes[i] = TakeApart(kMessages[i].format);
    }
    return shapes;
}();

char* AppendInteger(char* out, const char* limit, int value) {
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[12];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--first = '-';
    }
    return Append(out, limit, first, static_cast<size_t>(digits + sizeof digits - first));
}

// Formats the message straight into the buffer.
void Format(const char* format, const FormatShape& shape, const MessageArgument* arguments) {
    char* out = buffer + used;
    const char* limit = buffer + kBufferSize - 1;
    const char* f = format;
    for (int i = 0; i < shape.directives; ++i) {
        out = Append(out, limit, f, shape.run[i]);
        f += shape.run[i] + 2;
        if (shape.directive[i] == 's') {
            // Texts are mostly short names, copied as they are measured.
            for (const char* text = arguments[i].text; *text != '\0' && out < limit;) {
                *out++ = *text++;
            }
        } else {
            out = AppendInteger(out, limit, arguments[i].number);
        }
    }
    out = Append(out, limit, f, shape.run[shape.directives]);
    used = static_cast<size_t>(out - buffer);
}

}  // namespace

void PrintMessage(MessageId id, const MessageArgument* arguments) {
    if (kBufferSize - used < kLongestMessage) {
        FlushConsole();
    }
    const size_t start = used;
    const size_t index = static_cast<size_t>(id);
    const FormatShape& shape = kShapes[index];
    Format(kMessages[index].format, shape, arguments);
    if (sink != nullptr) {
        // Formatted in place, handed over, and taken back out.
        const size_t count = static_cast<size_t>(shape.directives);
        sink(sink_context, Message{id, std::span(arguments, count),
                                   std::string_view(buffer + start, used - start)});
        used = start;
    }
}

}  // namespace tarnwick
