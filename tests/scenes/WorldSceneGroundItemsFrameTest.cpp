// A real frame of three ground items on the demo map under the offscreen driver, read back: the coin pile and a
// +7 sword drawn in their projected boxes and the sword's gold name label above it; saved as PNG for a look.
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"

#include <algorithm>
#include <cstdlib>

namespace zq::test
{
namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameHeroX = 125;
constexpr int kFrameHeroY = 127;

GroundItemEntry lyingAt(std::uint16_t id, int type, int x, int y, std::uint8_t levelByte, std::uint8_t byte2 = 0,
                        std::uint8_t extra = 0)
{
    GroundItemEntry entry;
    entry.id = id;
    entry.x = static_cast<std::uint8_t>(x);
    entry.y = static_cast<std::uint8_t>(y);
    entry.item = {static_cast<std::uint8_t>(type & 0xFF), levelByte, byte2,
                  static_cast<std::uint8_t>(type >= 256 ? 0x80 : 0), extra};
    return entry;
}

// Pixels of the box around a point that differ between two frames, and those that pass a colour test.
template <typename Test> int countIn(const Image& image, Pixel centre, int halfX, int halfY, Test test)
{
    int count = 0;
    for (int y = std::max(0, centre.y - halfY); y <= std::min(kHeight - 1, centre.y + halfY); ++y)
    {
        for (int x = std::max(0, centre.x - halfX); x <= std::min(kWidth - 1, centre.x + halfX); ++x)
        {
            count += test(pixelAt(image, {x, y}), Pixel{x, y}) ? 1 : 0;
        }
    }
    return count;
}

bool goldish(Rgb c)
{
    return c[0] > 170 && c[1] > 120 && c[2] < 110 && c[0] > c[2] + 90;
}

TEST(WorldSceneGroundItemsFrame, aCoinPileAndASwordWithItsGoldLabelShowWhereTheyLie)
{
    SceneKit kit(true, kWidth, kHeight);
    ASSERT_NE(kit.device, nullptr);
    const auto scene = makeScene(kit);
    scene->adoptWorld(kit.demoWorld());
    scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kFrameHeroX,
                                          kFrameHeroY, 0.0f);
    scene->refreshSkyColour();

    // 40,000 coins (80 coin models) to the hero's left, a +7 sword and a shield to its right.
    SessionEvent appear(SessionEventKind::GroundItemsAppear, 0, {});
    appear.groundItems = {lyingAt(1, 463, kFrameHeroX - 3, kFrameHeroY, 0, 0x9C, 0x40),
                          lyingAt(2, 0, kFrameHeroX + 2, kFrameHeroY - 1, 7 << 3),
                          lyingAt(3, 192, kFrameHeroX + 1, kFrameHeroY + 2, 0)};
    scene->handleItemEvent(appear);
    ASSERT_EQ(scene->testState().groundItems.size(), 3u);
    ASSERT_EQ(scene->testState().groundItems.find(1)->value, 40000u);
    scene->testState().groundItemState->altToggle = true; // every label

    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 630.0f;
    frame.mouseY = 470.0f;
    const RenderView view = scene->camera(frame);
    const Matrix4x4 viewProjection = multiply(view.projection, view.view);
    const auto full = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(full.has_value());
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "ground-items.png", full->width, full->height, full->pixels));
    for (const auto& [id, item] : scene->testState().groundItems)
    {
        EXPECT_TRUE(item.visible) << id;
    }

    const GroundItem coins = *scene->testState().groundItems.find(1);
    const GroundItem sword = *scene->testState().groundItems.find(2);
    scene->testState().groundItems.clear();
    const auto empty = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(empty.has_value());

    // The pile: gold coins around its centre, where the bare ground had none.
    const Pixel pile = projectToFrame(viewProjection, coins.drawnPosition, view.viewportWidth, view.viewportHeight);
    ASSERT_TRUE(pile.x > 40 && pile.x < kWidth - 40 && pile.y > 40 && pile.y < 400) << pile.x << "," << pile.y;
    const auto gold = [](Rgb c, Pixel) { return goldish(c); };
    EXPECT_GT(countIn(*full, pile, 30, 30, gold), 80) << "see " << folder;
    EXPECT_EQ(countIn(*empty, pile, 30, 30, gold), 0);

    // The sword changes the pixels of its box.
    const Pixel blade = projectToFrame(viewProjection, sword.drawnPosition, view.viewportWidth, view.viewportHeight);
    ASSERT_TRUE(blade.x > 40 && blade.x < kWidth - 40 && blade.y > 60 && blade.y < 400) << blade.x << "," << blade.y;
    ASSERT_GT(std::abs(blade.x - pile.x), 80) << "the two boxes lie apart";
    const auto changed = [&](Rgb c, Pixel p) { return c != pixelAt(*empty, p); };
    EXPECT_GT(countIn(*full, blade, 25, 25, changed), 60);

    // Its label: gold text on the dark band, 15 units above the point 30 above the sword.
    const Pixel anchor =
        projectToFrame(viewProjection, sword.drawnPosition + Vec3{0, 0, 30}, view.viewportWidth, view.viewportHeight);
    const Pixel labelCentre{anchor.x, anchor.y - 15 + 6};
    EXPECT_GT(countIn(*full, labelCentre, 45, 7, gold), 15);
    EXPECT_EQ(countIn(*empty, labelCentre, 45, 7, gold), 0);
}

} // namespace
} // namespace zq::test
