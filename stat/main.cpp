// tarnwick-export: turns player.csv and team.csv in the current folder into
// the game's data files.  Arguments are ignored.
#include "export_run.h"
#include "platform.h"

int main() {
    tarnwick::PrepareStandardStreams();
    return tarnwick::RunExport();
}
