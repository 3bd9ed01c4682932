// The built editor run as a child process, for the tests that open a league
// folder with it: started on a folder, its address and token read from its
// first line, asked to quit through its API, waited for.
#ifndef TARNWICK_TEST_RELIABILITY_EDITOR_RUNS_H
#define TARNWICK_TEST_RELIABILITY_EDITOR_RUNS_H

#include <httplib.h>
#include <sys/types.h>

#include <string>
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

}  // namespace tarnwick::test

#endif
