// A bounds-checked look through a TrueType file before the rasteriser, which trusts every offset, sees it.
#pragma once

#include <cstdint>
#include <span>

namespace zq
{

/// True when the bytes hold a TrueType font (or a collection whose first font is one) that the rasteriser can
/// read without leaving the buffer for every code point of the given list: the table directory and the tables it
/// reads lie inside the file, the character map it chooses is consistent, glyph indices stay below the glyph
/// count, every glyph those code points reach parses inside its own bytes, and composite glyphs nest without
/// cycles, at most 32 deep and with a bounded point count. Fonts with PostScript outlines are refused.
bool isReadableFont(std::span<const std::uint8_t> bytes, std::span<const std::int32_t> codePoints);

} // namespace zq
