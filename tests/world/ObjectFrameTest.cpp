// A lamp object drawn for real under the offscreen driver: placed from its map, posed and drawn with the body
// renderer, its flame glow added as billboards over black, read back, checked at pixels and saved as a PNG.
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "world/ObjectBehaviours.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::test::Pixel;
using zq::test::Rgb;

// A 32-pixel soft white disc for the flare.
std::vector<std::uint8_t> flarePicture()
{
    // Filled row by row with three equal bytes per pixel, 32 * 32 * 3 = 3072 in the end, which has
    // to match the size passed to ozjFromRgb.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            // The centre lies between pixels at 15.5, so the disc is symmetric. Doubling k below
            // keeps full white out to radius 8, then fades to black at 16: at distance 12, k is
            // 0.25 and v is 127. Corners lie about 21.9 away, where the clamp stops k from going
            // negative and wrapping in the byte cast.
            const float k = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 16.0f, 0.0f, 1.0f);
            const auto v = static_cast<std::uint8_t>(255.0f * std::min(1.0f, 2.0f * k));
            rgb.insert(rgb.end(), {v, v, v});
        }
    }
    return zq::testkit::ozjFromRgb(32, 32, rgb);
}

TEST(ObjectFrameTest, aLampShowsItsModelAndItsFlameGlow)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    // Map 4 type 9 is a lamp with a flame at bone 1, the top of the kit post.
    zq::testkit::KitObjectShape shape;
    shape.height = 120.0f;
    shape.halfWidth = 12.0f;
    // The file number is one above the type: the type 9 placed below gets its model from Object10,
    // in the folder matching folderNumber 5.
    zq::testkit::writeFile((root / "Object5/Object10.bmd").string(),
                           zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitObject(shape)), 10));
    zq::testkit::writeFile((root / "Object5/KitObject.OZJ").string(), zq::testkit::solidOzj(8, 40, 170, 60));
    zq::testkit::writeFile((root / "Effect/flare01.OZJ").string(), flarePicture());
    zq::test::writeSolidPictures(root / "Effect", {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"}, 8, {100, 100, 100});

    // The eye and target share height 80, so the view is level and looks along +y at the lamp
    // standing at the origin.
    const zq::test::FrameCamera camera = kit.camera({0, -500, 80}, {0, 0, 80}, 0.8f, 10.0f, 2000.0f);
    constexpr float kClock = 1000.0f;

    // The model and pictures are written before this point, so they are on disk when the library
    // and texture cache look for them.
    kit.openData(1);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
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
    // Set by hand, since no world update or visibility pass runs in this test.
    lamp.active = lamp.visible = true;

    std::vector<zq::Matrix3x4> bones;
    zq::objectBones(lamp, bones);
    ASSERT_GE(bones.size(), 2u);
    // Column 3 of a 3x4 bone matrix is its translation. The lamp is at the origin, unrotated and
    // at scale 1, so this is also the world point projected later.
    const zq::Vec3 flameAt{bones[1].at(0, 3), bones[1].at(1, 3), bones[1].at(2, 3)};

    // Draws one whole frame. Both calls share the pose, clock and camera, so the glow sprite is
    // the only difference between the two pictures.
    const auto frame = [&](bool glow, const std::filesystem::path& png)
    {
        renderer.beginFrame();
        std::vector<zq::Matrix3x4> pose(lamp.model->skeleton.boneCount());
        zq::PoseOptions options;
        options.angles = lamp.angles;
        lamp.model->skeleton.evaluate(lamp.animation.frameAt(lamp.model->skeleton, 1.0f), options, pose);
        zq::ModelDraw instance;
        instance.model = lamp.model;
        // The pose must be in the palette before the draw, because the instance refers to it by
        // this base index; upload follows once both are recorded.
        instance.paletteBase = renderer.addBonePalette(pose);
        instance.scale = lamp.scale;
        instance.position = lamp.position;
        body.draw(instance, zq::ModelDrawOptions{}, kClock);
        renderer.upload();

        std::vector<zq::Sprite> sprites;
        if (glow)
        {
            zq::addObjectGlowSprites(world.mapNumber, lamp, bones, 1.0f, kClock, true, glowTextures, sprites);
            // EXPECT rather than ASSERT, because a fatal assertion returns void and this lambda
            // returns an image.
            EXPECT_EQ(sprites.size(), 1u);
        }
        zq::SpriteBatch batch(256, true, "effects");
        zq::addSpriteBillboards(batch, sprites, camera.view);
        batch.upload();

        return kit.worldFrame(zq::test::kBlack, camera, &renderer, {&batch}, png);
    };
    const std::filesystem::path png = kit.folder / "lamp.png";
    const std::optional<zq::Image> withoutGlow = frame(false, kit.folder / "lamp-without-glow.png");
    const std::optional<zq::Image> withGlow = frame(true, png);
    ASSERT_TRUE(withGlow && withoutGlow);
    ASSERT_EQ(withGlow->width, kWidth);
    const auto at = [](const zq::Image& image, Pixel p) { return zq::test::pixelAt(image, p); };
    const auto sum = [](Rgb c) { return zq::test::brightness(c); };

    // The post covers its projected middle in its green texture.
    const Pixel post = camera.project({0, -12, 40});
    ASSERT_TRUE(post.x > 0 && post.x < kWidth && post.y > 0 && post.y < kHeight);
    const Rgb postColour = at(*withoutGlow, post);
    // The texture is 40, 170, 60, so green leads by 130 and 110. Even at half brightness the leads
    // are 65 and 55, still over the margin.
    EXPECT_GT(postColour[1], postColour[0] + 50) << "the post at " << post.x << "," << post.y << " (see " << png << ")";
    EXPECT_GT(postColour[1], postColour[2] + 50);

    // The flame brightens the pixel at its bone, warm (more red than blue).
    const Pixel flame = camera.project(flameAt);
    ASSERT_TRUE(flame.x > 0 && flame.x < kWidth && flame.y > 0 && flame.y < kHeight);
    const Rgb lit = at(*withGlow, flame);
    const Rgb unlit = at(*withoutGlow, flame);
    EXPECT_GT(sum(lit), sum(unlit) + 100) << "flame at " << flame.x << "," << flame.y << " (see " << png << ")";
    // The flare picture is pure grey and the post has more blue than red, so the warmth has to
    // come from the sprite's own colour.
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
