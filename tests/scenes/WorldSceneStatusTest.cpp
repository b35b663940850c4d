// The world scene's status events on the demo map: the guild war and its board, PK levels, level-up and class
// change, the event state, the hero's emote action and the logout road, with a recording session, audio and
// canvas.
#include "scenes/ExitCountdown.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "scenes/world/GuildWarBoard.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zq::test
{
namespace
{

using Sub = ServerNoticeKind;

// Builds the record for one status event. The id and the first two bytes cover most events;
// callers set text, value16 and the further bytes on the result themselves.
ServerNotice notice(Sub kind, std::uint16_t id = 0, std::uint8_t a = 0, std::uint8_t b = 0)
{
    ServerNotice record(kind);
    record.id = id;
    record.byteA = a;
    record.byteB = b;
    return record;
}

// Sends the record through the session event path instead of calling a scene method, so the
// dispatch by kind is covered too. The event is handled by the time this returns.
void status(SocialScene& s, const ServerNotice& record)
{
    SessionEvent event(SessionEventKind::ServerNotice, 0, {});
    event.serverNotice = record;
    s.deliver(std::move(event));
}

// The expected packet of a hero action: type 0xC1, total length 5, code 0x18, then the direction
// and the action's argument. Emotes and the salutes of a guild war are compared with it.
std::vector<std::uint8_t> actionFrame(int direction, int argument)
{
    return {0xC1, 0x05, 0x18, static_cast<std::uint8_t>(direction), static_cast<std::uint8_t>(argument)};
}

// Looks at pending joints alone, since the checks come right after an event and before a step
// could move them on. A test that wants a fresh count clears the pending list first.
std::size_t jointsOf(const WorldScene& scene, JointKind kind, int subtype)
{
    return static_cast<std::size_t>(
        std::count_if(scene.testState().joints.pending.begin(), scene.testState().joints.pending.end(),
                      [kind, subtype](const Joint& joint) { return joint.kind == kind && joint.subtype == subtype; }));
}

// Puts a character into a guild by name. An existing slot is reused, so two characters given the
// same name share one guild; otherwise a guild with an empty mark is registered first.
void giveGuild(WorldScene& scene, std::uint16_t id, const std::string& name)
{
    const std::array<std::uint8_t, GuildRegistry::kPackedMarkBytes> mark{};
    int slot = scene.testState().guildRegistry.slotByName(name);
    if (slot < 0)
    {
        slot = scene.testState().guildRegistry.putGuild(static_cast<std::int32_t>(name.size()), name, mark);
    }
    scene.testState().guildRegistry.setCharacterGuild(id, slot, kOwnId);
}

TEST(GuildWarRules, timeTextRowsSidesAndTextIds)
{
    // A new board has no time to show, no rows and no sides. The checks below build it up one
    // field at a time, so their order matters.
    GuildWarBoard board;
    EXPECT_EQ(board.timeText(), std::nullopt);
    for (const auto& [seconds, text] :
         std::vector<std::pair<int, std::string>>{{59, "0:59"}, {600, "10:0"}, {125, "2:5"}})
    {
        // Minutes and seconds are written without padding: 600 s gives "10:0" and 125 s gives
        // "2:5". A negative time gives no text at all.
        board.secondsLeft = seconds;
        EXPECT_EQ(board.timeText(), text);
    }
    board.secondsLeft = -3;
    EXPECT_EQ(board.timeText(), std::nullopt);

    // No war, no sides: no rows; a running war needs the hero's guild.
    EXPECT_TRUE(board.rows("Lions").empty());
    // An active war alone is not enough for rows: with an empty own guild name there is nothing to
    // put in the first one, so the list stays empty.
    board.active = true;
    board.opponent = "Wolves";
    board.scoreA = 3;
    board.scoreB = 9;
    EXPECT_TRUE(board.rows("").empty());
    // The own guild comes first with score A and the opponent second with score B. The third value
    // picks the row's colour when the board is drawn.
    EXPECT_EQ(board.rows("Lions"), (std::vector<WarBoardRow>{{"Lions", 3, false}, {"Wolves", 9, true}}));
    // War type 1 swaps the colour flags of the two rows, while their order and scores stay as they
    // were.
    board.warType = 1;
    EXPECT_EQ(board.rows("Lions"), (std::vector<WarBoardRow>{{"Lions", 3, true}, {"Wolves", 9, false}}));
    // Named sides replace the own and opponent names. The flags are false and true again although
    // warType is still 1, so the type has no say in this case.
    board.explicitSides = true;
    board.sideA = "Bears";
    board.sideB = "Owls";
    EXPECT_EQ(board.rows("Lions"), (std::vector<WarBoardRow>{{"Bears", 3, false}, {"Owls", 9, true}}));

    // Who takes part: the announced sides, or the own and the opponent guild while the war concerns us.
    EXPECT_FALSE(board.concerns("", ""));
    // A guild that is one of the named sides takes part even though involvesUs is still false. The
    // own guild, which is not named, does not.
    EXPECT_TRUE(board.concerns("Owls", "Lions"));
    EXPECT_FALSE(board.concerns("Lions", "Lions"));
    // From here on the own guild and the opponent count as well, in addition to the named sides.
    board.involvesUs = true;
    EXPECT_TRUE(board.concerns("Lions", "Lions"));
    EXPECT_TRUE(board.concerns("Wolves", "Lions"));
    EXPECT_FALSE(board.concerns("wolves", "Lions")) << "byte-exact";

    // Results 0 to 5 give text 527 plus the result, so 5 gives 532. Result 6 has the separate text
    // 480, and 7 has none.
    EXPECT_EQ(warEndTextId(0), 527);
    EXPECT_EQ(warEndTextId(5), 532);
    EXPECT_EQ(warEndTextId(6), 480);
    EXPECT_EQ(warEndTextId(7), std::nullopt);
    // Event type 1 counts up from 650, so 19 gives 669, but 20 jumps to 830. Type 3 counts from
    // 710, and type 6 gives 449 here even for the value 200.
    EXPECT_EQ(eventTextId(1, 19), 669);
    EXPECT_EQ(eventTextId(1, 20), 830);
    EXPECT_EQ(eventTextId(3, 4), 714);
    EXPECT_EQ(eventTextId(6, 200), 449);
    EXPECT_EQ(eventTextId(2, 0), std::nullopt);
    EXPECT_EQ(eventTextId(0, 0), std::nullopt);
    // The top three bits of the status byte are the class and bit 0x10 adds 8. So 0x30 gives 1 + 8
    // = 9 and 0xF0 gives 7 + 8 = 15.
    EXPECT_EQ(classCodeFromStatus(0x00), 0);
    EXPECT_EQ(classCodeFromStatus(0x10), 8);
    EXPECT_EQ(classCodeFromStatus(0x20), 1);
    EXPECT_EQ(classCodeFromStatus(0x30), 9);
    EXPECT_EQ(classCodeFromStatus(0xF0), 15);
}

TEST(WorldSceneStatus, aLevelUpBeforeTheWorldIsReadyOnlyPlaysTheSound)
{
    SceneKit kit(false);
    // The session needs the hero's own id before the scene is made, because the class change
    // further down is addressed to kOwnId.
    SessionTestAccess::setObjectIndex(kit.session, kOwnId);
    std::unique_ptr<WorldScene> scene = makeScene(kit);
    // Sounds requested while the scene was built are thrown away, so the count of one below
    // belongs to the level-up.
    kit.audio.takeRecorded();
    SessionEvent event(SessionEventKind::ServerNotice, 0, {});
    event.serverNotice = notice(Sub::LevelUp);
    kit.session.pushEvent(event);
    scene->handleSessionEvents();
    const auto played = kit.audio.takeRecorded();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, "Sound/pLevelUp.wav");
    // The burst needs a hero in a loaded world, so no joint may be queued here, while the sound
    // does not depend on the map.
    EXPECT_TRUE(scene->testState().joints.pending.empty());

    // A class change and fireworks wait for the world too.
    event.serverNotice = notice(Sub::Points, kOwnId, 200);
    kit.session.pushEvent(event);
    event.serverNotice = notice(Sub::ValuesF340, 0, 0, 10);
    kit.session.pushEvent(event);
    // Both events are handled in one batch. Neither may start a joint or a sound while the world
    // is not ready.
    scene->handleSessionEvents();
    EXPECT_TRUE(scene->testState().joints.pending.empty());
    EXPECT_TRUE(kit.audio.takeRecorded().empty());
}

TEST(WorldSceneStatus, aLevelUpInTheWorldBurstsAroundTheHero)
{
    SocialScene s;
    // In the loaded world the same event also gives the burst: 15 rising sparks. The 15 sinking
    // ones belong to a class change that rebuilds the body.
    status(s, notice(Sub::LevelUp));
    EXPECT_EQ(jointsOf(*s.scene, JointKind::FlareSpark, FlareRiser), 15u);
    EXPECT_EQ(jointsOf(*s.scene, JointKind::FlareSpark, FlareSinker), 0u) << "no second ring";
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"Sound/pLevelUp.wav"});
}

TEST(WorldSceneStatus, classChangesBurstAndRebuildOnlyForTheirValues)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // The old address is kept only to compare it: a different pointer later means the body was
    // rebuilt. It must not be followed after that, since the old body is gone.
    const Hero* before = scene.testState().hero.get();
    const std::uint8_t classBefore = scene.testState().character.classCode;

    // byteA is the kind of change and byteB the status byte that holds the new class. The value
    // 204 is not one of the known kinds, so it must change nothing.
    status(s, notice(Sub::Points, kOwnId, 204, 0x20));
    EXPECT_TRUE(scene.testState().joints.pending.empty());
    EXPECT_EQ(scene.testState().hero.get(), before);
    EXPECT_EQ(scene.testState().character.classCode, classBefore);

    // 200 carries a class byte as well, but the class code and the body stay as they are.
    status(s, notice(Sub::Points, kOwnId, 200, 0x20));
    EXPECT_EQ(jointsOf(scene, JointKind::FlareSpark, FlareRiser), 15u);
    EXPECT_EQ(jointsOf(scene, JointKind::FlareSpark, FlareSinker), 0u);
    EXPECT_EQ(scene.testState().hero.get(), before) << "200 only shows the burst";
    EXPECT_EQ(scene.testState().character.classCode, classBefore);

    // The 15 sparks from the change before are still pending. Without clearing them the next count
    // would be 30.
    scene.testState().joints.pending.clear();
    status(s, notice(Sub::Points, kOwnId, 202, 0x30)); // class code 9: body kind 1 with the flag bit
    EXPECT_EQ(jointsOf(scene, JointKind::FlareSpark, FlareRiser), 15u);
    EXPECT_EQ(jointsOf(scene, JointKind::FlareSpark, FlareSinker), 15u);
    // 0x30 decodes to class code 9, which is 8 + 1. The body kind leaves the 8 out, so
    // heroBodyKind gives 1.
    EXPECT_EQ(scene.testState().character.classCode, 9);
    ASSERT_NE(scene.testState().hero, nullptr);
    EXPECT_NE(scene.testState().hero.get(), before);
    EXPECT_EQ(scene.heroBodyKind(), 1);
    EXPECT_EQ(scene.heroCurrentAction(), 124) << "the new body plays the change";

    // Another player is rebuilt in place; an absent key changes nothing.
    WorldCharacter& other = s.addPlayer(30, kHeroX + 2, kHeroY, 0);
    // Kept for the same address comparison as the hero's body. The new body is then read through
    // the character list again.
    const Hero* otherBefore = other.body.get();
    scene.testState().joints.pending.clear();
    status(s, notice(Sub::Points, 30, 201, 0x20));
    EXPECT_NE(scene.testState().characters.find(30)->body.get(), otherBefore);
    EXPECT_EQ(scene.testState().characters.find(30)->body->animation().current.action, 124);
    EXPECT_EQ(jointsOf(scene, JointKind::FlareSpark, FlareSinker), 15u);
    scene.testState().joints.pending.clear();
    // No character has key 31, so not even the burst may start.
    status(s, notice(Sub::Points, 31, 201, 0x20));
    EXPECT_TRUE(scene.testState().joints.pending.empty());
}

TEST(WorldSceneStatus, theEventStateTakesOnlyStatesOneAndThree)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // One notice and the state expected after it: a is the state number that is sent, b switches
    // it on or off.
    struct Case
    {
        std::uint8_t a;
        std::uint8_t b;
        int state;
    };
    // The cases share one scene and build on each other. 2 and 7 leave the state before them
    // standing, 3 with 0 ends it, and 1 with 5 shows that any value but 0 switches on.
    for (const Case& c :
         std::vector<Case>{{1, 1, 1}, {2, 1, 1}, {2, 0, 1}, {3, 1, 3}, {7, 0, 3}, {3, 0, 0}, {1, 5, 1}, {1, 0, 0}})
    {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        status(s, notice(Sub::Flag0B, 0, c.a, c.b));
        // The state is kept in two places, the event maps and the event monsters, and both have to
        // change together.
        EXPECT_EQ(scene.testState().eventMaps->mapState, c.state);
        EXPECT_EQ(scene.testState().eventMonsters.mode, c.state);
    }
}

TEST(WorldSceneStatus, pkLevelsSetTheLevelAndTwoToSixAddTheirText)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    s.addPlayer(30, kHeroX + 2, kHeroY, 0, "Rogue");
    for (int a = 0; a <= 8; ++a)
    {
        // The loop goes one or more steps past both ends of the range with a text, so 0, 1, 7 and
        // 8 must set the level and stay silent.
        SCOPED_TRACE(a);
        for (const std::uint16_t id : {kOwnId, std::uint16_t{30}})
        {
            const std::size_t lines = s.lineCount();
            status(s, notice(Sub::ObjectF308, id, static_cast<std::uint8_t>(a)));
            // The hero's level lives in the scene itself and the other player's in the character
            // list, so the same notice ends up in two different fields.
            if (id == kOwnId)
            {
                EXPECT_EQ(scene.testState().pkLevel, a);
            }
            else
            {
                EXPECT_EQ(scene.testState().characters.find(30)->statusLevel, a);
            }
            if (a >= 2 && a <= 6)
            {
                ASSERT_EQ(s.lineCount(), lines + 1);
                EXPECT_EQ(s.lastLine().name, id == kOwnId ? "Tester" : "Rogue");
                // Level 2 gives text 487 and level 6 gives 491. Levels 2 and 3 are written as a
                // notice, 4 to 6 as a system line.
                EXPECT_EQ(s.lastLine().text, s.text(485 + a));
                EXPECT_EQ(s.lastLine().kind, a >= 4 ? ChatKind::System : ChatKind::Notice);
            }
            else
            {
                EXPECT_EQ(s.lineCount(), lines);
            }
        }
    }
    // A character out of view changes nothing.
    const std::size_t lines = s.lineCount();
    // Level 3 would add a line for a known character, so the unchanged count shows that the key
    // was looked up first.
    status(s, notice(Sub::ObjectF308, 44, 3));
    EXPECT_EQ(s.lineCount(), lines);
}

TEST(WorldSceneStatus, theWarRoadRequestStartScoresSidesTimeAndEnd)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // The templates are replaced by short ones with %s, so the finished lines show exactly where
    // the guild name went.
    s.kit->gameData.texts[430] = "War with %s?";
    s.kit->gameData.texts[526] = "War on %s";
    giveGuild(scene, kOwnId, "Lions");
    giveGuild(scene, 30, "Wolves");
    s.addPlayer(30, kHeroX + 2, kHeroY, 0);

    // A request: the box of kind 8 with the name from the code page.
    ServerNotice request = notice(Sub::NameAnnounce, 0, 1);
    request.text = "W\xF6lfe";
    status(s, request);
    EXPECT_TRUE(scene.testState().socialFlows->boxes.isShown());
    EXPECT_EQ(scene.testState().socialFlows->boxes.current.kind, 8);
    EXPECT_EQ(scene.testState().socialFlows->boxes.current.texts,
              (std::vector<std::string>{"War with W\u00f6lfe?", s.text(432)}));
    // byteA of 1 says the war concerns the hero's guild. The request alone does not start it, so
    // active stays false.
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.involvesUs);
    EXPECT_FALSE(scene.testState().eventMaps->warBoard.active);
    // A refused result while no war runs forgets the name; the accepted one (1) keeps it.
    status(s, notice(Sub::Value60, 0, 1));
    // The result picks the text as 519 plus its value: 1 gives 520 and 3 gives 522.
    EXPECT_EQ(s.lastLine().text, s.text(520));
    EXPECT_EQ(s.lastLine().kind, ChatKind::System);
    EXPECT_EQ(scene.testState().eventMaps->warBoard.opponent, "W\xF6lfe");
    status(s, notice(Sub::Value60, 0, 3));
    EXPECT_EQ(s.lastLine().text, s.text(522));
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.opponent.empty());
    const std::size_t lines = s.lineCount();
    // 7 is the first result past the known ones.
    status(s, notice(Sub::Value60, 0, 7));
    EXPECT_EQ(s.lineCount(), lines) << "results above 6 add no line";

    // The start marks the opponent's guild for the attack rule and salutes.
    ServerNotice start = notice(Sub::NameAnnounce2, 0, 0, 1);
    // byteB of 1 becomes the war type, which later gives the hero's own row the flag true. The
    // name is also copied into the guild registry as the marked guild.
    start.text = "Wolves";
    // Takes the frames sent so far out of the recorder, so what is read after the start belongs to
    // the start.
    s.sent();
    status(s, start);
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.active);
    EXPECT_EQ(scene.testState().eventMaps->warBoard.warType, 1);
    EXPECT_EQ(scene.testState().noticeBoard.lines.back().text, "War on Wolves");
    EXPECT_EQ(scene.testState().guildRegistry.markedGuild, std::optional<std::string>("Wolves"));
    // Character 30 was put into the guild "Wolves" above, so marking that name is enough to change
    // its relation to 2.
    EXPECT_EQ(scene.testState().guildRegistry.relationOf(30), 2);
    const auto salute = s.sent();
    ASSERT_FALSE(salute.empty());
    // Only the last frame is compared, because an idle hero sends an emote twice. The salute is
    // argument 128 with direction 0.
    EXPECT_EQ(salute.back(), actionFrame(0, 128));

    // Scores, time and sides; scores of 255 for side A fall back to the own and opponent rows.
    ServerNotice scores = notice(Sub::Values64);
    // The two scores travel in byteD and byteE. The sides sent a moment later carry scores in the
    // same bytes and replace these.
    scores.byteD = 4;
    scores.byteE = 6;
    status(s, scores);
    ServerNotice time = notice(Sub::ValueF322);
    // 125 seconds is the time that the drawn clock shows as "2:5" further down.
    time.value16 = 125;
    status(s, time);
    ServerNotice sides = notice(Sub::NamesF323);
    sides.text = "Bears";
    sides.text2 = "Owls";
    // 255 in byteD means the names are not to be used as sides. The scores are still taken, so the
    // own row shows 255 and the opponent's 2.
    sides.byteD = 255;
    sides.byteE = 2;
    status(s, sides);
    EXPECT_FALSE(scene.testState().eventMaps->warBoard.explicitSides);
    EXPECT_EQ(scene.testState().eventMaps->warBoard.rows("Lions"),
              (std::vector<WarBoardRow>{{"Lions", 255, true}, {"Wolves", 2, false}}));
    // Recording is switched on just for the drawing calls and the list is cleared before them, so
    // each call found below comes from drawWarBoard.
    s.kit->canvas.recording = true;
    s.kit->canvas.calls.clear();
    scene.drawWarBoard();
    // Two rows from x0 = 300 (the middle of the 640-wide view less 20): mark, score, name; then the clock.
    struct Drawn
    {
        std::string text;
        std::uint32_t colour;
        float x;
        float y;
        bool bold;
        // The defaulted comparison lets a whole list of drawn texts be checked at once, including
        // its order.
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> texts;
    std::vector<UiRect> marks;
    for (const UiCall& call : s.kit->canvas.calls)
    {
        if (call.kind == UiCall::Kind::Text)
        {
            texts.push_back({call.text, call.colour, call.rect.x, call.rect.y, call.face == UiCall::Face::Bold});
        }
        else if (call.kind == UiCall::Kind::Image)
        {
            marks.push_back(call.rect);
        }
    }
    // The second row lies 15 below the first, at 4 and 19. A row whose flag is true is drawn in
    // 0xFFFF9600 and the other one in 0xFF003CFF.
    EXPECT_EQ(texts, (std::vector<Drawn>{{"255", 0xFFFF9600u, 313.0f, 4.0f, true},
                                         {"Lions", 0xFFFF9600u, 330.0f, 4.0f, true},
                                         {"2", 0xFF003CFFu, 313.0f, 19.0f, true},
                                         {"Wolves", 0xFF003CFFu, 330.0f, 19.0f, true},
                                         {"Time", 0xFF96C8FFu, 400.0f, 4.0f, true},
                                         {"2:5", 0xFF96C8FFu, 400.0f, 17.0f, true}}));
    // One guild mark is drawn for each row, at the row's own height and left of its score. The
    // clock has no mark.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].x, 300.0f);
    EXPECT_EQ(marks[0].y, 4.0f);
    EXPECT_EQ(marks[0].width, 8.0f);
    EXPECT_EQ(marks[1].y, 19.0f);

    // The clock alone is drawn plain.
    const GuildWarBoard kept = scene.testState().eventMaps->warBoard;
    // An empty board with nothing but a time on it. The real board was copied first, because the
    // war still has to go on after the drawing checks.
    scene.testState().eventMaps->warBoard = GuildWarBoard{};
    scene.testState().eventMaps->warBoard.secondsLeft = 59;
    s.kit->canvas.calls.clear();
    scene.drawWarBoard();
    texts.clear();
    std::size_t images = 0;
    for (const UiCall& call : s.kit->canvas.calls)
    {
        images += call.kind == UiCall::Kind::Image ? 1 : 0;
        if (call.kind == UiCall::Kind::Text)
        {
            texts.push_back({call.text, call.colour, call.rect.x, call.rect.y, call.face == UiCall::Face::Bold});
        }
    }
    EXPECT_EQ(texts, (std::vector<Drawn>{{"Time", 0xFF96C8FFu, 400.0f, 4.0f, false},
                                         {"0:59", 0xFF96C8FFu, 400.0f, 17.0f, false}}));
    // Without rows there is no guild mark to draw either.
    EXPECT_EQ(images, 0u);
    // A time of 0 counts as no clock, so together with the empty rows not a single drawing call
    // may be made.
    scene.testState().eventMaps->warBoard.secondsLeft = 0;
    s.kit->canvas.calls.clear();
    scene.drawWarBoard();
    EXPECT_TRUE(s.kit->canvas.calls.empty()) << "no rows, no clock: nothing";
    scene.testState().eventMaps->warBoard = kept;
    s.kit->canvas.recording = false;

    // The same record with an ordinary score in byteD: now the names are taken as sides and the
    // rows change to Bears with 5 and Owls with 2.
    sides.byteD = 5;
    status(s, sides);
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.explicitSides);
    EXPECT_EQ(scene.testState().eventMaps->warBoard.rows("Lions"),
              (std::vector<WarBoardRow>{{"Bears", 5, false}, {"Owls", 2, true}}));

    // The end with result 6: text 480 and no emote; the board forgets the war and the mark.
    s.sent();
    // The end has to undo all that the request and the start set up: active, involvesUs, the
    // opponent's name and the marked guild. The relation of character 30 falls back to 0 with the
    // mark.
    status(s, notice(Sub::Text63, 0, 6));
    EXPECT_EQ(scene.testState().noticeBoard.lines.back().text, s.text(480));
    EXPECT_TRUE(s.sent().empty());
    EXPECT_FALSE(scene.testState().eventMaps->warBoard.active);
    EXPECT_FALSE(scene.testState().eventMaps->warBoard.involvesUs);
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.opponent.empty());
    EXPECT_EQ(scene.testState().guildRegistry.markedGuild, std::nullopt);
    EXPECT_EQ(scene.testState().guildRegistry.relationOf(30), 0);
}

TEST(WorldSceneStatus, warEndsShowTheirTextAndPlayTheirEmote)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    struct Case
    {
        std::uint8_t result;
        std::string text;
        int argument; ///< -1: no emote
    };
    // Results 0, 3 and 5 send argument 117, and 1, 2 and 4 send 121. Result 9 has no text and
    // still sends 117, so 6 is the one case here without an emote.
    for (const Case& c : std::vector<Case>{{0, s.text(527), 117},
                                           {1, s.text(528), 121},
                                           {2, s.text(529), 121},
                                           {3, s.text(530), 117},
                                           {4, s.text(531), 121},
                                           {5, s.text(532), 117},
                                           {6, s.text(480), -1},
                                           {9, "", 117}})
    {
        SCOPED_TRACE(c.result);
        scene.testState().actionLock = true; // the emote is then only sent once
        // Frames from the case before are taken out first, since all the cases share one scene.
        s.sent();
        status(s, notice(Sub::Text63, 0, c.result));
        // For result 9 an empty line is put on the board, so the text has to be compared even when
        // it is empty.
        EXPECT_EQ(scene.testState().noticeBoard.lines.back().text, c.text);
        const auto frames = s.sent();
        if (c.argument < 0)
        {
            EXPECT_TRUE(frames.empty());
        }
        else
        {
            EXPECT_EQ(frames, std::vector<std::vector<std::uint8_t>>{actionFrame(0, c.argument)});
        }
    }
}

TEST(WorldSceneStatus, theWarAttackRuleHoldsOnlyWhileAWarRuns)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // The hero and the friend share a guild, the enemy is in the one to be marked, and the
    // stranger has none. That covers each relation the rule tells apart.
    giveGuild(scene, kOwnId, "Lions");
    WorldCharacter& friendPlayer = s.addPlayer(30, kHeroX + 2, kHeroY, 0);
    giveGuild(scene, 30, "Lions");
    WorldCharacter& stranger = s.addPlayer(31, kHeroX - 2, kHeroY, 0);
    WorldCharacter& enemy = s.addPlayer(32, kHeroX, kHeroY + 2, 0);
    giveGuild(scene, 32, "Wolves");
    // An empty result means the rule has no opinion, so the ordinary attack rules decide.
    EXPECT_EQ(scene.warAttackRule(stranger), std::nullopt);

    ServerNotice start = notice(Sub::NameAnnounce2, 0, 1);
    start.text = "Wolves";
    status(s, start);
    // Status level 0 gives false for the friend and the stranger below, so the enemy's true can
    // come only from the marked guild.
    enemy.statusLevel = 0;
    EXPECT_EQ(scene.warAttackRule(enemy), true) << "the marked guild";
    // Each row is a level with the answers for the friend and the stranger. At 1 and 5 both may be
    // attacked, at 6 and 9 only the stranger, and at 0 neither.
    for (const auto& [level, own, other] : std::vector<std::tuple<int, bool, bool>>{
             {0, false, false}, {1, true, true}, {5, true, true}, {6, false, true}, {9, false, true}})
    {
        SCOPED_TRACE(level);
        friendPlayer.statusLevel = level;
        stranger.statusLevel = level;
        // An empty optional does not equal false, so these lines also require that the rule has
        // given an answer while the war runs.
        EXPECT_EQ(scene.warAttackRule(friendPlayer), own);
        EXPECT_EQ(scene.warAttackRule(stranger), other);
    }
}

TEST(WorldSceneStatus, outsideAWarAPlayerIsAttackedAboveStatusLevelFiveOrWithCtrlOrWithTheFirstOptionSwitch)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    WorldCharacter& other = s.addPlayer(30, kHeroX + 2, kHeroY, 0);
    // The index of the left Ctrl key in the input's key array.
    constexpr std::size_t kLeftCtrl = 224;
    struct Case
    {
        int statusLevel;
        bool ctrl;
        bool optionSwitch;
        bool attackable;
    };
    // The eight rows cover all combinations of level 5 or 6, Ctrl and the switch. The first is the
    // only one that forbids the attack, so any one of the three conditions is enough.
    for (const Case& c : std::vector<Case>{{5, false, false, false},
                                           {6, false, false, true},
                                           {5, true, false, true},
                                           {6, true, false, true},
                                           {5, false, true, true},
                                           {6, false, true, true},
                                           {5, true, true, true},
                                           {6, true, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "status level " << c.statusLevel << ", Ctrl " << c.ctrl << ", option switch "
                                        << c.optionSwitch);
        other.statusLevel = c.statusLevel;
        scene.testState().optionSwitches[0] = c.optionSwitch;
        // canAttack reads ctrlHeld from the scene, and handleInput is what updates it, so the
        // input has to be handled before the question is asked.
        scene.handleInput(c.ctrl ? keysHeld({kLeftCtrl}) : Input{}, s.kit->frame());
        ASSERT_EQ(scene.testState().ctrlHeld, c.ctrl);
        EXPECT_EQ(scene.canAttack(30), c.attackable);
    }
}

TEST(WorldSceneStatus, speechNamesPlayersByNameAndOthersByTheirType)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // The name and the speech below are given as code page bytes, while the balloon has to hold
    // them converted.
    s.addPlayer(30, kHeroX + 2, kHeroY, 0, "Caf\xE9");
    ServerNotice speech = notice(Sub::ObjectText, 30);
    speech.text = "Hall\xF6";
    status(s, speech);
    // Collects pointers to the balloon slots in use. The slots are searched anew on each call, so
    // a result should not be kept across another notice.
    const auto live = [&scene]
    {
        std::vector<const ChatBubble*> found;
        for (const ChatBubble& slot : scene.testState().balloons.slots)
        {
            if (ChatBalloons::live(slot))
            {
                found.push_back(&slot);
            }
        }
        return found;
    };
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0]->id, 30);
    EXPECT_EQ(live()[0]->name, "Caf\u00e9");
    EXPECT_EQ(live()[0]->line1, "Hall\u00f6");
    // A player's name takes its colour from the status level.
    EXPECT_EQ(live()[0]->nameColour, scene.testState().characters.find(30)->statusLevel);
    // An unknown speaker says nothing.
    speech.id = 55;
    // No character has key 55, so no further slot may be taken.
    status(s, speech);
    EXPECT_EQ(live().size(), 1u);

    // An NPC speaks under the name of its type, in colour 0; the data files' code page ("M\xF6nch") is converted
    // when they are loaded.
    s.kit->gameData.npcNames[249] = "M\u00f6nch";
    // The NPC is put into the character list directly through a viewport entry. Its target equals
    // its position, so it stands still.
    ViewportEntry entry;
    entry.kind = kViewportMonster;
    entry.id = 56;
    entry.type = 249;
    entry.x = entry.targetX = kHeroX - 2;
    entry.y = entry.targetY = kHeroY + 2;
    scene.testState().characters.add(*scene.testState().world, entry, scene.testState().pathFinder,
                                     scene.testState().attributeCopy);
    WorldCharacter* npc = scene.testState().characters.find(56);
    ASSERT_NE(npc, nullptr);
    // The entry came in as a monster. This flag is set by hand here and does not depend on what
    // the model data say about type 249.
    npc->modelInfo.isNpc = true;
    // A level other than 0 shows that an NPC's name colour is fixed at 0 and not read from its
    // level.
    npc->statusLevel = 5;
    npc->visible = true;
    speech.id = 56;
    status(s, speech);
    ASSERT_EQ(live().size(), 2u);
    // Which slot the second balloon takes is not part of the rule, so it is looked up by its id.
    const ChatBubble* said = live()[0]->id == 56 ? live()[0] : live()[1];
    EXPECT_EQ(said->name, "M\u00f6nch");
    EXPECT_EQ(said->nameColour, 0);
}

TEST(WorldSceneStatus, aStateEndingClearsItsFlagOnlyForKnownNumbers)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // 0x0141 is 0x0100, 0x0040 and 0x0001 together, written straight into the table since no
    // visuals are needed here.
    scene.testState().stateEffects[30] = 0x0141;
    // State number 99 maps to no flag, so nothing is cleared.
    status(s, notice(Sub::Object1B, 30, 99));
    EXPECT_EQ(scene.testState().stateEffects[30], 0x0141);
    // Number 55 stands for 0x0040 and number 16 for 0x0100. The value goes from 0x0141 to 0x0101
    // and then to 0x0001, each notice clearing its own bit alone.
    status(s, notice(Sub::Object1B, 30, 55));
    EXPECT_EQ(scene.testState().stateEffects[30], 0x0101);
    status(s, notice(Sub::Object1B, 30, 16));
    EXPECT_EQ(scene.testState().stateEffects[30], 0x0001);
}

TEST(WorldSceneStatus, noticesLaunchFireworksPlayTheMedalOrShowTheirEventText)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // Fireworks go off over the middle of the cell; a medal plays its sound.
    ServerNotice fireworks = notice(Sub::ValuesF340, 0, 0, 120);
    // byteB and byteC are the cell. A cell is 100 units wide and its middle is used, so 120 gives
    // 12050 and 130 gives 13050.
    fireworks.byteC = 130;
    status(s, fireworks);
    ASSERT_EQ(scene.testState().fireworks.launchers.size(), 1u);
    EXPECT_FLOAT_EQ(scene.testState().fireworks.launchers[0].position.x, 12050.0f);
    EXPECT_FLOAT_EQ(scene.testState().fireworks.launchers[0].position.y, 13050.0f);
    EXPECT_TRUE(s.sounds().empty());
    // Type 2 plays the medal's sound without a launcher, so the count stays at the one from the
    // fireworks.
    status(s, notice(Sub::ValuesF340, 0, 2));
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"Sound/eMedal.wav"});
    EXPECT_EQ(scene.testState().fireworks.launchers.size(), 1u);

    // The other types show a game text in the event message box, or nothing.
    struct Case
    {
        std::uint8_t a;
        std::uint8_t b;
        int text; ///< -1: none
    };
    for (const Case& c :
         std::vector<Case>{{1, 0, 650}, {1, 19, 669}, {1, 20, 830}, {3, 2, 712}, {6, 9, 449}, {4, 1, -1}, {5, 0, -1}})
    {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        if (c.text >= 0)
        {
            // Each expected text gets its own number as content, so the box's first line tells
            // which text was looked up.
            s.kit->gameData.texts[c.text] = "Event " + std::to_string(c.text);
        }
        // A fresh box is closed. Without this reset, a box left open by an earlier case would hide
        // that types 4 and 5 open none.
        scene.testState().eventWindows->windows.dialog.box = EventMessageBox{};
        status(s, notice(Sub::ValuesF340, 0, c.a, c.b));
        if (c.text < 0)
        {
            EXPECT_EQ(scene.testState().eventWindows->windows.dialog.box.mode, EventMessageBox::kClosed);
            continue;
        }
        EXPECT_EQ(scene.testState().eventWindows->windows.dialog.box.mode, EventMessageBox::kText);
        ASSERT_FALSE(scene.testState().eventWindows->windows.dialog.box.lines.empty());
        EXPECT_EQ(scene.testState().eventWindows->windows.dialog.box.lines[0], "Event " + std::to_string(c.text));
    }
}

TEST(WorldSceneStatus, theStateStepMarksThePlayersOfTheGuildsAtWar)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    giveGuild(scene, kOwnId, "Lions");
    WorldCharacter& wolf = s.addPlayer(30, kHeroX + 2, kHeroY, 0);
    giveGuild(scene, 30, "Wolves");
    WorldCharacter& bear = s.addPlayer(31, kHeroX - 2, kHeroY, 0);
    giveGuild(scene, 31, "Bears");
    WorldCharacter& loner = s.addPlayer(32, kHeroX, kHeroY + 2, 0);
    // Runs one state step and then reads the capes of the hero, the wolf, the bear and the
    // guildless player, in that order. The flags are set by the step, not by the notices.
    const auto marks = [&]
    {
        scene.stateEffectsTick(1000.0f);
        return std::vector<bool>{scene.testState().hero->wearsCape, wolf.body->wearsCape, bear.body->wearsCape,
                                 loner.body->wearsCape};
    };
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false, false}));

    // A war of other guilds: the named opponent alone is not enough.
    ServerNotice start = notice(Sub::NameAnnounce2, 0, 0);
    // byteA is 0 here, so the war is not the hero's. The board knows the opponent's name, but the
    // step must not mark anyone by it.
    start.text = "Wolves";
    status(s, start);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false, false}));
    // Ours: the own guild and the opponent.
    start.byteA = 1;
    // The same notice with byteA 1 adds the hero's own guild and the opponent.
    status(s, start);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, false, false}));
    // Sides sent by name mark those guilds too.
    ServerNotice sides = notice(Sub::NamesF323);
    // No score of 255 is set, so the names count as sides. The bear gets a cape in addition to the
    // two who already have one.
    sides.text = "Bears";
    sides.text2 = "Owls";
    status(s, sides);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false}));
    // The end forgets our side and the opponent; the named sides stay until new ones come.
    status(s, notice(Sub::Text63, 0, 6));
    // The hero and the wolf lose their capes because involvesUs and the opponent are cleared. The
    // bear keeps its own through the named side.
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, false}));
}

TEST(WorldSceneStatus, anEmoteSendsTheActionTwiceAndABusyHeroOnce)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    const std::int32_t standing = scene.heroCurrentAction();
    // An emote is played only from a standing action, and those are the numbers 1 to 12. If the
    // hero did not stand here, the checks below would mean nothing.
    ASSERT_GE(standing, 1);
    ASSERT_LE(standing, 12);
    // The direction byte of the frame is derived from the hero's heading, so heading 3 has to come
    // back as 3.
    scene.testState().heroMovement.heading = headingOf(3);
    scene.heroAction(130, 42);
    // An idle hero both plays the action and sends it, which gives two equal frames. The first
    // argument is the animation and the second the number that is sent.
    EXPECT_EQ(s.sent(), (std::vector<std::vector<std::uint8_t>>{actionFrame(3, 42), actionFrame(3, 42)}));
    EXPECT_EQ(scene.heroCurrentAction(), 130);

    // With the action lock set the emote is still reported to the server once, but the body keeps
    // action 130 instead of going on to 131.
    scene.testState().actionLock = true;
    scene.heroAction(131, 43);
    EXPECT_EQ(s.sent(), (std::vector<std::vector<std::uint8_t>>{actionFrame(3, 43)}));
    EXPECT_EQ(scene.heroCurrentAction(), 130);
}

TEST(WorldSceneStatus, anEmotePlaysTheNextActionOnAClass2BodyExceptTheOwnActions)
{
    // One body and one emote. played is the action the body must show afterwards, which is not the
    // one asked for when the class 2 body shifts it by one.
    struct Case
    {
        int bodyKind; ///< -1: no body
        bool standing;
        std::uint32_t animation;
        int played; ///< -1: the body keeps its action
    };
    // On body kind 2, 122 becomes 123 and 129 becomes 130, while 123 and 128 are played as asked.
    // These four rows hold the edges of the range that is not shifted.
    for (const Case& c : std::vector<Case>{{0, true, 130, 130},
                                           {2, true, 130, 131},
                                           {2, true, 122, 123},
                                           {2, true, 123, 123},
                                           {2, true, 128, 128},
                                           {2, true, 129, 130},
                                           {0, false, 130, -1},
                                           {-1, true, 130, -1}})
    {
        SCOPED_TRACE(std::to_string(c.bodyKind) + "/" + std::to_string(c.animation));
        SocialScene s;
        WorldScene& scene = *s.scene;
        if (c.bodyKind < 0)
        {
            // Without a body the emote has nothing to play it, but the server is still told once.
            scene.testState().hero.reset();
        }
        else
        {
            // The hero's body is replaced by one of the wanted kind at the same place and heading.
            // It has no standing action of its own yet, which is why setStandAction follows.
            scene.testState().hero = std::make_unique<Hero>(
                scene.testState().playerModels, c.bodyKind,
                Vec3{scene.testState().heroMovement.x, scene.testState().heroMovement.y,
                     scene.testState().heroMovement.z},
                Vec3{0.0f, 0.0f, scene.testState().heroMovement.heading}, playerScale(c.bodyKind), 0);
            scene.setStandAction();
            if (!c.standing)
            {
                // Action 124 lies outside the standing ones, so the hero counts as busy and keeps
                // it.
                scene.testState().hero->startAction(124);
            }
        }
        const std::int32_t before = scene.heroCurrentAction();
        s.sent();
        scene.heroAction(c.animation, 5);
        EXPECT_EQ(scene.heroCurrentAction(), c.played < 0 ? before : c.played);
        // The number of frames follows from whether the action was played: two when it was, one
        // when it was just reported.
        EXPECT_EQ(s.sent().size(), c.played < 0 ? 1u : 2u);
    }
}

TEST(WorldSceneStatus, aMenuLogoutWhileMixingSavesButSendsNoLogout)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    testserver::TestServer game(testserver::Role::GameServer);
    // The connection gives requestLogout a server to send to, so the absent logout frame below is
    // a decision and not the lack of a connection.
    s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
    scene.testState().skillList.optionsReceived = true;
    // One macro is filled in and the macros are marked as loaded, so the file written by the
    // logout has a known first line.
    scene.testState().chatMacros->texts[0] = "hello";
    scene.testState().chatMacros->loaded = true;
    // The open mix window is what holds the logout back; everything else in this setup is ready
    // for it.
    scene.testState().chaosMix->window.isOpen = true;
    s.sent();
    scene.requestLogout(381);
    const auto frames = s.sent();
    // Exactly one frame means the options were saved and no logout request followed them.
    ASSERT_EQ(frames.size(), 1u);
    // The first two bytes are the packet type and its length, so the code that names the packet
    // starts at index 2.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[0].begin() + 2, frames[0].begin() + 4),
              (std::vector<std::uint8_t>{0xF3, 0x30}))
        << "the option block";
    EXPECT_EQ(s.lastLine().text, s.text(592));
    EXPECT_EQ(s.lastLine().kind, ChatKind::System);
    std::ifstream file(s.folder / "Macro.txt");
    std::stringstream text;
    text << file.rdbuf();
    // The first macro is the first line of the file. Only its six characters are compared, so the
    // rest of the file does not matter here.
    EXPECT_EQ(text.str().substr(0, 6), "hello\n");
}

TEST(WorldSceneStatus, theLogoutRoadSendsItsTypeAndFollowsTheAnswer)
{
    // One scene for every case: each connects to a server of its own, since most answers disconnect.
    SocialScene s;
    WorldScene& scene = *s.scene;
    // The menu item picks the logout type in the packet's last byte: 381 sends 0 to quit, 382
    // sends 2 for another server and 383 sends 1 for another character. 384 sends nothing.
    for (const auto& [item, type] : std::vector<std::pair<int, int>>{{381, 0}, {382, 2}, {383, 1}, {384, -1}})
    {
        SCOPED_TRACE(item);
        testserver::TestServer game(testserver::Role::GameServer);
        s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
        scene.requestLogout(item);
        const auto frames = s.sent();
        if (type < 0)
        {
            EXPECT_TRUE(frames.empty());
        }
        else
        {
            EXPECT_EQ(frames, (std::vector<std::vector<std::uint8_t>>{
                                  {0xC1, 0x05, 0xF1, 0x02, static_cast<std::uint8_t>(type)}}));
        }
        // Sending the request must not leave the scene yet. These flags are set when the server's
        // answer arrives.
        EXPECT_FALSE(scene.testState().leaving->characterSelect || scene.testState().leaving->serverSelect)
            << "the answer decides";
    }

    // One logout answer and what the scene has to make of it. characterList covers two things at
    // once: the list is requested, and the connection is kept for it.
    struct Answer
    {
        std::uint8_t result;
        bool characterList;
        bool characterSelect;
        bool serverSelect;
        bool lost;
    };
    // 1 leads to the character scene and 2 to the login scene. 0 and 3 count as a lost connection
    // here; for 0 that holds because no quit is pending after the last request, which sent nothing
    // of its own kind.
    for (const Answer& c : std::vector<Answer>{{1, true, true, false, false},
                                               {2, false, false, true, false},
                                               {0, false, false, false, true},
                                               {3, false, false, false, true}})
    {
        SCOPED_TRACE(c.result);
        // All cases use the same scene, so the outcome of the case before has to be wiped,
        // including the box it may have left open.
        scene.testState().leaving->characterSelect = false;
        scene.testState().leaving->serverSelect = false;
        scene.testState().connectionLost = false;
        scene.testState().messageBox.visible = false;
        testserver::TestServer game(testserver::Role::GameServer);
        s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
        status(s, notice(Sub::ServerClose, 0, c.result));
        const auto frames = s.sent();
        const std::vector<std::vector<std::uint8_t>> listRequest{{0xC1, 0x04, 0xF3, 0x00}};
        // Both sides are true or false: the frames must be exactly the one list request when it is
        // expected, and something else, or nothing, when it is not.
        EXPECT_EQ(frames == listRequest, c.characterList);
        EXPECT_EQ(s.kit->session.hasGameServer(), c.characterList) << "every other answer disconnects";
        EXPECT_EQ(scene.testState().leaving->characterSelect, c.characterSelect);
        EXPECT_EQ(scene.testState().leaving->serverSelect, c.serverSelect);
        EXPECT_EQ(scene.testState().connectionLost, c.lost);
        EXPECT_EQ(scene.testState().messageBox.visible, c.lost);
    }
}

// A server that closes the connection instead of answering the player's quit, or right after its answer: the game
// counts down and ends as the answer makes it, with no word of a lost connection. A close nobody asked for tells it.
TEST(WorldSceneStatus, aConnectionClosedAfterTheMenusQuitEndsTheGameWithNoLostNotice)
{
    const struct
    {
        const char* what;
        int item;      ///< the menu item chosen before the close; 0 none
        bool answered; ///< the logout answer came first, in the same batch
        bool quits;
    } cases[] = {
        {"no request", 0, false, false},
        {"the request to choose another server", 382, false, false},
        {"the player's quit", 381, false, true},
        {"the player's quit, answered and then closed", 381, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocialScene s;
        WorldScene& scene = *s.scene;
        testserver::TestServer game(testserver::Role::GameServer);
        s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
        if (c.item != 0)
        {
            // This is what separates the cases: the scene remembers that the player asked to quit
            // and reads the close that follows in that light.
            scene.requestLogout(c.item);
        }
        if (c.answered)
        {
            SessionEvent answer(SessionEventKind::ServerNotice, 0, {});
            answer.serverNotice = notice(Sub::ServerClose, 0, 0);
            // The answer is only pushed, not handled, so that it and the close are worked off by
            // the same handleSessionEvents call.
            s.kit->session.pushEvent(std::move(answer));
        }
        s.kit->session.pushEvent(SessionEvent(SessionEventKind::ConnectionLost, 0, {}));
        // With an answered quit the answer already starts the countdown and lets the connection
        // go. The close that follows in the batch must not turn that into a lost connection.
        scene.handleSessionEvents();
        scene.handleInput(Input{}, s.kit->frame());
        EXPECT_EQ(scene.testState().messageBox.visible, !c.quits);
        EXPECT_EQ(scene.testState().connectionLost, !c.quits);
        const auto& lines = scene.testState().chatWindow.log.lines;
        // Text 3 is the chat line for a lost connection. It has to appear exactly once or not at
        // all, so lines are counted rather than searched.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == s.text(3); }),
            c.quits ? 0 : 1);
        // No step has run yet, so the countdown still holds its full length.
        EXPECT_EQ(scene.testState().leaving->exitCountdown, c.quits ? kExitCountdownTicks : 0);
        if (c.quits)
        {
            EXPECT_FALSE(s.kit->session.hasGameServer()) << "the quit's end lets the connection go";
        }
    }
}

// The server answers a quit with 0, the answer it also gives when it drops the hero: after the player's own quit
// the game counts down and ends with no word of a lost connection; an answer nobody asked for still tells it, and
// so does any other result after the quit (only 0 is the quit's answer).
TEST(WorldSceneStatus, theAnswerToTheMenusQuitCountsDownAndEndsTheGameWithNoLostNotice)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    // Counts the chat lines with exactly this text. The cases below share one scene, so they
    // compare the count before and after an answer.
    const auto linesWith = [&](const std::string& text)
    {
        const auto& lines = scene.testState().chatWindow.log.lines;
        return std::count_if(lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text; });
    };
    const struct
    {
        const char* what;
        int item;            ///< the menu item chosen before the answer; 0 none
        std::uint8_t result; ///< the logout answer's result
        bool quits;
    } cases[] = {
        {"no request", 0, 0, false},
        {"the request to choose another server", 382, 0, false},
        {"the player's quit, answered 3", 381, 3, false},
        {"the player's quit", 381, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().connectionLost = false;
        scene.testState().messageBox.visible = false;
        testserver::TestServer game(testserver::Role::GameServer);
        s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
        if (c.item != 0)
        {
            scene.requestLogout(c.item);
        }
        // Lines from earlier cases are still in the chat, so the number before the answer is the
        // base for the difference below.
        const auto lost = linesWith(s.text(3));
        status(s, notice(Sub::ServerClose, 0, c.result));
        scene.handleInput(Input{}, s.kit->frame());
        // Each of these answers ends the connection, whether the player asked for it or not; only
        // what the player is told differs.
        EXPECT_FALSE(s.kit->session.hasGameServer());
        EXPECT_EQ(scene.testState().messageBox.visible, !c.quits);
        EXPECT_EQ(scene.testState().connectionLost, !c.quits);
        EXPECT_EQ(linesWith(s.text(3)) - lost, c.quits ? 0 : 1);
        EXPECT_EQ(scene.testState().leaving->exitCountdown, c.quits ? kExitCountdownTicks : 0);
        // The answer starts the countdown but does not end the game by itself. That takes the
        // simulated ticks.
        EXPECT_FALSE(scene.quitRequested());
    }

    // The countdown says five to one in the chat, a number every ten ticks, and the game ends with its last tick.
    std::vector<std::string> said;
    for (int tick = 1; tick <= kExitCountdownTicks; ++tick)
    {
        // Checked before each tick, and true after the loop, so the game ends with exactly the
        // last tick of the countdown and not one earlier.
        ASSERT_FALSE(scene.quitRequested()) << tick;
        const std::size_t lines = s.lineCount();
        scene.simulate(WorldScene::kTickSeconds);
        // A line is taken only from ticks that added one, which leaves the spoken numbers in their
        // order.
        if (s.lineCount() > lines)
        {
            said.push_back(s.lastLine().text);
        }
    }
    EXPECT_TRUE(scene.quitRequested());
    std::vector<std::string> expected;
    for (const int n : {5, 4, 3, 2, 1})
    {
        expected.push_back(replaceNumber(s.text(kExitCountdownText), n));
    }
    EXPECT_EQ(said, expected);
    EXPECT_FALSE(scene.testState().messageBox.visible);
}

// The chat that counts a quit down is not drawn on the loading screen: from the menu's choice on, a word stands
// under the picture while the server's answer is awaited, then the count the chat says, up to the game's end.
TEST(WorldSceneStatus, aQuitOnTheLoadingScreenSaysSoUnderThePictureUntilTheGameEnds)
{
    // The second argument leaves the world without its map, so the scene stays on the loading
    // screen for the whole test.
    SocialScene s({}, false);
    WorldScene& scene = *s.scene;
    testserver::TestServer game(testserver::Role::GameServer);
    s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
    UiCanvas& canvas = s.kit->canvas;
    // Draws one whole frame with recording on and gives back its text calls, which are all the
    // words on the screen at that moment.
    const auto shown = [&]
    {
        canvas.recording = true;
        s.kit->drawFrame(scene, s.kit->frame());
        canvas.recording = false;
        std::vector<UiCall> texts;
        std::copy_if(canvas.calls.begin(), canvas.calls.end(), std::back_inserter(texts),
                     [](const UiCall& call) { return call.kind == UiCall::Kind::Text; });
        return texts;
    };
    EXPECT_TRUE(shown().empty()) << "the loading screen alone says nothing";

    // A text of its own with %d makes the count lines easy to tell from the leaving word by how
    // they start.
    s.kit->gameData.texts[kExitCountdownText] = "Leaving in %d...";
    // The server here never answers, so the quit first waits out kQuitAnswerTicks and then counts
    // down.
    scene.requestLogout(381);
    std::vector<std::string> said;
    for (int tick = 0; !scene.quitRequested(); ++tick)
    {
        // The limit is the wait plus the countdown. Without it a quit that never ends would keep
        // this loop running for ever.
        ASSERT_LT(tick, WorldScene::kQuitAnswerTicks + kExitCountdownTicks) << "the game ends";
        const std::vector<UiCall> texts = shown();
        ASSERT_EQ(texts.size(), 1u) << tick;
        const UiCall& line = texts[0];
        EXPECT_GE(line.rect.y, 356.0f) << "under the picture";
        // The view is 640 wide, so the middle of the line has to lie at 320, with one unit of room
        // for rounding.
        EXPECT_NEAR(line.rect.x + line.rect.width / 2.0f, 320.0f, 1.0f) << "centred";
        // The history keeps each message whole (the loading screen's chat has not been laid out).
        const std::string& newest = scene.testState().chatWindow.log.history.back().text;
        // As soon as the newest message is a count, the same words must stand under the picture.
        // Until then it is the leaving text.
        EXPECT_EQ(line.text, newest.starts_with("Leaving in ") ? newest : std::string(kLeavingText)) << tick;
        // The line is drawn anew in each tick, so repeats are folded together and said keeps one
        // entry for each change.
        if (said.empty() || said.back() != line.text)
        {
            said.push_back(line.text);
        }
        scene.simulate(WorldScene::kTickSeconds);
    }
    EXPECT_EQ(said, (std::vector<std::string>{std::string(kLeavingText), "Leaving in 5...", "Leaving in 4...",
                                              "Leaving in 3...", "Leaving in 2...", "Leaving in 1..."}));
}

// A server that keeps the connection open and never answers the menu's logout: after a short wait the quit counts
// down and ends the game, and a way back lets the connection go and says that the server does not answer (its box
// ends the game as the lost connection's does). An answer, a close or a reconnect within the wait ends the wait. The
// same on the loading screen, where the map has not come yet; there a map that never comes is given up as well.
// From 0.6 s on the wait is said, up to its end: "Please wait." for a way back, "Leaving the game..." for the quit (on
// the loading screen the quit says so from the menu's choice on), among the centred notices or under the picture.
TEST(WorldSceneStatus, aLogoutTheServerNeverAnswersEndsTheQuitOrSaysSoOnTheWaysBack)
{
    // What the server or the connection does shortly before the wait would run out. Nothing lets
    // the wait reach its end.
    enum class During
    {
        Nothing,
        Answer,
        Close,
        Reconnect,
        Map,
    };
    const struct
    {
        const char* what;
        int item;             ///< the menu item chosen; 0 none (the wait is the loading screen's for the map)
        bool loading;         ///< on the loading screen: the map has not come
        During during;        ///< what comes on the wait's last tick but one
        std::uint8_t answer;  ///< the logout answer's result, with During::Answer
        bool quits;           ///< the game ends by the countdown
        bool silent;          ///< the chat and the box say that the server does not answer
        bool lost;            ///< the chat and the box say that the connection was lost
        bool characterSelect; ///< the answer leads to the character scene
        bool serverSelect;    ///< the answer leads to the login scene
    } cases[] = {
        {"the quit", 381, false, During::Nothing, 0, true, false, false, false, false},
        {"another server", 382, false, During::Nothing, 0, false, true, false, false, false},
        {"another character", 383, false, During::Nothing, 0, false, true, false, false, false},
        {"the quit, answered late", 381, false, During::Answer, 0, true, false, false, false, false},
        {"another server, answered late", 382, false, During::Answer, 2, false, false, false, false, true},
        {"another character, answered late", 383, false, During::Answer, 1, false, false, false, true, false},
        {"another server, closed by the server", 382, false, During::Close, 0, false, false, true, false, false},
        {"another character, reconnecting", 383, false, During::Reconnect, 0, false, false, false, false, false},
        {"the quit, reconnecting", 381, false, During::Reconnect, 0, true, false, false, false, false},
        {"the quit on the loading screen", 381, true, During::Nothing, 0, true, false, false, false, false},
        {"the quit on the loading screen, answered late", 381, true, During::Answer, 0, true, false, false, false,
         false},
        {"the quit on the loading screen, closed", 381, true, During::Close, 0, true, false, false, false, false},
        {"another server on the loading screen", 382, true, During::Nothing, 0, false, true, false, false, false},
        {"another server on the loading screen, answered late", 382, true, During::Answer, 2, false, false, false,
         false, true},
        {"another character on the loading screen", 383, true, During::Nothing, 0, false, true, false, false, false},
        {"no map", 0, true, During::Nothing, 0, false, true, false, false, false},
        {"no map, then the map", 0, true, During::Map, 0, false, false, false, false, false},
        {"no map, closed by the server", 0, true, During::Close, 0, false, false, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The second argument decides whether the map is loaded at the start; the check below
        // makes sure the scene really is in the state the case names.
        SocialScene s({}, !c.loading);
        WorldScene& scene = *s.scene;
        ASSERT_EQ(scene.mapLoaded(), !c.loading);
        // Counted in the history, which keeps each message whole (the loading screen's chat has not been laid out).
        const auto linesWith = [&](const std::string& text)
        {
            const auto& history = scene.testState().chatWindow.log.history;
            return std::count_if(history.begin(), history.end(),
                                 [&](const ChatLog::HistoryEntry& entry) { return entry.text == text; });
        };
        const std::string silentText(kSilentServerText);
        // The word the wait says (none for the map's: the loading picture says it) and whether it is on screen.
        const std::string word = c.item == 381 ? std::string(kLeavingText) : c.item != 0 ? s.text(kWaitText) : "";
        // Draws a frame and tells whether one of the two waiting words is on it. It also checks
        // that the word is the right one for this case and stands in the right place, so each call
        // tests more than its result.
        const auto saysWord = [&]
        {
            UiCanvas& canvas = s.kit->canvas;
            canvas.recording = true;
            s.kit->drawFrame(scene, s.kit->frame());
            canvas.recording = false;
            bool said = false;
            for (const UiCall& call : canvas.calls)
            {
                // The other texts of the frame are passed over. Both words are let through, so the
                // wrong one of the two is caught by the comparison that follows.
                if (call.kind != UiCall::Kind::Text || (call.text != kLeavingText && call.text != s.text(kWaitText)))
                {
                    continue;
                }
                EXPECT_EQ(call.text, word);
                if (c.loading)
                {
                    EXPECT_GE(call.rect.y, 356.0f) << "under the picture";
                }
                else
                {
                    EXPECT_EQ(call.face, UiCall::Face::Bold) << "a centred notice";
                    EXPECT_EQ(call.background, 0x80000000u);
                }
                said = true;
            }
            return said;
        };
        testserver::TestServer game(testserver::Role::GameServer);
        s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
        if (c.item != 0)
        {
            scene.requestLogout(c.item);
        }
        // Three waits of different length: for the map when no item was chosen, for the quit, and
        // for the two ways back.
        const int wait = c.item == 0     ? WorldScene::kMapAnswerTicks
                         : c.item == 381 ? WorldScene::kQuitAnswerTicks
                                         : WorldScene::kWayBackAnswerTicks;
        // The loading screen's quit shows its word from the first frame on, so it is exempt from
        // the silence of the first 0.6 s.
        const bool saidAtOnce = c.loading && c.item == 381;
        // Runs wait - 2 ticks. With a wait of 250 that is ticks 1 to 248, so the wait is still
        // open when the event below comes in.
        for (int tick = 1; tick < wait - 1; ++tick)
        {
            scene.simulate(WorldScene::kTickSeconds);
            // The tick just before the limit and the limit itself are both looked at, so a word
            // that comes one tick early or late is noticed.
            if (tick == kWaitWordAfterTicks - 1)
            {
                EXPECT_EQ(saysWord(), saidAtOnce) << "an answer within 0.6 s flashes nothing";
            }
            else if (tick == kWaitWordAfterTicks)
            {
                // The map's wait has no word of its own, so nothing may be said there at any time.
                EXPECT_EQ(saysWord(), !word.empty()) << "said from 0.6 s on";
            }
        }
        EXPECT_EQ(saysWord(), !word.empty()) << "said while the wait runs";
        // Up to here nothing may have been decided: the connection stands, no countdown runs and
        // no box is open. Otherwise the event below would meet a wait that had already ended.
        ASSERT_TRUE(s.kit->session.hasGameServer()) << "still waiting";
        ASSERT_EQ(scene.testState().leaving->exitCountdown, 0);
        ASSERT_FALSE(scene.testState().messageBox.visible);
        switch (c.during)
        {
        case During::Nothing:
            break;
        case During::Answer:
            status(s, notice(Sub::ServerClose, 0, c.answer));
            break;
        case During::Close:
            s.deliver(SessionEvent(SessionEventKind::ConnectionLost, 0, {}));
            break;
        case During::Reconnect:
            s.deliver(SessionEvent(SessionEventKind::Reconnecting, 0, {}));
            break;
        case During::Map:
        {
            // Entering the world brings the map, which is what this wait was for. The hero needs a
            // position that the map can take.
            SessionEvent enter(SessionEventKind::EnterWorld, 0, {});
            enter.heroInfo.x = kHeroX;
            enter.heroInfo.y = kHeroY;
            s.deliver(std::move(enter));
            break;
        }
        }
        // Whatever came in has to silence the word at once, without a further tick.
        if (c.during != During::Nothing && !saidAtOnce)
        {
            // (The loading screen's quit goes on saying so until its count.)
            EXPECT_FALSE(saysWord()) << "the wait ended";
        }
        // Two ticks complete the wait where nothing came, and the rest are enough for a whole
        // countdown after it. Both outcomes are settled when the loop ends.
        for (int tick = 0; tick < 2 + kExitCountdownTicks; ++tick)
        {
            scene.simulate(WorldScene::kTickSeconds);
        }
        EXPECT_FALSE(saysWord()) << "nothing waits";
        EXPECT_EQ(scene.quitRequested(), c.quits);
        // The line has to come once. A wait that was not ended by its own message would add it
        // again on the ticks that follow.
        EXPECT_EQ(linesWith(silentText), c.silent ? 1 : 0);
        EXPECT_EQ(linesWith(s.text(3)), c.lost ? 1 : 0);
        EXPECT_EQ(scene.testState().messageBox.visible, c.silent || c.lost);
        if (c.silent)
        {
            ASSERT_FALSE(scene.testState().messageBox.lines.empty());
            EXPECT_EQ(scene.testState().messageBox.lines.front(), silentText);
            EXPECT_FALSE(s.kit->session.hasGameServer()) << "a silent server's connection is let go";
        }
        // This quit got no answer and no close, so the scene had to drop the connection itself and
        // count down to the last number.
        if (c.quits && c.during == During::Nothing)
        {
            EXPECT_FALSE(s.kit->session.hasGameServer());
            EXPECT_EQ(s.lastLine().text, replaceNumber(s.text(kExitCountdownText), 1)) << "counted down";
        }
        if (c.quits)
        {
            // A quit left armed would make a later loss of the connection look like the player's
            // own choice.
            EXPECT_FALSE(scene.testState().leaving->quitAsked) << "a quit carried out leaves nothing armed";
        }
        // These are the cases where a reconnect or the map ended the wait and nothing else was
        // decided, so the connection has to be still there.
        if (!c.quits && !c.silent && !c.lost && !c.characterSelect && !c.serverSelect)
        {
            EXPECT_TRUE(s.kit->session.hasGameServer()) << "nothing given up";
        }
        EXPECT_EQ(scene.testState().leaving->characterSelect, c.characterSelect);
        EXPECT_EQ(scene.testState().leaving->serverSelect, c.serverSelect);
        if (c.silent)
        {
            // Its box ends the game as the lost connection's does.
            Input enter;
            // Return presses the OK of this box. The box over a running reconnect behaves
            // differently and ignores that key.
            enter.pressed[keys::kReturn] = true;
            scene.handleInput(enter, s.kit->frame());
            EXPECT_TRUE(scene.quitRequested());
        }
    }
}

// The loading screen's wait for the map gives up at 15 s with "The server does not answer.", unless something else
// already speaks: a reconnect's box, a quit waiting for its answer or counting down, or a way back, which keeps its
// own 10 s however late on the loading screen it began.
TEST(WorldSceneStatus, theMapWaitSpeaksAtFifteenSecondsOnlyWhenNothingElseDoes)
{
    // What happens on the loading screen before the map's wait is over. QuitAnswered differs from
    // Quit in that the countdown already runs.
    enum class Then
    {
        Nothing,
        Reconnect,
        Quit,
        QuitAnswered,
        AnotherServer,
        AnotherCharacter,
    };
    // One event, when it happens, and which of the possible messages or endings has to follow.
    const struct
    {
        const char* what;
        Then then;
        int after;       ///< the ticks on the loading screen before it
        int silentTick;  ///< the tick that says the server does not answer; 0 none
        bool quits;      ///< the game counts down and ends
        bool reconnects; ///< the reconnect's box stays and the reconnect goes on
    } cases[] = {
        {"nothing", Then::Nothing, 0, 375, false, false},
        {"a reconnect's box", Then::Reconnect, 200, 0, false, true},
        {"a quit waiting for its answer", Then::Quit, 330, 0, true, false},
        {"a quit counting down", Then::QuitAnswered, 340, 0, true, false},
        {"another server, chosen late", Then::AnotherServer, 300, 300 + 250, false, false},
        {"another character, chosen late", Then::AnotherCharacter, 300, 300 + 250, false, false},
    };
    // Later than 550, the last tick at which a message is expected, so a second or a late message
    // would still fall inside the run.
    constexpr int kLastTick = 600;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocialScene s({}, false);
        WorldScene& scene = *s.scene;
        ServerSession& session = s.kit->session;
        testserver::TestServer game(testserver::Role::GameServer);
        session.connectToGameServer({"127.0.0.1", game.port()});
        const std::string silentText(kSilentServerText);
        const auto& history = scene.testState().chatWindow.log.history;
        int silentTick = 0;
        int quitTick = 0;
        for (int tick = 1; tick <= kLastTick && quitTick == 0; ++tick)
        {
            // The event comes after exactly c.after ticks and before the next one, so a way back
            // gets its full wait counted from there.
            if (tick == c.after + 1)
            {
                switch (c.then)
                {
                case Then::Nothing:
                    break;
                case Then::Reconnect:
                    // The server side has to accept the client before it can close it. enterWorld
                    // marks the session as in the world, so that the loss starts a reconnect and
                    // not a plain end.
                    ASSERT_TRUE(game.acceptClient());
                    SessionTestAccess::enterWorld(session);
                    game.closeClient();
                    // The close travels over a real socket and is noticed at some later moment, so
                    // the session is updated until the reconnect runs.
                    ASSERT_TRUE(nettest::waitUntil(
                        [&]
                        {
                            session.update(1000);
                            return session.reconnect().running();
                        }));
                    // The box is opened by the input step, so one has to run before the box can be
                    // checked.
                    scene.handleInput(Input{}, s.kit->frame());
                    ASSERT_TRUE(scene.testState().messageBox.visible) << "the reconnect's box";
                    break;
                case Then::Quit:
                    scene.requestLogout(381);
                    break;
                case Then::QuitAnswered:
                    scene.requestLogout(381);
                    status(s, notice(Sub::ServerClose, 0, 0));
                    break;
                case Then::AnotherServer:
                    scene.requestLogout(382);
                    break;
                case Then::AnotherCharacter:
                    scene.requestLogout(383);
                    break;
                }
            }
            scene.simulate(WorldScene::kTickSeconds);
            // Just the first tick with the message is kept; the history still holds the line on
            // all later ticks.
            if (silentTick == 0 &&
                std::any_of(history.begin(), history.end(),
                            [&](const ChatLog::HistoryEntry& entry) { return entry.text == silentText; }))
            {
                silentTick = tick;
            }
            if (scene.quitRequested())
            {
                // A quit ends the loop, since a scene that asked for the end has nothing further
                // to simulate.
                quitTick = tick;
            }
        }
        EXPECT_EQ(silentTick, c.silentTick);
        EXPECT_EQ(quitTick != 0, c.quits);
        if (c.silentTick != 0)
        {
            ASSERT_TRUE(scene.testState().messageBox.visible);
            EXPECT_EQ(scene.testState().messageBox.lines, std::vector<std::string>{silentText});
        }
        if (c.reconnects)
        {
            // The reconnect must still run after the last tick: the map's wait neither ended it
            // nor replaced its box.
            EXPECT_TRUE(session.reconnect().running());
            EXPECT_EQ(scene.testState().messageBox.lines,
                      (std::vector<std::string>{s.text(402), std::string(kReconnectChoiceText)}));
        }
    }
}

// The server puts the hero into the world again after the player's quit (so that its loss would reconnect), and then
// the connection is lost: the quit is carried out as at a close, the game counting down with no reconnect box and no
// word of a lost connection, instead of staying armed behind the reconnect.
TEST(WorldSceneStatus, aQuitMetByAReconnectIsCarriedOutWithNoReconnectBox)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    ServerSession& session = s.kit->session;
    testserver::TestServer game(testserver::Role::GameServer);
    session.connectToGameServer({"127.0.0.1", game.port()});
    ASSERT_TRUE(game.acceptClient());
    // The order matters: the quit is asked first and the hero enters the world after it, which is
    // what allows the later loss to start a reconnect.
    scene.requestLogout(381);
    SessionTestAccess::enterWorld(session);
    game.closeClient();
    // The loss is seen only once the socket reports it, so the session is polled until its
    // reconnect runs.
    ASSERT_TRUE(nettest::waitUntil(
        [&]
        {
            session.update(1000);
            return session.reconnect().running();
        }))
        << "the loss starts a reconnect";
    // This input step is where the scene meets the running reconnect. It has to carry out the
    // armed quit here instead of opening the box.
    scene.handleInput(Input{}, s.kit->frame());
    EXPECT_EQ(scene.testState().leaving->exitCountdown, kExitCountdownTicks) << "the quit is carried out";
    // Cleared as soon as the countdown starts, so the quit is not carried out a second time.
    EXPECT_FALSE(scene.testState().leaving->quitAsked);
    for (int tick = 0; tick < kExitCountdownTicks; ++tick)
    {
        // Input is handled before each tick because that is where a reconnect box would come up;
        // the check covers the whole countdown.
        scene.handleInput(Input{}, s.kit->frame());
        EXPECT_FALSE(scene.testState().messageBox.visible) << tick;
        scene.simulate(WorldScene::kTickSeconds);
    }
    EXPECT_TRUE(scene.quitRequested());
    EXPECT_EQ(s.lastLine().text, replaceNumber(s.text(kExitCountdownText), 1));
    const auto& lines = scene.testState().chatWindow.log.lines;
    // The count goes over the whole chat, so a lost-connection line from any moment of the
    // countdown would be found.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == s.text(3); }),
              0);
}

// The box over a running reconnect ends the game with its OK, the reconnect beneath with it: the box says so before
// it is pressed, and Enter (which the player may press for the chat) does not press it.
TEST(WorldSceneStatus, theReconnectBoxSaysThatItsOkEndsTheGameAndItDoes)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    ServerSession& session = s.kit->session;
    testserver::TestServer game(testserver::Role::GameServer);
    session.connectToGameServer({"127.0.0.1", game.port()});
    ASSERT_TRUE(game.acceptClient());
    SessionTestAccess::enterWorld(session);
    game.closeClient();
    ASSERT_TRUE(nettest::waitUntil(
        [&]
        {
            session.update(1000);
            return session.reconnect().running();
        }));
    // Makes a frame with the mouse at a position in canvas units. The scale turns it into window
    // pixels, which is what the frame carries. A press sets both the pressed and the held state.
    const auto frameAt = [&](float x, float y, bool pressed)
    {
        FrameInfo frame = s.kit->frame();
        frame.mouseX = x * s.kit->canvas.scaleX;
        frame.mouseY = y * s.kit->canvas.scaleY;
        frame.leftPressed = pressed ? 1 : 0;
        frame.leftHeld = pressed ? 1 : 0;
        return frame;
    };
    // The first input step opens the box. The mouse is unpressed, so the box cannot be closed in
    // the step that shows it.
    scene.handleInput(Input{}, frameAt(320.0f, 200.0f, false));
    ASSERT_TRUE(scene.testState().messageBox.visible);
    EXPECT_EQ(scene.testState().messageBox.lines,
              (std::vector<std::string>{s.text(402), std::string(kReconnectChoiceText)}));

    Input enter;
    enter.pressed[keys::kReturn] = true;
    // The mouse stays where it was and is not pressed, so if the box closed here it would be the
    // key's doing.
    scene.handleInput(enter, frameAt(320.0f, 200.0f, false));
    EXPECT_TRUE(scene.testState().messageBox.visible);
    EXPECT_FALSE(scene.quitRequested());

    // This point lies on the OK button. The press ends the game and also lets go of the session
    // beneath, so the reconnect does not go on.
    scene.handleInput(Input{}, frameAt(319.0f, 108.0f, true));
    EXPECT_TRUE(scene.quitRequested()) << "the box's OK";
    EXPECT_FALSE(session.hasGameServer());
}

TEST(WorldSceneStatus, aRefusedWarRequestClearsTheBoard)
{
    SocialScene s;
    WorldScene& scene = *s.scene;
    testserver::TestServer game(testserver::Role::GameServer);
    s.kit->session.connectToGameServer({"127.0.0.1", game.port()});
    // A running war gives the refusal something to clear: the board is active, has an opponent and
    // has marked that guild.
    ServerNotice start = notice(Sub::NameAnnounce2, 0, 1);
    start.text = "Wolves";
    status(s, start);
    // The start sends its salute. Taking it out here leaves only the answers for the comparisons
    // below.
    s.sent();
    // Accepting sends 1 in the last byte and leaves the board as it is.
    scene.answerWarRequest(true);
    EXPECT_EQ(s.sent(), (std::vector<std::vector<std::uint8_t>>{{0xC1, 0x04, 0x61, 0x01}}));
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.active);
    // Refusing sends 0 and clears the board on its own, without waiting for a notice from the
    // server. The guild's mark has to go with it, or the attack rule would still know the
    // opponent.
    scene.answerWarRequest(false);
    EXPECT_EQ(s.sent(), (std::vector<std::vector<std::uint8_t>>{{0xC1, 0x04, 0x61, 0x00}}));
    EXPECT_FALSE(scene.testState().eventMaps->warBoard.active);
    EXPECT_TRUE(scene.testState().eventMaps->warBoard.opponent.empty());
    EXPECT_EQ(scene.testState().guildRegistry.markedGuild, std::nullopt);
}

} // namespace
} // namespace zq::test
