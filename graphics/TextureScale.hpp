// "TextureScale.txt": per folder, pictures stored larger than they are drawn, and by how much.
#pragma once

#include "core/DataFolder.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zq
{

struct TextureScaleTable
{
    std::int32_t defaultScale = 1;
    /// Lower-cased stored file name (for example "tree.ozj") -> scale 1..16.
    std::unordered_map<std::string, std::int32_t, Fnv1aHash, std::equal_to<>> scales;

    /// The scale of a stored file name, compared without regard to ASCII case; else the default.
    std::int32_t lookup(std::string_view fileName) const;
};

/// Lines split at line feeds; the first two white-space separated words of a line are a file name and its
/// scale, a single word is the folder's default scale. A scale is one or two decimal digits of value 1..16;
/// any other line is skipped. Later lines win.
TextureScaleTable parseTextureScale(std::string_view text);

} // namespace zq
