// The world scene's quests and map markers: the quest files, the quest events, the completion notices, what
// the quest code may ask about the hero, the quest bar text, the map markers, the move context, the side
// windows' mouse, the accept box's results and the drawing of the map, quest and information windows.
#include "scenes/world/WorldSceneQuests.hpp"

#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "core/Text.hpp"
#include "core/Window.hpp"
#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ArcherMoveSteps.hpp"
#include "windows/CharacterPanels.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

namespace
{

// Joins the quest book and the kill-quest table to the session's events and to the windows that
// show them. Quest events update the book, and each progress event is followed by a check for
// completions not yet announced. Most of the quest code receives a view of the hero made by
// questHero, whose item counts are taken from the live bag. In the input step the windows share
// one mouse in a fixed order, and each may use up the click. The prepare functions draw
// afterwards, with views standing aside while a box holds the input.
constexpr int kBarLabelText = 0;        // kill-table text: the progress bar's label
constexpr int kKilledNpcText = 1;       // kill-table text: "%s" with the NPC's name
constexpr int kAllTargetsDownText = 20; // kill-table text: the completion notice of flagged entries
constexpr int kCompletedState = 2;
constexpr int kLargeMapMode = 2;

// The scene's bag: the slots after the twelve equipment slots.
constexpr int kLastBagSlot = Inventory::kSlotCount - 1;

// A quest file through the data folder; a missing file gives no bytes, which the parsers turn into nothing.
std::vector<std::uint8_t> readLocal(const DataFolder& data, const std::string& path)
{
    std::optional<std::vector<std::uint8_t>> bytes = data.read(path);
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// A text of the kill-quest file (not of the game's text table), empty outside it.
std::string killTableText(const std::vector<std::string>& names, int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < names.size() ? names[static_cast<std::size_t>(id)] : std::string();
}

} // namespace

// >> The kill-quest table and the quest events
void WorldScene::loadQuestKillTable()
{
    // The state starts as not loaded, so when no language gives a valid file, no table from an
    // earlier load remains.
    killQuests->tableLoaded = false;
    killQuests->table = QuestKillTable{};
    // The chosen language is tried first and \"Eng\" after it. A missing file and one that does
    // not parse both move on to the next.
    for (const std::string& language : {services.settings.language, std::string("Eng")})
    {
        const std::optional<std::vector<std::uint8_t>> bytes =
            services.dataFolder.read("Local/QuestKill_" + language + ".bmd");
        if (!bytes)
        {
            continue;
        }
        QuestKillTable parsed = parseQuestKillFile(*bytes);
        if (parsed.valid)
        {
            killQuests->table = std::move(parsed);
            killQuests->tableLoaded = true;
            break;
        }
        killQuests->table = QuestKillTable{};
    }
    // The pointer leads to the member itself, so it stays good when a later load moves new
    // contents in. It is handed on after a failure too, as null, so that the log and the dialog do
    // not go on using a table that is now empty.
    const QuestKillTable* table = killQuests->tableLoaded ? &killQuests->table : nullptr;
    questBook->log.attachKillTables(table, &questBook->progress);
    questWindows.dialog.killTable = table;
}

void WorldScene::handleQuestStates(const SessionEvent& event)
{
    if (!questBook->log.statesReceived())
    {
        // Until the states arrive every quest event reads the tables again, so a late file still counts.
        const std::vector<std::uint8_t> quests = readLocal(services.dataFolder, "Local/Quest.bmd");
        const std::vector<std::uint8_t> dialogs =
            readLocal(services.dataFolder, "Local/Dialog_" + services.settings.language + ".bmd");
        std::optional<std::vector<QuestDefinition>> questList = parseQuestFile(quests);
        std::optional<std::vector<QuestDialogEntry>> dialogList = parseQuestDialogs(dialogs);
        // A file that does not parse becomes an empty list, so the log still receives tables. The
        // dialogs have no second language to fall back on here, unlike the kill table.
        questBook->log.setTables(questList ? std::move(*questList) : std::vector<QuestDefinition>{},
                                 dialogList ? std::move(*dialogList) : std::vector<QuestDialogEntry>{});
    }
    if (event.kind == SessionEventKind::QuestStates)
    {
        // The tables were set just above, on the first arrival, so the states come into a log that
        // already has its definitions.
        questBook->log.setStates(event.questStates, character.classCode);
        return;
    }
    // A single change means nothing before the full list has arrived, so it is dropped.
    if (event.kind != SessionEventKind::QuestStateChange || !questBook->log.statesReceived())
    {
        return;
    }
    // The inventory, the character window and the mini-map are put away before the quest windows
    // receive the change.
    inventory.close();
    characterWindow.open = false;
    mapWindow->miniMap.visible = false;
    questWindows.onQuestState(questBook->log, event.questStateChange[0], event.questStateChange[1], questHero());
}

void WorldScene::handleQuestProgress(const SessionEvent& event)
{
    if (event.kind == SessionEventKind::QuestProgressList)
    {
        questWindows.onProgressList(questBook->progress, event.questProgress, questBook->log, questHero());
    }
    else if (event.kind == SessionEventKind::QuestKillCount)
    {
        questBook->progress.setKillCount(event.questKill);
    }
    else
    {
        return;
    }
    // Both the full list and a single kill count can complete a quest, so both end here. Other
    // events have left above.
    announceCompletedKills();
}

// Tells each completion once. The announced list remembers the quests already told: quest 12 is
// told when it completes, skipped on later events, and forgotten when it no longer meets its
// kills, so a new completion is told again.
void WorldScene::announceCompletedKills()
{
    // The notice texts come from the kill table, so without it nothing is announced and nothing is
    // marked as announced.
    if (!killQuests->tableLoaded)
    {
        return;
    }
    const QuestHero asked = questHero();
    for (const QuestProgressEntry& entry : questBook->progress.entries())
    {
        const std::int32_t quest = entry.quest;
        const auto told = std::find(killQuests->announced.begin(), killQuests->announced.end(), quest);
        if (entry.state != kCompletedState || !entry.allKillsMet(asked))
        {
            if (told != killQuests->announced.end())
            {
                // The iterator is not used again after the erase, because the loop goes straight
                // to the next entry.
                killQuests->announced.erase(told);
            }
            continue;
        }
        if (told != killQuests->announced.end())
        {
            continue;
        }
        // The quest is marked before its text is looked up, so one without a kill entry is not
        // tried again at every event.
        killQuests->announced.push_back(quest);
        const std::vector<std::string>& texts = killQuests->table.names;
        if (entry.active)
        {
            const std::string text = killTableText(texts, kAllTargetsDownText);
            chatWindow.addMessage({}, codePageToUtf8(text), ChatKind::Notice);
            continue;
        }
        const QuestKillEntry* kill = killQuests->table.find(quest);
        if (kill == nullptr)
        {
            continue;
        }
        // Every placeholder of the text takes the NPC's name. The kill-quest file's text is in the code page and
        // the name in UTF-8 already: the text is converted before the name goes in (placeholders are ASCII).
        const std::string format = codePageToUtf8(killTableText(texts, kKilledNpcText));
        // One name is supplied for each percent sign: a text with a single %s gets one, a text
        // with two gets the same name twice.
        const std::vector<std::string_view> names(
            static_cast<std::size_t>(std::count(format.begin(), format.end(), '%')),
            services.gameData.npcName(kill->shownNumber));
        chatWindow.addMessage({}, formatStrings(format, names), ChatKind::Notice);
    }
}

// >> What the quest code and the windows ask of the scene
QuestHero WorldScene::questHero() const
{
    // Level and money are copied now, but the two functions below keep a pointer to the scene's
    // bag. They see later changes to it, and the result must not outlive the scene.
    QuestHero asked;
    asked.level = heroLevel();
    asked.money = inventory.money;
    const Inventory* bag = &inventory.inventory;
    asked.missingItems = [bag](int type, int wanted)
    {
        int found = 0;
        // The scan stops as soon as enough are found. Each filled slot counts as one item: with 3
        // wanted and 1 found the answer is 2.
        for (int slot = kFirstBagSlot; slot <= kLastBagSlot && found < wanted; ++slot)
        {
            const ItemSlot& item = bag->slots[static_cast<std::size_t>(slot)];
            if (item.present && itemTypeOf(item.bytes) == type)
            {
                ++found;
            }
        }
        // The lower limit matters for a negative wanted count, which would otherwise come back as
        // a negative number of missing items.
        return std::max(wanted - found, 0);
    };
    asked.itemsAtLevel = [bag](int type, int level)
    {
        int count = 0;
        for (int slot = kFirstBagSlot; slot <= kLastBagSlot; ++slot)
        {
            const ItemSlot& item = bag->slots[static_cast<std::size_t>(slot)];
            // The level must match exactly: an item of level 3 does not count when level 2 is
            // asked for.
            if (item.present && itemTypeOf(item.bytes) == type && itemLevelOf(item.bytes) == level)
            {
                ++count;
            }
        }
        return count;
    };
    return asked;
}

bool WorldScene::questTalkFlag() const
{
    // Once the server sent the quest states, a talk needs not ask for them again.
    return questBook->log.statesReceived();
}

std::optional<QuestProgressLine> WorldScene::questBarText() const
{
    if (!killQuests->tableLoaded)
    {
        return std::nullopt;
    }
    const std::optional<QuestOpenCondition> open = questBook->progress.firstOpenCondition(questHero());
    // A required count of 0 gives no line, which also keeps the division below from dividing by
    // zero.
    if (!open || open->required == 0)
    {
        return std::nullopt;
    }
    QuestProgressLine line;
    // With 3 of 10 reached, the label is followed by \"3 / 10\" and the progress is 0.3.
    line.text = codePageToUtf8(killTableText(killQuests->table.names, kBarLabelText)) + " " +
                std::to_string(open->current) + " / " + std::to_string(open->required);
    line.progress = static_cast<float>(open->current) / static_cast<float>(open->required);
    return line;
}

std::vector<MapMarker> WorldScene::mapMarkersAt(float alpha) const
{
    std::vector<MapMarker> markers;
    markers.reserve(characters.characters.size() + 1);
    const Vec3 own = heroMovement.positionAt(alpha);
    // The hero's marker comes first and is the one with type 0. World units become map cells by
    // dividing by 100: an x of 12850 is 128.5.
    markers.push_back({0, own.x / 100.0f, own.y / 100.0f, heroMovement.angleAt(alpha), {}});
    for (const std::unique_ptr<WorldCharacter>& shown : characters.characters)
    {
        MapMarker marker;
        // Players and transformed characters are sorted out before the NPC flag is looked at, so
        // neither gets a label even if its model carries that flag.
        if (shown->kind == CharacterPlayer || shown->kind == CharacterTransformed)
        {
            marker.type = 1;
        }
        else if (shown->modelInfo.isNpc)
        {
            marker.type = 3;
            marker.label = services.gameData.npcName(shown->type);
        }
        else
        {
            marker.type = 2;
        }
        const Vec3 position = shown->movement.positionAt(alpha);
        marker.x = position.x / 100.0f;
        marker.y = position.y / 100.0f;
        marker.angle = shown->movement.angleAt(alpha);
        markers.push_back(std::move(marker));
    }
    return markers;
}

MoveRequirements WorldScene::moveContext() const
{
    // The session does not report the reset count yet; the money is held to what the window's field can carry.
    constexpr std::uint32_t kMaxMoney = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    // The limit has to come before the cast: 3,000,000,000 becomes 2,147,483,647, where a plain
    // cast would not keep a positive amount.
    const auto money = static_cast<std::int32_t>(std::min(inventory.money, kMaxMoney));
    return moveRequirementsOf(heroLevel(), 0, money, pkLevel, inventory.inventory);
}

// >> The input step
bool WorldScene::handleSideWindowMouse(UiMouse& mouse, float wheel)
{
    Audio& audio = services.audio;
    Settings& settings = services.settings;
    // Read once, before any window sees the mouse, so the move list is given the state from the
    // start of the step.
    const bool side = sideWindowOpen();
    if (side)
    {
        mapWindow->miniMap.visible = false;
    }

    // Kept from before the windows run: a window that takes the click clears it in the shared
    // mouse, and the check below compares the two.
    const bool clickPending = mouse.clicked;
    // The mini-map changes both values in place, so they travel through an array and are written
    // back to the settings after the call.
    int mapSettings[2]{settings.miniMapAlpha, settings.miniMapZoom};
    bool used = mapWindow->miniMap.handleInput(mouse, mapSettings, audio);
    settings.miniMapAlpha = mapSettings[0];
    settings.miniMapZoom = mapSettings[1];
    bool listUsed = false;
    const std::optional<std::string> moveLine =
        handleMoveListMouse(cornerWindows->teleportWindow, mouse, side, moveContext(), listUsed);
    used = listUsed || used;
    // Only the mini-map and the move list have run by now, so this covers clicks that those two
    // took.
    if (clickPending && used && !mouse.clicked)
    {
        // The click moved a window; it must not also walk.
        orderCounter = 0;
        orderDelay = 6;
    }
    if (moveLine)
    {
        sendChatLine(*moveLine);
    }

    // The quest windows take what they use out of this copy. If it differs from the original, the
    // wheel counts as taken for this step.
    float wheelLeft = wheel;
    // The call stands left of the ||, so it runs even when an earlier window has used the mouse.
    // The other way round it would be skipped.
    used = questWindows.handleMouse(mouse, wheelLeft, questBook->log, questHero(), services.session, audio) || used;
    wheelTaken = wheelTaken || wheelLeft != wheel;
    used = handleCharacterWindowMouse(mouse) || used;

    // Set after the character window has handled the mouse, because that click may have opened or
    // closed it.
    inventory.leftPanel = characterWindow.open;

    bool overAcceptBox = false;
    const AcceptBoxResult result = acceptBox->box.hitTest(mouse, overAcceptBox);
    handleAcceptBoxResult(result);
    // Resting the pointer on the box is enough to count as used, even when no button in it was
    // pressed.
    return used || overAcceptBox || result.kind != 0;
}

void WorldScene::handleAcceptBoxResult(const AcceptBoxResult& result)
{
    // The outcome says what the scene still has to do: the windows are closed first, and a number,
    // if there is one, is sent last.
    const AcceptBoxOutcome outcome = applyAcceptBoxResult(result, services.session);
    if (outcome.closeInventory)
    {
        inventory.close();
    }
    if (outcome.closeSideWindows)
    {
        closeNpcLinkedWindows();
    }
    if (outcome.number)
    {
        services.session.sendAcceptNumber(*outcome.number);
    }
}

bool WorldScene::acceptBoxOpen() const
{
    return acceptBox->box.isOpen;
}

bool WorldScene::acceptBoxModal() const
{
    return acceptBox->box.modal();
}

bool WorldScene::acceptBoxTakesEscape() const
{
    const AcceptBox& box = acceptBox->box;
    // All three must hold: an open, confirming box still answers false while its number pad has a
    // purpose other than 0.
    return box.isOpen && box.confirming && box.numberPad.purpose == 0;
}

void WorldScene::handleAcceptBoxInput(UiMouse& mouse, const Input& input)
{
    // The result goes through the same handler as one from the mouse step, so both ways of
    // answering close the same windows.
    handleAcceptBoxResult(acceptBox->box.handleInput(mouse, input, services.session, services.audio));
}

void WorldScene::closeAcceptBox()
{
    acceptBox->box.close();
}

// >> Prepare
void WorldScene::prepareQuestProgress()
{
    const std::optional<QuestProgressLine> line = questBarText();
    float right = viewWidth();
    // With party members listed, the column moves 60 units to the left: a view width of 640 gives
    // a right edge of 580.
    if (partyWindow.memberCount > 0)
    {
        right -= 60.0f;
    }
    // The session's value is unsigned, so it is held to the largest int before the cast.
    const int percent =
        static_cast<int>(std::min<std::uint32_t>(services.session.hudProgress(), std::numeric_limits<int>::max()));
    // Only the low three bits of the class code are passed on. The quest line is a pointer to the
    // local value above, good for this call alone, and null when there is no line.
    drawStatusColumn(services.uiCanvas, &services.textureCache.white(), services.gameData, inventory.inventory,
                     character.classCode & 7, right, percent, line ? &*line : nullptr);
}

void WorldScene::prepareMapAndInfo(const UiMouse& mouse, float t)
{
    UiCanvas& canvas = services.uiCanvas;
    // The box is drawn here only when no other box comes before it, and the options window below
    // follows the same rule.
    if (acceptBox->box.isOpen && !boxBefore(ModalBox::Accept))
    {
        acceptBox->box.prepareInput(canvas, mouse);
    }
    if (optionsWindowShown() && !boxBefore(ModalBox::Options))
    {
        drawOptionsWindow(canvas, mouse);
    }
    // The views below answer nothing while a box holds the input: they stand aside, not over the box that does.
    const bool standAside = viewsStandAside();
    if (infoPanel->panel.state != 0 && !standAside)
    {
        infoPanel->panel.prepare(canvas, services.gameData, inventory.heroStats);
    }
    // The boxes and the information panel can be drawn without a world; the map, the move list and
    // the timer below cannot.
    if (!world)
    {
        return;
    }
    if (!standAside)
    {
        if (mapWindow->miniMap.visible)
        {
            // The markers are made only while the map shows, and for the same moment t as the
            // hero's position below, so both agree within the frame.
            mapWindow->markers = mapMarkersAt(t);
            const int mapSettings[2]{services.settings.miniMapAlpha, services.settings.miniMapZoom};
            const Vec3 own = heroMovement.positionAt(t);
            mapWindow->miniMap.draw(canvas, mouse, services.gameData, mapSettings, own.x / 100.0f, own.y / 100.0f,
                                    mapWindow->markers);
        }
        cornerWindows->teleportWindow.prepare(canvas, mouse, moveContext());
    }
    // This stands outside the check above because the timer has its own rule, which lets it show
    // beside the event's box.
    if (eventTimerShown())
    {
        cornerWindows->eventTimer.prepare(canvas, mouse, frameClock);
    }
}

bool WorldScene::eventTimerShown() const
{
    // It stands clear of the event's box, which it answers beside.
    return cornerWindows->eventTimer.open && (!viewsStandAside() || boxHoldingInput == ModalBox::Event);
}

void WorldScene::makeRoomForMap()
{
    // Uses the same two conditions as the drawing of the map, so the HUD does not make room for a
    // map that stands aside.
    const bool mapShown = mapWindow->miniMap.visible && !viewsStandAside();
    hudBar.sideWindowOpen = mapShown || sideWindowOpen();
    hudBar.largeMapShown = mapShown && mapWindow->miniMap.mode == kLargeMapMode;
}

void WorldScene::prepareQuestWindows(const UiMouse& mouse, const FrameInfo& /*frame*/)
{
    UiCanvas& canvas = services.uiCanvas;
    // Setting the map up again is tied to a changed map number, so the search through the map list
    // does not run every frame.
    if (world && mapWindow->miniMap.map != world->mapNumber)
    {
        // A map that is not in the client's list keeps view mode 0. If it is listed twice, the
        // first entry counts.
        std::uint8_t viewMode = 0;
        for (const MapInfo& info : services.gameData.clientInfo.maps)
        {
            if (static_cast<std::int32_t>(info.mapNumber) == world->mapNumber)
            {
                viewMode = info.mapViewMode;
                break;
            }
        }
        mapWindow->miniMap.setMode(world->mapNumber, world->attributes.cells, viewMode);
    }
    prepareCharacterWindow(mouse);
    // Made once and given to both windows, so the dialog and the list judge the quests by the same
    // level and money.
    const QuestHero asked = questHero();
    questWindows.dialog.prepare(canvas, mouse, questBook->log, asked);
    // The list gets null while no table is loaded, not a pointer to the empty one.
    questWindows.list.prepare(canvas, mouse, questBook->progress,
                              killQuests->tableLoaded ? &killQuests->table : nullptr, questBook->log, asked);
    acceptBox->box.prepare(canvas);
}

} // namespace zq
