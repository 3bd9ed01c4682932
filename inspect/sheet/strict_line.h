// The strict-line scan: whether a line is already in the exporter's strict
// form, so that normalize can take it whole.
//
// A line is in the strict form when it opens and closes with a double quote,
// every comma in it stands between two quotes and no two commas share a
// quote; its first and last fields are then at least two characters long.
// Such a line reads the same to the exporter and to normalize: fields split
// at its commas, each without its outer quotes.
//
// The scan looks at 64 bytes at a time for quotes, commas, line ends and the
// bytes no field may hold, with the kernel of kernel_dispatch.h.  Its plain
// form, a byte at a time, stays beside the SSE2 and AVX2 forms; the tests
// and fuzz_normalize hold each to it.
#ifndef TARNWICK_INSPECT_STRICT_LINE_H
#define TARNWICK_INSPECT_STRICT_LINE_H

#include <cstddef>

namespace tarnwick::inspect {

// The byte that ends the file for tarnwick-export's reader.
inline constexpr char kCtrlZ = 0x1A;

// The first line of some bytes, and whether it is in the strict form.
struct StrictLineShape {
    bool ended;     // a CR or LF ends it within the bytes looked at
    size_t length;  // its bytes before the line end
    bool strict;    // in the strict form
    bool bad;       // holds a NUL or a Ctrl-Z byte
    int fields;     // commas plus one, when strict
};

// The first line of the size bytes at data, scanned with the active kernel.
StrictLineShape ScanStrictLine(const char* data, size_t size);

}  // namespace tarnwick::inspect

#endif
