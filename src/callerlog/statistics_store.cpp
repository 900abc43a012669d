#include "callerlog/statistics_store.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr const char* workFile = "KORVEX.WRK";
constexpr const char* hourlyFile = "KORVEX.TIM";
constexpr const char* tallyFile = "KORVEX.DOR";

struct TopTableFile {
    const char* name;
    TopTable Statistics::*table;
};

// Loaded in this order; deleted in the reverse one.
constexpr TopTableFile topTableFiles[] = {
    {"KORVEX.DLD", &Statistics::topDownloaders},
    {"KORVEX.UPL", &Statistics::topUploaders},
    {"KORVEX.FIL", &Statistics::topFiles},
};

std::int32_t counterValue(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        fail(situation::overflow, "counter");
    }
    return static_cast<std::int32_t>(value);
}

void deleteIfPresent(RunContext& context, const char* name) {
    if (context.files.exists(name)) context.files.remove(name);
}

// One line of a store file under the trap; false when it could not be read
// (the end of the file is input past end).
bool readStoreLine(RunContext& context, int process, LineReader& reader, std::string& line) {
    return context.trap.step(process, [&] { line = reader.nextOrFail(); });
}

// A number line into a counter under the trap; a bad one leaves the counter.
void readCounter(RunContext& context, int process, const std::string& line, std::int32_t& counter) {
    context.trap.step(process, [&] { counter = counterValue(parseStatNumber(line)); });
}

// Eleven lines into the next caller row; a record cut short by the end of
// the file is not stored.
bool readCallerRecord(RunContext& context, LineReader& reader) {
    CallerTable& callers = context.callers;
    return context.trap.step(process::workFiles, [&] {
        if (callers.rowPointer >= callerRows) fail(situation::subscriptOutOfRange, "caller table full");
        CallerRecord record;
        for (auto& text : record) text = trim(reader.nextOrFail()).substr(0, tableTextLimit);
        callers.rows[static_cast<std::size_t>(++callers.rowPointer)] = record;
    });
}

// Opens a store file under the trap, names it in a label, reads it with
// `read` and notes its long lines.
template <class Read>
void readStoreFile(RunContext& context, int process, const char* name, FileLabel label, Read&& read) {
    std::unique_ptr<InFile> file;
    LabelledFile labelled(context, label, name);
    if (!context.trap.step(process, [&] { file = labelled.openRead(name); })) {
        context.stats.unreadableFiles.push_back(name);
        return;
    }
    LineReader reader(*file);
    read(reader, file);
    context.log.longLines(name, reader.longLines());
}

void readHourlyCounts(RunContext& context, LineReader& reader) {
    Statistics& stats = context.stats;
    std::string line;
    if (!readStoreLine(context, process::workFiles, reader, line)) return;
    readCounter(context, process::workFiles, line, stats.hourlyTotal);
    for (auto& hour : stats.hourly) {
        if (!readStoreLine(context, process::workFiles, reader, line)) return;
        readCounter(context, process::workFiles, line, hour);
    }
}

void readWorkFile(RunContext& context, LineReader& reader) {
    std::string line;
    if (!readStoreLine(context, process::workFiles, reader, line)) return;
    context.trap.step(process::workFiles, [&] { context.state.logPosition = parseStatNumber(line); });
    while (!reader.atEnd()) {
        if (!readCallerRecord(context, reader)) return;
    }
}

void readStoredTallyCounts(RunContext& context, LineReader& reader, std::unique_ptr<InFile>& file) {
    Statistics& stats = context.stats;
    std::string line;
    if (!readStoreLine(context, process::tallyCounts, reader, line)) return;
    stats.tallyDate = trim(line);
    if (!readStoreLine(context, process::tallyCounts, reader, line)) return;
    std::int32_t storedItems = 0;
    readCounter(context, process::tallyCounts, line, storedItems);
    std::size_t items = context.config.tallyItems.size();
    if (static_cast<std::size_t>(storedItems) != items) {
        stats.tallyDate.clear();
        file.reset();
        context.files.remove(tallyFile);
        context.log.message(" KORVEX.DOR held the counts of " + digits(storedItems) +
                            " tally items, but KORVEX.CFG and NWORK\\DOORS.MNU now give " +
                            digits(static_cast<std::int64_t>(items)) + ": the tally starts again");
        return;
    }
    for (auto& count : stats.tallyCounts) {
        if (!reader.next(line)) return;
        readCounter(context, process::tallyCounts, line, count);
    }
}

// A line of a top-table file: the name, a comma, the count; split at the
// last comma, so a name may hold commas. The name is kept in its shown form,
// as the add-one rule keeps every name.
TopEntry topEntryOf(const std::string& line) {
    auto comma = line.rfind(',');
    if (comma == std::string::npos) fail(situation::illegalFunctionCall, "no comma");
    return {callerText(line.substr(0, std::min(comma, tableTextLimit))),
            counterValue(parseStatNumber(line.substr(comma + 1)))};
}

void loadTopTable(RunContext& context, const TopTableFile& source) {
    TopTable& table = context.stats.*source.table;
    table.entries.clear();
    if (!context.files.exists(source.name)) return;
    readStoreFile(context, process::fileAreas, source.name, FileLabel::second, [&](LineReader& reader, auto&) {
        std::string line;
        while (table.entries.size() < table.capacity && reader.next(line)) {
            context.trap.step(process::fileAreas, [&] { table.entries.push_back(topEntryOf(line)); });
        }
    });
}

}  // namespace

void loadWorkFiles(RunContext& context) {
    RunState& state = context.state;
    context.callers = CallerTable{};
    context.stats.hourly.fill(0);
    context.stats.hourlyTotal = 0;
    state.logPosition = 1;
    state.freshStart = false;
    if (context.options.forceFresh) {
        state.freshStart = true;
        deleteIfPresent(context, hourlyFile);
        deleteIfPresent(context, workFile);
        return;
    }
    if (!context.files.exists(workFile)) {
        state.freshStart = true;
        return;
    }
    readStoreFile(context, process::workFiles, workFile, FileLabel::first,
                  [&](LineReader& reader, auto&) { readWorkFile(context, reader); });
    if (context.files.exists(hourlyFile)) {
        readStoreFile(context, process::workFiles, hourlyFile, FileLabel::first,
                      [&](LineReader& reader, auto&) { readHourlyCounts(context, reader); });
    }
}

void loadTallyCounts(RunContext& context) {
    Statistics& stats = context.stats;
    stats.tallyCounts.assign(context.config.tallyItems.size(), 0);
    stats.tallyDate.clear();
    if (context.config.tallyItems.empty() || context.state.freshStart) {
        deleteIfPresent(context, tallyFile);
        return;
    }
    if (context.files.exists(tallyFile)) {
        readStoreFile(context, process::tallyCounts, tallyFile, FileLabel::second, [&](LineReader& reader, auto& file) {
            readStoredTallyCounts(context, reader, file);
        });
    }
}

void loadOrDeleteTopTables(RunContext& context) {
    if (context.state.incremental() && !context.state.freshStart) {
        for (const auto& source : topTableFiles) loadTopTable(context, source);
        return;
    }
    for (const auto& source : topTableFiles) (context.stats.*source.table).entries.clear();
    if (!context.state.freshStart) return;
    for (auto k = std::size(topTableFiles); k-- > 0;) deleteIfPresent(context, topTableFiles[k].name);
}

// The rule as it reads: the first entry holding the name counts one more;
// otherwise the name comes in with count 1, after the last entry while the
// table has room, else over the first entry of the smallest count below 10,
// or over entry N when no count is below 10. The index finds both entries
// without a search. A name is counted in its shown form, so that the same
// caller or file is one entry in this run and the next; the entries hold
// only shown forms, so a name found among them is one already.
void addOne(TopTable& table, std::string_view name) {
    if (name.size() > tableTextLimit) {
        addOne(table, name.substr(0, tableTextLimit));
        return;
    }
    auto& entries = table.entries;
    TopIndex& index = table.index;
    if (!index.fits(entries)) index.build(entries);
    std::uint32_t hash = TopIndex::hashOf(name);
    if (std::size_t k = index.find(name, hash); k != TopIndex::none) {
        std::int32_t before = entries[k].count++;
        index.countChanged(k, before, entries[k].count);
        return;
    }
    if (!isShownForm(name)) {
        addOne(table, callerText(name));
        return;
    }
    if (entries.size() < table.capacity) {
        entries.push_back({std::string(name), 1});
        index.appended(entries.size() - 1, hash);
        return;
    }
    std::size_t k = index.firstOfSmallestCount();
    if (k == TopIndex::none) k = table.capacity - 1;
    // The entry takes the name in its own storage.
    TopEntry& entry = entries[k];
    std::int32_t countBefore = std::exchange(entry.count, 1);
    std::string nameBefore = index.holdsDuplicateNames() ? entry.name : std::string();
    entry.name.assign(name);
    index.replaced(k, countBefore, nameBefore, hash);
}

}  // namespace korvex
