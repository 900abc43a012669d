#include <gtest/gtest.h>

#include "common/run_context.h"
#include "config/colour_sets.h"
#include "config/reference_lists.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"

namespace korvex {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

struct UnopenableCase {
    const char* file;
    int process;
    const char* tail;
    void (*load)(RunContext&);
};

// An optional file that exists but cannot be opened is a failing step like any
// other: retried first, then logged, so that two of them end the run.
TEST(UnopenableListFile, IsRetriedThenLoggedAndTwoOfThemEndTheRun) {
    const UnopenableCase cases[] = {
        {"KORVEX.ACX", 2, "/U", loadAcceptedExtensions},
        {"KORVEX.TTX", 2, "", loadExcludedFileNames},
        {"KORVEX.CLR", 3, "", loadColourSets},
        {"KORVEX.XCL", 5, "", loadExclusionList},
    };
    for (const auto& c : cases) {
        test::TempTree tree;
        tree.writeLines(c.file, {"ZIP"});
        test::FakeClock clock;
        test::FakeConsole console;
        test::FakeKeyboard keyboard;
        auto host = makeHostFileSystem(tree.root().string());
        test::FaultyFileSystem files(*host, {test::PathFault::reading, c.file, situation::permissionDenied});
        RunContext context{Services{clock, console, keyboard, files}, c.tail};
        context.state.workDir = tree.root().string() + "\\";
        context.trap.arm();

        context.trap.stage(c.process, [&] { c.load(context); });
        std::string log = tree.read("KORVEX.LOG");
        std::string firstLine = log.substr(0, log.find("\r\n"));
        EXPECT_EQ(firstLine, "12-21-1993 07:05:09 Situation 70 encountered in process " + std::to_string(c.process))
            << c.file;
        // The label names the file that could not be opened.
        std::string labels = linesOf(log).at(1);
        EXPECT_NE(labels.find(c.file), std::string::npos) << labels;
        EXPECT_THROW(context.trap.stage(c.process, [&] { c.load(context); }), RunEnded) << c.file;
    }
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// A line feed after the last line end is skipped as leading space, and the
// item read after it runs past the end of the file: a failing step, retried
// and then logged, with the entries read before it kept.
TEST(AcceptedExtensions, ReadingPastTheEndIsRetriedThenLogged) {
    test::TempTree tree;
    tree.write("KORVEX.ACX", "ZIP,ARJ\r\n\n");
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    auto files = makeHostFileSystem(tree.root().string());
    RunContext context{Services{clock, console, keyboard, *files}, "/U"};
    context.state.workDir = tree.root().string() + "\\";
    context.trap.arm();
    context.trap.stage(2, [&] { loadAcceptedExtensions(context); });
    EXPECT_EQ(context.lists.acceptedExtensions, (std::vector<std::string>{"ZIP", "ARJ"}));
    EXPECT_EQ(tree.read("KORVEX.LOG"),
              "12-21-1993 07:05:09 Situation 62 encountered in process 2\r\nKORVEX.ACX    \r\n");
    EXPECT_EQ(context.trap.errorCount(), 2);
}

}  // namespace
}  // namespace korvex
