// Box-filtered halving of RGBA pictures.
#include "graphics/MipChain.hpp"

#include <algorithm>
#include <cstddef>

namespace zq
{

// Shrinks a picture step by step into mip levels, working on bytes in memory. makeMipLevels checks
// the base's size once and then feeds each result of halveImage into the next call; halveImage
// itself reads without checking.
Image halveImage(const Image& source)
{
    const int w = source.width;
    const int h = source.height;
    Image out;
    out.width = std::max(w / 2, 1);
    out.height = std::max(h / 2, 1);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    const auto at = [&](int x, int y, int c)
    {
        return static_cast<unsigned>(
            source
                .pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                        static_cast<std::size_t>(c)]);
    };
    std::size_t o = 0;
    for (int y = 0; y < out.height; ++y)
    {
        const int y0 = std::min(2 * y, h - 1);
        // A height of 5 gives 2 rows from source rows 0 to 3; a height of 1 reads row 0 twice.
        const int y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < out.width; ++x)
        {
            const int x0 = std::min(2 * x, w - 1);
            const int x1 = std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c)
            {
                // Adding 2 before the shift rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45
                // >> 2 is 11.
                out.pixels[o++] =
                    static_cast<std::uint8_t>((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) >> 2);
            }
        }
    }
    return out;
}

std::vector<Image> makeMipLevels(const Image& base)
{
    std::vector<Image> levels;
    if (base.width < 1 || base.height < 1 ||
        base.pixels.size() != static_cast<std::size_t>(base.width) * static_cast<std::size_t>(base.height) * 4)
    {
        return levels;
    }
    // Keeps `last` valid: without the reserve, push_back could move the levels it points into.
    levels.reserve(kMaxMadeMipLevels);
    const Image* last = &base;
    while ((last->width > 1 || last->height > 1) && static_cast<int>(levels.size()) < kMaxMadeMipLevels)
    {
        levels.push_back(halveImage(*last));
        last = &levels.back();
    }
    return levels;
}

} // namespace zq
