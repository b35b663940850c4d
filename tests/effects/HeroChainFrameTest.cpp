// A frame under the offscreen driver: the demo's kit hero posed with wings 390 and sword 18, the light chains its
// drawing hangs (blue) and a red lightning joint below them, over a black clear colour; checked at pixels and
// saved as a PNG for a look.
#include "effects/JointChains.hpp"
#include "effects/Joints.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/support/FrameScenes.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/Hero.hpp"
#include "world/JointChain.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::Pixel;
using zq::test::Rgb;

TEST(HeroChainFrameTest, theWingAndSwordChainsOfAPosedHeroLightAboveABolt)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    zq::demodata::writeDemoBodies(kit.root);

    // The camera looks from +x, a little from +y and above: the wings spread along y and the sword's chains
    // hang along z, so both face it.
    const zq::test::FrameCamera camera = kit.camera({420, 180, 160}, {0, 0, 70}, 0.9f, 10.0f, 2000.0f);

    // A red lightning joint along y below the hero's feet, its tail facing the camera with the vertical ribbon.
    zq::Joints joints = zq::test::redBolt(Vec3{0, 100, -60}, Vec3{0, -25, 0});

    std::vector<zq::JointChain> chains;
    kit.openData(8);
    zq::TextureCache& cache = kit.textures();
    zq::ModelLibrary library(kit.data(), cache);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, cache);
    zq::PlayerModels models(&library, cache, nullptr);
    const zq::JointTextures textures(cache);
    zq::SpriteBatch batch(16384, true, "effects");

    // The kit hero a few steps into its idle action, wings 390 on its back and sword 18 in its right hand.
    zq::Hero hero(models, 0, Vec3{}, Vec3{}, 1.0f, 0);
    hero.inWorld = true;
    hero.equipment.wingsType = 390;
    hero.equipment.rightHand.type = 18;
    std::mt19937 engine(7);
    for (int i = 0; i < 3; ++i)
        hero.tick(0.04f, engine);
    std::vector<zq::Matrix3x4> pose;
    std::vector<zq::Sprite> sprites;
    renderer.beginFrame();
    // At a whole second the chains' texture ranges start unscrolled.
    constexpr float kTimeMs = 1000.0f;
    hero.draw(renderer, body, 0.5f, 0.04f, kTimeMs, 1, pose, &sprites, &chains);
    ASSERT_EQ(chains.size(), 23u) << "twenty wing chains and three sword chains";

    joints.draw(
        batch, textures, kTimeMs, 1.0f, [](std::uint16_t) { return std::optional<Vec3>(); }, sprites);
    const int boltQuads = batch.quadCount();
    ASSERT_GT(boltQuads, 0);
    zq::drawJointChains(batch, textures, kTimeMs, chains);
    ASSERT_GT(batch.quadCount(), boltQuads);

    renderer.upload();
    batch.upload();
    const std::filesystem::path png = kit.folder / "hero-chains-and-bolt.png";
    const std::optional<zq::Image> image = kit.worldFrame(zq::test::kBlack, camera, &renderer, {&batch}, png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kWidth);

    const auto at = [&](Pixel p) { return zq::test::pixelAt(*image, p); };

    // The bolt's ribbon: red.
    const Pixel boltPixel = camera.project(Vec3{0, -10, -60});
    const Rgb red = at(boltPixel);
    EXPECT_GT(red[0], 200) << "(see " << png << ")";
    EXPECT_LT(red[2], 50) << "(see " << png << ")";

    // Halfway between the two wing bones of every spirit chain: blue, above the bolt. (Where the chains
    // overlap, the additive ribbons run on towards white.)
    int wingChains = 0;
    for (const zq::JointChain& chain : chains)
    {
        if (chain.type != 1)
            continue;
        ++wingChains;
        const Pixel p = camera.project(lerp(chain.start, chain.end, 0.5f));
        const Rgb c = at(p);
        EXPECT_GT(c[2], 200) << p.x << "," << p.y << " (see " << png << ")";
        EXPECT_GT(c[2], c[0]) << p.x << "," << p.y << " (see " << png << ")";
        EXPECT_LT(p.y, boltPixel.y);
    }
    EXPECT_EQ(wingChains, 10);

    // The sword's lightning near the hand, where its scrolling texture range starts at a whole second.
    for (const zq::JointChain& chain : chains)
    {
        if (chain.type == 0 && chain.subtype == 10)
        {
            const Pixel p = camera.project(lerp(chain.start, chain.end, 0.2f));
            EXPECT_GT(at(p)[2], 200) << p.x << "," << p.y << " (see " << png << ")";
            EXPECT_LT(p.y, boltPixel.y);
        }
    }

    // The wings' own quad at their root shows its picture.
    const Rgb wing = at(camera.project(Vec3{15, 0, 112}));
    EXPECT_NEAR(wing[0], 120, 6) << "(see " << png << ")";
    EXPECT_NEAR(wing[1], 160, 6);
    EXPECT_NEAR(wing[2], 220, 6);

    // Far corners keep the clear colour.
    EXPECT_EQ(at({2, kHeight - 3}), (Rgb{0, 0, 0})) << "(see " << png << ")";
    EXPECT_EQ(at({kWidth - 3, 2}), (Rgb{0, 0, 0})) << "(see " << png << ")";
}

} // namespace
