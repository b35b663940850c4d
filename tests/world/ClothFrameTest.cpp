// A frame under the offscreen driver: the hero cape hanging from the posed kit body after 50 ticks and a
// sword-swing trail ribbon beside it, drawn through the sprite batch, checked at pixels and saved as a PNG.
#include "graphics/BmdModel.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Skeleton.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/Cloth.hpp"
#include "world/MotionTrail.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::Pixel;
using zq::test::Rgb;

/// The ribbon quads of a trail as the body drawing makes them: inner edge at v 1, outer at v 0, coloured by
/// each end's alpha, additive.
void addTrailQuads(zq::SpriteBatch& batch, const zq::MotionTrail& trail, const zq::Texture* texture, float alpha)
{
    const Vec3 colour = trail.style().colour;
    for (const zq::TrailSegment& s : trail.points(alpha))
    {
        const auto packed = [&](float a)
        {
            return zq::packColour(zq::colourByte(colour.x * a), zq::colourByte(colour.y * a),
                                  zq::colourByte(colour.z * a), 255);
        };
        zq::SpriteQuad quad;
        quad.texture = texture;
        quad.blend = 2;
        quad.vertices = {zq::SpriteVertex{s.from.inner.x, s.from.inner.y, s.from.inner.z, s.u0, 1, packed(s.alpha0)},
                         zq::SpriteVertex{s.from.outer.x, s.from.outer.y, s.from.outer.z, s.u0, 0, packed(s.alpha0)},
                         zq::SpriteVertex{s.to.outer.x, s.to.outer.y, s.to.outer.z, s.u1, 0, packed(s.alpha1)},
                         zq::SpriteVertex{s.to.inner.x, s.to.inner.y, s.to.inner.z, s.u1, 1, packed(s.alpha1)}};
        batch.add(quad);
    }
}

TEST(ClothFrameTest, aCapeHangsBelowItsPinBoneAndATrailRibbonSweepsBesideIt)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    zq::test::writeSolidPicture(kit.root / "Player/Robe01.OZJ", 8, {200, 60, 60});
    zq::test::writeSolidPicture(kit.root / "Player/Robe02.OZJ", 8, {60, 200, 60});
    zq::test::writeSolidPicture(kit.root / "Effect/blur01.OZJ", 8, {230, 230, 230});

    std::optional<zq::BmdModel> body =
        zq::readBmd(zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitClothBody()), 10));
    ASSERT_TRUE(body.has_value());
    const zq::Skeleton skeleton(*body);
    std::vector<zq::Matrix3x4> pose(skeleton.boneCount());
    skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
    zq::ClothFrame frame;
    frame.bones = pose.data();
    frame.boneCount = static_cast<std::int32_t>(pose.size());
    frame.position = {-70, 0, 0};

    zq::clothWind().reset();
    std::unique_ptr<zq::Cloth> cape = zq::makeHeroCape(frame);
    for (int t = 0; t < 50; ++t)
    {
        if (!cape->simulate(frame, zq::clothWind()))
        {
            cape = zq::makeHeroCape(frame);
        }
    }
    std::vector<Vec3> positions;
    cape->drawPositions(frame, 1.0f, positions);

    // A swing to the right: ten samples sweeping a quarter turn in the x-z plane.
    zq::TrailStyle style;
    style.enabled = true;
    style.dense = false;
    style.colour = {1, 1, 1};
    zq::MotionTrail trail;
    const Vec3 hilt{70, 0, 40};
    std::vector<zq::TrailSample> taken;
    for (int k = 0; k < 10; ++k)
    {
        const float a = static_cast<float>(k) * 10.0f * 0.017453292f;
        const Vec3 along{std::cos(a), 0, std::sin(a)};
        taken.push_back({hilt + along * 30.0f, hilt + along * 100.0f});
        trail.update(0.04f, std::span<const zq::TrailSample>(&taken.back(), 1), style);
    }

    // The camera stands behind the body (which faces -y) and looks along -y: world +x is to the left.
    const zq::test::FrameCamera camera = kit.camera({0, 420, 90}, {0, 0, 90}, 0.9f, 10.0f, 2000.0f);

    kit.openData(8);
    const zq::PlayerModels models(nullptr, kit.textures(), nullptr);
    zq::SpriteBatch batch(4096, true, "effects");
    zq::drawClothGrid(batch, *cape, positions, models);
    addTrailQuads(batch, trail, models.trailTexture(0), 1.0f);
    ASSERT_GT(batch.quadCount(), 2 * 81);
    batch.upload();
    const std::filesystem::path png = kit.folder / "cape-and-trail.png";
    const std::optional<zq::Image> image = kit.worldFrame(zq::test::kInterfaceClear, camera, nullptr, {&batch}, png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);

    const Rgb clear = zq::test::rgbOf(zq::test::kInterfaceClear);
    const auto at = [&](Pixel p) { return zq::test::pixelInside(*image, p); };
    const auto isClear = [&](Rgb c) { return static_cast<bool>(zq::test::near(c, clear, 2)); };

    // The cape's screen box: its full width (75) around the body, over the depth it may swing through.
    int left = kWidth;
    int right = 0;
    for (float dx : {-37.5f, 37.5f})
    {
        for (float y : {-30.0f, 90.0f})
        {
            const Pixel p = camera.project(frame.position + Vec3{dx, y, 150});
            const Pixel q = camera.project(frame.position + Vec3{dx, y, 0});
            left = std::min({left, p.x, q.x});
            right = std::max({right, p.x, q.x});
        }
    }
    const Pixel pinBone = camera.project(zq::Cloth::bonePoint(frame, 19, {}));
    // The ribbon reaches no further right on screen than its samples' smallest x (the hilt's).
    const int trailRight = camera.project(hilt + Vec3{0, 0, 100}).x;
    ASSERT_LT(trailRight + 10, left) << "the trail lies to the left of the cape on screen";

    int capePixels = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = trailRight + 5; x < kWidth; ++x)
        {
            if (!isClear(at({x, y})))
            {
                ++capePixels;
                EXPECT_GE(y, pinBone.y - 1)
                    << "cape pixel " << x << "," << y << " above the pin bone (see " << png << ")";
                EXPECT_GE(x, left - 2) << "cape pixel " << x << "," << y << " (see " << png << ")";
                EXPECT_LE(x, right + 2) << "cape pixel " << x << "," << y << " (see " << png << ")";
            }
        }
    }
    EXPECT_GT(capePixels, 1000) << "(see " << png << ")";
    const Rgb middle = at(camera.project(positions[55]));
    EXPECT_FALSE(isClear(middle)) << "the cape's middle (see " << png << ")";

    for (int k : {2, 5, 7})
    {
        const zq::TrailSample& s = taken[static_cast<std::size_t>(k)];
        const zq::TrailSample& t = taken[static_cast<std::size_t>(k + 1)];
        const Vec3 between = (s.inner + s.outer + t.inner + t.outer) * 0.25f;
        EXPECT_FALSE(isClear(at(camera.project(between))))
            << "ribbon between samples " << k << " and " << k + 1 << " (see " << png << ")";
    }

    for (const Vec3 beside : {frame.position + Vec3{-90, 0, 80}, frame.position + Vec3{0, 0, 215},
                              hilt + Vec3{-40, 0, 90}, hilt + Vec3{60, 0, -30}})
    {
        const Pixel p = camera.project(beside);
        EXPECT_TRUE(isClear(at(p))) << "beside at " << p.x << "," << p.y << " (see " << png << ")";
    }
}

} // namespace
