// A lamp object drawn for real under the offscreen driver: placed from its map, posed and drawn with the body
// renderer, its flame glow added as billboards over black, read back, checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "world/ObjectBehaviours.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Rgb = std::array<int, 3>;

struct Pixel
{
    int x = 0;
    int y = 0;
};

Pixel project(const zq::Matrix4x4& viewProjection, zq::Vec3 p)
{
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
    {
        clip[static_cast<std::size_t>(r)] = viewProjection.at(r, 0) * p.x + viewProjection.at(r, 1) * p.y +
                                            viewProjection.at(r, 2) * p.z + viewProjection.at(r, 3);
    }
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight)};
}

// A 32-pixel soft white disc for the flare.
std::vector<std::uint8_t> flarePicture()
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            const float k = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 16.0f, 0.0f, 1.0f);
            const auto v = static_cast<std::uint8_t>(255.0f * std::min(1.0f, 2.0f * k));
            rgb.insert(rgb.end(), {v, v, v});
        }
    }
    return zq::testkit::ozjFromRgb(32, 32, rgb);
}

TEST(ObjectFrameTest, aLampShowsItsModelAndItsFlameGlow)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::filesystem::path root = folder / "Data";
    // Map 4 type 9 is a lamp with a flame at bone 1, the top of the kit post.
    zq::testkit::KitObjectShape shape;
    shape.height = 120.0f;
    shape.halfWidth = 12.0f;
    zq::testkit::writeFile((root / "Object5/Object10.bmd").string(),
                           zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitObject(shape)), 10));
    zq::testkit::writeFile((root / "Object5/KitObject.OZJ").string(), zq::testkit::solidOzj(8, 40, 170, 60));
    zq::testkit::writeFile((root / "Effect/flare01.OZJ").string(), flarePicture());
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
    {
        zq::testkit::writeFile((root / "Effect" / name).string(), zq::testkit::solidOzj(8, 100, 100, 100));
    }

    zq::RenderView view;
    view.view = zq::lookAt({0, -500, 80}, {0, 0, 80}, {0, 0, 1});
    view.projection = zq::perspective(0.8f, static_cast<float>(kWidth) / kHeight, 10.0f, 2000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);
    constexpr float kClock = 1000.0f;

    std::optional<zq::Image> withGlow;
    std::optional<zq::Image> withoutGlow;
    zq::Vec3 flameAt;
    {
        const zq::DataFolder data(root);
        const zq::Samplers samplers(1);
        zq::TextureCache textures(data);
        zq::ModelLibrary library(data, textures);
        zq::ModelRenderer renderer;
        zq::BodyRenderer body(renderer, textures);
        const zq::ObjectGlowTextures glowTextures(textures);

        zq::World world;
        world.mapNumber = 4;
        world.folderNumber = 5;
        zq::MapObjects placements;
        placements.placements = {{9, {0, 0, 0}, {0, 0, 0}, 1.0f}};
        world.placeObjects(placements, library);
        ASSERT_EQ(world.objects.size(), 1u);
        zq::WorldObject& lamp = world.objects[0];
        ASSERT_NE(lamp.model, nullptr);
        ASSERT_TRUE(zq::objectHasGlow(world.mapNumber, lamp.type));
        lamp.active = lamp.visible = true;

        std::vector<zq::Matrix3x4> bones;
        zq::objectBones(lamp, bones);
        ASSERT_GE(bones.size(), 2u);
        flameAt = {bones[1].at(0, 3), bones[1].at(1, 3), bones[1].at(2, 3)};

        const auto frame = [&](bool glow)
        {
            renderer.beginFrame();
            std::vector<zq::Matrix3x4> pose(lamp.model->skeleton.boneCount());
            zq::PoseOptions options;
            options.angles = lamp.angles;
            lamp.model->skeleton.evaluate(lamp.animation.frameAt(lamp.model->skeleton, 1.0f), options, pose);
            zq::ModelDraw instance;
            instance.model = lamp.model;
            instance.paletteBase = renderer.addBonePalette(pose);
            instance.scale = lamp.scale;
            instance.position = lamp.position;
            body.draw(instance, zq::ModelDrawOptions{}, kClock);
            renderer.upload();

            std::vector<zq::Sprite> sprites;
            if (glow)
            {
                zq::addObjectGlowSprites(world.mapNumber, lamp, bones, 1.0f, kClock, true, glowTextures, sprites);
                EXPECT_EQ(sprites.size(), 1u);
            }
            zq::SpriteBatch batch(256, true, "effects");
            zq::addSpriteBillboards(batch, sprites, view);
            batch.upload();

            gl.device->requestCapture();
            gl.context->beginPass(gl.device->swapchain(), {0, 0, 0, 1});
            renderer.render(view, samplers, textures.white(), 0);
            batch.render(viewProjection, 0, 0, kWidth, kHeight, samplers, textures.white(), -1);
            gl.context->endPass();
            gl.device->present();
            return gl.device->takeCapture();
        };
        withoutGlow = frame(false);
        withGlow = frame(true);
    }
    ASSERT_TRUE(withGlow && withoutGlow);
    ASSERT_EQ(withGlow->width, kWidth);
    const std::filesystem::path png = folder / "lamp.png";
    EXPECT_TRUE(zq::test::writePng(png, withGlow->width, withGlow->height, withGlow->pixels));
    EXPECT_TRUE(zq::test::writePng(folder / "lamp-without-glow.png", withoutGlow->width, withoutGlow->height,
                                   withoutGlow->pixels));

    const auto at = [](const zq::Image& image, Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)) * 3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    const auto sum = [](Rgb c) { return c[0] + c[1] + c[2]; };

    // The post covers its projected middle in its green texture.
    const Pixel post = project(viewProjection, {0, -12, 40});
    ASSERT_TRUE(post.x > 0 && post.x < kWidth && post.y > 0 && post.y < kHeight);
    const Rgb body = at(*withoutGlow, post);
    EXPECT_GT(body[1], body[0] + 50) << "the post at " << post.x << "," << post.y << " (see " << png << ")";
    EXPECT_GT(body[1], body[2] + 50);

    // The flame brightens the pixel at its bone, warm (more red than blue).
    const Pixel flame = project(viewProjection, flameAt);
    ASSERT_TRUE(flame.x > 0 && flame.x < kWidth && flame.y > 0 && flame.y < kHeight);
    const Rgb lit = at(*withGlow, flame);
    const Rgb unlit = at(*withoutGlow, flame);
    EXPECT_GT(sum(lit), sum(unlit) + 100) << "flame at " << flame.x << "," << flame.y << " (see " << png << ")";
    EXPECT_GT(lit[0], lit[2] + 40);

    // A far corner keeps the clear colour in both frames.
    for (const zq::Image* image : {&*withGlow, &*withoutGlow})
    {
        for (const Pixel p : {Pixel{2, 2}, Pixel{kWidth - 3, kHeight - 3}})
        {
            EXPECT_EQ(at(*image, p), (Rgb{0, 0, 0})) << p.x << "," << p.y;
        }
    }
}

} // namespace
