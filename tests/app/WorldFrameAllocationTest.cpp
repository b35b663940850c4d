// The game's main loop in the world on the demo map, with monsters around the hero, a staff in his hand and
// sparks flying, under the offscreen driver: once warm, a frame (its steps with the effects, the session's
// update, input, the title, the drawing) allocates nothing on the main thread. The monsters are of every sort
// a fight shows: some swing weapons that leave trails, some glow with effects of their kind, and in turn they
// attack, cast skills at the hero and take hits, as the server tells it.
#include "app/Application.hpp"
#include "net/ServerSession.hpp"
#include "net/ViewMessages.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/TestFolders.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace
{

constexpr std::uint64_t kFrameNs = 1'000'000'000 / 75;
constexpr int kFightPeriod = 60;
constexpr int kWarmFrames = 3 * kFightPeriod;
constexpr int kCountedFrames = 300;
constexpr int kMonsters = 60;
// 1 and 5 swing weapons with trails; 4, 5 and 8 have effects of their kind; the others walk and strike plainly.
constexpr std::array<std::uint16_t, 9> kTypes{0, 1, 4, 5, 8, 11, 22, 29, 47};

zq::SessionEvent monsterAttack(std::uint16_t id, int frame)
{
    zq::SessionEvent event(zq::SessionEventKind::CharacterAction, 0, {});
    event.action = {id, static_cast<std::uint8_t>(frame % 8), 100};
    return event;
}

zq::SessionEvent monsterSkill(std::uint16_t id, std::uint16_t target, std::uint8_t skill)
{
    zq::SessionEvent event(zq::SessionEventKind::SkillCast, 0, {});
    event.skillCast = {skill, id, target, 1};
    return event;
}

zq::SessionEvent hitOn(std::uint16_t id, int frame)
{
    zq::SessionEvent event(zq::SessionEventKind::Hit, 0, {});
    event.hit.targetId = id;
    event.hit.damage = static_cast<std::uint32_t>(5 + frame % 40);
    event.hit.remainingLife = 1000;
    return event;
}

TEST(WorldFrameAllocation, warmWorldFramesAllocateNothing)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder = zq::test::scratchFolder();
    zq::test::copyDemoData(folder / "Data");

    std::uint64_t clock = 1'000'000'000'000;
    zq::ApplicationOptions options;
    options.basePath = folder.string() + "/";
    options.clock = [&clock] { return clock; };
    options.firstScene = [&clock](zq::SceneServices& services)
    {
        zq::CharacterListEntry hero;
        hero.name = "Tester";
        hero.level = 20;
        zq::WorldSceneSeams seams;
        seams.seed = 5;
        seams.localTime = []
        {
            std::tm noon{};
            noon.tm_hour = 12;
            return noon;
        };
        // The events' share of a frame on the test's clock, which stands still within a frame: the same events
        // are handled in the same frame however fast the machine is.
        seams.eventClock = [&clock] { return clock; };
        return std::make_unique<zq::WorldScene>(services, hero, std::move(seams));
    };
    // The server's welcome, in the first frame: the map loads behind the loading screen.
    int frame = 0;
    bool populated = false;
    options.sessionUpdated = [&frame, &populated, entered = false](zq::Application& app) mutable
    {
        if (!entered)
        {
            entered = true;
            zq::SessionEvent enter(zq::SessionEventKind::EnterWorld, 0, {});
            enter.heroInfo.map = 0;
            enter.heroInfo.x = 125;
            enter.heroInfo.y = 127;
            app.session().pushEvent(std::move(enter));
        }
        if (!populated)
        {
            return;
        }
        // The fight, in a pattern that repeats every kFightPeriod frames, so that what it keeps alive reaches its
        // most in the warm frames: attacks with the weapons' trails, skills cast at the hero with their effects,
        // and hits with their numbers.
        const auto id = [](int i) { return static_cast<std::uint16_t>(2000 + i % kMonsters); };
        if (frame % 10 == 0)
        {
            for (int i = frame / 10 % 3; i < kMonsters; i += 3)
            {
                app.session().pushEvent(monsterAttack(id(i), frame));
            }
        }
        if (frame % 20 == 5)
        {
            constexpr std::array<std::uint8_t, 3> kSkills{1, 3, 17};
            for (int i = 0; i < 3; ++i)
            {
                app.session().pushEvent(monsterSkill(id(frame / 20 % 3 * 7 + i * 11), app.session().objectIndex(),
                                                     kSkills[static_cast<std::size_t>(i)]));
            }
        }
        if (frame % 15 == 7)
        {
            for (int i = 0; i < 4; ++i)
            {
                app.session().pushEvent(hitOn(id(frame / 15 % 4 * 5 + i * 13), frame));
            }
        }
    };
    std::size_t before = 0;
    std::size_t allocations = 0;
    options.frameEnd = [&](zq::Application& app)
    {
        clock += kFrameNs;
        ++frame;
        auto& scene = dynamic_cast<zq::WorldScene&>(app.scene());
        if (!populated && scene.mapLoaded())
        {
            // Monsters of several kinds, melee and shooters, on the cells around the hero.
            populated = true;
            // A staff in the hand: its sparks are item effects of every step.
            scene.testState().hero->equipment.rightHand.type = 166;
            for (int i = 0; i < kMonsters; ++i)
            {
                zq::ViewportEntry entry;
                entry.kind = zq::kViewportMonster;
                entry.id = static_cast<std::uint16_t>(2000 + i);
                entry.x = entry.targetX = static_cast<std::uint8_t>(119 + i % 12);
                entry.y = entry.targetY = static_cast<std::uint8_t>(122 + i / 12 * 3);
                entry.type = kTypes[static_cast<std::size_t>(i) % kTypes.size()];
                scene.testState().characters.add(*scene.testState().world, entry, scene.testState().pathFinder,
                                                 scene.testState().attributeCopy);
            }
        }
        if (populated && frame % 6 == 0)
        {
            // Bolts of fixed lives and no offspring, so that the number alive repeats itself.
            const zq::Vec3 at = scene.heroPositionAt(1.0f) + zq::Vec3{0.0f, 0.0f, 100.0f};
            const zq::Vec3 angles{0.0f, 0.0f, static_cast<float>(frame % 360)};
            scene.testState().joints.spawn(zq::JointKind::Bolt, zq::BoltRed, at, angles, zq::JointLink{},
                                           at + zq::Vec3{0.0f, 400.0f, 0.0f}, 50.0f, scene.testState().engine);
            scene.testState().joints.spawn(zq::JointKind::Bolt, zq::BoltRed, at, angles, zq::JointLink{},
                                           at + zq::Vec3{400.0f, 0.0f, 0.0f}, 50.0f, scene.testState().engine);
            scene.testState().joints.spawn(zq::JointKind::Bolt, zq::BoltSweepSpark, at, angles, zq::JointLink{},
                                           at + zq::Vec3{300.0f, 0.0f, 0.0f}, 10.0f, scene.testState().engine);
            scene.testState().joints.spawn(zq::JointKind::Bolt, zq::BoltArc, at, at + zq::Vec3{0.0f, 0.0f, 120.0f},
                                           zq::JointLink{}, zq::Vec3{0.4f, 0.4f, 1.0f}, 20.0f,
                                           scene.testState().engine);
        }
        if (frame == kWarmFrames)
        {
            // A hit sounds one of seven at random: the first play of each decodes it once, which the warm frames
            // may not all have met, however long they ran.
            for (const char* path : {"Sound/eShortBlow1.wav", "Sound/eShortBlow2.wav", "Sound/eShortBlow3.wav",
                                     "Sound/eBlow1.wav", "Sound/eBlow2.wav", "Sound/eBlow3.wav", "Sound/eBlow4.wav"})
            {
                app.audio().play(path);
            }
            before = zq::test::allocationsOnThisThread();
        }
        if (frame == kWarmFrames + kCountedFrames)
        {
            allocations = zq::test::allocationsOnThisThread() - before;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    {
        zq::Application app(zq::platform::Role::Game, options);
        EXPECT_EQ(app.run(), 0);
        ASSERT_TRUE(populated);
        ASSERT_EQ(frame, kWarmFrames + kCountedFrames);
        const auto& scene = dynamic_cast<zq::WorldScene&>(app.scene());
        EXPECT_GT(scene.testState().characters.characters.size(), 50u);
        EXPECT_FALSE(scene.testState().joints.active.empty());
    }
    EXPECT_EQ(allocations, 0u) << "allocations on the main thread in " << kCountedFrames << " warm frames";
}

} // namespace
