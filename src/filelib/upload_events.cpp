#include "filelib/upload_events.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "callerlog/statistics_store.h"
#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "common/path_report.h"
#include "common/process_numbers.h"
#include "config/file_areas.h"
#include "filelib/report_lines.h"
#include "filelib/upload_checker.h"
#include "platform/bytes.h"
#include "platform/dos_names.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::string_view uploadText = "Uploaded file:";
constexpr std::size_t textWidth = 14;     // where the name may start: after the upload text
constexpr std::size_t uploadBatch = 1024;  // UPLOAD.DAT lines appended at once (about 60 KB)

std::string uploadFile(const RunContext& context) { return context.config.bbsDir + "UPLOAD.DAT"; }

// UPLOAD.DAT lines of the scan not appended yet, each with its CR LF.
struct GatheredUploads {
    std::string lines;
    std::size_t count = 0;
    std::string shown;  // the console line being put together
};

// The word after the upload text (after character 14 of the line when the
// text is missing), whatever blanks come before it, without a final ".".
std::string uploadName(std::string_view line) {
    auto at = line.find(uploadText);
    std::size_t start = (at == std::string_view::npos ? 0 : at) + textWidth;
    start = line.find_first_not_of(' ', std::min(start, line.size()));
    if (start == std::string_view::npos) return {};
    std::string name(line.substr(start, line.find(' ', start) - start));
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

const UploadDirectory* uploadDirectoryHolding(RunContext& context, const std::string& name) {
    for (const auto& pair : context.fileAreas.uploadDirectories) {
        if (pair.directory.empty()) continue;
        bool holds = false;
        context.trap.step(process::scan, [&] {
            holds = context.files.exists(pair.directory + "\\*.*") &&
                    context.files.exists(pair.directory + "\\" + name);
        });
        if (holds) return &pair;
    }
    return nullptr;
}

// An upload folder of FAREA.DAT that is not there is named once per run, so
// that a wrong path does not only show as uploads found nowhere.
void reportMissingUploadDirectories(RunContext& context) {
    for (const auto& pair : context.fileAreas.uploadDirectories) {
        if (pair.directory.empty() || context.files.directoryExists(pair.directory)) continue;
        context.trap.step(process::scan, [&] { reportPathOnce(context, pair.directory); });
    }
}

// Why an upload of this name cannot be queued; nothing when it can.
std::optional<std::string> unqueuableName(const std::string& name) {
    if (!isPlainDosName(name)) return "not a plain DOS file name!";
    if (isCheckerFileName(name)) return "a name the upload check uses for its own files!";
    return std::nullopt;
}

void reportNotQueued(RunContext& context, const std::string& name, const std::string& why) {
    context.trap.step(process::scan,
                      [&] { context.log.message(" Upload " + callerText(name) + " NOT queued, " + why); });
}

// A queue record as the checker reads it: three items, blanks around each
// dropped.
std::string queueKey(std::string_view directory, std::string_view name, std::string_view listing) {
    return trim(directory) + "," + trim(name) + "," + trim(listing);
}

// The records of the queue a run found (read when it first queues an
// upload) and those it added.
std::unordered_set<std::string>& queuedUploads(RunContext& context, const std::string& queue) {
    auto& queued = context.state.queuedUploads;
    if (queued) return *queued;
    queued.emplace();
    context.trap.step(process::scan, [&] {
        if (!context.files.exists(queue)) return;
        auto file = context.files.openRead(queue);
        ItemReader reader(*file);
        while (!reader.atEnd()) {
            std::string directory = reader.text();
            std::string name = reader.text();
            queued->insert(queueKey(directory, name, reader.text()));
        }
    });
    return *queued;
}

// An upload is queued once: a record already in UPCHK.DAT (a fresh start
// scanning again the uploads of a queue still waiting) is not added again.
void queueForChecking(RunContext& context, const std::string& name) {
    if (std::optional<std::string> why = unqueuableName(name)) {
        context.console.line("*Upload " + callerText(name) + " NOT queued, " + *why, LineKind::warning);
        reportNotQueued(context, name, *why);
        return;
    }
    const UploadDirectory* pair = uploadDirectoryHolding(context, name);
    if (pair == nullptr) {
        context.console.line("*" + callerText(fixedWidth(name, 15)) + "not found in any authorized upolad directory!",
                             LineKind::warning);
        reportNotQueued(context, name, "not found in any upload directory!");
        reportMissingUploadDirectories(context);
        return;
    }
    std::string queue = context.state.workDir + std::string(uploadQueueFile);
    if (!queuedUploads(context, queue).insert(queueKey(pair->directory, name, pair->listingFile)).second) return;
    context.trap.step(process::scan, [&] {
        appendReportLine(context, queue, "UPCHK.DAT", pair->directory + "," + name + "," + pair->listingFile);
    });
}

bool isExcluded(const RunContext& context, const std::string& callerName) {
    const auto& fragments = context.lists.exclusionList;
    if (fragments.empty()) return false;
    // Just the caller's name is upper-cased, so a fragment has to be in upper case already to
    // match.
    std::string upperName = upper(callerName);
    return std::any_of(fragments.begin(), fragments.end(),
                       [&](const std::string& fragment) { return contains(upperName, fragment); });
}

}  // namespace

void handleUpload(RunContext& context, std::string_view logLine) {
    const CallerRecord& call = context.callers.current();
    const std::string& callerName = call[field::name];
    std::string name = uploadName(logLine);
    // The lines below hold these texts between blanks and letters of their
    // own: when each is in its shown form, so are the lines.
    bool shownAlready = isShownForm(name) && isShownForm(callerName) && isShownForm(call[field::logonStamp]);
    GatheredUploads& gathered = context.layerStates.of<GatheredUploads>();
    std::string& shown = gathered.shown;
    shown.assign("Upload:        ");
    appendFixedWidth(shown, name, 14);
    shown.append("by ").append(callerName);
    if (!shownAlready) makeCallerText(shown);
    context.console.line(shown);
    if (context.options.checkUploads) queueForChecking(context, name);
    std::string& lines = gathered.lines;
    std::size_t lineStart = lines.size();
    appendFixedWidth(lines, name, 15);
    lines.append(" by ");
    appendFixedWidth(lines, callerName, 21);
    lines.append(" ").append(call[field::logonStamp]);
    if (!shownAlready) makeCallerText(lines, lineStart);
    lines.append(crlf);
    if (++gathered.count >= uploadBatch) appendGatheredUploads(context);
    if (isExcluded(context, callerName)) return;
    context.stats.uploadsTallied = true;
    addOne(context.stats.topUploaders, withoutTrailingBlanks(callerName));
}

void appendGatheredUploads(RunContext& context) {
    GatheredUploads& gathered = context.layerStates.of<GatheredUploads>();
    if (gathered.count == 0) return;
    context.trap.step(process::scan, [&] {
        LabelledFile(context, FileLabel::second, "UPLOAD.DAT").namedAfter([&] {
            appendTo(context.files, uploadFile(context),
                     [&](OutFile& file) { file.write(gathered.lines); });
        });
    });
    gathered.lines.clear();
    gathered.count = 0;
}

void appendLastGatheredUploads(RunContext& context) {
    appendGatheredUploads(context);
    context.files.forceAhead(uploadFile(context));
}

}  // namespace korvex
