// The ambient life of map 0 drawn for real under the offscreen driver after 40 ticks: the creatures and the
// drifting leaves over black, read back, checked at pixels and saved as a PNG.
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitAmbient.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::size_t kCells = 65536;

using zq::test::Pixel;
using zq::test::Rgb;

/// Inside the frame, clear of its edges.
bool inside(Pixel p)
{
    return zq::test::insideFrame(p, kWidth, kHeight, 3);
}

TEST(AmbientFrameTest, creaturesAndLeavesShowOverTheClearColour)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    zq::testkit::writeAmbientKit(root);
    zq::test::writeSolidPictures(root / "Effect", {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"}, 8, {100, 100, 100});

    const zq::Vec3 focus{12800.0f, 12800.0f, 0.0f};
    const zq::test::FrameCamera camera =
        kit.camera(focus + zq::Vec3{0, -900, 1100}, focus + zq::Vec3{0, 0, 100}, 1.2f, 10.0f, 5000.0f);

    std::vector<zq::Vec3> creatures;
    std::vector<zq::Vec3> leaves;
    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);

    zq::World world;
    world.mapNumber = 0;
    world.layers.layer1.assign(kCells, 5); // shallow water everywhere, for the fish
    world.attributes.cells.assign(kCells, 0);
    world.heights.assign(kCells, 0.0f);
    world.staticLight.assign(kCells, zq::Vec3{0.5f, 0.5f, 0.5f});
    world.blendedLight = world.previousLight = world.currentLight = world.staticLight;

    zq::AmbientCreatures ambient(kit.data(), library, textures);
    ambient.load(0, 1);
    zq::AmbientTickInput input;
    input.focus = focus;
    input.eye = focus + zq::Vec3{0, -900, 1100};
    std::mt19937 engine(40);
    std::vector<std::string_view> sounds;
    for (int i = 0; i < 40; ++i)
    {
        input.clockMs = 3000.0f + 40.0f * static_cast<float>(i); // past the landing quarter
        ambient.tick(world, input, engine, sounds);
        ambient.animate(0.04f);
    }
    for (const zq::AmbientCreature& c : ambient.flyers)
    {
        if (c.active && c.alpha > 0.9f)
        {
            creatures.push_back(c.position + zq::Vec3{0, 0, 20.0f * c.scale});
        }
    }
    for (const zq::AmbientMote& m : ambient.motes)
    {
        if (m.active)
        {
            leaves.push_back(m.position);
        }
    }

    renderer.beginFrame();
    zq::SpriteBatch batch(512, true, "ambient");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    ambient.draw(renderer, body, world, 1.0f, 1.0f, 5000.0f, false, false, {}, pose, sprites, batch);
    renderer.upload();
    batch.upload();

    const std::filesystem::path png = kit.folder / "ambient.png";
    const std::optional<zq::Image> frame = kit.worldFrame(zq::test::kBlack, camera, &renderer, {&batch}, png);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, kWidth);

    const auto at = [&](Pixel p) { return zq::test::pixelAt(*frame, p); };
    const Rgb black{0, 0, 0};

    // Two live creatures in view: their red bodies cover their projected middles.
    int creaturesSeen = 0;
    for (const zq::Vec3& c : creatures)
    {
        const Pixel p = camera.project(c);
        if (inside(p) && creaturesSeen < 2)
        {
            const Rgb colour = at(p);
            EXPECT_NE(colour, black) << "creature at " << p.x << "," << p.y << " (see " << png << ")";
            EXPECT_GT(colour[0], colour[2] + 40);
            ++creaturesSeen;
        }
    }
    EXPECT_EQ(creaturesSeen, 2) << "of " << creatures.size() << " flyers";

    // Leaves are small turning quads, some seen edge on: at least one in view lights its pixel green.
    int leavesInView = 0;
    int leavesSeen = 0;
    for (const zq::Vec3& leaf : leaves)
    {
        const Pixel p = camera.project(leaf);
        if (inside(p))
        {
            ++leavesInView;
            const Rgb colour = at(p);
            leavesSeen += colour != black && colour[1] > colour[0] ? 1 : 0;
        }
    }
    EXPECT_GT(leavesInView, 0);
    EXPECT_GT(leavesSeen, 0) << "of " << leavesInView << " leaves in view (see " << png << ")";

    // A far corner keeps the clear colour.
    EXPECT_EQ(at(Pixel{1, 1}), black);
    EXPECT_EQ(at(Pixel{kWidth - 2, 1}), black);
}

} // namespace
