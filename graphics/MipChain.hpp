// Mip levels made on the CPU by halving a picture with a 2x2 box filter.
#pragma once

#include "core/Image.hpp"

#include <vector>

namespace zq
{

/// At most this many levels are made below the base, so a texture has at most 16 levels.
constexpr int kMaxMadeMipLevels = 15;

/// One level down: each side halved with integer division (never below 1; an odd last column or row of a
/// larger side is dropped), each channel the rounded average of a 2x2 block, clamped at the edges of a side
/// of 1. The source must hold width x height x 4 RGBA bytes.
Image halveImage(const Image& source);

/// The levels below the base, each halving the previous, until 1x1 or kMaxMadeMipLevels levels. Empty for a
/// 1x1 base or for a base whose pixel bytes do not match its size.
std::vector<Image> makeMipLevels(const Image& base);

} // namespace zq
