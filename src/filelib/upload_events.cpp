#include "filelib/upload_events.h"

#include <algorithm>
#include <string_view>

#include "callerlog/statistics_store.h"
#include "common/caller_text.h"
#include "common/path_report.h"
#include "platform/bytes.h"
#include "filelib/report_lines.h"
#include "platform/dos_names.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int uploadProcess = 7;
constexpr std::string_view uploadText = "Uploaded file:";
constexpr std::int64_t nameDistance = 15;  // from the start of the upload text
constexpr std::int64_t nameWidth = 14;
constexpr std::size_t uploadBatch = 512;  // UPLOAD.DAT lines appended at once

// The 14 characters 15 after the upload text (after character 15 of the line
// when the text is missing), without trailing blanks and a final ".".
std::string uploadName(const std::string& line) {
    auto at = line.find(uploadText);
    std::int64_t textColumn = at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
    std::string name = trimRight(mid(line, textColumn + nameDistance, nameWidth));
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

const UploadDirectory* uploadDirectoryHolding(RunContext& context, const std::string& name) {
    for (const auto& pair : context.fileAreas.uploadDirectories) {
        if (pair.directory.empty()) continue;
        bool holds = false;
        context.trap.step(uploadProcess, [&] {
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
        context.trap.step(uploadProcess, [&] { reportPathOnce(context, pair.directory); });
    }
}

void queueForChecking(RunContext& context, const std::string& name) {
    const UploadDirectory* pair = isPlainDosName(name) ? uploadDirectoryHolding(context, name) : nullptr;
    if (pair == nullptr) {
        context.console.line("*" + callerText(fixedWidth(name, 15)) + "not found in any authorized upolad directory!",
                             colour::red);
        reportMissingUploadDirectories(context);
        return;
    }
    context.trap.step(uploadProcess, [&] {
        appendReportLine(context, context.state.workDir + "UPCHK.DAT", "UPCHK.DAT",
                         pair->directory + "," + name + "," + pair->listingFile);
    });
}

bool isExcluded(const RunContext& context, const std::string& callerName) {
    const auto& fragments = context.lists.exclusionList;
    if (fragments.empty()) return false;
    std::string upperName = upper(callerName);
    return std::any_of(fragments.begin(), fragments.end(),
                       [&](const std::string& fragment) { return contains(upperName, fragment); });
}

}  // namespace

void handleUpload(RunContext& context, const std::string& logLine) {
    const CallerRecord& call = context.callers.current();
    const std::string& callerName = call[field::name];
    std::string name = uploadName(logLine);
    std::string shown = "Upload:        ";
    shown.reserve(shown.size() + 17 + callerName.size());
    appendFixedWidth(shown, name, 14);
    shown.append("by ").append(callerName);
    makeCallerText(shown);
    context.console.line(shown);
    if (context.options.checkUploads) queueForChecking(context, name);
    std::string line = fixedWidth(name, 15) + " by " + fixedWidth(callerName, 21) + " " + call[field::logonStamp];
    makeCallerText(line);
    context.uploadLines.append(line).append(crlf);
    if (++context.uploadLineCount >= uploadBatch) appendGatheredUploads(context);
    if (isExcluded(context, callerName)) return;
    context.stats.uploadsTallied = true;
    addOne(context.stats.topUploaders, trimRight(callerName));
}

void appendGatheredUploads(RunContext& context) {
    if (context.uploadLineCount == 0) return;
    context.trap.step(uploadProcess, [&] {
        appendTo(context.files, context.config.bbsDir + "UPLOAD.DAT",
                 [&](OutFile& file) { file.write(context.uploadLines); });
        context.trap.currentFile2 = "UPLOAD.DAT";
    });
    context.uploadLines.clear();
    context.uploadLineCount = 0;
}

}  // namespace korvex
