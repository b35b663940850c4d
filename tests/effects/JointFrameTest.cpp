// A frame under the offscreen driver: a blue chain above a red lightning joint, drawn through the effects
// batch over a black clear colour, checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
#include "effects/JointChains.hpp"
#include "effects/Joints.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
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

TEST(JointFrameTest, aChainAboveABoltLightTheirPixelsAndLeaveTheCornerClear)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    std::filesystem::create_directories(folder / "Data");

    // A spirit strand (plain layout, so all of it shows) along x at height 120.
    const std::vector<zq::JointChain> chains{zq::JointChain{1, 4, Vec3{-100, 0, 120}, Vec3{100, 0, 120}, 30.0f, 0}};

    // A red lightning joint along x at height 40, its tail facing the camera with the vertical ribbon.
    zq::Joints joints;
    zq::Joint bolt;
    bolt.kind = 0;
    bolt.subtype = 7;
    bolt.maxTail = 9;
    bolt.colour = bolt.previousColour = Vec3{1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
        bolt.tail.push_back(zq::makeTailQuad(Vec3{100.0f - 25.0f * static_cast<float>(i), 0, 40}, Vec3{}, 30.0f));
    joints.active.push_back(bolt);

    zq::RenderView view;
    view.view = zq::lookAt({0, 400, 80}, {0, 0, 80}, {0, 0, 1});
    view.projection = zq::perspective(0.9f, static_cast<float>(kWidth) / kHeight, 10.0f, 2000.0f);
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    zq::Image image;
    {
        const zq::DataFolder data(folder / "Data");
        zq::TextureCache cache(data);
        const zq::JointTextures textures(cache);
        const zq::Samplers samplers(8);
        zq::SpriteBatch batch(16384, true, "effects");
        std::vector<zq::Sprite> sprites;
        joints.draw(
            batch, textures, 0.0f, 1.0f, [](std::uint16_t) { return std::optional<Vec3>(); }, sprites);
        const int boltQuads = batch.quadCount();
        ASSERT_GT(boltQuads, 0);
        zq::drawJointChains(batch, textures, 0.0f, chains);
        ASSERT_GT(batch.quadCount(), boltQuads);
        batch.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        batch.render(viewProjection, 0, 0, kWidth, kHeight, samplers, cache.white(), -1);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        ASSERT_TRUE(capture.has_value());
        image = *capture;
    }
    ASSERT_EQ(image.width, kWidth);
    const std::filesystem::path png = folder / "chain-and-bolt.png";
    EXPECT_TRUE(zq::test::writePng(png, image.width, image.height, image.pixels));

    const auto at = [&](Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(std::clamp(p.y, 0, kHeight - 1)) * kWidth +
                               static_cast<std::size_t>(std::clamp(p.x, 0, kWidth - 1))) *
                              3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };

    // Between two chain points: blue dominates.
    for (const float x : {-45.0f, 5.0f, 55.0f})
    {
        const Rgb c = at(project(viewProjection, Vec3{x, 0, 120}));
        EXPECT_GT(c[2], 100) << x << " (see " << png << ")";
        EXPECT_GT(c[2], c[0]) << x << " (see " << png << ")";
    }
    // The bolt's ribbon: red, below the chain.
    const Pixel boltPixel = project(viewProjection, Vec3{-10, 0, 40});
    const Rgb red = at(boltPixel);
    EXPECT_GT(red[0], 100) << "(see " << png << ")";
    EXPECT_GT(red[0], red[2]) << "(see " << png << ")";
    EXPECT_GT(boltPixel.y, project(viewProjection, Vec3{-10, 0, 120}).y);
    // A far corner keeps the clear colour.
    EXPECT_EQ(at({2, kHeight - 3}), (Rgb{0, 0, 0})) << "(see " << png << ")";
}

} // namespace
