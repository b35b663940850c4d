// Random bytes as each of a map's five files, also cut or padded to the sizes the readers accept so that
// their parsing paths are reached: no crash, and every accepted file gives full-size grids.
#include "fuzz/FuzzInput.hpp"
#include "graphics/GameImage.hpp"
#include "world/MapFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace
{

using zq::fuzzkit::check;

// Returns exactly size bytes: longer input is cut and shorter input is filled with zeros, so 3
// bytes sized to 5 end in two zeros.
std::vector<std::uint8_t> sized(std::span<const std::uint8_t> bytes, std::size_t size)
{
    std::vector<std::uint8_t> out(size, 0);
    for (std::size_t i = 0; i < size && i < bytes.size(); ++i)
    {
        out[i] = bytes[i];
    }
    return out;
}

// Like the helpers below, it treats a refusal as a valid outcome and checks only what the reader
// accepts.
void layers(std::span<const std::uint8_t> bytes)
{
    if (const auto result = zq::readMapLayers(bytes))
    {
        check(bytes.size() >= 196610);
        check(result->layer1.size() == zq::kMapCells && result->layer2.size() == zq::kMapCells &&
              result->alpha.size() == zq::kMapCells);
    }
}

void attributes(std::span<const std::uint8_t> bytes)
{
    if (const auto result = zq::readMapAttributes(bytes))
    {
        check(bytes.size() == 65540 || bytes.size() == 131076);
        check(result->cells.size() == zq::kMapCells);
    }
}

void objects(std::span<const std::uint8_t> bytes)
{
    if (const auto result = zq::readMapObjects(bytes))
    {
        // The size test has to come first, because the unsigned subtraction would wrap below 4
        // bytes. At 30 bytes a placement, a 64-byte file may give at most two.
        check(bytes.size() >= 4 && result->placements.size() <= (bytes.size() - 4) / 30);
    }
}

void heights(std::span<const std::uint8_t> bytes)
{
    if (const auto result = zq::readTerrainHeights(bytes))
    {
        check(result->size() == zq::kMapCells);
        for (const float h : *result)
        {
            // A NaN fails as well, since both comparisons are false for it.
            check(h >= 0.0f && h <= 382.5f);
        }
    }
}

void light(const zq::Image& picture)
{
    if (const auto result = zq::readTerrainLight(picture))
    {
        check(result->size() == zq::kMapCells);
        for (const zq::Vec3& c : *result)
        {
            check(c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f && c.y <= 1.0f && c.z >= 0.0f && c.z <= 1.0f);
        }
    }
}

} // namespace

// The first byte picks the reader and the second varies sizes. Choices 0 to 4 pass the rest on at
// its own length; the others cut or pad it first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    const std::uint8_t extra = data[1];
    switch (data[0] % 9)
    {
    case 0:
        layers(rest);
        break;
    case 1:
        attributes(rest);
        break;
    case 2:
        objects(rest);
        break;
    case 3:
        heights(rest);
        break;
    case 4:
        if (const auto picture = zq::decodeOzj(rest))
        {
            light(*picture);
        }
        break;
    case 5:
        // Tries 196609, 196610 and 196611 bytes: one below the smallest size that layers allows,
        // that size itself and one above.
        layers(sized(rest, 196609 + extra % 3));
        break;
    case 6:
        // Uses only the two sizes that attributes allows, the larger one when extra is odd.
        attributes(sized(rest, (extra & 1) != 0 ? 131076 : 65540));
        break;
    case 7:
        heights(sized(rest, 1084 + extra));
        break;
    default:
    {
        // A picture of a chosen size (possibly not matching its pixel count) with the bytes as pixels.
        zq::Image picture;
        // With extra 7 the picture is 256 by 256 with 262144 bytes, four for each pixel. With
        // extra 3 it has the same sides but only as many bytes as the input, and with extra 0 both
        // sides are zero.
        picture.width = (extra & 1) != 0 ? 256 : extra;
        picture.height = (extra & 2) != 0 ? 256 : extra / 2;
        picture.pixels = sized(rest, (extra & 4) != 0 ? 256 * 256 * 4 : rest.size());
        light(picture);
        break;
    }
    }
    return 0;
}
