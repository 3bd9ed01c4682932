// tarnwick-export: turns player.csv and team.csv in the current folder into
// the game's data files.  Arguments are ignored.
#include "export_run.h"
#include "platform.h"

int main() {
    tarnwick::PrepareStandardStreams();
    // A failed run's -1 reaches a POSIX parent as the byte 255; Windows
    // would pass all 32 bits on, so both give the byte.
    return tarnwick::RunExport() & 0xFF;
}
