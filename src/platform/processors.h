#pragma once

namespace korvex {

// The processors this process may run on (at least 1).
unsigned usableProcessors();

}  // namespace korvex
