/*
 * Writes the run's statistics back to the work directory for the next run to load. The save
 * functions build a file's whole content in memory, then pass it to saveStatisticsFile, which
 * replaces the file unless loading had marked it unreadable. Line order is the format: the loaders
 * in statistics_store.cpp read the values back by position. mergeStoredNewCallers reads instead of
 * writing, and has to run before saveNewCallers replaces the KORVEX.GUY it reads.
 */
#include "callerlog/statistics_store.h"

#include <algorithm>

#include "callerlog/log_fingerprint.h"
#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

std::string line(std::string_view text) { return std::string(text) + std::string(crlf); }
// A line of caller text: whatever it holds, it stays one line.
std::string callerLine(std::string_view text) { return callerText(text) + std::string(crlf); }
std::string numberLine(std::int64_t value) { return line(statNumber(value)); }

// Rewrites a statistics file of the work directory whole; the label names it
// before it is opened, so that a failure to open it names it too. A file
// this run could not read keeps its content; false then.
bool saveStatisticsFile(RunContext& context, const char* name, FileLabel label, const std::string& content) {
    const auto& unreadable = context.stats.unreadableFiles;
    if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end()) return false;
    LabelledFile(context, label, name).replace(context.state.workDir + name, [&](OutFile& out) { out.write(content); });
    return true;
}

}  // namespace

void saveWorkFile(RunContext& context, const std::vector<int>& shownRows) {
    // The next run loads this first line as its logPosition, so its scan starts where this one
    // ended.
    std::string content = numberLine(context.state.callerLogLength);
    for (int row : shownRows) {
        for (const std::string& text : context.callers.rows[static_cast<std::size_t>(row)]) content += callerLine(text);
    }
    // The fingerprint belongs to the saved position: both stay or both change.
    if (saveStatisticsFile(context, "KORVEX.WRK", FileLabel::first, content)) saveLogFingerprint(context);
}

void saveTallyCounts(RunContext& context) {
    const auto& items = context.config.tallyItems;
    const auto& counts = context.stats.tallyCounts;
    // The loader compares this item count with the configured one and drops the file when they
    // differ. Three items give five lines: date, 3 and three counts.
    std::string content = line(context.stats.tallyDate) + numberLine(static_cast<std::int64_t>(items.size()));
    // A missing count is written as 0, so the count lines match the item count above.
    for (std::size_t k = 0; k < items.size(); ++k) content += numberLine(k < counts.size() ? counts[k] : 0);
    saveStatisticsFile(context, "KORVEX.DOR", FileLabel::second, content);
}

void mergeStoredNewCallers(RunContext& context) {
    NewCallerList& list = context.stats.newCallers;
    // After a wrap, count is only the last slot written; all slots are in use, so nothing stored
    // is merged below.
    if (list.wrapped) list.count = newCallerCapacity;
    std::string path = context.state.workDir + "KORVEX.GUY";
    if (!context.state.incremental() || list.count >= newCallerCapacity || !context.files.exists(path)) return;
    auto file =
        LabelledFile(context, FileLabel::second, "KORVEX.GUY").namedAfter([&] { return context.files.openRead(path); });
    LineReader reader(*file);
    std::vector<std::string> stored;
    std::string text;
    // Room is tested before reading: with 3 slots free, at most 3 lines are taken.
    while (list.count + static_cast<int>(stored.size()) < newCallerCapacity && reader.next(text)) {
        stored.push_back(text);
    }
    context.log.longLines("KORVEX.GUY", reader.longLines());
    // Slots are numbered from 1, hence the increment first; stored lines follow this run's own.
    for (const std::string& storedLine : stored) list.lines[static_cast<std::size_t>(++list.count)] = storedLine;
}

void saveNewCallers(RunContext& context, const std::vector<std::string>& shownLines) {
    std::string content;
    for (const std::string& text : shownLines) content += callerLine(text);
    saveStatisticsFile(context, "KORVEX.GUY", FileLabel::second, content);
}

void saveTopTable(RunContext& context, const TopTable& table, const std::vector<int>& order,
                  const std::string& fileName) {
    std::string content;
    for (int number : order) {
        // Order numbers start at 1: number 1 is entries[0], and 0 must not occur.
        const TopEntry& entry = table.entries[static_cast<std::size_t>(number - 1)];
        // The loader splits at the last comma, so "A,B,7" comes back as name "A,B" with count 7.
        content += line(entry.name + "," + statNumber(entry.count));
    }
    saveStatisticsFile(context, fileName.c_str(), FileLabel::second, content);
}

void saveHourlyCounts(RunContext& context) {
    std::string content = numberLine(context.stats.hourlyTotal);
    for (std::int32_t count : context.stats.hourly) content += numberLine(count);
    saveStatisticsFile(context, "KORVEX.TIM", FileLabel::second, content);
}

}  // namespace korvex
