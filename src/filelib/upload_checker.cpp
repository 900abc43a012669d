#include "filelib/upload_checker.h"

namespace korvex {

void runUploadChecker(RunContext&) {}

}  // namespace korvex
