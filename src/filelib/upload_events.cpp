#include "filelib/upload_events.h"

namespace korvex {

void handleUpload(RunContext&, const std::string&) {}

}  // namespace korvex
