// The export run: banner, loads, checks, summary, writers, in this order.
// The first file failure ends the run with -1 and no further output.
#include "export_run.h"

#include "checks.h"
#include "console.h"
#include "csv_import.h"
#include "export.h"
#include "player_database.h"

namespace tarnwick {

int CheckDatabase() {
    int total = CheckTeamPlayers();
    total += CheckDuplicateID();
    total += ValidatePlayers();
    return total;
}

namespace {

int RunPhases() {
    Print("Tarnwick Player Database Exporter\n");
    Print("---------------------------------\n");
    ResetDatabase();
    if (!LoadPlayers("player.csv") || !LoadTeams("team.csv")) {
        return -1;
    }
    LinkRosters();
    int total = CheckDatabase();
    if (total > 0) {
        Print("***Warning*** %d Database consistency errors\n", total);
    } else {
        Print("Consistency check ok\n");
    }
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
