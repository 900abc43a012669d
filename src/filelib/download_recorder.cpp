#include "filelib/download_recorder.h"

namespace korvex {

void recordDownload(RunContext&, const std::string&) {}

}  // namespace korvex
