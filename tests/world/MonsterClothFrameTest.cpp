// Frames under the offscreen driver: the kit monster with its level sheet before any tick, then after 50 ticks
// the same monster drawn through its cloth model copy (the sheet hangs down) beside a type-55 monster's cape,
// over a black clear colour, checked at pixels and saved as PNGs for a look.
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/Cloth.hpp"
#include "world/MonsterCloth.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// The pixel counts expected further down (800 for the cape, 300 for the sheet) hold for this frame
// size, so a change here means choosing them anew.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::Vec3;
using zq::test::at;
using zq::test::Pixel;
using zq::test::Rgb;

// Allows up to 2 per channel so that tiny rounding in the captured colour still counts as
// background. It only works against the black clear colour that the frame helper passes.
bool isClear(Rgb c)
{
    return c[0] <= 2 && c[1] <= 2 && c[2] <= 2;
}

// Draws both holders once before the first tick and once after fifty, then compares the two
// pictures pixel by pixel. Body pose and camera are the same in both, so whatever differs comes
// from the cloth.
TEST(MonsterClothFrameTest, TheCapeHangsBelowItsBoneAndTheSheetSwingsDown)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    zq::test::writeFile(root / "Monster/KitMonster.bmd",
                        zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitMonster()), 10));
    // Meshes 0 and 1 are plain grey and mesh 2 is green. In grey the channels are equal, so a
    // pixel whose green beats its red by more than 60 must belong to the sheet, whose texture has
    // 220 against 40.
    zq::test::writeSolidPicture(root / "Monster/KitMonster0.OZJ", 8, {110, 110, 110});
    zq::test::writeSolidPicture(root / "Monster/KitMonster1.OZJ", 8, {150, 150, 150});
    zq::test::writeSolidPicture(root / "Monster/KitMonster2.OZJ", 8, {40, 220, 40});
    // Four bytes per texel in RGBA order, opaque orange. Red leads blue by 190 here, which leaves
    // room for shading before the later margin of 60 fails.
    std::vector<std::uint8_t> cape(8 * 8 * 4);
    for (std::size_t i = 0; i < cape.size(); i += 4)
    {
        cape[i] = 230;
        cape[i + 1] = 90;
        cape[i + 2] = 40;
        cape[i + 3] = 255;
    }
    zq::test::writeFile(root / "Player/Robe03.OZT", zq::testkit::oztFromRgba(8, 8, 32, cape));
    zq::test::writeSolidPictures(root / "Effect", {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"}, 4, {180, 180, 180});

    std::vector<zq::Image> frames;
    const Vec3 meshAt{110, 0, 0};
    const Vec3 capeAt{-110, 0, 0};
    // Behind the monsters (they face -y) and above them: world +x is to the left on screen.
    const zq::test::FrameCamera camera = kit.camera({0, 450, 200}, {0, 0, 100}, 0.9f, 10.0f, 2000.0f);
    std::vector<Vec3> sheetPoints;
    Vec3 capeBone;
    kit.openData(8);
    zq::TextureCache& textures = kit.textures();
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    const zq::PlayerModels models(nullptr, textures, nullptr);
    zq::SpriteBatch batch(4096, true, "effects");
    const zq::Model* monster = library.load("Monster/KitMonster.bmd", "Monster/");
    ASSERT_NE(monster, nullptr);
    ASSERT_NE(monster->textures.at(2), nullptr);
    // Type 89 hangs its cloth on the model's own mesh 2, while type 55 wears a separate grid. That
    // is why only the first can return a cloth model below and only the second adds quads.
    std::unique_ptr<zq::MonsterCloth> sheet = zq::MonsterCloth::create(89, monster, &library);
    std::unique_ptr<zq::MonsterCloth> capeHolder = zq::MonsterCloth::create(55, monster, &library);
    ASSERT_TRUE(sheet && capeHolder);
    // One pose, taken at the default action frame, serves both pictures. The ticks use the same
    // default frame, so the body itself never moves.
    std::vector<zq::Matrix3x4> pose(monster->skeleton.boneCount());
    monster->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
    capeBone = zq::Cloth::bonePoint({pose.data(), static_cast<std::int32_t>(pose.size()), 1.0f, capeAt, 0.0f}, 19, {});

    // The order inside matters: prepareDraw fills the palette and points that the later steps
    // read, and beginFrame comes before the palette is added. An ASSERT in here leaves only the
    // lambda, which is why the test checks the number of frames again before indexing them.
    const auto frame = [&](const std::filesystem::path& png)
    {
        for (auto* holder : {sheet.get(), capeHolder.get()})
        {
            holder->prepareDraw(pose, zq::ActionFrame{}, zq::PoseOptions{}, 1.0f,
                                holder == sheet.get() ? meshAt : capeAt, 1.0f);
        }
        renderer.beginFrame();
        zq::ModelDraw instance;
        // Without a cloth yet the monster's own model is drawn.
        instance.model = sheet->clothModel() != nullptr ? sheet->clothModel() : monster;
        // The palette has to belong to the model picked above. The cloth copy's sheet vertices
        // refer to bones beyond the skeleton, and the plain pose has no matrices for those.
        instance.paletteBase =
            renderer.addBonePalette(sheet->clothModel() != nullptr ? std::span<const zq::Matrix3x4>(sheet->palette())
                                                                   : std::span<const zq::Matrix3x4>(pose));
        instance.position = meshAt;
        body.draw(instance, zq::ModelDrawOptions{}, 0.0f);
        renderer.upload();
        // Without the clear, the second frame's quads would add to the first's and the later quad
        // count would say nothing about one frame.
        batch.clear();
        capeHolder->drawGrid(batch, models);
        batch.upload();
        std::optional<zq::Image> capture = kit.worldFrame(zq::test::kBlack, camera, &renderer, {&batch}, png);
        ASSERT_TRUE(capture.has_value());
        ASSERT_EQ(capture->width, kWidth);
        ASSERT_EQ(capture->height, kHeight);
        frames.push_back(*capture);
    };

    // The wind is shared state that outlives a single test, so it is put back to its start to make
    // the fifty ticks repeatable.
    zq::clothWind().reset();
    frame(kit.folder / "monster-cloth-tick0.png");
    for (int t = 0; t < 50; ++t)
    {
        sheet->tick(monster->skeleton, zq::ActionFrame{}, 0.0f, 1.0f, meshAt, false);
        capeHolder->tick(monster->skeleton, zq::ActionFrame{}, 0.0f, 1.0f, capeAt, false);
    }
    // A cloth that breaks in a tick is dropped until the next one, so a null here would mean that
    // the last tick tore it.
    ASSERT_NE(capeHolder->cloth(), nullptr);
    ASSERT_NE(sheet->cloth(), nullptr);
    frame(kit.folder / "monster-cloth-tick50.png");
    ASSERT_NE(sheet->clothModel(), nullptr);
    EXPECT_GT(batch.quadCount(), 2 * 81 - 1);
    sheetPoints = sheet->drawPoints();
    ASSERT_EQ(frames.size(), 2u);
    const zq::Image& before = frames[0];
    const zq::Image& after = frames[1];
    const std::string look = " (see " + (kit.folder / "monster-cloth-tick50.png").string() + ")";

    // The cape's side of the screen: every cape pixel lies below the row of the bone that carries it.
    const int split = camera.project({0, 0, 100}).x;
    const int boneRow = camera.project(capeBone).y;
    int capePixels = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = split + 4; x < kWidth; ++x)
        {
            EXPECT_TRUE(isClear(at(before, {x, y}))) << "no cape before the first tick at " << x << "," << y;
            if (!isClear(at(after, {x, y})))
            {
                ++capePixels;
                // Rows grow downward, so a larger y is lower on screen. One row of slack covers
                // the rounding when the bone is projected.
                EXPECT_GE(y, boneRow - 1) << "cape pixel " << x << "," << y << " above its bone" << look;
            }
        }
    }
    EXPECT_GT(capePixels, 800) << look;
    // Looks 80 units above the cape monster's position, a spot the hanging cape must cover.
    const Rgb capeMiddle = at(after, camera.project(capeAt + Vec3{0, 0, 80}));
    EXPECT_GT(capeMiddle[0], capeMiddle[2] + 60) << "the cape's orange" << look;

    // The sheet hangs down now: it covers pixels that were clear while it stood out level.
    int newlyCovered = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < split - 4; ++x)
        {
            const Rgb now = at(after, {x, y});
            // Counts only pixels that went from background to covered. The grey body covers the
            // same pixels in both frames, so it can't add to the count.
            if (isClear(at(before, {x, y})) && !isClear(now))
            {
                ++newlyCovered;
                EXPECT_GT(now[1], now[0] + 60) << "only the green sheet is new at " << x << "," << y << look;
            }
        }
    }
    EXPECT_GT(newlyCovered, 300) << look;
    // One point per sheet vertex; this also guards the fixed indices used next.
    ASSERT_EQ(sheetPoints.size(), 20u);
    EXPECT_LT(sheetPoints[17].z, 100.0f) << "the back edge has come down";
    // The average of three points lies inside their triangle, so the probe doesn't land on an edge
    // where rounding could pick a background pixel.
    const Pixel backEdge = camera.project((sheetPoints[16] + sheetPoints[17] + sheetPoints[11]) * (1.0f / 3.0f));
    EXPECT_TRUE(isClear(at(before, backEdge))) << look;
    const Rgb green = at(after, backEdge);
    EXPECT_GT(green[1], green[0] + 60) << look;

    // Three pixels in from the far sides, for example column 317 of 0 to 319. Clear corners show
    // that neither model spills over the whole picture.
    for (const Pixel corner :
         {Pixel{2, 2}, Pixel{kWidth - 3, 2}, Pixel{2, kHeight - 3}, Pixel{kWidth - 3, kHeight - 3}})
    {
        EXPECT_TRUE(isClear(at(before, corner)) && isClear(at(after, corner)))
            << "corner " << corner.x << "," << corner.y << look;
    }
}

} // namespace
