/*
 * Builds a BBS folder tree on disk and drives the stages of a run over it up to the end of the
 * scan. A test first writes configuration, doors and log through BbsTree, then makes a ScanHarness
 * on that tree and runs it. The harness sees the tree through a file system that maps C: to a
 * subfolder, while the tree's own helpers use host paths. Results are then read from the run
 * context, the captured hooks, the fake console and the files left behind.
 */
#include "callerlog/bbs_harness.h"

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

BbsTree::BbsTree() {
    std::filesystem::create_directories(tree.path("work"));
    std::filesystem::create_directories(tree.path("drive-c/BBS/MWORK"));
    std::filesystem::create_directories(tree.path("drive-c/BBS/DISPLAY"));
}

// Lines count by position and nothing marks where the events end, so pass exactly three custom
// events; with fewer, the first tally items would take their places.
void BbsTree::config(const std::vector<std::string>& customEvents, const std::vector<std::string>& tallyItems) {
    std::vector<std::string> lines = {"Test BBS", "C:\\BBS", "", "LAST", "TALLY", "NEWCALL", "TOP", "HOURLY"};
    lines.insert(lines.end(), customEvents.begin(), customEvents.end());
    lines.insert(lines.end(), tallyItems.begin(), tallyItems.end());
    workLines("KORVEX.CFG", lines);
}

void BbsTree::doors(const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"1 9 14 15"};
    int letter = 0;
    for (const auto& name : names) {
        // The second name, say Chess, gives "B,Chess,C:\DOORS\DOOR2.BAT,10". Letters run out after
        // 26 names.
        lines.push_back(std::string(1, static_cast<char>('A' + letter)) + "," + name + ",C:\\DOORS\\DOOR" +
                        std::to_string(letter + 1) + ".BAT,10");
        ++letter;
    }
    bbs("NWORK/DOORS.MNU", crlfLines(lines));
}

void BbsTree::log(const std::vector<std::string>& lines) const { logBytes(crlfLines(lines)); }
void BbsTree::logBytes(const std::string& bytes) const { bbs("MWORK/CALLERS.LOG", bytes); }
void BbsTree::appendLog(const std::vector<std::string>& lines) const {
    // Binary mode keeps the CR LF pairs as they are on every host. The stream closes on return, so
    // lines added from a download callback are in the file before the scan goes on.
    std::ofstream out(tree.path("drive-c/BBS/MWORK/CALLERS.LOG"), std::ios::binary | std::ios::app);
    out << crlfLines(lines);
}
std::string BbsTree::logContent() const { return bbsContent("MWORK/CALLERS.LOG"); }

void BbsTree::work(const std::string& name, const std::string& bytes) const { tree.write("work/" + name, bytes); }
void BbsTree::workLines(const std::string& name, const std::vector<std::string>& lines) const {
    work(name, crlfLines(lines));
}
std::string BbsTree::workContent(const std::string& name) const { return tree.read("work/" + name); }
bool BbsTree::workExists(const std::string& name) const { return tree.exists("work/" + name); }
void BbsTree::bbs(const std::string& relative, const std::string& bytes) const {
    tree.write("drive-c/BBS/" + relative, bytes);
}
std::string BbsTree::bbsContent(const std::string& relative) const { return tree.read("drive-c/BBS/" + relative); }
bool BbsTree::bbsExists(const std::string& relative) const { return tree.exists("drive-c/BBS/" + relative); }
DriveMap BbsTree::drives() const { return {{'C', tree.path("drive-c").string()}}; }

// Members are set up in the order they are declared, so files exists before the context takes a
// reference to it. The tree is held by reference too and must outlive the harness. The command
// tail is upper-cased here, so a test may pass "/r" for "/R".
ScanHarness::ScanHarness(const BbsTree& tree, const std::string& commandTail)
    : files(makeHostFileSystem(tree.workFolder().string(), tree.drives())),
      context({clock, console, keyboard, *files}, upper(commandTail)),
      tree_(tree) {}

// Calls the loaders directly and not through trap.step, so an exception that leaves
// readConfiguration reaches the test.
void ScanHarness::readConfigurationOnly() {
    context.trap.arm();
    context.state.workDir = context.files.currentDirectory() + "\\";
    context.options = readSwitches(context.commandTail);
    readConfiguration(context);
}

bool ScanHarness::runThroughScan() {
    // The line is stored before onDownload runs, so the callback can tell from
    // hooks.downloads.size() which download it is at.
    ScanHooks scanHooks{[this](RunContext&, const std::string& line) {
                            hooks.downloads.push_back(line);
                            if (onDownload) onDownload(line);
                        },
                        [this](RunContext&, const std::string& line) { hooks.uploads.push_back(line); }};
    struct Stage {
        int process;
        std::function<void()> run;
    };
    RunContext& c = context;
    // Each stage relies on what earlier ones left in the context. The list is built before any
    // stage runs, so trimRequested has to be tested inside the lambdas: the switches are not read
    // until the second stage. Trimming comes last, once the scan has read the log, and goes back
    // to process number 4.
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
        // The number goes to the trap with the stage and shows up in its reports, as in "Situation
        // 5 encountered in process 7" for an error in the scan. Such an error need not end the
        // run, so true does not mean that nothing was trapped.
        for (const auto& stage : stages) c.trap.step(stage.process, stage.run);
    } catch (const RunEnded&) {
        return false;
    }
    return true;
}

std::string ScanHarness::activityLog() const { return tree_.workContent("KORVEX.LOG"); }

// Missing fields keep their default value and surplus ones are dropped.
CallerRecord record(std::vector<std::string> fields) {
    CallerRecord result;
    for (std::size_t k = 0; k < fields.size() && k < result.size(); ++k) result[k] = fields[k];
    return result;
}

std::string check() { return std::string(1, checkMark); }

}  // namespace korvex::test
