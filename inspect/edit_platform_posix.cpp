// The edit command's system calls on POSIX systems.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <thread>

#include "edit_platform.h"

extern char** environ;

namespace tarnwick::inspect {

bool OpenInBrowser(const char* url) {
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(url), nullptr};
    // The opener's messages would land in the middle of the editor's lines,
    // and a text browser it falls back to must not take the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int failed = posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    // Some openers wait for the browser they start: the editor serves
    // meanwhile, and the opener is reaped whenever it ends.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

std::string CurrentFolderName() {
    char name[PATH_MAX];
    return getcwd(name, sizeof name) != nullptr ? std::string(name) : std::string(".");
}

}  // namespace tarnwick::inspect
