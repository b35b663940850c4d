// The world scene on the software GL driver for the benchmarks: every service of the application on a hidden
// window, a scene on the demo map with the hero placed, monsters around him (the demo world's own kinds with what
// they hold, or the test kit's red post), and one application frame (a step of simulation, prepare, the pass with
// render, present, the frame-latency wait).
#pragma once

#include "core/FrameInfo.hpp"
#include "net/ViewMessages.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/KitMonster.hpp"
#include "tests/support/SceneServicesStage.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/WorldRules.hpp"
#include "world/ViewHelpers.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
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
                scene->testState().characters.catalog = test::kitMonsterCatalog();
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

    bool loaded() const { return scene->testState().world.has_value(); }

    /// The hero at a cell with `monsters` monsters around him, in rows of ten, `spacing` cells apart (ids from
    /// 1000), their types taken in turn from monsterTypes; the monsters of an earlier placing leave first. A cell
    /// off the map is clamped onto its border, where several may share one. With `allInView`, the camera at the
    /// hero (one frame drawn), each monster stands on a cell of its own whose centre on the ground lies inside the
    /// view: those whose cell in the rows lies off the map, out of view or is taken move to free cells in view,
    /// those midway between the rows' cells (2 apart) nearest the hero first (the view holds about 300 cells at the
    /// hero, too few for 100 cells 2 apart).
    void placeHero(int cellX, int cellY, int monsters, int spacing = 1, bool allInView = false)
    {
        for (std::uint16_t id = 1000; id < 1000 + placed; ++id)
        {
            scene->testState().characters.remove(id);
        }
        placed = 0;
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), cellX, cellY,
                                              0.0f);
        std::vector<std::pair<int, int>> cells;
        for (int i = 0; i < monsters; ++i)
        {
            cells.emplace_back(cellX + (i % 10 - 5) * spacing, cellY + (i / 10 - 5) * spacing);
        }
        if (allInView && monsters > 0)
        {
            drawFrame(); // the camera at the hero
            moveIntoView(cells, cellX, cellY);
        }
        for (int i = 0; i < monsters; ++i)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = static_cast<std::uint16_t>(1000 + i);
            const auto [x, y] = cells[static_cast<std::size_t>(i)];
            entry.x = entry.targetX = static_cast<std::uint8_t>(std::clamp(x, 0, 255));
            entry.y = entry.targetY = static_cast<std::uint8_t>(std::clamp(y, 0, 255));
            entry.type = monsterTypes[static_cast<std::size_t>(i) % monsterTypes.size()];
            scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                              scene->testState().attributeCopy);
            ++placed;
        }
    }

    /// Whether the centre of the cell on the ground lies inside the scene's view of this frame.
    bool cellInView(int x, int y) const
    {
        if (x < 0 || x > 255 || y < 0 || y > 255)
        {
            return false;
        }
        const RenderView view = scene->camera(frame);
        const float px = (static_cast<float>(x) + 0.5f) * 100.0f;
        const float py = (static_cast<float>(y) + 0.5f) * 100.0f;
        return sphereInFrustum(frustumPlanes(multiply(view.projection, view.view)),
                               Vec3{px, py, scene->testState().world->heightAt(px, py)}, 0.0f);
    }

    /// placeHero's move of the cells that are off the map, out of view or taken (see there).
    void moveIntoView(std::vector<std::pair<int, int>>& cells, int cellX, int cellY)
    {
        std::vector<std::pair<int, int>> free;
        for (int dy = -40; dy <= 40; ++dy)
        {
            for (int dx = -40; dx <= 40; ++dx)
            {
                free.emplace_back(cellX + dx, cellY + dy);
            }
        }
        // The cells midway between the rows' own first, so that the moved ones spread over the view, not crowd
        // around the hero; the nearest of each first.
        const auto key = [cellX, cellY](const std::pair<int, int>& c)
        {
            const int dx = c.first - cellX;
            const int dy = c.second - cellY;
            return std::pair<bool, int>{dx % 2 == 0 || dy % 2 == 0, dx * dx + dy * dy};
        };
        std::stable_sort(free.begin(), free.end(), [&key](const auto& a, const auto& b) { return key(a) < key(b); });
        std::erase_if(free, [this](const std::pair<int, int>& c) { return !cellInView(c.first, c.second); });
        std::vector<std::size_t> moving;
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            const auto at = std::find(free.begin(), free.end(), cells[i]);
            if (at == free.end())
            {
                moving.push_back(i);
            }
            else
            {
                free.erase(at);
            }
        }
        for (const std::size_t i : moving)
        {
            if (free.empty())
            {
                break;
            }
            cells[i] = free.front();
            free.erase(free.begin());
        }
    }

    /// How many of the placed monsters the last frame drew (whose sphere the game's test finds in view).
    int placedDrawn() const
    {
        int count = 0;
        for (std::uint16_t id = 1000; id < 1000 + placed; ++id)
        {
            const WorldCharacter* character = scene->testState().characters.find(id);
            count += character != nullptr && character->visible ? 1 : 0;
        }
        return count;
    }

    /// How many of the placed monsters stand on a cell whose centre on the ground lies in view.
    int placedInView() const
    {
        int count = 0;
        for (std::uint16_t id = 1000; id < 1000 + placed; ++id)
        {
            const WorldCharacter* character = scene->testState().characters.find(id);
            count +=
                character != nullptr && cellInView(character->movement.targetCellX, character->movement.targetCellY)
                    ? 1
                    : 0;
        }
        return count;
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
