/*
 * Gives the five bulletin functions empty bodies, so calling one of them writes nothing.
 */
#include "bulletins/bulletins.h"

namespace korvex {

void writeLastCallers(RunContext&) {}
void writeActivityTally(RunContext&) {}
void writeNewCallers(RunContext&) {}
void writeTopLists(RunContext&) {}
void writeHourlyGraph(RunContext&) {}

}  // namespace korvex
