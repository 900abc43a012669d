/*
 * Judges from the text alone whether a name keeps to the DOS rules, both checks resting on one
 * test of single characters.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::string_view deviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",  "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",  "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CLOCK$"};

bool isDosNameCharacter(char c) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 128 up are accepted. The cast is needed because a plain char may be signed, which
    // would make them negative.
    return byte >= 128 ||
           (byte > ' ' && byte != 127 && std::string_view(R"("*+,./:;<=>?[\]|)").find(c) == std::string_view::npos);
}

}  // namespace

bool isPlainDosName(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // The base alone is compared, in upper case, so "nul.txt" is refused just like "NUL".
    bool device = std::find(std::begin(deviceNames), std::end(deviceNames), upper(base)) != std::end(deviceNames);
    // A second dot lands in the extension and is refused there as a character, as in "A.B.C".
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 && !device &&
           std::all_of(base.begin(), base.end(), isDosNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), isDosNameCharacter);
}

bool isDosBaseName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), isDosNameCharacter);
}

}  // namespace korvex
