// A frame under the offscreen driver: the hero cape hanging from the posed kit body after 50 ticks and a
// sword-swing trail ribbon beside it, drawn through the sprite batch, checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Skeleton.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/Cloth.hpp"
#include "world/MotionTrail.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.1f, 0.1f, 0.3f, 1.0f};

using zq::Vec3;
using zq::test::Rgb;

using zq::test::Pixel;

Pixel project(const zq::Matrix4x4& viewProjection, Vec3 p)
{
    return zq::test::projectToFrame(viewProjection, p, kWidth, kHeight);
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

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
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    writeFile(folder / "Data/Player/Robe01.OZJ", zq::testkit::solidOzj(8, 200, 60, 60));
    writeFile(folder / "Data/Player/Robe02.OZJ", zq::testkit::solidOzj(8, 60, 200, 60));
    writeFile(folder / "Data/Effect/blur01.OZJ", zq::testkit::solidOzj(8, 230, 230, 230));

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
    zq::RenderView view;
    view.view = zq::lookAt({0, 420, 90}, {0, 0, 90}, {0, 0, 1});
    view.projection = zq::perspective(0.9f, static_cast<float>(kWidth) / kHeight, 10.0f, 2000.0f);
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    zq::Image image;
    {
        const zq::DataFolder data(folder / "Data");
        zq::TextureCache cache(data);
        const zq::PlayerModels models(nullptr, cache, nullptr);
        const zq::Samplers samplers(8);
        zq::SpriteBatch batch(4096, true, "effects");
        zq::drawClothGrid(batch, *cape, positions, models);
        addTrailQuads(batch, trail, models.trailTexture(0), 1.0f);
        ASSERT_GT(batch.quadCount(), 2 * 81);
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
    ASSERT_EQ(image.height, kHeight);
    const std::filesystem::path png = folder / "cape-and-trail.png";
    EXPECT_TRUE(zq::test::writePng(png, image.width, image.height, image.pixels));

    const Rgb clear{static_cast<int>(kClear[0] * 255.0f + 0.5f), static_cast<int>(kClear[1] * 255.0f + 0.5f),
                    static_cast<int>(kClear[2] * 255.0f + 0.5f)};
    const auto at = [&](Pixel p)
    {
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << p.x << "," << p.y;
        const std::size_t i = (static_cast<std::size_t>(std::clamp(p.y, 0, kHeight - 1)) * kWidth +
                               static_cast<std::size_t>(std::clamp(p.x, 0, kWidth - 1))) *
                              3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    const auto isClear = [&](Rgb c)
    { return std::abs(c[0] - clear[0]) <= 2 && std::abs(c[1] - clear[1]) <= 2 && std::abs(c[2] - clear[2]) <= 2; };

    // The cape's screen box: its full width (75) around the body, over the depth it may swing through.
    int left = kWidth;
    int right = 0;
    for (float dx : {-37.5f, 37.5f})
    {
        for (float y : {-30.0f, 90.0f})
        {
            const Pixel p = project(viewProjection, frame.position + Vec3{dx, y, 150});
            const Pixel q = project(viewProjection, frame.position + Vec3{dx, y, 0});
            left = std::min({left, p.x, q.x});
            right = std::max({right, p.x, q.x});
        }
    }
    const Pixel pinBone = project(viewProjection, zq::Cloth::bonePoint(frame, 19, {}));
    // The ribbon reaches no further right on screen than its samples' smallest x (the hilt's).
    const int trailRight = project(viewProjection, hilt + Vec3{0, 0, 100}).x;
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
    const Rgb middle = at(project(viewProjection, positions[55]));
    EXPECT_FALSE(isClear(middle)) << "the cape's middle (see " << png << ")";

    for (int k : {2, 5, 7})
    {
        const zq::TrailSample& s = taken[static_cast<std::size_t>(k)];
        const zq::TrailSample& t = taken[static_cast<std::size_t>(k + 1)];
        const Vec3 between = (s.inner + s.outer + t.inner + t.outer) * 0.25f;
        EXPECT_FALSE(isClear(at(project(viewProjection, between))))
            << "ribbon between samples " << k << " and " << k + 1 << " (see " << png << ")";
    }

    for (const Vec3 beside : {frame.position + Vec3{-90, 0, 80}, frame.position + Vec3{0, 0, 215},
                              hilt + Vec3{-40, 0, 90}, hilt + Vec3{60, 0, -30}})
    {
        const Pixel p = project(viewProjection, beside);
        EXPECT_TRUE(isClear(at(p))) << "beside at " << p.x << "," << p.y << " (see " << png << ")";
    }
}

} // namespace
