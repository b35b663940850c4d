// Picture name rule and the OZJ/OZT decoders over stb_image (JPEG only) and the bounded reader.
#include "graphics/GameImage.hpp"

#include "core/BinaryReader.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace zq::stbhooks
{

// stb_image is built into this file with its JPEG decoder only, and its allocations come here. While a
// decode is armed, the one allocation of exactly the output's size is the picture's own pixel vector, so the
// decoder writes the pixels where they stay and no second full-size copy is made. Everything else is malloc.
struct DecodeTarget
{
    std::vector<std::uint8_t>* pixels = nullptr;
    std::size_t size = 0; // what the decoder asks for its output
    bool taken = false;
};

thread_local DecodeTarget* tTarget = nullptr;

bool isTarget(const void* p)
{
    return tTarget != nullptr && tTarget->taken && p != nullptr && p == tTarget->pixels->data();
}

void* allocate(std::size_t size)
{
    DecodeTarget* target = tTarget;
    if (target != nullptr && !target->taken && size == target->size)
    {
        try
        {
            target->pixels->resize(size);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr; // the decoder reports running out of memory
        }
        target->taken = true;
        return target->pixels->data();
    }
    return std::malloc(size);
}

void release(void* p)
{
    if (!isTarget(p))
    {
        std::free(p); // the picture's vector frees its own buffer
    }
}

void* reallocate(void* p, std::size_t size)
{
    if (!isTarget(p))
    {
        return std::realloc(p, size);
    }
    // Not done by the JPEG decoder; handled so that the vector's buffer is never given to realloc.
    void* moved = std::malloc(size);
    if (moved != nullptr)
    {
        std::memcpy(moved, p, std::min(size, tTarget->pixels->size()));
        tTarget->taken = false;
        tTarget->size = 0;
    }
    return moved;
}

} // namespace zq::stbhooks

#define STBI_MALLOC(size) zq::stbhooks::allocate(size)
#define STBI_REALLOC(p, size) zq::stbhooks::reallocate(p, size)
#define STBI_FREE(p) zq::stbhooks::release(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// A scan whose bits run out at a marker in the middle of a code makes the library count its bit buffer below zero,
// and its next refill shifts a byte by more than 31. After a marker it only reads zeros, so the shifted value is
// always 0 and the result the same on every target; the decode then ends or refuses as for any damaged scan. Its
// shift-width check is left out here so that the damaged files the game may meet do not stop a checked build.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift-exponent"))), apply_to = function)
#endif
// Named through its folder so that it is read as the system header it is.
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace zq
{

namespace
{

constexpr std::size_t kOzjHeadSize = 24;
constexpr std::size_t kOztHeadSize = 4;
constexpr std::size_t kTgaHeaderSize = 18;

// Arms the allocation hooks for one decode on this thread.
class ArmedDecode
{
public:
    ArmedDecode(std::vector<std::uint8_t>& pixels, std::size_t outputSize)
    {
        mTarget.pixels = &pixels;
        mTarget.size = outputSize;
        stbhooks::tTarget = &mTarget;
    }
    ~ArmedDecode() { stbhooks::tTarget = nullptr; }
    ArmedDecode(const ArmedDecode&) = delete;
    ArmedDecode& operator=(const ArmedDecode&) = delete;

private:
    stbhooks::DecodeTarget mTarget;
};

// The JPEG decoder does not check that the tables a scan refers to were ever defined, and then decodes with
// uninitialised tables (a crash on a file with one wrong byte). This walks the marker segments and accepts a
// file only when every scan's Huffman tables and its components' quantisation tables were defined before it.
// Structural damage it does not look at is left to the decoder.
bool jpegTablesDefined(std::span<const std::uint8_t> b)
{
    bool huffman[2][4] = {};
    bool quant[4] = {};
    bool frame = false;
    bool progressive = false;
    std::uint8_t componentIds[4] = {};
    std::uint8_t componentQuant[4] = {};
    std::size_t componentCount = 0;
    std::size_t p = 2;
    while (p < b.size())
    {
        if (b[p] != 0xFF)
        {
            return false; // the decoder expects a marker here as well
        }
        while (p < b.size() && b[p] == 0xFF)
        {
            ++p;
        }
        if (p >= b.size())
        {
            return true;
        }
        const std::uint8_t marker = b[p++];
        if (marker == 0xD9)
        {
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            continue; // no length
        }
        if (p + 2 > b.size())
        {
            return true;
        }
        const std::size_t length = (std::size_t{b[p]} << 8) | b[p + 1];
        if (length < 2 || p + length > b.size())
        {
            // Cut short: the decoder fails on it, except that it reads a Huffman table or a scan header past
            // the end as zeros and acts on them first (an oversized table, or a scan on undefined tables).
            return marker != 0xC4 && marker != 0xDA;
        }
        const std::span<const std::uint8_t> segment = b.subspan(p + 2, length - 2);
        p += length;
        if (marker == 0xC4)
        {
            for (std::size_t q = 0; q < segment.size();)
            {
                const int tableClass = segment[q] >> 4;
                const int id = segment[q] & 15;
                if (tableClass > 1 || id > 3 || q + 17 > segment.size())
                {
                    return false;
                }
                std::size_t symbols = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                {
                    symbols += segment[q + i];
                }
                q += 17 + symbols;
                if (q > segment.size())
                {
                    return false;
                }
                huffman[tableClass][id] = true;
            }
        }
        else if (marker == 0xDB)
        {
            for (std::size_t q = 0; q < segment.size();)
            {
                const int id = segment[q] & 15;
                q += 1 + ((segment[q] >> 4) != 0 ? 128 : 64);
                if (id > 3 || q > segment.size())
                {
                    return false;
                }
                quant[id] = true;
            }
        }
        else if (marker >= 0xC0 && marker <= 0xC2)
        {
            if (segment.size() < 6)
            {
                return false;
            }
            componentCount = segment[5];
            if (componentCount < 1 || componentCount > 4 || segment.size() < 6 + 3 * componentCount)
            {
                return false;
            }
            for (std::size_t i = 0; i < componentCount; ++i)
            {
                componentIds[i] = segment[6 + 3 * i];
                componentQuant[i] = segment[8 + 3 * i];
            }
            frame = true;
            progressive = marker == 0xC2;
        }
        else if (marker == 0xDA)
        {
            if (!frame || segment.empty())
            {
                return false;
            }
            const std::size_t count = segment[0];
            if (segment.size() < 1 + 2 * count + 3)
            {
                return false;
            }
            const std::uint8_t spectralStart = segment[1 + 2 * count];
            const int approximationHigh = segment[3 + 2 * count] >> 4;
            // Progressive scans use only the tables of their kind; a DC refinement uses none.
            const bool needDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
            const bool needAc = !progressive || spectralStart > 0;
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::uint8_t id = segment[1 + 2 * i];
                const int dc = segment[2 + 2 * i] >> 4;
                const int ac = segment[2 + 2 * i] & 15;
                std::size_t c = 0;
                while (c < componentCount && componentIds[c] != id)
                {
                    ++c;
                }
                if (c == componentCount || dc > 3 || ac > 3 || componentQuant[c] > 3 || !quant[componentQuant[c]] ||
                    (needDc && !huffman[0][dc]) || (needAc && !huffman[1][ac]))
                {
                    return false;
                }
            }
            // Skip the entropy-coded data up to the next marker that is neither a stuffed byte nor a restart.
            while (p + 1 < b.size() && !(b[p] == 0xFF && b[p + 1] != 0 && (b[p + 1] < 0xD0 || b[p + 1] > 0xD7)))
            {
                ++p;
            }
            if (p + 1 >= b.size())
            {
                return true;
            }
        }
    }
    return true;
}

// The decoder also takes a Huffman table of more than 256 codes and writes past its table arrays. Its
// marker search differs from the walk above in details (fill bytes inside scan data, resynchronising after a
// scan), so every place where it could read a table is checked: each FF C4 in the file, with its tables read
// as the decoder reads them (bytes past the end count as zero).
bool huffmanTablesFit(std::span<const std::uint8_t> b)
{
    const auto at = [&](std::size_t i) -> std::size_t { return i < b.size() ? b[i] : 0; };
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
    {
        if (b[i] != 0xFF || b[i + 1] != 0xC4)
        {
            continue;
        }
        std::int64_t remaining = static_cast<std::int64_t>((at(i + 2) << 8) | at(i + 3)) - 2;
        for (std::size_t q = i + 4; remaining > 0 && q < b.size();)
        {
            std::size_t symbols = 0;
            for (std::size_t k = 1; k <= 16; ++k)
            {
                symbols += at(q + k);
            }
            if (symbols > 256)
            {
                return false;
            }
            q += 17 + symbols;
            remaining -= static_cast<std::int64_t>(17 + symbols);
        }
    }
    return true;
}

char lowerAsciiChar(char c)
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
        tga = extension.size() == 3 && lowerAsciiChar(extension[0]) == 't' && lowerAsciiChar(extension[1]) == 'g' &&
              lowerAsciiChar(extension[2]) == 'a';
    }
    std::string stored(stem);
    stored += tga ? ".OZT" : ".OZJ";
    return stored;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
    {
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return std::nullopt;
    }
    if (!jpegTablesDefined(bytes) || !huffmanTablesFit(bytes))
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
    Image image;
    image.width = width;
    image.height = height;
    const auto size = static_cast<std::size_t>(w * h * 4);
    int decodedWidth = 0;
    int decodedHeight = 0;
    stbi_uc* pixels = nullptr;
    {
        // The decoder asks for one byte more than the pixels.
        const ArmedDecode armed(image.pixels, size + 1);
        pixels = stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &components, 4);
        if (pixels != nullptr && pixels != image.pixels.data())
        {
            // The output went elsewhere (in a 1x1 picture a line buffer has the same size and comes first).
            if (decodedWidth == width && decodedHeight == height)
            {
                image.pixels.assign(pixels, pixels + size);
            }
            stbi_image_free(pixels);
        }
    }
    if (pixels == nullptr || decodedWidth != width || decodedHeight != height)
    {
        return std::nullopt;
    }
    image.pixels.resize(size);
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
