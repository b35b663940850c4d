// The ambient life of map 0 drawn for real under the offscreen driver after 40 ticks: the creatures and the
// drifting leaves over black, read back, checked at pixels and saved as a PNG.
#include "app/core/DataFolder.hpp"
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
#include "tools/testkit/KitAmbient.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::size_t kCells = 65536;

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

TEST(AmbientFrameTest, creaturesAndLeavesShowOverTheClearColour)
{
    zq::testing::GlWindow gl(kWidth, kHeight);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::filesystem::path root = folder / "Data";
    zq::testkit::writeAmbientKit(root);
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
    {
        zq::testkit::writeFile((root / "Effect" / name).string(), zq::testkit::solidOzj(8, 100, 100, 100));
    }

    const zq::Vec3 focus{12800.0f, 12800.0f, 0.0f};
    zq::RenderView view;
    view.view = zq::lookAt(focus + zq::Vec3{0, -900, 1100}, focus + zq::Vec3{0, 0, 100}, {0, 0, 1});
    view.projection = zq::perspective(1.2f, static_cast<float>(kWidth) / kHeight, 10.0f, 5000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const zq::Matrix4x4 viewProjection = zq::multiply(view.projection, view.view);

    std::optional<zq::Image> frame;
    std::vector<zq::Vec3> creatures;
    std::vector<zq::Vec3> leaves;
    {
        const zq::DataFolder data(root);
        const zq::Samplers samplers(1);
        zq::TextureCache textures(data);
        zq::ModelLibrary library(data, textures);
        zq::ModelRenderer renderer;
        zq::BodyRenderer body(renderer, textures);

        zq::World world;
        world.mapNumber = 0;
        world.layers.layer1.assign(kCells, 5); // shallow water everywhere, for the fish
        world.attributes.cells.assign(kCells, 0);
        world.heights.assign(kCells, 0.0f);
        world.staticLight.assign(kCells, zq::Vec3{0.5f, 0.5f, 0.5f});
        world.blendedLight = world.previousLight = world.currentLight = world.staticLight;

        zq::AmbientCreatures ambient(data, library, textures);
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
    const std::filesystem::path png = folder / "ambient.png";
    EXPECT_TRUE(zq::test::writePng(png, frame->width, frame->height, frame->pixels));

    const auto at = [&](Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)) * 3;
        return Rgb{frame->pixels[i], frame->pixels[i + 1], frame->pixels[i + 2]};
    };
    const Rgb black{0, 0, 0};

    // Two live creatures in view: their red bodies cover their projected middles.
    int creaturesSeen = 0;
    for (const zq::Vec3& c : creatures)
    {
        const Pixel p = project(viewProjection, c);
        if (p.inside() && creaturesSeen < 2)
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
        const Pixel p = project(viewProjection, leaf);
        if (p.inside())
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
