/*
 * Sums up a finished run in one log line, built from the counters in the run's tally, the clock
 * and the two upload files. The count of waiting uploads is worked out first, in a trap step of
 * its own, then stored in the tally and logged in a second step.
 */
#include "driver/run_summary.h"

#include "common/process_numbers.h"
#include "config/file_areas.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr double secondsPerDay = 24 * 3600;
constexpr int itemsPerUpload = 3;  // folder, name, listing

std::int64_t queuedRecords(RunContext& context, const std::string& queue) {
    auto file = context.files.openRead(queue);
    ItemReader reader(*file);
    std::int64_t items = 0;
    for (; !reader.atEnd(); ++items) reader.text();
    // Rounds up, so a last record with items missing still counts: 7 items give (7 + 2) / 3 = 3
    // records.
    return (items + itemsPerUpload - 1) / itemsPerUpload;
}

std::int64_t recordsDone(RunContext& context, const std::string& progress) {
    // No progress file, or an empty one, means no record is done; otherwise the first line holds
    // the count.
    if (!context.files.exists(progress)) return 0;
    std::vector<std::string> lines = readLines(context.files, progress);
    return lines.empty() ? 0 : parseStatNumber(lines[0]);
}

// Seconds since start-up; a run over midnight goes on counting.
std::int64_t secondsTaken(RunContext& context) {
    double taken = context.clock.secondsSinceMidnight() - context.tally.startSeconds;
    // Started at 86000 and now at 100: -85900 + 86400 = 500 seconds.
    if (taken < 0) taken += secondsPerDay;
    return static_cast<std::int64_t>(taken);
}

std::string counted(std::int64_t count, const char* what) { return std::to_string(count) + " " + what; }

// Uploads still waiting in UPCHK.DAT: its records less those KORVEX.UPQ
// notes as done; 0 without a queue.
std::int64_t uploadsWaiting(RunContext& context) {
    std::string queue = context.state.workDir + std::string(uploadQueueFile);
    std::int64_t waiting = 0;
    context.trap.step(process::endOfRun, [&] {
        if (!context.files.exists(queue)) return;
        std::int64_t left = queuedRecords(context, queue) -
                            recordsDone(context, context.state.workDir + std::string(uploadProgressFile));
        // Set last, so a step cut short before this leaves 0. A progress count above the queue's
        // also gives 0, not a negative number.
        waiting = left > 0 ? left : 0;
    });
    return waiting;
}

}  // namespace

void logRunSummary(RunContext& context) {
    RunTally& tally = context.tally;
    // Failed uploads count as checked too: 5 passed and 2 failed log as 7 checked, 2 failed.
    std::int64_t checked = tally.uploadsPassed + tally.uploadsFailed;
    std::int64_t waiting = uploadsWaiting(context);
    // Stored before the log step, so the tally has the count even if writing the line fails.
    tally.uploadsWaiting = waiting;
    context.trap.step(process::endOfRun, [&] {
        context.log.message(" Run done: " + counted(tally.callsCounted, "call(s) counted, ") +
                            counted(tally.downloads, "download(s), ") + counted(checked, "upload(s) checked, ") +
                            counted(tally.uploadsFailed, "failed, ") + counted(waiting, "left unchecked, ") +
                            counted(tally.trimmedBytes, "byte(s) trimmed, ") +
                            counted(secondsTaken(context), "second(s)"));
    });
}

}  // namespace korvex
