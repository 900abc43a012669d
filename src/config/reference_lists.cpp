/*
 * Loads the accepted extensions, excluded file names, door names and exclusions from text files
 * into the context. Some loaders read the whole file in one trap step and assign the finished list
 * at the end; the others use a step per item or door, so that one failure need not end the load. A
 * file that does not exist leaves its list empty. Over capacity, the item loaders raise an error
 * per extra entry, while the line loaders stop reading without one.
 */
#include "config/reference_lists.h"

#include "common/labelled_file.h"
#include "common/path_report.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::size_t acceptedExtensionCapacity = 20;
constexpr std::size_t excludedFileNameCapacity = 50;
constexpr std::size_t exclusionCapacity = 20;
constexpr int itemsPerDoor = 4;
constexpr const char* noDoorMenu = "There is no DOORS.MNU file!";

// Adds an entry under the trap: an entry beyond the capacity is an error and
// is not stored.
void addWithinCapacity(RunContext& context, int process, std::vector<std::string>& list, std::size_t capacity,
                       const std::string& entry) {
    context.trap.step(process, [&] {
        // The check comes before push_back, so a step that fails here leaves the list as it was.
        // With a capacity of 20, the 21st entry fails.
        if (list.size() >= capacity) fail(situation::subscriptOutOfRange, "list full");
        list.push_back(entry);
    });
}

// The non-empty lines of a line file in upper case, until the capacity is reached.
std::vector<std::string> upperCaseLines(RunContext& context, const char* name, InFile& file,
                                        std::size_t capacity) {
    std::vector<std::string> entries;
    LineReader reader(file, LineRule::editor);
    std::string line;
    // Capacity is tested first, so a full list stops the loop before another line is read, and
    // longLines covers just the lines read so far. Empty lines take no place.
    while (entries.size() < capacity && reader.next(line)) {
        if (!line.empty()) entries.push_back(upper(line));
    }
    context.log.longLines(name, reader.longLines());
    return entries;
}

}  // namespace

void loadAcceptedExtensions(RunContext& context) {
    auto& list = context.lists.acceptedExtensions;
    list.clear();
    if (!context.files.exists("KORVEX.ACX")) return;
    std::unique_ptr<InFile> file;
    LabelledFile labelled(context, FileLabel::first, "KORVEX.ACX");
    // Without an open file there is nothing for ItemReader to work on, so the list stays empty.
    if (!context.trap.step(process::referenceLists, [&] { file = labelled.openRead("KORVEX.ACX"); })) return;
    ItemReader items(*file, LineRule::editor);
    while (!items.atEnd()) {
        std::string item;
        if (!context.trap.step(process::referenceLists, [&] { item = items.text(); })) continue;
        if (!item.empty()) addWithinCapacity(context, process::referenceLists, list, acceptedExtensionCapacity, item);
    }
}

void loadExcludedFileNames(RunContext& context) {
    context.lists.excludedFileNames.clear();
    if (!context.files.exists("KORVEX.TTX")) return;
    context.trap.step(process::referenceLists, [&] {
        auto file = LabelledFile(context, FileLabel::first, "KORVEX.TTX").openRead("KORVEX.TTX");
        context.lists.excludedFileNames = upperCaseLines(context, "KORVEX.TTX", *file, excludedFileNameCapacity);
    });
}

void loadDoorMenu(RunContext& context) {
    std::string path = context.config.bbsDir + "NWORK\\DOORS.MNU";
    auto& tally = context.config.tallyItems;
    if (!context.files.exists(path)) {
        // A board may have no doors: like its message, the path goes to the
        // console only.
        context.console.line(noDoorMenu, LineKind::warning);
        reportPath(context, path, PathReport::consoleOnly);
        tally.clear();
        return;
    }
    // Each part is a step of its own, so that a failure never reads the door
    // names a second time into the list.
    std::unique_ptr<InFile> file;
    LabelledFile labelled(context, FileLabel::first, "DOORS.MNU");
    if (!context.trap.step(process::workFiles, [&] { file = labelled.openRead(path); })) return;
    context.trap.step(process::workFiles, [&] {
        LineReader header(*file);
        header.nextOrFail();
        // The ItemReader below works on the same file, so the file is first moved to the header
        // reader's position.
        file->seek(header.position());
        context.log.longLines("DOORS.MNU", header.longLines());
    });
    ItemReader items(*file);
    while (!items.atEnd()) {
        std::string doorName;
        bool complete = context.trap.step(process::workFiles, [&] {
            // Four items make a door and the second is its name: of items 1 to 8, items 2 and 6
            // are kept.
            for (int k = 1; k <= itemsPerDoor; ++k) {
                std::string item = items.text();
                if (k == 2) doorName = item;
            }
        });
        // doorName may already be set when item 3 or 4 fails, so complete decides whether the door
        // counts. Names go after whatever tallyItems already holds.
        if (complete) addWithinCapacity(context, process::workFiles, tally, tallyCapacity, doorName);
    }
}

void loadExclusionList(RunContext& context) {
    context.lists.exclusionList.clear();
    // The list is cleared before this test, so "/A" runs with no exclusions.
    if (context.options.ignoreExclusions || !context.files.exists("KORVEX.XCL")) return;
    context.trap.step(process::tallyCounts, [&] {
        auto file = LabelledFile(context, FileLabel::second, "KORVEX.XCL").openRead("KORVEX.XCL");
        context.lists.exclusionList = upperCaseLines(context, "KORVEX.XCL", *file, exclusionCapacity);
    });
}

}  // namespace korvex
