// A frame under the offscreen driver: a blue chain above a red lightning joint, drawn through the effects
// batch over a black clear colour, checked at pixels and saved as a PNG.
#include "effects/JointChains.hpp"
#include "effects/Joints.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/support/FrameScenes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::Pixel;
using zq::test::Rgb;

TEST(JointFrameTest, aChainAboveABoltLightTheirPixelsAndLeaveTheCornerClear)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());

    // A spirit strand (plain layout, so all of it shows) along x at height 120.
    const std::vector<zq::JointChain> chains{zq::JointChain{1, 4, Vec3{-100, 0, 120}, Vec3{100, 0, 120}, 30.0f, 0}};

    // A red lightning joint along x at height 40, its tail facing the camera with the vertical ribbon.
    zq::Joints joints = zq::test::redBolt(Vec3{100, 0, 40}, Vec3{-25, 0, 0});

    const zq::test::FrameCamera camera = kit.camera({0, 400, 80}, {0, 0, 80}, 0.9f, 10.0f, 2000.0f);

    kit.openData(8);
    const zq::JointTextures textures(kit.textures());
    zq::SpriteBatch batch(16384, true, "effects");
    std::vector<zq::Sprite> sprites;
    joints.draw(
        batch, textures, 0.0f, 1.0f, [](std::uint16_t) { return std::optional<Vec3>(); }, sprites);
    const int boltQuads = batch.quadCount();
    ASSERT_GT(boltQuads, 0);
    zq::drawJointChains(batch, textures, 0.0f, chains);
    ASSERT_GT(batch.quadCount(), boltQuads);
    batch.upload();
    const std::filesystem::path png = kit.folder / "chain-and-bolt.png";
    const std::optional<zq::Image> image = kit.worldFrame(zq::test::kBlack, camera, nullptr, {&batch}, png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kWidth);
    const auto at = [&](Pixel p) { return zq::test::pixelAt(*image, p); };

    // Between two chain points: blue dominates.
    for (const float x : {-45.0f, 5.0f, 55.0f})
    {
        const Rgb c = at(camera.project(Vec3{x, 0, 120}));
        EXPECT_GT(c[2], 100) << x << " (see " << png << ")";
        EXPECT_GT(c[2], c[0]) << x << " (see " << png << ")";
    }
    // The bolt's ribbon: red, below the chain.
    const Pixel boltPixel = camera.project(Vec3{-10, 0, 40});
    const Rgb red = at(boltPixel);
    EXPECT_GT(red[0], 100) << "(see " << png << ")";
    EXPECT_GT(red[0], red[2]) << "(see " << png << ")";
    EXPECT_GT(boltPixel.y, camera.project(Vec3{-10, 0, 120}).y);
    // A far corner keeps the clear colour.
    EXPECT_EQ(at({2, kHeight - 3}), (Rgb{0, 0, 0})) << "(see " << png << ")";
}

} // namespace
