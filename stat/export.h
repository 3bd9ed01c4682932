// Writing the game data files: the player data file and one file per team.
//
// Each data file is replaced only once it is complete, so a failed run
// leaves every file either as it was or fully written.
#ifndef TARNWICK_EXPORT_H
#define TARNWICK_EXPORT_H

#include <cstdint>

#include "player_record.h"
#include "team_record.h"

namespace tarnwick {

// Puts a record into its file bytes, multi-byte fields little-endian.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t out[kPlayerRecordSize]);
void EncodeTeamFile(const TeamRecord& record, uint8_t out[kTeamFileSize]);

// Every team player, teams in index order.  1 when written, 0 on failure.
int SavePlayerFile(const char* path);

// One file per loaded team.  1 when all are written, 0 at the first failure.
int SaveTeamFiles();

// Makes the data files put in place so far durable, so that a power cut
// cannot bring back the files they replaced.  1 when done; 0 when that
// failed, which is reported as a failure to write the last file put in place
// in the folder concerned when report is set.
int SyncDataFiles(bool report);

}  // namespace tarnwick

#endif
