// The guild slots (names cut, found by name, the change counter) and the mark palette.
#include "data/GuildRegistry.hpp"

#include <gtest/gtest.h>

#include <array>

namespace
{

using zq::GuildRegistry;
using Packed = std::array<std::uint8_t, 32>;

TEST(GuildRegistryTest, guildsAreFoundByTheirCutNameAndEveryWriteMovesTheCounter)
{
    GuildRegistry registry;
    Packed mark{};
    mark[0] = 0x12;
    EXPECT_EQ(registry.version(), 0u);

    EXPECT_EQ(registry.putGuild(7, "Longnames1", mark), 0);
    EXPECT_EQ(registry.slot(0).name, "Longname");
    EXPECT_EQ(registry.slot(0).id, 7);
    EXPECT_EQ(registry.slot(0).mark[0], 1);
    EXPECT_EQ(registry.slot(0).mark[1], 2);
    EXPECT_EQ(registry.version(), 1u);

    EXPECT_EQ(registry.putGuild(9, std::string_view("Abc\0def", 7), mark), 1);
    EXPECT_EQ(registry.slot(1).name, "Abc");

    // The same name under another id rewrites its slot.
    EXPECT_EQ(registry.putGuild(11, "Longname", Packed{}), 0);
    EXPECT_EQ(registry.slot(0).id, 11);
    EXPECT_EQ(registry.slot(0).mark[0], 0);
    EXPECT_EQ(registry.version(), 3u);

    registry.clearSlot(1);
    EXPECT_EQ(registry.slot(1).id, -1);
    EXPECT_EQ(registry.slot(1).name, "");
    EXPECT_EQ(registry.slot(1).mark[0], 1); // the mark stays
    EXPECT_EQ(registry.version(), 4u);
    registry.clearSlot(1000);
    registry.clearSlot(-1);
    registry.setSlot(1000, 1, "x", mark);
    EXPECT_EQ(registry.version(), 4u);

    // A freed slot is the first without a name.
    EXPECT_EQ(registry.putGuild(12, "New", mark), 1);
}

TEST(GuildRegistryTest, aFullRegistryStoresNothingAndReportsSlotZero)
{
    GuildRegistry registry;
    for (int i = 0; i < GuildRegistry::kSlotCount; ++i)
    {
        registry.setSlot(i, i, "g" + std::to_string(i), Packed{});
    }
    const std::uint64_t before = registry.version();
    EXPECT_EQ(registry.putGuild(5000, "other", Packed{}), 0);
    EXPECT_EQ(registry.slot(0).id, 0);
    EXPECT_EQ(registry.version(), before);
}

TEST(GuildRegistryTest, markColoursFollowThePaletteWithTheBackgroundHalfOrFullyTransparent)
{
    struct Case
    {
        int index;
        bool transparent;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{0, false, 0x80000000u}, Case{0, true, 0u}, Case{-3, false, 0x80000000u},
                          Case{1, false, 0xff000000u}, Case{4, true, 0xff0000ffu}, Case{5, false, 0xff0080ffu},
                          Case{11, false, 0xffff8000u}, Case{15, false, 0xff8000ffu}, Case{99, false, 0xff8000ffu}})
    {
        EXPECT_EQ(zq::guildMarkColor(c.index, c.transparent), c.colour) << c.index << " " << c.transparent;
    }

    std::array<std::uint8_t, 64> mark{};
    mark[0] = 0xf4; // only the low four bits count
    mark[1] = 0x10;
    const std::array<std::uint32_t, 64> pixels = zq::guildMarkPixels(mark.data(), false);
    EXPECT_EQ(pixels[0], 0xff0000ffu);
    EXPECT_EQ(pixels[1], 0x80000000u);
    EXPECT_EQ(zq::guildMarkPixels(mark.data(), true)[1], 0u);
}

} // namespace
