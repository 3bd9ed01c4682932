// Micro-benchmarks of the import's inner steps, the store lookup and the
// data file writers.
//
// Console output goes to /dev/null for the whole run.  Benchmarks that
// touch files work in a temporary folder of their own, removed at the end;
// the writers' figures include the fsync of every file they replace.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "csv_import.h"
#include "csv_line.h"
#include "export.h"
#include "kernel_dispatch.h"
#include "player_database.h"

namespace {

using tarnwick::ConvertInteger;
using tarnwick::ConvertReal;
using tarnwick::ConvertWord;
using tarnwick::FieldText;
using tarnwick::LineText;
using tarnwick::NextField;

// A typical player line: 63 quoted fields and its line end.
constexpr std::string_view kPlayerLine =
    "\"Brindgate\",\"Ulel\",\"Brindgat\",\"\",\"1\",\"LAA\",\"1\",\"0\",\"1\",\"4\",\"0\",\"0\","
    "\"0\",\"2\",\"1.21\",\"3\",\"1\",\"13\",\"11\",\"9\",\"2\",\"5\",\"3\",\"62\",\"69\",\"68\","
    "\"92\",\"83\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"455\",\"101\",\"19\",\"1\","
    "\"5\",\"38\",\"53\",\"97\",\"9\",\"130\",\"52\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\","
    "\"154.1\",\"0\",\"\",\"234\",\"192\",\"134\",\"255\",\"\",\"1\",\"70\"\n";

// How a column's text is converted; kNone marks a column that is split off but not converted.
enum class Conversion { kText, kInteger, kReal, kWord, kNone };

// Maps a zero-based column to its conversion. The tests run from special to general, so what none
// of them catches is an integer: column 4 is past the text columns and not listed, so it is
// converted as one.
Conversion PlayerConversion(int column) {
    if (column <= 3) {
        return Conversion::kText;
    }
    if (column == 5) {
        return Conversion::kWord;
    }
    if (column == 14 || column == 53) {
        return Conversion::kReal;
    }
    if (column == 55 || column == 60) {
        return Conversion::kNone;
    }
    return Conversion::kInteger;
}

// Stays empty until a benchmark first asks for the folder; main uses that to tell whether there is
// one to remove.
std::string temp_folder;

// Makes the folder on the first call and returns the same one afterwards, so a run filtered to
// in-memory benchmarks creates none. Ends the process if it cannot be made.
const std::string& TempFolder() {
    if (temp_folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr ? base : "/tmp") + "/tarnwick-bench-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // its own terminating null.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        temp_folder = name.data();
    }
    return temp_folder;
}

std::string ReadFile(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.append(chunk, n);
    }
    std::fclose(f);
    return data;
}

void WriteFile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // The close is checked as well, because buffered bytes may only reach the file then and a full
    // disk can show up that late.
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// The sample league's player lines with field `column` replaced by `value`.
std::string SampleWithField(int column, std::string_view value) {
    // The macro is joined to the file name at compile time, so it must expand to a string literal.
    std::string sample = ReadFile(TARNWICK_EXAMPLES_DIR "/player.csv");
    std::string out;
    size_t at = 0;
    while (at < sample.size()) {
        size_t end = sample.find('\n', at);
        // The end lies one past the newline, so each line keeps its own line end; a last line
        // without one runs to the end of the data.
        end = end == std::string::npos ? sample.size() : end + 1;
        std::string line = sample.substr(at, end - at);
        size_t begin = 0;
        // Skips one comma for each earlier column, leaving begin on the opening quote of the
        // wanted field. For column 5 of a line like kPlayerLine, "LAA" with its quotes is then
        // replaced by the quoted value.
        for (int k = 0; k < column; ++k) {
            begin = line.find(',', begin) + 1;
        }
        // The field ends at the next comma, so the column must not be the last: column 62 has no
        // comma after it, and the replacement would take the newline too. The callers pass 61 and
        // 5.
        size_t stop = line.find(',', begin);
        std::string quoted(1, '"');
        quoted.append(value);
        quoted.push_back('"');
        line.replace(begin, stop - begin, quoted);
        out += line;
        at = end;
    }
    return out;
}

// Every team list and the unassigned list full, IDs 1 to 1750 in search
// order, and every team slot loaded.
void FillStore() {
    // The library may call a benchmark function several times while it settles the iteration
    // count, so each fill starts from a reset store instead of appending to a full one.
    tarnwick::ResetDatabase();
    tarnwick::PlayerRecord record{};
    int32_t id = 1;
    for (int t = 0; t < tarnwick::kTeamCount; ++t) {
        for (int i = 0; i < tarnwick::kTeamPlayerCapacity; ++i) {
            record.id = id++;
            record.team_index = static_cast<int8_t>(t);
            tarnwick::AppendTeamPlayer(t, record);
        }
    }
    // The same record is reused for the unassigned players, so the index of the last team is
    // cleared first.
    record.team_index = 0;
    for (int i = 0; i < tarnwick::kUnassignedCapacity; ++i) {
        record.id = id++;
        tarnwick::AppendUnassignedPlayer(record);
    }
    for (int t = 0; t < tarnwick::kTeamCount; ++t) {
        tarnwick::TeamRecord team{};
        std::string_view word = tarnwick::TeamAbbreviations[t];
        // Copies the letters without a terminator; the bytes after them are zero because the
        // record was value-initialized.
        std::memcpy(team.abbreviation, word.data(), word.size());
        for (int s = 0; s < tarnwick::kRosterSlots; ++s) {
            // Follows the numbering above, where player i of team t has ID t * capacity + i + 1,
            // so each slot names a player of its own team. With 25 players a team, slot 0 of team
            // 2 holds ID 51.
            team.roster[s] = t * tarnwick::kTeamPlayerCapacity + s + 1;
        }
        tarnwick::StoreTeam(t, team);
    }
}

void BM_SplitLine(benchmark::State& state) {
    // NextField uses up the view it is given, so rest is set anew for each pass. DoNotOptimize
    // keeps the compiler from dropping work whose result is otherwise unused.
    for (auto _ : state) {
        std::string_view rest = LineText(kPlayerLine);
        std::string_view field;
        int count = 0;
        while (NextField(&rest, &field)) {
            benchmark::DoNotOptimize(FieldText(field));
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPlayerLine.size()));
}
BENCHMARK(BM_SplitLine);

// The one-pass split of the same line with each scan kernel, its fields
// then walked; a kernel this processor lacks is reported skipped.
void BM_SplitLineKernel(benchmark::State& state) {
    const auto kernel = static_cast<tarnwick::Kernel>(state.range(0));
    // The kernel choice is global to the process, so the one in use is remembered and put back
    // after the loop; otherwise later benchmarks would run on the last kernel forced here.
    const tarnwick::Kernel previous = tarnwick::ActiveKernel();
    if (!tarnwick::ForceKernel(kernel)) {
        state.SkipWithError("this processor does not run the kernel");
        return;
    }
    state.SetLabel(std::string(tarnwick::KernelName(kernel)));
    static tarnwick::LineFields fields;
    for (auto _ : state) {
        tarnwick::SplitLine(kPlayerLine, &fields);
        tarnwick::FieldWalk walk = {&fields, 0};
        // The fields are asked for in rising order through a single walk, so the figure is for
        // reading a line front to back, not for jumping about in it.
        for (int k = 0; k < fields.count; ++k) {
            benchmark::DoNotOptimize(tarnwick::SeekField(&walk, k));
        }
    }
    tarnwick::ForceKernel(previous);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPlayerLine.size()));
}
// DenseRange includes its upper end, hence the minus one: each kernel number from 0 is run once.
BENCHMARK(BM_SplitLineKernel)->DenseRange(0, tarnwick::kKernelCount - 1);

void BM_SplitAndConvertLine(benchmark::State& state) {
    char text[32];
    for (auto _ : state) {
        std::string_view rest = LineText(kPlayerLine);
        std::string_view field;
        // The sums give each conversion a use, and are handed to DoNotOptimize once per line
        // rather than once per field, which keeps the overhead small. On kPlayerLine the two real
        // columns add up to about 155.31.
        int32_t sum = 0;
        float real = 0;
        for (int column = 0; NextField(&rest, &field); ++column) {
            std::string_view value = FieldText(field);
            switch (PlayerConversion(column)) {
                case Conversion::kText:
                    tarnwick::ConvertText(value, text, sizeof text, column);
                    break;
                case Conversion::kInteger:
                    sum += ConvertInteger(value);
                    break;
                case Conversion::kReal:
                    real += ConvertReal(value);
                    break;
                case Conversion::kWord:
                    benchmark::DoNotOptimize(ConvertWord(value));
                    break;
                case Conversion::kNone:
                    break;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(real);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPlayerLine.size()));
}
BENCHMARK(BM_SplitAndConvertLine);

// The last text is 2^32 + 1, which does not fit in 32 bits, so the out-of-range path is timed
// along with short, negative and longer numbers.
const char* const kIntegerTexts[] = {"0", "62", "-17", "100123", "4294967297"};
// The last text is above the largest float, about 3.4e38, so overflow is timed too. Both tables
// have five entries, matching the ranges 0 to 4 registered below.
const char* const kRealTexts[] = {"1.21", "154.1", "0", "-0.1", "1e39"};

void BM_ConvertInteger(benchmark::State& state) {
    std::string_view text = kIntegerTexts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertInteger(text));
    }
    state.SetLabel(std::string(text));
}
BENCHMARK(BM_ConvertInteger)->DenseRange(0, 4);

void BM_ConvertReal(benchmark::State& state) {
    std::string_view text = kRealTexts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertReal(text));
    }
    state.SetLabel(std::string(text));
}
BENCHMARK(BM_ConvertReal)->DenseRange(0, 4);

void BM_ConvertWord(benchmark::State& state) {
    std::string_view text = "LAA";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertWord(text));
    }
}
BENCHMARK(BM_ConvertWord);

// LoadPlayers on the sample league (756 lines), and on the same lines with
// the export flag 0 (all dropped) or an unknown team (all reported).
void BM_LoadPlayers(benchmark::State& state) {
    static const char* const kNames[] = {"sample", "dropped", "unknown-team"};
    std::string path = TempFolder();
    // Each case has its own file name, and the input is built and written before the loop, so
    // preparing it is not timed.
    path.append("/player-").append(kNames[state.range(0)]).append(".csv");
    std::string data;
    switch (state.range(0)) {
        case 0:
            data = ReadFile(TARNWICK_EXAMPLES_DIR "/player.csv");
            break;
        case 1:
            data = SampleWithField(61, "0");
            break;
        default:
            data = SampleWithField(5, "ZZZ");
            break;
    }
    WriteFile(path, data);
    for (auto _ : state) {
        // The reset stands inside the timed loop, so that each load starts from the same state;
        // its cost is therefore part of the figure.
        tarnwick::ResetDatabase();
        if (!tarnwick::LoadPlayers(path.c_str())) {
            state.SkipWithError("LoadPlayers failed");
            // SkipWithError only marks the run as failed; it does not leave the loop, so the break
            // is needed.
            break;
        }
    }
    tarnwick::FlushConsole();
    // The file has to go here, because main removes the folder with rmdir, which only works on an
    // empty one.
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_LoadPlayers)->DenseRange(0, 2);

// FindPlayer on a full store: the first record, the last team player, the
// last unassigned record, and an ID held by none.
void BM_FindPlayer(benchmark::State& state) {
    FillStore();
    int32_t id = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarnwick::FindPlayer(id));
    }
    // FillStore gives the 30 teams of 25 players IDs 1 to 750 and the 1,000 unassigned players 751
    // to 1750. No record has a negative ID, so -1 measures a search that finds nothing.
    state.SetLabel(id == 1      ? "first"
                   : id == 750  ? "last team player"
                   : id == 1750 ? "last unassigned"
                                : "missing");
}
BENCHMARK(BM_FindPlayer)->Arg(1)->Arg(750)->Arg(1750)->Arg(-1);

void BM_EncodePlayerRecord(benchmark::State& state) {
    FillStore();
    uint8_t out[tarnwick::kPlayerRecordSize];
    for (auto _ : state) {
        tarnwick::EncodePlayerRecord(tarnwick::database.team_players[3][7], out);
        // Marks the buffer as read on each pass, so the encoder's writes into it cannot be dropped
        // as dead stores.
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * tarnwick::kPlayerRecordSize);
}
BENCHMARK(BM_EncodePlayerRecord);

void BM_EncodeTeamFile(benchmark::State& state) {
    FillStore();
    static uint8_t out[tarnwick::kTeamFileSize];
    for (auto _ : state) {
        tarnwick::EncodeTeamFile(tarnwick::database.teams[3], out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * tarnwick::kTeamFileSize);
}
BENCHMARK(BM_EncodeTeamFile);

// The writers on a full store, in the temporary folder: 750 player records,
// then 30 team files, each time put in place as a run puts them.  Wall time,
// since most of it is spent in the kernel.
void BM_SavePlayerFile(benchmark::State& state) {
    FillStore();
    // The writers are given bare file names or none at all, so they write to the current folder.
    // The process stays in the temporary folder afterwards.
    if (chdir(TempFolder().c_str()) != 0) {
        state.SkipWithError("chdir failed");
        return;
    }
    for (auto _ : state) {
        // Saving and putting in place are separate steps, and both are timed. The second is tried
        // only when the first succeeds, and a failure of either ends the run.
        if (!tarnwick::SavePlayerFile("tarnwickplyr.dat") || !tarnwick::PlaceDataFiles()) {
            state.SkipWithError("SavePlayerFile failed");
            break;
        }
    }
    tarnwick::FlushConsole();
    std::remove("tarnwickplyr.dat");
    // The 750 is the 30 teams times 25 players; the 1,000 unassigned players in the store are not
    // counted.
    state.SetBytesProcessed(state.iterations() * 750 * tarnwick::kPlayerRecordSize);
}
BENCHMARK(BM_SavePlayerFile)->UseRealTime();

void BM_SaveTeamFiles(benchmark::State& state) {
    FillStore();
    if (chdir(TempFolder().c_str()) != 0) {
        state.SkipWithError("chdir failed");
        return;
    }
    for (auto _ : state) {
        if (!tarnwick::SaveTeamFiles() || !tarnwick::PlaceDataFiles()) {
            state.SkipWithError("SaveTeamFiles failed");
            break;
        }
    }
    tarnwick::FlushConsole();
    // One file per team is removed, named after its abbreviation, so that the folder is empty for
    // main. The word is copied into a string because remove needs a null-terminated name.
    for (std::string_view word : tarnwick::TeamAbbreviations) {
        std::remove((std::string(word) + ".DAT").c_str());
    }
    state.SetBytesProcessed(state.iterations() * tarnwick::kTeamCount * tarnwick::kTeamFileSize);
}
BENCHMARK(BM_SaveTeamFiles)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv, so whatever is left besides the program
    // name is a mistake and stops the run before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Must come before the benchmarks run, as the loads and saves write console messages. If the
    // null device cannot be opened, the console keeps its descriptor and the run goes on.
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        tarnwick::SetConsoleDescriptor(null_fd);
    }
    benchmark::RunSpecifiedBenchmarks();
    // Pushes out any console text still buffered while the null descriptor is open.
    tarnwick::FlushConsole();
    benchmark::Shutdown();
    // The name is empty when no benchmark that was run needed files. The benchmarks delete their
    // own files, so the folder is expected to be empty here.
    if (!temp_folder.empty()) {
        rmdir(temp_folder.c_str());
    }
    return 0;
}
