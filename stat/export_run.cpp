// The export run: banner, loads, checks, summary, writers, in this order.
// The first file failure ends the run with -1 and no further output.
#include "export_run.h"

#include <csignal>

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
    if (!SavePlayerFile("tarnwickplyr.dat") || !SaveTeamFiles()) {
        return -1;
    }
    Print("Sucess!\n");
    return 0;
}

}  // namespace

int RunExport() {
    // A reader that goes away (a pipe on standard output, a FIFO as a data
    // file) must show as a failed write, not kill the run half-way with a
    // temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    int status = RunPhases();
    FlushConsole();
    return status;
}

}  // namespace tarnwick
