// The export run: the fixed order of phases from loading to writing.
#ifndef TARNWICK_EXPORT_RUN_H
#define TARNWICK_EXPORT_RUN_H

namespace tarnwick {

// The two input files, read from the current folder.
inline constexpr const char* kPlayerInputName = "player.csv";
inline constexpr const char* kTeamInputName = "team.csv";

// Sum of the counted consistency checks, run in their fixed order.
int CheckDatabase();

// The line that sums up the checks, from CheckDatabase's total.
void PrintConsistencySummary(int total);

// One whole export in the current folder; 0 on success, -1 when a file
// cannot be opened, read or written.  Flushes the console before it returns.
int RunExport();

}  // namespace tarnwick

#endif
