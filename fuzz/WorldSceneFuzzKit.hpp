// The services of a scene over the demo Data folder for the fuzz targets that drive one: built once per process,
// on the recording graphics backend, with the session and the audio recording. Targets keep their scene across
// runs and call endInput after each, so that nothing a run recorded outlives it.
#pragma once

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "fuzz/FuzzInput.hpp"
#include "graphics/UiCanvas.hpp"
#include "graphics/gpu/Gpu.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneChat.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/SceneServicesStage.hpp"
#include "world/World.hpp"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

namespace zq::fuzzkit
{

/// An empty temporary folder `name`-<process id> for the files a scene saves (settings, macros), removed when the
/// process ends, so that runs of the same target side by side do not share it.
inline std::filesystem::path scratchFolder(const std::string& name)
{
    static std::filesystem::path root;
    root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
    return root;
}

/// Sets a member of a kept scene back to its value in a scene that no run has touched. Members that hold
/// references cannot be assigned, so those are built again in place as copies.
template <typename T> void restore(T& member, const T& pristine)
{
    if constexpr (std::is_copy_assignable_v<T>)
    {
        member = pristine;
    }
    else
    {
        std::destroy_at(&member);
        std::construct_at(&member, pristine);
    }
}

/// What item, social and chat events, item and window input and the hero's walks change in a world scene kept
/// across runs, as it was before the first run: the hero's place, the chat, the macros, the inventory, the ground
/// items, the message boxes and the party, guild and trade windows. `reset` sets it back after each run and
/// drops the characters around; bounded per-tick state (particles, effects, clocks) stays.
struct WorldSceneSnapshot
{
    explicit WorldSceneSnapshot(const zq::WorldScene& scene)
        : heroMovement(scene.testState().heroMovement), orderDelay(scene.testState().orderDelay),
          chatWindow(scene.testState().chatWindow), chatInput(scene.testState().chatInput),
          noticeBoard(scene.testState().noticeBoard), balloons(scene.testState().balloons),
          chatFloodGuard(scene.testState().chatLine->floodGuard), lastChatLine(scene.testState().chatLine->lastLine),
          whisperRefusal(scene.testState().chatLine->whisperRefusal),
          macroCooldown(scene.testState().chatMacros->cooldown), macroTexts(scene.testState().chatMacros->texts),
          inventory(scene.testState().inventory), groundItems(scene.testState().groundItems),
          pickUpRequest(scene.testState().groundItemState->pickUpRequest),
          hoveredItemId(scene.testState().groundItemState->hoveredItemId),
          altToggle(scene.testState().groundItemState->altToggle),
          groundItemHovered(scene.testState().groundItemHovered),
          pickUpPending(scene.testState().heroOrders->pickUpPending),
          pendingPickUp(scene.testState().heroOrders->pickUp), selectedCharacter(scene.testState().selectedCharacter),
          characterSelected(scene.testState().characterSelected), messageBox(scene.testState().messageBox),
          itemMessageBox(scene.testState().chaosMix->itemBox), partyWindow(scene.testState().partyWindow),
          guildWindow(scene.testState().guildWindow), tradeWindow(scene.testState().tradeWindow->window),
          socialBoxes(scene.testState().socialFlows->boxes), guildRegistry(scene.testState().guildRegistry),
          socialWindows(scene.testState().socialFlows->windows), tradeFlow(scene.testState().socialFlows->trade),
          recentWhisperers(scene.testState().chatLine->recentWhisperers)
    {
    }

    void reset(zq::WorldScene& scene) const
    {
        scene.testState().characters.clear();
        scene.testState().eventQueue->appearances.clear();
        scene.testState().eventQueue->appearanceRecords = 0;
        scene.testState().spawnRequests.clear();
        scene.testState().pendingSounds.clear();
        scene.testState().groundItemState->sparkles.clear();
        restore(scene.testState().heroMovement, heroMovement);
        scene.testState().orderDelay = orderDelay;
        restore(scene.testState().chatWindow, chatWindow);
        restore(scene.testState().chatInput, chatInput);
        restore(scene.testState().noticeBoard, noticeBoard);
        restore(scene.testState().balloons, balloons);
        scene.testState().chatLine->floodGuard = chatFloodGuard;
        scene.testState().chatLine->lastLine = lastChatLine;
        scene.testState().chatLine->whisperRefusal = whisperRefusal;
        scene.testState().chatMacros->cooldown = macroCooldown;
        scene.testState().chatMacros->texts = macroTexts;
        restore(scene.testState().inventory, inventory);
        restore(scene.testState().groundItems, groundItems);
        scene.testState().groundItemState->pickUpRequest = pickUpRequest;
        scene.testState().groundItemState->hoveredItemId = hoveredItemId;
        scene.testState().groundItemState->altToggle = altToggle;
        scene.testState().groundItemHovered = groundItemHovered;
        scene.testState().heroOrders->pickUpPending = pickUpPending;
        scene.testState().heroOrders->pickUp = pendingPickUp;
        scene.testState().selectedCharacter = selectedCharacter;
        scene.testState().characterSelected = characterSelected;
        restore(scene.testState().messageBox, messageBox);
        restore(scene.testState().chaosMix->itemBox, itemMessageBox);
        restore(scene.testState().partyWindow, partyWindow);
        restore(scene.testState().guildWindow, guildWindow);
        restore(scene.testState().tradeWindow->window, tradeWindow);
        restore(scene.testState().socialFlows->boxes, socialBoxes);
        restore(scene.testState().guildRegistry, guildRegistry);
        restore(scene.testState().socialFlows->windows, socialWindows);
        restore(scene.testState().socialFlows->trade, tradeFlow);
        restore(scene.testState().chatLine->recentWhisperers, recentWhisperers);
        scene.testState().socialFlows->guildMarks =
            zq::GuildMarkCache(); // its pictures follow the registry set back above
        // The occupied cells follow the hero's place and the characters.
        scene.refreshAttributeCopy();
    }

    zq::CharacterMovement heroMovement;
    std::int32_t orderDelay;
    zq::ChatWindow chatWindow;
    zq::ChatInput chatInput;
    zq::NoticeBoard noticeBoard;
    zq::ChatBalloons balloons;
    std::int32_t chatFloodGuard;
    std::string lastChatLine;
    bool whisperRefusal;
    std::int32_t macroCooldown;
    zq::MacroTexts macroTexts;
    zq::InventoryWindow inventory;
    zq::GroundItems groundItems;
    std::optional<std::uint16_t> pickUpRequest;
    std::uint16_t hoveredItemId;
    bool altToggle;
    bool groundItemHovered;
    bool pickUpPending;
    std::uint16_t pendingPickUp;
    std::uint16_t selectedCharacter;
    bool characterSelected;
    zq::MessageBox messageBox;
    zq::ItemMessageBox itemMessageBox;
    zq::PartyWindow partyWindow;
    zq::GuildWindow guildWindow;
    zq::TradeWindow tradeWindow;
    zq::SocialBoxes socialBoxes;
    zq::GuildRegistry guildRegistry;
    zq::SocialWindows socialWindows;
    zq::TradeFlow tradeFlow;
    zq::RecentWhisperers recentWhisperers;
};

/// Whether the environment loads the demo map 0 for its scenes.
enum class DemoWorld
{
    Load,
    None,
};

/// Every service a scene is built with, over the demo Data folder the build wrote (read only: nothing a scene
/// does writes into Data, and writing it here cost more than a target's share of the fuzzing time), recording the
/// session's requests and the sounds, and the demo map 0 loaded once.
struct WorldSceneEnvironment : zq::test::SceneServicesStage
{
    explicit WorldSceneEnvironment(const std::string& name, DemoWorld world = DemoWorld::Load)
        : SceneServicesStage(zq::test::builtDemoData(), {.title = name}), scratch(scratchFolder(name))
    {
        session.setRequestRecording(true);
        audio.setRecording(true);
        if (world == DemoWorld::None)
        {
            return;
        }
        std::optional<zq::World> loaded = zq::World::load(data, models, textures, 0);
        if (!loaded)
        {
            std::abort();
        }
        demoWorld = std::move(*loaded);
    }

    /// Drops what a run left in the services: the recorded draw calls, the sounds still playing or recorded, the
    /// session's requests and events. Growth kept from one run to the next makes libFuzzer scan the whole heap
    /// for leaks after that run, which costs far more than the run.
    void endInput()
    {
        zq::gpu::clearDummyCalls();
        audio.stopAll();
        audio.takeRecorded();
        session.takeRecordedRequests();
        session.takeEvents();
    }

    std::filesystem::path scratch; ///< where the scenes save their settings
    zq::World demoWorld;
};

/// The target's environment: built on the first call, with the first call's name, and kept until the process ends.
inline WorldSceneEnvironment& environment(const std::string& name, DemoWorld world = DemoWorld::Load)
{
    static WorldSceneEnvironment* env = new WorldSceneEnvironment(name, world);
    return *env;
}

/// Gives the scene the demo map, with the hero at cell (125, 127).
inline void adoptDemoMap(WorldSceneEnvironment& env, WorldScene& scene)
{
    scene.adoptWorld(World(env.demoWorld));
    scene.testState().heroMovement.place(CharacterMovement::groundOf(*scene.testState().world), 125, 127, 0.0f);
}

/// A world scene of the hero "Fuzzer" (at `level` when given) over the environment's services, with the demo map
/// or without a map.
inline std::unique_ptr<WorldScene> newWorldScene(WorldSceneEnvironment& env, WorldSceneSeams seams,
                                                 std::optional<int> level, bool withMap = false)
{
    CharacterListEntry hero;
    hero.name = "Fuzzer";
    if (level)
    {
        hero.level = *level;
    }
    auto scene = std::make_unique<WorldScene>(env.services, hero, std::move(seams));
    if (withMap)
    {
        adoptDemoMap(env, *scene);
    }
    return scene;
}

/// A 640 x 480 frame of one fixed step, at `alpha` between the last two steps.
inline FrameInfo sceneFrame(float alpha)
{
    FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    frame.step = 1.0f / 75.0f;
    frame.alpha = alpha;
    return frame;
}

/// A frame at a random alpha with the mouse anywhere on the window or a little beyond it.
inline FrameInfo randomFrame(FuzzedDataProvider& in)
{
    FrameInfo frame = sceneFrame(in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f));
    frame.mouseX = in.ConsumeFloatingPointInRange<float>(-20.0f, 660.0f);
    frame.mouseY = in.ConsumeFloatingPointInRange<float>(-20.0f, 500.0f);
    return frame;
}

/// One whole frame of the scene, prepared and rendered in a pass, so that every upload is committed before the
/// next.
inline void renderFrame(WorldSceneEnvironment& env, WorldScene& scene, const FrameInfo& frame)
{
    scene.prepare(frame);
    gpu::Swapchain chain;
    chain.width = 640;
    chain.height = 480;
    env.context.beginPass(chain, scene.clearColor());
    scene.render(frame);
    env.context.endPass();
}

/// Whether a target sets its scenes back after each run to what they were when built.
enum class SetBack
{
    AfterEachRun,
    Never,
};

/// The two world scenes a target keeps across runs, one with a map and one without: building a scene costs far
/// more than a run. Each is built by `build` when there is none yet, and again when `stale` says the kept one no
/// longer fits its kind.
class KeptScenes
{
public:
    using Build = std::function<std::unique_ptr<WorldScene>(bool withMap)>;
    using Stale = std::function<bool(const WorldScene& scene, bool withMap)>;

    KeptScenes(Build build, SetBack setBack, Stale stale = {})
        : mBuild(std::move(build)), mStale(std::move(stale)), mSetBack(setBack)
    {
    }

    WorldScene& get(bool withMap)
    {
        const std::size_t kind = withMap ? 1 : 0;
        std::unique_ptr<WorldScene>& scene = mScenes[kind];
        if (!scene || (mStale && mStale(*scene, withMap)))
        {
            scene = mBuild(withMap);
            if (mSetBack == SetBack::AfterEachRun)
            {
                mBuilt[kind].emplace(*scene);
            }
        }
        return *scene;
    }

    /// Sets the scene of the kind back to what it was when built.
    void setBack(bool withMap)
    {
        const std::size_t kind = withMap ? 1 : 0;
        mBuilt[kind]->reset(*mScenes[kind]);
    }

private:
    Build mBuild;
    Stale mStale;
    SetBack mSetBack;
    std::unique_ptr<WorldScene> mScenes[2];
    std::optional<WorldSceneSnapshot> mBuilt[2];
};

} // namespace zq::fuzzkit
