// The world scene's session events, map load and map change, input routing and its answers to the
// application: events injected into a recording session over the demo Data folder.
#include "core/Constants.hpp"
#include "core/Input.hpp"
#include "data/TextIds.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ItemRequests.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "ui/MessageBox.hpp"
#include "ui/UiMouse.hpp"
#include "world/MapFiles.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;

constexpr std::uint16_t kOwnId = 7;

/// The demo Data folder with two more maps: maps 1 and 2 are copies of map 0's files in their own folders, and
/// map 2's attribute file is cut short, as a full disk leaves a copy.
const std::filesystem::path& dataWithSecondMap()
{
    static const std::filesystem::path root = []
    {
        const std::filesystem::path data = demoDataFolder();
        const MapFilePaths from = mapFilePaths(mapFolderNumber(0));
        for (const std::int32_t map : {1, 2})
        {
            const MapFilePaths to = mapFilePaths(mapFolderNumber(map));
            std::filesystem::create_directories(data / to.folder);
            for (const auto& [source, target] :
                 {std::pair{from.layers, to.layers}, std::pair{from.attributes, to.attributes},
                  std::pair{from.objects, to.objects}, std::pair{from.heights, to.heights},
                  std::pair{from.light, to.light}})
            {
                std::filesystem::copy_file(data / source, data / target,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        const std::filesystem::path cut = data / mapFilePaths(mapFolderNumber(2)).attributes;
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        return data;
    }();
    return root;
}

SessionEvent enterWorldEvent(std::uint8_t map, std::uint8_t x, std::uint8_t y)
{
    SessionEvent event(Kind::EnterWorld, 0, {});
    event.heroInfo.map = map;
    event.heroInfo.x = x;
    event.heroInfo.y = y;
    event.heroInfo.direction = 3;
    event.heroInfo.money = 500;
    event.heroInfo.byte40 = 5;
    return event;
}

ViewportEntry player(std::uint16_t id, std::uint8_t x, std::uint8_t y, std::uint8_t created = 0)
{
    ViewportEntry entry;
    entry.kind = kViewportPlayer;
    entry.id = id;
    entry.x = x;
    entry.y = y;
    entry.targetX = x;
    entry.targetY = y;
    entry.created = created;
    entry.name = "Other" + std::to_string(id);
    return entry;
}

ViewportEntry npc(std::uint16_t id, std::uint16_t type, std::uint8_t x, std::uint8_t y)
{
    ViewportEntry entry = monsterEntry(id, type, x, y);
    entry.direction = 1;
    return entry;
}

SessionEvent appear(std::vector<ViewportEntry> entries)
{
    SessionEvent event(Kind::CharactersInView, 0, {});
    event.viewport = std::move(entries);
    return event;
}

SessionEvent disappear(std::vector<std::uint16_t> ids)
{
    SessionEvent event(Kind::CharactersOutOfView, 0, {});
    event.removedIds = std::move(ids);
    return event;
}

SessionEvent walk(std::uint16_t id, std::uint8_t x, std::uint8_t y)
{
    SessionEvent event(Kind::CharacterWalk, 0, {});
    event.walk = {id, x, y, 1};
    return event;
}

bool sentMapReady(SceneKit& kit)
{
    const auto requests = kit.session.takeRecordedRequests();
    return std::any_of(requests.begin(), requests.end(),
                       [](const ServerSession::RecordedRequest& request)
                       { return request.bytes.size() >= 4 && request.bytes[2] == 0xF3 && request.bytes[3] == 0x12; });
}

int chatLinesWith(const WorldScene& scene, const std::string& text, ChatKind kind)
{
    const auto& lines = scene.testState().chatWindow.log.lines;
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text && line.kind == kind; }));
}

/// A scene whose own character id is 7, on the demo Data folder with two maps.
struct EventScene
{
    EventScene()
    {
        dataWithSecondMap();
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        scene = makeScene(*kit);
        kit->session.takeRecordedRequests();
    }

    /// Hands the events to the scene as its input step would.
    void deliver(std::vector<SessionEvent> events)
    {
        for (SessionEvent& event : events)
        {
            kit->session.pushEvent(std::move(event));
        }
        scene->handleSessionEvents();
    }

    /// The first map change: the loading screen is drawn once, the map loads in the next frame.
    void enterWorld(std::uint8_t map = 0, std::uint8_t x = 125, std::uint8_t y = 127)
    {
        deliver({});
        kit->session.pushEvent(enterWorldEvent(map, x, y));
        scene->handleSessionEvents();
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
    }

    /// One input step with the mouse at an interface point.
    void input(const Input& keys, float x = 320.0f, float y = 200.0f, bool pressed = false, bool held = false)
    {
        FrameInfo frame = kit->frame();
        frame.mouseX = x * kit->canvas.scaleX;
        frame.mouseY = y * kit->canvas.scaleY;
        frame.leftPressed = pressed ? 1 : 0;
        frame.leftHeld = held || pressed ? 1 : 0;
        scene->handleInput(keys, frame);
    }

    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

Input keyPressed(std::size_t scancode)
{
    Input input;
    input.pressed[scancode] = true;
    input.held[scancode] = true;
    return input;
}

TEST(WorldSceneEvents, theEnterWorldEventLoadsTheMapAfterTheLoadingScreenAndSendsNothing)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.deliver({enterWorldEvent(0, 125, 127)});
    EXPECT_TRUE(scene.testState().mapChangePending);
    EXPECT_FALSE(scene.mapLoaded());
    EXPECT_EQ(scene.testState().inventory.money, 500u);

    on.kit->drawFrame(scene, on.kit->frame());
    EXPECT_FALSE(scene.mapLoaded()) << "the loading screen shows for one frame first";
    on.kit->drawFrame(scene, on.kit->frame());
    ASSERT_TRUE(scene.mapLoaded());
    ASSERT_NE(scene.testState().hero, nullptr);
    EXPECT_FALSE(scene.testState().mapChangePending);
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 125);
    EXPECT_EQ(scene.testState().heroMovement.targetCellY, 127);
    EXPECT_EQ(scene.testState().pkLevel, 5);
    EXPECT_EQ(scene.testState().hero->colour, (Vec3{1, 1, 1}));
    EXPECT_EQ(scene.testState().attributeCopy[127 * 256 + 125] & 0x02, 0x02) << "the hero's cell counts as occupied";
    EXPECT_FALSE(sentMapReady(*on.kit)) << "only a teleport's own load tells the server";
}

TEST(WorldSceneEvents, characterEventsBeforeTheMapApplyInOrderAfterIt)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.deliver({appear({player(5, 120, 120), player(kOwnId, 125, 127)}), appear({player(6, 121, 121)}), disappear({5}),
                walk(kOwnId, 126, 128)});
    EXPECT_EQ(scene.testState().eventQueue->appearances.size(), 4u);

    on.enterWorld();
    EXPECT_TRUE(scene.testState().eventQueue->appearances.empty());
    EXPECT_EQ(scene.testState().characters.find(5), nullptr) << "the disappearance came after the appearance";
    EXPECT_NE(scene.testState().characters.find(6), nullptr);
    EXPECT_EQ(scene.testState().characters.find(kOwnId), nullptr) << "the hero's own record adds nothing";
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 126) << "the hero's echo moves the new body";
    EXPECT_EQ(scene.testState().heroMovement.targetCellY, 128);
}

TEST(WorldSceneEvents, aStreamOfCharacterEventsAheadOfTheMapKeepsABoundedQueue)
{
    // A server that streams walks, or full lists of characters in view, and never the hero's map: the list stops
    // at its limit (one record per event and per character listed) instead of growing with every message, and
    // what it kept still applies once the map comes.
    constexpr std::size_t kLimit = constants::kMaxEarlyCharacterRecords;
    std::vector<ViewportEntry> full;
    for (std::uint16_t id = 100; id < 100 + 255; ++id)
    {
        full.push_back(player(id, 120, 120));
    }
    const struct
    {
        SessionEvent event;
        std::size_t kept;
    } cases[] = {{walk(5, 121, 121), kLimit - 2}, {appear(full), (kLimit - 2) / 256}};
    for (const auto& [event, kept] : cases)
    {
        EventScene on;
        WorldScene& scene = *on.scene;
        // The first event takes two records: itself and the one character it lists.
        std::vector<SessionEvent> events{appear({player(5, 120, 120)})};
        events.insert(events.end(), kept + 100, event);
        on.deliver(std::move(events));
        EXPECT_EQ(scene.testState().eventQueue->appearances.size(), 1 + kept);
        EXPECT_TRUE(scene.testState().eventQueue->backlog.empty());

        on.enterWorld();
        EXPECT_TRUE(scene.testState().eventQueue->appearances.empty());
        EXPECT_NE(scene.testState().characters.find(5), nullptr);
    }
}

TEST(WorldSceneEvents, aLostConnectionShowsOneNoticeAndDropsLaterEarlyEvents)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    const GameData& data = on.kit->gameData;
    on.deliver({appear({player(5, 120, 120)}), SessionEvent(Kind::ConnectionLost, 0, {}),
                SessionEvent(Kind::GameServerFailed, 0, {}), appear({player(6, 121, 121)})});
    EXPECT_EQ(chatLinesWith(scene, data.text(kTextConnectionLost), ChatKind::Notice), 1);
    ASSERT_TRUE(scene.testState().messageBox.visible);
    EXPECT_EQ(scene.testState().messageBox.lines, std::vector<std::string>{data.text(kTextConnectionLostBox)});
    EXPECT_EQ(scene.testState().eventQueue->appearances.size(), 1u) << "events after the notice are dropped";

    // Re-armed while the session reconnects, a new loss shows the notice again and uses up the re-arm.
    scene.testState().messageBox.visible = false;
    scene.testState().connectionRearmed = true;
    on.deliver({SessionEvent(Kind::ConnectionLost, 0, {})});
    EXPECT_EQ(chatLinesWith(scene, data.text(kTextConnectionLost), ChatKind::Notice), 2);
    EXPECT_TRUE(scene.testState().messageBox.visible);
    EXPECT_FALSE(scene.testState().connectionRearmed);
    on.deliver({SessionEvent(Kind::ConnectionLost, 0, {})});
    EXPECT_EQ(chatLinesWith(scene, data.text(kTextConnectionLost), ChatKind::Notice), 2);

    // A reconnect re-arms the notice; its map change ends the lost state.
    scene.testState().connectionRearmed = true;
    on.deliver({enterWorldEvent(0, 125, 127)});
    EXPECT_FALSE(scene.testState().connectionLost);
    EXPECT_FALSE(scene.testState().messageBox.visible);
}

TEST(WorldSceneEvents, theHerosMoveEchoWaitsForTheActionLock)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    scene.testState().actionLock = true;
    on.deliver({walk(kOwnId, 100, 100)});
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 125);

    SessionEvent position(Kind::CharacterPosition, 0, {});
    position.position = {kOwnId, 110, 111};
    on.deliver({std::move(position)});
    EXPECT_FALSE(scene.testState().actionLock) << "the server's position ends the lock";
    EXPECT_EQ(scene.testState().heroMovement.slideSteps > 0, true);

    on.deliver({walk(kOwnId, 100, 101)});
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 100);
    EXPECT_EQ(scene.testState().heroMovement.targetCellY, 101);
}

TEST(WorldSceneEvents, resultCodesShowTheirTextsInTheItemBox)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    GameData& data = on.kit->gameData;
    data.texts[377] = "Raised %s by %d";
    data.texts[167] = "stamina";
    data.texts[379] = "Lowered %s";
    struct Case
    {
        int code;
        std::string text;
    };
    const Case cases[] = {
        {0x5A, data.text(378)},        // type 1
        {0x25, "Raised stamina by 5"}, // type 0, sub 2, value 5
        {0x93, "Lowered " + data.text(169)},
        {0xC0, data.text(446)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        scene.testState().inventory.usePending = true;
        on.deliver({SessionEvent(Kind::StatChangeResult, c.code, {})});
        EXPECT_FALSE(scene.testState().inventory.usePending);
        EXPECT_EQ(scene.testState().chaosMix->itemBox.mode, 2);
        ASSERT_FALSE(scene.testState().chaosMix->itemBox.lines.empty());
        EXPECT_EQ(scene.testState().chaosMix->itemBox.lines[0], c.text);
    }
}

TEST(WorldSceneEvents, theInventoryAndTheMoveListReachTheirWindows)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();

    SessionEvent contents(Kind::Inventory, 0, {});
    contents.inventory = {{0, {1, 0, 0, 0}}};
    on.deliver({std::move(contents)});
    EXPECT_TRUE(scene.testState().inventory.inventory.slots[0].present);
    EXPECT_EQ(scene.testState().weaponIndexes[0], 1);
    EXPECT_EQ(scene.testState().weaponIndexes[1], -1);
    EXPECT_EQ(scene.testState().hero->equipment, scene.testState().heroLook);
    // Bit 7 of byte 3 is the index's ninth bit; the rest of byte 3 is not part of it.
    SessionEvent weapons(Kind::Inventory, 0, {});
    weapons.inventory = {{0, {0x05, 0, 0, 0x80}}, {1, {0x01, 0, 0, 0x7F}}};
    on.deliver({std::move(weapons)});
    EXPECT_EQ(scene.testState().weaponIndexes[0], 0x105);
    EXPECT_EQ(scene.testState().weaponIndexes[1], 1);

    SessionEvent moves(Kind::MoveList, 0, {});
    moves.moveList.resize(2);
    on.deliver({std::move(moves), SessionEvent(Kind::Weather, 7, {})});
    EXPECT_TRUE(scene.testState().cornerWindows->teleportWindow.enabled);
    EXPECT_EQ(scene.testState().cornerWindows->teleportWindow.entries.size(), 2u);
    EXPECT_EQ(scene.testState().rainTarget, 7);
}

TEST(WorldSceneEvents, aRespawnBringsTheMoneyAlong)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    SessionEvent respawn(Kind::Respawn, 0, {});
    respawn.respawn = {120, 121, 0, 3};
    respawn.respawn.money = 123456;
    on.deliver({std::move(respawn)});
    EXPECT_EQ(scene.testState().inventory.money, 123456u);
    EXPECT_EQ(scene.testState().heroMovement.cellX(), 120);
    EXPECT_EQ(scene.testState().heroMovement.cellY(), 121);
}

TEST(WorldSceneEvents, aReconnectEmptiesTheHandAndForgetsTheAnswersItWillNeverGet)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    const ItemBytes sword{1, 0, 20, 0};
    const auto holding = [&](std::uint8_t slot)
    {
        scene.testState().inventory.setContents(std::vector<SlotItem>{{slot, sword}});
        scene.testState().inventory.pickUp(slot, on.kit->audio);
    };

    // Picked up and nothing asked yet: back into its slot.
    holding(20);
    on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());
    EXPECT_TRUE(scene.testState().inventory.inventory.slots[20].present);

    // A move, a drop and a use whose answers were lost with the connection no longer block the window.
    holding(20);
    scene.testState().inventory.waiting = true;
    scene.testState().inventory.dropPending = true;
    scene.testState().inventory.usePending = true;
    on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());
    EXPECT_FALSE(scene.testState().inventory.waiting);
    EXPECT_FALSE(scene.testState().inventory.dropPending);
    EXPECT_FALSE(scene.testState().inventory.usePending);

    // An item held out of the vault goes back into the vault.
    scene.testState().inventory.setContents(std::vector<SlotItem>{});
    scene.testState().npcWindow.open(2, false);
    scene.testState().npcWindow.box.put(5, sword);
    scene.testState().npcWindow.pickUp(5, scene.testState().inventory, on.kit->audio);
    ASSERT_EQ(scene.testState().npcWindow.box.item(5), nullptr);
    on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());
    EXPECT_NE(scene.testState().npcWindow.box.item(5), nullptr);
}

// Every request that waits for its answer, one row each: asked just before the connection went, it must wait no
// longer once the connection is lost, nor once the server enters the hero anew (which knows nothing of it).
TEST(WorldSceneEvents, everyAnswerStillAwaitedIsForgottenAtALossAndAtAnEntry)
{
    struct Row
    {
        const char* request;
        std::function<void(WorldScene&, SceneKit&)> ask;
        std::function<bool(const WorldScene&)> waits;
    };
    const ItemBytes sword{1, 0, 20, 0};
    const std::vector<Row> rows{
        {"a pick-up", [](WorldScene& s, SceneKit&) { s.testState().groundItemState->pickUpRequest = 9; },
         [](const WorldScene& s) { return s.testState().groundItemState->pickUpRequest.has_value(); }},
        {"the quest list's step", [](WorldScene& s, SceneKit&) { s.testState().questWindows.list.requested = true; },
         [](const WorldScene& s) { return s.testState().questWindows.list.requested; }},
        {"a teleport",
         [](WorldScene& s, SceneKit&)
         {
             s.testState().teleportInFlight = true;
             s.testState().teleportFadeOut = true;
         },
         [](const WorldScene& s) { return s.testState().teleportInFlight || s.testState().teleportFadeOut; }},
        {"an item move",
         [&](WorldScene& s, SceneKit& kit)
         {
             s.testState().inventory.setContents(std::vector<SlotItem>{{20, sword}});
             s.testState().inventory.pickUp(20, kit.audio);
             s.testState().inventory.waiting = true;
         },
         [](const WorldScene& s) { return s.testState().inventory.waiting || s.testState().inventory.hand; }},
        {"an item drop", [](WorldScene& s, SceneKit&) { s.testState().inventory.dropPending = true; },
         [](const WorldScene& s) { return s.testState().inventory.dropPending; }},
        {"an item use", [](WorldScene& s, SceneKit&) { s.testState().inventory.usePending = true; },
         [](const WorldScene& s) { return s.testState().inventory.usePending; }},
        {"a purchase at the shop",
         [](WorldScene& s, SceneKit&)
         {
             s.testState().npcWindow.open(kShopMode, false);
             s.testState().npcWindow.buyPending = true;
         },
         [](const WorldScene& s) { return s.testState().npcWindow.buyPending; }},
        {"a vault withdrawal waiting for the PIN's answer",
         [](WorldScene& s, SceneKit&)
         {
             s.testState().npcWindow.open(kVaultMode, false);
             s.testState().npcWindow.pendingWithdrawal = PendingWithdrawal{true, 0, 0, 100, {}};
         },
         [](const WorldScene& s) { return s.testState().npcWindow.pendingWithdrawal.has_value(); }},
        {"a chaos mix",
         [](WorldScene& s, SceneKit&)
         {
             s.testState().chaosMix->window.open();
             s.testState().chaosMix->window.state = 1;
         },
         [](const WorldScene& s) { return s.testState().chaosMix->window.isMixing(); }},
        {"a trade's end held back for a move's answer",
         [](WorldScene& s, SceneKit&)
         {
             s.testState().tradeWindow->window.open("Tamsin", 10, 0);
             s.testState().inventory.trading = true;
             s.testState().inventory.waiting = true;
             s.testState().socialFlows->trade.deferredEnd = 1;
         },
         [](const WorldScene& s)
         { return s.testState().socialFlows->trade.deferredEnd || s.testState().tradeWindow->window.isOpen; }},
    };
    for (const Row& row : rows)
    {
        for (const bool lost : {true, false})
        {
            SCOPED_TRACE(std::string(row.request) + (lost ? ", the connection lost" : ", the hero entered anew"));
            EventScene on;
            WorldScene& scene = *on.scene;
            on.enterWorld();
            row.ask(scene, *on.kit);
            ASSERT_TRUE(row.waits(scene));
            if (lost)
            {
                on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
            }
            else
            {
                on.deliver({enterWorldEvent(0, 125, 127)});
            }
            EXPECT_FALSE(row.waits(scene));
        }
    }
}

// The fault the rule mends, as the player met it: Space on an item just before the loss, then no item could be
// picked up after the reconnect.
TEST(WorldSceneEvents, afterAReconnectTheNextItemBesideTheHeroIsPickedUp)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    const auto itemAt = [](std::uint16_t id, std::uint8_t x, std::uint8_t y)
    {
        SessionEvent event(Kind::GroundItemsAppear, 0, {});
        event.groundItems = {{id, 0, x, y, {}}};
        return event;
    };
    on.deliver({itemAt(9, 125, 127)});
    on.kit->session.takeRecordedRequests();
    scene.pickUpItem(9);
    ASSERT_EQ(on.kit->session.takeRecordedRequests().size(), 1u);

    on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
    on.deliver({enterWorldEvent(0, 125, 127), itemAt(10, 125, 127)});
    on.kit->session.takeRecordedRequests();
    scene.pickUpItem(10);
    const auto requests = on.kit->session.takeRecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, (std::vector<std::uint8_t>{0xC1, 0x05, 0x22, 0x00, 0x0A}));
}

TEST(WorldSceneTeleport, toAnotherMapItNamesTheMapTellsTheServerAndStartsTheWarp)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    on.kit->session.takeRecordedRequests();
    on.deliver({appear({player(5, 120, 120)})});

    SessionEvent warp(Kind::Teleport, 0, {});
    warp.teleport = {1, 1, 100, 101, 1};
    on.deliver({std::move(warp)});
    ASSERT_EQ(scene.testState().world->mapNumber, 1);
    EXPECT_EQ(chatLinesWith(scene, "Field" + on.kit->gameData.text(484), ChatKind::Notice), 1);
    EXPECT_TRUE(sentMapReady(*on.kit));
    EXPECT_EQ(scene.testState().warpCountdown, 30);
    EXPECT_EQ(scene.testState().heroFade, 0.0f);
    EXPECT_EQ(scene.testState().characters.find(5), nullptr);
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 100);
    EXPECT_EQ(scene.testState().heroMovement.targetCellY, 101);

    // Within the same place: a burst of light where the hero lands, and no reload.
    const std::int32_t generation = on.kit->textures.generation;
    const std::size_t effects =
        scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size();
    scene.testState().warpCountdown = 0;
    SessionEvent hop(Kind::Teleport, 0, {});
    hop.teleport = {0, 1, 110, 111, 1};
    on.deliver({std::move(hop)});
    EXPECT_EQ(on.kit->textures.generation, generation);
    EXPECT_GT(scene.testState().skillEffects.pending.size() + scene.testState().skillEffects.active.size(), effects);
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 110);
    EXPECT_EQ(scene.testState().warpCountdown, 0);
    EXPECT_FALSE(sentMapReady(*on.kit));
}

TEST(WorldSceneTeleport, theHerosOwnTeleportFadesItUntilTheAnswerAndAMapChangeDropsTheCastMarks)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    scene.testState().teleportInFlight = true;
    SessionEvent cast(Kind::SkillCast, 0, {});
    cast.skillCast = {6, kOwnId, kOwnId, 1};
    on.deliver({std::move(cast)});
    EXPECT_TRUE(scene.testState().teleportFadeOut);
    scene.simulate(0.4f);
    EXPECT_NEAR(scene.testState().heroFade, 0.5f, 1e-5f) << "the hero fades while its teleport is under way";

    // The answer ends both marks: the next teleport may go, and the hero fades back in.
    SessionEvent hop(Kind::Teleport, 0, {});
    hop.teleport = {0, 1, 110, 111, 1};
    on.deliver({std::move(hop)});
    EXPECT_FALSE(scene.testState().teleportInFlight);
    EXPECT_FALSE(scene.testState().teleportFadeOut);
    scene.simulate(0.4f);
    EXPECT_NEAR(scene.testState().heroFade, 1.0f, 1e-5f);

    // A map change drops them too, with a cast that waited for the end of a walk.
    scene.testState().teleportInFlight = true;
    scene.testState().teleportFadeOut = true;
    scene.testState().heroOrders->cast = PendingCast{5, 27, true};
    on.deliver({enterWorldEvent(0, 130, 130)});
    EXPECT_FALSE(scene.testState().teleportInFlight);
    EXPECT_FALSE(scene.testState().teleportFadeOut);
    EXPECT_FALSE(scene.testState().heroOrders->cast.set);
}

TEST(WorldSceneMapLoad, reloadingTheLoadedMapEmptiesItButKeepsTheHerosStateEffects)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    on.deliver({appear({player(5, 120, 120)})});
    ASSERT_NE(scene.testState().characters.find(5), nullptr);
    scene.testState().groundItems.addFromRecord({3, 0, 120, 120, {}},
                                                CharacterMovement::groundOf(*scene.testState().world));
    scene.testState().shockEffects[5] = 4;
    scene.testState().skillEffects.addEffect(SkillEffectKind::LightPillar, nullptr, {}, {}, {}, 0);
    scene.testState().stateEffects[kOwnId] = 0x0004;
    scene.testState().stateEffects[5] = 0x0002;

    on.deliver({enterWorldEvent(0, 130, 130)});
    ASSERT_TRUE(scene.mapLoaded());
    EXPECT_TRUE(scene.testState().characters.characters.empty());
    EXPECT_TRUE(scene.testState().groundItems.empty());
    EXPECT_TRUE(scene.testState().shockEffects.empty());
    EXPECT_TRUE(scene.testState().skillEffects.pending.empty());
    EXPECT_EQ(scene.testState().stateEffects.count(5), 0u);
    EXPECT_EQ(scene.testState().stateEffects[kOwnId], 0x0004);
    EXPECT_EQ(scene.testState().heroMovement.targetCellX, 130);
}

TEST(WorldSceneMapLoad, aFailedFirstLoadNamesTheFileDropsEventsAndConfirmingQuits)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.deliver({appear({player(5, 120, 120)})});
    on.enterWorld(30);
    EXPECT_FALSE(scene.mapLoaded());
    EXPECT_EQ(scene.testState().hero, nullptr);
    ASSERT_TRUE(scene.testState().messageBox.visible);
    const std::string path = mapFilePaths(mapFolderNumber(30)).layers;
    EXPECT_EQ(scene.testState().messageBox.lines, std::vector<std::string>{"Data/" + path + " file not found."});
    EXPECT_TRUE(scene.testState().eventQueue->appearances.empty());
    on.deliver({appear({player(6, 121, 121)})});
    EXPECT_TRUE(scene.testState().eventQueue->appearances.empty());

    on.kit->canvas.recording = true;
    on.kit->drawFrame(scene, on.kit->frame());
    EXPECT_EQ(on.kit->canvas.calls.front().texture, scene.testState().loadingTextures[0]) << "the loading strip stays";

    EXPECT_FALSE(scene.quitRequested());
    on.input(keyPressed(keys::kReturn));
    EXPECT_TRUE(scene.quitRequested());
}

TEST(WorldSceneMapLoad, aMapFileThatIsThereButDamagedIsNamedAsDamagedNotMissing)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld(2);
    EXPECT_FALSE(scene.mapLoaded());
    ASSERT_TRUE(scene.testState().messageBox.visible);
    const std::string path = mapFilePaths(mapFolderNumber(2)).attributes;
    EXPECT_EQ(scene.testState().messageBox.lines, std::vector<std::string>{"Data/" + path + " is damaged."});
}

TEST(WorldSceneMapLoad, picturesOfAnOlderMapGenerationArePurged)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    TextureCache& textures = on.kit->textures;
    ASSERT_TRUE(scene.loadMap(0));
    const std::size_t settled = textures.entryCount();
    ++textures.generation;
    textures.tracking = true;
    textures.get("Interface/OldMapPicture.jpg", false);
    textures.tracking = false;
    ASSERT_EQ(textures.entryCount(), settled + 1);

    ASSERT_TRUE(scene.loadMap(0));
    EXPECT_FALSE(textures.tracking);
    EXPECT_EQ(textures.entryCount(), settled) << "the old map's picture went; the map's own came back";
}

TEST(WorldSceneInput, theLostBoxTakesEveryKeyAndConfirmingItDisconnectsAndQuits)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    on.kit->session.pushEvent(SessionEvent(Kind::ConnectionLost, 0, {}));
    on.input(keyPressed(keys::kEscape));
    EXPECT_TRUE(scene.testState().messageBox.visible);
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible) << "Escape never reaches the menu behind the box";
    EXPECT_FALSE(scene.quitRequested());
    on.input(keyPressed(keys::kReturn));
    EXPECT_FALSE(scene.testState().messageBox.visible);
    EXPECT_TRUE(scene.quitRequested());
    EXPECT_FALSE(on.kit->session.hasGameServer());
}

// After a reconnect, what the loss left open takes the first Escape only where the player sees it: the reconnect's
// box closed the menu and the options, the entry closed the NPC's windows and the trade, and the chat line and the
// skill bar's row, which the entry leaves as they were, show and are put away one Escape each before the menu.
TEST(WorldSceneInput, afterAReconnectEscapePutsAwayOnlyWhatShowsBeforeItOpensTheMenu)
{
    struct Row
    {
        const char* leftOpen;
        std::function<void(WorldScene&)> open;
        int escapesBeforeMenu;
    };
    const std::vector<Row> rows{
        {"the game menu", [](WorldScene& s) { s.testState().gameMenu->menu.visible = true; }, 0},
        {"the options", [](WorldScene& s) { s.testState().optionsWindow->window.open(); }, 0},
        {"a trade", [](WorldScene& s) { s.testState().tradeWindow->window.open("Tamsin", 10, 0); }, 0},
        {"the shop", [](WorldScene& s) { s.testState().npcWindow.open(kShopMode, false); }, 0},
        {"the mix", [](WorldScene& s) { s.testState().chaosMix->window.open(); }, 0},
        {"the archer", [](WorldScene& s) { s.testState().archerWindow->window.state.mode = 1; }, 0},
        {"a quest's dialog", [](WorldScene& s) { s.testState().questWindows.dialog.open = true; }, 0},
        {"the guild master's question", [](WorldScene& s) { s.testState().guildWindow->window.openDialog(0); }, 0},
        {"the chat line", [](WorldScene& s) { s.testState().chatInput.open = true; }, 1},
        {"the skill bar's row",
         [](WorldScene& s)
         {
             SkillListUpdate update;
             update.skills = {{0, 1, 0}, {1, 2, 0}};
             s.testState().skillList.apply(update);
             s.testState().skillBar->open = true;
         },
         1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.leftOpen);
        EventScene on;
        WorldScene& scene = *on.scene;
        on.enterWorld();
        row.open(scene);
        ReconnectState reconnecting(120000);
        reconnecting.active = ReconnectActivity::Running;
        SessionTestAccess::setReconnect(on.kit->session, reconnecting);
        on.deliver({SessionEvent(Kind::Reconnecting, 0, {})});
        on.input(Input{});
        ASSERT_TRUE(scene.testState().messageBox.visible) << "the reconnect's box";
        SessionTestAccess::enterWorld(on.kit->session);
        on.kit->session.pushEvent(enterWorldEvent(0, 125, 127));
        on.input(Input{});
        ASSERT_FALSE(scene.testState().messageBox.visible);
        for (int i = 0; i < row.escapesBeforeMenu; ++i)
        {
            on.input(keyPressed(keys::kEscape));
            EXPECT_FALSE(scene.testState().gameMenu->menu.visible);
        }
        on.input(keyPressed(keys::kEscape));
        EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    }
}

TEST(WorldSceneInput, escapeOpensTheMenuOverAWindowUnlessAModalBoxTakesIt)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    scene.testState().inventory.isOpen = true;
    on.kit->audio.takeRecorded();
    on.input(keyPressed(keys::kEscape));
    EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    const auto sounds = on.kit->audio.takeRecorded();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().path, "Sound/iButtonClick.wav");
    on.input(keyPressed(keys::kEscape));
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);

    scene.testState().chaosMix->itemBox.showText("A message");
    on.input(keyPressed(keys::kEscape));
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible) << "the item box takes the key first";
}

TEST(WorldSceneInput, theGameMenuOpensTheOptionsAndClosesOnAChoice)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    on.input(keyPressed(keys::kEscape));
    ASSERT_TRUE(scene.testState().gameMenu->menu.visible);
    // Item 3 (text 385) is the button at y 60 + 3 x 30.
    on.input(Input{}, 300.0f, 60.0f + 3 * 30.0f + 5.0f, true);
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);
    EXPECT_TRUE(scene.testState().optionsWindow->window.visible);
    EXPECT_FALSE(scene.testState().leftClickOnWorld) << "a click on the menu is not a walk";
}

/// The canvas calls `draw` makes.
std::vector<UiCall> recorded(UiCanvas& canvas, const std::function<void()>& draw)
{
    canvas.calls.clear();
    canvas.recording = true;
    draw();
    canvas.recording = false;
    return std::move(canvas.calls);
}

/// One scene as the application drives it, for the boxes' table below: an input frame with the mouse at an
/// interface point (and its click), a frame drawn on the recording canvas, and the box and the window the table
/// looks at.
struct BoxStage
{
    std::function<void(const Input&, float, float, bool)> input;
    std::function<std::vector<UiCall>()> draw;
    std::function<void()> bringBox;
    std::function<bool()> boxShown;
    std::function<bool()> behindShown;   ///< the menu or window that stood open when the box came
    const Texture* background = nullptr; ///< the box's background, drawn at (213, 60) as 213 x 64
    std::vector<const Texture*> buttons; ///< the pictures of the box's own buttons
    std::pair<float, float> ok;          ///< where a click answers the box
};

BoxStage messageBoxLook(BoxStage stage, const MessageBox& box)
{
    stage.background = box.background;
    stage.buttons = {box.ok, box.okHighlighted, box.cancel, box.cancelHighlighted};
    stage.ok = {300.0f, 105.0f};
    stage.boxShown = [&box] { return box.visible; };
    return stage;
}

enum class WorldBox
{
    LostConnection,
    MapWaitOver, ///< the loading screen's wait for the server to put the hero into the world runs out
    PartyRequest,
};

BoxStage worldBoxStage(bool enterWorld, const std::function<void(EventScene&)>& open,
                       const std::function<bool(const WorldScene&)>& behind, WorldBox box)
{
    auto on = std::make_shared<EventScene>();
    if (enterWorld)
    {
        on->enterWorld();
        on->deliver({appear({player(40, 126, 127)})});
    }
    open(*on);
    BoxStage stage;
    stage.input = [on](const Input& keys, float x, float y, bool click) { on->input(keys, x, y, click); };
    stage.draw = [on] { return recorded(on->kit->canvas, [&] { on->kit->drawFrame(*on->scene, on->kit->frame()); }); };
    stage.behindShown = [on, behind] { return behind(*on->scene); };
    stage.bringBox = [on, box]
    {
        if (box == WorldBox::LostConnection)
        {
            on->kit->session.pushEvent(SessionEvent(Kind::ConnectionLost, 0, {}));
        }
        else if (box == WorldBox::MapWaitOver)
        {
            for (int i = 0; i < WorldScene::kMapAnswerTicks; ++i)
            {
                on->scene->simulate(WorldScene::kTickSeconds);
            }
        }
        else
        {
            SessionEvent request(Kind::SocialEvent, 0, {});
            request.social.kind = SocialEventKind::PartyRequest;
            request.social.id = 40;
            on->kit->session.pushEvent(std::move(request));
        }
    };
    if (box != WorldBox::PartyRequest)
    {
        return messageBoxLook(std::move(stage), on->scene->testState().messageBox);
    }
    const SocialBoxes& boxes = on->scene->testState().socialFlows->boxes;
    stage.background = boxes.boxTexture;
    stage.buttons = {boxes.okButton, boxes.okButtonHover, boxes.cancelButton, boxes.cancelButtonHover};
    stage.ok = {240.0f, 105.0f};
    stage.boxShown = [&boxes] { return boxes.isShown(); };
    return stage;
}

BoxStage characterBoxStage(bool options)
{
    auto kit = std::make_shared<SceneKit>(false);
    auto scene = std::make_shared<CharacterScene>(kit->services, CharacterSceneSeams{});
    BoxStage stage;
    stage.input = [kit, scene](const Input& keys, float x, float y, bool click)
    {
        FrameInfo frame = kit->frame();
        frame.mouseX = x * kit->canvas.scaleX;
        frame.mouseY = y * kit->canvas.scaleY;
        frame.leftPressed = click ? 1 : 0;
        frame.leftHeld = click ? 1 : 0;
        scene->handleInput(keys, frame);
    };
    stage.draw = [kit, scene] { return recorded(kit->canvas, [&] { scene->prepare(kit->frame()); }); };
    stage.behindShown = [scene] { return scene->menu.visible || scene->optionsWindow.visible; };
    stage.bringBox = [kit] { kit->session.pushEvent(SessionEvent(Kind::ConnectionLost, 0, {})); };
    stage.input(keyPressed(keys::kEscape), 320.0f, 300.0f, false);
    if (options)
    {
        stage.input(Input{}, 300.0f, 60.0f + 2 * 30.0f + 5.0f, true); // the menu's third item (text 385)
    }
    return messageBoxLook(std::move(stage), scene->messageBox);
}

BoxStage loginBoxStage()
{
    auto kit = std::make_shared<SceneKit>(false);
    auto login =
        std::make_shared<LoginInterface>(kit->textures, kit->gameData, kit->session, kit->audio, kit->settings);
    BoxStage stage;
    stage.input = [login](const Input& keys, float x, float y, bool click)
    {
        UiMouse mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.clicked = click;
        mouse.held = click;
        login->handleInput(keys, mouse, 1.0);
    };
    stage.draw = [kit, login]
    {
        return recorded(kit->canvas,
                        [&]
                        {
                            kit->canvas.beginFrame(640, 480);
                            login->draw(kit->canvas, UiMouse{}, 1.0f, 1.0);
                        });
    };
    stage.behindShown = [login] { return login->menu.visible; };
    stage.bringBox = [kit] { kit->session.pushEvent(SessionEvent(Kind::ConnectServerFailed, 0, {})); };
    stage.input(keyPressed(keys::kEscape), 320.0f, 300.0f, false);
    return messageBoxLook(std::move(stage), login->messageBox);
}

/// The canvas calls after the box's background that are neither its own (its buttons, the texts inside it) nor
/// the cursor (24 x 24): what stands over the box.
std::vector<UiCall> drawnOverTheBox(const std::vector<UiCall>& calls, const BoxStage& stage)
{
    const UiRect area{213.0f, 60.0f, 213.0f, 64.0f};
    const auto background =
        std::find_if(calls.rbegin(), calls.rend(),
                     [&](const UiCall& call) { return call.texture == stage.background && call.rect == area; });
    EXPECT_NE(background, calls.rend()) << "the box is drawn";
    std::vector<UiCall> over;
    for (auto it = calls.begin() + (calls.rend() - background); it != calls.end(); ++it)
    {
        const UiRect& r = it->rect;
        const bool button = std::find(stage.buttons.begin(), stage.buttons.end(), it->texture) != stage.buttons.end();
        const bool text = it->kind == UiCall::Kind::Text && r.x >= area.x && r.y >= area.y &&
                          r.x + r.width <= area.x + area.width && r.y + r.height <= area.y + area.height;
        const bool cursor = it->kind == UiCall::Kind::Image && r.width == 24.0f && r.height == 24.0f;
        if (!button && !text && !cursor)
        {
            over.push_back(*it);
        }
    }
    return over;
}

// A box that comes while the game menu or another window stands open (a lost connection, the loading screen's wait
// for the map running out, a party request, the login's refused connection) is what answers, and nothing stands
// over it: a click where the menu's first item (the way out) stands changes nothing, the menu and the options close,
// the views that answer nothing (the event timer, the help) stand aside while it shows, and the box's own OK ends
// it. In the world, on its loading screen, in the character scene and in the login.
TEST(SceneBoxes, aBoxThatComesOverTheMenuOrAWindowIsDrawnOnTopAndItAnswers)
{
    const auto escape = [](EventScene& on) { on.input(keyPressed(keys::kEscape)); };
    const auto menuShown = [](const WorldScene& s) { return s.testState().gameMenu->menu.visible; };
    const auto options = [&](EventScene& on)
    {
        escape(on);
        on.input(Input{}, 300.0f, 60.0f + 3 * 30.0f + 5.0f, true); // the menu's fourth item (text 385)
    };
    struct Case
    {
        const char* what;
        std::function<BoxStage()> make;
        bool staysOpen; ///< the window stays open under the box, to come back once it is answered
    };
    const Case cases[] = {
        {"the world's game menu, then a lost connection",
         [&] { return worldBoxStage(true, escape, menuShown, WorldBox::LostConnection); }, false},
        {"the world's options, then a lost connection",
         [&]
         {
             return worldBoxStage(
                 true, options, [](const WorldScene& s) { return s.testState().optionsWindow->window.visible; },
                 WorldBox::LostConnection);
         },
         false},
        {"the world's game menu, then a party request",
         [&] { return worldBoxStage(true, escape, menuShown, WorldBox::PartyRequest); }, false},
        {"the world's event timer, then a party request",
         []
         {
             return worldBoxStage(
                 true, [](EventScene& on) { on.input(keyPressed(keys::letter('H'))); },
                 [](const WorldScene& s) { return s.testState().cornerWindows->eventTimer.open; },
                 WorldBox::PartyRequest);
         },
         true},
        {"the help, then a party request",
         []
         {
             return worldBoxStage(
                 true, [](EventScene& on) { on.input(keyPressed(keys::function(1))); },
                 [](const WorldScene& s) { return s.testState().infoPanel->panel.state != 0; }, WorldBox::PartyRequest);
         },
         true},
        {"the loading screen's menu, then the wait for the map runs out",
         [&] { return worldBoxStage(false, escape, menuShown, WorldBox::MapWaitOver); }, false},
        {"the character scene's menu, then a lost connection", [] { return characterBoxStage(false); }, false},
        {"the character scene's options, then a lost connection", [] { return characterBoxStage(true); }, false},
        {"the login's menu, then a refused connection", [] { return loginBoxStage(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoxStage stage = c.make();
        ASSERT_TRUE(stage.behindShown());
        stage.bringBox();
        stage.input(Input{}, 300.0f, 65.0f, true);
        ASSERT_TRUE(stage.boxShown());
        EXPECT_EQ(stage.behindShown(), c.staysOpen);
        EXPECT_EQ(drawnOverTheBox(stage.draw(), stage).size(), 0u) << "calls that stand over the box";

        stage.input(Input{}, stage.ok.first, stage.ok.second, true);
        EXPECT_FALSE(stage.boxShown());
    }
}

// A box that shows while one before it in the modal chain holds the input (a party request over the item box's
// word or a mix's result, the accept box's question under an event's box) waits unseen under the box that answers:
// a click where its buttons would stand answers nothing, and once the box above is answered it shows and answers.
// The event timer, which answers beside the event's box, shows beside it.
TEST(SceneBoxes, aBoxThatComesWhileAnEarlierOneHoldsTheInputWaitsUnseenUnderIt)
{
    const auto partyRequest = [](EventScene& on)
    {
        SessionEvent request(Kind::SocialEvent, 0, {});
        request.social.kind = SocialEventKind::PartyRequest;
        request.social.id = 40;
        on.kit->session.pushEvent(std::move(request));
    };
    const auto requestDrawn = [](const std::vector<UiCall>& calls, const WorldScene& s)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const UiCall& call)
                           { return call.texture == s.testState().socialFlows->boxes.boxTexture; });
    };
    const auto requestShown = [](const WorldScene& s) { return s.testState().socialFlows->boxes.isShown(); };
    // The OK of the item box's word and of a mix's result.
    const auto lowOk = [](const WorldScene&) { return std::pair{300.0f, 205.0f}; };
    const auto eventBox = [](EventScene& on)
    { on.scene->testState().eventWindows->windows.dialog.box.showText("The gate opens.", false); };
    const auto eventBoxShown = [](const WorldScene& s)
    { return s.testState().eventWindows->windows.dialog.box.mode != 0; };
    const auto eventBoxOk = [](const WorldScene& s) {
        return std::pair{300.0f, s.testState().eventWindows->windows.dialog.box.height + 65.0f};
    };
    struct Case
    {
        const char* what;
        std::function<void(EventScene&)> holder; ///< opens the box that holds the input
        std::function<bool(const WorldScene&)> holderShown;
        std::function<std::pair<float, float>(const WorldScene&)> holderOk; ///< where a click answers it
        std::function<void(EventScene&)> later;                             ///< the box or view that comes
        std::function<bool(const std::vector<UiCall>&, const WorldScene&)> laterDrawn;
        std::function<bool(const WorldScene&)> laterShown;
        std::pair<float, float> laterOk; ///< where a click answers it; (0, 0) for a view that waits for nothing
        bool drawnBeside = false;        ///< it answers beside the holder, and shows
    };
    const Case cases[] = {
        {"the item box's word, then a party request",
         [](EventScene& on) { on.scene->testState().chaosMix->itemBox.showText("Nothing to use here."); },
         [](const WorldScene& s) { return s.testState().chaosMix->itemBox.mode != 0; },
         lowOk,
         partyRequest,
         requestDrawn,
         requestShown,
         {240.0f, 105.0f}},
        {"a mix's result, then a party request",
         [](EventScene& on)
         {
             on.scene->testState().chaosMix->window.open();
             on.scene->testState().chaosMix->window.dialog = 3;
         },
         [](const WorldScene& s) { return s.testState().chaosMix->window.dialog != 0; },
         lowOk,
         partyRequest,
         requestDrawn,
         requestShown,
         {240.0f, 105.0f}},
        {"the accept box's question, then an event's box",
         eventBox,
         eventBoxShown,
         eventBoxOk,
         [](EventScene& on)
         {
             on.scene->openAcceptBox();
             on.scene->testState().acceptBox->box.ticked = true;
             on.scene->testState().acceptBox->box.confirming = true;
         },
         [](const std::vector<UiCall>& calls, const WorldScene& s)
         {
             // Its OK button: the box's art is the event box's too.
             return std::any_of(calls.begin(), calls.end(),
                                [&](const UiCall& call)
                                {
                                    return (call.texture == s.testState().acceptBox->box.ok ||
                                            call.texture == s.testState().acceptBox->box.okHighlighted) &&
                                           call.rect.x == 234.0f && call.rect.y == 190.0f;
                                });
         },
         [](const WorldScene& s) { return s.testState().acceptBox->box.confirming; },
         {260.0f, 195.0f}},
        {"the event timer beside an event's box",
         eventBox,
         eventBoxShown,
         eventBoxOk,
         [](EventScene& on) { on.input(keyPressed(keys::letter('H'))); },
         [](const std::vector<UiCall>& calls, const WorldScene&)
         { return std::any_of(calls.begin(), calls.end(), [](const UiCall& call) { return call.text == "EVENT"; }); },
         [](const WorldScene& s) { return s.testState().cornerWindows->eventTimer.open; },
         {0.0f, 0.0f},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        on.enterWorld();
        on.deliver({appear({player(40, 126, 127)})});
        c.later(on);
        c.holder(on);
        const auto draw = [&]
        { return recorded(on.kit->canvas, [&] { on.kit->drawFrame(*on.scene, on.kit->frame()); }); };
        on.input(Input{});
        ASSERT_TRUE(c.holderShown(*on.scene));
        ASSERT_TRUE(c.laterShown(*on.scene));
        EXPECT_EQ(c.laterDrawn(draw(), *on.scene), c.drawnBeside) << "drawn while the holder answers";
        if (c.laterOk.first > 0.0f)
        {
            on.input(Input{}, c.laterOk.first, c.laterOk.second, true);
            EXPECT_TRUE(c.holderShown(*on.scene)) << "the click was the holder's, and answered it not";
            EXPECT_TRUE(c.laterShown(*on.scene)) << "a click where the unseen box's button stands";
        }

        const auto [x, y] = c.holderOk(*on.scene);
        on.input(Input{}, x, y, true);
        ASSERT_FALSE(c.holderShown(*on.scene));
        on.input(Input{});
        EXPECT_TRUE(c.laterDrawn(draw(), *on.scene)) << "shown once the holder is answered";
        if (c.laterOk.first > 0.0f)
        {
            on.input(Input{}, c.laterOk.first, c.laterOk.second, true);
            EXPECT_FALSE(c.laterShown(*on.scene)) << "and it answers";
        }
    }
}

// The views that answer nothing under a box (the move list, the map, the event timer) stand aside while it holds the
// input: the frame is the one without them, with no room kept for them (the chat's rows and the balloons keep out of
// no band at the top left, the bar's side pieces stand), and once the box is answered they are back as they were.
TEST(SceneBoxes, theMapAndTheListsStandAsideUnderABoxAndKeepNoRoom)
{
    struct View
    {
        const char* what;
        std::function<void(WorldScene&, bool)> show; ///< opens (true) or closes (false) the view
        bool keepsBand;                              ///< it takes a band at the top left when shown
        bool largeMap;                               ///< the bar's left side piece gives way to it
    };
    const View views[] = {
        {"the move list", [](WorldScene& s, bool on) { s.testState().cornerWindows->teleportWindow.open = on; }, true,
         false},
        {"the event timer", [](WorldScene& s, bool on) { s.testState().cornerWindows->eventTimer.open = on; }, true,
         false},
        {"the large map",
         [](WorldScene& s, bool on)
         {
             s.testState().mapWindow->miniMap.visible = on;
             s.testState().mapWindow->miniMap.mode = 2;
         },
         false, true},
        {"the mini-map",
         [](WorldScene& s, bool on)
         {
             s.testState().mapWindow->miniMap.visible = on;
             s.testState().mapWindow->miniMap.mode = 1;
         },
         false, false},
    };
    struct Box
    {
        const char* what;
        std::function<void(EventScene&)> bring;
        std::function<bool(const WorldScene&)> shown;
        std::pair<float, float> ok;
    };
    const Box boxes[] = {
        {"a message box",
         [](EventScene& on) { on.scene->testState().messageBox.show({"Not enough money."}, 0xFFFFFFFFu); },
         [](const WorldScene& s) { return s.testState().messageBox.visible; },
         {300.0f, 105.0f}},
        {"a party request",
         [](EventScene& on)
         {
             SessionEvent request(Kind::SocialEvent, 0, {});
             request.social.kind = SocialEventKind::PartyRequest;
             request.social.id = 40;
             on.kit->session.pushEvent(std::move(request));
         },
         [](const WorldScene& s) { return s.testState().socialFlows->boxes.isShown(); },
         {240.0f, 105.0f}},
    };
    const auto same = [](const std::vector<UiCall>& a, const std::vector<UiCall>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const UiCall& x, const UiCall& y) {
                              return x.kind == y.kind && x.rect == y.rect && x.texture == y.texture &&
                                     x.colour == y.colour && x.text == y.text;
                          });
    };
    for (const View& view : views)
    {
        for (const Box& box : boxes)
        {
            SCOPED_TRACE(std::string(view.what) + " under " + box.what);
            EventScene on;
            WorldScene& scene = *on.scene;
            on.enterWorld();
            on.deliver({appear({player(40, 126, 127)})});
            const auto draw = [&]
            { return recorded(on.kit->canvas, [&] { on.kit->drawFrame(scene, on.kit->frame()); }); };
            view.show(scene, true);
            on.input(Input{});
            draw();
            ASSERT_EQ(scene.testState().chatWindow.listBand.has_value(), view.keepsBand);
            ASSERT_EQ(scene.testState().hudBar.largeMapShown, view.largeMap);

            box.bring(on);
            on.input(Input{});
            ASSERT_TRUE(box.shown(scene));
            const std::vector<UiCall> under = draw();
            EXPECT_FALSE(scene.testState().chatWindow.listBand.has_value()) << "a band kept for a view not drawn";
            EXPECT_FALSE(scene.testState().hudBar.largeMapShown) << "the side piece gives way to a map not drawn";
            EXPECT_FALSE(scene.testState().hudBar.sideWindowOpen) << "the side piece gives way to a map not drawn";
            view.show(scene, false);
            EXPECT_TRUE(same(under, draw())) << "the frame under the box differs from the one without the view";

            view.show(scene, true);
            on.input(Input{}, box.ok.first, box.ok.second, true);
            ASSERT_FALSE(box.shown(scene));
            on.input(Input{});
            draw();
            EXPECT_EQ(scene.testState().chatWindow.listBand.has_value(), view.keepsBand)
                << "back once the box is answered";
            EXPECT_EQ(scene.testState().hudBar.largeMapShown, view.largeMap) << "back once the box is answered";
        }
    }
}

TEST(WorldSceneInput, clicksOnTheBarNeverReachTheWorldAndPressesOnItNeverBecomeHolds)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    on.input(Input{}, 320.0f, 440.0f, true);
    EXPECT_FALSE(scene.testState().leftClickOnWorld);
    EXPECT_TRUE(scene.testState().pointerOverInterface);

    // Dragged from the bar onto the world, the press never holds there until it is released.
    on.input(Input{}, 320.0f, 200.0f, false, true);
    EXPECT_FALSE(scene.testState().leftHeldOnWorld);
    on.input(Input{}, 320.0f, 200.0f);
    on.input(Input{}, 320.0f, 200.0f, true);
    EXPECT_TRUE(scene.testState().leftClickOnWorld);
    on.input(Input{}, 320.0f, 200.0f, false, true);
    EXPECT_TRUE(scene.testState().leftHeldOnWorld);
    EXPECT_TRUE(scene.testState().leftClickOnWorld) << "the click waits for the hero step";
    ASSERT_TRUE(scene.testState().mouseCell.has_value());
}

TEST(WorldSceneInput, theInterfaceBeginsAtY432EvenWhereNoWidgetTakesTheClick)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    // x 320 lies between the bar's buttons and left of the skill bar: only the interface's edge decides.
    for (const auto& [y, reaches] : {std::pair{431.9f, true}, std::pair{432.0f, false}})
    {
        SCOPED_TRACE(y);
        on.input(Input{}, 320.0f, y); // released: no press of the case before holds on
        scene.testState().leftClickOnWorld = false;
        on.input(Input{}, 320.0f, y, true);
        EXPECT_EQ(scene.testState().leftClickOnWorld, reaches);
        EXPECT_EQ(scene.testState().pointerOverInterface, !reaches);
    }
}

// An NPC's balloon (the archer's chatter) names no one a whisper reaches: a right click on it leaves the field as it
// was, and it stays the balloon's click (the world would take the name of an NPC that stands under the balloon).
TEST(WorldSceneInput, aRightClickOnANameInTheChatOrInABalloonFillsTheWhisperFieldAndNeverReachesTheWorld)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    ASSERT_TRUE(scene.heroInSafeZone()) << "names are picked in town with the chat line open";
    on.deliver({appear({player(30, 127, 126), npc(31, 236, 122, 129)})});
    scene.testState().chatInput.open = true;
    scene.testState().chatWindow.log.framed = true; // a named system line then stays pinned at the top left
    scene.testState().chatWindow.addMessage("Olle", "over here", ChatKind::System);
    on.kit->drawFrame(scene, on.kit->frame()); // the frame that finds the player in view
    ASSERT_TRUE(scene.testState().balloons.say(30, "Balloonist", 0, "hello", false));
    ASSERT_TRUE(scene.testState().balloons.say(31, "Archer Vadi", 0, "tokens wanted", false));
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    canvas.calls.clear();
    on.kit->drawFrame(scene, on.kit->frame());
    canvas.recording = false;
    const auto pinned = std::find_if(canvas.calls.begin(), canvas.calls.end(),
                                     [](const UiCall& call)
                                     { return call.kind == UiCall::Kind::Text && call.text == "Olle: over here"; });
    ASSERT_NE(pinned, canvas.calls.end()) << "the pinned line is drawn";
    const auto balloon = std::find_if(scene.testState().balloons.slots.begin(), scene.testState().balloons.slots.end(),
                                      [](const ChatBubble& slot) { return slot.id == 30 && slot.placed; });
    ASSERT_NE(balloon, scene.testState().balloons.slots.end()) << "the balloon is laid out";
    const auto npcBalloon =
        std::find_if(scene.testState().balloons.slots.begin(), scene.testState().balloons.slots.end(),
                     [](const ChatBubble& slot) { return slot.id == 31 && slot.placed; });
    ASSERT_NE(npcBalloon, scene.testState().balloons.slots.end()) << "the NPC's balloon is laid out";

    Input right;
    right.buttonPressed[kRightButton] = true;
    right.buttonHeld[kRightButton] = true;
    struct Case
    {
        const char* what;
        float x, y;
        std::string whisperName; ///< what the field holds after the click
        bool reachesWorld;
    };
    for (const Case& c : {Case{"the pinned chat line", pinned->rect.x + 2.0f, pinned->rect.y + 2.0f, "Olle", false},
                          Case{"the balloon", static_cast<float>(balloon->x) + 2.0f,
                               static_cast<float>(std::max(balloon->y, 0)) + 2.0f, "Balloonist", false},
                          Case{"the NPC's balloon", static_cast<float>(npcBalloon->x) + 2.0f,
                               static_cast<float>(std::max(npcBalloon->y, 0)) + 2.0f, "Before", false},
                          Case{"the ground", 600.0f, 330.0f, "Before", true}})
    {
        SCOPED_TRACE(c.what);
        scene.testState().chatInput.whisperName.setText("Before");
        on.input(Input{}, c.x, c.y); // released
        scene.testState().rightClickOnWorld = false;
        on.input(right, c.x, c.y);
        EXPECT_EQ(scene.testState().chatInput.whisperName.text, c.whisperName);
        EXPECT_EQ(scene.testState().rightClickOnWorld, c.reachesWorld) << "a right click on the world may cast";
    }
}

// The closed party window's list at the right edge of the view lights a row under the mouse: a click there is the
// list's, not a walk; one beside it, or with no party, walks.
TEST(WorldSceneInput, aClickOnTheCompactPartyListNeverReachesTheWorld)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    scene.testState().partyWindow->window.memberCount =
        2; // rows at y 5 and 24, 19 high; the list from x 585 to 640, y 2 to 46

    struct Case
    {
        const char* what;
        float x;
        float y;
        int members;
        bool walks;
    };
    const Case cases[] = {
        {"the first row", 600.0f, 10.0f, 2, false},           {"the second row's far corner", 639.0f, 42.0f, 2, false},
        {"the list's lower edge", 586.0f, 45.5f, 2, false},   {"left of the list", 584.0f, 20.0f, 2, true},
        {"below the list", 600.0f, 47.0f, 2, true},           {"below a list of one", 600.0f, 30.0f, 1, true},
        {"the corner with no party", 600.0f, 10.0f, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().partyWindow->window.memberCount = c.members;
        scene.testState().leftClickOnWorld = false;
        on.input(Input{}, c.x, c.y);
        on.input(Input{}, c.x, c.y, true);
        EXPECT_EQ(scene.testState().leftClickOnWorld, c.walks);
        EXPECT_EQ(scene.testState().pointerOverInterface, !c.walks);
    }
}

TEST(WorldSceneInput, theBarsButtonsIgnoreAPressThatASocialWindowTook)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    const float inventoryButtonX = 420.0f;
    const float buttonY = 460.0f;

    // The guild list's thumb dragged down over the bar keeps the mouse; a press there is not the button's.
    scene.testState().guildWindow->window.open = true;
    scene.testState().guildWindow->window.draggingThumb = true;
    on.input(Input{}, inventoryButtonX, buttonY, true);
    EXPECT_FALSE(scene.testState().inventory.isOpen);

    scene.testState().guildWindow->window.open = false;
    on.input(Input{}, inventoryButtonX, buttonY);
    on.input(Input{}, inventoryButtonX, buttonY, true);
    EXPECT_TRUE(scene.testState().inventory.isOpen) << "without the drag the press opens the inventory";
}

// With the interface switched off in the options, the HUD's buttons, skill bar and quick-use slots are not drawn:
// a click where one stood is nobody's, and above the bar's band it walks.
TEST(WorldSceneInput, withTheInterfaceSwitchedOffTheHiddenHudTakesNoClick)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    SkillListUpdate skills;
    skills.skills = {{0, 1, 0}, {1, 2, 0}, {2, 19, 0}}; // the open row's icons from x 272, 32 wide, y 370 to 412
    scene.testState().skillList.apply(skills);
    scene.testState().inventory.setContents(std::vector<SlotItem>{{12, ItemBytes{448 & 0xFF, 0, 3, 0x80}}});
    Input right;
    right.buttonPressed[kRightButton] = true;
    right.buttonHeld[kRightButton] = true;

    struct Case
    {
        const char* what;
        float x;
        float y;
        bool rightButton;
        bool rowOpen;
        bool (*acted)(const WorldScene&);
        bool walksWhenHidden; ///< below y 432 nothing reaches the world, HUD or not
    };
    const Case cases[] = {
        {"the party button", 360.0f, 464.0f, false, false,
         [](const WorldScene& s) { return s.testState().partyWindow->window.open; }, false},
        {"the character button", 391.0f, 464.0f, false, false,
         [](const WorldScene& s) { return s.testState().characterWindow.open; }, false},
        {"the inventory button", 422.0f, 464.0f, false, false,
         [](const WorldScene& s) { return s.testState().inventory.isOpen; }, false},
        {"the guild button", 600.0f, 468.0f, false, false,
         [](const WorldScene& s) { return s.testState().guildWindow->window.open; }, false},
        {"the skill button", 320.0f, 460.0f, false, false,
         [](const WorldScene& s) { return s.testState().skillBar->open; }, false},
        {"a skill of the open row", 310.0f, 390.0f, false, true,
         [](const WorldScene& s) { return s.testState().skillList.selectedSlot == 1; }, true},
        {"a quick-use slot's potion, right button", 215.0f, 460.0f, true, false,
         [](const WorldScene& s) { return s.testState().inventory.usePending; }, false},
    };
    for (const bool hidden : {false, true})
    {
        on.kit->settings.antilag[kDeleteInterface] = hidden;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (hidden ? ", interface off" : ", interface on"));
            scene.testState().partyWindow->window.open = false;
            scene.testState().characterWindow.open = false;
            scene.testState().inventory.isOpen = false;
            scene.testState().guildWindow->window.open = false;
            scene.testState().skillBar->open = c.rowOpen;
            scene.testState().skillList.select(0);
            scene.testState().inventory.usePending = false;
            on.input(Input{}, c.x, c.y); // released: no press of the case before holds on
            on.kit->audio.takeRecorded();
            on.kit->session.takeRecordedRequests();
            scene.testState().leftClickOnWorld = false;

            on.input(c.rightButton ? right : Input{}, c.x, c.y, !c.rightButton);
            EXPECT_EQ(c.acted(scene), !hidden);
            EXPECT_EQ(scene.testState().leftClickOnWorld, hidden && c.walksWhenHidden);
            if (hidden)
            {
                EXPECT_TRUE(on.kit->audio.takeRecorded().empty()) << "no button sound";
                EXPECT_TRUE(on.kit->session.takeRecordedRequests().empty());
                EXPECT_EQ(scene.testState().skillBar->open, c.rowOpen) << "the hidden row stays as it was";
            }
        }
    }
}

// The chat window's three view buttons stand on the interface bar: with the interface switched off they stay away
// while the mouse rests on the bar's band, and a click where one would stand is nobody's and walks.
TEST(WorldSceneInput, withTheInterfaceSwitchedOffTheChatWindowsButtonsNeitherShowNorTakeAClick)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    ChatLog& log = scene.testState().chatWindow.log;
    struct Case
    {
        const char* what;
        float x;
        bool (*acted)(const ChatLog&);
    };
    const Case cases[] = {
        {"the chat button", 300.0f, [](const ChatLog& l) { return !l.showNormal; }},
        {"the size button", 318.0f, [](const ChatLog& l) { return l.visibleLines != 6; }},
        {"the alpha button", 336.0f, [](const ChatLog& l) { return l.alpha != 0.4f; }},
    };
    const auto buttonsDrawn = [&](float x, float y)
    {
        FrameInfo frame = on.kit->frame(1.0f);
        frame.mouseX = x * on.kit->canvas.scaleX;
        frame.mouseY = y * on.kit->canvas.scaleY;
        on.kit->canvas.recording = true;
        on.kit->drawFrame(scene, frame);
        on.kit->canvas.recording = false;
        const ChatWindow& window = scene.testState().chatWindow;
        const auto& calls = on.kit->canvas.calls;
        return std::count_if(calls.begin(), calls.end(),
                             [&](const UiCall& call)
                             {
                                 return call.texture != nullptr &&
                                        (call.texture == window.chatButton || call.texture == window.sizeButton ||
                                         call.texture == window.alphaButton);
                             });
    };
    for (const bool hidden : {false, true})
    {
        on.kit->settings.antilag[kDeleteInterface] = hidden;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (hidden ? ", interface off" : ", interface on"));
            log.showNormal = true;
            log.visibleLines = 6;
            log.alpha = 0.4f;
            // Resting on the bar's band long enough for the buttons to fade in, then onto the button.
            on.input(Input{}, c.x, 450.0f);
            for (int i = 0; i < 5; ++i)
            {
                scene.simulate(WorldScene::kTickSeconds);
            }
            EXPECT_EQ(buttonsDrawn(c.x, 450.0f), hidden ? 0 : 3);
            on.input(Input{}, c.x, 424.0f);
            EXPECT_EQ(buttonsDrawn(c.x, 424.0f), hidden ? 0 : 3);
            on.kit->audio.takeRecorded();
            scene.testState().leftClickOnWorld = false;

            on.input(Input{}, c.x, 424.0f, true);
            EXPECT_EQ(c.acted(log), !hidden);
            EXPECT_EQ(scene.testState().leftClickOnWorld, hidden) << "a click where no button shows walks";
            EXPECT_EQ(on.kit->audio.takeRecorded().empty(), hidden) << "the button's sound";
            on.input(Input{}, c.x, 424.0f);
        }
    }
}

TEST(WorldSceneInput, lettersInTheFrameOfTheChatLinesEnterAreNoHotKeys)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    constexpr std::size_t kF3 = 60, kH = 11, kP = 19, kQ = 20;
    const ItemBytes potion{448 & 0xFF, 0, 3, 0x80};
    scene.testState().inventory.setContents(std::vector<SlotItem>{{12, potion}});
    const auto frameWith = [](std::initializer_list<std::size_t> keys, const std::string& text)
    {
        Input input;
        for (const std::size_t key : keys)
        {
            input.pressed[key] = true;
            input.held[key] = true;
        }
        input.text = text;
        return input;
    };
    const auto sentOpcodes = [&on]
    {
        std::vector<std::uint8_t> opcodes;
        for (const ServerSession::RecordedRequest& request : on.kit->session.takeRecordedRequests())
        {
            opcodes.push_back(request.bytes.size() > 2 ? request.bytes[2] : 0);
        }
        return opcodes;
    };
    const auto sent = [](const std::vector<std::uint8_t>& opcodes, std::uint8_t opcode)
    { return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end(); };
    constexpr std::uint8_t kUseItem = 0x26;
    constexpr std::uint8_t kPartyList = 0x42;
    sentOpcodes();

    // Sent with Enter, F3 and the next letters in one slow frame: the line goes, F3 flips the whisper switch, and
    // neither the party window, the quick-use potion nor the event timer answers the letters.
    scene.testState().chatInput.open = true;
    scene.testState().chatInput.message.setText("hi");
    const bool whisper = scene.testState().chatInput.whisperOn;
    on.input(frameWith({keys::kReturn, kF3, kP, kQ, kH}, "pqh"));
    EXPECT_FALSE(scene.testState().chatInput.open);
    EXPECT_NE(scene.testState().chatInput.whisperOn, whisper);
    EXPECT_FALSE(scene.testState().partyWindow->window.open);
    EXPECT_FALSE(scene.testState().cornerWindows->eventTimer.open);
    std::vector<std::uint8_t> opcodes = sentOpcodes();
    EXPECT_FALSE(sent(opcodes, kUseItem));
    EXPECT_FALSE(sent(opcodes, kPartyList));

    // Opened with Enter and the first letters in one frame: the same.
    on.input(frameWith({keys::kReturn, kP, kQ, kH}, "pqh"));
    EXPECT_TRUE(scene.testState().chatInput.open);
    EXPECT_FALSE(scene.testState().partyWindow->window.open);
    EXPECT_FALSE(scene.testState().cornerWindows->eventTimer.open);
    opcodes = sentOpcodes();
    EXPECT_FALSE(sent(opcodes, kUseItem));
    EXPECT_FALSE(sent(opcodes, kPartyList));

    // With the chat line closed and no Enter, the letters are hot keys again.
    on.input(frameWith({keys::kReturn}, ""));
    ASSERT_FALSE(scene.testState().chatInput.open);
    on.input(frameWith({kH}, "h"));
    EXPECT_TRUE(scene.testState().cornerWindows->eventTimer.open);
    on.input(frameWith({kP, kQ}, "pq"));
    EXPECT_TRUE(scene.testState().partyWindow->window.open);
    opcodes = sentOpcodes();
    EXPECT_TRUE(sent(opcodes, kUseItem));
    EXPECT_TRUE(sent(opcodes, kPartyList));
}

/// A point of the interface where `over` holds, scanned in steps of two units; (-1, -1) when none.
std::pair<float, float> interfacePointWhere(const std::function<bool(float, float)>& over)
{
    for (float y = 0.0f; y < 480.0f; y += 2.0f)
    {
        for (float x = 0.0f; x < 640.0f; x += 2.0f)
        {
            if (over(x, y))
            {
                return {x, y};
            }
        }
    }
    ADD_FAILURE() << "no point found";
    return {-1.0f, -1.0f};
}

Input rightPressed()
{
    Input input;
    input.buttonPressed[kRightButton] = true;
    input.buttonHeld[kRightButton] = true;
    return input;
}

/// How many of the requests have the opcode.
int withOpcode(const std::vector<ServerSession::RecordedRequest>& requests, std::uint8_t opcode)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [opcode](const ServerSession::RecordedRequest& request)
                                          { return request.bytes.size() > 2 && request.bytes[2] == opcode; }));
}

// Nothing under the game menu takes a key or a click: while the menu is open the rows of the window keys, the
// windows, the bars and the chat are skipped, and the menu's own row gets the click (nothing sounds). With a modal
// box up the box holds the whole frame. On the loading screen the rows that need the map are skipped, while the
// chat line's click, which needs only the menu closed, still takes its click. Each case is shown taken last, with
// the menu closed and nothing up, so that each variant is about the one row.
TEST(WorldSceneInput, nothingUnderTheGameMenuOrAModalBoxTakesAKeyOrAClickAndTheLoadingScreenSkipsTheMapsRows)
{
    const ItemBytes potion{448 & 0xFF, 0, 3, 0x80};
    using Point = std::pair<float, float>;
    const auto bagItem = [&](EventScene& on)
    {
        WorldSceneState& s = on.scene->testState();
        s.inventory.setContents(std::vector<SlotItem>{{12, potion}});
        s.inventory.hand.reset();
        s.inventory.usePending = false;
        s.inventory.isOpen = true;
        return interfacePointWhere(
            [&](float x, float y)
            {
                const auto hit = s.inventory.slotAt({x, y});
                return hit && hit->slot == 12;
            });
    };
    // Where a text stands that a frame of the scene draws.
    const auto drawnText = [](EventScene& on, const std::string& text)
    {
        UiCanvas& canvas = on.kit->canvas;
        const std::vector<UiCall> calls = recorded(canvas, [&] { on.kit->drawFrame(*on.scene, on.kit->frame()); });
        const auto call = std::find_if(calls.begin(), calls.end(),
                                       [&](const UiCall& c) { return c.kind == UiCall::Kind::Text && c.text == text; });
        EXPECT_NE(call, calls.end()) << text;
        return call == calls.end() ? Point{-1.0f, -1.0f} : Point{call->rect.x + 2.0f, call->rect.y + 2.0f};
    };
    struct Case
    {
        const char* what;
        std::function<Point(EventScene&)> open; ///< what the row answers; the point the input goes to
        Input keys;                             ///< the keys, or the right button
        bool left;                              ///< and a left click at the point
        std::function<bool(const WorldSceneState&)> took;
        bool needsMap = true;   ///< the row waits for a map; false: it takes the input on the loading screen too
        bool worldOnly = false; ///< what it answers shows only with a map
    };
    const auto at = [](float x, float y) { return [x, y](EventScene&) { return Point{x, y}; }; };
    const auto nothing = at(600.0f, 300.0f); // the keys' cases: the mouse in the world, clear of the menu
    const auto inventoryOpen = [](const WorldSceneState& s) { return s.inventory.isOpen; };
    const auto characterOpen = [](const WorldSceneState& s) { return s.characterWindow.open; };
    const auto partyOpen = [](const WorldSceneState& s) { return s.partyWindow->window.open; };
    const Case cases[] = {
        {"I, the inventory key", nothing, keyPressed(keys::letter('I')), false, inventoryOpen},
        {"V, the inventory key", nothing, keyPressed(keys::letter('V')), false, inventoryOpen},
        {"C, a window key", nothing, keyPressed(keys::letter('C')), false, characterOpen},
        {"T, a window key", nothing, keyPressed(keys::letter('T')), false,
         [](const WorldSceneState& s) { return s.questWindows.list.open; }},
        {"P, a social window's key", nothing, keyPressed(keys::letter('P')), false, partyOpen},
        {"G, a social window's key", nothing, keyPressed(keys::letter('G')), false,
         [](const WorldSceneState& s) { return s.guildWindow->window.open; }},
        {"the event timer's closing line, an event window",
         [](EventScene& on)
         {
             EventTimerWindow& timer = on.scene->testState().cornerWindows->eventTimer;
             timer.open = true;
             return Point{50.0f, timer.height() - 5.0f};
         },
         Input{}, true, [](const WorldSceneState& s) { return !s.cornerWindows->eventTimer.open; }},
        {"the character window's close button, a side window",
         [](EventScene& on)
         {
             on.scene->testState().characterWindow.open = true;
             return Point{480.0f, 400.0f};
         },
         Input{}, true, [](const WorldSceneState& s) { return !s.characterWindow.open; }},
        {"the party window's close button, a social window",
         [](EventScene& on)
         {
             on.scene->testState().partyWindow->window.open = true;
             return Point{480.0f, 400.0f};
         },
         Input{}, true, [](const WorldSceneState& s) { return !s.partyWindow->window.open; }},
        {"an item of the bag into the hand, the inventory", bagItem, Input{}, true,
         [](const WorldSceneState& s) { return s.inventory.hand.has_value(); }},
        {"a potion of the bag used with the right button, the right click", bagItem, rightPressed(), false,
         [](const WorldSceneState& s) { return s.inventory.usePending; }},
        {"the interface bar's inventory button", at(422.0f, 464.0f), Input{}, true, inventoryOpen},
        {"the interface bar's character button", at(391.0f, 464.0f), Input{}, true, characterOpen},
        {"the interface bar's party button", at(360.0f, 464.0f), Input{}, true, partyOpen},
        {"the skill bar's button",
         [](EventScene& on)
         {
             SkillListUpdate skills;
             skills.skills = {{0, 1, 0}, {1, 2, 0}};
             on.scene->testState().skillList.apply(skills);
             on.scene->testState().skillBar->open = false;
             return Point{320.0f, 460.0f};
         },
         Input{}, true, [](const WorldSceneState& s) { return s.skillBar->open; }},
        {"the chat line's whisper switch",
         [](EventScene& on)
         {
             on.scene->testState().chatInput.open = true;
             on.scene->testState().chatInput.whisperOn = false;
             return Point{440.0f, 420.0f};
         },
         Input{}, true, [](const WorldSceneState& s) { return s.chatInput.whisperOn; }, false},
        {"a name in the chat window, right button",
         [&](EventScene& on)
         {
             WorldSceneState& s = on.scene->testState();
             s.chatInput.open = true;
             s.chatInput.whisperName.setText("Before");
             s.chatWindow.log.framed = true; // a named system line then stays pinned at the top left
             s.chatWindow.addMessage("Olle", "over here", ChatKind::System);
             return drawnText(on, "Olle: over here");
         },
         rightPressed(), false, [](const WorldSceneState& s) { return s.chatInput.whisperName.text == "Olle"; }, true,
         true},
        {"a name in a balloon, right button",
         [](EventScene& on)
         {
             WorldSceneState& s = on.scene->testState();
             s.chatInput.open = true;
             s.chatInput.whisperName.setText("Before");
             on.deliver({appear({player(30, 127, 126)})});
             on.kit->drawFrame(*on.scene, on.kit->frame()); // the frame that finds the player in view
             s.balloons.say(30, "Balloonist", 0, "hello", false);
             on.kit->drawFrame(*on.scene, on.kit->frame());
             const auto balloon = std::find_if(s.balloons.slots.begin(), s.balloons.slots.end(),
                                               [](const ChatBubble& slot) { return slot.id == 30 && slot.placed; });
             EXPECT_NE(balloon, s.balloons.slots.end()) << "the balloon is laid out";
             return balloon == s.balloons.slots.end() ? Point{-1.0f, -1.0f}
                                                      : Point{static_cast<float>(balloon->x) + 2.0f,
                                                              static_cast<float>(std::max(balloon->y, 0)) + 2.0f};
         },
         rightPressed(), false, [](const WorldSceneState& s) { return s.chatInput.whisperName.text == "Balloonist"; },
         true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        WorldSceneState& s = on.scene->testState();
        const auto frame = [&](Point point)
        {
            on.input(Input{}, point.first, point.second); // released: the press of the frame before holds nothing
            on.kit->audio.takeRecorded();
            on.input(c.keys, point.first, point.second, c.left);
        };
        if (!c.worldOnly)
        {
            frame(c.open(on));
            EXPECT_EQ(c.took(s), !c.needsMap) << "on the loading screen";
        }
        on.enterWorld();

        s.gameMenu->menu.visible = true;
        frame(c.open(on));
        EXPECT_FALSE(c.took(s)) << "under the game menu";
        EXPECT_TRUE(s.gameMenu->menu.visible);
        EXPECT_TRUE(on.kit->audio.takeRecorded().empty()) << "nothing under the menu sounds";
        s.gameMenu->menu.visible = false;

        s.messageBox.show({"A word"}, 0xFFFFFFFFu, true);
        frame(c.open(on));
        EXPECT_FALSE(c.took(s)) << "under a modal box";
        EXPECT_EQ(s.boxHoldingInput, WorldSceneState::ModalBox::Message);
        EXPECT_TRUE(s.messageBox.visible);
        s.messageBox.visible = false;

        frame(c.open(on));
        EXPECT_TRUE(c.took(s)) << "with the menu closed and nothing up";
    }
}

// With an item in the hand, a click over an open shop or vault is the NPC window's: the shop buys the item, the
// vault stores it. The inventory's row comes after it: first, it would drop the item to the ground or put it back.
TEST(WorldSceneInput, withAnItemInTheHandAClickOverAnOpenNpcWindowReachesItBeforeTheInventory)
{
    const ItemBytes potion{448 & 0xFF, 0, 3, 0x80};
    struct Case
    {
        const char* what;
        int mode;
        std::uint8_t opcode; ///< the NPC window's request
    };
    for (const Case& c : {Case{"the shop buys it", 1, 0x33}, Case{"the vault stores it", 2, 0x24}})
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        on.enterWorld();
        WorldSceneState& s = on.scene->testState();
        s.inventory.isOpen = true;
        s.npcWindow.open(c.mode, false);
        s.inventory.hand = HeldItem{potion, 12, ItemBoxKind::Inventory};
        on.input(Input{}, 300.0f, 100.0f); // a cell of the NPC window's box
        on.kit->session.takeRecordedRequests();
        on.input(Input{}, 300.0f, 100.0f, true);
        const auto requests = on.kit->session.takeRecordedRequests();
        EXPECT_EQ(withOpcode(requests, c.opcode), 1);
        EXPECT_EQ(withOpcode(requests, 0x23), 0) << "no drop to the ground";
    }
}

// A click that a window's row took counts as over the interface, as the interface bar does: neither its left nor
// its right button reaches the world (a right click there would cast the chosen skill at the ground under it). The
// skill bar's open row, the move list (a side window) and the event timer at the top left stand where the world
// takes the click while they are closed. (A shop or a vault stands beside the inventory, whose two panels end the
// view at their left edge: the pointer there is past the view's edge anyway.)
TEST(WorldSceneInput, aClickThatAWindowsRowTookNeverReachesTheWorld)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    WorldSceneState& s = scene.testState();
    on.enterWorld();
    SkillListUpdate skills;
    skills.skills = {{0, 1, 0}, {1, 2, 0}, {2, 19, 0}}; // the open row's icons from x 272, 32 wide, y 370 to 412
    s.skillList.apply(skills);
    on.kit->gameData.clientInfo.teleportWindowEnabled = true;
    struct Case
    {
        const char* what;
        float x, y;
        std::function<void(bool)> show;
    };
    const Case cases[] = {
        {"an icon of the skill bar's open row", 310.0f, 390.0f, [&](bool shown) { s.skillBar->open = shown; }},
        {"the move list, a side window", 8.0f, 8.0f,
         [&](bool shown)
         {
             s.cornerWindows->teleportWindow.enabled = true;
             s.cornerWindows->teleportWindow.open = shown;
         }},
        {"the event timer, an event window", 20.0f, 10.0f,
         [&](bool shown) { s.cornerWindows->eventTimer.open = shown; }},
    };
    for (const Case& c : cases)
    {
        for (const bool shown : {false, true})
        {
            for (const bool right : {true, false})
            {
                SCOPED_TRACE(std::string(c.what) + (shown ? ", shown" : ", closed") + (right ? ", right" : ", left"));
                c.show(shown);
                on.input(Input{}, c.x, c.y); // released
                s.leftClickOnWorld = false;
                s.rightClickOnWorld = false;
                on.input(right ? rightPressed() : Input{}, c.x, c.y, !right);
                EXPECT_EQ(s.pointerOverInterface, shown);
                EXPECT_EQ(right ? s.rightClickOnWorld : s.leftClickOnWorld, !shown) << "the world's click";
            }
        }
        c.show(false);
    }
}

// Escape goes where the player looks. The mix window's group choice has no cancel button: Escape answers it by
// putting the mix window away. The accept box's number pad and the NPC window's money field are put away by
// Escape, but not while an item is in the hand: they keep it then. The game menu stays closed either way.
TEST(WorldSceneInput, escapeAnswersTheMixWindowsGroupChoiceAndLeavesTheBoxesOfAnItemInTheHand)
{
    struct Case
    {
        const char* what;
        std::function<void(WorldSceneState&)> open;
        bool hand;
        std::function<bool(const WorldSceneState&, const std::vector<ServerSession::RecordedRequest>&)> putAway;
    };
    const auto mixClosed = [](const WorldSceneState&, const std::vector<ServerSession::RecordedRequest>& requests)
    {
        const OutgoingPacket close = buildCloseChaosMix();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const ServerSession::RecordedRequest& request) { return request.bytes == close.bytes; });
    };
    const auto numberPad = [](WorldSceneState& s)
    {
        s.acceptBox->box.open();
        s.acceptBox->box.numberPad.open(6);
    };
    const auto acceptBoxGone = [](const WorldSceneState& s, const auto&) { return !s.acceptBox->box.isOpen; };
    const auto moneyField = [](WorldSceneState& s)
    {
        s.inventory.isOpen = true;
        s.npcWindow.open(2, false);
        s.npcWindow.moneyDialogOpen = true;
    };
    const auto moneyFieldGone = [](const WorldSceneState& s, const auto&) { return !s.npcWindow.dialogOpen(); };
    const Case cases[] = {
        {"the mix window's group choice",
         [](WorldSceneState& s)
         {
             s.inventory.isOpen = true;
             s.chaosMix->window.open();
         },
         false, mixClosed},
        {"the accept box's number pad", numberPad, false, acceptBoxGone},
        {"the accept box's number pad, an item in the hand", numberPad, true, acceptBoxGone},
        {"the vault's money field", moneyField, false, moneyFieldGone},
        {"the vault's money field, an item in the hand", moneyField, true, moneyFieldGone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        on.enterWorld();
        WorldSceneState& s = on.scene->testState();
        c.open(s);
        if (c.hand)
        {
            s.inventory.hand = HeldItem{{0, 0, 20, 0}, 12, ItemBoxKind::Inventory};
        }
        on.kit->session.takeRecordedRequests();
        on.input(keyPressed(keys::kEscape));
        EXPECT_EQ(c.putAway(s, on.kit->session.takeRecordedRequests()), !c.hand);
        EXPECT_FALSE(s.gameMenu->menu.visible);
    }
}

// The Enter that closes the event box's table goes no further: the letters of its frame are no chat, and H opens
// the event timer as it does typed after the Enter. The list hands its Enter on to the chat line, which then has
// the frame's letters.
TEST(WorldSceneInput, anEnterThatClosesTheEventBoxsTableLeavesTheFramesLettersHotKeys)
{
    struct Case
    {
        const char* what;
        std::function<void(EventMessageBox&)> show;
        bool chatOpens;
    };
    const Case cases[] = {
        {"the table", [](EventMessageBox& box) { box.showTable(1, {EventTableRow{}}, false); }, false},
        {"the list", [](EventMessageBox& box) { box.showList({"A page"}, false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        on.enterWorld();
        WorldSceneState& s = on.scene->testState();
        c.show(s.eventWindows->windows.dialog.box);
        Input keys = keyPressed(keys::kReturn);
        keys.pressed[keys::letter('H')] = true;
        keys.held[keys::letter('H')] = true;
        keys.text = "h";
        on.input(keys);
        EXPECT_EQ(s.eventWindows->windows.dialog.box.mode, EventMessageBox::kClosed);
        EXPECT_EQ(s.chatInput.open, c.chatOpens);
        EXPECT_EQ(s.cornerWindows->eventTimer.open, !c.chatOpens);
    }
}

// Q uses its item, but not while an event window (the event menu, the archer's window) is open.
TEST(WorldSceneInput, theItemKeysUseNothingWhileAnEventWindowIsOpen)
{
    struct Case
    {
        const char* what;
        std::function<void(WorldSceneState&)> open;
        bool uses;
    };
    const Case cases[] = {
        {"no event window", [](WorldSceneState&) {}, true},
        {"the event menu", [](WorldSceneState& s) { s.eventWindows->windows.menu.mode = 1; }, false},
        {"the archer's window", [](WorldSceneState& s) { s.archerWindow->window.state.mode = 1; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventScene on;
        on.enterWorld();
        WorldSceneState& s = on.scene->testState();
        s.inventory.setContents(std::vector<SlotItem>{{12, ItemBytes{448 & 0xFF, 0, 3, 0x80}}});
        s.inventory.isOpen = true; // the event menu closes without it
        c.open(s);
        on.kit->session.takeRecordedRequests();
        on.input(keyPressed(keys::letter('Q')));
        EXPECT_EQ(withOpcode(on.kit->session.takeRecordedRequests(), 0x26), c.uses ? 1 : 0);
    }
}

TEST(WorldSceneInput, noGroundCellBeyondSixThousandUnitsAlongTheRay)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    on.enterWorld();
    FrameInfo frame = on.kit->frame();
    frame.mouseX = static_cast<float>(frame.width) / 2.0f;
    frame.mouseY = static_cast<float>(frame.height) * 0.4f;
    const std::optional<GroundCell> near = scene.groundCellUnderMouse(frame);
    ASSERT_TRUE(near.has_value());
    EXPECT_NEAR(near->x, 125, 12);
    EXPECT_NEAR(near->y, 127, 12);

    // High above the ground, the ray's first 6000 units stay in the air.
    scene.testState().heroMovement.z += 9000.0f;
    scene.testState().heroMovement.previousZ = scene.testState().heroMovement.z;
    EXPECT_FALSE(scene.groundCellUnderMouse(frame).has_value());

    frame.mouseY = static_cast<float>(frame.height) - 1.0f;
    EXPECT_FALSE(scene.mouseRay(frame).has_value()) << "below the 3D view";
}

TEST(WorldSceneQueries, theTitleShowsTheNameAndLevelOnceAMapIsLoaded)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    EXPECT_EQ(scene.windowTitle(60.0f), "") << "before a map, the application's default title";
    on.enterWorld();
    ClientInfo& info = on.kit->gameData.clientInfo;
    info.hideResets = true;
    info.hideGrandResets = true;
    EXPECT_EQ(scene.windowTitle(60.0f).rfind("Tester || Level: 12 || PING: ", 0), 0u)
        << "the list's level until the session reports one";
    HeroStats stats;
    stats.level = 40;
    SessionTestAccess::setHeroStats(on.kit->session, stats);
    EXPECT_NE(scene.windowTitle(60.0f).find("Level: 40"), std::string::npos);
    info.hideResets = false;
    EXPECT_EQ(scene.windowTitle(60.0f).rfind("Tester || Resets: 0 || Level: 40", 0), 0u);
}

TEST(WorldSceneQueries, aTrayNoticeIsHandedOutOnce)
{
    EventScene on;
    WorldScene& scene = *on.scene;
    EXPECT_EQ(scene.takeTrayNotice(), std::nullopt);
    scene.testState().trayNotice = "The hero died";
    EXPECT_EQ(scene.takeTrayNotice(), std::optional<std::string>("The hero died"));
    EXPECT_EQ(scene.takeTrayNotice(), std::nullopt);
}

TEST(WorldSceneQueries, textInputIsOnInTheWorldAndTheKeyboardTypesWhileTheChatLineIsOpen)
{
    // Text input stays on in the world, so that the letters typed with the Enter that opens the line come as
    // text; they are text rather than hot keys only while the line is open.
    EventScene on;
    WorldScene& scene = *on.scene;
    EXPECT_FALSE(scene.wantsTextInput()) << "before the first map";
    on.enterWorld();
    EXPECT_TRUE(scene.wantsTextInput());
    EXPECT_FALSE(scene.keyboardTyping());
    on.input(keyPressed(keys::kReturn));
    EXPECT_TRUE(scene.testState().chatInput.open);
    EXPECT_TRUE(scene.keyboardTyping());
    on.input(keyPressed(keys::kReturn));
    EXPECT_FALSE(scene.keyboardTyping());
    EXPECT_TRUE(scene.wantsTextInput());
}

TEST(WorldSceneQueries, theNextSceneFollowsTheLogoutAnswersFlags)
{
    struct Case
    {
        bool characterSelect;
        bool serverSelect;
        const char* expected; // "character", "login" or none
    };
    const Case cases[] = {
        {false, false, nullptr},
        {true, false, "character"},
        {false, true, "login"},
        {true, true, "character"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.characterSelect) + std::to_string(c.serverSelect));
        EventScene on;
        on.scene->selectNextScene(c.characterSelect, c.serverSelect);
        for (int frame = 0; frame < 2; ++frame)
        {
            std::unique_ptr<Scene> next = on.scene->nextScene();
            if (c.expected == nullptr)
            {
                EXPECT_EQ(next, nullptr);
                continue;
            }
            ASSERT_NE(next, nullptr);
            if (std::string(c.expected) == "character")
            {
                EXPECT_NE(dynamic_cast<CharacterScene*>(next.get()), nullptr);
            }
            else
            {
                EXPECT_NE(dynamic_cast<LoginScene*>(next.get()), nullptr);
            }
            break;
        }
    }
}

TEST(WorldMouse, aPressThatBeginsOverTheInterfaceNeverHoldsTheWorldUntilReleased)
{
    WorldMouseLatches latches;
    // Pressed on a window: not a world click, and it resets the order pacing.
    WorldMouseInput press;
    press.inWorld = true;
    press.overInterface = true;
    press.leftPressed = true;
    press.leftHeld = true;
    WorldMouseResult result = arbitrateWorldMouse(press, latches);
    EXPECT_FALSE(result.worldClick);
    EXPECT_TRUE(result.resetOrders);

    // Dragged onto the world and still held.
    WorldMouseInput drag;
    drag.inWorld = true;
    drag.leftHeld = true;
    drag.worldHeld = true;
    result = arbitrateWorldMouse(drag, latches);
    EXPECT_FALSE(result.worldHeld);
    EXPECT_FALSE(result.resetOrders);

    // Released, then pressed on the world.
    arbitrateWorldMouse(WorldMouseInput{.inWorld = true}, latches);
    WorldMouseInput worldPress = drag;
    worldPress.leftPressed = true;
    worldPress.worldClick = true;
    result = arbitrateWorldMouse(worldPress, latches);
    EXPECT_TRUE(result.worldClick);
    EXPECT_TRUE(result.worldHeld);

    // A right press over the interface is stray: no right click, no hold until released.
    WorldMouseInput right;
    right.inWorld = false;
    right.rightPressed = true;
    right.rightHeld = true;
    right.rightClick = true;
    right.rightHold = true;
    result = arbitrateWorldMouse(right, latches);
    EXPECT_FALSE(result.rightClick);
    EXPECT_TRUE(latches.right);
    right.inWorld = true;
    right.rightPressed = false;
    result = arbitrateWorldMouse(right, latches);
    EXPECT_FALSE(result.rightHold);
}

} // namespace
} // namespace zq::test
