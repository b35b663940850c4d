// Random bytes as OZT, OZJ and plain JPEG pictures, and random patches over a valid JPEG so that the decoder's
// inner paths are reached: no crash, no huge allocation, and every picture that decodes has exactly
// width x height RGBA pixels.
#include "core/JpegEncoder.hpp"
#include "graphics/GameImage.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

void check(const std::optional<zq::Image>& image)
{
    if (image && (image->width < 1 || image->height < 1 ||
                  image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 4))
    {
        __builtin_trap();
    }
}

const std::vector<std::uint8_t>& validJpeg()
{
    static const std::vector<std::uint8_t> jpeg = []
    {
        std::vector<std::uint8_t> rgb(24 * 16 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
        {
            rgb[i] = static_cast<std::uint8_t>(i * 7);
        }
        return zq::encodeJpeg(24, 16, rgb, 75);
    }();
    return jpeg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4)
    {
    case 0:
        check(zq::decodeOzt(rest));
        break;
    case 1:
        check(zq::decodeOzj(rest));
        break;
    case 2:
        check(zq::decodeJpeg(rest));
        break;
    default:
    {
        // Three bytes a patch: a 16-bit offset into the valid file and the byte to put there.
        std::vector<std::uint8_t> jpeg = validJpeg();
        for (std::size_t i = 0; i + 3 <= rest.size(); i += 3)
        {
            const std::size_t offset = (rest[i] | (rest[i + 1] << 8)) % jpeg.size();
            jpeg[offset] = rest[i + 2];
        }
        check(zq::decodeJpeg(jpeg));
        break;
    }
    }
    const std::string_view name(reinterpret_cast<const char*>(rest.data()), rest.size() < 64 ? rest.size() : 64);
    const std::string stored = zq::gameImagePath(name);
    if (stored.size() < 4 || stored.size() > name.size() + 4)
    {
        __builtin_trap();
    }
    return 0;
}
