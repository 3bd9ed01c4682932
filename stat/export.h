// Writing the game data files: the player data file and one file per team.
//
// The writers write each data file beside its name and flush it; the files
// replace the previous ones all together, once all are written, so a failed
// run leaves the previous league whole.
#ifndef TARNWICK_EXPORT_H
#define TARNWICK_EXPORT_H

#include <cstdint>

#include "player_database.h"
#include "player_record.h"
#include "team_record.h"

namespace tarnwick {

// Puts a record into its file bytes, multi-byte fields little-endian.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t out[kPlayerRecordSize]);
void EncodeTeamFile(const TeamRecord& record, uint8_t out[kTeamFileSize]);

// The player data file's name.
inline constexpr const char* kPlayerDataFileName = "tarnwickplyr.dat";

// The writers write into folder: null or "" for the current folder.  Their
// messages name the files by their names alone, as the user knows them.

// Every team player, teams in index order, into the file name.  True when
// written.
bool SavePlayerFile(const char* name, const char* folder = nullptr);

// One file per loaded team.  True when all are written, false at the first
// failure.
bool SaveTeamFiles(const char* folder = nullptr);

// Puts every data file written so far in place.  True when done; false when
// one could not be, reported as a failure to write it, with the previous
// files put back; *put_back (when given) false when one of them could not
// be, as PlaceOutputFiles says.
bool PlaceDataFiles(bool* put_back = nullptr);

// Removes the data files written so far without putting them in place.
void AbandonDataFiles();

// The names of the files the writers write, for RemoveLeftoverTempFiles:
// the player data file's and every team's.
inline constexpr int kDataFileNameCount = 1 + kTeamCount;
const char* const* DataFileNames();

// Makes the data files put in place so far durable, so that a power cut
// cannot bring back the files they replaced.  True when done; false when that
// failed, which is reported as a failure to write the last file put in place
// in the folder concerned when report is set.
bool SyncDataFiles(bool report);

}  // namespace tarnwick

#endif
