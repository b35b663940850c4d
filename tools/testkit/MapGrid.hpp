// The side of a map's cell grid, for the writers that lay out its cells.
#pragma once

namespace zq::testkit::mapgrid
{

inline constexpr int kSide = 256;

} // namespace zq::testkit::mapgrid
