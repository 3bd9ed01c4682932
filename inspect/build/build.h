// The build command: a league folder's player.csv and team.csv, in any form
// that normalize reads, turned into the game data files in one step.
//
// Both inputs are put in the strict form by normalize's writer: player.csv
// window by window into a hidden temporary file of the folder, so that
// memory does not grow with it, team.csv in memory; the input files are
// never rewritten.  The exporter's loaders and checks then run on those
// bytes behind check's message sink, so
// that build prints what check prints, each message at the line of the file
// as the user has it.  A finding that stops the build (a record normalize
// refuses, a wrong field count) leaves every file in the folder as it was,
// unless forced; otherwise the exporter's own writers write the data files,
// byte for byte as tarnwick-export writes them from the strict form, with
// its lock, safe replace and folder sync, and a short summary follows.
#ifndef TARNWICK_INSPECT_BUILD_H
#define TARNWICK_INSPECT_BUILD_H

#include "build/history.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {

struct CheckCapture;

// Builds the data files of folder (null: the current folder).  delimiter:
// the inputs' field delimiter, or 0 to find it in each; force: write even
// when findings stop the build; prune: remove the stale team files;
// text_set: the 8-bit set the game stores, which the UTF-8 inputs are
// converted to before anything else (null: their bytes as they are);
// sets_kept: the sets of replaced data files the folder's history keeps
// (history.h).  0 when the files are written, 1 when stopped or a file
// failed.
int RunBuild(const char* folder, char delimiter, bool force, bool prune,
             const Charset* text_set = nullptr, int sets_kept = kDefaultSetsKept);

// RunBuild on folder (null: the current folder), its text going to capture
// (check.h; null: standard output), standard output left as it is.  No
// folder is ever made the current one: the files are opened by their paths
// in folder, and named in what is said by their names alone.
int BuildFolder(const char* folder, char delimiter, bool force, bool prune, const Charset* text_set,
                const CheckCapture* capture = nullptr, int sets_kept = kDefaultSetsKept);

}  // namespace tarnwick::inspect

#endif
