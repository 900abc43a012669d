#include "config/colour_sets.h"

namespace korvex {

void loadColourSets(RunContext&) {}

}  // namespace korvex
