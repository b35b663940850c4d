// The ten chat macros as "Macro.txt" holds them: raw code-page bytes, one macro a line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zq
{

inline constexpr std::size_t kMacroCount = 10;
inline constexpr std::size_t kMacroBytes = 255;

/// Macro n - 1 belongs to digit key n, macro 9 to the digit 0.
using MacroTexts = std::array<std::string, kMacroCount>;

/// Lines end at LF; line k < 10 is macro k, cut at its first CR and then to 255 bytes. Later lines are ignored, a
/// last line without LF counts, missing lines give empty macros.
MacroTexts parseMacroFile(std::string_view bytes);
/// The ten macros, each followed by one LF.
std::string serializeMacros(const MacroTexts& macros);
/// The macro a digit selects: '1'..'9' give 0..8, '0' gives 9; -1 for any other byte.
int macroOfDigit(char digit);

} // namespace zq
