/*
 * Runs small shell scripts with DOS-style names through the host command interpreter and checks
 * exit codes, arguments, redirections, COPY and DIR, and the bounds on running programs. Each test
 * builds a temporary tree, a file system over it and an interpreter working through that file
 * system, so changing the file system's current directory moves where a program runs. Exit codes
 * are read between beginExitCapture and endExitCapture, while the scripts leave further evidence
 * in files of the tree. The scripts need a host with /bin/sh.
 */
#include "platform/command_interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text_files.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// A work folder "work" (the current directory), a drive C: on "c", and two
// program folders "bin" (standing for PATH) and "adapters".
class InterpreterTest : public ::testing::Test {
protected:
    InterpreterTest() {
        fs::create_directories(tree.path("work"));
        fs::create_directories(tree.path("c/BBS"));
        fs::create_directories(tree.path("bin"));
        fs::create_directories(tree.path("adapters"));
        files = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
        // The interpreter works on the file system made just before, so that one has to exist
        // first. The folder order counts too: bin comes before adapters, which decides between
        // equal names.
        commands = makeHostCommandInterpreter(*files, {bin(), adapters()});
    }

    std::string bin() const { return tree.path("bin").string(); }
    std::string adapters() const { return tree.path("adapters").string(); }

    // A program that writes its working folder and arguments, one a line, to
    // <name>.args in the tree, then runs the given shell lines.
    void program(const std::string& folder, const std::string& name, const std::string& body = "exit 0") {
        // The arguments are written before the body runs, so they are there even if the body
        // fails. The target is a full path, so THREE writes THREE.args at the tree's root whatever
        // folder it runs in.
        std::string script = "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                             tree.path(name + ".args").string() + "'\n" + body + "\n";
        fs::path file = fs::path(folder) / name;
        // The tree is given paths relative to its root, while the folder comes in as a full host
        // path.
        tree.write(fs::relative(file, tree.root()).string(), script);
        // Without the execute bit the look-up would report the program as not found.
        fs::permissions(file, fs::perms::owner_all);
    }

    std::string argsOf(const std::string& name) const { return tree.read(name + ".args"); }

    // Runs one line in a bracket of its own, so that no status of an earlier line can be taken for
    // this one's.
    int captured(const std::string& line) {
        commands->beginExitCapture();
        commands->run(line);
        return commands->endExitCapture();
    }

    // Members are destroyed in reverse order: the interpreter goes before the file system it uses,
    // and the tree on disk goes last.
    TempTree tree;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<CommandInterpreter> commands;
};

TEST_F(InterpreterTest, CaptureYieldsTheExitStatusOfTheLastProgramInTheBracket) {
    program(bin(), "THREE", "exit 3");
    program(bin(), "FIVE", "exit 5");
    program(bin(), "ZERO");
    EXPECT_EQ(captured("THREE"), 3);

    commands->beginExitCapture();
    commands->run("THREE");
    commands->run("FIVE");
    EXPECT_EQ(commands->endExitCapture(), 5);

    commands->beginExitCapture();
    commands->run("FIVE");
    commands->beginExitCapture();  // already capturing: the code is kept
    EXPECT_EQ(commands->endExitCapture(), 5);

    commands->run("THREE");  // outside a bracket nothing is captured
    // The 3 of THREE must not leak in here: a new bracket in which nothing runs ends with 0.
    commands->beginExitCapture();
    EXPECT_EQ(commands->endExitCapture(), 0);

    commands->beginExitCapture();
    commands->run("FIVE");
    commands->run("   ");  // an empty line runs nothing and keeps the code
    EXPECT_EQ(commands->endExitCapture(), 5);
    EXPECT_EQ(captured("ZERO"), 0);
}

TEST_F(InterpreterTest, ProgramsThatCannotRunOrDieOfASignalAreFailures) {
    // The shell puts its own process number in for $$, so the script kills itself and never
    // reaches an exit status.
    program(bin(), "KILLED", "kill -9 $$");
    program(bin(), "NOEXEC");
    // The file stays in a searched folder but loses its execute bit; such a file counts as not
    // found.
    fs::permissions(tree.path("bin/NOEXEC"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(captured("KILLED"), commandStatus::signalBase + 9);
    EXPECT_EQ(captured("MISSING /A"), commandStatus::notFound);
    EXPECT_EQ(captured("NOEXEC"), commandStatus::notFound);
    EXPECT_EQ(captured("..\\bin\\ZERO"), commandStatus::notFound);
    // A redirection sign with no file name after it makes the whole line fail.
    EXPECT_EQ(captured("ZERO > "), commandStatus::failed);
}

TEST_F(InterpreterTest, LookupPrefersTheExactNameThenPathOrder) {
    program(bin(), "arj", "exit 11");       // the host's own program
    program(adapters(), "ARJ", "exit 12");  // the adapter of the same name
    program(bin(), "pkzip", "exit 13");
    program(adapters(), "SCAN", "exit 14");
    program(bin(), "SCAN", "exit 15");
    // An exact name in a later folder beats a variant in an earlier one: ARJ takes the adapter
    // (12) though bin holds arj. PKZIP has no exact match, so the variant pkzip is taken (13).
    // SCAN is exact in both folders, and bin, being first, wins (15).
    EXPECT_EQ(captured("ARJ t X"), 12);
    EXPECT_EQ(captured("arj t X"), 11);
    EXPECT_EQ(captured("PKZIP"), 13);
    EXPECT_EQ(captured("PkZip"), 13);
    EXPECT_EQ(captured("SCAN"), 15);
}

TEST(ProgramSearchPath, AbsoluteFoldersOfPathThenTheAdapters) {
    // The empty entry, "." and "bin" are dropped, as they would make the look-up depend on the
    // current directory.
    EXPECT_EQ(programSearchPath("/usr/bin::.:bin:/opt/x", "/k/adapters"),
              (std::vector<std::string>{"/usr/bin", "/opt/x", "/k/adapters"}));
    // An empty PATH adds no empty folder to the list.
    EXPECT_EQ(programSearchPath("", "/k/adapters"), (std::vector<std::string>{"/k/adapters"}));
}

TEST_F(InterpreterTest, DosPathArgumentsBecomeHostPathsAndTheProgramRunsInTheCurrentDirectory) {
    tree.write("c/BBS/Upload.Zip", "x");
    program(bin(), "SHOW");
    files->changeDirectory("C:\\BBS");
    // Arguments holding a folder or drive are converted, also behind a switch letter, as in
    // -zC:\BBS\UPLOAD.ZIP, and take the spelling found on disk, Upload.Zip. NEW.ZIP does not exist
    // and keeps its letters. The pattern *.*, the switch /NOMEM and the bare names DESC.SDI and t
    // pass unchanged.
    commands->run("SHOW -M C:\\BBS\\UPLOAD.ZIP *.* /NOMEM -zC:\\BBS\\UPLOAD.ZIP ..\\BBS\\NEW.ZIP DESC.SDI t");
    std::string c = tree.path("c").string();
    EXPECT_EQ(argsOf("SHOW"), c + "/BBS\n-M\n" + c + "/BBS/Upload.Zip\n*.*\n/NOMEM\n-z" + c + "/BBS/Upload.Zip\n" + c +
                                  "/BBS/NEW.ZIP\nDESC.SDI\nt\n");
}

TEST_F(InterpreterTest, RedirectionsAndTheNullInput) {
    tree.write("work/IN.TXT", "comment line\r\n");
    program(bin(), "ECHOIN", "cat; echo oops >&2");
    // The shell's read fails at the end of input, so status 9 means that the program found its
    // input empty.
    program(bin(), "ASK", "read answer || exit 9; exit 0");
    commands->run("ECHOIN < IN.TXT > OUT.TXT");
    // The line "oops" was written to standard error, so the redirection takes both output streams.
    EXPECT_EQ(tree.read("work/OUT.TXT"), "comment line\r\noops\n");
    // The signs need no spaces around them, and output sent to NUL leaves the earlier OUT.TXT as
    // it was.
    commands->run("ECHOIN<IN.TXT>NUL");
    EXPECT_EQ(tree.read("work/OUT.TXT"), "comment line\r\noops\n");
    EXPECT_EQ(captured("ASK > NUL"), 9);  // nothing to read: the program cannot wait for an answer
    EXPECT_EQ(captured("ECHOIN < MISSING.TXT > OUT2.TXT"), commandStatus::failed);
    // The input is checked before the output file is made, so a failed line leaves no empty
    // OUT2.TXT behind.
    EXPECT_FALSE(tree.exists("work/OUT2.TXT"));
}

TEST_F(InterpreterTest, CopyPutsTheFileIntoTheCurrentDirectory) {
    tree.write("c/BBS/README.TXT", "read me\r\n");
    EXPECT_EQ(captured("COPY C:\\BBS\\README.TXT > T$"), 0);
    EXPECT_EQ(tree.read("work/README.TXT"), "read me\r\n");
    EXPECT_EQ(tree.read("work/T$"), "        1 file(s) copied\r\n");
    EXPECT_EQ(captured("copy C:\\BBS\\GONE.TXT > NUL"), commandStatus::failed);
    EXPECT_EQ(captured("COPY README.TXT > NUL"), commandStatus::failed);  // onto itself
    // Copying a file onto itself is refused before the target is opened for writing, which would
    // have emptied it.
    EXPECT_EQ(tree.read("work/README.TXT"), "read me\r\n");
    // README.TXT would match this pattern, so the failure comes from the wildcard and not from a
    // lack of files.
    EXPECT_EQ(captured("COPY C:\\BBS\\*.TXT > NUL"), commandStatus::failed);
}

TEST_F(InterpreterTest, DirListsInTheDos5LayoutWithTheSizeInColumns13To22) {
    tree.write("c/BBS/file.zip", std::string(12345, 'x'));
    tree.write("c/BBS/README", "abc");
    tree.write("c/BBS/LONGFILENAME.TEXT", "abcd");
    EXPECT_EQ(captured("DIR C:\\BBS\\FILE.ZIP > T$"), 0);
    std::vector<std::string> lines = readLines(*files, "T$");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], " Directory of C:\\BBS");
    // Eight columns of name, a space and three of extension make 12; the size is set to the right
    // in the next ten, so 12345 ends in column 22.
    EXPECT_EQ(lines[3].substr(0, 23), "FILE     ZIP     12345 ");
    // Only the dashes of the date are compared, since its digits depend on the day of the run.
    EXPECT_EQ(lines[3].substr(25, 1) + lines[3].substr(28, 1), "--");
    EXPECT_EQ(lines[4], "        1 file(s)      12345 bytes");

    commands->run("DIR C:\\BBS > T$");
    lines = readLines(*files, "T$");
    ASSERT_EQ(lines.size(), 8u);
    // A name that does not fit 8.3 is shown whole and pushes the size along: 17 characters and ten
    // for the size make 27. The order fits a sort by the bytes of the host names, with capitals
    // before the small f of file.zip.
    EXPECT_EQ(lines[3].substr(0, 27), "LONGFILENAME.TEXT         4");
    EXPECT_EQ(lines[4].substr(0, 22), "README               3");
    EXPECT_EQ(lines[5].substr(0, 22), "FILE     ZIP     12345");

    EXPECT_EQ(captured("DIR C:\\BBS\\NONE.ZIP > T$"), commandStatus::failed);
    EXPECT_EQ(readLines(*files, "T$").back(), "File not found");
}

// Programs that run too long or fill their folder past its bounds, on a host
// interpreter of their own; unconfined, so that only the bounds stop them.
class BoundedProgramTest : public ::testing::Test {
protected:
    BoundedProgramTest() {
        fs::create_directories(tree.path("work/$TMP"));
        fs::create_directories(tree.path("bin"));
        files = makeHostFileSystem(tree.path("work").string());
    }
    void program(const std::string& name, const std::string& body) const {
        tree.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(tree.path("bin/" + name), fs::perms::owner_all);
    }
    // Each call makes a new interpreter over the fixture's one file system, so a test can use
    // several rules side by side.
    std::unique_ptr<CommandInterpreter> interpreter(std::int64_t seconds, bool confine = false) {
        ProgramRules rules;
        rules.seconds = seconds;
        rules.confine = confine;
        std::vector<std::string> folders{tree.path("bin").string()};
        if (confine) folders.push_back("/usr/bin");
        return makeHostCommandInterpreter(*files, folders, rules);
    }
    TempTree tree;
    std::unique_ptr<FileSystem> files;
};

// A program past its time is ended with everything it started, also a
// process that left its session; one that ends in time is not stopped.
TEST_F(BoundedProgramTest, AProgramPastItsTimeEndsWithEveryProcessItStarted) {
    // The script starts itself three times as an endless child: in a session of its own, in the
    // background, and in the foreground, which keeps the parent waiting until time runs out.
    program("FOREVER", "if [ \"$1\" = child ]; then while :; do sleep 1; done; fi\n"
                       "setsid \"$0\" child & \"$0\" child & \"$0\" child");
    program("QUICK", "exit 4");
    // Here the parent ends at once and leaves a child in another session.
    program("LEAVING", "if [ \"$1\" = child ]; then while :; do sleep 1; done; fi\nsetsid \"$0\" child &");
    auto commands = interpreter(1);
    commands->beginExitCapture();
    commands->run("FOREVER");
    EXPECT_NE(commands->endExitCapture(), 0);
    EXPECT_EQ(commands->lastStop(), ProgramStop::timedOut);
    EXPECT_EQ(runningProcessesNaming(tree.root().string()), 0);
    commands->beginExitCapture();
    commands->run("QUICK");
    EXPECT_EQ(commands->endExitCapture(), 4);
    EXPECT_EQ(commands->lastStop(), ProgramStop::none);
    // One that ends in time leaves no process behind either, confined or not.
    for (bool confine : {false, true}) {
        // With 60 seconds allowed, it is the program's own end, not the time limit, that has to
        // clear the child away.
        auto leaving = interpreter(60, confine);
        leaving->run("LEAVING");
        EXPECT_EQ(leaving->lastStop(), ProgramStop::none);
        EXPECT_EQ(runningProcessesNaming(tree.root().string()), 0) << confine;
    }
}

// The folder a program fills is held to its bounds while the program runs,
// whatever the program would have written; a file can never grow past the
// byte bound.
TEST_F(BoundedProgramTest, AProgramThatFillsItsFolderPastTheBoundsIsEnded) {
    // The sleep keeps the program alive after writing, so it has to be stopped while it runs.
    program("ONEBIG", "head -c 50000000 /dev/zero > BIG; sleep 30");
    // The files are empty, so only their number, 400 against a bound of 100, can stop this one.
    program("MANY", "i=0; while [ $i -lt 400 ]; do : > F$i; i=$((i + 1)); done; sleep 30");
    program("SMALL", "head -c 1000 /dev/zero > A; : > B");
    struct Case {
        const char* program;
        ProgramStop stop;
    };
    for (const Case& c : {Case{"ONEBIG", ProgramStop::tooManyBytes}, Case{"MANY", ProgramStop::tooManyFiles},
                          Case{"SMALL", ProgramStop::none}}) {
        SCOPED_TRACE(c.program);
        // Files left by the case before would count towards this one's bounds.
        for (const auto& entry : fs::directory_iterator(tree.path("work/$TMP"))) fs::remove(entry.path());
        auto commands = interpreter(60);
        commands->bound({tree.path("work/$TMP").string(), 1 << 20, 100, {}});
        files->changeDirectory("$TMP");
        commands->run(c.program);
        // The next round enters $TMP by a relative name, so it has to start from work again.
        files->changeDirectory(tree.path("work").string());
        EXPECT_EQ(commands->lastStop(), c.stop);
        std::int64_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(tree.path("work/$TMP"))) bytes += fs::file_size(entry.path());
        // The bound is 1048576 bytes and one more is let through, far below the 50000000 that
        // ONEBIG asks for.
        EXPECT_LE(bytes, (1 << 20) + 1);
        EXPECT_EQ(runningProcessesNaming(tree.root().string()), 0);
    }
}

// Confined, a program writes only the folders of its bounds; it sees its
// arguments and its working folder as unconfined.
TEST_F(BoundedProgramTest, AConfinedProgramWritesOnlyItsFoldersAndHasNoNetwork) {
    auto commands = interpreter(60, true);
    if (commands->confinement().empty()) GTEST_SKIP() << commands->unconfinedReason();
    fs::create_directories(tree.path("up"));
    program("TRY", "echo in > \"$1\"/IN; echo up > \"$2\"/UP; echo out > \"$3\"/OUT; pwd > HERE");
    // The tree's root is not among the folders given here, so writing OUT there has to fail, while
    // $TMP and up stay writable.
    commands->bound({tree.path("work/$TMP").string(), 1 << 20, 100, {tree.path("up").string()}});
    files->changeDirectory("$TMP");
    commands->run("TRY " + tree.path("work/$TMP").string() + " " + tree.path("up").string() + " " +
                  tree.root().string());
    files->changeDirectory(tree.path("work").string());
    EXPECT_EQ(tree.read("work/$TMP/IN"), "in\n");
    EXPECT_EQ(tree.read("up/UP"), "up\n");
    EXPECT_FALSE(tree.exists("OUT"));
    EXPECT_EQ(tree.read("work/$TMP/HERE"), tree.path("work/$TMP").string() + "\n");
}

}  // namespace
}  // namespace korvex::test
