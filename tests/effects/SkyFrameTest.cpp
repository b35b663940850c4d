// The storm sky of the kit's map 10 drawn for real under the offscreen driver just after a flash: a sky bolt and
// comet puffs over a black clear colour, read back, checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
#include "effects/MapEffects.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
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
    bool inside() const { return x > 2 && x < kWidth - 3 && y > 2 && y < kHeight - 3; }
};

Pixel project(const zq::Matrix4x4& viewProjection, zq::Vec3 p)
{
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
    {
        clip[static_cast<std::size_t>(r)] = viewProjection.at(r, 0) * p.x + viewProjection.at(r, 1) * p.y +
                                            viewProjection.at(r, 2) * p.z + viewProjection.at(r, 3);
    }
    if (clip[3] <= 0.0f)
    {
        return {-1, -1};
    }
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight)};
}

zq::Vec3 sectionCentre(const zq::TailQuad& q)
{
    return (q.points[0] + q.points[1]) * 0.5f;
}

TEST(SkyFrameTest, boltAndPuffsShowOverTheClearColour)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::filesystem::path root = folder / "Data";
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
    {
        zq::testkit::writeFile((root / "Effect" / name).string(), zq::testkit::solidOzj(8, 100, 100, 100));
    }
    for (const char* name :
         {"flare01.OZJ", "cloudLight.OZJ", "JointThunder01.OZJ", "JointLaser01.OZJ", "JointSpirit01.OZJ"})
    {
        zq::testkit::writeFile((root / "Effect" / name).string(), zq::testkit::solidOzj(64, 255, 255, 255));
    }
    zq::testkit::writeMapEffectsMaps(root);

    const zq::Vec3 hero{12800.0f, 12800.0f, 0.0f};
    const zq::Vec3 eye = hero + zq::Vec3{0, -3500, 2500};
    zq::RenderView view;
    view.view = zq::lookAt(eye, hero + zq::Vec3{0, 0, -300}, {0, 0, 1});
    view.projection = zq::perspective(1.2f, static_cast<float>(kWidth) / kHeight, 10.0f, 20000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    std::optional<zq::Image> frame;
    std::vector<zq::Vec3> boltPoints;
    std::vector<zq::Vec3> puffs;
    {
        const zq::DataFolder data(root);
        const zq::Samplers samplers(1);
        zq::TextureCache textures(data);
        zq::ModelLibrary library(data, textures);
        zq::ModelRenderer renderer;
        zq::BodyRenderer body(renderer, textures);

        std::string failing;
        std::optional<zq::World> loaded = zq::World::load(data, library, textures, 10, &failing);
        ASSERT_TRUE(loaded) << failing;
        zq::World& world = *loaded;
        for (zq::WorldObject& object : world.objects)
        {
            object.active = true; // near enough to be struck
        }
        const std::vector<std::uint8_t> attributes = world.attributes.cells;

        zq::MapEffects effects(library, textures);
        effects.setWorld(world);
        zq::MapEffectsTick input;
        input.heroPosition = hero;
        input.attributes = attributes;
        std::mt19937 engine(40);
        std::vector<std::string_view> sounds;
        bool ready = false;
        for (int i = 0; i < 5000 && !ready; ++i)
        {
            effects.tick(world, input, engine, sounds);
            effects.animate(0.04f);
            ++input.tickCounter;
            bool bolt = false;
            for (const zq::MapBeam& beam : effects.beams)
            {
                bolt = bolt || (beam.type == 1 && beam.sections.size() >= 10 && beam.lifetime > 15);
            }
            ready = bolt && effects.sky.flashTimer > 0 && effects.sky.puffs.size() > 20;
        }
        ASSERT_TRUE(ready);
        for (const zq::MapBeam& beam : effects.beams)
        {
            if (beam.type == 1 && beam.sections.size() >= 10)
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

        renderer.beginFrame();
        zq::SpriteBatch batch(8192, true, "effects");
        std::vector<zq::Sprite> sprites;
        std::vector<zq::Matrix3x4> pose;
        effects.draw(renderer, body, world, 1.0f, 1.0f, 5000.0f, true, true, true, true, {}, pose, sprites, batch);
        zq::addSpriteBillboards(batch, sprites, view);
        renderer.upload();
        batch.upload();

        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), {0, 0, 0, 1});
        renderer.render(view, samplers, textures.white(), 0);
        batch.render(viewProjection, 0, 0, kWidth, kHeight, samplers, textures.white(), -1);
        gl.context->endPass();
        gl.device->present();
        frame = gl.device->takeCapture();
    }
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, kWidth);
    const std::filesystem::path png = folder / "sky.png";
    EXPECT_TRUE(zq::test::writePng(png, frame->width, frame->height, frame->pixels));

    const auto at = [&](Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)) * 3;
        return Rgb{frame->pixels[i], frame->pixels[i + 1], frame->pixels[i + 2]};
    };
    const Rgb black{0, 0, 0};

    int boltsSeen = 0;
    for (const zq::Vec3& point : boltPoints)
    {
        const Pixel p = project(viewProjection, point);
        if (p.inside())
        {
            EXPECT_NE(at(p), black) << "bolt at " << p.x << "," << p.y << " (see " << png << ")";
            ++boltsSeen;
        }
    }
    EXPECT_GT(boltsSeen, 0) << "of " << boltPoints.size() << " bolts";

    int puffsSeen = 0;
    for (const zq::Vec3& puff : puffs)
    {
        const Pixel p = project(viewProjection, puff);
        if (p.inside() && puffsSeen < 5)
        {
            EXPECT_NE(at(p), black) << "puff at " << p.x << "," << p.y << " (see " << png << ")";
            ++puffsSeen;
        }
    }
    EXPECT_GT(puffsSeen, 0) << "of " << puffs.size() << " puffs";

    EXPECT_EQ(at(Pixel{1, 1}), black);
    EXPECT_EQ(at(Pixel{kWidth - 2, 1}), black);
}

} // namespace
