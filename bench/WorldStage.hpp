// The world scene on the software GL driver for the benchmarks: every service of the application on a hidden
// window, a scene on the demo map with the hero placed, monsters around him (the demo world's own kinds with what
// they hold, or the test kit's red post), and one application frame (a step of simulation, prepare, the pass with
// render, present, the frame-latency wait).
#pragma once

#include "app/core/FrameInfo.hpp"
#include "net/ViewMessages.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/KitMonster.hpp"
#include "tests/support/SceneServicesStage.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/WorldRules.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::bench
{

/// The folder of the stage's Data: named after the program and the process, so that runs at the same time (of
/// several developers on one machine) do not write over each other's.
inline std::filesystem::path worldStageRoot(const std::string& name)
{
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

/// What the placed monsters are.
enum class StageMonsters
{
    demo, ///< the demo world's monster kinds, drawn from its Data with what they hold
    kit,  ///< every one the test kit's red post (12 triangles, 20 bones) in place of the Data's first monster
};

/// The demo Data, with the kit post for StageMonsters::kit, in a fresh temporary folder (worldStageRoot).
inline std::filesystem::path worldStageData(const std::string& name, StageMonsters monsters)
{
    const std::filesystem::path root = worldStageRoot(name);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    demodata::writeDemoData(root / "Data");
    if (monsters == StageMonsters::kit)
    {
        test::writeKitMonster(root / "Data", 20);
    }
    return root / "Data";
}

/// The monster types of the demo world's spawns in their order, the NPCs left out: placing them in turn gives
/// the mix its areas have.
inline std::vector<std::uint16_t> demoMonsterMix()
{
    std::vector<std::uint16_t> types;
    for (const testserver::rules::MonsterSpawn& spawn : testserver::rules::monsterSpawns())
    {
        const testserver::rules::MonsterKind* kind = testserver::rules::monsterKind(spawn.type);
        if (kind != nullptr && !kind->npc)
        {
            types.push_back(spawn.type);
        }
    }
    return types;
}

/// Workers as the program would make them on the cores this process may run on (taskset counts).
inline int stageWorkerCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores - 1, 0, 7);
}

struct WorldStage : test::SceneServicesStage
{
    /// The world samplers take `anisotropy`; the game's on this context (0) by default.
    WorldStage(const std::string& name, int width, int height, int anisotropy = 0,
               StageMonsters monsters = StageMonsters::demo)
        : SceneServicesStage(worldStageData(name, monsters), {.title = name,
                                                              .machine = "bench",
                                                              .width = width,
                                                              .height = height,
                                                              .realGraphics = true,
                                                              .workers = stageWorkerCount(),
                                                              .anisotropy = anisotropy}),
          monsterTypes(monsters == StageMonsters::kit ? std::vector<std::uint16_t>{1} : demoMonsterMix())
    {
        CharacterListEntry hero;
        hero.name = "Bench";
        hero.level = 50;
        WorldSceneSeams seams;
        seams.seed = 11;
        seams.localTime = []
        {
            std::tm noon{};
            noon.tm_hour = 12;
            return noon;
        };
        scene = std::make_unique<WorldScene>(services, hero, std::move(seams));
        std::optional<World> world = World::load(data, models, textures, 0);
        if (world)
        {
            scene->adoptWorld(std::move(*world));
            scene->refreshSkyColour();
            if (monsters == StageMonsters::kit)
            {
                scene->characters.catalog = test::kitMonsterCatalog();
            }
        }
        frame.width = static_cast<std::uint32_t>(width);
        frame.height = static_cast<std::uint32_t>(height);
        frame.step = 1.0f / 75.0f;
        frame.alpha = 0.5f;
        frame.mouseX = static_cast<float>(width) / 2.0f;
        frame.mouseY = static_cast<float>(height) * 0.4f;
    }

    ~WorldStage()
    {
        scene.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder.parent_path(), ec);
    }

    WorldStage(const WorldStage&) = delete;
    WorldStage& operator=(const WorldStage&) = delete;

    bool loaded() const { return scene->world.has_value(); }

    /// The hero at a cell with `monsters` monsters around him, in rows of ten, `spacing` cells apart (ids from
    /// 1000), their types taken in turn from monsterTypes; the monsters of an earlier placing leave first.
    void placeHero(int cellX, int cellY, int monsters, int spacing = 1)
    {
        for (std::uint16_t id = 1000; id < 1000 + placed; ++id)
        {
            scene->characters.remove(id);
        }
        placed = 0;
        scene->heroMovement.place(CharacterMovement::groundOf(*scene->world), cellX, cellY, 0.0f);
        for (int i = 0; i < monsters; ++i)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = static_cast<std::uint16_t>(1000 + i);
            const int x = cellX + (i % 10 - 5) * spacing;
            const int y = cellY + (i / 10 - 5) * spacing;
            entry.x = entry.targetX = static_cast<std::uint8_t>(std::clamp(x, 0, 255));
            entry.y = entry.targetY = static_cast<std::uint8_t>(std::clamp(y, 0, 255));
            entry.type = monsterTypes[static_cast<std::size_t>(i) % monsterTypes.size()];
            scene->characters.add(*scene->world, entry, scene->pathFinder, scene->attributeCopy);
            ++placed;
        }
    }

    /// One frame as the main loop runs it, without the waits of the frame limiter.
    void drawFrame()
    {
        scene->simulate(frame.step);
        scene->prepare(frame);
        context.beginPass(device->swapchain(), scene->clearColor());
        scene->render(frame);
        context.endPass();
        device->present();
        device->waitForFrameLatency();
    }

    /// A frame that draws nothing: the pass with its clears, present and the frame-latency wait.
    void drawEmptyFrame()
    {
        context.beginPass(device->swapchain(), scene->clearColor());
        context.endPass();
        device->present();
        device->waitForFrameLatency();
    }

    std::vector<std::uint16_t> monsterTypes; ///< placeHero's types, in turn
    std::unique_ptr<WorldScene> scene;       ///< made after, and so gone before, every service
    FrameInfo frame;
    int placed = 0;
};

} // namespace zq::bench
