// The world scene's hero control, hero attacks and hot keys on the demo map, with a recording session, canvas
// and audio: the requests each order sends, the windows each key reaches, the texts and the sounds.
#include "core/Input.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/SocialRequests.hpp"
#include "scenes/world/HeroRules.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneHotkeys.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "world/MonsterEffectsTick.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;
using Request = ServerSession::RecordedRequest;

// The session is given this id before the scene is made. The monsters the tests add use ids from
// 20 up, so none of them can be mistaken for the hero.
constexpr std::uint16_t kOwnId = 7;
// Opcodes by which the tests pick frames out of the recorded traffic. In a walk frame, bytes 3 and
// 4 are the hero's cell and the low four bits of byte 5 count the steps.
constexpr std::uint8_t kWalk = 0x10;
constexpr std::uint8_t kAttackHit = 0x15;
constexpr std::uint8_t kAction = 0x18;
constexpr std::uint8_t kGate = 0x1C;
constexpr std::uint8_t kAreaSkill = 0x1D;

// A frame that starts with C1 or C3 has a one-byte length, so its opcode is at index 2; other
// frames have a two-byte length, which moves it to index 3. C1 03 31, for example, is three bytes
// long with opcode 0x31. The bytes are indexed unchecked, so the request must hold its whole head.
std::uint8_t opcodeOf(const Request& request)
{
    const bool shortHead = request.bytes[0] == 0xC1 || request.bytes[0] == 0xC3;
    return request.bytes[shortHead ? 2 : 3];
}

// Copies the matches in the order they were sent, so index 0 is the earliest. The list passed in
// is left as it was, and one drained list can be filtered for several opcodes.
std::vector<Request> withOpcode(const std::vector<Request>& requests, std::uint8_t opcode)
{
    std::vector<Request> found;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
                 [opcode](const Request& request) { return opcodeOf(request) == opcode; });
    return found;
}

// Text and kind must both match. The result is a count rather than a yes or no, so a test can also
// catch a message that was repeated too often or too seldom.
int chatLinesWith(const WorldScene& scene, const std::string& text, ChatKind kind)
{
    const auto& lines = scene.testState().chatWindow.log.lines;
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text && line.kind == kind; }));
}

// Compares only the start of the path, so whichever file of the two blow families was chosen
// passes.
bool isBlowSound(std::string_view path)
{
    return path.starts_with("Sound/eShortBlow") || path.starts_with("Sound/eBlow");
}

// Builds the input of a single frame. A pressed key is also marked held, as on the frame a real
// key goes down, while a released key gets the released flag alone. A key held over from an
// earlier frame has to be built by hand with `held` only.
Input keys(std::initializer_list<std::size_t> pressed, std::initializer_list<std::size_t> released = {})
{
    Input input;
    for (const std::size_t key : pressed)
    {
        input.pressed[key] = true;
        input.held[key] = true;
    }
    for (const std::size_t key : released)
    {
        input.released[key] = true;
    }
    return input;
}

/// A scene on the demo map whose own character id is 7; `classCode` shapes the hero's body at the map load.
struct HeroScene
{
    explicit HeroScene(int classCode = 0)
    {
        // The order matters: the session needs its own id and the game data its test entries
        // before the scene is built on them, and the class code needs the scene but must be in
        // place before enterWorld() loads the map.
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        // Arrows, and the texts the tests read.
        ItemDefinition arrows = kit->gameData.items[4 * 32];
        arrows.name = "Arrows";
        arrows.width = 1;
        arrows.height = 1;
        kit->gameData.items[143] = arrows;
        kit->gameData.texts[250] = "Arrows taken";
        kit->gameData.texts[251] = "No arrows";
        // The placeholder takes the level the hero still has to reach, as the gate test checks
        // with 40.
        kit->gameData.texts[350] = "Level %d needed";
        scene = makeScene(*kit);
        scene->testState().character.classCode = classCode;
    }

    /// The map at (x, y), outside the town's safe zone by default; the scene clock well past any teleport.
    void enterWorld(std::uint8_t x = 100, std::uint8_t y = 100)
    {
        // Entering goes through the session's event queue like a server message: the event is
        // pushed, the scene handles it, and two frames are drawn before the map must count as
        // loaded. A failed assertion here leaves only this helper, so the calling test would still
        // run on.
        SessionEvent event(Kind::EnterWorld, 0, {});
        event.heroInfo.map = 0;
        event.heroInfo.x = x;
        event.heroInfo.y = y;
        event.heroInfo.direction = 3;
        kit->session.pushEvent(std::move(event));
        scene->handleSessionEvents();
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        ASSERT_TRUE(scene->mapLoaded());
        scene->testState().sceneTime = 100.0;
        // Throws away what entering the map has sent, so a test counts only the requests its own
        // steps cause.
        kit->session.takeRecordedRequests();
    }

    // The reference points at the scene's own character, so changes made through it are seen by
    // the next tick. The visible flag is set by hand because the tests draw no frame after
    // enterWorld().
    WorldCharacter& addMonster(std::uint16_t id, std::uint8_t x, std::uint8_t y)
    {
        WorldCharacter* added = bringIntoView(*kit, *scene, id, 0, x, y);
        EXPECT_NE(added, nullptr);
        added->visible = true;
        return *added;
    }

    // Runs whole simulation steps of fixed length, independent of real time, which is why the
    // tests can state delays as exact tick counts.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(WorldScene::kTickSeconds);
        }
    }

    /// A left click on the ground cell with the button held, and the pacing run out.
    void clickCell(std::int32_t x, std::int32_t y)
    {
        // Writes the result of mouse picking straight into the state, so no camera or screen
        // position is involved. Raising the counter to the delay makes the very next tick act on
        // the click; otherwise the order could wait out the rest of an earlier delay.
        scene->testState().mouseCell = GroundCell{x, y};
        scene->testState().leftClickOnWorld = true;
        scene->testState().leftHeldOnWorld = true;
        scene->testState().orderCounter = scene->testState().orderDelay;
    }

    /// One input step with the mouse over the world at the frame time given.
    void input(const Input& in, double time = 0.0, float x = 320.0f, float y = 200.0f)
    {
        // The position is given in interface units and scaled to canvas pixels, so the tests don't
        // depend on the canvas size. Only handleInput() runs here: the simulation stands still
        // until tick() is called.
        FrameInfo frame = kit->frame();
        frame.mouseX = x * kit->canvas.scaleX;
        frame.mouseY = y * kit->canvas.scaleY;
        frame.time = time;
        scene->handleInput(in, frame);
    }

    // Each call hands over the recorded requests and leaves the record empty. Two checks on the
    // same traffic therefore need the result kept in a variable, since a second call would see
    // only what came later.
    std::vector<Request> requests() { return kit->session.takeRecordedRequests(); }

    // Members are destroyed in reverse order, so the scene goes before the kit it was built from.
    // Swapping these two lines would turn that round.
    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

// The click is planned on the first tick because clickCell() fills the counter. After that the
// held button alone drives new plans, one each time the delay of 19 ticks has run out.
TEST(HeroControl, aClickWalksWithOneFrameAndAHeldButtonReplansWhenTheDelayRunsOut)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;

    // Four cells east: a path of 5 cells in one walk frame from the hero's cell with its four steps.
    on.clickCell(104, 100);
    on.tick();
    std::vector<Request> walks = withOpcode(on.requests(), kWalk);
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].bytes[3], 100);
    EXPECT_EQ(walks[0].bytes[4], 100);
    EXPECT_EQ(walks[0].bytes[5] & 0x0F, 4);
    EXPECT_TRUE(scene.testState().heroMovement.following);
    EXPECT_EQ(scene.testState().orderDelay, 19);

    // Held on another cell, the next plan waits for the delay.
    scene.testState().mouseCell = GroundCell{100, 104};
    // Every pass drains the record, so a walk is noticed in the very tick that sent it. The bound
    // of 40 ends the loop if no walk ever comes, and the count below then fails the test.
    int ticksToReplan = 0;
    while (ticksToReplan < 40 && withOpcode(on.requests(), kWalk).empty())
    {
        on.tick();
        ++ticksToReplan;
    }
    EXPECT_EQ(ticksToReplan, 19);

    // A far click: the path holds at most 15 cells and the frame at most 13 steps.
    on.tick(60);
    on.requests();
    on.clickCell(scene.testState().heroMovement.targetCellX - 30, scene.testState().heroMovement.targetCellY);
    on.tick();
    walks = withOpcode(on.requests(), kWalk);
    ASSERT_EQ(walks.size(), 1u);
    // The path counts the cell he stands in, so 15 cells would be 14 steps. The frame's limit of
    // 13 steps is thus a separate, tighter one, and both are checked.
    EXPECT_LE(scene.testState().heroMovement.pathCount, 15);
    EXPECT_LE(walks[0].bytes[5] & 0x0F, 13);
}

TEST(HeroControl, aWalkClosesAnOpenQuestDialogAndEndsTheNpcTalk)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    scene.testState().questWindows.dialog.open = true;
    on.clickCell(104, 100);
    on.tick();
    const std::vector<Request> requests = on.requests();
    ASSERT_FALSE(withOpcode(requests, kWalk).empty());
    EXPECT_FALSE(scene.testState().questWindows.dialog.open);
    // Compares the whole frame and its place: it has to be the last request, so sending it ahead
    // of the walk fails the test too.
    EXPECT_EQ(requests.back().bytes, (std::vector<std::uint8_t>{0xC1, 0x03, 0x31})) << "after the walk";
}

// Shift stays held through both halves. The same kind of click that gives no walk on bare ground
// must still be taken as an order when a character is selected under the mouse.
TEST(HeroControl, shiftStopsWalkingButNotAnAttack)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    scene.testState().shiftHeld = true;
    on.clickCell(104, 100);
    on.tick();
    EXPECT_TRUE(withOpcode(on.requests(), kWalk).empty());
    EXPECT_FALSE(scene.testState().heroMovement.following);

    // The cell diagonally next to the hero is 141 units away, within the bare-handed reach of 180,
    // so the attack needs no step that shift would forbid.
    on.addMonster(40, 101, 101);
    scene.testState().selectedCharacter = 40;
    scene.testState().characterSelected = true;
    on.clickCell(101, 101);
    on.tick();
    EXPECT_EQ(scene.testState().heroAttack->mode, 1);
    // Either a running swing or a pending order shows that the click was accepted, so the test
    // does not depend on which of the two the first tick leaves behind.
    EXPECT_TRUE(scene.testState().heroAttack->ticks > 0 || scene.testState().heroOrders->attackPending)
        << "the click on the monster still attacks";
    EXPECT_FALSE(on.requests().empty());
}

// The demo town's gate to the vale is the portal's pane, which stands along y: the cells under it ask for the vale,
// the cells beside the arch, which a walk past it or a click on the ground there crosses, do not.
TEST(HeroControl, theDemoTownsGateIsThePortalsPaneAlone)
{
    // Needs no scene, as evaluateGates() decides from the gate list and the input alone. Of the 35
    // cells tried, only the three with dx 0 and dy from -1 to 1 may ask for the warp; level 1 is
    // enough for this gate, so the cell alone decides.
    const std::vector<GateDefinition> gates = demodata::demoGates();
    constexpr int gx = demodata::DemoMapLayout::valeGateX;
    constexpr int gy = demodata::DemoMapLayout::valeGateY;
    for (int dy = -3; dy <= 3; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            GateCheckInput input;
            input.cellX = gx + dx;
            input.cellY = gy + dy;
            input.level = 1;
            const bool pane = dx == 0 && std::abs(dy) <= 1;
            EXPECT_EQ(evaluateGates(gates, input).request, pane)
                << "the cell " << dx << ", " << dy << " from the middle";
        }
    }
}

TEST(HeroControl, gatesTakeBodyKindThreeAtTwoThirdsOfTheLevelAndNotRightAfterATeleport)
{
    HeroScene on(3);
    // The gate covers the cells 99 to 101 both ways, so the hero at (100, 100) stands in its
    // middle. Its level is 60, and two thirds of that gives the 40 which body kind 3 needs.
    on.kit->gameData.gates[7] = {1, 0, 99, 99, 101, 101, 0, 0, 60};
    HeroStats stats;
    stats.level = 39;
    SessionTestAccess::setHeroStats(on.kit->session, stats);
    on.enterWorld();
    WorldScene& scene = *on.scene;

    // Level 39: text 350 with 40, every 50 ticks while the hero stands in the gate.
    on.tick(100);
    EXPECT_EQ(chatLinesWith(scene, "Level 40 needed", ChatKind::System), 2);
    EXPECT_TRUE(withOpcode(on.requests(), kGate).empty());

    // Level 40 right after a teleport answer: no warp until 3 s have passed.
    stats.level = 40;
    SessionTestAccess::setHeroStats(on.kit->session, stats);
    // The teleport is set one second back, and the 20 ticks that follow must not use up the rest
    // of the three seconds. The hero already has the level, so only the recent teleport holds the
    // gate request back.
    scene.testState().lastTeleportTime = scene.testState().sceneTime - 1.0;
    on.tick(20);
    EXPECT_TRUE(withOpcode(on.requests(), kGate).empty());
    EXPECT_EQ(scene.testState().warpCountdown, 0);

    scene.testState().lastTeleportTime = scene.testState().sceneTime - 3.5;
    on.tick();
    const std::vector<Request> gates = withOpcode(on.requests(), kGate);
    ASSERT_EQ(gates.size(), 1u);
    // The request names the gate by its index in the gate table, the 7 under which it was stored
    // above.
    EXPECT_EQ(gates[0].bytes[3], 7);
    EXPECT_TRUE(scene.testState().standingInGate);
    EXPECT_GT(scene.testState().warpCountdown, 30) << "the step waits for the teleport answer";
}

// The mouse is placed straight above the middle of the view. The turn comes on the 40th tick of
// standing still, so 39 ticks have to pass in silence first.
TEST(HeroControl, standingStillTurnsToTheMouseOnlyWhenTheDirectionChanges)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    scene.testState().interfaceMouseX = 320.0f;
    scene.testState().interfaceMouseY = 40.0f;
    on.tick(39);
    EXPECT_TRUE(withOpcode(on.requests(), kAction).empty());
    on.tick();
    std::vector<Request> turns = withOpcode(on.requests(), kAction);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].bytes[4], 102);
    EXPECT_FLOAT_EQ(scene.testState().heroMovement.heading, 225.0f);

    // Two more periods of 40 ticks pass with the mouse unmoved. The direction is compared with the
    // one already taken, so neither may send anything.
    on.tick(80);
    EXPECT_TRUE(withOpcode(on.requests(), kAction).empty()) << "the same direction code";
}

// The expected light is built with the world's own addLight() from the same starting grid and
// compared with what playerVisualsTick() leaves. The test thus checks which lights are added, with
// what colour and radius, and not how light spreads.
TEST(HeroVisuals, glowingWeaponsLightTheGroundAroundTheHeroBelowPkLevelSix)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    ASSERT_NE(scene.testState().hero, nullptr);
    on.tick(); // the tick's light restarts from the map's own light
    World& world = *scene.testState().world;
    const Vec3 at{scene.testState().heroMovement.x, scene.testState().heroMovement.y, scene.testState().heroMovement.z};
    struct Case
    {
        std::array<std::int16_t, 2> weapons; // right and left hand
        std::int32_t pkLevel;
        std::vector<ItemLight> lights;
    };
    const ItemLight torch{{0.8f, 0.64f, 0.4f}, 3};
    const ItemLight ember{{0.64f, 0.4f, 0.24f}, 2};
    // Item 12 in the right hand gives the torch light, 19 or 170 in the left the ember light.
    // Lights are listed right hand first: the grids are compared exactly, and adding floats in
    // another order could round differently. The last case repeats a lit weapon at level 6, where
    // the light must go out.
    const Case cases[] = {
        {{-1, -1}, 0, {}},
        {{0, 1}, 0, {}},
        {{12, -1}, 0, {torch}},
        {{-1, 19}, 5, {ember}},
        {{12, 170}, 3, {torch, ember}},
        {{12, 146}, 6, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weapons[0] << ' ' << c.weapons[1] << " pk " << c.pkLevel);
        // Every case starts from this copy and puts it back at the end. Without that the lights
        // would pile up from case to case.
        const std::vector<Vec3> before = world.currentLight;
        scene.testState().weaponIndexes = c.weapons;
        scene.testState().pkLevel = c.pkLevel;
        scene.playerVisualsTick();
        const std::vector<Vec3> lit = world.currentLight;
        world.currentLight = before;
        for (const ItemLight& light : c.lights)
        {
            world.addLight(at, light.colour, light.radius);
        }
        EXPECT_EQ(lit, world.currentLight);
        // Guards the comparison above. If the lights fell outside the grid, both sides would be
        // equally unlit and still match, so a case with lights must also differ from the start.
        EXPECT_EQ(lit != before, !c.lights.empty());
        world.currentLight = before;
    }
}

// A cell is 100 units wide and the hero stands in the centre of his own, so two cells over and one
// down is the root of 200² + 100², about 224. The bow case at exactly 600 shows that the limit
// itself still counts as in reach.
TEST(HeroAttack, reachIsMeasuredToTheTargetCellsCentreByWeapon)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    struct Case
    {
        std::int32_t right, left;
        std::uint8_t x, y;
        bool strikes;
    };
    const std::vector<Case> cases{
        {-1, -1, 101, 101, true},   // 141 units
        {-1, -1, 102, 100, false},  // 200 > 180
        {100, -1, 102, 100, true},  // spear: 220
        {100, -1, 102, 101, false}, // 224
        {-1, 128, 106, 100, true},  // bow: 600
        {136, -1, 106, 101, false}, // crossbow: 608
    };
    // A fresh id for each case puts a new monster at the distance to be measured instead of
    // reusing the one before.
    std::uint16_t id = 50;
    for (const Case& c : cases)
    {
        on.addMonster(id, c.x, c.y);
        // The hands are written straight into the look. A call to refreshHeroLook() after this
        // would derive them from the worn items again and undo the case.
        scene.testState().heroLook.rightHand.type = c.right;
        scene.testState().heroLook.leftHand.type = c.left;
        EXPECT_EQ(scene.attackCharacter(id), c.strikes) << c.right << " " << c.left << " " << int(c.x);
        ++id;
    }
}

// The position goes out ahead of the hit, in that order. The second half then steps the swing by
// hand to see that it ends, clears its pending hit and leaves a sound.
TEST(HeroAttack, aStrikeSendsThePositionThenTheHitAndEndsWithABlowEvenOnAMiss)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    on.addMonster(40, 101, 100);
    ASSERT_TRUE(scene.attackCharacter(40));
    const std::vector<Request> sent = on.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(opcodeOf(sent[0]), kWalk);
    EXPECT_EQ(opcodeOf(sent[1]), kAttackHit);
    EXPECT_EQ(sent[1].bytes[5], 100) << "action 100";
    EXPECT_FLOAT_EQ(scene.testState().heroMovement.heading, 90.0f) << "facing east";

    // Speed 25 ends after 5 steps, a slow swing after 14; a blow each time, the target's last hit being 0.
    for (const auto& [step, ticks] : {std::pair{25.0f * 0.04f, 5}, std::pair{0.05f, 14}})
    {
        // Cleared before each swing, so the sound found at the end belongs to this one.
        scene.testState().pendingSounds.clear();
        ASSERT_TRUE(scene.attackCharacter(40));
        // Set after the attack has begun, so that the test's speed is the one used. The first case
        // is 25 * 0.04 = 1.0 per step, the second 0.05.
        scene.testState().heroAttack->progressStep = step;
        int count = 0;
        // attackStep() is called directly, so one pass is exactly one step of the swing. The limit
        // of 30 stops the loop if the swing never ends, and the expected count then fails.
        while (scene.testState().heroAttack->ticks != 0 && count < 30)
        {
            scene.attackStep();
            ++count;
        }
        EXPECT_EQ(count, ticks);
        EXPECT_FALSE(scene.testState().heroAttack->hitPending);
        ASSERT_FALSE(scene.testState().pendingSounds.empty());
        EXPECT_TRUE(isBlowSound(scene.testState().pendingSounds.back())) << scene.testState().pendingSounds.back();
    }
}

// The monster is 400 units away, far beyond the bare-handed 180. Class code 0 just fails, while
// class code 2 starts towards the target and keeps the attack pending, so the false returned by
// attackCharacter() does not always mean that nothing was begun.
TEST(HeroAttack, outOfRangeOnlyBodyKindTwoWalksFromTheAttack)
{
    for (const int classCode : {0, 2})
    {
        HeroScene on(classCode);
        on.enterWorld();
        WorldScene& scene = *on.scene;
        on.addMonster(40, 104, 100);
        EXPECT_FALSE(scene.attackCharacter(40));
        EXPECT_EQ(scene.testState().heroMovement.following, classCode == 2) << classCode;
        EXPECT_EQ(scene.testState().heroOrders->attackPending, classCode == 2) << classCode;
        EXPECT_TRUE(withOpcode(on.requests(), kWalk).empty()) << "the walk into range sends nothing";
    }
}

TEST(HeroAttack, aSwingThatCutsAWalkShortLetsAutomaticAttackReachATargetThatSteppedAside)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    // Automatic attack is one bit of the skill list's option block. Without it nothing would swing
    // a second time once the mouse is let go.
    scene.testState().skillList.optionBlock[SkillList::kOptionBitsByte] = SkillList::kAutoAttackBit;
    on.clickCell(104, 100);
    on.tick();
    // Cell 100 has its centre at 10050 and ends at 10100. From 10070 on, a monster in the centre
    // of cell 102, at 10250, is within 180 units, while the hero is still on his way. The
    // assertions after the loop catch a walk that ended early or went on to a later cell.
    while (scene.testState().heroMovement.x < 10070.0f && scene.testState().heroMovement.following)
    {
        on.tick();
    }
    ASSERT_TRUE(scene.testState().heroMovement.following);
    ASSERT_EQ(scene.testState().heroMovement.targetCellX, 101) << "between two cells, heading for the next";
    on.requests();

    // In reach of the hero on his way: the swing stops the walk where he is.
    WorldCharacter& monster = on.addMonster(40, 102, 100);
    scene.refreshAttributeCopy();
    scene.testState().selectedCharacter = 40;
    scene.testState().characterSelected = true;
    // The mouse is let go so that any later hit has to come from the automatic attack, not from a
    // click still held.
    scene.testState().leftClickOnWorld = false;
    scene.testState().leftHeldOnWorld = false;
    ASSERT_TRUE(scene.orderAttack(40));
    ASSERT_EQ(withOpcode(on.requests(), kAttackHit).size(), 1u);

    // The target steps beside the cell the hero stands in for the server, out of reach of where the swing caught
    // him: no path leads there (it is next to his cell), so only the hero settling into his cell lets the next
    // automatic swing reach it.
    monster.movement.place(CharacterMovement::groundOf(*scene.testState().world), 102, 101, 0.0f);
    // The attribute copy is taken again after each change in where the monster stands, so the
    // search for a path works with its present cell.
    scene.refreshAttributeCopy();
    // From about (10070, 10050) the target's centre at (10250, 10150) is some 206 units off, too
    // far for bare hands. From the centre of cell 101 it is 141, so the second hit is possible
    // only once he has settled there.
    on.tick(80);
    EXPECT_FALSE(withOpcode(on.requests(), kAttackHit).empty())
        << "pending " << scene.testState().heroOrders->attackPending << ", hero at " << scene.testState().heroMovement.x
        << ", " << scene.testState().heroMovement.y;
    EXPECT_NEAR(scene.testState().heroMovement.x, 10150.0f, 5.0f);
    EXPECT_NEAR(scene.testState().heroMovement.y, 10050.0f, 5.0f);
}

TEST(HeroAttack, aBowWithoutArrowsRefusesAndAClassTwoHeroTakesArrowsFromTheBag)
{
    for (const int classCode : {0, 2})
    {
        HeroScene on(classCode);
        on.enterWorld();
        WorldScene& scene = *on.scene;
        InventoryWindow& inventory = scene.testState().inventory;
        // Slot 1 is worn, and the bag begins at slot 12 with 8 cells to a row. The two stacks lie
        // in slot 14 (row 0, column 2) and slot 41 (row 3, column 5); a search row by row would
        // find 14 first, so picking 41 proves the order by column.
        ASSERT_TRUE(inventory.setSlot(1, {128, 0, 30, 0}));
        ASSERT_TRUE(inventory.setSlot(12 + 0 * 8 + 2, {143, 0, 20, 0}));
        ASSERT_TRUE(inventory.setSlot(12 + 3 * 8 + 5, {143, 0, 20, 0}));
        // The attack reads its weapon from the hero's look, so the look has to be derived again
        // after the bow is put on.
        scene.refreshHeroLook();
        on.addMonster(40, 103, 100);
        scene.testState().characterSelected = true;
        scene.testState().selectedCharacter = 40;

        // The order fails for both classes, even with arrows in the bag. For class code 2 the
        // failed order also starts moving a stack: it is in the hand, with the inventory waiting,
        // and the shot itself has to be ordered again.
        EXPECT_FALSE(scene.orderAttack(40));
        EXPECT_EQ(chatLinesWith(scene, "No arrows", ChatKind::System), 1) << classCode;
        EXPECT_TRUE(withOpcode(on.requests(), kAttackHit).empty());
        if (classCode == 2)
        {
            EXPECT_EQ(chatLinesWith(scene, "Arrows taken", ChatKind::Notice), 1);
            ASSERT_TRUE(inventory.hand.has_value());
            EXPECT_EQ(inventory.hand->sourceSlot, 12 + 3 * 8 + 5) << "the last column is searched first";
            EXPECT_TRUE(inventory.waiting);
        }
        else
        {
            EXPECT_EQ(chatLinesWith(scene, "Arrows taken", ChatKind::Notice), 0);
            EXPECT_FALSE(inventory.hand.has_value());
        }
    }
}

// Frame times are passed explicitly because the automatic clicking follows the frame clock and not
// the simulation ticks.
TEST(Hotkeys, autoclickAndCameraNoticesComeOnReleaseAndTheClickingStepsByATenth)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    const auto lastNotice = [&scene]
    { return scene.testState().noticeBoard.lines.empty() ? "" : scene.testState().noticeBoard.lines.back().text; };

    on.input(keys({keys::function(9)}), 10.0);
    EXPECT_FALSE(scene.testState().hotKeys->autoclickOn) << "nothing on the press";
    on.input(keys({}, {keys::function(9)}), 10.0);
    EXPECT_TRUE(scene.testState().hotKeys->autoclickOn);
    EXPECT_EQ(lastNotice(), "Autoclick Enabled");

    // A gap of 0.35 s runs three steps; the first free one gives one fresh right click.
    on.input(Input{}, 10.35);
    // The steps start from the release at 10.0, so 10.35 covers those at 10.1, 10.2 and 10.3. The
    // clock is left at the last full step and not at the frame time, which carries the remaining
    // 0.05 s over to the next frame.
    EXPECT_NEAR(scene.testState().hotKeys->autoclickLastStep, 10.3, 1e-9);
    EXPECT_TRUE(scene.testState().hotKeys->autoclickFiring);
    EXPECT_TRUE(scene.testState().rightHeldOnWorld);

    on.input(keys({}, {keys::function(9)}), 10.4);
    EXPECT_FALSE(scene.testState().hotKeys->autoclickOn);
    EXPECT_EQ(lastNotice(), "Autoclick Disabled");

    on.input(keys({}, {keys::function(11)}), 10.5);
    EXPECT_EQ(lastNotice(), "Camera Zoom Restored");
}

TEST(Hotkeys, theCharacterKeyIsRefusedWhileTheVaultWaitsOrTheMixWillNotCloseButTheBarButtonOpens)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;

    // Mode 2 is the vault. Both conditions are undone again below, so the next refusal can only
    // come from the mix window.
    scene.testState().npcWindow.open(2, false);
    scene.testState().inventory.waiting = true;
    on.input(keys({keys::letter('C')}));
    EXPECT_FALSE(scene.testState().characterWindow.open);
    scene.testState().inventory.waiting = false;
    scene.testState().npcWindow.close();

    scene.testState().chaosMix->window.isOpen = true;
    scene.testState().inventory.isOpen = true;
    // An item taken from inventory slot 20 is still in the hand, which is what keeps the mix
    // window from closing and so blocks the key.
    scene.testState().inventory.hand = HeldItem{{0, 0, 1, 0}, 20, ItemBoxKind::Inventory};
    on.input(keys({keys::letter('C')}));
    EXPECT_FALSE(scene.testState().characterWindow.open) << "the mix window refuses to close while an item is held";
    // The button's path calls the toggle directly and skips the checks made for the key. Moving
    // those checks into the toggle would change what the button does.
    scene.toggleCharacterWindow(2);
    EXPECT_TRUE(scene.testState().characterWindow.open) << "the bar's button opens it all the same";

    scene.testState().chaosMix->window.isOpen = false;
    scene.testState().inventory.hand.reset();
    on.input(keys({keys::letter('C')}));
    EXPECT_FALSE(scene.testState().characterWindow.open) << "C closes it";
    on.input(keys({keys::letter('C')}));
    EXPECT_TRUE(scene.testState().characterWindow.open);
}

// Toggles answer to the pressed flag alone. Each input() call with keys() is therefore a new
// press, even though no release is sent in between.
TEST(Hotkeys, theLetterAndHelpKeysReachTheirWindowsOncePerPress)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    on.kit->gameData.clientInfo.teleportWindowEnabled = true;

    scene.testState().chatInput.open = true;
    on.input(keys({keys::letter('M')}));
    EXPECT_FALSE(scene.testState().cornerWindows->teleportWindow.open) << "the chat line takes the typing";
    scene.testState().chatInput.open = false;

    on.input(keys({keys::letter('M')}));
    EXPECT_TRUE(scene.testState().cornerWindows->teleportWindow.open);
    // Held without pressed is what the frames after the first look like while a key stays down.
    Input held;
    held.held[keys::letter('M')] = true;
    on.input(held);
    EXPECT_TRUE(scene.testState().cornerWindows->teleportWindow.open) << "a held key does not toggle again";

    on.input(keys({keys::letter('H')}));
    EXPECT_TRUE(scene.testState().cornerWindows->eventTimer.open);
    EXPECT_FALSE(scene.testState().cornerWindows->teleportWindow.open) << "the other toggle window closes";

    // F1 steps through states rather than switching on and off, so a second press gives state 2
    // and not 0.
    on.input(keys({keys::function(1)}));
    EXPECT_EQ(scene.testState().infoPanel->panel.state, 1);
    on.input(keys({keys::function(1)}));
    EXPECT_EQ(scene.testState().infoPanel->panel.state, 2);

    on.input(keys({keys::letter('T')}));
    EXPECT_TRUE(scene.testState().questWindows.list.open);
    on.input(keys({keys::letter('T')}));
    EXPECT_FALSE(scene.testState().questWindows.list.open);
}

// The keys the other tests leave out; M, H, T and C are above.
TEST(Hotkeys, eachToggleKeySwitchesItsWindowOnAndOffAndTheMapKeysWaitForTheSideWindows)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    on.kit->gameData.clientInfo.teleportWindowEnabled = true;
    scene.testState().mapWindow->miniMap.mode = 1;

    // `on` tells whether the key has changed things from how they start. For F2 and F3 the flag
    // itself starts true, so their checks are negated to fit the same off, on, off sequence.
    struct Case
    {
        const char* what;
        std::size_t key;
        std::function<bool(const WorldScene&)> on;
    };
    const std::vector<Case> cases{
        {"I, the inventory", keys::letter('I'), [](const WorldScene& s) { return s.testState().inventory.isOpen; }},
        {"V, the inventory", keys::letter('V'), [](const WorldScene& s) { return s.testState().inventory.isOpen; }},
        {"P, the party window", keys::letter('P'),
         [](const WorldScene& s) { return s.testState().partyWindow->window.open; }},
        {"G, the guild window", keys::letter('G'),
         [](const WorldScene& s) { return s.testState().guildWindow->window.open; }},
        {"Tab, the map", keys::kTab, [](const WorldScene& s) { return s.testState().mapWindow->miniMap.visible; }},
        {"F2, the players' chat", keys::function(2),
         [](const WorldScene& s) { return !s.testState().chatWindow.log.showNormal; }},
        {"F3, the whisper mark", keys::function(3),
         [](const WorldScene& s) { return !s.testState().chatInput.whisperOn; }},
        {"Escape, the game menu", keys::kEscape,
         [](const WorldScene& s) { return s.testState().gameMenu->menu.visible; }},
    };
    // Each case has to end switched off again, since the scene is shared and an open side window
    // would block the Tab case that comes later.
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.on(scene)) << c.what;
        on.input(keys({c.key}));
        EXPECT_TRUE(c.on(scene)) << c.what << " opens";
        on.input(keys({c.key}));
        EXPECT_FALSE(c.on(scene)) << c.what << " closes";
    }

    // With a side window open the map, the move list and the timer stay closed.
    on.input(keys({keys::letter('I')}));
    ASSERT_TRUE(scene.testState().inventory.isOpen);
    for (const std::size_t key : {keys::kTab, keys::letter('M'), keys::letter('H')})
    {
        on.input(keys({key}));
    }
    EXPECT_FALSE(scene.testState().mapWindow->miniMap.visible);
    EXPECT_FALSE(scene.testState().cornerWindows->teleportWindow.open);
    EXPECT_FALSE(scene.testState().cornerWindows->eventTimer.open);

    // F4 steps the chat window's height.
    const int rows = scene.testState().chatWindow.log.visibleLines;
    on.input(keys({keys::function(4)}));
    EXPECT_NE(scene.testState().chatWindow.log.visibleLines, rows);
}

// Escape puts away what the player has open in front of the world, as walking away would (and the guild master's
// dialog, which walking leaves open), before it offers the game menu; the windows that stay open while walking
// (the inventory here) keep the menu's Escape.
TEST(Hotkeys, escapeClosesTheChatLineOrTheWindowOfAnNpcOrATradeBeforeItOpensTheMenu)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    // Looks for a frame equal byte for byte to the one the builder makes. It drains the record, so
    // a case may call it only once, and it stands last in each condition.
    const auto sent = [&on](const OutgoingPacket& packet)
    {
        const std::vector<Request> requests = on.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&packet](const Request& request) { return request.bytes == packet.bytes; });
    };

    // Some windows shut at once, while the chaos mix and the trade only ask the server and stay
    // open until it answers. For those two, `closed` checks the request alone.
    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::function<bool()> closed; ///< shut, or the request that shuts it sent
    };
    const std::vector<Case> cases{
        {"the chat line, discarding what was typed",
         [&]
         {
             scene.testState().chatInput.open = true;
             scene.testState().chatInput.message.setText("half a line");
         },
         [&] { return !scene.testState().chatInput.open && scene.testState().chatInput.message.text.empty(); }},
        {"the vault",
         [&]
         {
             scene.testState().npcWindow.open(2, false);
             scene.testState().inventory.isOpen = true;
         },
         [&] {
             return scene.testState().npcWindow.mode() == 0 && !scene.testState().inventory.isOpen &&
                    sent(buildCloseVault());
         }},
        {"a shop",
         [&]
         {
             scene.testState().npcWindow.open(1, false);
             scene.testState().inventory.isOpen = true;
         },
         [&]
         {
             return scene.testState().npcWindow.mode() == 0 && !scene.testState().inventory.isOpen &&
                    sent(buildCloseNpcDialog());
         }},
        {"the chaos mix, its group chosen",
         [&]
         {
             scene.testState().chaosMix->window.open();
             // Choosing a group is the only difference from the next case, where the dialog is
             // left as open() sets it. Escape has to send the same close request from both states.
             scene.testState().chaosMix->window.dialog = 0;
             scene.testState().inventory.isOpen = true;
         },
         [&] { return sent(buildCloseChaosMix()); }},
        {"the chaos mix on its group choice, which has no cancel button",
         [&]
         {
             scene.testState().chaosMix->window.open();
             scene.testState().inventory.isOpen = true;
         },
         [&] { return sent(buildCloseChaosMix()); }},
        {"the archer's window",
         [&]
         {
             scene.testState().archerWindow->window.state.mode = 1;
             scene.testState().inventory.isOpen = true;
         },
         [&] { return scene.testState().archerWindow->window.state.mode == 0 && sent(buildCloseNpcDialog()); }},
        {"the event menu", [&] { scene.testState().eventWindows->windows.openMenu(1, on.kit->audio); },
         [&] { return scene.testState().eventWindows->windows.menu.mode == 0 && sent(buildCloseNpcDialog()); }},
        {"the guild master's question", [&] { scene.testState().guildWindow->window.openDialog(0); },
         [&] { return !scene.testState().guildWindow->window.dialogOpen && sent(buildGuildMasterAnswer(0)); }},
        {"the guild creation form, a name half typed",
         [&]
         {
             scene.testState().guildWindow->window.openDialog(1);
             scene.testState().guildWindow->window.nameField.setText("Gui");
         },
         [&] { return !scene.testState().guildWindow->window.dialogOpen && sent(buildGuildCreateCancel()); }},
        {"an NPC's quest dialog", [&] { scene.testState().questWindows.dialog.open = true; },
         [&] { return !scene.testState().questWindows.dialog.open && sent(buildCloseNpcDialog()); }},
        {"the accept box", [&] { scene.openAcceptBox(); }, [&] { return !scene.testState().acceptBox->box.isOpen; }},
        {"a trade", [&] { scene.testState().tradeWindow->window.open("Partner", 10, 0); },
         [&] { return sent(buildTradeCancel()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.open();
        // Drops whatever opening the window has sent, so that only requests caused by the Escape
        // can satisfy the check.
        on.requests();
        on.input(keys({keys::kEscape}));
        EXPECT_TRUE(c.closed());
        EXPECT_FALSE(scene.testState().gameMenu->menu.visible) << "the Escape went to the window";
        scene.testState().tradeWindow->window.isOpen = false; // the server's answer would close it
        // These can still be open when a case ends, and a window left over would catch the Escape
        // meant for the next one.
        scene.testState().chaosMix->window.isOpen = false;
        scene.testState().inventory.isOpen = false;
    }

    // Nothing of that open: the menu, even over the inventory. A chat line opened over the menu goes first (its
    // text thrown away), and only the next Escape closes the menu.
    scene.testState().inventory.isOpen = true;
    on.input(keys({keys::kEscape}));
    EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    EXPECT_TRUE(scene.testState().inventory.isOpen);
    scene.testState().chatInput.open = true;
    on.input(keys({keys::kEscape}));
    EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    EXPECT_FALSE(scene.testState().chatInput.open);
    on.input(keys({keys::kEscape}));
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);
}

// Eight monsters stand close by for six places. The clicked one, 30, is the farthest and has the
// highest id, so it can come first only because it was clicked.
TEST(Hotkeys, anAreaSkillSendsAtMostSixTargetsTheClickedOneFirstWithConsecutiveSerials)
{
    HeroScene on;
    on.enterWorld();
    WorldScene& scene = *on.scene;
    on.addMonster(30, 103, 100);
    for (std::uint16_t id = 20; id < 27; ++id)
    {
        // Ids 20 to 23 share the cell next to the hero and 24 to 26 the one behind it, one cell
        // short of the clicked monster.
        on.addMonster(id, id < 24 ? 101 : 102, 100);
    }
    on.requests();
    const std::uint8_t serial = scene.testState().hotKeys->areaSkillSerial;
    scene.castAreaSkillAt(30);
    scene.castAreaSkillAt(30);
    const std::vector<Request> casts = withOpcode(on.requests(), kAreaSkill);
    ASSERT_EQ(casts.size(), 2u);
    const std::vector<std::uint8_t>& bytes = casts[0].bytes;
    EXPECT_EQ(bytes[6], serial);
    // The serial is a single byte, so the expected value is cast back: after 255 the next one is
    // 0.
    EXPECT_EQ(casts[1].bytes[6], static_cast<std::uint8_t>(serial + 1));
    // Byte 7 is the number of targets. It is asserted before the ids are read, because six of them
    // take the bytes 8 to 19.
    ASSERT_EQ(bytes[7], 6);
    // Each id takes two bytes, the high one first, so target 1 lies in bytes 10 and 11 and id 30
    // is sent as 00 1E.
    const auto target = [&bytes](int i) { return (bytes[8 + 2 * i] << 8) | bytes[9 + 2 * i]; };
    EXPECT_EQ(target(0), 30);
    for (int i = 1; i < 6; ++i)
    {
        // Places 1 to 5 hold the ids 20 to 24. Monsters 25 and 26 are left out, and the clicked
        // one is not listed a second time.
        EXPECT_EQ(target(i), 19 + i);
    }
}

} // namespace
} // namespace zq::test
