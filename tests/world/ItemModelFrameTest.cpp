// Item drawing in a rendered frame under the offscreen driver: the kit sword at levels 0, 7 and 11 and with
// the excellent layer, one above the other, checked at blade pixels and saved as a PNG for a look.
#include "app/core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.1f, 0.1f, 0.3f, 1.0f};

using Rgb = std::array<int, 3>;

struct Pixel
{
    int x = 0;
    int y = 0;
};

Pixel project(const zq::RenderView& view, zq::Vec3 p)
{
    const zq::Matrix4x4 m = zq::multiply(view.projection, view.view);
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
    {
        clip[static_cast<std::size_t>(r)] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * kHeight)};
}

class ItemModelFrameTest : public ::testing::Test
{
protected:
    zq::testing::GlWindow gl{kWidth, kHeight};
};

TEST_F(ItemModelFrameTest, levelLayersBrightenTheBladeAndTheExcellentLayerPulses)
{
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::filesystem::path root = folder / "Data";
    zq::test::writeFile(root / "Item/Sword01.bmd",
                        zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword()), 10));
    zq::test::writeFile(root / "Item/KitSword0.OZJ", zq::testkit::solidOzj(8, 128, 128, 128)); // the blade
    zq::test::writeFile(root / "Item/KitSword1.OZJ", zq::testkit::solidOzj(8, 120, 90, 40));
    zq::test::writeFile(root / "Item/KitSword2.OZJ", zq::testkit::solidOzj(8, 70, 40, 20));
    zq::test::writeFile(root / "Item/KitSword3.OZJ", zq::testkit::solidOzj(8, 120, 90, 40));
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ", "bab2.OZJ"})
    {
        zq::test::writeFile(root / "Effect" / name, zq::testkit::solidOzj(8, 100, 100, 100));
    }
    const zq::DataFolder data(root);
    const zq::Samplers samplers(1);
    zq::TextureCache textures(data);
    zq::ModelLibrary library(data, textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::PlayerModels models(&library, textures, nullptr);
    const zq::Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);

    // The camera looks along +x at the blades' flat side; they run to the right (towards -y).
    zq::RenderView view;
    view.view = zq::lookAt({-250, -60, 0}, {0, -60, 0}, {0, 0, 1});
    view.projection = zq::perspective(1.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 1000.0f);
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;

    const zq::ItemRef items[] = {{0, 0, 0}, {0, 7, 0}, {0, 11, 0}, {0, 0, 1}};
    const float rows[] = {75.0f, 25.0f, -25.0f, -75.0f};
    std::vector<zq::Matrix3x4> pose(sword->skeleton.boneCount());
    sword->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);

    const auto frame = [&](float timeMs, const std::filesystem::path& png)
    {
        renderer.beginFrame();
        for (std::size_t i = 0; i < 4; ++i)
        {
            zq::ModelDraw instance;
            instance.model = sword;
            instance.paletteBase = renderer.addBonePalette(pose);
            instance.position = {0, 0, rows[i]};
            zq::ModelDrawOptions pass;
            zq::applyItemGlow(pass, zq::itemGlowColour(items[i].type, timeMs));
            zq::drawItemModel(body, instance, pass, items[i], {1, 1, 1}, timeMs, nullptr,
                              models.effectTexture(zq::EffectItemLayer));
        }
        renderer.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        renderer.render(view, samplers, textures.white(), 0);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        EXPECT_TRUE(capture.has_value());
        if (capture)
        {
            EXPECT_TRUE(zq::test::writePng(png, capture->width, capture->height, capture->pixels));
        }
        return capture;
    };

    const std::filesystem::path png = folder / "item-levels.png";
    const std::optional<zq::Image> first = frame(1000.0f, png);
    const std::optional<zq::Image> later = frame(1500.0f, folder / "item-levels-later.png");
    ASSERT_TRUE(first && later);
    ASSERT_EQ(first->width, kWidth);
    const auto at = [](const zq::Image& image, Pixel p)
    {
        const std::size_t i = (static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)) * 3;
        return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    const auto blade = [&](std::size_t row)
    {
        const Pixel p = project(view, {0, -60, rows[row]});
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << row;
        return p;
    };

    const Rgb plain = at(*first, blade(0));
    EXPECT_NEAR(plain[0], 128, 4) << "the level-0 blade shows its grey texture (see " << png << ")";
    EXPECT_NEAR(plain[1], 128, 4);
    EXPECT_NEAR(plain[2], 128, 4);
    const Rgb seven = at(*first, blade(1));
    const Rgb eleven = at(*first, blade(2));
    EXPECT_GT(seven[0], plain[0] + 40) << "the level-7 chrome layer adds red (see " << png << ")";
    EXPECT_GT(eleven[0], plain[0] + 40) << "so do the level-11 layers";
    EXPECT_GT(seven[0], seven[2]) << "in the orange level colour";

    const Rgb excellentNow = at(*first, blade(3));
    const Rgb excellentLater = at(*later, blade(3));
    EXPECT_NE(excellentNow, excellentLater) << "the excellent layer pulses";
    EXPECT_EQ(at(*first, blade(0)), at(*later, blade(0))) << "the plain blade does not";

    const Rgb clear{static_cast<int>(kClear[0] * 255.0f + 0.5f), static_cast<int>(kClear[1] * 255.0f + 0.5f),
                    static_cast<int>(kClear[2] * 255.0f + 0.5f)};
    for (const Pixel p : {Pixel{2, 2}, Pixel{kWidth - 3, kHeight - 3}, Pixel{2, kHeight / 2},
                          Pixel{blade(0).x, (blade(0).y + blade(1).y) / 2}})
    {
        const Rgb got = at(*first, p);
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got[c], clear[c], 1) << "background at " << p.x << "," << p.y;
        }
    }
}

} // namespace
