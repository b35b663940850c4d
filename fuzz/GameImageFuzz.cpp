// Random bytes as OZT, OZJ and plain JPEG pictures: no crash, no huge allocation, and every picture that
// decodes has exactly width x height RGBA pixels.
#include "graphics/GameImage.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        check(zq::decodeOzt(rest));
        break;
    case 1:
        check(zq::decodeOzj(rest));
        break;
    default:
        check(zq::decodeJpeg(rest));
        break;
    }
    const std::string_view name(reinterpret_cast<const char*>(rest.data()), rest.size() < 64 ? rest.size() : 64);
    const std::string stored = zq::gameImagePath(name);
    if (stored.size() < 4 || stored.size() > name.size() + 4)
    {
        __builtin_trap();
    }
    return 0;
}
