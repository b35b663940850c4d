// The inventory window's frame on the recording backend with a full bag and all equipment: the panel, the 76
// item models with their poses and passes, the quick-use items, and the overlay with a tooltip.
#include "core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "windows/InventoryWindow.hpp"
#include "world/PlayerModels.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace
{

void BM_InventoryFrame(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-inventory-bench";
    std::filesystem::create_directories(folder / "Item");
    const std::vector<std::uint8_t> sword = zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword(3)), 10);
    std::ofstream(folder / "Item/Sword01.bmd", std::ios::binary)
        .write(reinterpret_cast<const char*>(sword.data()), static_cast<std::streamsize>(sword.size()));
    const zq::DataFolder data(folder);
    zq::TextureCache textures(data);
    zq::ModelLibrary library(data, textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    canvas.beginFrame(1280, 960);

    zq::testkit::GameTablesBuilder tables;
    tables.item(0, zq::testkit::itemDefinition("Kris", 1, 1));
    tables.item(448, zq::testkit::itemDefinition("Apple", 1, 1));
    zq::PlayerModels players(&library, textures, &tables.gameData());
    zq::InventoryWindow window(textures, tables.gameData(), players, library);
    window.isOpen = true;
    for (int slot = 0; slot < zq::Inventory::kSlotCount; ++slot)
    {
        // Every fourth bag item a stack of apples, so that counts and quick use have work too.
        const bool apple = slot >= zq::Inventory::kFirstBagSlot && slot % 4 == 0;
        window.setSlot(slot, zq::testkit::packItem({apple ? 448 : 0, slot % 16, apple ? 12 : 20, slot % 3}));
    }
    const zq::Vec2 mouse{470.0f, 210.0f}; // over the first bag item: hovered and with its tooltip
    float timeMs = 0.0f;
    for (auto _ : state)
    {
        canvas.beginFrame(1280, 960);
        renderer.beginFrame();
        window.prepare(canvas, mouse);
        window.prepareItems(renderer, body, mouse, timeMs);
        window.prepareHotkeyItems(renderer, body, mouse, timeMs);
        window.prepareOverlay(canvas, mouse);
        benchmark::DoNotOptimize(renderer.items().data());
        timeMs += 16.0f;
    }
    state.counters["meshDraws"] = static_cast<double>(renderer.items().size());
    state.counters["palette"] = static_cast<double>(renderer.paletteTexelCount());
}
BENCHMARK(BM_InventoryFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
