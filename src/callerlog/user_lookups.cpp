#include "callerlog/user_lookups.h"

namespace korvex {

std::string fromLookup(RunContext&, const std::string&) { return std::string(23, ' '); }
void recordNewCaller(RunContext&) {}
std::string nameLookup(RunContext&, const std::string& logonName) { return logonName; }

}  // namespace korvex
