/*
 * Steps the storm sky by hand and checks its flashes, strikes, comets, puffs and beam endpoints.
 * In the lightning tests update() runs first on each tick and strikeLightning() second, and a
 * flashTimer of 2 after both marks a tick on which a flash went off. The light grid, the beam list
 * and the sky's glows then show what that flash did. Each test with chance in it passes one engine
 * with a fixed seed through all its calls, and checks bounds that must hold on every tick instead
 * of exact picks.
 */
#include "effects/SkyEffects.hpp"

#include "tests/world/FakeTextures.hpp"
#include "world/MapFiles.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <random>

namespace zq
{
namespace
{

struct SkyRig
{
    // Must stay above `sky`: members are built in order of declaration, and the sky's textures are
    // made from this one.
    test::FakeTextures fakes;
    SkyEffects sky{fakes.make(64, 64), fakes.make(32, 32)};
    World world;
    MapBeamList beams;

    SkyRig()
    {
        world.currentLight.assign(kMapCells, Vec3{});
        sky.reset();
    }

    // Only red is tested, so a light without red would count as dark. Nothing is cleared here; the
    // caller resets the grid when it wants the light of a single tick.
    int litCells() const
    {
        int lit = 0;
        for (const Vec3& cell : world.currentLight)
        {
            lit += cell.x > 0.0f ? 1 : 0;
        }
        return lit;
    }
};

TEST(SkyEffects, FlashesLightOnceAndNeverStrikeWithoutActiveObjects)
{
    SkyRig rig;
    WorldObject inactive;
    // Type 2 is one that the next test allows to be struck, so only the active flag, left at its
    // default, keeps this object out.
    inactive.type = 2;
    rig.world.objects.push_back(inactive);
    std::mt19937 engine(3);
    int flashes = 0;
    for (int tick = 0; tick < 2000; ++tick)
    {
        // Cleared on each tick so that litCells() sees the light of this tick alone and a quiet
        // tick must leave zero lit cells.
        rig.world.currentLight.assign(kMapCells, Vec3{});
        rig.sky.update(engine);
        rig.sky.strikeLightning(rig.world, Vec3{12800.0f, 12800.0f, 300.0f}, rig.beams, engine);
        EXPECT_EQ(rig.sky.objectCounter, 0);
        EXPECT_TRUE(rig.sky.glows.empty());
        for (const MapBeam& beam : rig.beams)
        {
            EXPECT_EQ(beam.type, MapBeamType::SkyBolt); // sky bolts only
        }
        if (rig.sky.flashTimer == 2)
        {
            ++flashes;
            // One light of radius 2 cells, on the hero's row.
            EXPECT_GE(rig.litCells(), 3);
            EXPECT_LE(rig.litCells(), 13);
            for (std::size_t i = 0; i < kMapCells; ++i)
            {
                if (rig.world.currentLight[i].x > 0.0f)
                {
                    // The grid runs row by row with 256 cells to a row, so i / 256 is the row:
                    // cell 33024 lies in row 129, one away from the hero's 128.
                    EXPECT_LE(std::abs(static_cast<int>(i / 256) - 128), 2);
                }
            }
            EXPECT_FLOAT_EQ(rig.sky.flashPosition.y, 12800.0f + 200.0f);
            EXPECT_FLOAT_EQ(rig.sky.flashPosition.z, 300.0f - 190.0f);
        }
        else
        {
            EXPECT_EQ(rig.litCells(), 0);
        }
    }
    // Without this the checks in the flash branch could pass by never running.
    EXPECT_GT(flashes, 10);
}

TEST(SkyEffects, StrikesOnlyActiveLowTypesAfterAFlash)
{
    SkyRig rig;
    for (int i = 0; i < 40; ++i)
    {
        WorldObject object;
        object.type = i % 8; // types 6 and 7 are never struck
        object.active = true;
        // The x position carries the object's index, so a glow can be traced back to its type: x =
        // 13 means object 13, and 13 % 8 gives type 5.
        object.position = Vec3{static_cast<float>(i), 0.0f, 0.0f};
        rig.world.objects.push_back(object);
    }
    std::mt19937 engine(11);
    int struck = 0;
    for (int tick = 0; tick < 3000; ++tick)
    {
        rig.sky.update(engine);
        rig.sky.strikeLightning(rig.world, Vec3{5000.0f, 5000.0f, 0.0f}, rig.beams, engine);
        struck += static_cast<int>(rig.sky.glows.size());
        for (const SkyGlow& glow : rig.sky.glows)
        {
            const int i = static_cast<int>(glow.position.x);
            EXPECT_LT(i % 8, 6);
        }
        if (rig.sky.flashTimer == 2)
        {
            // After a flash with a pick only the struck objects stay on the counter; a pick of 0 strikes none.
            if (rig.sky.objectCounter != 40)
            {
                EXPECT_EQ(rig.sky.objectCounter, static_cast<int>(rig.sky.glows.size()));
            }
        }
        else
        {
            // With no flash the counter holds all 40 active objects, types 6 and 7 included; the
            // type limit applies to strikes, not to this count.
            EXPECT_EQ(rig.sky.objectCounter, 40);
            EXPECT_TRUE(rig.sky.glows.empty());
        }
        rig.beams.clear();
    }
    EXPECT_GT(struck, 0);
}

TEST(SkyEffects, PuffsAreCappedAndCometsKeepMoving)
{
    SkyRig rig;
    std::mt19937 engine(5);
    for (int i = 0; i < 200; ++i)
    {
        rig.sky.comets.push_back({Vec3{}, Vec3{0.0f, 0.0f, 0.5f}, 400});
    }
    // 200 comets with two puffs each make 400.
    rig.sky.update(engine);
    // An even life moves four velocities and leaves two puffs.
    EXPECT_EQ(rig.sky.puffs.size(), 400u);
    EXPECT_EQ(rig.sky.comets.front().life, 398);
    // The speed drops by 0.01 along the way, so the four moves add up to 1.96 and not 2.0.
    EXPECT_NEAR(rig.sky.comets.front().position.z, 0.5f + 0.49f + 0.49f + 0.48f, 1e-4f);
    for (int tick = 0; tick < 20; ++tick)
    {
        // Watches the last comet, the likeliest to be held up once the puffs reach their cap: a
        // full puff list must not stop a comet from moving.
        const float before = rig.sky.comets.back().position.z;
        rig.sky.update(engine);
        EXPECT_LE(rig.sky.puffs.size(), SkyEffects::kMaxPuffs);
        EXPECT_GT(rig.sky.comets.back().position.z, before);
    }
    EXPECT_EQ(rig.sky.puffs.size(), SkyEffects::kMaxPuffs);

    // A falling comet ends; its puffs fade out over their life.
    rig.sky.comets.assign(1, SkyComet{Vec3{}, Vec3{0.0f, 0.0f, -2.5f}, 400});
    rig.sky.update(engine);
    EXPECT_TRUE(rig.sky.comets.empty());
    // The list can run empty only because no comet is left to add new puffs.
    for (int tick = 0; tick < 50; ++tick)
    {
        rig.sky.update(engine);
    }
    EXPECT_TRUE(rig.sky.puffs.empty());
}

TEST(SkyEffects, CometsRiseFromBelowTheHero)
{
    SkyRig rig;
    std::mt19937 engine(9);
    for (int i = 0; i < 500; ++i)
    {
        rig.sky.spawnComet(Vec3{1000.0f, 2000.0f, 100.0f}, engine);
    }
    // A call spawns a comet only by chance: 500 calls must give more than 20 and fewer than 100.
    ASSERT_GT(rig.sky.comets.size(), 20u);
    EXPECT_LT(rig.sky.comets.size(), 100u);
    for (const SkyComet& comet : rig.sky.comets)
    {
        // 1000 below the hero's height of 100.
        EXPECT_FLOAT_EQ(comet.position.z, -900.0f);
        EXPECT_GE(comet.position.x, 1000.0f - 2500.0f);
        EXPECT_LT(comet.position.x, 1000.0f + 2500.0f);
        EXPECT_EQ(comet.life, 400);
        EXPECT_GT(comet.velocity.z, 0.0f);
        EXPECT_NEAR(comet.velocity.x * std::sqrt(3.0f), comet.velocity.y, 1e-4f);
    }
}

TEST(SkyEffects, BeamEndpointsWrapTheirIndexAndLieBelowThePosition)
{
    const Vec3 p{100.0f, 200.0f, 50.0f};
    for (int i = 0; i < 4; ++i)
    {
        const auto a = mapBeamEndpoints(i, p);
        // The table repeats after four entries, so indices 4 to 7 must give the same points as 0
        // to 3.
        const auto b = mapBeamEndpoints(i + 4, p);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        EXPECT_FLOAT_EQ(a[0].z, -250.0f);
        EXPECT_FLOAT_EQ(a[1].z, -250.0f);
    }
    // Entry 0: centre p + (-400, -1000) turned by -45 degrees; the points lie symmetric about it.
    const auto e = mapBeamEndpoints(0, Vec3{});
    // Turning keeps lengths, so these checks need no angle: the endpoints lie 2 * 1019.8 apart and
    // their middle lies 1077.0 from the position. The direction of the turn is not checked.
    const float half = std::sqrt(200.0f * 200.0f + 1000.0f * 1000.0f);
    const Vec3 d = e[0] - e[1];
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 2.0f * half, 0.05f);
    const float cx = (e[0].x + e[1].x) / 2.0f;
    const float cy = (e[0].y + e[1].y) / 2.0f;
    EXPECT_NEAR(std::sqrt(cx * cx + cy * cy), std::sqrt(400.0f * 400.0f + 1000.0f * 1000.0f), 0.05f);
}

} // namespace
} // namespace zq
