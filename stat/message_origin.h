// Which input line the message being printed is about.
//
// The loaders say, line by line, which physical line of which file they are
// converting, and the checks say which stored team or player they are
// looking at; both before they print.  The exporter itself prints without
// it; a tool that takes the messages through a message sink (console.h)
// reads it to put FILE:LINE in front of each one.  Keeping it up to date is a
// store per input line, so it costs the exporter nothing it would notice.
#ifndef TARNWICK_MESSAGE_ORIGIN_H
#define TARNWICK_MESSAGE_ORIGIN_H

#include <cstdint>

namespace tarnwick {

enum class InputFile : uint8_t { kNone, kPlayers, kTeams };

struct MessageOrigin {
    InputFile file;  // the input the message is about; kNone: no input, or the run as a whole
    int64_t line;    // its 1-based physical line; 0: the file as a whole
    bool loading;    // the line is the one being converted, so its text is at hand
};

inline MessageOrigin message_origin;

// A message about no input line.
inline void ClearMessageOrigin() {
    message_origin = {InputFile::kNone, 0, false};
}

}  // namespace tarnwick

#endif
