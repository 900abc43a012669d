/*
 * Fills colour sets 1 to 5 of the run context, from KORVEX.CLR in the work folder when it exists
 * and from built-in values otherwise. The two sources are not mixed: once the file is found, the
 * built-in values are not used, even if it is short.
 */
#include "config/colour_sets.h"

#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr const char* colourFile = "KORVEX.CLR";
constexpr std::size_t firstSet = 1;
constexpr std::size_t lastSet = 5;

ColourSet defaultColours() {
    const std::string e(1, esc);
    return {e + "[37m",  e + "[1;34m", e + "[1;33m", e + "[35m",         e + "[31m",
            e + "[36m",  e + "[32m",   "@CLS@@MOREOFF@", "@MOREON@@MORE@"};
}

// Nine items per set, sets 1 to 5. Each read is a step of its own: reading
// past the end leaves that slot empty.
void readColourFile(RunContext& context, const std::string& path) {
    std::unique_ptr<InFile> file;
    LabelledFile labelled(context, FileLabel::first, colourFile);
    // After a failed open the sets keep what they held before, and the reader is not built on a
    // null file.
    if (!context.trap.step(process::workFiles, [&] { file = labelled.openRead(path); })) return;
    ItemReader reader(*file, LineRule::editor);
    for (std::size_t set = firstSet; set <= lastSet; ++set) {
        for (std::string& slot : context.colours[set]) {
            // A failed read ends only its own step, so the loop goes on to the next slot.
            context.trap.step(process::workFiles, [&] { slot = reader.text(); });
        }
    }
}

}  // namespace

void loadColourSets(RunContext& context) {
    std::string path = context.state.workDir + colourFile;
    if (context.files.exists(path)) {
        readColourFile(context, path);
        return;
    }
    for (std::size_t set = firstSet; set <= lastSet; ++set) context.colours[set] = defaultColours();
}

}  // namespace korvex
