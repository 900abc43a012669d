#include "config/file_areas.h"

namespace korvex {

void buildFileAreaTable(RunContext&) {}

}  // namespace korvex
