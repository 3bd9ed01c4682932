// tarnwick-export: turns player.csv and team.csv in the current folder into
// the game's data files.  Arguments are ignored.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "export_run.h"

namespace {

// A descriptor 0 to 2 left closed by whoever started the tool would be
// handed to the next file opened, and console text could then land in a
// data file; point any closed one at /dev/null first.
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}

}  // namespace

int main() {
    OpenStandardDescriptors();
    return tarnwick::RunExport();
}
