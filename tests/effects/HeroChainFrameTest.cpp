// A frame under the offscreen driver: the demo's kit hero posed with wings 390 and sword 18, the light chains its
// drawing hangs (blue) and a red lightning joint below them, over a black clear colour; checked at pixels and
// saved as a PNG for a look.
#include "app/core/DataFolder.hpp"
#include "effects/JointChains.hpp"
#include "effects/Joints.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/Hero.hpp"
#include "world/JointChain.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.0f, 0.0f, 0.0f, 1.0f};

using zq::Vec3;
using zq::test::Rgb;

using zq::test::Pixel;

Pixel project(const zq::Matrix4x4& viewProjection, Vec3 p)
{
    return zq::test::projectToFrame(viewProjection, p, kWidth, kHeight);
}

TEST(HeroChainFrameTest, theWingAndSwordChainsOfAPosedHeroLightAboveABolt)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    zq::demodata::writeDemoBodies(folder / "Data");

    // The camera looks from +x, a little from +y and above: the wings spread along y and the sword's chains
    // hang along z, so both face it.
    zq::RenderView view;
    view.view = zq::lookAt({420, 180, 160}, {0, 0, 70}, {0, 0, 1});
    view.projection = zq::perspective(0.9f, static_cast<float>(kWidth) / kHeight, 10.0f, 2000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    // A red lightning joint along y below the hero's feet, its tail facing the camera with the vertical ribbon.
    zq::Joints joints;
    zq::Joint bolt;
    bolt.kind = 0;
    bolt.subtype = 7;
    bolt.maxTail = 9;
    bolt.colour = bolt.previousColour = Vec3{1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
        bolt.tail.push_back(zq::makeTailQuad(Vec3{0, 100.0f - 25.0f * static_cast<float>(i), -60}, Vec3{}, 30.0f));
    joints.active.push_back(bolt);

    zq::Image image;
    std::vector<zq::JointChain> chains;
    {
        const zq::DataFolder data(folder / "Data");
        zq::TextureCache cache(data);
        zq::ModelLibrary library(data, cache);
        zq::ModelRenderer renderer;
        zq::BodyRenderer body(renderer, cache);
        zq::PlayerModels models(&library, cache, nullptr);
        const zq::JointTextures textures(cache);
        const zq::Samplers samplers(8);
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
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        renderer.render(view, samplers, cache.white(), 0);
        batch.render(viewProjection, 0, 0, kWidth, kHeight, samplers, cache.white(), -1);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        ASSERT_TRUE(capture.has_value());
        image = *capture;
    }
    ASSERT_EQ(image.width, kWidth);
    const std::filesystem::path png = folder / "hero-chains-and-bolt.png";
    EXPECT_TRUE(zq::test::writePng(png, image.width, image.height, image.pixels));

    const auto at = [&](Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(std::clamp(p.y, 0, kHeight - 1)) * kWidth +
                               static_cast<std::size_t>(std::clamp(p.x, 0, kWidth - 1))) *
                              3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };

    // The bolt's ribbon: red.
    const Pixel boltPixel = project(viewProjection, Vec3{0, -10, -60});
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
        const Pixel p = project(viewProjection, lerp(chain.start, chain.end, 0.5f));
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
            const Pixel p = project(viewProjection, lerp(chain.start, chain.end, 0.2f));
            EXPECT_GT(at(p)[2], 200) << p.x << "," << p.y << " (see " << png << ")";
            EXPECT_LT(p.y, boltPixel.y);
        }
    }

    // The wings' own quad at their root shows its picture.
    const Rgb wing = at(project(viewProjection, Vec3{15, 0, 112}));
    EXPECT_NEAR(wing[0], 120, 6) << "(see " << png << ")";
    EXPECT_NEAR(wing[1], 160, 6);
    EXPECT_NEAR(wing[2], 220, 6);

    // Far corners keep the clear colour.
    EXPECT_EQ(at({2, kHeight - 3}), (Rgb{0, 0, 0})) << "(see " << png << ")";
    EXPECT_EQ(at({kWidth - 3, 2}), (Rgb{0, 0, 0})) << "(see " << png << ")";
}

} // namespace
