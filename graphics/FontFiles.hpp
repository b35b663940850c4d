// Font files: the system's fonts by family through fontconfig, the installed family list, and the fonts carried
// in the program.
#pragma once

#include "core/WholeFile.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

using FontBytes = std::vector<std::uint8_t>;

/// Families tried, in order, when the wanted one is not installed.
inline constexpr std::string_view kFallbackFontFamilies[] = {"Verdana", "Tahoma", "Arial", "DejaVu Sans"};

/// The installed regular (or bold) file of exactly this family (letter case aside), read whole; absent when the
/// family is not installed, has no such face or its file cannot be read. The name is only ever a family name:
/// text such as ":" or "=" in it adds no match property. The game reaches these rules through interfaceFonts; the
/// tests hold them here, one family at a time.
std::optional<FontBytes> findFontFile(std::string_view family);
std::optional<FontBytes> findBoldFontFile(std::string_view family);

/// The regular file of the family, else of the first fallback family that has one. The game takes both faces at
/// once through interfaceFonts; tests take a system font's bytes here for the canvases they draw on.
std::optional<FontBytes> loadFontFile(std::string_view family);
/// The bold file of the family loadFontFile settles on (no further fallback): absent when it has none.
std::optional<FontBytes> loadBoldFontFile(std::string_view family);

/// The faces the game's interface is built from: the regular and bold files of the family loadFontFile settles on
/// (bold empty when that family has none: the canvas then emboldens the regular face); on a machine without any of
/// the families, the carried Raleway Medium and Raleway Bold, so that there is text all the same.
struct InterfaceFonts
{
    FontBytes regular;
    FontBytes bold;
};
InterfaceFonts interfaceFonts(std::string_view family);

/// Family names of the installed TrueType fonts, sorted by bytes, without duplicates.
std::vector<std::string> installedFontFamilies();

/// A copy of a font carried in the program: 0 Cinzel SemiBold, 1 Raleway Medium, 2 Raleway Bold; empty otherwise.
FontBytes embeddedFont(int index);

/// The font text falls back to when a face cannot be built from its own bytes (Raleway Medium).
FontBytes defaultFont();

} // namespace zq
