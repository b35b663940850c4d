// The world scene's quests and map markers on the demo Data with its quest files, a recording session and
// injected events: the quest events, the kill-quest table's language fallback, the completion notices, the
// quest bar, the map markers, the "/move " line of the move list, the side windows' mouse and the accept box.
#include "scenes/world/WorldSceneQuests.hpp"

#include "core/Input.hpp"
#include "net/ActionRequests.hpp"
#include "net/NpcRequests.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/QuestWriters.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;
using Request = ServerSession::RecordedRequest;

// Handed to the session as the hero's object index before the scene enters the world. The
// characters the marker test adds are numbered from 300, so none of them can be taken for the
// hero.
constexpr std::uint16_t kOwnId = 7;
constexpr int kSwordType = 0; // the demo quest 0 asks for it at level 0
// The bag tests count slots from here. Two swords go to slots 12 and 14, and slot 18 stays free
// for the item with the ninth type bit.
constexpr int kFirstBagSlot = 12;

// Compares whole packets byte for byte. One match anywhere in the list is enough, so a true result
// says nothing of the order or of how often the packet went out.
bool sent(const std::vector<Request>& requests, const OutgoingPacket& packet)
{
    return std::any_of(requests.begin(), requests.end(),
                       [&packet](const Request& request) { return request.bytes == packet.bytes; });
}

// Packs an item as the inventory reads it: the low eight type bits in byte 0, the level from bit 3
// of byte 1, and the ninth type bit moved to bit 7 of byte 3. Type 256 at level 0 gives 0 in byte
// 0 and 0x80 in byte 3, while level 3 gives 24 in byte 1.
ItemBytes itemBytes(int type, int level)
{
    return {static_cast<std::uint8_t>(type & 0xff), static_cast<std::uint8_t>(level << 3), 20,
            static_cast<std::uint8_t>((type >> 1) & 0x80)};
}

/// A kill-quest progress entry with one kill target.
QuestProgressEntry killEntry(int quest, int state, std::uint32_t current, std::uint32_t required, bool flagged = false)
{
    QuestProgressEntry entry;
    entry.quest = static_cast<std::uint8_t>(quest);
    entry.state = static_cast<std::uint8_t>(state);
    // This flag decides which completion notice is told: the general text when it is set, the one
    // naming the NPC when it is not.
    entry.active = flagged;
    QuestCondition kill;
    kill.kind = 3;
    // killCount() sends the same 9 as its third value, so keep the two alike if either changes.
    kill.param2 = 9;
    kill.required = required;
    // The target is met once this reaches the required count: 5 of 5 is complete, 4 of 5 is open
    // again.
    kill.current = current;
    kill.killTarget = 1;
    entry.conditions = {kill};
    return entry;
}

// A world scene that has already entered map 0, with helpers that inject one server event each and
// handle it at once. Tests then look at the scene's state, the recorded requests or the chat log
// without having to run ticks or draw frames in between.
struct QuestScene
{
    explicit QuestScene(const std::string& language = "Eng")
    {
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        // Set before the scene is made, because the quest files are picked by language and are
        // read before this constructor ends. Tests that write a language file for the scene count
        // on that and remove it right after construction.
        kit->settings.language = language;
        // The demo kill quest names its NPC by the quest giver's type.
        kit->gameData.npcNames[zq::demodata::kDemoQuestGiverType] = "Elder";
        scene = makeScene(*kit);
        // The hero enters through the same event path as the tests' own events, so push() already
        // works here, with the scene made just above.
        SessionEvent enter(Kind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = 100;
        enter.heroInfo.y = 100;
        push(std::move(enter));
        // The event alone does not finish the entry. Two frames are drawn before the map is
        // expected to be loaded.
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        EXPECT_TRUE(scene->mapLoaded());
        // Drops what the entry itself sent, so that a test's first requests() holds its own
        // requests.
        kit->session.takeRecordedRequests();
    }

    // Queues the event in the session and has the scene handle it before returning, so its effect
    // can be checked on the next line.
    void push(SessionEvent event)
    {
        kit->session.pushEvent(std::move(event));
        scene->handleSessionEvents();
    }

    // Delivers the quest states as raw bytes. The quest log counts as filled from here on; a state
    // change that comes earlier is dropped.
    void states(std::vector<std::uint8_t> bytes)
    {
        SessionEvent event(Kind::QuestStates, 0, {});
        event.questStates = std::move(bytes);
        push(std::move(event));
    }

    void stateChange(std::uint8_t quest, std::uint8_t state)
    {
        SessionEvent event(Kind::QuestStateChange, 0, {});
        event.questStateChange = {quest, state};
        push(std::move(event));
    }

    // Delivers a whole progress list. Quests left out of it are no longer in progress, so an empty
    // list also makes the scene forget which completions it has told.
    void progress(std::vector<QuestProgressEntry> entries)
    {
        SessionEvent event(Kind::QuestProgressList, 0, {});
        event.questProgress = std::move(entries);
        push(std::move(event));
    }

    // Delivers the count of one kill target. It changes an entry that an earlier progress()
    // brought, and can complete the quest without a new list.
    void killCount(int quest, std::uint32_t current, std::uint32_t required)
    {
        SessionEvent event(Kind::QuestKillCount, 0, {});
        event.questKill = {static_cast<std::uint8_t>(quest), 0, 9, current, required};
        push(std::move(event));
    }

    // Counts over the whole chat log, which is not emptied between steps. Expected numbers
    // therefore add up through a test: 1, then 2, then 3. The text must match exactly and the line
    // must be a notice.
    int linesWith(const std::string& text) const
    {
        const auto& lines = scene->testState().chatWindow.log.lines;
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const ChatLine& line)
                                              { return line.text == text && line.kind == ChatKind::Notice; }));
    }

    // Returns a reference so that a test can overwrite the kind or the NPC flag afterwards. The
    // check is an EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    WorldCharacter& addMonster(std::uint16_t id, int type, std::uint8_t x, std::uint8_t y)
    {
        WorldCharacter* added = bringIntoView(*kit, *scene, id, type, x, y);
        EXPECT_NE(added, nullptr);
        return *added;
    }

    // Takes the recorded requests out of the session, so each call returns those made since the
    // last one. Calling it and ignoring the result clears the record.
    std::vector<Request> requests() { return kit->session.takeRecordedRequests(); }

    // Declared before the scene, which was made from it. Members are destroyed in reverse order,
    // so the scene goes first while its kit still exists.
    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

// Runs the same state change twice, before and after the states arrive. The windows are opened
// first, so the first run can show that they stay open and the second that they make room for the
// dialog.
TEST(QuestEvents, aStateChangeBeforeTheStatesChangesNothingAfterThemItOpensTheDialog)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    scene.testState().inventory.isOpen = true;
    scene.testState().characterWindow.open = true;
    scene.testState().mapWindow->miniMap.visible = true;

    on.stateChange(0, 1);
    EXPECT_FALSE(scene.testState().questBook->log.statesReceived());
    EXPECT_FALSE(scene.testState().questWindows.dialog.open);
    EXPECT_EQ(scene.testState().questBook->log.stateOf(0), 0);
    EXPECT_TRUE(scene.testState().inventory.isOpen);
    EXPECT_TRUE(scene.testState().characterWindow.open);
    EXPECT_TRUE(scene.testState().mapWindow->miniMap.visible);
    // The quest files are read on every event until the states arrive.
    EXPECT_EQ(scene.testState().questBook->log.quests().size(), kQuestCount);
    EXPECT_EQ(scene.testState().questBook->log.quests()[0].name, "The Lost Sword");

    on.states({0x00});
    EXPECT_TRUE(scene.testState().questBook->log.statesReceived());
    // The log keeps the low three bits of the hero's class code, not the whole code.
    EXPECT_EQ(scene.testState().questBook->log.heroClass(), SceneKit::hero().classCode & 7);

    on.stateChange(0, 1);
    EXPECT_EQ(scene.testState().questBook->log.stateOf(0), 1);
    EXPECT_TRUE(scene.testState().questWindows.dialog.open);
    EXPECT_FALSE(scene.testState().inventory.isOpen);
    EXPECT_FALSE(scene.testState().characterWindow.open);
    EXPECT_FALSE(scene.testState().questWindows.list.open);
    EXPECT_FALSE(scene.testState().mapWindow->miniMap.visible);
    // Once the states are in, a talk asks for them no more.
    EXPECT_TRUE(scene.questTalkFlag());
    // The open dialog draws with the quest windows.
    on.kit->drawFrame(scene, on.kit->frame());
}

// Two ways of counting are kept apart here. Whether the quest's sword is brought depends on its
// level, while missingItems() counts a type at any level.
TEST(QuestEvents, aBagItemCountsOnlyAtItsLevel)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    on.states({0x01});

    struct Case
    {
        std::vector<int> levels; // swords in the bag, from the first bag slot on
        int dialog;              // 3: the sword is brought; 2: still missing
        bool missing;
        int missingOfTwo;
        int atLevelZero;
    };
    // The quest wants one sword at level 0. With a single level 3 sword it is still missing, so
    // dialog 2 shows, yet missingItems() of two falls to 1 because any level counts there. Adding
    // a level 0 sword brings that to 0 and the count at level 0 to 1, so dialog 3 shows.
    const Case cases[] = {
        {{}, 2, true, 2, 0},
        {{0}, 3, false, 1, 1},
        {{3}, 2, true, 1, 0},
        {{3, 0}, 3, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Empties slots 12 to 15, which covers the slots 12 and 14 that an earlier case may have
        // filled.
        for (int slot = kFirstBagSlot; slot < kFirstBagSlot + 4; ++slot)
        {
            scene.testState().inventory.inventory.take(slot);
        }
        for (std::size_t i = 0; i < c.levels.size(); ++i)
        {
            // The swords stand two slots apart: the first goes to slot 12 and the second to slot
            // 14.
            ASSERT_TRUE(scene.testState().inventory.setSlot(kFirstBagSlot + 2 * static_cast<int>(i),
                                                            itemBytes(kSwordType, c.levels[i])));
        }
        // Sent again for each case, so that the dialog is chosen with this case's bag and not with
        // the one before.
        on.stateChange(0, 1);
        const QuestHero hero = scene.questHero();
        EXPECT_EQ(scene.testState().questBook->log.dialogNumber(), c.dialog) << c.levels.size();
        const std::vector<QuestItemNeed> needs = scene.testState().questBook->log.requiredItems(hero);
        ASSERT_EQ(needs.size(), 1u);
        EXPECT_EQ(needs[0].missing, c.missing);
        EXPECT_EQ(hero.missingItems(kSwordType, 2), c.missingOfTwo);
        EXPECT_EQ(hero.itemsAtLevel(kSwordType, 0), c.atLevelZero);
        // The next type is not in the bag, so the whole amount asked for is missing. Swords must
        // not count for it.
        EXPECT_EQ(hero.missingItems(kSwordType + 1, 1), 1);
        EXPECT_EQ(hero.level, SceneKit::hero().level);
    }
    // A ninth type bit counts: type 256 is not type 0.
    ASSERT_TRUE(scene.testState().inventory.setSlot(kFirstBagSlot + 6, itemBytes(256, 0)));
    EXPECT_EQ(scene.questHero().itemsAtLevel(256, 0), 1);
    // The last case left one level 0 sword in the bag. If the ninth bit were dropped, the new item
    // would read as type 0 and this would be 2.
    EXPECT_EQ(scene.questHero().itemsAtLevel(kSwordType, 0), 1);
}

// Looks at the renderer's queue after a drawn frame instead of at pixels. The same frame with the
// dialog closed must queue nothing in that layer, which ties the models to the dialog.
TEST(QuestEvents, theOpenDialogQueuesTheModelsOfTheItemsItAsksFor)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    on.states({0x01});
    on.stateChange(0, 1);
    ASSERT_TRUE(scene.testState().questWindows.dialog.open);
    ASSERT_EQ(scene.testState().questBook->log.questState(), 1) << "the dialog that lists what the quest asks for";
    // Draws a frame and counts the queued models in layer 2. The frame has to be drawn inside the
    // lambda, as the count speaks for the last frame drawn.
    const auto itemModels = [&]
    {
        on.kit->drawFrame(scene, on.kit->frame());
        const auto& items = on.kit->renderer.items();
        return std::count_if(items.begin(), items.end(),
                             [](const ModelRenderer::Item& item) { return item.layer == 2; });
    };
    EXPECT_GT(itemModels(), 0) << "the sword the quest asks for";
    scene.testState().questWindows.dialog.open = false;
    EXPECT_EQ(itemModels(), 0);
}

TEST(QuestKillTable, anotherLanguageFallsBackToTheEnglishFile)
{
    QuestScene on("Spn");
    WorldScene& scene = *on.scene;
    ASSERT_TRUE(scene.testState().killQuests->tableLoaded);
    ASSERT_FALSE(scene.testState().killQuests->table.names.empty());
    EXPECT_EQ(scene.testState().killQuests->table.names[0], "Hunt");
    // The quest log and the dialog hold pointers to the one table kept in killQuests, not copies.
    // That table must stay in place for as long as they may read it.
    EXPECT_EQ(scene.testState().questBook->log.killTable(), &scene.testState().killQuests->table);
    EXPECT_EQ(scene.testState().questWindows.dialog.killTable, &scene.testState().killQuests->table);
    // The dialogs have no fallback: without "Dialog_Spn.bmd" the quests stand without dialogs.
    on.states({0x00});
    EXPECT_EQ(scene.testState().questBook->log.quests().size(), kQuestCount);
    EXPECT_EQ(scene.testState().questBook->log.dialogCount(), 0);
}

// A file that exists but cannot be accepted has to end in the same state as a missing one, with
// the English names and the pointer to the table set.
TEST(QuestKillTable, aDamagedFileInTheChosenLanguageFallsBackToTheEnglishFileToo)
{
    // The English file with its checksum broken, in the chosen language only; gone again once the scene has read it.
    const std::filesystem::path local = demoDataFolder() / "Local";
    std::vector<char> damaged;
    {
        std::ifstream english(local / "QuestKill_Eng.bmd", std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(english), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(damaged.empty());
    // Flipping one bit is enough, and the file keeps its length, so its size cannot be what gives
    // it away.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    const std::filesystem::path chosen = local / "QuestKill_Ita.bmd";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the scene reads it.
    std::ofstream(chosen, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    QuestScene on("Ita");
    std::filesystem::remove(chosen);

    WorldScene& scene = *on.scene;
    ASSERT_TRUE(scene.testState().killQuests->tableLoaded);
    ASSERT_FALSE(scene.testState().killQuests->table.names.empty());
    EXPECT_EQ(scene.testState().killQuests->table.names[0], "Hunt");
    EXPECT_EQ(scene.testState().questBook->log.killTable(), &scene.testState().killQuests->table);
}

// The counterpart of the two fallback tests: it would fail if the English table were loaded over a
// good one. The changed label is followed up to the quest bar's text.
TEST(QuestKillTable, aValidFileInTheChosenLanguageIsKeptOverTheEnglishOne)
{
    // The demo's table with its bar label in the chosen language; gone again once the scene has read it.
    QuestKillTable german = demodata::demoQuestKills();
    ASSERT_FALSE(german.names.empty());
    // The first name is the word in front of the counts on the quest bar, so this one change shows
    // which file was loaded.
    german.names[0] = "Jagd";
    const std::filesystem::path chosen = demoDataFolder() / "Local" / "QuestKill_Ger.bmd";
    testkit::writeFile(chosen.string(), testkit::questKillFile(german));
    QuestScene on("Ger");
    std::filesystem::remove(chosen);

    WorldScene& scene = *on.scene;
    ASSERT_TRUE(scene.testState().killQuests->tableLoaded);
    ASSERT_FALSE(scene.testState().killQuests->table.names.empty());
    EXPECT_EQ(scene.testState().killQuests->table.names[0], "Jagd");
    on.progress({killEntry(1, 2, 3, 10)});
    ASSERT_TRUE(scene.questBarText().has_value());
    EXPECT_EQ(scene.questBarText()->text, "Jagd 3 / 10");
}

// A completion is told when a quest enters it, not each time an event repeats it. The quest must
// be in state 2 with its target met, and leaving either condition arms the notice again.
TEST(KillNotices, aCompletionIsToldAgainOnlyAfterLeavingCompletion)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    // Built with the NPC name that the fixture sets for the quest giver's type.
    const std::string goBack = "Go back to Elder.";
    const std::string flagged = "Every target is down.";
    // Set by hand so that the next progress list can be seen to clear it.
    scene.testState().questWindows.list.requested = true;

    on.progress({killEntry(1, 2, 5, 5)});
    EXPECT_EQ(on.linesWith(goBack), 1);
    EXPECT_FALSE(scene.testState().questWindows.list.requested); // the list may ask again

    struct Step
    {
        std::vector<QuestProgressEntry> entries;
        int told;
    };
    // The told counts are running totals. Repeating 5 of 5 keeps 1, state 1 tells nothing but ends
    // the completion, so the next state 2 makes it 2. The last step drops to 4 of 5, which lets
    // the kill count below tell it a third time.
    const Step steps[] = {
        {{killEntry(1, 2, 5, 5)}, 1}, // still complete: nothing new
        {{killEntry(1, 1, 5, 5)}, 1}, // back to state 1
        {{killEntry(1, 2, 5, 5)}, 2}, // complete again
        {{killEntry(1, 2, 4, 5)}, 2}, // a target open again
    };
    for (const Step& step : steps)
    {
        on.progress(step.entries);
        EXPECT_EQ(on.linesWith(goBack), step.told);
    }
    // The last kill comes as a kill count.
    on.killCount(1, 5, 5);
    EXPECT_EQ(on.linesWith(goBack), 3);

    // A flagged entry tells text 20; an unknown quest without the flag tells nothing.
    on.progress({killEntry(1, 2, 5, 5), killEntry(40, 2, 1, 1, true), killEntry(41, 2, 1, 1)});
    EXPECT_EQ(on.linesWith(flagged), 1);
    // Quest 41 is remembered although nothing was said for it, and quest 1 stays listed without
    // being told again.
    EXPECT_EQ(scene.testState().killQuests->announced, (std::vector<std::int32_t>{1, 40, 41}));

    // Without a kill table nothing is told.
    scene.testState().killQuests->tableLoaded = false;
    // The empty list clears the remembered completions. Without it quest 1 would stay silent for
    // having been told already, and the next check would pass with or without the table.
    on.progress({});
    on.progress({killEntry(1, 2, 5, 5)});
    EXPECT_EQ(on.linesWith(goBack), 3);
}

// Follows the bar from no progress at all, through a requirement of zero, to a text and a
// fraction, then checks where the label is drawn and that it needs the kill table.
TEST(QuestBar, theFirstOpenKillConditionWithARequirement)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    EXPECT_FALSE(scene.questBarText().has_value());

    on.progress({killEntry(1, 2, 0, 0)});
    EXPECT_FALSE(scene.questBarText().has_value()); // required 0 gives no text

    on.progress({killEntry(1, 2, 3, 10)});
    const std::optional<QuestProgressLine> line = scene.questBarText();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text, "Hunt 3 / 10");
    // The fraction is current over required, here 3 / 10.
    EXPECT_FLOAT_EQ(line->progress, 0.3f);
    on.kit->drawFrame(scene, on.kit->frame());

    // The bar stands at the view's right edge, and 60 units further left while the party list shows members.
    ASSERT_EQ(scene.viewWidth(), 640.0f);
    UiCanvas& canvas = on.kit->canvas;
    // The shift does not grow with the party: one member and two both move the right edge from 640
    // to 580.
    for (const auto& [members, right] : {std::pair{0, 640.0f}, std::pair{1, 580.0f}, std::pair{2, 580.0f}})
    {
        scene.testState().partyWindow->window.memberCount = members;
        canvas.recording = true;
        // Cleared on each pass, since a label left from the pass before would be found first and
        // give the old position.
        canvas.calls.clear();
        scene.prepareQuestProgress();
        canvas.recording = false;
        const auto label = std::find_if(canvas.calls.begin(), canvas.calls.end(),
                                        [](const UiCall& call) { return call.text == "Hunt 3 / 10"; });
        ASSERT_NE(label, canvas.calls.end()) << members;
        // The label ends 6 units inside the edge and its x is rounded down to a whole unit: at
        // edge 640 a width of 50.5 would give 583.
        EXPECT_EQ(label->rect.x, std::floor(right - label->rect.width - 6.0f)) << members;
    }
    scene.testState().partyWindow->window.memberCount = 0;

    // The progress still stands at 3 of 10, so the missing table is what empties the bar.
    scene.testState().killQuests->tableLoaded = false;
    EXPECT_FALSE(scene.questBarText().has_value());
}

// Checks the order, type, label and position of the markers. The hero takes index 0, so case i is
// found at marker i + 1.
TEST(MapMarkers, theHeroFirstThenEveryCharacterByKind)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    // Each added character has type 250, so this name is there for them all. A label that stays
    // empty is thus down to the kind and the NPC flag, not to a missing name.
    on.kit->gameData.npcNames[250] = "Guard";
    struct Case
    {
        std::int32_t kind;
        bool npc;
        int type;
        const char* label;
    };
    const Case cases[] = {
        {CharacterPlayer, false, 1, ""},      {CharacterTransformed, false, 1, ""}, {CharacterMonster, false, 2, ""},
        {CharacterMonster, true, 3, "Guard"}, {CharacterSummon, true, 3, "Guard"},
    };
    std::uint16_t id = 300;
    for (const Case& c : cases)
    {
        // The ids run from 300 to 304 and give columns 90 to 94 in row 80, so that each marker can
        // be told by its x.
        WorldCharacter& added = on.addMonster(id, 250, static_cast<std::uint8_t>(90 + id - 300), 80);
        // Overwritten after creation, because the kind and the flag under test are independent of
        // the type used to bring the character into view.
        added.kind = c.kind;
        added.modelInfo.isNpc = c.npc;
        ++id;
    }
    const std::vector<MapMarker> markers = scene.mapMarkersAt(0.0f);
    ASSERT_EQ(markers.size(), std::size(cases) + 1);
    const Vec3 hero = scene.heroPositionAt(0.0f);
    EXPECT_EQ(markers[0].type, 0);
    // Markers are in map tiles and world positions in hundredths of a tile. A character on tile 90
    // therefore shows at 90.5, the tile's middle.
    EXPECT_FLOAT_EQ(markers[0].x, hero.x / 100.0f);
    EXPECT_FLOAT_EQ(markers[0].y, hero.y / 100.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(markers[i + 1].type, cases[i].type) << i;
        EXPECT_EQ(markers[i + 1].label, cases[i].label) << i;
        EXPECT_NEAR(markers[i + 1].x, 90.5f + static_cast<float>(i), 0.01f) << i;
        EXPECT_NEAR(markers[i + 1].y, 80.5f, 0.01f) << i;
    }

    // The map widget follows the loaded map with that map's view mode.
    std::uint8_t viewMode = 0;
    for (const MapInfo& info : on.kit->gameData.clientInfo.maps)
    {
        if (info.mapNumber == 0)
        {
            viewMode = info.mapViewMode;
            break;
        }
    }
    EXPECT_EQ(scene.testState().mapWindow->miniMap.map, 0);
    // Modes 1 and 2 are taken over from the map's entry. Any other value, or no entry for map 0,
    // leaves the widget at 0.
    EXPECT_EQ(scene.testState().mapWindow->miniMap.mode, (viewMode == 1 || viewMode == 2) ? viewMode : 0);
}

// A picked destination goes out as an ordinary chat line, so the guard against repeated lines
// holds for it too. The pick is made three times: sent, held back, and sent again after a wait.
TEST(SideWindows, aPickedDestinationIsAChatLineUnderTheFloodGuard)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    scene.testState().cornerWindows->teleportWindow.enabled = true;
    scene.testState().cornerWindows->teleportWindow.setEntries({{0, "Town", {-1, -1, -1, -1, 0}, 0, true}});
    const OutgoingPacket moveLine = buildChat("Tester", "/move Town");

    const auto pick = [&]
    {
        scene.testState().cornerWindows->teleportWindow.open = true;
        // Start values that differ from the expected 0 and 6, so the checks below show that the
        // click set both.
        scene.testState().orderCounter = 5;
        scene.testState().orderDelay = 2;
        UiMouse mouse;
        mouse.x = 20.0f;
        mouse.y = 42.0f;
        mouse.clicked = true;
        EXPECT_TRUE(scene.handleSideWindowMouse(mouse, 0.0f));
        EXPECT_FALSE(mouse.clicked);
        // The click does not also walk.
        EXPECT_EQ(scene.testState().orderCounter, 0);
        EXPECT_EQ(scene.testState().orderDelay, 6);
        // Taking the requests empties the record. Otherwise the line sent by the first pick would
        // still be found at the second one.
        return sent(on.requests(), moveLine);
    };
    EXPECT_TRUE(pick());
    EXPECT_FALSE(pick()); // the same line again too soon
    // 71 ticks at 25 a second are 2.84 seconds, enough for the same line to be let through again.
    for (int i = 0; i < 71; ++i)
    {
        scene.simulate(WorldScene::kTickSeconds);
    }
    EXPECT_TRUE(pick());
}

// The map and the character window are opened in turn. With the map alone the bar is told of a
// side window and of a large map. Once the character window is open the map is hidden, and the
// side window flag stays set for the window instead.
TEST(SideWindows, theMapHidesBehindSideWindowsAndTheBarKnowsIt)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    UiMouse mouse;
    mouse.x = 320.0f;
    mouse.y = 200.0f;

    scene.testState().mapWindow->miniMap.visible = true;
    scene.testState().mapWindow->miniMap.mode = 2;
    EXPECT_FALSE(scene.handleSideWindowMouse(mouse, 0.0f));
    scene.makeRoomForMap();
    EXPECT_TRUE(scene.testState().hudBar.sideWindowOpen);
    EXPECT_TRUE(scene.testState().hudBar.largeMapShown);

    scene.testState().characterWindow.open = true;
    scene.handleSideWindowMouse(mouse, 0.0f);
    scene.makeRoomForMap();
    EXPECT_FALSE(scene.testState().mapWindow->miniMap.visible);
    EXPECT_TRUE(scene.testState().hudBar.sideWindowOpen);
    EXPECT_FALSE(scene.testState().hudBar.largeMapShown);
    EXPECT_TRUE(scene.testState().inventory.leftPanel);
    on.kit->drawFrame(scene, on.kit->frame());
}

// The wheel over the open quest list or the guild's member list is the list's, which it scrolls when it is longer than
// a page: the camera does not zoom with it too. Over the world it zooms.
TEST(SideWindows, theWheelAListScrollsWithLeavesTheCamera)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    auto& state = scene.testState();
    // Sends one wheel step at the given point and tells whether the camera's zoom target moved. It
    // reads the target and not the zoom itself, so no ticks need to run.
    const auto zooms = [&](float x, float y)
    {
        Input input;
        input.wheel = 1.0f;
        FrameInfo frame = on.kit->frame();
        frame.mouseX = x;
        frame.mouseY = y;
        const float before = state.cameraController.zoomTarget;
        scene.handleInput(input, frame);
        return state.cameraController.zoomTarget != before;
    };
    EXPECT_TRUE(zooms(320.0f, 200.0f));

    state.questWindows.list.setOpen(true);
    state.questWindows.list.lineCount = 40;
    // Away from the top, because a positive wheel step scrolls up and lowers the offset. At 0
    // there would be no movement to see.
    state.questWindows.list.scrollOffset = 5;
    EXPECT_FALSE(zooms(540.0f, 200.0f));
    EXPECT_LT(state.questWindows.list.scrollOffset, 5);
    state.questWindows.list.lineCount = 3;
    EXPECT_FALSE(zooms(540.0f, 200.0f)) << "a list of one page";
    EXPECT_TRUE(zooms(320.0f, 200.0f)) << "beside the list";
    // Closed before the guild window is tested at the same point, so that the quest list cannot be
    // what holds the wheel back.
    state.questWindows.list.setOpen(false);

    std::vector<zq::GuildMember> members;
    for (int i = 0; i < 30; ++i)
    {
        members.push_back({"M" + std::to_string(i), 0, 0xff});
    }
    state.guildWindow->window.open = true;
    state.guildWindow->window.setMembers(members, 0, "Tester");
    // Read after setMembers(), so the check compares the wheel's effect with the offset the window
    // has once it is filled.
    const int offset = state.guildWindow->window.scrollOffset;
    EXPECT_FALSE(zooms(540.0f, 200.0f));
    EXPECT_LT(state.guildWindow->window.scrollOffset, offset);
    EXPECT_TRUE(zooms(320.0f, 200.0f)) << "beside the list";
}

TEST(SideWindows, moveContextTakesLevelMoneyAndStatus)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    scene.testState().pkLevel = 6;
    scene.testState().inventory.money = 2500;
    MoveRequirements context = scene.moveContext();
    EXPECT_EQ(context.level, SceneKit::hero().level);
    EXPECT_EQ(context.money, 2500);
    EXPECT_EQ(context.statusLevel, 6);
    // Money beyond the field's range is held at its top rather than turning negative.
    scene.testState().inventory.money = std::numeric_limits<std::uint32_t>::max();
    context = scene.moveContext();
    EXPECT_EQ(context.money, std::numeric_limits<std::int32_t>::max());
}

TEST(AcceptBox, eachResultEndsTheTalkAndAnEnteredNumberMoves)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    struct Case
    {
        int kind;
        bool closes;
        bool inventoryCloses;
        bool moves;
    };
    // Result 0 leaves everything as it is. Result 1 ends the talk and closes the inventory too.
    // Result 2 ends the talk, leaves the inventory open and sends the entered number.
    const Case cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, true}};
    for (const Case& c : cases)
    {
        // Opened again for each case, since results 1 and 2 close it. The inventory is set open
        // only afterwards, and the requests made so far are dropped, so the checks see the
        // result's effects alone.
        scene.openAcceptBox();
        scene.testState().inventory.isOpen = true;
        on.requests();
        // The number is passed with every kind, so that a move request for kind 0 or 1 would show
        // up as a failure.
        scene.handleAcceptBoxResult({c.kind, "1234567"});
        const std::vector<Request> requests = on.requests();
        EXPECT_EQ(sent(requests, buildCloseNpcDialog()), c.closes) << c.kind;
        EXPECT_EQ(scene.testState().acceptBox->box.isOpen, !c.closes) << c.kind;
        EXPECT_EQ(scene.testState().inventory.isOpen, !c.inventoryCloses) << c.kind;
        EXPECT_EQ(sent(requests, buildMoveRequest("1234567")), c.moves) << c.kind;
        if (c.moves)
        {
            // The number goes last, after every request the closing of the side windows makes.
            EXPECT_TRUE(sent({requests.back()}, buildMoveRequest("1234567")));
        }
    }
}

// Escape steps back one level at a time: first from the confirmation to the box, then out of the
// box. Neither press may reach the game menu.
TEST(AcceptBox, escapeCancelsTheConfirmationAndOpensNoMenuOverIt)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    scene.openAcceptBox();
    scene.testState().acceptBox->box.ticked = true;
    // Sets the confirming state directly instead of clicking through the box.
    scene.testState().acceptBox->box.confirming = true;
    Input escape;
    escape.pressed[keys::kEscape] = true;
    escape.held[keys::kEscape] = true;
    scene.handleInput(escape, on.kit->frame());
    EXPECT_FALSE(scene.testState().acceptBox->box.confirming);
    EXPECT_FALSE(scene.testState().acceptBox->box.ticked) << "back to the unticked box";
    EXPECT_TRUE(scene.testState().acceptBox->box.isOpen);
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);

    // With the box back to its own buttons, Escape closes it as walking away would.
    scene.handleInput(escape, on.kit->frame());
    EXPECT_FALSE(scene.testState().acceptBox->box.isOpen);
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);
}

TEST(QuestEvents, theCharacterButtonGoesDarkWhenAQuestReportOrTheAcceptBoxClosesTheWindow)
{
    QuestScene on;
    WorldScene& scene = *on.scene;
    // Index of the button in the bar's lights; the same number is passed to the toggle.
    constexpr int kCharacterButton = 2;
    on.states({0x00});
    // Opens the window through its button, since setting the open flag alone would not light it.
    // The ASSERTs return from the lambda only, so the test itself goes on after a failure here.
    const auto characterWindowOpen = [&]
    {
        scene.toggleCharacterWindow(kCharacterButton);
        ASSERT_TRUE(scene.testState().characterWindow.open);
        ASSERT_TRUE(scene.testState().hudBar.lit[kCharacterButton]);
    };

    characterWindowOpen();
    on.stateChange(0, 1);
    ASSERT_TRUE(scene.testState().questWindows.dialog.open);
    // An empty input is enough: the light is brought into line with the window during input
    // handling, not at the moment the event closes the window.
    scene.handleInput(Input{}, on.kit->frame());
    EXPECT_FALSE(scene.testState().hudBar.lit[kCharacterButton]) << "while the quest dialog is open";

    // The dialog is closed before the second half, which leaves the accept box as the one cause
    // for the window to close.
    scene.testState().questWindows.dialog.open = false;
    characterWindowOpen();
    scene.openAcceptBox();
    scene.handleInput(Input{}, on.kit->frame());
    EXPECT_FALSE(scene.testState().hudBar.lit[kCharacterButton]) << "while the accept box is open";
}

} // namespace
} // namespace zq::test
