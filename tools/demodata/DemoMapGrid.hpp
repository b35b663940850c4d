// A map's cell grid, for the demo maps that lay out their cells.
#pragma once

#include <cstddef>

namespace zq::demodata::mapgrid
{

inline constexpr int kSide = 256;

inline std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y * kSide + x);
}

} // namespace zq::demodata::mapgrid
