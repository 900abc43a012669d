#pragma once
// Tests derive their failing file systems from the forwarding one.
#include "platform/forwarding_file_system.h"

namespace korvex::test {

using korvex::ForwardingFileSystem;

}  // namespace korvex::test
