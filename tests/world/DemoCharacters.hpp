// The characters of the world over the demo Data's kit player body and kit monsters, with an empty world, a path
// finder and an open grid: what the character tick tests start from.
#pragma once

#include "graphics/ModelLibrary.hpp"
#include "net/ViewMessages.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zq::test
{

class DemoCharactersTest : public ::testing::Test
{
protected:
    DemoCharactersTest() { characters.rng.seed(11); }

    /// A monster of the type standing at cell (x, y), facing +x (heading 90).
    static ViewportEntry monster(std::uint16_t id, int type, int x = 20, int y = 20)
    {
        ViewportEntry entry;
        entry.kind = kViewportMonster;
        entry.id = id;
        entry.type = type;
        entry.x = static_cast<std::uint8_t>(x);
        entry.y = static_cast<std::uint8_t>(y);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.direction = 3;
        return entry;
    }

    DummyGraphics g{[](const std::filesystem::path& root)
                    {
                        demodata::writeDemoBodies(root);
                        demodata::writeDemoMonsters(root);
                    }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    WorldCharacters characters{&library, &models, nullptr, g.cache.get()};
    World world;
    PathFinder finder;
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(65536, 0);
};

} // namespace zq::test
