// Generated leagues for the tests that compare two ways of doing one thing
// (the inspector's round trip, the loaders against the reference loader).
#ifndef TARNWICK_TEST_SUPPORT_GENERATED_LEAGUE_H
#define TARNWICK_TEST_SUPPORT_GENERATED_LEAGUE_H

#include <cstdint>

#include "league.h"

namespace tarnwick::test {

// A league with teams of 0 to 27 exported players in shuffled file order,
// free agents, dropped lines, teams with too many pitchers, and missing,
// repeated and unknown team lines; the same for the same seed.
League GenerateLeague(uint64_t seed);

}  // namespace tarnwick::test

#endif
