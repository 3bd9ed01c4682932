// tarnwick-export: turns player.csv and team.csv in the current folder into
// the game's data files.  Arguments are ignored.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "export_run.h"
#include "platform.h"

namespace {

// Messages that did not reach standard output (a full disk, a reader that
// went away) fail the run, whatever became of the data files: said once on
// standard error, which is all that is left to say it on.
int ReportLostMessages(int status) {
    int error = tarnwick::ConsoleWriteError();
    if (error == 0) {
        return status;
    }
    char line[256];
    int n = std::snprintf(line, sizeof line,
                          "tarnwick-export: cannot write the messages to standard output: %s\n",
                          std::strerror(error));
    if (n > 0) {
        tarnwick::WriteStandardError(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    }
    return -1;
}

}  // namespace

int main() {
    tarnwick::PrepareStandardStreams();
    int status = ReportLostMessages(tarnwick::RunExport());
    // A failed run's -1 reaches a POSIX parent as the byte 255; Windows
    // would pass all 32 bits on, so both give the byte.
    return status & 0xFF;
}
