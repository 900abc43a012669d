/*
 * Gives the fuzz targets one temporary folder for the process and runs the program on files in it
 * with a fake clock, console and keyboard. The work folder and the board copy have fixed places
 * there, so preparing the next input wipes what the last one left. Files are written first; then
 * runBoard makes a whole run, or a StageBoard single stages.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "driver/run.h"
#include "platform/command_interpreter.h"
#include "platform/drive_map.h"

namespace korvex::fuzz {
namespace {

// Removes the scratch folder at the end of the process.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvex-fuzz-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form reports a failure without throwing, as a destructor must not throw.
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& scratch() {
    static ScratchFolder folder;
    return folder.path;
}

std::filesystem::path emptyWorkFolder() {
    std::filesystem::path work = scratch() / "work";
    std::filesystem::remove_all(work);
    return work;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path freshDemoBoard() {
    std::filesystem::path demo = std::filesystem::path(KORVEX_SOURCE_DIR) / "examples" / "demo-bbs";
    std::filesystem::path board = scratch() / "board";
    // libFuzzer's timer signal may interrupt the copy: it is tried again.
    for (int attempt = 1;; ++attempt) {
        std::error_code ec;
        // A copy cut short leaves files behind, and copying without an overwrite option fails on
        // existing files, so each try starts from nothing.
        std::filesystem::remove_all(board);
        std::filesystem::copy(demo, board, std::filesystem::copy_options::recursive, ec);
        if (!ec) return board;
        // Only an interruption is tried again, ten tries in all; other errors are thrown at once.
        if (ec != std::errc::interrupted || attempt == 10) throw std::filesystem::filesystem_error("copy", demo, board, ec);
    }
}

void runBoard(const std::filesystem::path& board, const std::vector<std::string>& arguments) {
    std::string work = (board / "work").string();
    std::vector<std::string> problems;
    DriveMap drives = loadDriveMap(work, problems);
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    auto files = makeHostFileSystem(work, drives);
    auto commands = makeHostCommandInterpreter(*files, {});
    runKorvex({clock, console, keyboard, *files, commands.get()}, arguments);
}

// files_ is declared before context_ and so is built first: the context's services refer to it.
StageBoard::StageBoard(const std::filesystem::path& workFolder, DriveMap drives)
    : files_(makeHostFileSystem(workFolder.string(), std::move(drives))),
      context_(std::make_unique<RunContext>(Services{clock_, console_, keyboard_, *files_}, "")) {
    context_->trap.arm();
    context_->state.workDir = files_->currentDirectory() + "\\";
}

}  // namespace korvex::fuzz
