#pragma once
// A small BBS tree for the caller-log tests and a run context over it that
// goes through the stages of a run up to the end of the caller-log scan.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "support/fakes.h"

namespace korvex::test {

// The work folder is "work"; drive C: is the folder "drive-c"; the BBS home
// is C:\BBS.
class ScanBoard {
public:
    ScanBoard();
    TempTree tree;

    // KORVEX.CFG with the three custom-event lines and the tally items.
    void config(const std::vector<std::string>& customEvents, const std::vector<std::string>& tallyItems = {});
    // NWORK\DOORS.MNU: a header line, then one record per door name.
    void doors(const std::vector<std::string>& names);
    void log(const std::vector<std::string>& lines) const;
    void logBytes(const std::string& bytes) const;
    void appendLog(const std::vector<std::string>& lines) const;
    std::string logContent() const;
    void work(const std::string& name, const std::string& bytes) const;
    void workLines(const std::string& name, const std::vector<std::string>& lines) const;
    std::string workContent(const std::string& name) const;
    bool workExists(const std::string& name) const;
    void bbs(const std::string& relative, const std::string& bytes) const;
    std::string bbsContent(const std::string& relative) const;
    bool bbsExists(const std::string& relative) const;
    std::filesystem::path workFolder() const { return tree.path("work"); }
    DriveMap drives() const;
    // The console line after "No USERS.DAT file found!" (once per run).
    std::string usersFileMissing() const {
        std::string host = tree.path("drive-c/BBS/MWORK/USERS.DAT").string();
        return "C:\\BBS\\MWORK\\USERS.DAT is " + host + " (drive C: mapped to " + tree.path("drive-c").string() +
               "); there is no " + host;
    }
};

struct CapturedHooks {
    std::vector<std::string> downloads;
    std::vector<std::string> uploads;
};

class ScanRun {
public:
    ScanRun(const ScanBoard& tree, const std::string& commandTail);
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    RunContext context;
    CapturedHooks hooks;
    // Called with every download line, after it is captured.
    std::function<void(const std::string&)> onDownload;

    // Start-up, switches and KORVEX.CFG: enough to call one loader.
    void readConfigurationOnly();
    // The stages of a run up to the end of the scan; false when the run ended
    // early (fatal stop, Ctrl-C, error limit).
    bool runThroughScan();
    // The console lines, each followed by "\n".
    std::string transcript() const { return console.transcript(); }
    std::string activityLog() const;

private:
    const ScanBoard& tree_;
};

// A caller record from its 11 fields.
CallerRecord record(std::vector<std::string> fields);
std::string check();  // the check mark as a text

}  // namespace korvex::test
