// The editor as a child process: fork, the folder entered, the tool run.
#include "editor_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "files.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {

// Runs the inspector's edit command as a child process and talks to it over HTTP. StartEditor
// forks and fills an Editor from the first line the child prints; ClientOf builds clients from
// that port and token, QuitEditor posts through one, and WaitForEditor then reaps the process.
// FindLoggedOperation works apart from these, on a log file.
bool StartEditor(const std::string& dir, const std::vector<std::string>& env,
                 const std::string& err_path, Editor* editor) {
    int out[2];
    if (pipe(out) != 0) {
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            // _exit skips the exit handlers and the unflushed output that fork copied from the
            // test process.
            _exit(127);
        }
        for (const std::string& entry : env) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out[1], 1);
        dup2(err, 2);
        close(out[0]);
        execl(InspectorPath(), "tarnwick-inspect", "edit", "--no-browser", nullptr);
        _exit(127);
    }
    // While the parent held this write end, a child that died without printing would never give
    // end of file, and the read below would block.
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    editor->pid = pid;
    // A line ending in ":8123/?token=ab" gives port 8123, as atoi stops at the slash, and token
    // "ab".
    size_t colon = line.rfind(':');
    size_t token = line.find("token=");
    if (c != '\n' || colon == std::string::npos || token == std::string::npos) {
        return false;
    }
    editor->port = std::atoi(line.c_str() + colon + 1);
    editor->token = line.substr(token + 6);
    return true;
}

int WaitForEditor(const Editor& editor) {
    int status = 0;
    waitpid(editor.pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

httplib::Client ClientOf(const Editor& editor) {
    httplib::Client client("127.0.0.1", editor.port);
    client.set_default_headers({{"X-Tarnwick-Token", editor.token}});
    client.set_read_timeout(30, 0);
    return client;
}

void QuitEditor(const Editor& editor) {
    httplib::Client client = ClientOf(editor);
    client.Post("/api/quit", "", "application/json");
}

bool WriteSampleLeague(const std::string& dir) {
    return WriteFile(dir + "/player.csv", SamplePlayers()) &&
           WriteFile(dir + "/team.csv", SampleTeams());
}

long FindLoggedOperation(const std::string& log_path, size_t from, std::string_view what,
                         std::string_view after) {
    std::vector<std::string> lines = SplitLines(ReadFile(log_path));
    bool started = after.empty();
    for (size_t k = from; k < lines.size(); ++k) {
        // Updated before the test for what, so one line holding both texts counts.
        started = started || lines[k].find(after) != std::string::npos;
        if (started && lines[k].find(what) != std::string::npos) {
            return std::stol(lines[k]);
        }
    }
    return 0;
}

}  // namespace tarnwick::test
