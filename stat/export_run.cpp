// The export run: banner, loads, checks, summary, writers, in this order.
// The first file failure ends the run with -1 and no further output.
#include "export_run.h"

#include "checks.h"
#include "console.h"
#include "csv_import.h"
#include "export.h"
#include "message_origin.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick {

int CheckDatabase() {
    int total = CheckTeamPlayers();
    total += CheckDuplicateID();
    total += ValidatePlayers();
    return total;
}

void PrintConsistencySummary(int total) {
    ClearMessageOrigin();
    if (total > 0) {
        Print(MessageId::kConsistencyErrors, total);
    } else {
        Print(MessageId::kConsistencyOk);
    }
}

namespace {

// The phases after the lock is taken; false when the run has failed.
bool LoadCheckAndWrite() {
    if (!LoadPlayers(kPlayerInputName) || !LoadTeams(kTeamInputName)) {
        return false;
    }
    LinkRosters();
    PrintConsistencySummary(CheckDatabase());
    if (!SavePlayerFile(kPlayerDataFileName) || !SaveTeamFiles()) {
        AbandonDataFiles();
        return false;
    }
    bool placed = PlaceDataFiles();
    // A failed move puts the previous files back, which is made durable as
    // well; a run that has failed reports nothing more.
    return SyncDataFiles(placed) && placed;
}

int RunPhases() {
    Print(MessageId::kBanner);
    Print(MessageId::kBannerRule);
    ResetDatabase();
    // One run at a time in a folder: a second waits here, and the lock holds
    // from the first read of an input to the last flush of the folder.  A
    // folder that cannot be locked is exported all the same.
    FolderLock lock;
    if (LockFolder(lock, ".", false)) {
        RemoveLeftoverTempFiles(DataFileNames(), kDataFileNameCount);
    }
    bool done = LoadCheckAndWrite();
    UnlockFolder(lock);
    if (!done) {
        return -1;
    }
    Print(MessageId::kSuccess);
    return 0;
}

}  // namespace

int RunExport() {
    int status = RunPhases();
    FlushConsole();
    return status;
}

}  // namespace tarnwick
