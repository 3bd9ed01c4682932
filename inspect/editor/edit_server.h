// The edit command: the league editor served to the browser on this
// machine, over HTTP on the loopback address, with a JSON API that the
// built-in page uses and other tools may use too (docs/editor.md).
//
// Every request must come with a Host header naming the loopback address
// and the port, and no Origin but the page's own; every request but a GET
// of the page's own built-in files must carry the session's token in the
// X-Tarnwick-Token header (never a cookie).  Anything else is refused with
// 403 before it is looked at.  Requests are served one
// at a time, so that a save or an export never sees half an edit.  Nothing
// from a request names a file: the server serves its built-in page and
// reads and writes the folder's player.csv and team.csv (and their .bak),
// nothing else.
#ifndef TARNWICK_INSPECT_EDIT_SERVER_H
#define TARNWICK_INSPECT_EDIT_SERVER_H

#include <memory>
#include <string>

#include "build/history.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {

struct EditServer;

// Loads the league of folder (null: the current folder; either way the
// server opens its files by their paths, never making it the current one)
// and binds 127.0.0.1:port (0: a free port the system picks); null with
// *error saying why it cannot.  sets_kept: --keep-history's number, which
// every Export and restore from the editor keeps, or kNoSetsKeptGiven.
std::unique_ptr<EditServer, void (*)(EditServer*)> StartEditServer(
    const char* folder, int port, const Charset* text_set, std::string* error,
    int sets_kept = kNoSetsKeptGiven);

// The address to open: http://127.0.0.1:PORT/?token=TOKEN.
std::string EditServerAddress(const EditServer& server);

// The page that the browser is started on: it forwards to the editor with
// the token in the address's fragment, http://127.0.0.1:PORT/#token=TOKEN.
std::string EditLaunchPage(const EditServer& server);

// Serves requests until the page's Quit or StopEditServer.
void ServeEditRequests(EditServer& server);

// Makes ServeEditRequests return; safe from another thread.
void StopEditServer(EditServer& server);

// The edit command: prints the address, opens the browser unless told not
// to (on the launch page, written to a private file that is removed when
// the editor ends), and serves until Quit or Ctrl-C.  The exit status.
int RunEdit(const char* folder, int port, bool open_browser, const Charset* text_set,
            int sets_kept);

}  // namespace tarnwick::inspect

#endif
