// The skill effects' frame on the recording backend: which pieces, decals and model passes each effect gives,
// and the terrain decal's quads.
#include "effects/SkillEffects.hpp"
#include "effects/TerrainDecal.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace zq
{
namespace
{

// Draws one frame of chosen effects and checks what comes out. DrawRig's add() leaves an effect in
// fx.pending, activate() moves the pending ones to fx.active, and draw() renders the frame at step
// fraction t. The output goes three ways: model passes into the renderer's items, point sprites
// into sprites, and ground decals and bands into batch as quads. Whether an effect is pending or
// active matters: a pending one is drawn at its current values unless flagged, an active one is
// blended from previous to current by t. The last test calls addTerrainDecal directly.
constexpr Vec3 kSpot{12850.0f, 12850.0f, 30.0f};

struct DrawRig
{
    test::DummyGraphics graphics;
    Texture flare = test::plainTexture("flare", 32, 32);
    Texture shiny = test::plainTexture("shiny", 16, 16);
    Texture ground = test::plainTexture("ground");
    Texture circle = test::plainTexture("circle");
    Texture blood = test::plainTexture("blood");
    Texture skin = test::plainTexture("skin");
    std::unique_ptr<Model> model = graphics.model(1, &skin);
    SkillEffects fx;
    World world;
    SpriteBatch batch{20000, true, "effects"};
    std::vector<Sprite> sprites;
    std::vector<Matrix3x4> scratch;

    // Several slots share one texture, so a test can tell the groups apart by pointer but not the
    // slots within one: shiny02, shiny03 and spark03 are the same. The flat ground of 30 matches
    // kSpot.z.
    DrawRig()
    {
        fx.flareTexture = &flare;
        fx.shiny02Texture = &shiny;
        fx.shiny03Texture = &shiny;
        fx.lightningTexture = &flare;
        fx.spark03Texture = &shiny;
        fx.magicGroundTexture = &ground;
        fx.flame01Texture = &ground;
        fx.magicCircleTexture = &circle;
        fx.bloodTexture = &blood;
        world.heights.assign(kMapCells, 30.0f);
    }

    // Life is set after addEffect, replacing what the effect was created with. The reference
    // points into fx.pending, so another add(), a push_back or activate() may leave it dangling;
    // set the fields before those.
    SkillEffect& add(SkillEffectKind kind, std::int32_t life, std::int32_t subtype = 0, bool withModel = true)
    {
        SkillEffect& e = fx.addEffect(kind, withModel ? model.get() : nullptr, kSpot, Vec3{}, Vec3{1, 1, 1}, subtype);
        e.life = life;
        return e;
    }

    /// Moves every pending effect to active, as a step would, without stepping it.
    void activate()
    {
        fx.active.insert(fx.active.end(), fx.pending.begin(), fx.pending.end());
        fx.pending.clear();
    }

    // Batch and sprites are emptied first, so their counts belong to one frame. The returned
    // reference is to the renderer's own list, which the next draw() refills, so check it before
    // drawing again.
    const std::vector<ModelRenderer::Item>& draw(float t, float clockMs = 1000.0f)
    {
        graphics.renderer->beginFrame();
        batch.clear();
        sprites.clear();
        fx.draw(*graphics.renderer, *graphics.body, world, t, clockMs, true, scratch, batch, sprites);
        return graphics.renderer->items();
    }
};

TEST(SkillEffectDraw, PendingEffectsShowAsTheyAreUnlessAskedToInterpolate)
{
    DrawRig rig;
    SkillEffect& moved = rig.add(SkillEffectKind::Shard, 10);
    moved.previousPosition = kSpot - Vec3{100, 0, 0};
    // A copy taken before push_back, since growing the vector may invalidate `moved`.
    SkillEffect second = moved;
    second.id = 99;
    second.interpolatePending = true;
    rig.fx.pending.push_back(second);

    const auto& items = rig.draw(0.5f);
    ASSERT_EQ(items.size(), 2u);
    // At t = 0.5 the plain pending effect stands at its end point and the flagged one halfway
    // along its 100 units, at -50. Once active, the first needs no flag: at t = 0.25 it is at -100
    // + 25 = -75.
    EXPECT_EQ(items[0].draw.position, kSpot);
    EXPECT_EQ(items[1].draw.position, (kSpot - Vec3{50, 0, 0}));

    rig.activate();
    const auto& stepped = rig.draw(0.25f);
    ASSERT_EQ(stepped.size(), 2u);
    EXPECT_EQ(stepped[0].draw.position, (kSpot - Vec3{75, 0, 0}));
}

TEST(SkillEffectDraw, FadedOrHiddenModelsKeepTheirPieces)
{
    struct Case
    {
        float alpha;
        float previousAlpha;
        std::int32_t hiddenMesh;
        bool model;
    };
    // Alpha 0.005 hides the model and 0.02 does not, so the cut lies between them. Hidden mesh -2
    // removes the whole model, 0 leaves nothing of this one, and -1 hides no mesh.
    for (const Case& c : {Case{0.005f, 0.005f, -1, false}, Case{1.0f, 1.0f, -2, false}, Case{0.02f, 0.02f, -1, true},
                          Case{1.0f, 1.0f, 0, false}, Case{1.0f, 0.0f, -1, true}})
    {
        DrawRig rig;
        SkillEffect& spark = rig.add(SkillEffectKind::CastGlow, 10);
        spark.alpha = c.alpha;
        spark.previousAlpha = c.previousAlpha;
        spark.hiddenMesh = c.hiddenMesh;
        rig.activate();
        // Drawn at t = 1: the current alpha counts.
        EXPECT_EQ(rig.draw(1.0f).empty(), !c.model) << c.alpha << " " << c.hiddenMesh;
        ASSERT_EQ(rig.sprites.size(), 1u) << c.alpha << " " << c.hiddenMesh;
        EXPECT_EQ(rig.sprites[0].texture, &rig.shiny);
        EXPECT_FLOAT_EQ(rig.sprites[0].size, textureSpriteSize(rig.shiny, 0.9f));
    }
}

TEST(SkillEffectDraw, SweepAfterimagesShowOnlyOddSubtypes)
{
    for (const std::int32_t subtype : {-1, 0, 1, 2, 3})
    {
        DrawRig rig;
        SkillEffect& sweep = rig.add(SkillEffectKind::SweepTrail, 10, subtype);
        sweep.alpha = 0.5f;
        sweep.previousAlpha = 0.5f;
        // -1 counts as odd: in C++ -1 % 2 is -1, so a check for a remainder equal to 1 would miss
        // it.
        const bool shows = subtype == -1 || subtype == 1 || subtype == 3;
        EXPECT_EQ(rig.draw(1.0f).size(), shows ? 1u : 0u) << subtype;
        ASSERT_EQ(rig.sprites.size(), shows ? 1u : 0u) << subtype;
        if (shows)
        {
            EXPECT_EQ(rig.sprites[0].texture, &rig.flare);
            EXPECT_FLOAT_EQ(rig.sprites[0].r, 0.5f);
            EXPECT_FLOAT_EQ(rig.sprites[0].g, 0.4f);
        }
    }
}

TEST(SkillEffectDraw, GroundRingsBySubtypeAndLife)
{
    struct Case
    {
        std::int32_t subtype;
        std::int32_t life;
        float scale;
        int quads;
    };
    // Pending effects: L' = life. Subtype 4 draws at its scale; the others grow with (20 - L') x 0.15.
    for (const Case& c : {Case{1, 25, 0.9f, 0}, Case{1, 20, 0.9f, 0}, Case{1, 10, 0.9f, 25}, Case{2, 19, 0.9f, 9},
                          Case{4, 25, 2.0f, 49}, Case{4, 25, 0.0f, 0}})
    {
        // Life 10 gives (20 - 10) x 0.15 = 1.5, drawn over 5 x 5 cells, and life 19 gives 0.15
        // over 3 x 3. At life 20 the size is 0 and at 25 negative, so nothing is drawn; the scale
        // of 0.9 has no say there. Subtype 4 at scale 2 covers 7 x 7. The side fits 2 x (whole
        // part of the size + 1) + 1.
        DrawRig rig;
        SkillEffect& ring = rig.add(SkillEffectKind::GroundRing, c.life, c.subtype, false);
        ring.scale = c.scale;
        EXPECT_TRUE(rig.draw(1.0f).empty());
        EXPECT_EQ(rig.batch.quadCount(), c.quads) << c.subtype << " " << c.life;
    }

    // Subtype 4 from L' of 5 up: sin((60 - L') x 0.05) + 0.5 in red, half in green.
    DrawRig rig;
    rig.add(SkillEffectKind::GroundRing, 30, 4, false).scale = 1.0f;
    rig.draw(1.0f);
    // Red sits in the lowest byte, green in the next and alpha in the highest. Here sin(1.5) + 0.5
    // is about 1.5, above full red, and half of it is about 0.75 in green.
    const std::uint32_t colour = rig.batch.vertices()[0].colour;
    const float g = std::sin(30.0f * 0.05f) + 0.5f;
    EXPECT_EQ(colour & 0xFFu, colourByte(g));
    EXPECT_EQ((colour >> 8) & 0xFFu, colourByte(0.5f * g));
    EXPECT_EQ(colour >> 24, 255u);
}

TEST(SkillEffectDraw, GlowRingShrinksFromItsLifeAndFadesInItsLastSevenSteps)
{
    // Kind 11: a decal of (10 - L') x 0.08 + 1.4 cells, so its texture advances 1 / size per cell, coloured
    // min(L' / 7, 1) x the light colour. Pending effects: L' = life.
    struct Case
    {
        std::int32_t life;
        float size;
        int quads;
        std::uint8_t red;
    };
    // Life 5 gives (10 - 5) x 0.08 + 1.4 = 1.8 and 5/7 of full red. Life 1 gives 2.12, which
    // passes 2 and so widens the square from 5 to 7 cells a side. At life 10 the factor 10/7 is
    // capped at 1.
    for (const Case& c : {Case{10, 1.4f, 25, 255}, Case{5, 1.8f, 25, colourByte(5.0f / 7.0f)},
                          Case{1, 2.12f, 49, colourByte(1.0f / 7.0f)}})
    {
        DrawRig rig;
        rig.add(SkillEffectKind::MeteorGlow, c.life, 0, false);
        rig.draw(1.0f);
        ASSERT_EQ(rig.batch.quadCount(), c.quads) << c.life;
        const SpriteVertex* first = &rig.batch.vertices()[0];
        EXPECT_NEAR(first[1].u - first[0].u, 1.0f / c.size, 1e-4f) << c.life;
        EXPECT_EQ(first[0].colour & 0xFFu, c.red) << c.life;
    }
}

TEST(SkillEffectDraw, AnglesTurnTheShortWayRound)
{
    // A ring turning from 350 to 10 is at 0 halfway, so its decal lies as an unturned one does.
    DrawRig rig;
    SkillEffect& ring = rig.add(SkillEffectKind::GroundRing, 30, 4, false);
    ring.scale = 1.0f;
    // A plain mean of 350 and 10 would be 180 and lay the decal the wrong way round; the short way
    // covers 20 degrees and passes through 360.
    ring.previousAngles = Vec3{0, 0, 350};
    ring.angles = Vec3{0, 0, 10};
    rig.activate();
    rig.draw(0.5f);
    const std::vector<SpriteVertex> turned = rig.batch.vertices();

    SpriteBatch reference(1000, true, "reference");
    // Halfway through a step the active ring's life counts as 30.5. Only u and v are compared
    // below, so the colour does not affect the outcome.
    const float g = std::sin((60.0f - 30.5f) * 0.05f) + 0.5f;
    addTerrainDecal(reference, &rig.ground, rig.world, kSpot.x, kSpot.y, 1.0f, Vec3{g, 0.5f * g, 0.1f * g}, 0.0f, 2,
                    1.0f);
    ASSERT_EQ(turned.size(), reference.vertices().size());
    for (std::size_t i = 0; i < turned.size(); ++i)
    {
        EXPECT_NEAR(turned[i].u, reference.vertices()[i].u, 1e-4f) << i;
        EXPECT_NEAR(turned[i].v, reference.vertices()[i].v, 1e-4f) << i;
    }
}

TEST(SkillEffectDraw, ChromeEffectDrawsThreePasses)
{
    DrawRig rig;
    SkillEffect& chrome = rig.add(SkillEffectKind::CoffinPiece, 10);
    chrome.lightColour = Vec3{0.2f, 0.2f, 0.2f};
    const auto& items = rig.draw(1.0f);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].draw.shading, static_cast<std::int32_t>(ShadingKind::Plain));
    EXPECT_EQ(items[0].draw.texture, &rig.skin);
    EXPECT_TRUE(items[0].draw.lit);
    EXPECT_EQ(items[1].draw.shading, static_cast<std::int32_t>(ShadingKind::Chrome));
    EXPECT_EQ(items[2].draw.shading, static_cast<std::int32_t>(ShadingKind::Shiny));
    for (std::size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(items[i].draw.texture, rig.graphics.chrome()) << i;
        EXPECT_EQ(items[i].draw.blend, 2) << i; // additive
    }
    EXPECT_FLOAT_EQ(items[2].draw.colour[2], 1.0f);
    EXPECT_FLOAT_EQ(items[2].draw.colour[0], 0.3f);

    // The dark blend flag and the model's tint with the terrain light.
    DrawRig dark;
    dark.world.blendedLight.assign(kMapCells, Vec3{0.25f, 0.25f, 0.25f});
    SkillEffect& shadow = dark.add(SkillEffectKind::Tornado, 10);
    shadow.blendFlag = true;
    shadow.lightColour = Vec3{0.5f, 0.0f, 0.0f};
    const auto& darkItems = dark.draw(1.0f);
    ASSERT_EQ(darkItems.size(), 1u);
    EXPECT_EQ(darkItems[0].draw.blend, 3);
    // Terrain light plus the effect's own colour: 0.25 + 0.5 in red, 0.25 + 0 in green.
    EXPECT_FLOAT_EQ(darkItems[0].draw.colour[0], 0.75f);
    EXPECT_FLOAT_EQ(darkItems[0].draw.colour[1], 0.25f);
}

TEST(SkillEffectDraw, RingBandsFlameAndStains)
{
    DrawRig rig;
    rig.add(SkillEffectKind::EventRing, 20, 0, false); // L' = 20: no ground glow yet
    rig.draw(1.0f, 900.0f);
    EXPECT_EQ(rig.batch.quadCount(), 24);
    ASSERT_EQ(rig.batch.runs().size(), 1u);
    EXPECT_EQ(rig.batch.runs()[0].texture, &rig.circle);

    DrawRig later;
    later.add(SkillEffectKind::EventRing, 10, 0, false);
    later.draw(1.0f);
    // The 24 quads of the bands as before, plus a ground glow of 5 x 5 cells that shows by life
    // 10.
    EXPECT_EQ(later.batch.quadCount(), 24 + 25);

    DrawRig flame;
    flame.add(SkillEffectKind::Flames, 10, 0, false);
    flame.draw(1.0f, 1002.0f); // (1002 mod 4 + 8) x 0.1 = 1.0
    EXPECT_EQ(flame.batch.quadCount(), 49);
    EXPECT_EQ(flame.batch.vertices()[0].colour, 0xFFFFFFFFu);

    DrawRig stain;
    GroundStain& s = stain.fx.stains.emplace_back();
    s.position = kSpot;
    s.colour = Vec3{1, 0, 0};
    s.size = 1.0f;
    s.previousSize = 1.0f;
    s.alpha = 0.0f;
    s.previousAlpha = 1.0f;
    // Halfway between the previous alpha of 1 and the current 0 is 0.5, packed as 128. The size is
    // 1 at both ends, which gives 5 x 5 cells.
    stain.draw(0.5f);
    EXPECT_EQ(stain.batch.quadCount(), 25);
    ASSERT_EQ(stain.batch.runs().size(), 1u);
    EXPECT_EQ(stain.batch.runs()[0].texture, &stain.blood);
    EXPECT_EQ(stain.batch.runs()[0].blend, 1);
    EXPECT_EQ(stain.batch.vertices()[0].colour, packColour(255, 0, 0, 128));
}

TEST(SkillEffectDraw, ArrowTrailsSitOneStepBehind)
{
    DrawRig rig;
    SkillEffect& arrow = rig.add(SkillEffectKind::Shot, 10);
    arrow.arrowKind = ArrowKind::Impact;
    // At t = 1 the arrow itself stands at kSpot, so sprites at the previous position lie 70 units
    // behind it.
    arrow.previousPosition = kSpot - Vec3{0, 70, 0};
    rig.activate();
    EXPECT_EQ(rig.draw(1.0f, 1234.5f).size(), 1u);
    ASSERT_EQ(rig.sprites.size(), 2u);
    EXPECT_EQ(rig.sprites[0].position, (kSpot - Vec3{0, 70, 0}));
    // Whole milliseconds times 0.1: the half of 1234.5 is dropped, or 123.45 would come out. The
    // second sprite turns the opposite way.
    EXPECT_FLOAT_EQ(rig.sprites[0].rotation, 123.4f);
    EXPECT_FLOAT_EQ(rig.sprites[1].rotation, -123.4f);
    EXPECT_FLOAT_EQ(rig.sprites[0].size, textureSpriteSize(rig.flare, 0.75f));
    EXPECT_FLOAT_EQ(rig.sprites[1].size, textureSpriteSize(rig.flare, 1.5f));
    EXPECT_FLOAT_EQ(rig.sprites[0].b, 1.0f);

    DrawRig plain;
    plain.add(SkillEffectKind::Shot, 10).arrowKind = ArrowKind::Plain;
    plain.draw(1.0f);
    EXPECT_TRUE(plain.sprites.empty());
}

TEST(TerrainDecal, CellsColoursAndTextureSquare)
{
    test::DummyGraphics graphics;
    World world;
    world.heights.assign(kMapCells, 30.0f);
    // Room for the largest case below, which fills the map with 255 x 255 = 65025 quads.
    SpriteBatch batch(70000, true, "decal");
    const Texture texture = test::plainTexture("decal");

    addTerrainDecal(batch, &texture, world, kSpot.x, kSpot.y, 2.0f, Vec3{2, -1, 0.5f}, 0.0f, 2, 0.5f);
    EXPECT_EQ(batch.quadCount(), 49);
    ASSERT_EQ(batch.runs().size(), 1u);
    EXPECT_EQ(batch.runs()[0].samplerKind, 1);
    EXPECT_EQ(batch.runs()[0].blend, 2);
    // Colour parts out of range are clamped: 2 becomes 255 and -1 becomes 0, while 0.5 rounds up
    // to 128.
    EXPECT_EQ(batch.vertices()[0].colour, packColour(255, 0, 128, 128));

    // Size 1: the centre's cell (index 12 of 25) carries the whole texture, corners on the ground + 1.
    batch.clear();
    addTerrainDecal(batch, &texture, world, kSpot.x, kSpot.y, 1.0f, Vec3{1, 1, 1}, 0.0f, 2, 1.0f);
    ASSERT_EQ(batch.quadCount(), 25);
    const SpriteVertex* centre = &batch.vertices()[12 * 4];
    const std::array<std::array<float, 4>, 4> expected{
        {{12800, 12800, 0, 0}, {12900, 12800, 1, 0}, {12900, 12900, 1, 1}, {12800, 12900, 0, 1}}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(centre[i].x, expected[i][0]) << i;
        EXPECT_EQ(centre[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(centre[i].z, 31.0f) << i;
        EXPECT_NEAR(centre[i].u, expected[i][2], 1e-5f) << i;
        EXPECT_NEAR(centre[i].v, expected[i][3], 1e-5f) << i;
    }
    // Turned by 90 degrees the texture's corner (1, 0) comes to the cell's first corner.
    batch.clear();
    addTerrainDecal(batch, &texture, world, kSpot.x, kSpot.y, 1.0f, Vec3{1, 1, 1}, 90.0f, 2, 1.0f);
    EXPECT_NEAR(batch.vertices()[12 * 4].u, 1.0f, 1e-5f);
    EXPECT_NEAR(batch.vertices()[12 * 4].v, 0.0f, 1e-5f);

    struct Case
    {
        float x;
        float y;
        float size;
        int quads;
    };
    // From cell 0 a size of 2 reaches cells -3 to 3, of which 0 to 3 are on the map, so 4 x 4 = 16
    // remain; at 25450, cell 254, it is 251 to 254. A centre at -500 reaches no further than cell
    // -2, so nothing is left. Sizes of 0 or less and a NaN centre draw nothing, and a huge size is
    // cut to the map's 255 cells a side.
    for (const Case& c :
         {Case{50, 50, 2, 16}, Case{25450, 25450, 2, 16}, Case{-500, 12800, 2, 0}, Case{12800, 12800, 0, 0},
          Case{12800, 12800, -3, 0}, Case{12800, 12800, 1e30f, 255 * 255}, Case{NAN, 12800, 2, 0}})
    {
        batch.clear();
        addTerrainDecal(batch, &texture, world, c.x, c.y, c.size, Vec3{1, 1, 1}, 0.0f, 2, 1.0f);
        EXPECT_EQ(batch.quadCount(), c.quads) << c.x << " " << c.y << " " << c.size;
    }
}

} // namespace
} // namespace zq
