/*
 * Builds a small BBS on disk for tests and runs the program's stages against it up to the scan and
 * trim of the caller log. ScanBoard writes and reads the files, under work for the program's own
 * folder and under drive-c for the C: drive. ScanRun opens a file system over that tree and passes
 * one RunContext through the stages, so each stage finds what earlier ones left there. Files a
 * stage reads must be written before it runs.
 */
#include "callerlog/scan_board.h"

#include <fstream>

#include "callerlog/caller_log.h"
#include "callerlog/scan.h"
#include "callerlog/statistics_store.h"
#include "callerlog/trim.h"
#include "platform/bytes.h"
#include "config/config_file.h"
#include "config/reference_lists.h"
#include "config/switches.h"

namespace korvex::test {

// appendLog opens its file with a plain ofstream, which creates no folders, so MWORK has to exist
// beforehand.
ScanBoard::ScanBoard() {
    std::filesystem::create_directories(tree.path("work"));
    std::filesystem::create_directories(tree.path("drive-c/BBS/MWORK"));
    std::filesystem::create_directories(tree.path("drive-c/BBS/DISPLAY"));
}

void ScanBoard::config(const std::vector<std::string>& customEvents, const std::vector<std::string>& tallyItems) {
    std::vector<std::string> lines = {"Test BBS", "C:\\BBS", "", "LAST", "TALLY", "NEWCALL", "TOP", "HOURLY"};
    lines.insert(lines.end(), customEvents.begin(), customEvents.end());
    lines.insert(lines.end(), tallyItems.begin(), tallyItems.end());
    workLines("KORVEX.CFG", lines);
}

void ScanBoard::doors(const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"1 9 14 15"};
    int letter = 0;
    for (const auto& name : names) {
        // The first name, say Chess, gives "A,Chess,C:\DOORS\DOOR1.BAT,10" and the second gets B
        // and DOOR2. Letters stay within A to Z for up to 26 names.
        lines.push_back(std::string(1, static_cast<char>('A' + letter)) + "," + name + ",C:\\DOORS\\DOOR" +
                        std::to_string(letter + 1) + ".BAT,10");
        ++letter;
    }
    bbs("NWORK/DOORS.MNU", crlfLines(lines));
}

void ScanBoard::log(const std::vector<std::string>& lines) const { logBytes(crlfLines(lines)); }
// Takes the bytes as they are, so a test can leave out the last CR or put in NUL bytes, which
// log() cannot do for line ends.
void ScanBoard::logBytes(const std::string& bytes) const { bbs("MWORK/CALLERS.LOG", bytes); }
void ScanBoard::appendLog(const std::vector<std::string>& lines) const {
    // Append mode keeps what the log already holds, and binary mode keeps the CR LF pairs from
    // being translated.
    std::ofstream out(tree.path("drive-c/BBS/MWORK/CALLERS.LOG"), std::ios::binary | std::ios::app);
    out << crlfLines(lines);
}
std::string ScanBoard::logContent() const { return bbsContent("MWORK/CALLERS.LOG"); }

void ScanBoard::work(const std::string& name, const std::string& bytes) const { tree.write("work/" + name, bytes); }
void ScanBoard::workLines(const std::string& name, const std::vector<std::string>& lines) const {
    work(name, crlfLines(lines));
}
std::string ScanBoard::workContent(const std::string& name) const { return tree.read("work/" + name); }
bool ScanBoard::workExists(const std::string& name) const { return tree.exists("work/" + name); }
void ScanBoard::bbs(const std::string& relative, const std::string& bytes) const {
    tree.write("drive-c/BBS/" + relative, bytes);
}
std::string ScanBoard::bbsContent(const std::string& relative) const { return tree.read("drive-c/BBS/" + relative); }
bool ScanBoard::bbsExists(const std::string& relative) const { return tree.exists("drive-c/BBS/" + relative); }
// Makes the C:\BBS path written by config() lead to drive-c/BBS in the tree.
DriveMap ScanBoard::drives() const { return {{'C', tree.path("drive-c").string()}}; }

// context is built from *files, so the class has to declare files before context: members are
// initialized in declaration order. The command tail is upper-cased before the switches are read
// from it.
ScanRun::ScanRun(const ScanBoard& tree, const std::string& commandTail)
    : files(makeHostFileSystem(tree.workFolder().string(), tree.drives())),
      context({clock, console, keyboard, *files}, upper(commandTail)),
      tree_(tree) {}

// Takes the first stages of runThroughScan directly, without trap.step and without a catch, so a
// RunEnded thrown while reading the configuration reaches the test.
void ScanRun::readConfigurationOnly() {
    context.trap.arm();
    context.state.workDir = context.files.currentDirectory() + "\\";
    context.options = readSwitches(context.commandTail);
    readConfiguration(context);
}

// Returns true when every stage has run and false when one ends the run by throwing RunEnded;
// other exceptions pass through to the test.
bool ScanRun::runThroughScan() {
    // The line is recorded before onDownload is called, so a callback that acts in the middle of
    // the scan already finds it in hooks.downloads.
    ScanHooks scanHooks{[this](RunContext&, std::string_view line) {
                            hooks.downloads.emplace_back(line);
                            if (onDownload) onDownload(std::string(line));
                        },
                        [this](RunContext&, std::string_view line) { hooks.uploads.emplace_back(line); }};
    struct Stage {
        // Number handed to trap.step with the stage. It does not set the order, which is that of
        // the list: the final trim has 4 again, after the scan's 7.
        int process;
        std::function<void()> run;
    };
    RunContext& c = context;
    // The tests of trimRequested stand inside the lambdas because the options are filled only when
    // the second stage runs, after this list is built. Trimming comes last, so the scan reads the
    // log before it is shortened.
    const std::vector<Stage> stages = {
        {0, [&] { c.state.workDir = c.files.currentDirectory() + "\\"; }},
        {1, [&] { c.options = readSwitches(c.commandTail); }},
        {1, [&] { readConfiguration(c); }},
        {2, [&] { loadExcludedFileNames(c); }},
        {3, [&] { loadDoorMenu(c); }},
        {3, [&] { loadWorkFiles(c); }},
        {4, [&] { openCallerLog(c); }},
        {4, [&] { if (c.options.trimRequested) checkTrimOption(c); }},
        {4, [&] { adjustLogPosition(c); }},
        {5, [&] { loadTallyCounts(c); }},
        {5, [&] { loadExclusionList(c); }},
        {6, [&] { loadOrDeleteTopTables(c); }},
        {6, [&] { prepareScan(c); }},
        {7, [&] { scanCallerLog(c, scanHooks); }},
        {4, [&] { if (c.options.trimRequested) trimCallerLog(c); }},
    };
    c.trap.arm();
    try {
        // A RunEnded leaves the loop at once, so the later stages, the trim among them, are
        // skipped.
        for (const auto& stage : stages) c.trap.step(stage.process, stage.run);
    } catch (const RunEnded&) {
        return false;
    }
    return true;
}

std::string ScanRun::activityLog() const { return tree_.workContent("KORVEX.LOG"); }

CallerRecord record(std::vector<std::string> fields) {
    CallerRecord result;
    // Stops at the shorter of the two: fields beyond the record's size are dropped, and with two
    // fields given only result[0] and result[1] are set.
    for (std::size_t k = 0; k < fields.size() && k < result.size(); ++k) result[k] = fields[k];
    return result;
}

std::string check() { return std::string(1, checkMark); }

}  // namespace korvex::test
