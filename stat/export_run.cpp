// The export run: banner, loads, checks, summary, writers, in this order.
// The first file failure ends the run with -1 and no further output.
#include "export_run.h"

#include "checks.h"
#include "console.h"
#include "csv_import.h"
#include "export.h"
#include "message_origin.h"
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
        Print("***Warning*** %d Database consistency errors\n", total);
    } else {
        Print("Consistency check ok\n");
    }
}

namespace {

int RunPhases() {
    Print("Tarnwick Player Database Exporter\n");
    Print("---------------------------------\n");
    ResetDatabase();
    if (!LoadPlayers(kPlayerFileName) || !LoadTeams(kTeamFileName)) {
        return -1;
    }
    LinkRosters();
    PrintConsistencySummary(CheckDatabase());
    bool written = SavePlayerFile("tarnwickplyr.dat") && SaveTeamFiles();
    // The files put in place before a failure stay, so they are made durable
    // too; a run that has failed reports nothing more.
    if (!SyncDataFiles(written) || !written) {
        return -1;
    }
    Print("Sucess!\n");
    return 0;
}

}  // namespace

int RunExport() {
    int status = RunPhases();
    FlushConsole();
    return status;
}

}  // namespace tarnwick
