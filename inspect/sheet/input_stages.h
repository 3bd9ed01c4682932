// The stages of an input on its way to the exporter's loader, kept in
// temporary files of the league folder so that no stage is held whole: the
// input read once (so that a FIFO or a file that changes meanwhile is read
// again as the loader saw it), converted to the game's 8-bit set, put in the
// strict form.  check and build both read their inputs through them.
//
// A stage is written into a spill: a temporary file of the folder (the
// platform layer's, beside a name that is never written), which is read
// again while it is written.  Where the folder takes no such file (a folder
// without write permission; Windows, which shares no file being written),
// the stage is held in memory, and where it takes no more of one (a full
// disk, a file size limit), the stage goes on in memory from there; the
// bytes are the same either way.  Spills are removed when the command ends,
// also after a failure, and when it is interrupted; one that a killed
// command left is removed by the next build, which holds the folder alone.
//
// A stage is read in windows of kNormalizeWindow bytes through a Source,
// from a file or from bytes held in memory.
#ifndef TARNWICK_INSPECT_INPUT_STAGES_H
#define TARNWICK_INSPECT_INPUT_STAGES_H

#include <cstddef>

#include "output_set.h"
#include "platform.h"
#include "sheet/charset.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

// The names the spills are kept beside, one for each stage of each input.
inline constexpr const char* kPlayerCopySpillName = "player.csv.copy";
inline constexpr const char* kTeamCopySpillName = "team.csv.copy";
inline constexpr const char* kPlayerConvertedSpillName = "player.csv.converted";
inline constexpr const char* kTeamConvertedSpillName = "team.csv.converted";
inline constexpr const char* kPlayerStrictSpillName = "player.csv.strict";
inline constexpr const char* const kSpillNames[] = {
    kPlayerCopySpillName,    kTeamCopySpillName,     kPlayerConvertedSpillName,
    kTeamConvertedSpillName, kPlayerStrictSpillName,
};

// Bytes held in memory, grown as needed.
struct Bytes {
    char* data;       // allocated; null while empty
    size_t size;      // bytes held
    size_t capacity;  // bytes allocated
};

// Room for wanted bytes; false when memory ran out.
bool Reserve(Bytes& b, size_t wanted);

bool Append(Bytes& b, const char* data, size_t size);

void Release(Bytes& b);

// A stage's temporary file.
struct Spill {
    OutputFile file;  // written from the start; read again at file.temp
    bool open;        // file holds a temporary file
    size_t written;   // bytes written to it
};

// Makes the spill's temporary file beside name in folder (null: the
// current folder), and finds that it can be read while it is written; false
// when either fails, with nothing left behind, and then the stage is held
// in memory.  A file at the name itself (which would be the one followed)
// leaves the stage in memory too.
bool OpenSpill(Spill& spill, const char* folder, const char* name);

// Removes the spill's file, when it has one.
void CloseSpill(Spill& spill);

// Bytes for a stage: into its spill while it has one, else into memory.
// False when neither takes them, errno saying why.
bool KeepStageBytes(Spill& spill, Bytes& memory, const char* data, size_t size);

// A window for a stage read in pieces: kNormalizeWindow bytes, with room
// after them for the bytes that tell whether the first window is the whole
// input, or for a character cut at its end by the conversion, and the
// converter's NUL.
inline constexpr size_t kCutCharacterMax = 3;
inline constexpr size_t kStageWindowSize = kNormalizeWindow + kCutCharacterMax + 1;

// The file or the bytes being read into a window.
struct Source {
    char* window;      // kStageWindowSize bytes
    NativeFile file;   // kNoFile when none is open
    size_t used;       // bytes of the window held
    bool at_end;       // the file has no more
    const char* held;  // bytes read in place of a file, when a stage went on in memory
    size_t held_left;  // bytes of held not yet read
};

// Opens path for reading into the window, nothing read yet; false when it
// cannot be opened, errno saying why.
bool OpenSourceFile(Source& source, const char* path);

// Reads the size bytes at data into the window in place of a file.
void HoldSourceBytes(Source& source, const char* data, size_t size);

// Reads until the window holds size bytes or the input ends; false on a
// read error, errno saying why.
bool FillSource(Source& source, size_t size);

void CloseSource(Source& source);

// How a stage went.
enum class StageResult {
    kDone,        // written whole
    kReadFailed,  // its source could not be read (errno)
    kKeepFailed,  // neither the spill nor memory took it (errno)
};

// The rest of the source, its window read, into the stage as it is.
StageResult CopySource(Source& source, Spill& spill, Bytes& memory);

// The rest of the source, its first window read, from UTF-8 into c's
// 8-bit set (a byte order mark kept), into the stage; its lines stay where
// they were, and every character refused is told to c, as
// ConvertInputText tells them for the input held whole.
StageResult ConvertSource(Source& source, InputConversion& c, Spill& spill, Bytes& memory);

}  // namespace tarnwick::inspect

#endif
