// korvex: nightly statistics, bulletins and file-library upkeep for a TriBBS
// board. Started in the folder that holds KORVEX.CFG.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/switches.h"
#include "driver/run.h"
#include "driver/setup_check.h"
#include "platform/command_interpreter.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace {

// The adapters for the archivers and the scanner: "adapters" beside the
// executable in a build folder, "../libexec/korvex/adapters" from an
// installed one's "bin".
std::string adapterFolder(const char* argv0) {
    std::error_code ec;
    // The link names the running executable however it was started; argv[0] may be a bare name
    // found through PATH, so it serves only when the link cannot be read.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) executable = std::filesystem::absolute(argv0, ec);
    std::filesystem::path beside = executable.parent_path() / "adapters";
    std::filesystem::path installed = executable.parent_path().parent_path() / "libexec" / "korvex" / "adapters";
    // For /usr/local/bin/korvex this tries /usr/local/bin/adapters first, then
    // /usr/local/libexec/korvex/adapters. When neither is a folder the first path is still
    // returned, so that a message about a program that is not found has a folder to name.
    if (!std::filesystem::is_directory(beside, ec) && std::filesystem::is_directory(installed, ec)) {
        return installed.string();
    }
    return beside.string();
}

constexpr const char* usageHead = R"(Usage: korvex [-C DIR] [switches]

Run it in the folder that holds KORVEX.CFG, or name that folder with
-C DIR (or --work-dir DIR) before the switches. Switches may be written in
any letter case, anywhere on the line, with or without blanks between them:
)";

constexpr const char* usageTail = R"(
Files: KORVEX.CFG (required), KORVEX.ACX .TTX .XCL .CLR .AFX .CHK .MSG,
the statistics KORVEX.WRK .TIM .DOR .DLD .UPL .FIL .GUY, the activity log
KORVEX.LOG, and the BBS files under the home folder of KORVEX.CFG line 2.

Drive map: KORVEX.DRV in the same folder maps DOS drives to host folders,
one per line, for example "C: /home/sysop/dos"; lines starting with ";" are
comments. Paths on a drive the map does not name are not found.

korvex --check [switches] shows, without writing anything, every file a run
with those switches would read or write, where it lies on this host and
whether it can be used, and with /U whether the archivers and the scanner
can run; exit code 0 when a run would go through, 1 otherwise.

Exit codes: 0 normal end (also after a fatal stop, Ctrl-C or the error
limit); 1 normal end after the scan found a dropped carrier. With the
environment variable KORVEX_EXIT_CODES=distinct a fatal stop ends with 2,
the error limit with 3, Ctrl-C with 130, a run that went through but
logged a failure or left uploads unchecked with 4, and a run that found
another korvex working in the same folder (it changes nothing) with 75.

Upload checks (/U): each archiver or scanner runs for at most
KORVEX_PROGRAM_SECONDS (600); unpacking an upload may fill $TMP with at most
100 times its size, up to KORVEX_UPLOAD_MAX_BYTES (2G; when set, that bound
alone), and KORVEX_UPLOAD_MAX_FILES (10000) files. KORVEX_SCAN_DATABASE names
the scanner's signatures. An upload over a limit stays queued, unchecked.
)";

// Runs --check with the switches after it and prints its report.
int checkSetupAndReport(korvex::Services services, std::vector<std::string> searchPath, std::string adapters,
                        std::vector<std::string> driveMapProblems, std::vector<std::string> settingProblems,
                        const std::vector<std::string>& switches) {
    std::vector<std::string> report;
    int code = korvex::checkSetup({services.clock, services.keyboard, services.files, *services.commands,
                                   std::move(searchPath), std::move(adapters), std::move(driveMapProblems),
                                   std::move(settingProblems)},
                                  switches, report);
    for (const auto& line : report) std::printf("%s\n", line.c_str());
    return code;
}

// "-C DIR" and "--work-dir DIR" (or "--work-dir=DIR") in front of the
// rest: the run starts in DIR as if it had been started there. They are
// taken off the arguments, so that no switch is read out of DIR's name. A
// problem in words when DIR cannot be entered.
std::optional<std::string> enterWorkFolder(std::vector<std::string>& arguments) {
    constexpr std::string_view joined = "--work-dir=";
    while (!arguments.empty()) {
        std::string folder;
        std::size_t taken = 2;
        if (arguments[0].starts_with(joined)) {
            folder = arguments[0].substr(joined.size());
            taken = 1;
        } else if (arguments[0] == "-C" || arguments[0] == "--work-dir") {
            if (arguments.size() < 2) return arguments[0] + " needs the work folder after it";
            folder = arguments[1];
        } else {
            break;
        }
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
        if (ec) return "cannot start in the work folder " + folder + ": " + ec.message();
        arguments.erase(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    return std::nullopt;
}

// A work folder that cannot be entered ends korvex before it reads anything.
constexpr int workFolderUnusable = 2;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (std::optional<std::string> problem = enterWorkFolder(arguments)) {
        std::fprintf(stderr, "korvex: %s\n", problem->c_str());
        return workFolderUnusable;
    }
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "/?")) {
        std::fputs((usageHead + korvex::switchHelp() + usageTail).c_str(), stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("korvex %s (%s)\n", KORVEX_VERSION, korvex::bannerText);
        return 0;
    }
    // A nightly job's output may go to a pipe that closes early; the run must
    // go on rather than die between two file writes.
    std::signal(SIGPIPE, SIG_IGN);
    korvex::Settings settings = korvex::readEnvironmentSettings();
    std::string here = std::filesystem::current_path().string();
    std::vector<std::string> problems;
    korvex::DriveMapSource driveSource;
    korvex::DriveMap drives = korvex::loadDriveMap(here, problems, driveSource);
    auto clock = korvex::makeHostClock();
    auto console = korvex::makeHostConsole();
    auto keyboard = korvex::makeHostKeyboard();
    auto files = korvex::makeHostFileSystem(here, drives, driveSource);
    const char* path = std::getenv("PATH");
    std::string adapters = adapterFolder(argv[0]);
    auto searchPath = korvex::programSearchPath(path != nullptr ? path : "", adapters);
    auto commands = korvex::makeHostCommandInterpreter(*files, searchPath, settings.programs);
    korvex::Services services{*clock, *console, *keyboard, *files, commands.get()};
    if (!arguments.empty() && arguments[0] == "--check") {
        return checkSetupAndReport(services, searchPath, adapters, problems, settings.problems,
                                   {arguments.begin() + 1, arguments.end()});
    }
    // Standard error, so that the banner stays the first line of the output.
    for (const auto& problem : problems) std::fprintf(stderr, "korvex: %s\n", problem.c_str());
    for (const auto& problem : settings.problems) std::fprintf(stderr, "korvex: %s\n", problem.c_str());
    return korvex::runKorvex(services, arguments,
                             settings.distinctExitCodes ? korvex::ExitCodes::distinct : korvex::ExitCodes::plain);
}
