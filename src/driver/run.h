#pragma once
#include <string>
#include <vector>

#include "common/run_context.h"

namespace korvex {

inline constexpr const char* bannerText = "Brovik's-Utility V3.06";

// One whole run over the given services; returns the exit code.
int runKorvex(Services services, const std::vector<std::string>& arguments);

// The low byte of code becomes the exit status that the run ends with.
void setExitCode(RunContext& context, int code);

// The stages of a run in order, on a context already made.
void runStages(RunContext& context);

}  // namespace korvex
