// The storm sky of the kit's map 10 drawn for real under the offscreen driver just after a flash: a sky bolt and
// comet puffs over a black clear colour, read back, checked at pixels and saved as a PNG.
#include "effects/MapEffects.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::test::Pixel;
using zq::test::Rgb;

/// Inside the frame, clear of its edges.
bool inside(Pixel p)
{
    // A margin of 3 pixels keeps points at the very border out of the checks.
    return zq::test::insideFrame(p, kWidth, kHeight, 3);
}

// Averages points 0 and 1 only, taking them as a pair on opposite sides of the section's centre.
zq::Vec3 sectionCentre(const zq::TailQuad& q)
{
    return (q.points[0] + q.points[1]) * 0.5f;
}

TEST(SkyFrameTest, boltAndPuffsShowOverTheClearColour)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    // The pictures and the maps have to be on disk before the world is loaded from this folder
    // further down.
    zq::test::writeSolidPictures(root / "Effect", {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"}, 8, {100, 100, 100});
    // White, so that whatever these pictures draw stands out from the black clear colour that the
    // checks compare with.
    zq::test::writeSolidPictures(
        root / "Effect",
        {"flare01.OZJ", "cloudLight.OZJ", "JointThunder01.OZJ", "JointLaser01.OZJ", "JointSpirit01.OZJ"}, 64,
        {255, 255, 255});
    zq::testkit::writeMapEffectsMaps(root);

    const zq::Vec3 hero{12800.0f, 12800.0f, 0.0f};
    const zq::Vec3 eye = hero + zq::Vec3{0, -3500, 2500};
    const zq::test::FrameCamera camera = kit.camera(eye, hero + zq::Vec3{0, 0, -300}, 1.2f, 10.0f, 20000.0f);

    std::vector<zq::Vec3> boltPoints;
    std::vector<zq::Vec3> puffs;
    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);

    std::string failing;
    std::optional<zq::World> loaded = zq::World::load(kit.data(), library, textures, 10, &failing);
    ASSERT_TRUE(loaded) << failing;
    zq::World& world = *loaded;
    for (zq::WorldObject& object : world.objects)
    {
        object.active = true; // near enough to be struck
    }
    // Held in a named vector so that the data lives through all the ticks that receive it by way
    // of `input`.
    const std::vector<std::uint8_t> attributes = world.attributes.cells;

    zq::MapEffects effects(library, textures);
    effects.setWorld(world);
    zq::MapEffectsTick input;
    input.heroPosition = hero;
    input.attributes = attributes;
    std::mt19937 engine(40);
    std::vector<std::string_view> sounds;
    bool ready = false;
    // Runs until one moment offers everything the frame needs: a long bolt with lifetime left, a
    // flash still counting and more than 20 puffs. The limit of 5000 ticks turns a sky that never
    // gets there into a failed assertion instead of an endless loop.
    for (int i = 0; i < 5000 && !ready; ++i)
    {
        effects.tick(world, input, engine, sounds);
        effects.animate(0.04f);
        ++input.tickCounter;
        bool bolt = false;
        for (const zq::MapBeam& beam : effects.beams)
        {
            bolt = bolt || (beam.type == zq::MapBeamType::SkyBolt && beam.sections.size() >= 10 && beam.lifetime > 15);
        }
        ready = bolt && effects.sky.flashTimer > 0 && effects.sky.puffs.size() > 20;
    }
    ASSERT_TRUE(ready);
    // Takes every long bolt, also those with 15 or less of their lifetime left. The wait above
    // ensures at least one, and the 10 sections make indices 4 and 5 valid.
    for (const zq::MapBeam& beam : effects.beams)
    {
        if (beam.type == zq::MapBeamType::SkyBolt && beam.sections.size() >= 10)
        {
            // The middle of a segment: both of its crossed strips pass through it.
            boltPoints.push_back((sectionCentre(beam.sections[4]) + sectionCentre(beam.sections[5])) * 0.5f);
        }
    }
    for (const zq::SkyPuff& puff : effects.sky.puffs)
    {
        if (puff.life >= 45) // the older ones have faded towards black
        {
            puffs.push_back(puff.position);
        }
    }

    // The order matters: draw() queues models and strips and fills `sprites`,
    // addSpriteBillboards() turns those sprites into quads that face the camera, and only then do
    // the uploads send the finished data. A quad added after the upload would be absent from the
    // frame.
    renderer.beginFrame();
    zq::SpriteBatch batch(8192, true, "effects");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    effects.draw(renderer, body, world, 1.0f, 1.0f, 5000.0f, true, true, true, true, {}, pose, sprites, batch);
    zq::addSpriteBillboards(batch, sprites, camera.view);
    renderer.upload();
    batch.upload();

    const std::filesystem::path png = kit.folder / "sky.png";
    // Draws the models and the batch, saves the picture for a person to look at and returns the
    // pixels for the checks.
    const std::optional<zq::Image> frame = kit.worldFrame(zq::test::kBlack, camera, &renderer, {&batch}, png);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, kWidth);

    const auto at = [&](Pixel p) { return zq::test::pixelAt(*frame, p); };
    const Rgb black{0, 0, 0};

    int boltsSeen = 0;
    for (const zq::Vec3& point : boltPoints)
    {
        // The world point goes through the same camera that drew the frame, so the pixel read is
        // the one where the bolt should appear. Points outside the frame are skipped.
        const Pixel p = camera.project(point);
        if (inside(p))
        {
            EXPECT_NE(at(p), black) << "bolt at " << p.x << "," << p.y << " (see " << png << ")";
            ++boltsSeen;
        }
    }
    // Guards against a pass in which every bolt fell outside the frame and no pixel was read.
    EXPECT_GT(boltsSeen, 0) << "of " << boltPoints.size() << " bolts";

    int puffsSeen = 0;
    for (const zq::Vec3& puff : puffs)
    {
        const Pixel p = camera.project(puff);
        // Stops after five visible puffs, which is enough to show that they are drawn.
        if (inside(p) && puffsSeen < 5)
        {
            EXPECT_NE(at(p), black) << "puff at " << p.x << "," << p.y << " (see " << png << ")";
            ++puffsSeen;
        }
    }
    EXPECT_GT(puffsSeen, 0) << "of " << puffs.size() << " puffs";

    // Two corners must still show the clear colour; otherwise a frame filled with any colour would
    // satisfy the checks above.
    EXPECT_EQ(at(Pixel{1, 1}), black);
    EXPECT_EQ(at(Pixel{kWidth - 2, 1}), black);
}

} // namespace
