// The hero's skill casts on the demo map: hold to cast, the cast pacing, the party buffs, the teleport's cell
// and time rules, the class handlers, the lance on its mount, melee skill hits, the mana reaction, the ammunition of
// the ranged skills, and the cast animation with its hit delay. The requests are read back from the recording session.
#include "core/Input.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "tests/scenes/SkillSceneFixture.hpp"
#include "tools/testkit/TableBuilders.hpp"

#include <algorithm>
#include <string_view>

namespace zq::test
{
namespace
{

// The first five are request codes, compared with SentRequest::code. The rest are item numbers,
// written into a hand's look or packed into the inventory. The sword is item 0, so an empty hand
// has to be -1.
constexpr int kCastSkill = 0x19;
constexpr int kCastSkillAt = 0x1E;
constexpr int kTeleport = 0x1C;
constexpr int kPosition = 0x10;
constexpr int kCell = 0x11;
constexpr int kManaPotion = 452;
constexpr int kSword = 0;
constexpr int kSpear = 100;
constexpr int kStaff = 160;
constexpr int kCrossbow = 136;
constexpr int kBolts = 135;

// The target's index goes out high byte first: skill 26 on character 300 (0x012C) gives 26, 1, 44.
std::vector<std::uint8_t> castBody(int skill, std::uint16_t target)
{
    return {static_cast<std::uint8_t>(skill), static_cast<std::uint8_t>(target >> 8),
            static_cast<std::uint8_t>(target & 0xFF)};
}

// Reads the action playing now, whoever started it. An action left over from an earlier cast looks
// the same as a fresh one, so tests that cast twice call startAction in between to make the check
// mean something.
int heroAction(const SkillScene& s)
{
    return s.scene->testState().hero->animation().current.action;
}

// Writes the cell straight into the state, past the input step. A later handleInput puts the cell
// under the frame's mouse there instead, so pointAt has to be called again after it.
void pointAt(SkillScene& s, int x, int y)
{
    s.scene->testState().mouseCell = GroundCell{x, y};
}

TEST(SkillCasting, holdingTheButtonCastsTheCurrentSkillAndNothingWithoutOne)
{
    SkillScene s(2);
    pointAt(s, kHeroCellX + 2, kHeroCellY);
    // The flag is set by hand here, so holdCastTick is tested without the input step that normally
    // raises it.
    s.scene->testState().rightHeldOnWorld = true;
    s.scene->holdCastTick();
    EXPECT_TRUE(s.sent().empty()) << "no skill learned: skill 0";

    s.learn({26});
    s.scene->holdCastTick();
    // sent() hands over what has gone out since the last call. The counts further down rely on
    // that: each check sees the requests of its own step and none from the casts before it.
    std::vector<SentRequest> sent = s.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, kCastSkill);
    EXPECT_EQ(sent[0].body, castBody(26, kOwnIndex)) << "a buff with no player picked goes on the hero";
    EXPECT_TRUE(sent[0].encrypt);
    EXPECT_EQ(heroAction(s), 86);

    // Released: the hold timer follows the clock and a right click alone also casts (once).
    s.scene->testState().rightHeldOnWorld = false;
    // With the clock moved on, holdStartTime can equal sceneTime only if the tick has just
    // rewritten it. The second also keeps the pacing between two requests from swallowing the
    // click's cast.
    s.scene->testState().sceneTime += 1.0;
    s.scene->holdCastTick();
    EXPECT_EQ(s.scene->testState().holdStartTime, s.scene->testState().sceneTime);
    s.scene->testState().hero->startAction(2);
    s.scene->testState().rightClickOnWorld = true;
    s.scene->holdCastTick();
    // The tick uses up the click flag. If it stayed raised, a single click would cast again on the
    // next tick.
    EXPECT_FALSE(s.scene->testState().rightClickOnWorld);
    EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), 1u);

    // A safe zone allows no skill off the castle maps; a fading teleport and a dead hero cast nothing.
    s.scene->testState().hero->startAction(2);
    s.scene->testState().rightHeldOnWorld = true;
    s.scene->testState().sceneTime += 1.0;
    // Cells are stored row by row, 256 to a row, so the index is y * 256 + x. The safe zone bit
    // 0x01 goes into both the copy and the world's own table, so the check meets it in whichever
    // of the two it reads.
    s.scene->testState().attributeCopy[static_cast<std::size_t>(kHeroCellY * 256 + kHeroCellX)] |= 0x01;
    s.scene->testState().world->attributes.cells[static_cast<std::size_t>(kHeroCellY * 256 + kHeroCellX)] |= 0x01;
    s.scene->holdCastTick();
    s.scene->testState().world->attributes.cells[static_cast<std::size_t>(kHeroCellY * 256 + kHeroCellX)] &= 0xFE;
    s.scene->testState().teleportFadeOut = true;
    s.scene->holdCastTick();
    s.scene->testState().teleportFadeOut = false;
    s.scene->testState().heroDeathState = 1;
    s.scene->holdCastTick();
    // Nothing was read back between the three refused ticks, so this one check covers the safe
    // zone, the fading teleport and the dead hero together.
    EXPECT_TRUE(s.sent().empty());
}

// A hold is timed from holdStartTime, which follows the clock while the button is up and stands
// still once it is down. The test steps to both sides of the 3600 second limit, then checks that
// only a new press starts another hold.
TEST(SkillCasting, afterAnHourOfHoldingNothingIsCastUntilTheButtonIsReleased)
{
    SkillScene s(2);
    s.learn({26});
    pointAt(s, kHeroCellX + 2, kHeroCellY);
    s.scene->holdCastTick(); // released: the timer starts now
    const double start = s.scene->testState().sceneTime;

    s.scene->testState().rightHeldOnWorld = true;
    // A tenth of a second below the limit the hold still casts.
    s.scene->testState().sceneTime = start + 3599.9;
    s.scene->holdCastTick();
    EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), 1u);

    s.scene->testState().hero->startAction(2);
    // Exactly 3600 seconds already counts as too long. The tick then drops the hold flag itself
    // instead of just skipping the cast, so later ticks see a released button.
    s.scene->testState().sceneTime = start + 3600.0;
    s.scene->holdCastTick();
    EXPECT_FALSE(s.scene->testState().rightHeldOnWorld);
    // The button is still down: the input steps that follow leave the hold dropped.
    Input held;
    // Held without pressed is how the input looks in the frames after the first one of a press.
    // Such a frame must not raise rightHeldOnWorld, or the dropped hold would come straight back.
    held.buttonHeld[2] = true;
    for (int frame = 0; frame < 3; ++frame)
    {
        s.scene->handleInput(held, s.kit.frame());
        EXPECT_FALSE(s.scene->testState().rightHeldOnWorld) << frame;
        // Fifty seconds a frame rules out the cast pacing as the reason why nothing is sent.
        s.scene->testState().sceneTime += 50.0;
        s.scene->holdCastTick();
    }
    EXPECT_TRUE(s.sent().empty());

    // Released and pressed again, the hold casts once more.
    s.scene->handleInput(Input{}, s.kit.frame());
    s.scene->holdCastTick();
    Input pressed = held;
    // Pressed together with held marks the first frame of a new press, and that is what raises the
    // hold flag again.
    pressed.buttonPressed[2] = true;
    s.scene->handleInput(pressed, s.kit.frame());
    EXPECT_TRUE(s.scene->testState().rightHeldOnWorld);
    pointAt(s, kHeroCellX + 2, kHeroCellY); // the input step took the cell under the frame's mouse
    s.scene->holdCastTick();
    EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), 1u) << "released and pressed again";
}

TEST(SkillCasting, twoCastsWithinAHundredthOfASecondSendOneRequestButAnimateTwice)
{
    SkillScene s(2);
    s.learn({26});
    pointAt(s, kHeroCellX + 2, kHeroCellY);
    s.scene->useSkill(26, SkillTarget{});
    EXPECT_EQ(heroAction(s), 86);

    s.scene->testState().hero->startAction(2);
    s.scene->testState().sceneTime += 0.005;
    s.scene->useSkill(26, SkillTarget{});
    EXPECT_EQ(heroAction(s), 86) << "the second cast animates too";
    EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), 1u);

    // This is 0.005 + 0.006 = 0.011 seconds after the request that went out, but only 0.006 after
    // the cast that was held back. It is sent, so a cast that sends nothing does not restart the
    // wait.
    s.scene->testState().sceneTime += 0.006;
    s.scene->useSkill(26, SkillTarget{});
    EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), 1u) << "0.011 s after the first";
}

// Covers three outcomes for a party buff: a picked player near the hero but outside the party, the
// same player out of range, and nobody picked.
TEST(SkillCasting, partyBuffsGoOnTheHeroOrOnAPartyMemberOnly)
{
    SkillScene s(2);
    s.learn({27});
    const std::uint16_t player = 300;
    s.addCharacter(player, CharacterPlayer, kHeroCellX + 2, kHeroCellY, "Stranger");
    pointAt(s, kHeroCellX + 1, kHeroCellY + 1);

    s.scene->testState().selectedCharacter = player;
    s.scene->testState().characterSelected = true;
    s.scene->testState().partyWindow->window.memberCount = 1;
    // Membership goes by name: the picked player is called Stranger and the party's one member
    // Friend, so they do not match.
    s.scene->testState().partyWindow->window.members[0].name = "Friend";
    s.scene->useSkill(27, SkillTarget{});
    std::vector<SentRequest> sent = s.sent();
    EXPECT_TRUE(SkillScene::only(sent, kCastSkill).empty()) << "a picked player outside the party gets nothing";
    EXPECT_EQ(SkillScene::only(sent, kPosition).size(), 1u) << "the hero still turns to him";
    EXPECT_FALSE(SkillScene::only(sent, kPosition)[0].encrypt);

    // Out of range the hero walks up to him and keeps the cast for the end of the walk.
    s.scene->testState().characters.find(player)->movement.place(
        CharacterMovement::groundOf(*s.scene->testState().world), kHeroCellX + 10, kHeroCellY, 0.0f);
    s.scene->useSkill(27, SkillTarget{});
    EXPECT_TRUE(SkillScene::only(s.sent(), kCastSkill).empty());
    // The player is still no party member, yet the cast is kept. So the distance is judged first,
    // and membership matters only once he is in range.
    EXPECT_TRUE(s.scene->testState().heroOrders->cast.set);
    EXPECT_EQ(s.scene->testState().heroOrders->cast.target, player);
    EXPECT_EQ(s.scene->testState().heroOrders->cast.skill, 27);

    // selectedCharacter still holds 300. The cleared flag alone says that nobody is picked, and
    // the buff then falls back on the hero.
    s.scene->testState().characterSelected = false;
    s.scene->testState().sceneTime += 1.0;
    s.scene->useSkill(27, SkillTarget{});
    sent = SkillScene::only(s.sent(), kCastSkill);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, castBody(27, kOwnIndex));
    EXPECT_FALSE(s.scene->testState().heroOrders->cast.set) << "a new cast replaces the waiting one";
}

// A buff on a member waits much longer between requests than one on the hero himself, which the
// pacing test above sends again after 0.011 seconds.
TEST(SkillCasting, buffsOnAPartyMemberGoOutAQuarterSecondApart)
{
    SkillScene s(2);
    s.learn({27});
    const std::uint16_t member = 300;
    s.addCharacter(member, CharacterPlayer, kHeroCellX + 2, kHeroCellY, "Friend");
    s.scene->testState().selectedCharacter = member;
    s.scene->testState().characterSelected = true;
    s.scene->testState().partyWindow->window.memberCount = 1;
    s.scene->testState().partyWindow->window.members[0].name = "Friend";
    // Later times are set from this moment and not added up, so both offsets in the loop count
    // from the first request.
    const double first = s.scene->testState().sceneTime;
    s.scene->useSkill(27, SkillTarget{});
    std::vector<SentRequest> sent = SkillScene::only(s.sent(), kCastSkill);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, castBody(27, member));
    // Seconds after the request that went out: the buff between is animated but not sent, and keeps no time.
    for (const auto& [after, goes] : {std::pair{0.2, false}, std::pair{0.3, true}})
    {
        SCOPED_TRACE(after);
        s.scene->testState().hero->startAction(2);
        s.scene->testState().sceneTime = first + after;
        s.scene->useSkill(27, SkillTarget{});
        // At 0.2 seconds nothing goes out. At 0.3 the request goes, although the buff held back
        // was only 0.1 seconds before: the wait counts from the last one sent.
        EXPECT_EQ(SkillScene::only(s.sent(), kCastSkill).size(), goes ? 1u : 0u);
        EXPECT_EQ(heroAction(s), 86);
    }
}

// The first part tries the target cell's attributes, the second the state that blocks a teleport:
// the time since the last answer, an answer still due, an item move under way and a gate warp.
TEST(SkillCasting, theTeleportLandsOnlyOnPlainCellsAndWaitsThreeSecondsAfterAnAnswer)
{
    struct Case
    {
        std::uint8_t attribute;
        bool sent;
    };
    // Bit 0x20 alone does not block the cell, while 0x01, 0x02, 0x04 and 0x40 do. 0x21 shows that
    // the harmless bit does not cover up a blocking one.
    const Case cases[] = {{0x00, true},  {0x20, true},  {0x01, false}, {0x21, false},
                          {0x02, false}, {0x04, false}, {0x40, false}};
    const int x = kHeroCellX + 3;
    const int y = kHeroCellY;
    SkillScene s(0);
    s.learn({6});
    pointAt(s, x, y);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        s.scene->testState().hero->startAction(1);
        // A teleport that was sent leaves this flag raised, and it would stop the cases after it.
        // The clock does not move between cases, and 0x00 and 0x20 both still go out: the three
        // seconds do not run from the request.
        s.scene->testState().teleportInFlight = false;
        // The cell is changed in attributeCopy alone, and the outcome follows it, so this is the
        // table the teleport consults.
        s.scene->testState().attributeCopy[static_cast<std::size_t>(y * 256 + x)] = c.attribute;
        s.scene->useSkill(6, SkillTarget{});
        const std::vector<SentRequest> sent = SkillScene::only(s.sent(), kTeleport);
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(s.scene->testState().teleportInFlight, c.sent);
        if (c.sent && !sent.empty())
        {
            EXPECT_EQ(sent[0].body,
                      (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}));
            EXPECT_TRUE(sent[0].encrypt);
            EXPECT_EQ(heroAction(s), 87);
        }
    }

    s.scene->testState().attributeCopy[static_cast<std::size_t>(y * 256 + x)] = 0;
    // Sets the last answer the given number of seconds back, clears the flag for an awaited
    // answer, casts, and returns how many teleports went out. A successful attempt leaves
    // teleportInFlight raised.
    const auto attempt = [&](double sinceAnswer)
    {
        s.scene->testState().hero->startAction(1);
        s.scene->testState().teleportInFlight = false;
        s.scene->testState().lastTeleportTime = s.scene->testState().sceneTime - sinceAnswer;
        s.scene->useSkill(6, SkillTarget{});
        return SkillScene::only(s.sent(), kTeleport).size();
    };
    // The limit is inclusive: 2.9 seconds is too early, and exactly 3.0 is enough.
    EXPECT_EQ(attempt(2.9), 0u);
    EXPECT_EQ(attempt(3.0), 1u);
    s.scene->testState().hero->startAction(1);
    // Calls useSkill directly because attempt would clear the flag that the last teleport raised,
    // and that flag is what is tested here.
    s.scene->useSkill(6, SkillTarget{});
    EXPECT_TRUE(s.sent().empty()) << "an answer is still awaited";
    s.scene->testState().inventory.waiting = true;
    // Ten seconds is well past the wait, so the refusals here and below can come only from the
    // state set just before.
    EXPECT_EQ(attempt(10.0), 0u) << "an item move awaits its answer";
    s.scene->testState().inventory.waiting = false;
    s.scene->testState().standingInGate = true;
    EXPECT_EQ(attempt(10.0), 0u) << "a gate warp is under way";
}

TEST(SkillCasting, aClassThreeHeroTriesTheClassOneHandlerWhichTakesKinds12To16Only)
{
    struct Case
    {
        int bodyKind;
        int skill;
        int rightHand;
        std::size_t areaCasts;
    };
    // Skill 41 goes out for body kinds 1 and 3 with the sword in hand, but not with an empty hand,
    // with the staff, or for body kind 0. The rows with skill 6 show that learning the teleport
    // does not let these two kinds use it.
    const Case cases[] = {
        {3, 41, kSword, 1}, {3, 41, -1, 0},    {3, 41, kStaff, 0}, {1, 41, kSword, 1},
        {0, 41, kSword, 0}, {3, 6, kSword, 0}, {1, 6, kSword, 0},
    };
    SkillScene s;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bodyKind) + "/" + std::to_string(c.skill) + "/" + std::to_string(c.rightHand));
        s.setBody(c.bodyKind);
        s.learn({c.skill});
        s.scene->testState().heroLook.rightHand.type = c.rightHand;
        // The cell one step east fixes the heading. A full turn is 256 steps in the request, so 90
        // degrees becomes 90 * 256 / 360 = 64.
        pointAt(s, kHeroCellX + 1, kHeroCellY);
        s.scene->useSkill(c.skill, SkillTarget{});
        const std::vector<SentRequest> sent = s.sent();
        const std::vector<SentRequest> area = SkillScene::only(sent, kCastSkillAt);
        ASSERT_EQ(area.size(), c.areaCasts);
        EXPECT_TRUE(SkillScene::only(sent, kTeleport).empty()) << "only a class-0 hero teleports";
        // The cell in the body is the hero's own, not the one pointed at; the pointed cell shows
        // up only in the heading.
        if (!area.empty())
        {
            // Facing the cell east of the hero: heading 90, byte 64; kind 12 sends no offsets.
            EXPECT_EQ(area[0].body, (std::vector<std::uint8_t>{41, kHeroCellX, kHeroCellY, 64, 0, 0, 0xFF, 0xFF}));
            EXPECT_TRUE(area[0].encrypt);
        }
    }
}

TEST(SkillCasting, theLanceNeedsTheFirstMountOnAGivenTargetButTheWeaponCheckTakesItOnTheSecond)
{
    const std::uint16_t monster = 500;
    {
        SkillScene s(1);
        s.addCharacter(monster, CharacterMonster, kHeroCellX + 1, kHeroCellY);
        s.scene->testState().heroLook.rightHand.type = kSpear;
        // Helper 419 is the second mount and 418, further down, the first.
        s.scene->testState().heroLook.helperType = 419;
        s.scene->useSkill(47, SkillTarget{monster, true});
        EXPECT_TRUE(s.sent().empty());
        // The refused cast is not kept for later either, so no walk ends in a lance thrust that
        // was never allowed.
        EXPECT_FALSE(s.scene->testState().heroOrders->cast.set);

        s.scene->testState().heroLook.helperType = 418;
        s.scene->useSkill(47, SkillTarget{monster, true});
        const std::vector<SentRequest> sent = s.sent();
        ASSERT_EQ(sent.size(), 2u) << "facing, then the cast; the lance sends no cell";
        EXPECT_EQ(sent[0].code, kPosition);
        EXPECT_EQ(sent[1].code, kCastSkill);
        EXPECT_EQ(sent[1].body, castBody(47, monster));
        EXPECT_EQ(heroAction(s), 66);
    }
    {
        // On the second mount the weapon check takes the lance: here its mana test meets an empty pool and,
        // with the vault open, answers with text 474. The given-target road stays silent.
        SkillScene s(1);
        s.kit.gameData.items[kManaPotion].name = "Mana Potion";
        s.kit.gameData.items[kManaPotion].width = 1;
        s.kit.gameData.items[kManaPotion].height = 1;
        ASSERT_TRUE(s.scene->testState().inventory.inventory.put(20, testkit::packItem({kManaPotion, 0, 1})));
        // The open vault bars the use of items. The potion in the bag therefore cannot be drunk,
        // and the mana test answers with a chat line, which makes it visible that the cast got
        // that far.
        s.scene->testState().inventory.otherWindow = 2;
        s.addCharacter(monster, CharacterMonster, kHeroCellX + 1, kHeroCellY);
        s.learn({47});
        s.scene->testState().heroLook.rightHand.type = kSpear;
        s.scene->testState().heroLook.helperType = 419;
        s.scene->testState().selectedCharacter = monster;
        s.scene->testState().characterSelected = true;
        s.setMana(5);
        const std::size_t linesBefore = s.scene->testState().chatWindow.log.lines.size();

        // With a given target the second mount is turned down before the mana test, so the log
        // does not grow.
        s.scene->useSkill(47, SkillTarget{monster, true});
        EXPECT_EQ(s.scene->testState().chatWindow.log.lines.size(), linesBefore);

        // Without a given target the same cast uses the picked monster and goes through the weapon
        // check, which does reach the mana test.
        s.scene->useSkill(47, SkillTarget{});
        ASSERT_EQ(s.scene->testState().chatWindow.log.lines.size(), linesBefore + 1);
        EXPECT_EQ(s.scene->testState().chatWindow.log.lines.front().text, "Text 474");
        EXPECT_EQ(s.scene->testState().chatWindow.log.lines.front().kind, ChatKind::System);
        EXPECT_TRUE(s.sent().empty());
    }
}

TEST(SkillCasting, notEnoughManaDrinksAManaPotionWhenItemsMayBeUsed)
{
    struct Case
    {
        const char* what;
        bool potion;
        bool trading;
        std::size_t uses;
        std::size_t chatLines;
    };
    // A potion that may be used is drunk in silence, one that may not be used gives a chat line,
    // and with no potion nothing happens at all.
    const Case cases[] = {
        {"a potion", true, false, 1, 0},
        {"a potion while trading", true, true, 0, 1},
        {"no potion", false, false, 0, 0},
    };
    SkillScene s(2);
    s.kit.gameData.items[kManaPotion].name = "Mana Potion";
    s.kit.gameData.items[kManaPotion].width = 1;
    s.kit.gameData.items[kManaPotion].height = 1;
    s.learn({26});
    pointAt(s, kHeroCellX + 1, kHeroCellY);
    s.setMana(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the slot of the case before, so that the last case really starts without a
        // potion.
        s.scene->testState().inventory.inventory.take(30);
        if (c.potion)
        {
            ASSERT_TRUE(s.scene->testState().inventory.inventory.put(30, testkit::packItem({kManaPotion, 0, 1})));
        }
        s.scene->testState().inventory.trading = c.trading;
        const std::size_t linesBefore = s.scene->testState().chatWindow.log.lines.size();
        s.scene->useSkill(26, SkillTarget{});
        const std::vector<SentRequest> sent = s.sent();
        // Drinking does not make up for the missing mana within the same call: the skill stays
        // unsent even when the potion is used.
        EXPECT_TRUE(SkillScene::only(sent, kCastSkill).empty());
        EXPECT_EQ(SkillScene::only(sent, 0x26).size(), c.uses);
        EXPECT_EQ(s.scene->testState().chatWindow.log.lines.size() - linesBefore, c.chatLines);
    }
}

TEST(SkillCasting, meleeSkillHitsStepOntoTheTargetsCellUnlessItIsWalled)
{
    struct Case
    {
        const char* what;
        int map;
        std::uint8_t attribute;
        std::vector<std::uint8_t> cell; // empty: no step
    };
    const std::uint8_t targetX = kHeroCellX + 2;
    // The hero stands two cells west of the target. On map 0 he steps onto the target's cell, and
    // on map 11 onto targetX - 1, the cell between them.
    const Case cases[] = {
        {"open ground", 0, 0x00, {targetX, kHeroCellY}},
        {"a wall", 0, 0x04, {}},
        {"a hole", 0, 0x08, {}},
        {"a castle map: one cell on along the heading", 11, 0x00, {targetX - 1, kHeroCellY}},
    };
    SkillScene s(1);
    const std::uint16_t monster = 501;
    s.addCharacter(monster, CharacterMonster, targetX, kHeroCellY);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s.scene->testState().world->mapNumber = c.map;
        s.scene->testState().sceneTime += 1.0;
        // Sounds and effects pile up in the state. Clearing them ties the single glow and the
        // swing sound checked below to this case's hit.
        s.scene->testState().pendingSounds.clear();
        s.scene->testState().skillEffects.clear();
        s.scene->testState().attributeCopy[static_cast<std::size_t>(kHeroCellY * 256 + targetX)] = c.attribute;
        s.scene->useSkill(19, SkillTarget{monster, true});
        const std::vector<SentRequest> sent = s.sent();
        // Facing and cast come first in each case. The step is a possible third request, hence at
        // least two.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0].code, kPosition);
        EXPECT_EQ(sent[1].code, kCastSkill);
        EXPECT_EQ(sent[1].body, castBody(19, monster));
        const std::vector<SentRequest> steps = SkillScene::only(sent, kCell);
        EXPECT_EQ(steps.size(), c.cell.empty() ? 0u : 1u);
        if (!steps.empty())
        {
            EXPECT_EQ(steps[0].body, c.cell);
            EXPECT_FALSE(steps[0].encrypt);
        }
        EXPECT_EQ(heroAction(s), 56);
        // The glow may still be waiting or already be running, so both lists are added up.
        EXPECT_EQ(s.scene->testState().skillEffects.active.size() + s.scene->testState().skillEffects.pending.size(),
                  1u)
            << "the glow in the hero's hand";
        const auto swing =
            std::find_if(s.scene->testState().pendingSounds.begin(), s.scene->testState().pendingSounds.end(),
                         [](std::string_view p) { return p.starts_with("Sound/eSwingWeapon"); });
        EXPECT_NE(swing, s.scene->testState().pendingSounds.end());
    }

    // Out of reach (3 cells x 1.2) the hero takes a path without a walk request and keeps the cast.
    s.scene->testState().world->mapNumber = 0;
    // Eight cells is more than twice the reach of 3.6, so this cast cannot hit from where the hero
    // stands.
    s.addCharacter(502, CharacterMonster, kHeroCellX + 8, kHeroCellY);
    s.scene->useSkill(19, SkillTarget{502, true});
    EXPECT_TRUE(s.sent().empty());
    EXPECT_TRUE(s.scene->testState().heroMovement.following);
    EXPECT_TRUE(s.scene->testState().heroOrders->cast.set);
    EXPECT_EQ(s.scene->testState().heroOrders->cast.skill, 19);
}

TEST(SkillCasting, aMeleeSkillOnAGivenTargetReachesAFifthBeyondItsRange)
{
    SkillScene s(1);
    const std::uint16_t monster = 501;
    s.addCharacter(monster, CharacterMonster, kHeroCellX + 3, kHeroCellY);
    // A cell is 100 units wide and its centre lies half a cell in.
    const float targetCentre = (static_cast<float>(kHeroCellX + 3) + 0.5f) * 100.0f;
    // Skill 19 reaches 3 cells; the hero stands this far from the centre of the target's cell.
    for (const auto& [distance, hits] : {std::pair{330.0f, true}, std::pair{370.0f, false}})
    {
        SCOPED_TRACE(distance);
        // Skill 19 reaches 3 cells, and a fifth more makes 360 units. 330 lies within that and
        // hits; 370 does not. At 330 the hero is 20 units inside his usual cell, at 370 he is 20
        // units into the cell west of it.
        const float heroX = targetCentre - distance;
        s.scene->testState().heroMovement.place(CharacterMovement::groundOf(*s.scene->testState().world),
                                                static_cast<int>(heroX / 100.0f), kHeroCellY, 0.0f);
        // place takes whole cells, so the exact distance is written into x afterwards. In the
        // other order place would overwrite it.
        s.scene->testState().heroMovement.x = heroX;
        // Drops any waiting cast, so that cast.set below speaks for this distance alone.
        s.scene->testState().heroOrders->cast = {};
        s.scene->testState().sceneTime += 1.0;
        s.scene->useSkill(19, SkillTarget{monster, true});
        const std::vector<SentRequest> cast = SkillScene::only(s.sent(), kCastSkill);
        ASSERT_EQ(cast.size(), hits ? 1u : 0u);
        if (hits)
        {
            EXPECT_EQ(cast[0].body, castBody(19, monster));
        }
        EXPECT_EQ(s.scene->testState().heroOrders->cast.set, !hits) << "out of reach the cast waits for the walk's end";
    }
}

TEST(SkillCasting, rangedSkillsPlayTheWeaponsShotAndTheHitWaitsForTheAnimation)
{
    SkillScene s(2);
    s.scene->testState().heroLook.rightHand.type = kCrossbow;
    s.scene->playSkillAction(24);
    EXPECT_EQ(heroAction(s), 47) << "the crossbow's shot replaces the table's action 46";
    EXPECT_EQ(s.scene->testState().heroOrders->runCounter, 0);

    // Attack speed 250: speed 1.3 a step, from frame 0 to 5 in four steps; a step later one fewer.
    EXPECT_EQ(s.scene->hitDelaySteps(24, kOwnIndex), 4);
    // One tick moves the animation from frame 0 to 1.3. Before it, 5 / 1.3 = 3.85 rounds up to
    // four steps; now 3.7 / 1.3 = 2.85 rounds up to three.
    s.scene->testState().hero->tick(WorldScene::kTickSeconds, s.scene->testState().engine);
    EXPECT_EQ(s.scene->hitDelaySteps(24, kOwnIndex), 3);
    EXPECT_EQ(s.scene->hitDelaySteps(1, kOwnIndex), 1);
    EXPECT_EQ(s.scene->hitDelaySteps(24, 999), 4) << "another caster counts from frame 0";

    // The override changes the action in place and leaves it alone when it does not apply. It
    // needs both a ranged skill and a ranged weapon: skill 1 with the crossbow and skill 24 with
    // the sword each keep 46.
    int action = 46;
    s.scene->skillActionOverride(1, kOwnIndex, action);
    EXPECT_EQ(action, 46);
    s.scene->testState().heroLook.rightHand.type = kSword;
    s.scene->skillActionOverride(24, kOwnIndex, action);
    EXPECT_EQ(action, 46) << "without a ranged weapon";
}

/// The lines of one text and kind in the chat log.
std::size_t chatLines(const SkillScene& s, std::string_view text, ChatKind kind)
{
    // Counts over the whole log, so a caller has to compare with an earlier count or expect a
    // running total.
    return static_cast<std::size_t>(std::count_if(
        s.scene->testState().chatWindow.log.lines.begin(), s.scene->testState().chatWindow.log.lines.end(),
        [&](const ChatLine& line) { return line.text == text && line.kind == kind; }));
}

// useSkill reaches a shot by several roads that end in different requests. Each is tried without
// bolts and then with them, so a road that skipped the ammunition check would show up.
TEST(SkillCasting, theRangedSkillsShootOnlyWithAmmunitionOnEveryRoad)
{
    struct Case
    {
        const char* road;
        int skill;
        bool givenTarget;
        int request;
    };
    const Case cases[] = {
        {"the weapon check", 24, false, kCastSkillAt},
        {"the archer's casting onto a character", 51, false, kCastSkill},
        {"a given target", 51, true, kCastSkill},
        {"the archer's casting at a point", 52, false, kCastSkillAt},
    };
    const std::uint16_t monster = 503;
    SkillScene s(2);
    s.kit.gameData.items[kBolts].width = 1;
    s.kit.gameData.items[kBolts].height = 1;
    s.kit.gameData.items[kCrossbow].width = 2;
    s.kit.gameData.items[kCrossbow].height = 2;
    s.addCharacter(monster, CharacterMonster, kHeroCellX + 3, kHeroCellY);
    s.scene->testState().selectedCharacter = monster;
    s.scene->testState().characterSelected = true;
    s.scene->testState().heroLook.rightHand.type = kCrossbow;
    // Inventory slot 0 is the hand with the weapon and slot 1 the other hand, which holds the
    // bolts. The look and the inventory are separate state, so the crossbow is set in both.
    ASSERT_TRUE(s.scene->testState().inventory.inventory.put(0, testkit::packItem({kCrossbow, 0, 20})));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.road);
        const SkillTarget target = c.givenTarget ? SkillTarget{monster, true} : SkillTarget{};
        const std::size_t told = chatLines(s, "Text 251", ChatKind::System);

        // No bolts in the other hand: nothing flies and the chat says why.
        s.scene->testState().inventory.inventory.take(1);
        s.scene->testState().hero->startAction(1);
        // The second on the clock keeps the cast pacing from being the reason why no request goes
        // out.
        s.scene->testState().sceneTime += 1.0;
        s.scene->useSkill(c.skill, target);
        EXPECT_TRUE(SkillScene::only(s.sent(), c.request).empty());
        EXPECT_EQ(chatLines(s, "Text 251", ChatKind::System), told + 1);

        s.scene->testState().hero->startAction(1);
        s.scene->testState().sceneTime += 1.0;
        ASSERT_TRUE(s.scene->testState().inventory.inventory.put(1, testkit::packItem({kBolts, 0, 5})));
        s.scene->useSkill(c.skill, target);
        const std::vector<SentRequest> shots = SkillScene::only(s.sent(), c.request);
        ASSERT_EQ(shots.size(), 1u);
        // Both kinds of request start with the skill number, so one check serves all the roads.
        EXPECT_EQ(shots[0].body.at(0), c.skill);
        // A shot that goes out adds no further line about ammunition.
        EXPECT_EQ(chatLines(s, "Text 251", ChatKind::System), told + 1);
    }
}

TEST(SkillCasting, anArcherOutOfBoltsTakesTheLastColumnsBoltsIntoTheEmptyHand)
{
    SkillScene s(2);
    s.scene->testState().character.classCode = 2;
    s.kit.gameData.items[kBolts].width = 1;
    s.kit.gameData.items[kBolts].height = 1;
    s.kit.gameData.items[kCrossbow].width = 2;
    s.kit.gameData.items[kCrossbow].height = 2;
    pointAt(s, kHeroCellX + 3, kHeroCellY);
    s.scene->testState().heroLook.rightHand.type = kCrossbow;
    ASSERT_TRUE(s.scene->testState().inventory.inventory.put(0, testkit::packItem({kCrossbow, 0, 20})));
    // The packed bytes are kept because the move request repeats the first four of them. The
    // different count, 7 against 9, tells the two stacks apart.
    const ItemBytes late = testkit::packItem({kBolts, 0, 7});
    // Row 7 of column 0 and row 0 of column 7: the search runs from the last column back.
    ASSERT_TRUE(s.scene->testState().inventory.inventory.put(12 + 7 * 8 + 0, testkit::packItem({kBolts, 0, 9})));
    // Bag slots start at 12 with eight to a row, so this stack lies in slot 12 + 0 + 7 = 19 and
    // the other in 12 + 56 + 0 = 68.
    ASSERT_TRUE(s.scene->testState().inventory.inventory.put(12 + 0 * 8 + 7, late));

    s.scene->useSkill(52, SkillTarget{});
    const std::vector<SentRequest> sent = s.sent();
    // The refill does not fire the skill: the bolts are only asked for, and the shot needs a new
    // cast.
    EXPECT_TRUE(SkillScene::only(sent, kCastSkillAt).empty());
    const std::vector<SentRequest> moves = SkillScene::only(sent, 0x24);
    ASSERT_EQ(moves.size(), 1u);
    // 19 is the slot the bolts leave and the closing 1 the empty hand they go to, with four item
    // bytes in between.
    EXPECT_EQ(moves[0].body, (std::vector<std::uint8_t>{0, 19, late[0], late[1], late[2], late[3], 0, 1}));
    EXPECT_EQ(chatLines(s, "Text 251", ChatKind::System), 1u);
    EXPECT_EQ(chatLines(s, "Text 250", ChatKind::Notice), 1u);

    // While that move awaits its answer the archer is only told.
    s.scene->testState().hero->startAction(1);
    s.scene->testState().sceneTime += 1.0;
    s.scene->useSkill(52, SkillTarget{});
    EXPECT_TRUE(SkillScene::only(s.sent(), 0x24).empty());
    // The counts run on from the first cast: the refusal is told a second time, while the notice
    // that came with the move stays at one because no second move was asked for.
    EXPECT_EQ(chatLines(s, "Text 251", ChatKind::System), 2u);
    EXPECT_EQ(chatLines(s, "Text 250", ChatKind::Notice), 1u);
}

} // namespace
} // namespace zq::test
