// The two writers and the byte encoding of their records.
#include "export.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "output_set.h"
#include "player_database.h"

namespace tarnwick {

namespace {

// The data files of the run, opened and written one after the other and put
// in place together once all are written.
constexpr int kDataFileCapacity = 1 + kTeamCount;
OutputFile outputs[kDataFileCapacity];
int output_count = 0;

// Opens, writes and finishes the data file name in folder, with the
// messages of a failure.  announce prints the progress line once the file
// is open; write_body writes the bytes to output and says whether all were
// written.
template <typename Announce, typename WriteBody>
int WriteDataFile(const char* folder, const char* name, Announce announce, WriteBody write_body) {
    // A run writes at most one file per team and the player file; a caller
    // that writes more without placing or abandoning them gets a failure,
    // never a write past the table.
    if (output_count == kDataFileCapacity) {
        Print(MessageId::kOpenError, name);
        return 0;
    }
    OutputFile& output = outputs[output_count];
    if (!OpenOutputFile(output, folder, name)) {
        Print(MessageId::kOpenError, name);
        return 0;
    }
    ++output_count;
    announce();
    if (!write_body(output) || !FinishOutputFile(output)) {
        AbandonOutputFile(output);
        Print(MessageId::kWriteError, name);
        return 0;
    }
    return 1;
}

}  // namespace

void EncodePlayerRecord(const PlayerRecord& r, uint8_t out[kPlayerRecordSize]) {
    EncodeRecord<kPlayerMembers>(&r, out);
}

void EncodeTeamFile(const TeamRecord& r, uint8_t out[kTeamFileSize]) {
    EncodeRecord<kTeamMembers>(&r, out);
}

namespace {

// The player data file goes out one team's records at a time, so that its
// buffer stays one team long.
bool WritePlayerRecords(OutputFile& output) {
    static uint8_t team_records[kTeamPlayerCapacity * kPlayerRecordSize];
    for (int t = 0; t < kTeamCount; ++t) {
        int count = database.team_player_count[t];
        for (int i = 0; i < count; ++i) {
            EncodePlayerRecord(database.team_players[t][i], team_records + i * kPlayerRecordSize);
        }
        if (!WriteOutputFile(output, team_records,
                             static_cast<size_t>(count) * kPlayerRecordSize)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool SavePlayerFile(const char* name, const char* folder) {
    int total = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        total += database.team_player_count[t];
    }
    auto announce = [&] { Print(MessageId::kSaving, name); };
    if (!WriteDataFile(folder, name, announce, WritePlayerRecords)) {
        return false;
    }
    Print(MessageId::kWroteOut, total, kPlayerRecordSize);
    return true;
}

bool SaveTeamFiles(const char* folder) {
    static uint8_t team_file[kTeamFileSize];
    for (int t = 0; t < kTeamCount; ++t) {
        if (!IsTeamLoaded(t)) {
            continue;
        }
        char name[sizeof database.teams[t].abbreviation + 4];
        std::snprintf(name, sizeof name, "%s.DAT", database.teams[t].abbreviation);
        EncodeTeamFile(database.teams[t], team_file);
        auto announce = [&] { Print(MessageId::kWriting, name); };
        auto write_body = [&](OutputFile& output) {
            return WriteOutputFile(output, team_file, kTeamFileSize);
        };
        if (!WriteDataFile(folder, name, announce, write_body)) {
            return false;
        }
    }
    return true;
}

bool PlaceDataFiles(bool* put_back) {
    int failed = 0;
    bool placed = PlaceOutputFiles(outputs, output_count, &failed, put_back);
    output_count = 0;
    if (!placed) {
        Print(MessageId::kWriteError, outputs[failed].name);
        return false;
    }
    return true;
}

void AbandonDataFiles() {
    for (int k = 0; k < output_count; ++k) {
        AbandonOutputFile(outputs[k]);
    }
    output_count = 0;
}

const char* const* DataFileNames() {
    // A team file's name is its abbreviation and ".DAT".
    static char team_names[kTeamCount][8];
    static const char* names[kDataFileNameCount];
    if (names[0] == nullptr) {
        names[0] = kPlayerDataFileName;
        for (int t = 0; t < kTeamCount; ++t) {
            std::snprintf(team_names[t], sizeof team_names[t], "%.3s.DAT",
                          TeamAbbreviations[t].data());
            names[1 + t] = team_names[t];
        }
    }
    return names;
}

bool SyncDataFiles(bool report) {
    const char* failed = nullptr;
    if (!SyncOutputFolders(&failed)) {
        if (report) {
            Print(MessageId::kWriteError, failed);
        }
        return false;
    }
    return true;
}

}  // namespace tarnwick
