// The column table's rules as the editor's page reads them: per column its
// kind, the values it stores as they are, its rating range and the rule a
// user is shown; what each roster slot takes; and the positions.  The page restates none
// of them.
#ifndef TARNWICK_INSPECT_EDITOR_RULES_H
#define TARNWICK_INSPECT_EDITOR_RULES_H

#include "editor/json_writer.h"

namespace tarnwick::inspect {

// Puts three members into the object being written:
// "columns": {"player": [COLUMN...], "team": [COLUMN...]}, "slots": [SLOT...],
// "positions": [POSITION...]
// COLUMN: {"name", "kind" (text, integer, real, team, export_flag,
//   not_stored), "lowest" and "highest" (its stored range, or null),
//   "rule", "width" (a text's bytes, or null), "decimals" (those a number
//   worked out by the editor is written with, or null for no number), "rating" ({"lowest",
//   "highest", "repaired"}, or null)}
// SLOT: {"column", "role" (catcher, fielder, any, bench, pitcher), "lowest"
//   and "highest" (the positions it takes, as typed, or null for any)
// POSITION: {"value" (as typed), "name" (pitcher, catcher, fielder),
//   "short" (how a roster shows it, or null for its value)}}
void PutColumnRules(JsonWriter& json);

}  // namespace tarnwick::inspect

#endif
