// The game's stored pictures: the name rule from an older picture name to the stored file, and the OZJ
// (JPEG behind a head) and OZT (uncompressed TGA behind a head) decoders.
#pragma once

#include "core/Image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// Largest side of a decoded JPEG picture in pixels; larger cannot become a texture anyway.
inline constexpr std::int64_t kMaxJpegSide = 16384;
/// Largest number of pixels of a decoded JPEG picture (64 MiB of RGBA, far above any picture of the game). A
/// few hundred bytes of JPEG may declare a huge picture that the decoder fills in, so the declared size is
/// checked against this before anything is decoded.
inline constexpr std::int64_t kMaxJpegPixels = std::int64_t{4096} * 4096;

/// The stored name of a picture: the stem before the first '.', then ".OZT" when the text after that point
/// is "tga" in any letter case, else ".OZJ". Folder parts stay as they are.
std::string gameImagePath(std::string_view name);

/// A plain JPEG file in memory as RGBA, rows from the top. Only JPEG is accepted (the data must start with
/// the start-of-image marker FF D8), and pictures larger than the limits above are refused unread.
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes);

/// An OZJ file: the JPEG after the 24-byte head.
std::optional<Image> decodeOzj(std::span<const std::uint8_t> bytes);

/// An OZT file: 4-byte head, 18-byte TGA header (width, height and depth read), then 24- or 32-bit
/// uncompressed pixels stored bottom row first; decoded to RGBA rows from the top.
std::optional<Image> decodeOzt(std::span<const std::uint8_t> bytes);

} // namespace zq
