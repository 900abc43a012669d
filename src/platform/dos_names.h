#pragma once
#include <string_view>

namespace korvex {

// A bare DOS file name: 1 to 8 characters, optionally "." and up to 3 more,
// of the characters DOS allows in names, and no device name. Such a name can
// only ever stand for a file inside the folder it is looked for in.
bool isPlainDosName(std::string_view name);

// A text that can be the part of a DOS file name before its dot: at least
// one character, each of those DOS allows in names (no blank, none of
// "*+,./:;<=>?[\]|).
bool isDosBaseName(std::string_view name);

}  // namespace korvex
