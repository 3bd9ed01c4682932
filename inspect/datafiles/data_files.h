// Reading the game data files back: opening them, telling a well-formed file
// from a bad one, and decoding their little-endian bytes into records.
//
// A player data file is a headerless run of 200-byte records; a team data
// file is exactly 4381 bytes.  A file is bad when its size is wrong or one of
// its text fields has no NUL within its width; every other oddity is the
// business of the round-trip checks, not of the reader.
#ifndef TARNWICK_INSPECT_DATA_FILES_H
#define TARNWICK_INSPECT_DATA_FILES_H

#include <cstddef>
#include <cstdint>

#include "platform.h"
#include "player_record.h"
#include "team_record.h"

namespace tarnwick::inspect {

// Little-endian two's complement values at the start of bytes.
int16_t GetInt16(const uint8_t* bytes);
int32_t GetInt32(const uint8_t* bytes);
float GetFloat(const uint8_t* bytes);

// Every member of the record from its file bytes, reserved bytes included,
// as the record's member table lays them out.
void DecodePlayerRecord(const uint8_t bytes[kPlayerRecordSize], PlayerRecord* record);
void DecodeTeamFile(const uint8_t bytes[kTeamFileSize], TeamRecord* record);

// The first text field without a NUL within its width, or null.
const RecordMember* FindUnterminatedPlayerText(const uint8_t bytes[kPlayerRecordSize]);
const RecordMember* FindUnterminatedTeamText(const uint8_t bytes[kTeamFileSize]);

// A player data file read a block of records at a time.
struct PlayerFileReader {
    NativeFile file;   // kNoFile when closed
    const char* path;  // for messages
    int64_t size;      // in bytes
    int64_t records;   // size / 200
    int64_t next;      // number of the next record, from 0
    size_t held;       // records in block
    size_t used;       // records of block already handed out
    uint8_t block[64 * kPlayerRecordSize];
};

// Opens the file and checks its size; on failure prints why on standard
// error and returns false.
bool OpenPlayerFile(PlayerFileReader& reader, const char* path);

// The next record's bytes; false at the end or on a read error (reported,
// with *failed set).
bool ReadPlayerBytes(PlayerFileReader& reader, const uint8_t** bytes, bool* failed);

// Starts again from the first record; false (reported) on failure.
bool RewindPlayerFile(PlayerFileReader& reader);

void ClosePlayerFile(PlayerFileReader& reader);

// Reports on standard error a text field of the record just read that has
// no NUL within its width; false when there is one.
bool CheckPlayerTexts(const PlayerFileReader& reader, const uint8_t bytes[kPlayerRecordSize]);

// Reads a whole team data file; on a missing file, a read error or a wrong
// size prints why on standard error and returns false.
bool ReadTeamFile(const char* path, uint8_t bytes[kTeamFileSize]);

// Checks a whole player or team data file for the faults that make it bad,
// reporting each; false when there is one.  The file is read with reader,
// or into bytes.
bool CheckPlayerFile(PlayerFileReader& reader, const char* path);
bool CheckTeamFile(const char* path, uint8_t bytes[kTeamFileSize]);

// A file of an export folder: dir, a separator and name, in out (kPathMax).
void JoinPath(const char* dir, const char* name, char* out);

// The team data file of team t in an export folder, in path (kPathMax), and
// whether it is there; a missing one is not an error, since a team without a
// team.csv line gets no file.
bool FindTeamFile(const char* dir, int t, char* path);

}  // namespace tarnwick::inspect

#endif
