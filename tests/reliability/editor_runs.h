// The built editor run as a child process, for the tests that open a league
// folder with it: started on a folder, its address and token read from its
// first line, asked to quit through its API, waited for.
#ifndef TARNWICK_TEST_RELIABILITY_EDITOR_RUNS_H
#define TARNWICK_TEST_RELIABILITY_EDITOR_RUNS_H

#include <httplib.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// A running editor.
struct Editor {
    pid_t pid = -1;     // its process
    int port = 0;       // where it listens
    std::string token;  // its API's token
};

// Starts the editor on dir with env added, its standard error into
// err_path; false when it ends before it prints its address (editor->pid is
// set either way, to be waited for).
bool StartEditor(const std::string& dir, const std::vector<std::string>& env,
                 const std::string& err_path, Editor* editor);

// How the editor ended: the signal that killed it, 0 when it exited.
int WaitForEditor(const Editor& editor);

// A client of its API, the token sent with every request.
httplib::Client ClientOf(const Editor& editor);

void QuitEditor(const Editor& editor);

// Writes the sample league's player.csv and team.csv into dir; false when
// one could not be written.
bool WriteSampleLeague(const std::string& dir);

// The number the fault shim's log at log_path gives the first operation,
// from line from on, whose line holds what, once a line holding after has
// come (empty: from the start); 0 when there is none.
long FindLoggedOperation(const std::string& log_path, size_t from, std::string_view what,
                         std::string_view after = {});

}  // namespace tarnwick::test

#endif
