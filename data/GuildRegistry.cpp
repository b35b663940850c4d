// The guild slots and the mark palette.
#include "data/GuildRegistry.hpp"

#include <algorithm>

namespace zq
{

namespace
{

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

constexpr std::array<std::uint32_t, 16> kPalette{
    rgba(0, 0, 0, 0),     rgba(0, 0, 0, 255),     rgba(128, 128, 128, 255), rgba(255, 255, 255, 255),
    rgba(255, 0, 0, 255), rgba(255, 128, 0, 255), rgba(255, 255, 0, 255),   rgba(128, 255, 0, 255),
    rgba(0, 255, 0, 255), rgba(0, 255, 128, 255), rgba(0, 255, 255, 255),   rgba(0, 128, 255, 255),
    rgba(0, 0, 255, 255), rgba(128, 0, 255, 255), rgba(255, 0, 255, 255),   rgba(255, 0, 128, 255),
};

constexpr std::uint32_t kHalfAlpha = 128u << 24;

bool validSlot(int slot)
{
    return slot >= 0 && slot < GuildRegistry::kSlotCount;
}

} // namespace

GuildRegistry::GuildRegistry() : slots(kSlotCount) {}

std::string GuildRegistry::cutName(std::string_view name)
{
    name = name.substr(0, std::min(name.size(), kNameBytes));
    return std::string(name.substr(0, name.find('\0')));
}

GuildMark GuildRegistry::unpackMark(std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    GuildMark mark{};
    for (std::size_t k = 0; k < kPackedMarkBytes; ++k)
    {
        mark[2 * k] = static_cast<std::uint8_t>(packedMark[k] >> 4);
        mark[2 * k + 1] = static_cast<std::uint8_t>(packedMark[k] & 0x0f);
    }
    return mark;
}

int GuildRegistry::putGuild(std::int32_t id, std::string_view name,
                            std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    const std::string cut = cutName(name);
    auto found = std::find_if(slots.begin(), slots.end(), [&](const GuildSlot& s) { return s.name == cut; });
    if (found == slots.end())
    {
        found = std::find_if(slots.begin(), slots.end(), [](const GuildSlot& s) { return s.name.empty(); });
    }
    if (found == slots.end())
    {
        return 0;
    }
    const int index = static_cast<int>(found - slots.begin());
    setSlot(index, id, cut, packedMark);
    return index;
}

void GuildRegistry::setSlot(int slot, std::int32_t id, std::string_view name,
                            std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    if (!validSlot(slot))
    {
        return;
    }
    GuildSlot& target = slots[static_cast<std::size_t>(slot)];
    target.id = id;
    target.name = cutName(name);
    target.mark = unpackMark(packedMark);
    ++changeCounter;
}

void GuildRegistry::clearSlot(int slot)
{
    if (!validSlot(slot))
    {
        return;
    }
    GuildSlot& target = slots[static_cast<std::size_t>(slot)];
    target.id = -1;
    target.name.clear();
    ++changeCounter;
}

std::uint32_t guildMarkColor(int index, bool transparentBackground)
{
    if (index <= 0)
    {
        return transparentBackground ? kPalette[0] : (kPalette[0] | kHalfAlpha);
    }
    return kPalette[static_cast<std::size_t>(std::min(index, 15))];
}

std::array<std::uint32_t, 64> guildMarkPixels(const std::uint8_t* mark, bool transparentBackground)
{
    std::array<std::uint32_t, 64> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = guildMarkColor(mark[i] & 0x0f, transparentBackground);
    }
    return pixels;
}

} // namespace zq
