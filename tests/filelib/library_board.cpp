/*
 * Builds the throwaway board the file-library tests run on: record bytes, listing text and a run
 * context wired to fakes. Constructing a LibraryRun creates the folders, maps drive C: and fills
 * the context. Tests then put files in place through the host-side helpers, run library code on
 * the context, and read the results back as raw bytes.
 */
#include "filelib/library_board.h"

#include <algorithm>
#include <filesystem>

namespace korvex::test {
namespace {

constexpr std::size_t areaRecordSize = 1280;

// Overwrites as many bytes as the text has, so a record keeps its length while offset plus text
// stays inside it.
void place(std::string& record, std::size_t offset, const std::string& text) {
    record.replace(offset, text.size(), text);
}

std::unique_ptr<RunContext> makeContext(FakeClock& clock, FakeConsole& console, FakeKeyboard& keyboard,
                                        FileSystem& files) {
    auto context = std::make_unique<RunContext>(Services{clock, console, keyboard, files}, "");
    context->trap.arm();
    context->state.workDir = files.currentDirectory() + "\\";
    context->config.bbsDir = "C:\\BBS\\";
    // Points at row 1, the same row filled below, so the open call has a name and logon stamp.
    context->callers.rowPointer = 1;
    context->callers.rows[1][field::name] = "Mary Quill";
    context->callers.rows[1][field::logonStamp] = "12-20-93 21:14";
    context->callers.callOpen = true;
    return context;
}

}  // namespace

std::string areaFileBytes(const std::vector<AreaDefinition>& areas) {
    std::string bytes;
    for (const auto& area : areas) {
        // The text fields start 81 bytes apart (128, 209, 290, then the flag at 371), so a longer
        // text would run into its neighbour.
        std::string record(areaRecordSize, '\0');
        place(record, 128, area.uploadDirectory);
        place(record, 209, area.listingFile);
        place(record, 290, area.uploadListingFile);
        record[371] = area.flag;
        place(record, 375, area.indexFile);
        bytes += record;
    }
    return bytes;
}

std::string hostDataBytes(const std::string& nameField, const std::string& extensionField) {
    std::string record(256, '\0');
    place(record, 0, "Test Board");
    place(record, 41, nameField);
    place(record, 91, extensionField);
    return record;
}

std::string listing(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        // Cuts first, then pads: 80 characters lose 4, 5 gain 71 blanks, and both give 78 bytes
        // with CR LF.
        std::string text = line.substr(0, 76);
        text.resize(76, ' ');
        bytes += text + "\r\n";
    }
    return bytes;
}

// The comma expressions create both folders before the file system is made over them. Members
// initialise in declaration order, so tree and the fakes must stay declared ahead of files, owned
// and context.
LibraryRun::LibraryRun(const std::string& driveC)
    : files((std::filesystem::create_directories(tree.path("work")),
             std::filesystem::create_directories(tree.path("drive-c/BBS/MWORK")),
             makeHostFileSystem(tree.path("work").string(),
                                {{'C', driveC.empty() ? tree.path("drive-c").string() : driveC}}))),
      owned(makeContext(clock, console, keyboard, *files)),
      context(*owned) {}

// Goes to the tree's own drive-c even when the constructor mapped C: to another folder.
void LibraryRun::writeBbs(const std::string& relative, const std::string& bytes) const {
    tree.write("drive-c/BBS/" + relative, bytes);
}
std::string LibraryRun::readBbs(const std::string& relative) const { return tree.read("drive-c/BBS/" + relative); }
bool LibraryRun::bbsHas(const std::string& relative) const { return tree.exists("drive-c/BBS/" + relative); }
void LibraryRun::writeWork(const std::string& relative, const std::string& bytes) const {
    tree.write("work/" + relative, bytes);
}
std::string LibraryRun::readWork(const std::string& relative) const { return tree.read("work/" + relative); }
bool LibraryRun::workHas(const std::string& relative) const { return tree.exists("work/" + relative); }
void LibraryRun::writeAreas(const std::vector<AreaDefinition>& areas) const {
    writeBbs("MWORK/FAREA.DAT", areaFileBytes(areas));
}

std::vector<std::string> LibraryRun::bbsFolder(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.path("drive-c/BBS/" + relative))) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The text follows the seconds directly, so callers supply the leading blank.
std::string logLine(const std::string& text) { return "12-21-1993 07:05:09" + text + "\r\n"; }

}  // namespace korvex::test
