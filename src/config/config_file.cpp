#include "config/config_file.h"

#include <array>
#include <optional>

#include "common/fatal_stop.h"
#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/dos_names.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr const char* configurationFile = "KORVEX.CFG";
constexpr const char* neverInLog = "---:@@@";
constexpr std::size_t firstBulletinLine = 4;

constexpr const char* fixedEventTexts[] = {
    "Logged on at",  "Downloaded file", "Selected File Menu",    "Uploaded file", "Entered message",
    "Selected Message Menu", "Logged off at", "NEW USER Added", "Carrier Detected!",
};

// Trailing blanks go only along with a comment: "DOOR ;x" gives "DOOR", but a line without a
// semicolon keeps its blanks.
std::string cutComment(const std::string& text) {
    auto semicolon = text.find(';');
    return semicolon == std::string::npos ? text : trimRight(text.substr(0, semicolon));
}

// The lines of KORVEX.CFG; when the file could not be opened every read fails
// as on a file number that is not open.
class ConfigLines {
public:
    explicit ConfigLines(InFile* file) {
        if (file != nullptr) reader_.emplace(*file, LineRule::editor);
    }
    std::string next() {
        if (!reader_) fail(situation::badFileNameOrNumber, "KORVEX.CFG is not open");
        return reader_->nextOrFail();
    }
    // True without a file, so that the tally loop ends at once instead of repeating a read that
    // cannot succeed.
    bool atEnd() { return !reader_ || reader_->atEnd(); }
    std::int64_t longLines() const { return reader_ ? reader_->longLines() : 0; }

private:
    std::optional<LineReader> reader_;
};

// One configuration line into its own variable: a failed read leaves it as it was.
void readLine(RunContext& context, ConfigLines& reader, std::string& into) {
    context.trap.step(process::configuration, [&] { into = reader.next(); });
}

void readCustomEvents(RunContext& context, ConfigLines& reader) {
    std::string line;   // shared by the three lines
    std::string label;  // shared place where the labels are worked out
    for (int k = 1; k <= 3; ++k) {
        readLine(context, reader, line);
        std::string value;
        if (contains(upper(line), "NONE")) {
            value = neverInLog;
        } else {
            auto equals = line.find('=');
            value = cutComment(trim(equals == std::string::npos ? line : line.substr(equals + 1)));
            context.trap.step(process::configuration, [&] {
                if (equals == std::string::npos) fail(situation::illegalFunctionCall, "no = in custom event line");
                label = trim(line.substr(0, equals));
            });
        }
        context.config.eventTexts[static_cast<std::size_t>(9 + k)] = upper(value);
        context.config.customEventLabels[static_cast<std::size_t>(k)] = label;
    }
}

void readTallyItems(RunContext& context, ConfigLines& reader) {
    while (!reader.atEnd()) {
        std::string line;
        readLine(context, reader, line);
        std::string item = contains(line, ";") ? cutComment(line) : line;
        context.trap.step(process::configuration, [&] {
            if (context.config.tallyItems.size() >= tallyCapacity) fail(situation::subscriptOutOfRange, "tally item");
            context.config.tallyItems.push_back(item);
        });
    }
}

// Lines 4 to 8 name the bulletins. A text that no DOS file name can be is a
// line of another kind: the lines are shifted (one is missing or one too
// many above), and the run would write its bulletins and tally in the wrong
// places. It stops before anything is written.
void checkBulletinNames(RunContext& context, const std::array<std::string, 5>& baseNames) {
    for (std::size_t k = 0; k < baseNames.size(); ++k) {
        if (isDosBaseName(baseNames[k])) continue;
        fatalStop(context, FatalStop::badBulletinName,
                  "KORVEX.CFG line " + digits(static_cast<std::int64_t>(firstBulletinLine + k)) + " is \"" +
                      baseNames[k] +
                      "\", but lines 4 to 8 name the five bulletins, and a DOS file name is not empty and"
                      " holds no blank and none of \"*+,./:;<=>?[\\]|: a missing or extra line above them"
                      " shifts them");
    }
}

}  // namespace

void readConfiguration(RunContext& context) {
    if (!context.files.exists(configurationFile)) {
        fatalStop(context, FatalStop::configurationMissing, context.files.explainPath(configurationFile));
    }
    std::unique_ptr<InFile> file;
    LabelledFile labelled(context, FileLabel::first, configurationFile);
    context.trap.step(process::configuration, [&] { file = labelled.openRead(configurationFile); });
    ConfigLines reader(file.get());
    Config& config = context.config;

    readLine(context, reader, config.bbsName);
    std::string home;
    readLine(context, reader, home);
    home = trimRight(home);
    config.bbsDir = (!home.empty() && home.back() == '\\') ? home : home + "\\";
    std::string flagged;
    readLine(context, reader, flagged);
    config.includeFlaggedAreas = contains(upper(flagged), "OK");
    std::array<std::string, 5> baseNames;
    for (std::size_t k = 1; k <= 5; ++k) {
        readLine(context, reader, baseNames[k - 1]);
        config.bulletinFiles[k] = config.bbsDir + "DISPLAY\\" + baseNames[k - 1];
    }
    checkBulletinNames(context, baseNames);
    for (std::size_t k = 1; k <= 9; ++k) config.eventTexts[k] = upper(fixedEventTexts[k - 1]);
    readCustomEvents(context, reader);
    readTallyItems(context, reader);
    context.log.longLines(configurationFile, reader.longLines());
}

}  // namespace korvex
