// Picture name rule and the OZJ/OZT decoders over stb_image (JPEG only) and the bounded reader.
#include "graphics/GameImage.hpp"

#include "app/core/BinaryReader.hpp"

#include <stb_image.h>

#include <cstring>
#include <limits>
#include <memory>

namespace zq
{

namespace
{

constexpr std::size_t kOzjHeadSize = 24;
constexpr std::size_t kOztHeadSize = 4;
constexpr std::size_t kTgaHeaderSize = 18;

struct StbFree
{
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string gameImagePath(std::string_view name)
{
    const std::size_t point = name.find('.');
    const std::string_view stem = name.substr(0, point);
    bool tga = false;
    if (point != std::string_view::npos)
    {
        const std::string_view extension = name.substr(point + 1);
        tga = extension.size() == 3 && lowerAscii(extension[0]) == 't' && lowerAscii(extension[1]) == 'g' &&
              lowerAscii(extension[2]) == 'a';
    }
    std::string stored(stem);
    stored += tga ? ".OZT" : ".OZJ";
    return stored;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes)
{
    // The system's stb_image has every decoder compiled in; pictures of the game are JPEG only.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
    {
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return std::nullopt;
    }
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int components = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &components) == 0)
    {
        return std::nullopt;
    }
    const std::int64_t w = width;
    const std::int64_t h = height;
    if (w < 1 || h < 1 || w > kMaxJpegSide || h > kMaxJpegSide || w * h > kMaxJpegPixels)
    {
        return std::nullopt;
    }
    int decodedWidth = 0;
    int decodedHeight = 0;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &components, 4));
    if (!pixels || decodedWidth != width || decodedHeight != height)
    {
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    const auto size = static_cast<std::size_t>(w * h * 4);
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

std::optional<Image> decodeOzj(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= kOzjHeadSize)
    {
        return std::nullopt;
    }
    return decodeJpeg(bytes.subspan(kOzjHeadSize));
}

std::optional<Image> decodeOzt(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kOztHeadSize + kTgaHeaderSize)
    {
        return std::nullopt;
    }
    BinaryReader reader(bytes.subspan(kOztHeadSize));
    reader.seek(12);
    const auto width = static_cast<std::int16_t>(reader.readU16());
    const auto height = static_cast<std::int16_t>(reader.readU16());
    const std::uint8_t depth = reader.readU8();
    if (reader.failed || (depth != 24 && depth != 32) || width <= 0 || height <= 0)
    {
        return std::nullopt;
    }
    const std::int64_t w = width;
    const std::int64_t h = height;
    const std::int64_t stride = depth / 8;
    reader.seek(kTgaHeaderSize);
    const auto stored = reader.take(static_cast<std::size_t>(w * h * stride));
    if (reader.failed)
    {
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(w * h * 4), 0);
    for (std::int64_t y = 0; y < h; ++y)
    {
        const std::uint8_t* source = stored.data() + (h - 1 - y) * w * stride;
        std::uint8_t* target = image.pixels.data() + y * w * 4;
        for (std::int64_t x = 0; x < w; ++x, source += stride, target += 4)
        {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = stride == 4 ? source[3] : 0xFF;
        }
    }
    return image;
}

} // namespace zq
