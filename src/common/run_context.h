#pragma once
// Everything one run knows: options, run state, configuration, lists, tables,
// the error trap and the host services. Procedures take the context; nothing
// lives outside it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/activity_log.h"
#include "common/error_trap.h"
#include "common/layer_state.h"
#include "common/top_table.h"
#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/services.h"

namespace korvex {

class CommandInterpreter;

// Switches of the command line.
struct RunOptions {
    bool listLocalLogons = false;         // "/L"
    bool forceDownloadRecording = false;  // "/D"
    bool useUserFileNames = false;        // "/R"
    bool markSysopUploads = false;        // "/M"
    int mailRunHour = -1;                 // "/H" n
    bool uploadSwitch = false;            // "/U" given
    bool checkUploads = false;            // set in process 2 from "/U"
    bool forceFresh = false;              // "/F"
    bool trimRequested = false;           // "/T" given
    std::int64_t trimLimit = 0;           // "/T" n, times 1000, in bytes
    bool saveTrimmed = false;             // "/ST"
    bool ignoreExclusions = false;        // "/A"
    bool mapDriveD = false;               // "/Z"
};

// Logon lines the scan skipped because of the name rule: how many, and the
// first few names.
struct SkippedLogons {
    static constexpr std::size_t namesKept = 5;
    int count = 0;
    std::vector<std::string> names;
    void note(const std::string& name) {
        ++count;
        if (names.size() < namesKept) names.push_back(name);
    }
};

struct RunState {
    std::string workDir;              // current directory + "\"
    std::int64_t logPosition = 1;     // 1: first byte; above 1: last byte already read
    bool freshStart = false;
    std::int64_t callerLogLength = 0;
    bool droppedCarrierSeen = false;
    int exitCode = 0;
    // The caller log was replaced since the last run: all of it is new.
    bool wholeLogIsNew = false;
    // The caller log was changed so that where the last run stopped is not
    // known: nothing is read, the saved position and KORVEX.FPR stay.
    bool positionHeld = false;

    // A nightly run reads on from logPosition, or all of a replaced log.
    bool incremental() const { return logPosition > 1 || wholeLogIsNew; }
    // 0-based offset of the first byte the scan reads.
    std::int64_t scanStart() const { return logPosition > 1 && !wholeLogIsNew ? logPosition : 0; }
    std::set<std::string> reportedPaths;  // paths whose resolution this run has explained
    // The records of UPCHK.DAT, once the scan has queued an upload.
    std::optional<std::unordered_set<std::string>> queuedUploads;
    SkippedLogons skippedLogons;
    // What USERS.DAT gave this run: the from text of a caller name, and the
    // name a logon name stands for. USERS.DAT does not change during a run.
    std::unordered_map<std::string, std::string> fromTexts;
    std::unordered_map<std::string, std::string> userFileNames;
};

// KORVEX.CFG.
struct Config {
    std::string bbsName;
    std::string bbsDir;  // always ends in "\"
    bool includeFlaggedAreas = false;
    std::array<std::string, 6> bulletinFiles;      // [1..5], base names without extension
    std::array<std::string, 13> eventTexts;        // [1..12], upper case
    std::array<std::string, 4> customEventLabels;  // [1..3]
    std::vector<std::string> tallyItems;           // configuration items, then door names
};

inline constexpr std::size_t tallyCapacity = 150;

// SYSDAT1.DAT and the archiver commands chosen from it.
struct HostData {
    std::string sysopName = "SysOp";
    std::string archiveExtension = "ZIP";
    std::string repackCommand;
    std::string commentCommand;
};

struct ReferenceLists {
    std::vector<std::string> acceptedExtensions;  // KORVEX.ACX, at most 20
    std::vector<std::string> excludedFileNames;   // KORVEX.TTX, upper case, at most 50
    std::vector<std::string> exclusionList;       // KORVEX.XCL, upper case, at most 20
};

// Nine texts per bulletin: slots 0-6 colour sequences, 7 head text, 8 tail text.
using ColourSet = std::array<std::string, 9>;
using ColourSets = std::array<ColourSet, 6>;  // sets [1..5]

struct FileArea {
    std::string listingFile;
    std::string indexFile;
};

struct UploadDirectory {
    std::string directory;
    std::string listingFile;
};

struct FileAreas {
    std::vector<FileArea> areas;                       // area k is areas[k - 1], at most 200
    std::vector<UploadDirectory> uploadDirectories;    // at most 200
    std::vector<std::int32_t> excludedAreas;           // KORVEX.AFX, at most 50
    std::vector<std::string> watchList;                // KORVEX.CHK, at most 20
};

// Fields of a caller record.
namespace field {
inline constexpr int name = 0;
inline constexpr int logonStamp = 1;
inline constexpr int speed = 2;
inline constexpr int logoffTime = 3;
inline constexpr int newUser = 4;
inline constexpr int downloads = 5;
inline constexpr int uploads = 6;
inline constexpr int messages = 7;
inline constexpr int event1 = 8;
inline constexpr int event2 = 9;
inline constexpr int event3 = 10;
inline constexpr int count = 11;
}  // namespace field

using CallerRecord = std::array<std::string, field::count>;

inline constexpr int callerRows = 40;

// A ring of 40 caller records, rows [1..40].
struct CallerTable {
    std::array<CallerRecord, callerRows + 1> rows;
    int rowPointer = 0;  // row of the latest call; rows filled while not wrapped
    bool wrapped = false;
    bool callOpen = false;
    int callLineCount = 0;
    int filledRows() const { return wrapped ? callerRows : rowPointer; }
    CallerRecord& current() { return rows[static_cast<std::size_t>(rowPointer)]; }
};

inline constexpr int newCallerCapacity = 30;

struct NewCallerList {
    std::array<std::string, newCallerCapacity + 1> lines;  // [1..30], 72-character lines
    int count = 0;                                        // new callers of this run (then of the list)
    bool wrapped = false;
};

struct Statistics {
    std::array<std::int32_t, 24> hourly{};
    std::int32_t hourlyTotal = 0;
    std::vector<std::int32_t> tallyCounts;  // one per tally item
    std::string tallyDate;                  // "mm-dd" or empty
    bool tallyChanged = false;
    TopTable topDownloaders{100, {}};
    TopTable topUploaders{100, {}};
    TopTable topFiles{200, {}};
    NewCallerList newCallers;
    bool uploadsTallied = false;
    bool downloadsRecorded = false;
    // Statistics files that exist but could not be opened in this run: they
    // are not rewritten, so that their earlier content is not lost.
    std::vector<std::string> unreadableFiles;
};

// What the run did, for its summary line in KORVEX.LOG.
struct RunTally {
    double startSeconds = 0.0;        // the clock's seconds since midnight at start-up
    std::int32_t callsCounted = 0;    // logons counted in the hourly statistics
    std::int32_t downloads = 0;       // downloads handed to the download recorder
    std::int32_t uploadsPassed = 0;   // uploads the checker kept
    std::int32_t uploadsFailed = 0;   // uploads the checker removed
    std::int64_t trimmedBytes = 0;    // cut from the caller log by "/T"
    std::int64_t uploadsWaiting = 0;  // still queued in UPCHK.DAT at the end
};

struct Services {
    Clock& clock;
    Console& console;
    Keyboard& keyboard;
    FileSystem& files;
    CommandInterpreter* commands = nullptr;
};

struct RunContext {
    RunContext(Services services, std::string tail)
        : journal(services.files),
          clock(services.clock),
          console(services.console),
          keyboard(services.keyboard),
          files(journal),
          commands(services.commands),
          commandTail(std::move(tail)),
          log(files, clock, state.workDir),
          trap(clock, console, log) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // Every file operation of the run goes through the journal; between its
    // start and the commit, what the run changes becomes visible at once.
    JournaledFileSystem journal;
    Clock& clock;
    Console& console;
    Keyboard& keyboard;
    FileSystem& files;
    CommandInterpreter* commands;

    std::string commandTail;  // upper case, leading blanks removed
    RunOptions options;
    RunState state;
    Config config;
    HostData host;
    ReferenceLists lists;
    ColourSets colours;
    FileAreas fileAreas;
    CallerTable callers;
    Statistics stats;
    RunTally tally;
    // What a layer keeps for the run that no other layer reads.
    LayerStates layerStates;

    ActivityLog log;
    ErrorTrap trap;
    // One run per work folder: held from start-up to the end of the process.
    std::unique_ptr<FileLock> runLock;
};

}  // namespace korvex
