// The program's icon, drawn once from a few circles so that no image file has to ship with it.
#include "platform/ProgramIcon.hpp"

#include <algorithm>
#include <cmath>

namespace zq::platform
{

namespace
{

IconPixels drawIcon()
{
    constexpr std::int32_t kSize = 32;
    IconPixels icon;
    icon.width = kSize;
    icon.height = kSize;
    icon.rgba.assign(static_cast<std::size_t>(kSize * kSize * 4), 0);
    const float centre = (kSize - 1) / 2.0f;
    for (std::int32_t y = 0; y < kSize; ++y)
    {
        for (std::int32_t x = 0; x < kSize; ++x)
        {
            const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            // Coverage of the disc's edge, smoothed over one pixel.
            const float alpha = std::clamp(15.5f - d, 0.0f, 1.0f);
            const bool ring = d > 11.0f && d < 14.5f;
            const bool gem = d < 5.0f;
            std::uint8_t* p = &icon.rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
            p[0] = ring || gem ? 232 : 28;
            p[1] = ring || gem ? 184 : 40;
            p[2] = ring || gem ? 72 : 92;
            p[3] = static_cast<std::uint8_t>(alpha * 255.0f + 0.5f);
        }
    }
    return icon;
}

} // namespace

const IconPixels& programIcon()
{
    static const IconPixels icon = drawIcon();
    return icon;
}

} // namespace zq::platform
