// A frame under the offscreen driver: fifty kit monsters of mixed model kinds, types and states drawn by the
// characters' drawing over a black clear colour, one of them selected; checked at pixels and saved as a PNG.
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "net/ViewMessages.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Ids count along the rows from 1, so the back row, row 4, holds 41 to 50.
constexpr int kColumns = 10;
constexpr int kRows = 5;

using zq::Vec3;
using zq::test::at;
using zq::test::Pixel;
using zq::test::Rgb;

// The black background, with a slack of 2 in each channel: {2, 2, 2} is clear, {3, 0, 0} already
// counts as drawn.
bool isClear(Rgb c)
{
    return c[0] <= 2 && c[1] <= 2 && c[2] <= 2;
}

// Red must be more than twice green and twice blue, so a grey never passes, however bright. The
// floor of 40 turns away near-black pixels such as {10, 0, 0}, which meet the ratio alone.
bool isRed(Rgb c)
{
    return c[0] >= 40 && c[0] > 2 * c[1] && c[0] > 2 * c[2];
}

/// One kind of kit monster in the mix.
struct Look
{
    // Goes to the catalog entry, while the type goes to the viewport entry, so the two can differ:
    // {5, 73, 0} is model kind 5 with type 73.
    int modelKind;
    int type;
    std::uint16_t stateBits;
};

// Plain bodies, chrome and re-textured kinds, overlay types, the glowing types and state tints.
constexpr std::array<Look, 10> kLooks = {{
    {5, 5, 0},
    {26, 5, 0},
    {52, 5, 0},
    {53, 5, 0},
    {62, 5, 0x2},
    {5, 73, 0},
    {5, 43, 0},
    {5, 59, 0x1},
    {5, 232, 0},
    {55, 75, 0x3},
}};

TEST(CharacterFrameTest, FiftyMonstersOneSelectedWithItsRedOutline)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& root = kit.root;
    zq::test::writeFile(root / "Monster/KitMonster.bmd",
                        zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitMonster(90, 2)), 10));
    zq::test::writeSolidPicture(root / "Monster/KitMonster0.OZJ", 8, {150, 150, 150});
    zq::test::writeSolidPicture(root / "Monster/KitMonster1.OZJ", 8, {180, 170, 140});
    zq::test::writeSolidPictures(root / "Effect",
                                 {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ", "Shiny02.OZJ", "bab2.OZJ"}, 4,
                                 {180, 180, 180});
    zq::test::writeSolidPicture(root / "Monster/iui03.OZJ", 4, {200, 120, 200});

    // The kit monster without its sheet, so nothing of it stands above its head. Two cells apart in 5 rows of 10,
    // facing the camera south of them; the camera looks down from above.
    const auto cellOf = [](int column, int row) { return std::pair{20 + 2 * column, 20 + 2 * row}; };
    const auto centreOf = [](int cell) { return static_cast<float>(cell) * 100.0f + 50.0f; };
    // The aim is the middle of the grid: the cell centres run from 2050 to 3850 in x and from 2050
    // to 2850 in y, which gives 2950 and 2450.
    const zq::test::FrameCamera camera =
        kit.camera({2950.0f, 1150.0f, 1300.0f}, {2950.0f, 2450.0f, 60.0f}, 0.9f, 10.0f, 5000.0f);
    constexpr int kSelectedColumn = 4; // both in the back row, with nothing behind them
    constexpr int kPlainColumn = 7;

    kit.openData(8);
    zq::TextureCache& textures = kit.textures();
    // The library and the models are passed on by address, so they are declared before the
    // characters and destroyed after them.
    zq::ModelLibrary library(kit.data(), textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::PlayerModels models(&library, textures, nullptr);
    zq::WorldCharacters characters(&library, &models, nullptr, &textures);
    // A fixed seed makes the random choices the same in each run.
    characters.rng.seed(8);
    zq::World world;
    // One value for each of 256 x 256 cells. The light is even, and the ground lies at 0, so the
    // heights projected below count from the monsters' feet.
    world.blendedLight.assign(65536, Vec3{0.6f, 0.6f, 0.6f});
    world.heights.assign(65536, 0.0f);
    zq::PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);

    for (int row = 0; row < kRows; ++row)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            const int index = row * kColumns + column;
            const bool checked = row == kRows - 1 && (column == kSelectedColumn || column == kPlainColumn);
            // Each row starts three looks further on, so row 1 begins with look 3 and row 4 with
            // look 2. The two measured monsters take the plain look 0 instead, to keep overlays
            // and tints out of their outline checks.
            const Look look = checked ? kLooks[0] : kLooks[static_cast<std::size_t>(column + 3 * row) % kLooks.size()];
            zq::CharacterModelInfo info;
            info.kind = 0;
            info.monsterIndex = look.modelKind;
            info.path = "Monster/KitMonster.bmd";
            info.textureFolder = "Monster/";
            info.scale = 1.0f;
            // Replaced before each add, so that the monster added next gets this look whatever
            // arguments the catalog is called with. The lambda holds its own copy of info, which
            // ends with the iteration.
            characters.catalog = [info](int, const zq::ClientInfo&, int) { return info; };
            zq::ViewportEntry entry;
            entry.kind = zq::kViewportMonster;
            entry.id = static_cast<std::uint16_t>(index + 1);
            entry.type = static_cast<std::uint16_t>(look.type);
            const auto [x, y] = cellOf(column, row);
            entry.x = static_cast<std::uint8_t>(x);
            entry.y = static_cast<std::uint8_t>(y);
            // The target is the monster's own cell, so it has nowhere to walk.
            entry.targetX = entry.x;
            entry.targetY = entry.y;
            entry.direction = 1;
            characters.add(world, entry, finder, grid);
            zq::WorldCharacter& monster = *characters.find(entry.id);
            // Both values are full, so a blend between them is full at any fraction.
            monster.alpha = monster.previousAlpha = 1.0f;
            monster.stateEffects = look.stateBits;
            monster.heldWeapons.right = {};
            monster.heldWeapons.left = {};
        }
    }
    // Must match the id given in the loop, index + 1: 4 * 10 + 4 + 1 = 45.
    const std::uint16_t selected = static_cast<std::uint16_t>((kRows - 1) * kColumns + kSelectedColumn + 1);

    std::vector<zq::Matrix3x4> poseBuffer;
    renderer.beginFrame();
    characters.draw(renderer, body, world, 1.0f, 1.0f, 0.04f, 1000.0f, true, false, {}, poseBuffer, selected, nullptr,
                    nullptr, nullptr);
    // All fifty must be on the list; otherwise a gap in the picture could come from a monster that
    // was left out before drawing.
    ASSERT_EQ(characters.drawList.size(), static_cast<std::size_t>(kRows * kColumns));
    renderer.upload();
    const std::filesystem::path png = kit.folder / "characters-frame.png";
    const std::optional<zq::Image> capture = kit.worldFrame(zq::test::kBlack, camera, &renderer, {}, png);
    ASSERT_TRUE(capture.has_value());
    ASSERT_EQ(capture->width, kWidth);
    ASSERT_EQ(capture->height, kHeight);
    const std::string look = " (see " + png.string() + ")";

    for (int row = 0; row < kRows; ++row)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            const auto [x, y] = cellOf(column, row);
            // Height 90 is about the middle of a body that ends at 175.
            const Pixel centre = camera.project({centreOf(x), centreOf(y), 90.0f});
            // Checked before the pixel is read, since a projected point can fall outside the
            // picture.
            ASSERT_TRUE(centre.x >= 0 && centre.x < kWidth && centre.y >= 0 && centre.y < kHeight)
                << column << "," << row;
            EXPECT_FALSE(isClear(at(*capture, centre))) << "monster " << column << "," << row << look;
        }
    }

    // Just above the head (it ends at height 175), up to where the first outline pass ends (175 x 1.1).
    const auto aboveHead = [&](int column)
    {
        const auto [x, y] = cellOf(column, kRows - 1);
        const Pixel top = camera.project({centreOf(x), centreOf(y), 175.0f});
        // 175 x 1.1 is 192.5, so 192 stays just inside the outline.
        const Pixel end = camera.project({centreOf(x), centreOf(y), 192.0f});
        std::vector<Rgb> pixels;
        // Picture rows count downwards, so the loop climbs from the head. It starts two rows up to
        // miss the edge of the head itself, and element 0 is the pixel nearest to it.
        for (int py = top.y - 2; py >= end.y; --py)
        {
            pixels.push_back(at(*capture, {top.x, py}));
        }
        return pixels;
    };
    const std::vector<Rgb> outline = aboveHead(kSelectedColumn);
    // Guards outline[0] and keeps the loop below from passing on an empty strip.
    ASSERT_GE(outline.size(), 2u);
    EXPECT_TRUE(isRed(outline[0])) << outline[0][0] << "," << outline[0][1] << "," << outline[0][2] << look;
    for (const Rgb& c : outline)
    {
        // Looser than isRed, with no floor and no look at blue, so that a dim edge pixel such as
        // {20, 5, 12} passes too.
        EXPECT_TRUE(isClear(c) || c[0] > 2 * c[1]) << "only red outside the selected monster" << look;
    }
    // The same strip three columns, or 600 units, away from the selected monster must be plain
    // background, which shows that the outline depends on the id passed to draw.
    for (const Rgb& c : aboveHead(kPlainColumn))
    {
        EXPECT_TRUE(isClear(c)) << "nothing around an unselected monster " << c[0] << "," << c[1] << "," << c[2]
                                << look;
    }
    for (const Pixel corner :
         {Pixel{2, 2}, Pixel{kWidth - 3, 2}, Pixel{2, kHeight - 3}, Pixel{kWidth - 3, kHeight - 3}})
    {
        EXPECT_TRUE(isClear(at(*capture, corner))) << "corner " << corner.x << "," << corner.y << look;
    }
}

} // namespace
