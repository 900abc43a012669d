#pragma once
// The statistics files kept between runs: loading, resetting and saving.
#include <string>
#include <string_view>
#include <vector>

#include "common/run_context.h"

namespace korvex {

void loadWorkFiles(RunContext& context);          // process 3: "/F", KORVEX.WRK, KORVEX.TIM
void loadTallyCounts(RunContext& context);        // process 5: KORVEX.DOR loaded or deleted
void loadOrDeleteTopTables(RunContext& context);  // process 6: KORVEX.DLD, .UPL, .FIL

// The longest text a caller record field or a top-table name keeps (its
// first bytes): the tables stay small whatever the files or the log hold.
inline constexpr std::size_t tableTextLimit = 4096;

// The add-one rule of the three top tables; the name is taken to its first
// tableTextLimit bytes.
void addOne(TopTable& table, std::string_view name);

// KORVEX.WRK: callerLogLength, then the given caller rows (process 8).
void saveWorkFile(RunContext& context, const std::vector<int>& shownRows);
// KORVEX.DOR: tally date, item count, counts (process 9).
void saveTallyCounts(RunContext& context);
// Appends the lines of KORVEX.GUY to the new-caller list (process 10).
void mergeStoredNewCallers(RunContext& context);
// KORVEX.GUY: exactly the shown lines (process 10).
void saveNewCallers(RunContext& context, const std::vector<std::string>& shownLines);
// KORVEX.DLD, KORVEX.UPL or KORVEX.FIL: the entries in the given 1-based order (process 11).
void saveTopTable(RunContext& context, const TopTable& table, const std::vector<int>& order,
                  const std::string& fileName);
// KORVEX.TIM: total, then hours 0 to 23 (process 12).
void saveHourlyCounts(RunContext& context);

}  // namespace korvex
