// The import as a straightforward program would write it: fgets, strtok and
// sscanf on each line of player.csv.  Kept only as the yardstick of the
// import benchmark; it is not the exporter and is not tested as one.
//
// It does the loader's work for every line (split, strip the quotes,
// convert each column with the scanf conversion the column asks for, the
// field-count and team messages, placing the record) and then stops.
//
// Usage: tarnwick-baseline [player.csv]
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "message_catalogue.h"

namespace {

using tarnwick::MessageId;

// The exporter's own texts, so that the two print the same bytes.
constexpr const char* FormatOf(MessageId id) {
    return tarnwick::EntryOf(id).format;
}

constexpr int kPlayerFields = 63;
constexpr int kTeamCount = 30;
constexpr int kTeamCapacity = 25;
constexpr int kUnassignedCapacity = 1000;

const char* const kTeams[kTeamCount] = {
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY",
};

// The player as the loader builds it, before it is packed into a record.
struct Player {
    char last_name[20];
    char first_name[12];
    char specific_name[9];
    char extra_name[18];
    char team[16];
    int32_t values[kPlayerFields];  // the integer columns
    float factor;                   // column 14
    float innings;                  // column 53
};

Player team_players[kTeamCount][kTeamCapacity];
int team_counts[kTeamCount];
Player unassigned[kUnassignedCapacity];
int unassigned_count;

void CopyText(char* to, size_t width, const char* text, int column) {
    std::strncpy(to, text, width - 1);
    to[width - 1] = '\0';
    if (std::strlen(text) > width - 1) {
        std::printf(FormatOf(MessageId::kTextTooLong), column, static_cast<int>(width - 1), to);
    }
}

void ConvertField(int column, const char* text, Player* p) {
    switch (column) {
        case 0:
            CopyText(p->last_name, sizeof p->last_name, text, column);
            break;
        case 1:
            CopyText(p->first_name, sizeof p->first_name, text, column);
            break;
        case 2:
            CopyText(p->specific_name, sizeof p->specific_name, text, column);
            break;
        case 3:
            CopyText(p->extra_name, sizeof p->extra_name, text, column);
            break;
        case 5:
            std::sscanf(text, "%15s", p->team);
            break;
        case 14:
            std::sscanf(text, "%f", &p->factor);
            break;
        case 53:
            std::sscanf(text, "%f", &p->innings);
            break;
        case 55:
        case 60:
            break;
        default:
            std::sscanf(text, "%d", &p->values[column]);
            break;
    }
}

void LoadLine(char* line) {
    static Player p;
    std::memset(&p, 0, sizeof p);
    int count = 0;
    for (char* field = std::strtok(line, ","); field != nullptr;
         field = std::strtok(nullptr, ","), ++count) {
        size_t n = std::strlen(field);
        // Drop the first and the last character: the quotes.
        if (n < 2) {
            field[0] = '\0';
        } else {
            field[n - 1] = '\0';
            ++field;
        }
        if (count >= kPlayerFields) {
            std::fputs(FormatOf(MessageId::kUnhandledField), stdout);
            continue;
        }
        ConvertField(count, field, &p);
        if (count == 62 && static_cast<int32_t>(static_cast<uint32_t>(p.values[62]) * 10u) < 400 &&
            p.values[13] == 1) {
            std::printf(FormatOf(MessageId::kStaminaDefaulted), p.first_name, p.last_name);
        }
    }
    if (count != kPlayerFields) {
        std::printf(FormatOf(MessageId::kFieldCountMismatch), count, kPlayerFields);
    }
    if (p.values[61] == 0) {
        return;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        if (std::strcmp(p.team, kTeams[t]) == 0) {
            if (team_counts[t] >= kTeamCapacity) {
                std::printf(FormatOf(MessageId::kTeamFull), p.team, team_counts[t]);
            } else {
                team_players[t][team_counts[t]++] = p;
            }
            return;
        }
    }
    std::printf(FormatOf(MessageId::kNoTeamForPlayer), p.first_name, p.last_name, p.team);
    if (unassigned_count < kUnassignedCapacity) {
        unassigned[unassigned_count++] = p;
    } else {
        std::printf(FormatOf(MessageId::kUnassignedListFull), p.first_name, p.last_name, p.team);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "player.csv";
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) {
        std::printf(FormatOf(MessageId::kOpenError), path);
        return 1;
    }
    std::printf(FormatOf(MessageId::kLoading), path);
    static char line[4095];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        LoadLine(line);
    }
    std::fclose(in);
    return 0;
}
