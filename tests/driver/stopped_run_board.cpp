/*
 * Builds a small bulletin-board tree, runs the program on it and reports how two resulting trees
 * differ. The log texts at the top feed makeStoppedRunBoard, which also makes one run of its own
 * so that the board starts with a history. Tests copy that tree and run on it in-process with a
 * FaultyRun, in a forked child that may die midway, or with the built binary. A FaultyRun hands
 * back a trace of its operations, from which the tests pick where to stop later runs. boardFiles
 * and differences then give a text that is empty when two trees agree.
 */
#include "driver/stopped_run_board.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "driver/run.h"
#include "platform/command_interpreter.h"
#include "support/power_loss_file_system.h"

namespace korvex::e2e {
namespace fs = std::filesystem;

namespace {


// The logoff reuses the date by keeping the first nine characters of the logon time, the space
// included: "12-20-93 14:05" gives "12-20-93 23:59". The date must therefore stay eight characters
// long.
Lines call(const std::string& name, const std::string& at, const Lines& events) {
    Lines lines = {"****************************************",
                   name + " Logged on at " + at + ", at 14400 baud"};
    lines.insert(lines.end(), events.begin(), events.end());
    lines.push_back(name + " Logged off at " + at.substr(0, 9) + "23:59");
    return lines;
}

Lines joined(const std::vector<Lines>& calls) {
    Lines lines;
    for (const Lines& one : calls) lines.insert(lines.end(), one.begin(), one.end());
    return lines;
}

std::string download(const std::string& name) { return "    Downloaded file: " + fit(name, 13) + " (Zmodem)"; }
std::string upload(const std::string& name) { return "    Uploaded file: " + name; }

// NOWHERE.ZIP is in neither listing, so the log also holds a download without an entry to match.
const Lines firstEvening = joined({
    call("Ann Lee", "12-20-93 14:05", {"    Selected File Menu", download("WOLF3D.ZIP"), download("DOOM.ZIP")}),
    call("Bob Ray", "12-20-93 15:10", {download("PKZ204G.EXE"), download("NOWHERE.ZIP")}),
});

// GAME.ARJ has no entry of its own; the listings know only GAME.ZIP. The three uploads match the
// files and entries that makeStoppedRunBoard puts in the upload folder.
const Lines secondEvening = joined({
    call("Cy Dee", "12-21-93 01:00",
         {"    NEW USER Added", download("DOOM.ZIP"), upload("NEWGAME.ZIP"), "    Opened door: Tradewars"}),
    call("Dan Fox", "12-21-93 02:10", {download("WOLF3D.ZIP"), download("GAME.ARJ"), download("ARJ241A.EXE")}),
    call("Eve Stone", "12-21-93 03:20", {upload("MORE.ZIP"), download("DOOM.ZIP"), "    Selected Message Menu"}),
    call("Fay Wong", "12-21-93 04:30", {download("PKZ204G.EXE"), download("GAME.ZIP"), upload("LAST.ZIP")}),
    call("Ann Lee", "12-21-93 05:40", {download("DOOM.ZIP"), download("WOLF3D.ZIP")}),
});

}  // namespace

Lines laterCalls(int count) {
    static const char* const files[] = {"DOOM.ZIP", "WOLF3D.ZIP", "PKZ204G.EXE", "GAME.ZIP"};
    std::vector<Lines> calls;
    for (int k = 0; k < count; ++k) {
        char at[16];
        // The minute is k % 60 and the hour moves on every 60 calls, from 06 to 23: k = 61 gives
        // 07:01. After 1080 calls the times start again at 06:00. The text takes 14 characters and
        // its terminator, which fits the 16 bytes.
        std::snprintf(at, sizeof at, "12-21-93 %02d:%02d", 6 + k / 60 % 18, k % 60);
        calls.push_back(call("Late Caller " + std::to_string(k % 7), at,
                             {download(files[k % 4]), download(files[(k + 1) % 4])}));
    }
    return joined(calls);
}

void makeStoppedRunBoard(const test::TempTree& tree) {
    tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE",
                                        "NONE", "NONE"});
    // Relative to the work folder, this is the same c folder that the in-process runs map to drive
    // C.
    tree.write("work/KORVEX.DRV", "C: ../c\r\n");
    tree.writeLines("work/KORVEX.CHK", {"DOOM"});
    tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header", "1,Tradewars,x,y"});
    tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
    tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", "ZIP"));
    tree.write("c/BBS/MWORK/USERS.DAT", user("Ann Lee", "Boston, MA") + user("Dan Fox", "Springfield, IL"));
    tree.write("c/BBS/MWORK/FAREA.DAT",
               areaFile({{"C:\\BBS\\UP", games, "C:\\BBS\\UP\\UPLOAD.LST", "C:\\BBS\\FILES\\GAMES.IDX"},
                         {"", utils, "", ""}}));
    tree.write("c/BBS/FILES/GAMES.IDX", "WOLF3D.ZIP DOOM.ZIP GAME.ZIP\r\n");
    // DOOM.ZIP starts at 9998 and is downloaded once on the first evening and three times on the
    // second. Adding one for each gives 9999, then 10002, so the count outgrows four digits.
    tree.write("c/BBS/FILES/GAMES.LST", entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D") +
                                            more("Id Software") +
                                            entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") +
                                            counter("9998", "12-01-1993") +
                                            entry("GAME.ZIP", "12345", "11-11-93", "Some game"));
    tree.write("c/BBS/FILES/UTILS.LST", entry("PKZ204G.EXE", "202574", "02-01-93", "PKZIP 2.04g") +
                                            uploadedBy("Phil Katz") +
                                            entry("ARJ241A.EXE", "230000", "03-01-93", "ARJ 2.41a"));
    tree.write("c/BBS/MWORK/CALLERS.TRM", "older\r\n");
    tree.writeLines("work/KORVEX.ACX", {"TXT"});
    tree.write("work/KORVEX.MSG", "Welcome\r\n");
    // The sizes in UPLOAD.LST are the real byte counts with the newline: "new game" makes 9,
    // "VIRUS" makes 6. Change a content and its entry together.
    tree.write("c/BBS/UP/NEWGAME.ZIP", "new game\n");
    tree.write("c/BBS/UP/MORE.ZIP", "VIRUS\n");
    tree.write("c/BBS/UP/LAST.ZIP", "last one\n");
    tree.write("c/BBS/UP/UPLOAD.LST", entry("NEWGAME.ZIP", "9", "12-21-93", "A new game") +
                                          entry("MORE.ZIP", "6", "12-21-93", "More of it") + more("Continued") +
                                          entry("LAST.ZIP", "9", "12-21-93", "The last one"));
    installFakePrograms(tree);
    tree.writeLines("c/BBS/MWORK/CALLERS.LOG", firstEvening);

    // The order matters: this run must see the first evening alone. The second evening is then
    // added to the log as the run left it, read back from disk, so its calls are still new to the
    // next run.
    FaultyRun earlier;
    earlier.switches = {"/D"};
    earlier.run(tree.root());
    tree.write("c/BBS/MWORK/CALLERS.LOG", tree.read("c/BBS/MWORK/CALLERS.LOG") + test::crlfLines(secondEvening));
}

// Everything is built afresh for each call, so nothing but the tree carries over from one run to
// the next. The objects are declared in the order they depend on each other, host, files,
// commands, and so are destroyed in reverse.
void FaultyRun::run(const fs::path& root) {
    test::FakeClock clock;
    test::FakeConsole shownLines;
    test::FakeKeyboard keyboard;
    // 3 is the character code of Ctrl-C and -1 means no key. Tests number polls from 1, so the
    // default of 0 matches none.
    keyboard.keys = [this](int poll) { return poll == ctrlCAtPoll ? 3 : -1; };
    auto host = makeHostFileSystem((root / "work").string(), {{'C', (root / "c").string()}});
    test::FaultyFileSystem files(*host);
    files.fault = fault;
    files.at = at;
    std::vector<std::string> programs = test::defaultProgramFolders();
    // The board's bin folder goes first in the list, ahead of the default program folders.
    programs.insert(programs.begin(), (root / "bin").string());
    // The fake programs note their calls outside the scratch folder, which
    // confinement would not let them write.
    ProgramRules rules;
    rules.confine = false;
    auto commands = makeHostCommandInterpreter(files, programs, rules);
    runKorvex({clock, shownLines, keyboard, files, commands.get()}, switches);
    // These results are set only when the run returns. After a stop in a forked child they are
    // lost with the child, so tests take their operation numbers from an earlier complete run.
    operations = files.operations;
    polls = keyboard.polls;
    trail = files.trail;
    console = shownLines.transcript();
}

// The child exits with 3 only if the run returned, so every other ending, a signal included,
// counts as stopped. Ending with _exit keeps the child from running the exit handlers and flushing
// the buffers it inherited from the test process.
bool stoppedAt(const fs::path& root, int at, const std::vector<std::string>& switches) {
    constexpr int ranToTheEnd = 3;
    pid_t child = ::fork();
    if (child == 0) {
        FaultyRun stopped;
        stopped.fault = test::Fault::stopDead;
        stopped.at = at;
        stopped.switches = switches;
        stopped.run(root);
        ::_exit(ranToTheEnd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == ranToTheEnd);
}

// Works like stoppedAt, but gets no command interpreter, so the run has no programs to start. The
// sweep that uses it leaves out the "/U" scenario.
bool powerCutAt(const fs::path& root, int at, const std::vector<std::string>& switches) {
    constexpr int ranToTheEnd = 3;
    pid_t child = ::fork();
    if (child == 0) {
        test::FakeClock clock;
        test::FakeConsole console;
        test::FakeKeyboard keyboard;
        auto host = makeHostFileSystem((root / "work").string(), {{'C', (root / "c").string()}});
        test::PowerLossFileSystem files(*host, root);
        files.cutAt = at;
        runKorvex({clock, console, keyboard, files, nullptr}, switches);
        ::_exit(ranToTheEnd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == ranToTheEnd);
}

// 12-21-1993 07:05:09 in UTC, the fake clock of the in-process runs.
constexpr const char* fixedTime = "756457509";

// Returns the child's process id at once; pass it to waitFor to collect the child. Status 127
// means that the work folder could not be entered or the binary could not be started. The
// sanitizer options are needed because the preloaded library comes ahead of the sanitizer's
// runtime, which would otherwise refuse to start.
int startBinary(const fs::path& root, const BinaryRun& run) {
    pid_t child = ::fork();
    if (child != 0) return child;
    if (::chdir((root / "work").c_str()) != 0) ::_exit(127);
    // The folder has already changed here, so a relative console path is taken from the work
    // folder. An existing file is emptied first.
    int output = ::open(run.console.empty() ? "/dev/null" : run.console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::setenv("TZ", "UTC", 1);
    ::setenv("KORVEX_TEST_TIME", fixedTime, 1);
    ::setenv("LD_PRELOAD", KORVEX_PRELOAD_SHIM, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    if (!run.diskBytes.empty()) ::setenv("KORVEX_TEST_DISK_BYTES", run.diskBytes.c_str(), 1);
    if (run.distinctCodes) ::setenv("KORVEX_EXIT_CODES", "distinct", 1);
    std::vector<std::string> arguments = {"korvex"};
    arguments.insert(arguments.end(), run.switches.begin(), run.switches.end());
    // argv points into the strings of arguments, so that vector must not change once the pointers
    // are taken. execv needs the closing null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(KORVEX_BINARY, argv.data());
    ::_exit(127);
}

// Gives the raw wait status, not the exit code: on Linux an exit with 3 arrives as 768. Callers
// decode it with WIFEXITED and WEXITSTATUS.
int waitFor(int child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

fs::path scratchFolder() {
    // With the error code, a failed look at the folder counts as "not there" instead of throwing.
    std::error_code ec;
    fs::path memory = "/dev/shm";
    if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return fs::temp_directory_path();
}

// Files that exist only in the target stay there, so an exact copy needs an empty target.
void copyTree(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

Snapshot boardFiles(const test::TempTree& tree) {
    Snapshot files = tree.snapshot();
    files.erase("work/KORVEX.LOG");
    // Matches only at the start of the path, so a control folder deeper in the tree would still be
    // compared.
    std::erase_if(files, [](const auto& file) { return file.first.rfind("control/", 0) == 0; });
    return files;
}

// Goes through the union of both name sets, in sorted order, so a file on one side only is
// reported too. A changed file gives its bare name, others get "(extra)" or "(missing)", and tests
// search for these exact forms. The first two branches must come first, as the last one reads both
// entries.
std::string differences(const Snapshot& expected, const Snapshot& actual) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : expected) names.insert(name);
    for (const auto& [name, bytes] : actual) names.insert(name);
    std::string out;
    for (const std::string& name : names) {
        auto want = expected.find(name);
        auto got = actual.find(name);
        if (want == expected.end()) {
            out += name + " (extra)\n";
        } else if (got == actual.end()) {
            out += name + " (missing)\n";
        } else if (want->second != got->second) {
            out += name + "\n";
        }
    }
    return out;
}

}  // namespace korvex::e2e
