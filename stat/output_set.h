// Writing a set of output files so that a failure leaves the set as it was:
// each regular file (or missing one) of the set is written to a temporary
// file beside its name and flushed to disk (FinishOutputFile); once every
// file of the set is finished, PlaceOutputFiles moves them onto their
// names, and puts back the files already replaced when one move fails.  A
// move is durable once the folder's record of it is on disk too: the
// folders that files were moved into are flushed together by
// SyncOutputFolders, once per run (a folder flush costs about as much as a
// file's, and a run moves its 31 files into one folder).
//
// This is the policy, written once; the system calls it stands on (opening
// a file for writing, a flush, a move, a second name for a replaced file,
// a folder's flush, the interruption handler's table of temporary files)
// are the platform layer's (platform.h).
//
// Files are named by a folder and a name in it: null or "" for the folder
// is the current one.  The name alone is what messages show.
#ifndef TARNWICK_OUTPUT_SET_H
#define TARNWICK_OUTPUT_SET_H

#include "platform.h"

namespace tarnwick {

// Opens name in folder for writing; false when it cannot be opened for
// writing, and then nothing is left behind.  file.name is name, for
// messages.
bool OpenOutputFile(OutputFile& file, const char* folder, const char* name);

// OpenOutputFile for a path of the current folder.
inline bool OpenOutputFile(OutputFile& file, const char* path) {
    return OpenOutputFile(file, nullptr, path);
}

// Flushes and closes the file, ready to be placed; false on any failure, and
// then the temporary file is gone.  A file written in place is complete now.
bool FinishOutputFile(OutputFile& file);

// Moves finished files onto their names, in order.  False when one move
// fails: *failed is its index, the files moved before it are put back as
// they were (a file that was not there is removed again), and no temporary
// file is left.  Either way every file is closed and done with.  *put_back
// (when given) is false only when a file could not be put back, and the
// files on the names are then a mix of the old and the new.
bool PlaceOutputFiles(OutputFile* files, int count, int* failed, bool* put_back = nullptr);

// FinishOutputFile and PlaceOutputFiles for one file.
bool CommitOutputFile(OutputFile& file);

// Closes and removes the temporary file after a failure.
void AbandonOutputFile(OutputFile& file);

// Makes durable every move that PlaceOutputFiles has made since the last
// call.  False when a folder could not be flushed, with *failed the name
// (as given to OpenOutputFile) of the last file moved into it.
bool SyncOutputFolders(const char** failed);

}  // namespace tarnwick

#endif
