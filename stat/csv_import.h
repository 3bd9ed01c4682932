// Reading the two quoted CSV files into the league store.
//
// Both files follow the same strict line rules.  A line is split at commas
// the way strtok splits it: a run of commas is one separator, commas at the
// start make no field, and the line end stays in the last field.  Each field
// then loses its first and last character, whatever they are, which removes
// the quotes around it (and, for the last field, the opening quote and the
// line end).  Conversions follow the scanf conversions %d, %f and %s, with
// the exact rules written beside each function below.
#ifndef TARNWICK_CSV_IMPORT_H
#define TARNWICK_CSV_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

inline constexpr int kPlayerFields = 63;
inline constexpr int kTeamFields = 38;
inline constexpr size_t kTeamWordMax = 15;

// The text of a line up to its first NUL, which ends it for splitting.
std::string_view LineText(std::string_view line);

// Takes the next field off the front of rest; false when none is left.
bool NextField(std::string_view* rest, std::string_view* field);

// A field without its first and last character.
std::string_view FieldText(std::string_view field);

// Optional sign and decimal digits after leading white space, accumulated
// modulo 2^32 and read as a signed 32-bit value; 0 when there is no digit.
int32_t ConvertInteger(std::string_view text);

// The longest decimal prefix after leading white space,
//   [+|-] (digits ["." digits] | "." digits) [(e|E) [+|-] digits],
// rounded correctly to single precision; 0.0 when nothing matches.
float ConvertReal(std::string_view text);

// The characters after leading white space up to the next white space.
std::string_view ConvertWord(std::string_view text);

// Copies text into a zero-filled field of width bytes, NUL included.  Text
// too long for the field is cut to fit, with a warning naming the column.
void ConvertText(std::string_view text, char* field, size_t width, int column);

// Loaders: 1 when the file was read to its end, 0 when it cannot be opened
// or reading it fails.
int LoadPlayers(const char* path);
int LoadTeams(const char* path);

}  // namespace tarnwick

#endif
