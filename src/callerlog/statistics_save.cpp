#include "callerlog/statistics_store.h"

namespace korvex {

void saveWorkFile(RunContext&, const std::vector<int>&) {}
void saveTallyCounts(RunContext&) {}
void mergeStoredNewCallers(RunContext&) {}
void saveNewCallers(RunContext&, const std::vector<std::string>&) {}
void saveTopTable(RunContext&, const TopTable&, const std::vector<int>&, const std::string&) {}
void saveHourlyCounts(RunContext&) {}

}  // namespace korvex
