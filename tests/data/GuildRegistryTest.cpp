// The guild slots (names cut, found by name, the change counter), the characters' guilds and relations, the mark
// palette and the mark billboard.
#include "data/GuildRegistry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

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
    for (const Case& c : {Case{0, false, 0x80000000u}, Case{0, true, 0u}, Case{-3, false, 0u}, Case{-3, true, 0u},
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

TEST(GuildRegistryTest, guildsAreLookedUpByIdAndByExactName)
{
    GuildRegistry registry;
    registry.putGuild(40, "Reds", Packed{});
    registry.putGuild(41, "Blues", Packed{});
    registry.putGuild(40, "Greens", Packed{}); // ids need not be unique: the first slot answers
    EXPECT_EQ(registry.slotOfGuild(40), 0);
    EXPECT_EQ(registry.slotOfGuild(41), 1);
    EXPECT_EQ(registry.slotOfGuild(7), -1);
    EXPECT_EQ(registry.slotByName("Blues"), 1);
    EXPECT_EQ(registry.slotByName("blues"), -1);
    EXPECT_EQ(registry.slotByName("Blue"), -1);
    EXPECT_EQ(registry.slotByName("Greens"), 2);
    // Free slots have id -1 and an empty name, so those find the first free slot.
    EXPECT_EQ(registry.slotOfGuild(-1), 3);
}

TEST(GuildRegistryTest, relationsFollowTheHerosSlotThenTheMarkedGuild)
{
    constexpr std::uint16_t kHero = 7;
    GuildRegistry registry;
    const std::uint64_t before = registry.version();
    const int reds = registry.putGuild(40, "Reds", Packed{});
    const int blues = registry.putGuild(41, "Blues", Packed{});
    const std::uint64_t afterSlots = registry.version();

    // A member of the hero's guild mapped before the hero has an entry is worked out against nothing.
    registry.setCharacterGuild(20, reds, kHero);
    EXPECT_EQ(registry.relationOf(20), 0);
    registry.setCharacterGuild(kHero, reds, kHero);
    registry.setCharacterGuild(21, reds, kHero);
    registry.setCharacterGuild(22, blues, kHero);
    registry.setCharacterGuild(23, -1, kHero);

    struct Case
    {
        std::uint16_t id;
        int slot;
        int relation;
    };
    const auto check = [&](std::initializer_list<Case> cases, const char* stage)
    {
        for (const Case& c : cases)
        {
            EXPECT_EQ(registry.slotOfCharacter(c.id), c.slot) << stage << " " << c.id;
            EXPECT_EQ(registry.relationOf(c.id), c.relation) << stage << " " << c.id;
        }
    };
    check({{kHero, reds, 1}, {20, reds, 0}, {21, reds, 1}, {22, blues, 0}, {23, -1, 0}, {99, -1, 0}}, "own guild");

    // The marked guild is worked out again for everyone, the hero included: 2 wins over 1.
    registry.setMarkedGuild("Reds", kHero);
    check({{kHero, reds, 2}, {20, reds, 2}, {21, reds, 2}, {22, blues, 0}, {23, -1, 0}}, "reds marked");
    registry.setMarkedGuild("Blues", kHero);
    check({{kHero, reds, 1}, {20, reds, 1}, {21, reds, 1}, {22, blues, 2}}, "blues marked");
    registry.setMarkedGuild(std::string(), kHero); // an empty name marks nothing
    check({{22, blues, 0}}, "empty mark");
    registry.setMarkedGuild(std::nullopt, kHero);
    check({{kHero, reds, 1}, {22, blues, 0}}, "no mark");

    // Slots outside 0..999 never get relation 2 (a free slot's empty name never matches either).
    registry.setMarkedGuild("Blues", kHero);
    registry.setCharacterGuild(24, 1000, kHero);
    registry.setCharacterGuild(25, 999, kHero);
    check({{24, 1000, 0}, {25, 999, 0}}, "outside");
    EXPECT_EQ(registry.version(), afterSlots) << "the character map does not move the change counter";
    EXPECT_GT(afterSlots, before);

    registry.forgetCharacter(22);
    check({{22, -1, 0}}, "forgotten");
    registry.forgetAllBut(kHero);
    EXPECT_EQ(registry.characters.size(), 1u);
    check({{kHero, reds, 1}, {21, -1, 0}}, "only the hero");
}

TEST(GuildRegistryTest, theMarkBillboardIsATenByFourteenQuadLoweredForATallHelm)
{
    const auto near = [](zq::Vec3 a, zq::Vec3 b)
    { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f; };
    const auto distance = [](zq::Vec3 a, zq::Vec3 b)
    { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); };

    const zq::Matrix3x4 bone = zq::rotationFromAngles({0.0f, 0.0f, 30.0f});
    const zq::Vec3 angles{0.0f, 0.0f, 90.0f};
    const zq::Vec3 at{1000.0f, 2000.0f, 150.0f};
    const std::array<zq::Vec3, 4> corners = zq::guildMarkCorners(bone, angles, at, false);
    // The corners in their order: the diagonal of the 10 x 10 base, then 14 up in the mark's own frame.
    EXPECT_NEAR(distance(corners[0], corners[1]), std::sqrt(200.0f), 1e-3f);
    EXPECT_NEAR(distance(corners[1], corners[2]), 14.0f, 1e-3f);
    EXPECT_NEAR(distance(corners[3], corners[0]), 14.0f, 1e-3f);

    // The same from first principles: bone times (rotation of the angles + (80, 45, 135), offset (20, -5, -10)).
    zq::Matrix3x4 local = zq::rotationFromAngles({80.0f, 45.0f, 225.0f});
    local.at(0, 3) = 20.0f;
    local.at(1, 3) = -5.0f;
    local.at(2, 3) = -10.0f;
    const zq::Matrix3x4 placed = zq::multiply(bone, local);
    EXPECT_TRUE(near(corners[0], zq::transformPoint(placed, {-5.0f, -5.0f, -7.0f}) + at));
    EXPECT_TRUE(near(corners[2], zq::transformPoint(placed, {5.0f, 5.0f, 7.0f}) + at));

    // The low flag moves every corner by -8 along the third axis of the mark's frame, that is the bone's
    // rotation of (0, 0, -8).
    const std::array<zq::Vec3, 4> low = zq::guildMarkCorners(bone, angles, at, true);
    const zq::Vec3 shift = zq::rotate(bone, {0.0f, 0.0f, -8.0f});
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(near(low[i], corners[i] + shift)) << i;
    }
}

} // namespace
