// Expected consoles and folders of runs that stop at a failing file.
#include "expectations.h"

#include "files.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {

// Derives the console a failed run should print from the console of a clean one. CleanExport runs
// the exporter in a scratch folder and keeps its exit code, output and data files.
// ConsoleStoppedAt cuts that output at the text Announcement gives for a file, and
// ConsoleFailedAfterWriting replaces its closing line with an error.
Reference CleanExport(const std::string& players, const std::string& teams) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", players);
    WriteFile(dir / "team.csv", teams);
    RunResult run = RunExporter(InFolder(dir.path()));
    return Reference{run.exit_code, run.out, DataFilesIn(dir.path())};
}

const Reference& CleanSampleExport() {
    // The exporter runs on the first call alone; later calls in the process share the result.
    static const Reference reference = CleanExport(SamplePlayers(), SampleTeams());
    return reference;
}

bool IsInput(const std::string& file) {
    return file == "player.csv" || file == "team.csv";
}

std::string Announcement(const std::string& file) {
    if (IsInput(file)) {
        return "Loading " + file + " ....\n";
    }
    return file == "tarnwickplyr.dat" ? "Saving  tarnwickplyr.dat ....\n"
                                      : "Writing  " + file + " \n";
}

std::string ConsoleStoppedAt(const std::string& clean, const std::string& file,
                             const std::string& word) {
    std::string announced = Announcement(file);
    size_t at = clean.find(announced);
    if (at == std::string::npos) {
        // The bracketed text stands in for the console, so a comparison fails and shows why.
        return "<" + file + " is not announced by the clean run>";
    }
    // A failed opening comes before the announcement, so that is cut too; with "reading" and
    // team.csv the result ends in the Loading line, then "** Error reading team.csv".
    size_t end = word == "opening" ? at : at + announced.size();
    return clean.substr(0, end) + "** Error " + word + " " + file + "\n";
}

std::string ConsoleFailedAfterWriting(const std::string& clean, const std::string& file) {
    const std::string closing = "Sucess!\n";
    if (clean.size() < closing.size() ||
        clean.compare(clean.size() - closing.size(), closing.size(), closing) != 0) {
        return "<the clean run does not end in " + closing + ">";
    }
    return clean.substr(0, clean.size() - closing.size()) + "** Error writing " + file + "\n";
}

FileSet PreviousFiles() {
    FileSet previous;
    for (const std::string& name : DataFileNames()) {
        // Each file's bytes hold its own name, so two files swapped would show.
        previous[name] = "previous bytes of " + name + "\n";
    }
    return previous;
}

}  // namespace tarnwick::test
