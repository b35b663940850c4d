// The characters' poses computed on a pool of two workers equal, bone for bone, those computed in order on the
// calling thread: monsters, skeleton-bodied characters and player bodies, mid-blend, turning their heads.
#include "core/WorkerPool.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ViewMessages.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zq::test
{
namespace
{

// Each catalog row below points at this file, and the graphics' setup callback writes the kit
// monster there, so both places must use the same path.
constexpr const char* kMonsterPath = "Monster/KitMonster.bmd";

TEST(CharacterPoseThreadTest, PosesOnTwoWorkersEqualThoseInOrder)
{
    // The callback fills the data root it is handed: the demo bodies first, then one kit monster.
    // Players and skeleton characters need the former, the category 0 rows the latter.
    DummyGraphics g{[](const std::filesystem::path& root)
                    {
                        demodata::writeDemoBodies(root);
                        writeFile(root / kMonsterPath, testkit::bmdFile(testkit::bmdBody(testkit::kitMonster()), 10));
                    }};
    ModelLibrary library(*g.data, *g.cache);
    PlayerModels models(&library, *g.cache, nullptr);
    WorldCharacters characters(&library, &models, nullptr, g.cache.get());
    // Fixed seeds here and for the engine below keep the poses the same from run to run, so a
    // mismatch can be reproduced.
    characters.rng.seed(3);
    World world;
    PathFinder finder;
    // One byte for each cell of a 256 by 256 map, all zero.
    const std::vector<std::uint8_t> grid(65536, 0);
    std::mt19937 engine(17);

    // A category 3 character every third (the player skeleton, its head turned), a player every fifth.
    for (int i = 0; i < 40; ++i)
    {
        CharacterModelInfo row;
        row.kind = i % 3 == 0 ? 3 : 0;
        row.monsterIndex = i % 7;
        row.path = kMonsterPath;
        row.textureFolder = "Monster/";
        // The lambda holds its own copy of the row, because the catalog keeps the lambda after
        // this iteration's row is gone. Each round replaces the catalog before the next add.
        characters.catalog = [row](int, const ClientInfo&, int) { return row; };
        ViewportEntry entry;
        // Players come at i = 0, 5, 10 and so on, eight of the forty. Ids start at 1, one above
        // the index.
        entry.kind = i % 5 == 0 ? kViewportPlayer : kViewportMonster;
        entry.id = static_cast<std::uint16_t>(i + 1);
        entry.type = 5;
        entry.x = static_cast<std::uint8_t>(10 + i);
        entry.y = 20;
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.direction = static_cast<std::uint8_t>(1 + i % 8);
        if (entry.kind == kViewportPlayer)
        {
            entry.name = "Someone";
            entry.look = {
                static_cast<std::uint8_t>((i % 4) << 5), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
        }
        characters.add(world, entry, finder, grid);
        WorldCharacter& character = *characters.find(entry.id);
        character.tilt = static_cast<float>(i);
        // The y values differ for every i, 0 to 2 against -5, so each character is given two
        // distinct head angles.
        character.look.previous = {static_cast<float>(i % 5), static_cast<float>(i % 3), 0.0f};
        character.look.current = {static_cast<float>(i % 4) * 3.0f, -5.0f, 0.0f};
        if (character.body)
        {
            // Actions 35 to 40 for players and 15 to 24 for skeleton characters spread the poses,
            // so that results swapped between two characters would show up.
            character.body->playTimedAction(35 + i % 6, 10.0f, 0.0f);
        }
        else if (character.category() == 3)
        {
            character.animation.play(models.body()->skeleton, 15 + i % 10, false);
        }
    }
    for (int step = 0; step < 3; ++step)
    {
        characters.tick(world, finder, grid);
        characters.animate(0.013f, engine);
    }

    std::vector<Matrix3x4> buffer;
    // Runs one whole frame and returns copies of the poses, so the second draw cannot overwrite
    // the results of the first. No tick or animate comes between the two calls, so both start from
    // the same animation state.
    const auto drawAll = [&](WorkerPool* pool)
    {
        for (const auto& character : characters.characters)
        {
            character->pose.clear(); // each draw must compute them anew
        }
        g.renderer->beginFrame();
        characters.draw(*g.renderer, *g.body, world, 0.35f, 0.6f, 0.04f, 1234.0f, true, true, {}, buffer, 7, nullptr,
                        nullptr, pool);
        std::vector<std::vector<Matrix3x4>> poses;
        for (const auto& character : characters.characters)
        {
            // A player's pose lives in its body, any other character's in the character itself.
            poses.push_back(character->body ? character->body->drawPose() : character->pose);
        }
        return poses;
    };
    const std::vector<std::vector<Matrix3x4>> inOrder = drawAll(nullptr);
    // Read before the second draw, because that one fills the same renderer again.
    const std::size_t itemsInOrder = g.renderer->items().size();
    WorkerPool pool(2);
    const std::vector<std::vector<Matrix3x4>> onWorkers = drawAll(&pool);
    // All forty must be in the draw list; a character left out of it would make the comparison
    // below mean less.
    ASSERT_EQ(characters.drawList.size(), 40u);
    ASSERT_EQ(onWorkers.size(), inOrder.size());
    for (std::size_t i = 0; i < inOrder.size(); ++i)
    {
        // Two empty poses are equal, so without this check a pose that was never computed would
        // pass.
        ASSERT_FALSE(inOrder[i].empty()) << i;
        EXPECT_EQ(onWorkers[i], inOrder[i]) << "character " << i;
    }
    // The pool may change where poses are computed but not how many items reach the renderer.
    EXPECT_EQ(g.renderer->items().size(), itemsInOrder);
}

} // namespace
} // namespace zq::test
