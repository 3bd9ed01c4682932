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

#include <string>

#include "build/history.h"
#include "datafiles/changes.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {

struct CheckCapture;

// What build says of what it changes, and whether it writes.  Before it
// writes, build compares the set it is about to write with the data files in
// the folder, when there are any, and says the account (FormatAccount) after
// the findings, then the values a spreadsheet spoiled, as warnings.
struct BuildAccount {
    bool list_changes = false;         // --changes: each change as diff says it, after the account
    bool dry_run = false;              // --dry-run: everything but writing
    int sets_kept = kDefaultSetsKept;  // --keep-history: the replaced sets the history keeps
    Changes changes;                   // the comparison, empty when the folder had no data files
    bool compared = false;             // the folder had data files, and they were compared
    // The folder's data files hold byte for byte the set about to be written
    // (a stale team file that is pruned counts as a difference): writing
    // replaces nothing, and no set goes into the history.
    bool same_bytes = false;
    // The account as said; empty when the folder had no data files, why not
    // when they could not be read.
    std::string text;
    bool would_write = false;  // the files are (dry run: would be) written
    // check of a workbook: its sheets read and checked as a build reads
    // them, and no more: no account, nothing written, the folder shared.
    bool check_only = false;
    // normalize of a workbook: its sheets read as a build reads them and
    // written in the strict form as player.csv and team.csv in this folder,
    // and no more; null for a build.
    const char* normalize_to = nullptr;
};

// Builds the data files of folder (null: the current folder).  delimiter:
// the inputs' field delimiter, or 0 to find it in each; force: write even
// when findings stop the build; prune: remove the stale team files;
// text_set: the 8-bit set the game stores, which the UTF-8 inputs are
// converted to before anything else (null: their bytes as they are).  0 when
// the files are written, 1 when stopped or a file failed.
// list_changes, dry_run, sets_kept: as BuildAccount's; a dry run's status is
// 0 when it would write, 1 when it would not.
int RunBuild(const char* folder, char delimiter, bool force, bool prune,
             const Charset* text_set = nullptr, bool list_changes = false, bool dry_run = false,
             int sets_kept = kDefaultSetsKept);

// RunBuild on folder (null: the current folder), its text going to capture
// (check.h; null: standard output), standard output left as it is.  No
// folder is ever made the current one: the files are opened by their paths
// in folder, and named in what is said by their names alone.  account, when
// given, says what to list and whether to write, and gets the comparison.
int BuildFolder(const char* folder, char delimiter, bool force, bool prune, const Charset* text_set,
                const CheckCapture* capture = nullptr, BuildAccount* account = nullptr);

// Whether path names a workbook file (FILE.xlsx that is no folder), which
// check reads as build does rather than as a league folder.
bool NamesWorkbookFile(const char* path);

// check of the workbook at path: its sheets read as build reads them, the
// exporter's messages and the editor's findings said at their cells; 0 when
// the only message is the consistency summary and no finding is a stop.
int RunWorkbookCheck(const char* path, const Charset* text_set);

// normalize of the workbook at path: player.csv and team.csv in the strict
// form written in the folder out, from its sheets read as build reads them;
// nothing is written when a finding of the reading stops.  The exit status.
int RunWorkbookNormalize(const char* path, const char* out, const Charset* text_set);

}  // namespace tarnwick::inspect

#endif
