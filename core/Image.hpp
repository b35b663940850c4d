// A picture in memory: size and tightly packed pixel bytes, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace zq
{

/// RGBA (4 bytes a pixel) from the picture decoders, RGB (3 bytes a pixel) from a back-buffer capture.
struct Image
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

} // namespace zq
