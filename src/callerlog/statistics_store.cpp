#include "callerlog/statistics_store.h"

namespace korvex {

void loadWorkFiles(RunContext&) {}
void loadTallyCounts(RunContext&) {}
void loadOrDeleteTopTables(RunContext&) {}
void addOne(TopTable& table, const std::string& name) {
    constexpr std::int32_t replaceableBelow = 10;
    std::size_t remembered = table.entries.size();
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        TopEntry& entry = table.entries[k];
        if (entry.name == name) {
            ++entry.count;
            return;
        }
        if (entry.count < replaceableBelow &&
            (remembered == table.entries.size() || entry.count < table.entries[remembered].count)) {
            remembered = k;
        }
    }
    if (table.entries.size() < table.capacity) {
        table.entries.push_back({name, 1});
        return;
    }
    if (remembered == table.entries.size()) remembered = table.capacity - 1;
    table.entries[remembered] = {name, 1};
}

}  // namespace korvex
