#include "config/host_data.h"

namespace korvex {

void readHostData(RunContext&) {}
void chooseArchiverCommands(RunContext&) {}

}  // namespace korvex
