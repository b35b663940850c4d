// Feeds random bytes to the font check and, when it accepts them, to the rasteriser: nothing may read astray.
#include "graphics/FontRaster.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try
    {
        // A small height keeps each accepted input quick to rasterise.
        zq::rasteriseFont(bytes, 6.0f);
    }
    catch (const std::runtime_error&)
    {
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    while (position < text.size())
    {
        zq::decodeUtf8(text, position);
    }
    return 0;
}
