// Combat events and skill events of the world scene on the demo map (and a flat second map written beside it for
// the respawn) with the recording backend.
#include "data/RestSpots.hpp"
#include "net/ActionRequests.hpp"
#include "net/ViewMessages.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneHeroDeath.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/testkit/MapWriters.hpp"
#include "world/MapFiles.hpp"
#include "world/PlayerModels.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zq::test
{
namespace
{

// Builds a world scene around a recording kit, feeds it session events directly and compares the
// resulting scene state, sounds, canvas calls and outgoing requests with fixed expectations. Each
// test that needs a scene makes its own CombatScene, so nothing carries over between tests, though
// several loops reuse one scene and reset what the last round changed. Events go in through
// handleCombatEvent and handleSkillEvent, while health and enter-world messages go through the
// session as raw bytes. Time moves only when a test calls dyingStep or pendingHitsTick, so delays
// are checked by counting calls. Sounds and requests are drained before a checked action, so that
// only its own output is seen.
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
// The id needs two bytes, so byte order matters in hand-built messages: 300 is 0x012C. Tests that
// need a second character use kMonster + 1.
constexpr std::uint16_t kMonster = 300;

// Holds the kit, a scene standing on the demo map with the hero placed, and the hero's own object
// id. No Hero body is made here; tests that look at poses, screams or tilt call addHero first.
struct CombatScene
{
    // The members are initialised in declaration order, so kit has to stay declared above scene
    // and own, which are both built from it.
    CombatScene() : scene(makeScene(kit)), own(kit.session.objectIndex())
    {
        scene->adoptWorld(kit.demoWorld());
        // groundOf dereferences the scene's optional world, so the hero can be placed only after
        // adoptWorld has filled it.
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroX, kHeroY,
                                              0.0f);
    }

    /// A character near the hero (`dx` cells off); `npc` marks a kind-1 character as an NPC.
    WorldCharacter& add(std::uint16_t id, int kind, bool npc = false, int dx = -2, bool energyBalls = false)
    {
        // The catalog callback is replaced on each call and gives the same model whatever type is
        // asked for. The lambda captures its two flags by value because it stays in the scene
        // after this method returns.
        scene->testState().characters.catalog = [npc, energyBalls](std::int32_t, const ClientInfo&, std::int32_t)
        {
            CharacterModelInfo info;
            info.kind = 5;
            info.path = "Monster/Monster01.bmd";
            info.textureFolder = "Monster/";
            info.isNpc = npc;
            info.flag4 = energyBalls;
            return info;
        };
        ViewportEntry entry;
        entry.kind = kind;
        entry.id = id;
        entry.type = 1;
        // Target and position are equal, so the character enters standing still. The sum is
        // narrowed to a byte, so kHeroX + dx has to stay within 0 to 255; a dx of -20 gives cell
        // 105.
        entry.x = entry.targetX = static_cast<std::uint8_t>(kHeroX + dx);
        entry.y = entry.targetY = kHeroY + 2;
        scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                          scene->testState().attributeCopy);
        WorldCharacter* added = scene->testState().characters.find(id);
        EXPECT_NE(added, nullptr);
        return *added;
    }

    void addMonster(std::uint16_t id) { add(id, CharacterMonster); }

    /// The hero's body of a kind, standing where the hero movement is.
    void addHero(int bodyKind)
    {
        // Replaces any earlier body, so a test can call this in a loop to start each case with a
        // fresh animation. The position is copied once from heroMovement; a later move does not
        // reach the body until the scene places it.
        scene->testState().hero =
            std::make_unique<Hero>(scene->testState().playerModels, bodyKind,
                                   Vec3{scene->testState().heroMovement.x, scene->testState().heroMovement.y, 0.0f},
                                   Vec3{}, playerScale(bodyKind), 0);
    }

    /// The paths of the sounds played since the last look.
    std::vector<std::string> sounds()
    {
        // Taking the recorded requests also empties the recorder. Calling this and dropping the
        // result therefore clears old sounds before an event whose sounds are to be checked.
        std::vector<std::string> paths;
        for (const Audio::SoundRequest& request : kit.audio.takeRecorded())
        {
            paths.push_back(request.path);
        }
        return paths;
    }

    // Fills only the death id, which is what marks the event as concerning the hero.
    SessionEvent heroEvent(SessionEventKind kind) const
    {
        SessionEvent event(kind, 0, {});
        event.death.id = own;
        return event;
    }

    // Finds the slot by id among the active ones whose name part still has life left. Returns null
    // when there is none, so callers assert on the pointer before reading it. The balloon has to
    // be produced by overlayCalls first.
    const ChatBubble* balloon(std::uint16_t id) const
    {
        for (const ChatBubble& slot : scene->testState().balloons.slots)
        {
            if (slot.active && slot.id == id && slot.nameLife > 0)
            {
                return &slot;
            }
        }
        return nullptr;
    }

    /// The calls the interface overlays leave on the recording canvas for the selected monster.
    std::size_t overlayCalls()
    {
        // Each call starts a new 640 by 480 frame, so the returned count covers one frame and two
        // results can be compared. Besides counting, the two prepare calls update the scene's
        // balloons, which is why a test may call this and ignore the number.
        kit.canvas.recording = true;
        kit.canvas.beginFrame(640, 480);
        const RenderView view = scene->camera(kit.frame());
        scene->prepareSelectionLabel(view, 0.0f);
        scene->prepareMonsterHealthLabels(view, 0.0f);
        return kit.canvas.calls.size();
    }

    /// The server's monster-label message with these (id, health percent) entries, through the session.
    void healthOf(const std::vector<std::pair<std::uint16_t, std::uint8_t>>& entries)
    {
        // Six header bytes plus four per entry: one entry gives 10 bytes, two give 14. The header
        // carries this size high byte first.
        const std::size_t size = 6 + 4 * entries.size();
        std::vector<std::uint8_t> frame{
            0xC2, static_cast<std::uint8_t>(size >> 8),     static_cast<std::uint8_t>(size), 0xF3,
            0xE2, static_cast<std::uint8_t>(entries.size())};
        for (const auto& [id, percent] : entries)
        {
            // Unlike the size, the id goes low byte first, so 300 becomes 0x2C, 0x01. The third
            // byte is left at 0 and the percent comes last.
            frame.insert(frame.end(), {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0, percent});
        }
        // Going through the session's dispatch, instead of writing scene state, puts the parsing
        // of the message under test as well.
        SessionTestAccess::dispatch(kit.session, frame);
    }

    // The flag travels as a byte of 1 or 0 in the fourth field. Passing the same id as caster and
    // target describes a cast on oneself.
    SessionEvent skillOn(std::uint8_t skill, std::uint16_t caster, std::uint16_t target, bool flag) const
    {
        SessionEvent event(SessionEventKind::SkillCast, 0, {});
        event.skillCast = {skill, caster, target, static_cast<std::uint8_t>(flag ? 1 : 0)};
        return event;
    }

    // Declared before scene so that it is built first and destroyed last, since the scene is made
    // from the kit.
    SceneKit kit{false};
    std::unique_ptr<WorldScene> scene;
    std::uint16_t own = 0;
};

// Rows are arranged to show precedence. With no hit flag and a secondary value of 0 the look is a
// miss, value -1, even for damage 50. With the hit flag set the number is red at size 15, although
// flag 0x10 alone would make it yellow at size 50. The last two rows have no flag bits, so only
// overHero decides between red and orange.
TEST(WorldSceneCombat, damageLookTable)
{
    struct Case
    {
        bool overHero;
        bool hitFlag;
        std::uint8_t flags;
        std::uint32_t damage;
        std::uint16_t secondary;
        DamageLook want;
    };
    const Case cases[] = {
        {true, false, 0, 50, 0, {-1, {1, 1, 1}, 15}},           // a miss whatever the damage
        {false, false, 0, 50, 0, {-1, {0.5f, 0.5f, 0.5f}, 15}}, // grey over others
        {false, true, 0x10, 9, 0, {9, {1, 0, 0}, 15}},          // the hit flag wins
        {false, false, 0x10, 9, 1, {9, {1, 1, 0}, 50}},
        {false, false, 0x40, 9, 1, {9, {0, 1, 0.6f}, 50}},
        {false, false, 0x80, 9, 1, {9, {0, 0.6f, 1}, 50}},
        {false, false, 0x20, 9, 1, {9, {1, 0, 1}, 15}},
        {true, false, 0, 9, 1, {9, {1, 0, 0}, 15}},
        {false, false, 0, 9, 1, {9, {1, 0.6f, 0}, 15}},
    };
    for (const Case& c : cases)
    {
        const DamageLook got = damageLook(c.overHero, c.hitFlag, c.flags, c.damage, c.secondary);
        EXPECT_EQ(got.value, c.want.value);
        EXPECT_FLOAT_EQ(got.colour.x, c.want.colour.x);
        EXPECT_FLOAT_EQ(got.colour.y, c.want.colour.y);
        EXPECT_FLOAT_EQ(got.colour.z, c.want.colour.z);
        EXPECT_FLOAT_EQ(got.size, c.want.size);
    }
}

// Drives heroDeathState as a step counter: a death sets it to 1 and ten steps bring it to 11. A
// repeated death must leave the counter alone, or the fade would be pushed back each time the
// server reports it again.
TEST(WorldSceneCombat, secondDeathDoesNotRestartAndTheHeroFadesAfterTheTimer)
{
    CombatScene on;
    SessionEvent death(SessionEventKind::Death, 0, {});
    death.death.id = on.own;
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->testState().heroDeathState, 1);
    // Taking the notice consumes it, so the check after the second death can only see a notice
    // raised by that second event.
    EXPECT_TRUE(on.scene->takeTrayNotice().has_value());
    for (int i = 0; i < 10; ++i)
    {
        on.scene->dyingStep();
    }
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->testState().heroDeathState, 11);
    EXPECT_FALSE(on.scene->takeTrayNotice().has_value());
    // Ten steps have already run, so the three loops end at 50, 75 and 105 steps in all. The fade
    // is still full at 50, partly gone at 75 and exactly 0 at 105.
    on.scene->testState().heroFade = 1.0f;
    for (int i = 0; i < 40; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_FLOAT_EQ(on.scene->testState().heroFade, 1.0f);
    for (int i = 0; i < 25; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_GT(on.scene->testState().heroFade, 0.0f);
    EXPECT_LT(on.scene->testState().heroFade, 1.0f);
    for (int i = 0; i < 30; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_FLOAT_EQ(on.scene->testState().heroFade, 0.0f);
}

// A respawn on the map already loaded has to clear the state tied to the old surroundings,
// including a pickup still waiting for its answer, without relying on a map load to do so.
TEST(WorldSceneCombat, respawnOnTheSameMapEmptiesCharactersAndItems)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->testState().groundItems.addFromRecord({3, 0, 120, 120, {}},
                                                    zq::CharacterMovement::groundOf(*on.scene->testState().world));
    ASSERT_FALSE(on.scene->testState().groundItems.empty());
    on.scene->testState().pickUpRequest = 3; // its answer was lost with the death
    // A value in the middle of the dying sequence, so the later check for 0 proves that the
    // respawn ended it.
    on.scene->testState().heroDeathState = 20;
    SessionEvent respawn(SessionEventKind::Respawn, 0, {});
    respawn.respawn.map = static_cast<std::uint8_t>(on.scene->testState().world->mapNumber);
    respawn.respawn.x = 120;
    respawn.respawn.y = 121;
    on.scene->handleCombatEvent(respawn);
    EXPECT_EQ(on.scene->testState().characters.find(kMonster), nullptr);
    EXPECT_TRUE(on.scene->testState().groundItems.empty());
    EXPECT_EQ(on.scene->testState().heroDeathState, 0);
    EXPECT_EQ(on.scene->testState().heroMovement.cellX(), 120);
    EXPECT_EQ(on.scene->testState().heroMovement.cellY(), 121);

    // The next item beside the hero is asked for again.
    on.scene->testState().groundItems.addFromRecord({4, 0, 120, 121, {}},
                                                    zq::CharacterMovement::groundOf(*on.scene->testState().world));
    // Drops whatever was recorded so far, so the count of one below belongs to the pickup alone.
    on.kit.session.takeRecordedRequests();
    on.scene->pickUpItem(4);
    const auto requests = on.kit.session.takeRecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The second byte is the packet's length, 5, and the last two hold the item key high byte
    // first, so key 4 is 0x00, 0x04. Had the old request for key 3 survived the respawn, this one
    // would not have been sent.
    EXPECT_EQ(requests[0].bytes, (std::vector<std::uint8_t>{0xC1, 0x05, 0x22, 0x00, 0x04}));
}

// One caster has at most one waiting hit here: the list stays at size 1 through skills 3, 1 and
// 55, and holds the latest cast each time. The last cast names the monster as its own target,
// which shows that the target is taken from the new event and not kept from the old one.
TEST(WorldSceneSkillEvents, secondCastDropsThePendingHitAndOthersReAim)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->handleSkillEvent(on.skillOn(3, kMonster, on.own, false));
    on.scene->handleSkillEvent(on.skillOn(1, kMonster, on.own, false));
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    EXPECT_EQ(on.scene->testState().skillHits->pending[0].cast.skill, 1);
    on.scene->handleSkillEvent(on.skillOn(55, kMonster, kMonster, true));
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    EXPECT_EQ(on.scene->testState().skillHits->pending[0].cast.skill, 55);
    EXPECT_EQ(on.scene->testState().skillHits->pending[0].cast.targetKey, kMonster);
}

// This skill queues two entries for one cast, one carrying only the visual and one only the hit
// effects. The first tick removes the visual, and the other waits out the delay.
TEST(WorldSceneSkillEvents, skill43GivesAVisualAtOnceAndHitEffectsAfterTheDelay)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->handleSkillEvent(on.skillOn(43, on.own, kMonster, true));
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 2u);
    EXPECT_TRUE(on.scene->testState().skillHits->pending[0].skillVisual);
    EXPECT_FALSE(on.scene->testState().skillHits->pending[0].hitEffects);
    EXPECT_FALSE(on.scene->testState().skillHits->pending[1].skillVisual);
    EXPECT_TRUE(on.scene->testState().skillHits->pending[1].hitEffects);
    on.scene->pendingHitsTick();
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    // One tick has already run. The loop adds delay - 1 more, so the hit has then lived through
    // delay ticks and is still queued; the next tick fires it. In total that is hitDelaySteps(43,
    // own) ticks, the extra one being the tick that finds the counter used up.
    const int delay = on.scene->hitDelaySteps(43, on.own) - 1;
    for (int i = 1; i < delay; ++i)
    {
        on.scene->pendingHitsTick();
    }
    EXPECT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    on.scene->pendingHitsTick();
    EXPECT_TRUE(on.scene->testState().skillHits->pending.empty());
}

// An area cast has a point in place of a target, yet it still goes through the same pending list.
TEST(WorldSceneSkillEvents, skill41AtAPointFiresAfterThirteenSteps)
{
    CombatScene on;
    SessionEvent event(SessionEventKind::AreaSkillCast, 0, {});
    event.areaCast = {41, on.own, 100, 100, 0};
    on.scene->handleSkillEvent(event);
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    EXPECT_EQ(on.scene->testState().skillHits->pending[0].delay, 13);
    EXPECT_FLOAT_EQ(on.scene->testState().skillHits->pending[0].hitFrame, 5.0f);
    // A delay of 13 survives 13 ticks and the entry leaves on the 14th, so an off-by-one in the
    // countdown fails one of the two checks around the last tick.
    for (int i = 0; i < 13; ++i)
    {
        on.scene->pendingHitsTick();
    }
    EXPECT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    on.scene->pendingHitsTick();
    EXPECT_TRUE(on.scene->testState().skillHits->pending.empty());
}

// The edge state has to be reset on a repeated death too, although the dying sequence itself is
// not restarted by one. Values 3 to 6 are written in between so that a skipped reset would show.
TEST(WorldSceneCombat, deathOnAnEdgeMapResetsTheEventStateEachTime)
{
    CombatScene on;
    on.scene->testState().world->mapNumber = 12;
    SessionEvent death(SessionEventKind::Death, 0, {});
    death.death.id = on.own;
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->testState().eventMaps->edgeState, (std::array<std::int32_t, 4>{0, -1, -1, -1}));
    on.scene->testState().eventMaps->edgeState = {3, 4, 5, 6};
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->testState().eventMaps->edgeState, (std::array<std::int32_t, 4>{0, -1, -1, -1}));
    EXPECT_EQ(on.scene->testState().heroDeathState, 1);
}

// Covers the three outcomes of a kill reward: an id that matches no character gives only the chat
// line, a known id with damage 0 marks the kill without a number, and damage 1 gives both.
TEST(WorldSceneCombat, killRewardWithoutAKilledIdOnlyPrintsTheExperience)
{
    CombatScene on;
    SessionEvent reward(SessionEventKind::ExperienceGained, 0, {});
    reward.experience.id = 0x7FFF;
    reward.experience.amount = 250;
    reward.experience.value2 = 40;
    // Only the %d is filled in, with the amount. The %s has to come out unchanged, which shows
    // that the text is not handed to a formatter that would expect an argument for it.
    on.kit.gameData.texts[486] = "Gained %s and %d";
    on.scene->handleCombatEvent(reward);
    EXPECT_TRUE(on.scene->testState().damageNumbers.numbers.empty());
    EXPECT_FALSE(on.scene->testState().skillHits->killHitPending);
    ASSERT_FALSE(on.scene->testState().chatWindow.log.lines.empty());
    EXPECT_EQ(on.scene->testState().chatWindow.log.lines.front().text, "Gained %s and 250");

    on.addMonster(kMonster);
    reward.experience.id = kMonster;
    // A killing blow of damage 0 shows no number, yet the kill still counts.
    reward.experience.value2 = 0;
    on.scene->handleCombatEvent(reward);
    EXPECT_TRUE(on.scene->testState().damageNumbers.numbers.empty());
    EXPECT_TRUE(on.scene->testState().skillHits->killHitPending);
    // Cleared by hand so that the check after the next reward proves that event set it again.
    on.scene->testState().skillHits->killHitPending = false;

    // The smallest damage shows its number.
    reward.experience.value2 = 1;
    on.scene->handleCombatEvent(reward);
    ASSERT_EQ(on.scene->testState().damageNumbers.numbers.size(), 1u);
    EXPECT_EQ(on.scene->testState().damageNumbers.numbers[0].value, 1);
    EXPECT_TRUE(on.scene->testState().skillHits->killHitPending);
    EXPECT_EQ(on.scene->testState().skillHits->killHitTarget, kMonster);
}

// Both characters get statusLevel 6, so a colour of 0 on the NPC's balloon can only come from the
// NPC rule and not from a missing level.
TEST(WorldSceneOverlays, balloonsCarryThePkLevelOfPlayersAndLevelZeroForNpcs)
{
    CombatScene on;
    // Balloons show only for speakers in view with their visible flag set.
    zq::WorldCharacter& player = on.add(kMonster, CharacterPlayer);
    player.statusLevel = 6;
    player.visible = true;
    zq::WorldCharacter& npc = on.add(kMonster + 1, CharacterMonster, true, 2);
    npc.statusLevel = 6;
    npc.visible = true;
    on.scene->testState().characterSelected = true;
    for (const auto& [id, level] : {std::pair<std::uint16_t, int>{kMonster, 6}, {kMonster + 1, 0}})
    {
        on.scene->testState().selectedCharacter = id;
        // Run for its effect: preparing the selection label creates the balloon that is looked up
        // next.
        on.overlayCalls();
        const ChatBubble* shown = on.balloon(id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->nameColour, level);
    }
}

// With the option byte at 0 the number of canvas calls must be the same whether or not a health
// value is known. With it at 2, the same health value has to add calls.
TEST(WorldSceneOverlays, optionByteZeroDrawsOnlyTheTargetName)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->testState().characterSelected = true;
    on.scene->testState().selectedCharacter = kMonster;
    on.healthOf({{kMonster, 40}});
    on.kit.gameData.clientInfo.npcNameFlags = 0;
    const std::size_t plain = on.overlayCalls();
    // Guards the comparison below, which would also hold if nothing at all were drawn.
    EXPECT_GT(plain, 0u);
    on.healthOf({});
    EXPECT_EQ(on.overlayCalls(), plain);
    on.healthOf({{kMonster, 40}});
    on.kit.gameData.clientInfo.npcNameFlags = 2;
    EXPECT_GT(on.overlayCalls(), plain);
}

TEST(WorldSceneOverlays, theTargetBarFollowsTheHealthTheServerLastReported)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->testState().characterSelected = true;
    on.scene->testState().selectedCharacter = kMonster;
    on.kit.gameData.clientInfo.npcNameFlags = 2;
    // The bar's inner fill is 146 wide at 100 percent.
    const auto barWidth = [&on]() -> std::optional<float>
    {
        // The fill is recognised by its corner. Starting at x 247, a full width of 146 is centred
        // on 320, the middle of the 640 wide canvas. No match means that no bar was drawn.
        on.overlayCalls();
        for (const UiCall& call : on.kit.canvas.calls)
        {
            if (call.kind == UiCall::Kind::FillRect && call.rect.x == 247.0f && call.rect.y == 12.0f)
            {
                return call.rect.width;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(barWidth(), std::nullopt);
    // The selected monster is put second, behind another id with 90 percent, so taking the first
    // entry would give the wrong width. The result is cut to whole pixels: 40 percent of 146 is
    // 58.4, giving 58, and 75 percent is 109.5, giving 109.
    on.healthOf({{kMonster + 1, 90}, {kMonster, 40}});
    EXPECT_EQ(barWidth(), 58.0f);
    on.healthOf({{kMonster, 75}});
    EXPECT_EQ(barWidth(), 109.0f);
    // Entering the world forgets the list: only the name is left.
    std::vector<std::uint8_t> enterWorld(46, 0);
    // The second byte must equal the size of the vector, 46. The payload stays zero because only
    // the arrival of the message matters here.
    enterWorld[0] = 0xC1;
    enterWorld[1] = 46;
    enterWorld[2] = 0xF3;
    enterWorld[3] = 0x03;
    SessionTestAccess::dispatch(on.kit.session, enterWorld);
    EXPECT_EQ(barWidth(), std::nullopt);
}

// The caster stands 20 cells from the hero, too far for a target, so the given 77 degrees come
// back unchanged and no hit is queued. A player two cells from the caster then becomes the target,
// which changes the returned direction and queues one hit.
TEST(WorldSceneSkillEvents, energyBallsWithNobodyNearKeepTheAnnouncedDirection)
{
    CombatScene on;
    WorldCharacter& caster = on.add(kMonster, CharacterMonster, false, -20, true);
    EXPECT_FLOAT_EQ(on.scene->throwAreaEnergyBalls(caster, 77.0f), 77.0f);
    EXPECT_TRUE(on.scene->testState().skillHits->pending.empty());
    on.add(kMonster + 1, CharacterPlayer, false, -18);
    EXPECT_NE(on.scene->throwAreaEnergyBalls(caster, 77.0f), 77.0f);
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    EXPECT_EQ(on.scene->testState().skillHits->pending[0].cast.targetKey, kMonster + 1);
}

TEST(WorldSceneSkillEvents, thunderStandsARestingHeroUp)
{
    CombatScene on;
    on.addHero(0);
    on.addMonster(kMonster);
    // Sets the base action and makes it current, then asserts that the pose counts as resting. The
    // ASSERT inside the lambda leaves only the lambda; the test goes on after a failure.
    const auto rest = [&on]
    {
        on.scene->testState().hero->setBaseAction(133, playerActionSpeed(133));
        on.scene->testState().hero->resetToBaseAction();
        ASSERT_TRUE(isRestingPose(on.scene->heroCurrentAction()));
    };
    rest();
    on.scene->handleSkillEvent(on.skillOn(1, kMonster, on.own, true));
    EXPECT_TRUE(isRestingPose(on.scene->heroCurrentAction())) << "only thunder wakes";
    on.scene->handleSkillEvent(on.skillOn(3, kMonster, on.own, true));
    EXPECT_FALSE(isRestingPose(on.scene->heroCurrentAction()));
    // The base action has to change as well, since the body would otherwise go back to the resting
    // pose once the current action ended.
    EXPECT_FALSE(isRestingPose(on.scene->testState().hero->baseAction()));
}

// For the hero as caster the server's event must not turn the body, so the heading of 33 survives
// even though the target lies elsewhere. Two equal events still leave one pending hit, marked as
// the hero's own cast.
TEST(WorldSceneSkillEvents, theHerosOwnEventsOnlyQueueTheHit)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->testState().heroMovement.heading = 33.0f;
    on.scene->handleSkillEvent(on.skillOn(19, on.own, kMonster, false));
    on.scene->handleSkillEvent(on.skillOn(19, on.own, kMonster, false));
    ASSERT_EQ(on.scene->testState().skillHits->pending.size(), 1u);
    EXPECT_TRUE(on.scene->testState().skillHits->pending[0].cast.ownCast);
    EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.heading, 33.0f);
}

// A flinch needs the hit flag, nonzero damage and a hero who is not dying; each of the last three
// rows breaks one of these. Body kinds 0 and 1 draw from the male screams and kind 2 from the
// female ones.
TEST(WorldSceneCombat, aHitOnTheHeroFlinchesItAndScreamsByItsBody)
{
    struct Case
    {
        const char* what;
        int bodyKind;
        std::uint8_t hitFlag;
        std::uint32_t damage;
        int dying;
        std::vector<std::string> screams; // empty: neither flinch nor scream
    };
    const std::vector<std::string> male{"Sound/pMaleScream1.wav", "Sound/pMaleScream2.wav", "Sound/pMaleScream3.wav"};
    const std::vector<std::string> female{"Sound/pFemaleScream1.wav", "Sound/pFemaleScream2.wav"};
    const Case cases[] = {
        {"a hit on a male body", 0, 1, 30, 0, male},
        {"a hit on the female body", 2, 1, 30, 0, female},
        {"a hit on a knight", 1, 1, 30, 0, male},
        {"no hit flag", 0, 0, 30, 0, {}},
        {"no damage", 0, 1, 0, 0, {}},
        {"while dying", 0, 1, 30, 3, {}},
    };
    CombatScene on;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new body for each case drops the flinch action left by the one before, which would
        // make the check against action 130 fail for the quiet cases.
        on.addHero(c.bodyKind);
        on.scene->testState().heroDeathState = c.dying;
        on.scene->testState().heroMovement.following = true;
        // Empties the recorder so that exactly one sound can be expected from this hit.
        on.sounds();
        SessionEvent hit(SessionEventKind::Hit, 0, {});
        hit.hit.targetId = on.own;
        hit.hit.flag = c.hitFlag;
        hit.hit.damage = c.damage;
        hit.hit.value12 = 1;
        on.scene->handleCombatEvent(hit);
        const std::vector<std::string> played = on.sounds();
        if (c.screams.empty())
        {
            EXPECT_TRUE(played.empty());
            EXPECT_NE(on.scene->testState().hero->animation().current.action, 130);
            EXPECT_TRUE(on.scene->testState().heroMovement.following);
            continue;
        }
        ASSERT_EQ(played.size(), 1u);
        EXPECT_NE(std::find(c.screams.begin(), c.screams.end(), played[0]), c.screams.end()) << played[0];
        EXPECT_EQ(on.scene->testState().hero->animation().current.action, 130);
        EXPECT_FALSE(on.scene->testState().heroMovement.following) << "a flinch ends the walk";
    }

    // Over many hits the random pick reaches every scream of the body.
    on.addHero(0);
    on.scene->testState().heroDeathState = 0;
    std::vector<std::string> heard;
    // With three screams picked evenly, the chance that 60 hits miss one of them is about 3 times
    // (2/3) to the power 60, below one in a billion, so the random pick does not make the test
    // unstable.
    for (int i = 0; i < 60; ++i)
    {
        SessionEvent hit(SessionEventKind::Hit, 0, {});
        hit.hit.targetId = on.own;
        hit.hit.flag = 1;
        hit.hit.damage = 5;
        on.scene->handleCombatEvent(hit);
        for (const std::string& path : on.sounds())
        {
            if (std::find(heard.begin(), heard.end(), path) == heard.end())
            {
                heard.push_back(path);
            }
        }
    }
    // The order heard is random, so the list is sorted to match male, which is written in
    // alphabetical order.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, male);
}

// The rows sit on both sides of the map range: 11, 14 and 16 throw the hero, while 10, 17 and 0 do
// not, even with missing ground beside it. Each falling case runs the full course of throw, arc,
// tumble, repeated death and respawn.
TEST(WorldSceneCombat, onTheEdgeMapsADeathThrowsTheHeroOffTheSideWithoutGround)
{
    struct Case
    {
        int map;
        int edgeSide; // the neighbour cell without ground: +1 east, -1 west
        bool falls;
    };
    const Case cases[] = {{10, 1, false}, {11, 1, true}, {14, -1, true}, {16, 1, true}, {17, 1, false}, {0, 1, false}};
    CombatScene on;
    // The loop writes cells of the attribute copy by index, so the copy is refreshed before the
    // first write.
    on.scene->refreshAttributeCopy();
    // Cells are stored row by row, 256 to a row, so the hero's cell (125, 127) is index 32637.
    const auto cell = [](int x, int y) { return static_cast<std::size_t>(y * 256 + x); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.map) + (c.edgeSide > 0 ? " east" : " west"));
        on.scene->testState().world->mapNumber = c.map;
        // The previous case may have thrown the hero several cells away, so it is put back before
        // the cells around it are prepared.
        on.scene->testState().heroMovement.place(CharacterMovement::groundOf(*on.scene->testState().world), kHeroX,
                                                 kHeroY, 0.0f);
        on.scene->testState().attributeCopy[cell(kHeroX, kHeroY)] = 0x20;
        // Attribute 0x08 stands for missing ground. Exactly one of the two neighbours gets it and
        // the other is cleared, so the side of the throw is decided by the map alone.
        on.scene->testState().attributeCopy[cell(kHeroX + 1, kHeroY)] = c.edgeSide > 0 ? 0x08 : 0x00;
        on.scene->testState().attributeCopy[cell(kHeroX - 1, kHeroY)] = c.edgeSide < 0 ? 0x08 : 0x00;
        on.addHero(0);
        // Cases without a fall leave the loop early and skip the respawn at its end, so the death
        // state has to be reset here for the next round.
        on.scene->testState().heroDeathState = 0;
        on.scene->testState().heroDeath->falling = false;
        on.sounds();
        const Vec3 start{on.scene->testState().heroMovement.x, on.scene->testState().heroMovement.y,
                         on.scene->testState().heroMovement.z};

        on.scene->handleCombatEvent(on.heroEvent(SessionEventKind::Death));
        ASSERT_EQ(on.scene->testState().heroDeath->falling, c.falls);
        on.scene->dyingStep();
        if (!c.falls)
        {
            EXPECT_FALSE(on.scene->testState().hero->locked()) << "no fall: the body falls down after 14 steps";
            EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.x, start.x);
            EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.z, start.z);
            continue;
        }
        // Thrown sideways (85 to 94 degrees off north) toward the side without ground.
        const float heading = on.scene->testState().heroMovement.heading;
        // Headings grow from north toward west, so east lies near 270: 360 minus 94 to 85 degrees
        // gives 266 to 275.
        if (c.edgeSide > 0)
        {
            EXPECT_TRUE(heading >= 266.0f && heading <= 275.0f) << heading;
        }
        else
        {
            EXPECT_TRUE(heading >= 85.0f && heading <= 94.0f) << heading;
        }
        EXPECT_TRUE(on.scene->testState().hero->locked()) << "a falling body dies at once";
        EXPECT_EQ(on.sounds(), std::vector<std::string>{"Sound/pMaleDie.wav"});
        EXPECT_GT(on.scene->testState().heroMovement.z, start.z) << "the arc rises first";
        float highest = on.scene->testState().heroMovement.z;
        for (int i = 0; i < 30; ++i)
        {
            on.scene->dyingStep();
            highest = std::max(highest, on.scene->testState().heroMovement.z);
        }
        // Multiplying by edgeSide makes a throw to the west positive too, so one comparison serves
        // both sides. At 100 units to a cell, 300 units are three cells.
        EXPECT_GT((on.scene->testState().heroMovement.x - start.x) * static_cast<float>(c.edgeSide), 300.0f);

        // The body tumbles with the throw, in its tick pose and between ticks.
        const float tilt = on.scene->testState().heroDeath->fall.tilt;
        ASSERT_LT(tilt, -100.0f);
        on.scene->placeHeroBody();
        EXPECT_FLOAT_EQ(on.scene->testState().hero->tickAngles.x, tilt);
        // At half a tick the drawn angle must be the mean of the previous and the current tilt,
        // which keeps the tumble smooth between ticks.
        on.scene->prepareHero(0.5f, 1.0f);
        EXPECT_FLOAT_EQ(on.scene->testState().hero->angles.x,
                        (on.scene->testState().heroDeath->fall.previousTilt + tilt) * 0.5f);
        // The throw is at most 5 degrees off due east or west, so 300 units sideways give only
        // about 26 units of drift in y.
        EXPECT_NEAR(on.scene->testState().heroMovement.y, start.y, 60.0f);
        EXPECT_LT(on.scene->testState().heroMovement.z, highest) << "then falls";

        // Another death report while falling keeps the throw under way.
        const FallMotion under = on.scene->testState().heroDeath->fall;
        on.scene->handleCombatEvent(on.heroEvent(SessionEventKind::Death));
        EXPECT_EQ(on.scene->testState().heroDeath->fall, under);

        // Respawned, the body stands upright again.
        SessionEvent respawn(SessionEventKind::Respawn, 0, {});
        respawn.respawn.map = static_cast<std::uint8_t>(c.map);
        respawn.respawn.x = kHeroX;
        respawn.respawn.y = kHeroY;
        on.scene->handleCombatEvent(respawn);
        on.scene->placeHeroBody();
        on.scene->prepareHero(0.5f, 1.0f);
        EXPECT_EQ(on.scene->testState().hero->tickAngles.x, 0.0f);
        EXPECT_EQ(on.scene->testState().hero->angles.x, 0.0f);
    }
}

// The order matters on a change of map: the new world has to be in place before the hero is put on
// it, and nothing about the hero may change when the load fails.
TEST(WorldSceneCombat, aRespawnOnAnotherMapLoadsItFirstAndAFailedLoadLeavesTheHeroDead)
{
    // A second, flat map beside the demo map in this program's Data folder.
    testkit::MapFolderSpec field;
    field.folderNumber = mapFolderNumber(1);
    field.mapNumber = 1;
    field.attributes.assign(testkit::kMapCellCount, 0);
    // One height everywhere makes the map flat, and all-zero attributes leave its cells free of
    // marks.
    field.heightBytes.assign(testkit::kMapCellCount, 40);
    field.writeObjects = false;
    testkit::writeMapFolder(demoDataFolder(), field);

    CombatScene on;
    on.addHero(0);
    on.addMonster(kMonster);
    // Starts from a hero who is fully faded out, so the later checks for state 0, fade 1 and alpha
    // 1 prove that the respawn brought the body back.
    on.scene->testState().heroDeathState = 30;
    on.scene->testState().heroFade = 0.0f;
    SessionEvent respawn(SessionEventKind::Respawn, 0, {});
    respawn.respawn.map = 1;
    respawn.respawn.x = 60;
    respawn.respawn.y = 62;
    respawn.respawn.direction = 3;
    on.scene->handleCombatEvent(respawn);
    ASSERT_TRUE(on.scene->testState().world.has_value());
    EXPECT_EQ(on.scene->testState().world->mapNumber, 1);
    EXPECT_EQ(on.scene->testState().characters.find(kMonster), nullptr);
    EXPECT_EQ(on.scene->testState().heroDeathState, 0);
    EXPECT_EQ(on.scene->testState().heroMovement.cellX(), 60);
    EXPECT_EQ(on.scene->testState().heroMovement.cellY(), 62);
    EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.heading, directionToAngle(3));
    // The hero stands at the middle of its cell: cell 60 is x 6050 and cell 62 is y 6250. The
    // height has to come from the newly loaded map.
    EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.z,
                    on.scene->testState().world->heightAt(60.5f * 100.0f, 62.5f * 100.0f));
    EXPECT_FLOAT_EQ(on.scene->testState().heroFade, 1.0f);
    EXPECT_FLOAT_EQ(on.scene->testState().hero->alpha, 1.0f);

    // A map the Data folder lacks: the message box tells, and the hero stays where it died.
    on.scene->testState().heroDeathState = 30;
    on.scene->testState().heroFade = 0.0f;
    // The event is reused with y and direction unchanged. Only x goes to 20, so a cell of 60
    // afterwards shows that the respawn position was not applied, and a fade of 0 that the hero
    // was not revived.
    respawn.respawn.map = 9;
    respawn.respawn.x = 20;
    on.scene->handleCombatEvent(respawn);
    EXPECT_EQ(on.scene->testState().world->mapNumber, 1);
    EXPECT_TRUE(on.scene->testState().messageBox.visible);
    EXPECT_EQ(on.scene->testState().heroMovement.cellX(), 60);
    EXPECT_FLOAT_EQ(on.scene->testState().heroFade, 0.0f);
}

} // namespace
} // namespace zq::test
