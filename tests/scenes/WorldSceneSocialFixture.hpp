// A world scene on the demo map with the hero (own id 7) standing at (125, 127), players put around it, social
// events injected through the session, and the request frames and chat lines it produced.
#pragma once

#include "core/Input.hpp"
#include "net/ActionRequests.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/testkit/TableBuilders.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zq::test
{

inline constexpr std::uint16_t kOwnId = 7;
inline constexpr int kHeroX = 125;
inline constexpr int kHeroY = 127;

/// A heading whose direction code is `direction` (0..7).
inline float headingOf(int direction)
{
    for (int degrees = 0; degrees < 360; ++degrees)
    {
        if (angleToDirection(static_cast<float>(degrees)) == direction)
        {
            return static_cast<float>(degrees);
        }
    }
    return 0.0f;
}

struct SocialScene
{
    /// `settingsFolder`: where the scene keeps "Macro.txt"; a folder beside the demo Data when empty. Without
    /// `enterWorld` the scene stays on its loading screen, the server not having put the hero into the world yet.
    explicit SocialScene(std::filesystem::path settingsFolder = {}, bool enterWorld = true)
    {
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        // Beside the demo Data folder, which lives in the first test's scratch folder (a second scratchFolder call
        // in that test would empty it); emptied for each scene, since the cases of a program share one process.
        folder = settingsFolder.empty() ? demoDataFolder().parent_path() / "settings" : settingsFolder;
        if (settingsFolder.empty())
        {
            std::filesystem::remove_all(folder);
        }
        std::filesystem::create_directories(folder);
        WorldSceneSeams seams;
        seams.seed = 7;
        seams.localTime = noon;
        seams.eventClock = [] { return std::uint64_t{0}; };
        seams.settingsFolder = folder.string() + "/";
        scene = std::make_unique<WorldScene>(kit->services, SceneKit::hero(), std::move(seams));
        if (!enterWorld)
        {
            kit->session.takeRecordedRequests();
            return;
        }
        SessionEvent enter(SessionEventKind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = kHeroX;
        enter.heroInfo.y = kHeroY;
        enter.heroInfo.money = 600;
        kit->session.pushEvent(std::move(enter));
        scene->handleSessionEvents();
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        EXPECT_TRUE(scene->mapLoaded());
        scene->testState().heroMovement.heading = headingOf(0);
        kit->session.takeRecordedRequests();
        kit->audio.takeRecorded();
    }

    void setLevel(int level)
    {
        HeroStats stats = kit->session.heroStats();
        stats.level = static_cast<std::uint16_t>(level);
        SessionTestAccess::setHeroStats(kit->session, stats);
    }

    /// A visible player with a body at the cell, facing `direction`.
    WorldCharacter& addPlayer(std::uint16_t id, int x, int y, int direction, const std::string& name = {})
    {
        ViewportEntry entry;
        entry.kind = kViewportPlayer;
        entry.id = id;
        entry.x = static_cast<std::uint8_t>(x);
        entry.y = static_cast<std::uint8_t>(y);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.name = name.empty() ? "Other" + std::to_string(id) : name;
        SessionEvent event(SessionEventKind::CharactersInView, 0, {});
        event.viewport = {entry};
        deliver(std::move(event));
        WorldCharacter* character = scene->testState().characters.find(id);
        EXPECT_NE(character, nullptr);
        EXPECT_NE(character->body, nullptr);
        character->visible = true;
        character->movement.heading = headingOf(direction);
        return *character;
    }

    void deliver(SessionEvent event)
    {
        kit->session.pushEvent(std::move(event));
        scene->handleSessionEvents();
    }

    void social(SocialEvent record)
    {
        SessionEvent event(SessionEventKind::SocialEvent, 0, {});
        event.social = std::move(record);
        deliver(std::move(event));
    }

    /// The request frames (plain, before the cipher) sent since the last call.
    std::vector<std::vector<std::uint8_t>> sent()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (ServerSession::RecordedRequest& request : kit->session.takeRecordedRequests())
        {
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    std::vector<std::string> sounds()
    {
        std::vector<std::string> paths;
        for (const Audio::SoundRequest& request : kit->audio.takeRecorded())
        {
            paths.push_back(request.path);
        }
        return paths;
    }

    /// The newest chat line; an empty one, and a failure, when the chat holds none.
    const ChatLine& lastLine() const
    {
        static const ChatLine none;
        if (scene->testState().chatWindow.log.lines.empty())
        {
            ADD_FAILURE() << "the chat holds no line";
            return none;
        }
        return scene->testState().chatWindow.log.lines.front();
    }
    /// The newest chat line's serial; 0 while the chat holds none.
    std::int64_t newestSerial() const
    {
        return scene->testState().chatWindow.log.lines.empty() ? 0
                                                               : scene->testState().chatWindow.log.lines.front().serial;
    }
    std::size_t lineCount() const { return scene->testState().chatWindow.log.lines.size(); }
    const std::string& text(int id) const { return kit->gameData.text(id); }

    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
    std::filesystem::path folder;
};

inline SocialEvent socialRecord(SocialEventKind kind, std::uint8_t value = 0)
{
    SocialEvent record;
    record.kind = kind;
    record.value = value;
    return record;
}

inline Input keysHeld(std::initializer_list<std::size_t> scancodes)
{
    Input input;
    for (const std::size_t code : scancodes)
    {
        input.held[code] = true;
        input.pressed[code] = true;
    }
    return input;
}

} // namespace zq::test
