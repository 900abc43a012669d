#pragma once

namespace korvex {

// The processors this process may run on (at least 1).
unsigned usableProcessors();

// The id of this process on the host.
int currentProcessId();

}  // namespace korvex
