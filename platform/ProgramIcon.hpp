// The program's own icon as pixels, for places that take an image rather than a resource (the tray icon).
#pragma once

#include <cstdint>
#include <vector>

namespace zq::platform
{

struct IconPixels
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba; ///< width * height pixels, 4 bytes each, straight (not premultiplied) alpha
};

/// The program's icon, 32 x 32: a gold ring on a dark blue disc, transparent around it.
const IconPixels& programIcon();

} // namespace zq::platform
