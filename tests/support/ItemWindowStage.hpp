// What the item windows' frame tests draw with, over a frame kit whose Data folder is open: the folder's models, a
// model renderer with its body drawer, the game tables, the player models and an inventory window over them.
#pragma once

#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/InventoryWindow.hpp"
#include "world/PlayerModels.hpp"

#include <functional>

namespace zq::test
{

/// Game tables whose item 0 is the kit sword, "Kris" of 1 x 3 cells, then what `fill` adds.
inline testkit::GameTablesBuilder kitSwordTables(const std::function<void(testkit::GameTablesBuilder&)>& fill)
{
    testkit::GameTablesBuilder tables;
    tables.item(0, testkit::itemDefinition("Kris", 1, 3));
    if (fill)
    {
        fill(tables);
    }
    return tables;
}

/// The windows view the tables as they stand when the stage is made: `fill` adds the test's rows first.
struct ItemWindowStage
{
    explicit ItemWindowStage(FrameKit& kit, const std::function<void(testkit::GameTablesBuilder&)>& fill = {})
        : library(kit.data(), kit.textures()), body(renderer, kit.textures()), tables(kitSwordTables(fill)),
          players(&library, kit.textures(), &tables.gameData()),
          inventory(kit.textures(), tables.gameData(), players, library)
    {
    }

    const GameData& gameData() const { return tables.gameData(); }

    ModelLibrary library;
    ModelRenderer renderer;
    BodyRenderer body;
    testkit::GameTablesBuilder tables;
    PlayerModels players;
    InventoryWindow inventory;
};

} // namespace zq::test
