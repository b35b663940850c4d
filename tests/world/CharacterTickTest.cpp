// The characters through time and combat orders on the demo Data's kit player body and its kit monsters at the
// catalog's paths: attack and emote orders with their sounds, the ranged hand-over, hits, deaths with fades,
// falls, dust and gate points, idle choices, the town NPC's emotes, spins, and the held items' animations.
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "net/ViewMessages.hpp"
#include "tests/world/DemoCharacters.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zq::test
{
namespace
{

// Elements compare by their text and not by address, so a sound name matches a literal wherever
// either is stored.
bool contains(const std::vector<std::string_view>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Adds shortcuts on top of the base fixture's characters, world, finder and grid. The catalog is
// shared state: useModel() and addKitMonster() both replace it, and the last call decides what a
// later add() finds. Tests that mix the two must mind the order.
class CharacterTickTest : public DemoCharactersTest
{
protected:
    /// A made-up catalog row on the kit player model: category `category`, model kind `kind`. The real catalog
    /// (the default) finds the demo's kit monsters for the types they stand for.
    void useModel(int category, int kind)
    {
        CharacterModelInfo row;
        row.kind = category;
        row.monsterIndex = kind;
        row.path = "Player/Player.bmd";
        // The row is captured by copy, since the catalog goes on using the lambda after this
        // function returns. Every type asked for gets this same row.
        characters.catalog = [row](int, const ClientInfo&, int) { return row; };
    }

    // Starts from a monster entry and overrides what makes it a player. The class byte is the
    // first byte of the look; the tests pass 0x00 and 0x40.
    static ViewportEntry player(std::uint16_t id, std::uint8_t classByte)
    {
        ViewportEntry entry = monster(id, 0);
        entry.kind = kViewportPlayer;
        entry.name = "Someone";
        entry.look = {classByte, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
        return entry;
    }

    // The entry must lead to a character, because the result of find() is dereferenced unchecked.
    // Tests keep the reference while adding more characters, but it must not be used once a tick
    // has removed the character.
    WorldCharacter& add(const ViewportEntry& entry)
    {
        characters.add(world, entry, finder, grid);
        return *characters.find(entry.id);
    }

    /// A monster of a type the demo has a kit monster for, through the real catalog.
    WorldCharacter& addKitMonster(std::uint16_t id, int type, int x = 20, int y = 20)
    {
        // Puts the real catalog back, so a useModel() row set earlier no longer applies from here
        // on.
        characters.catalog = characterModel;
        WorldCharacter& character = add(monster(id, type, x, y));
        // An EXPECT and not an ASSERT, because a fatal GoogleTest assertion cannot be used in a
        // function that returns a value. The null check below then keeps the test from crashing.
        EXPECT_NE(character.model, nullptr) << "no kit monster for type " << type;
        if (character.model != nullptr)
        {
            // Seven actions are numbered 0 to 6. The tests count on the last two: 5 is the hit
            // reaction and 6 the die action.
            EXPECT_EQ(character.model->skeleton.actionCount(), 7U) << type;
        }
        return character;
    }

    // Advances orders, movement and deaths only. Animation frames stand still unless the test also
    // calls animate(), and some tests depend on that.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            characters.tick(world, finder, grid);
        }
    }
};

TEST_F(CharacterTickTest, PlayerOrdersPickBodyActionsAndSounds)
{
    WorldCharacter& man = add(player(1, 0x00));
    characters.handleAction(world, 1, 3, 100);
    EXPECT_EQ(man.body->animation().current.action, 34);
    // The counter starts at 1 on the order itself; 0 means that no attack is running.
    EXPECT_EQ(man.attackTicks, 1);
    EXPECT_EQ(man.attackCount, 1);
    // take() also empties the queue, so each later check hears only the sounds of its own order.
    EXPECT_TRUE(characters.sounds.take().empty()) << "empty hands swing nothing";

    // Order 18 has its own action and sound, and unlike the plain swing above it sounds with empty
    // hands too.
    characters.handleAction(world, 1, 3, 18);
    EXPECT_EQ(man.body->animation().current.action, 92);
    EXPECT_EQ(characters.sounds.take(), std::vector<std::string_view>{"Sound/sKnightDefense.wav"});

    WorldCharacter& lady = add(player(2, 0x40));
    // Both class bytes must end in the same body action for order 126.
    for (WorldCharacter* body : {&man, &lady})
    {
        characters.handleAction(world, body->id, 3, 126);
        EXPECT_EQ(body->body->animation().current.action, 123);
    }

    // Holding a sword the swing is one of the two weapon sounds.
    man.body->equipment.rightHand = {0, 0, 0};
    characters.handleAction(world, 1, 3, 101);
    const std::vector<std::string_view> swing = characters.sounds.take();
    // Stops here if the count is wrong, because the next line reads the first element. Either of
    // the two sounds is accepted.
    ASSERT_EQ(swing.size(), 1U);
    EXPECT_TRUE(swing[0] == "Sound/eSwingWeapon1.wav" || swing[0] == "Sound/eSwingWeapon2.wav") << swing[0];
}

TEST_F(CharacterTickTest, OnlyRangedAttackersHandTheirIdOver)
{
    // The catalog type and the model kind are different numbers: type 29 uses kind 22, and the
    // kind is what makes it a ranged attacker.
    EXPECT_EQ(addKitMonster(1, 29).modelKind(), 22); // shoots
    EXPECT_EQ(addKitMonster(2, 0).modelKind(), 0);   // hits
    WorldCharacter& man = add(player(3, 0x00));

    characters.handleAction(world, 1, 3, 100);
    characters.handleAction(world, 2, 3, 100);
    characters.handleAction(world, 3, 3, 100);
    // The order alone hands nothing over. The id appears with a tick, so a caller has to collect
    // after tick() and not after handleAction().
    EXPECT_TRUE(characters.finishedAttacks.pending().empty());
    ticks(1);
    // One tick is enough for the shooting monster, although no animate() call has moved its
    // frames.
    EXPECT_EQ(characters.finishedAttacks.take(), std::vector<std::uint16_t>{1});
    // Twenty more ticks go past the limit of 15, so an attack that was going to hand over its id
    // late would have done so by now.
    ticks(20);
    EXPECT_TRUE(characters.finishedAttacks.take().empty()) << "melee monsters and a player's swing hand nothing over";
    EXPECT_EQ(man.attackTicks, 0) << "the player's attack ended after at most 15 ticks";
}

TEST_F(CharacterTickTest, APlayersIdIsHandedOverWhenAShotEnds)
{
    WorldCharacter& archer = add(player(1, 0x00));
    // Item 128 in the left hand turns the same order 100 into a shot. The body then plays one of
    // the actions 46 to 49 instead of 34.
    archer.body->equipment.leftHand = {128, 0, 0};
    characters.handleAction(world, 1, 3, 100);
    const std::int32_t shot = archer.body->animation().current.action;
    EXPECT_TRUE(shot >= 46 && shot <= 49) << shot;
    EXPECT_EQ(characters.sounds.take(), std::vector<std::string_view>{"Sound/eBow.wav"});
    std::mt19937 engine(1);
    int handedAt = 0;
    for (int tick = 1; tick <= 20; ++tick)
    {
        // The world ticks first and the animation follows, the same order as in the scripted field
        // at the end. Unlike ticks() alone, this lets the shot's frames advance.
        ticks(1);
        characters.animate(0.04f, engine);
        const std::vector<std::uint16_t>& ids = characters.finishedAttacks.take();
        if (!ids.empty())
        {
            EXPECT_EQ(ids, std::vector<std::uint16_t>{1});
            EXPECT_EQ(handedAt, 0) << "only once";
            // Remembers the tick of the hand-over; the check just before it fails if an id turns
            // up a second time.
            handedAt = tick;
        }
    }
    EXPECT_GT(handedAt, 0);
    // The attack counter ends a shot at 15 at the latest, so the hand-over may come earlier
    // through the animation but not later.
    EXPECT_LE(handedAt, 15);
}

TEST_F(CharacterTickTest, AnAttackWhoseSwingNeverReachesItsHitEndsWhenItsCounterReaches15)
{
    // Without animate() the bodies stay at frame 0: only the counter, 1 at the start, ends the attacks.
    WorldCharacter& man = add(player(1, 0x00));
    WorldCharacter& archer = add(player(2, 0x00));
    archer.body->equipment.leftHand = {128, 0, 0};
    characters.handleAction(world, 1, 3, 100);
    characters.handleAction(world, 2, 3, 100);
    // The counter goes from 1 to 14 in thirteen ticks and both attacks still run. The fourteenth
    // tick brings it to 15, which ends them and sets it back to 0.
    ticks(13);
    EXPECT_EQ(man.attackTicks, 14);
    EXPECT_EQ(archer.attackTicks, 14);
    EXPECT_TRUE(characters.finishedAttacks.take().empty());
    ticks(1);
    EXPECT_EQ(man.attackTicks, 0);
    EXPECT_EQ(archer.attackTicks, 0);
    // Both attacks end on the same tick, yet only the archer's id is listed, because a plain swing
    // hands nothing over.
    EXPECT_EQ(characters.finishedAttacks.take(), std::vector<std::uint16_t>{2}) << "the shot ends with the counter";
}

TEST_F(CharacterTickTest, HitsOfZeroOnlyStoreTheValue)
{
    WorldCharacter& bull = addKitMonster(1, 0);
    // Kept to show that a hit of 0 leaves the running action alone, while the hit of 25 below
    // switches to the reaction, action 5.
    const std::int32_t before = bull.animation.current.action;
    characters.onHit(1, 0, true);
    EXPECT_EQ(bull.lastHitValue, 0);
    EXPECT_EQ(bull.animation.current.action, before);
    EXPECT_TRUE(characters.sounds.pending().empty());

    characters.onHit(1, 25, true);
    EXPECT_EQ(bull.lastHitValue, 25);
    EXPECT_EQ(bull.animation.current.action, 5);

    WorldCharacter& gate = addKitMonster(2, 131);
    EXPECT_EQ(gate.modelKind(), 61);
    // Drops what the first monster's hit queued, so the sound found below can only come from the
    // gate.
    characters.sounds.take();
    characters.onHit(2, 25, true);
    EXPECT_TRUE(contains(characters.sounds.take(), "Sound/eHitGate.wav"));
    // The draws may give no spark at all, so a single hit has only an upper bound.
    EXPECT_LE(gate.queuedParticles.size(), 5U);

    // Each hit of the statue throws up to five sparks 200 to 249 above it, about half of them.
    for (int i = 1; i < 20; ++i)
    {
        // With the hit above this makes twenty hits of up to five sparks, 100 chances in all.
        // About 50 are expected, and the bounds of 20 and 80 leave room for the draws.
        characters.onHit(2, 25, true);
    }
    EXPECT_GT(gate.queuedParticles.size(), 20U);
    EXPECT_LT(gate.queuedParticles.size(), 80U);
    for (const ParticleRequest& spark : gate.queuedParticles)
    {
        EXPECT_EQ(spark.type, ParticleType::GroundSmoke);
        // Sparks spread along x and z only and keep the y of the body.
        EXPECT_FLOAT_EQ(spark.position.y, gate.movement.y);
        EXPECT_GE(spark.position.z - gate.movement.z, 200.0f);
        EXPECT_LT(spark.position.z - gate.movement.z, 250.0f);
        // The x offset is a whole number from -64 to 63, so its distance stays below 65.
        EXPECT_LT(std::abs(spark.position.x - gate.movement.x), 65.0f);
    }
}

TEST_F(CharacterTickTest, DyingFadesSinksAndIsRemovedAtFadeTwo)
{
    struct Case
    {
        int type;
        int kind;
        int map;
        // Follows from the rate: fade has to reach 2, which takes 2 / 0.02 = 100 ticks or 2 / 0.05
        // = 40.
        int removalTicks; // the tick fade reaches 2 (float sums may need one more)
    };
    // The rows separate the two causes of the quick fade: kind 32 on an ordinary map, then kind 0
    // on map 7. The first row has neither and fades slowly.
    for (const Case c : {Case{0, 0, 0, 100}, Case{150, 32, 0, 40}, Case{0, 0, 7, 40}})
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " map " << c.map);
        // Empties the field so that id 1 can be used again in each case.
        characters.clear();
        world.mapNumber = c.map;
        WorldCharacter& dying = addKitMonster(1, c.type);
        ASSERT_EQ(dying.modelKind(), c.kind);
        // With false the death effect waits; the loop below sees it start at tick 14. Other tests
        // pass true to have it at once.
        characters.startDeath(1, false, &world);
        const float rate = c.kind == 32 || c.map == 7 ? 0.05f : 0.02f;
        int removedAt = 0;
        // The limit of 120 lies above the latest allowed removal at 101, so a body that never goes
        // away ends the loop and fails the range check.
        for (int tick = 1; tick <= 120 && removedAt == 0; ++tick)
        {
            // Both values are read before the tick, because the checks below compare the state on
            // either side of it.
            const float sinkBefore = dying.sink;
            const bool deathEffectBefore = dying.deathEffectStarted;
            ticks(1);
            // This must come before any use of `dying` after the tick: once the character is
            // removed, the reference is no longer valid.
            if (characters.find(1) == nullptr)
            {
                removedAt = tick;
                break;
            }
            // The fade is a running float sum, so it is compared with a tolerance.
            EXPECT_NEAR(dying.fade, rate * static_cast<float>(tick), 1e-4f);
            EXPECT_EQ(dying.deathEffectStarted, tick >= 14) << tick; // dying counts from 1
            // True only on the tick that starts the effect, which must also switch the body to the
            // die action.
            if (!deathEffectBefore && dying.deathEffectStarted)
            {
                EXPECT_EQ(dying.animation.current.action, 6);
            }
            // The body stays level until the fade reaches 1 and then sinks by 0.4 a tick. At 0.02
            // a tick that begins near tick 50.
            EXPECT_FLOAT_EQ(dying.sink, dying.fade >= 1.0f ? sinkBefore + 0.4f : 0.0f);
            // Opacity falls only in the second half of the fade: at 0.8 it is still 1, at 1.5 it
            // is 0.5, and at 2 it reaches 0.
            EXPECT_FLOAT_EQ(dying.targetAlpha, dying.fade >= 1.0f ? std::max(0.0f, 2.0f - dying.fade) : 1.0f);
        }
        EXPECT_GE(removedAt, c.removalTicks);
        EXPECT_LE(removedAt, c.removalTicks + 1);
    }
}

TEST_F(CharacterTickTest, TheDeathEffectStartsOnce)
{
    addKitMonster(1, 0);
    characters.startDeath(1, true, nullptr);
    // A second order for a body that is already dying must not restart the effect. The 20 ticks
    // that follow also pass tick 14, where a delayed effect would start.
    characters.startDeath(1, true, nullptr);
    ticks(20);
    const std::vector<std::string_view> heard = characters.sounds.take();
    // Counts this one sound and ignores any others, so only a repeated effect fails here.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string_view("Sound/mBullDie.wav")), 1);
}

TEST_F(CharacterTickTest, CastleDeathsOnEdgeCellsFallInAnArc)
{
    world.attributes.cells.assign(65536, 0);
    // Cells are stored in rows of 256, so this marks the cell (20, 20), where addKitMonster()
    // places its monsters by default.
    world.attributes.cells[20 * 256 + 20] = 0x20;
    // The marked cell is the same both times; only the map number differs, so map 0 shows that the
    // flag alone does not cause a fall.
    for (const int map : {11, 0})
    {
        SCOPED_TRACE(map);
        characters.clear();
        world.mapNumber = map;
        WorldCharacter& falling = addKitMonster(1, 0);
        characters.startDeath(1, false, &world);
        EXPECT_EQ(falling.fall.valid, map == 11);
        if (map == 11)
        {
            // The fall sets a heading, which must be kept within one full turn.
            EXPECT_GE(falling.movement.heading, 0.0f);
            EXPECT_LT(falling.movement.heading, 360.0f);
            // Copied before the tick, as the reference shows the moved position afterwards.
            const float x = falling.movement.x;
            const float y = falling.movement.y;
            ticks(1);
            // Either coordinate is enough, because a fall along one axis leaves the other as it
            // was.
            EXPECT_TRUE(falling.movement.x != x || falling.movement.y != y);
            EXPECT_TRUE(falling.deathEffectStarted) << "a falling body starts its effect at once";
        }
    }
}

TEST_F(CharacterTickTest, DustDeathsVanishWithDebris)
{
    characters.catalog = characterModel; // type 14: a skeleton body on the player skeleton
    EXPECT_EQ(add(monster(1, 14)).category(), 3);
    characters.startDeath(1, true, nullptr);
    // The debris is queued by startDeath() itself, before any tick has run.
    const std::vector<CharacterEffectEntry> debris = characters.deathEffects.take();
    ASSERT_EQ(debris.size(), 1U);
    EXPECT_EQ(debris[0].kind, DebrisKind::Bones);
    EXPECT_TRUE(contains(characters.sounds.take(), "Sound/mBone2.wav"));
    // A dust death skips the fade: a single tick removes the body, where other deaths take 40
    // ticks or more.
    ticks(1);
    EXPECT_EQ(characters.find(1), nullptr);
}

TEST_F(CharacterTickTest, TheEndOfTheDieActionBurstsOnce)
{
    struct Case
    {
        int type;
        int kind;
        // An empty value means that the die action ends without queuing a burst.
        std::optional<DebrisKind> burst;
    };
    // 15 bursts as ice and is gone, 0 leaves two points at its head bone for blood, 7 has no burst.
    for (const Case c : {Case{22, 15, DebrisKind::Ice}, Case{0, 0, DebrisKind::Blood}, Case{11, 7, std::nullopt}})
    {
        SCOPED_TRACE(c.kind);
        characters.clear();
        // Empties the burst queue as well, so that a burst left from the case before cannot be
        // counted here.
        characters.deathEffects.take();
        WorldCharacter& dying = addKitMonster(1, c.type);
        ASSERT_EQ(dying.modelKind(), c.kind);
        // With true the die action plays at once, which the check on action 6 confirms before any
        // time passes.
        characters.startDeath(1, true, nullptr);
        ASSERT_EQ(dying.animation.current.action, 6);
        std::mt19937 engine(1);
        for (int i = 0; i < 3; ++i)
        {
            // Three steps of 1.0 carry the die action past its end. No tick runs, so the body
            // cannot be removed while the reference is in use.
            characters.animate(1.0f, engine);
        }
        EXPECT_TRUE(dying.deathEffectDone);
        const std::vector<CharacterEffectEntry> bursts = characters.deathEffects.take();
        // Exactly one burst or none: a second one queued by a later step would fail, and the size
        // has to hold before the first element is read.
        ASSERT_EQ(bursts.size(), c.burst ? 1U : 0U);
        if (!c.burst)
        {
            continue;
        }
        EXPECT_EQ(bursts[0].kind, *c.burst);
        // The ice burst sets the fade straight to 2, the value at which a tick removes a body. For
        // blood it is still 0, since only ticks advance it.
        EXPECT_EQ(dying.fade, *c.burst == DebrisKind::Ice ? 2.0f : 0.0f);
        const Vec3 origin{dying.movement.x, dying.movement.y, dying.movement.z};
        if (*c.burst == DebrisKind::Ice)
        {
            // Ice carries no points, so the first one keeps its default value.
            EXPECT_EQ(bursts[0].firstPoint, Vec3{});
        }
        else
        {
            EXPECT_FALSE(bursts[0].firstPoint == origin) << "carried by the head bone";
            // Blood needs two different points; equal ones would give it no direction.
            EXPECT_FALSE(bursts[0].firstPoint == bursts[0].secondPoint);
        }
    }
}

TEST_F(CharacterTickTest, SkillOrdersMarkThePendingEffectAndLookAtTheTarget)
{
    WorldCharacter& caster = addKitMonster(1, 47);
    ASSERT_EQ(caster.modelKind(), 35);
    // No character with id 4 has been added: the order stores the target id as it is given, both
    // for the effect and for the look.
    characters.startSkillAction(1, 0, 1.0f, 90.0f, 12, std::uint16_t{4});
    EXPECT_EQ(caster.effectState.pending.step, 1);
    EXPECT_EQ(caster.effectState.pending.skill, 12);
    EXPECT_EQ(caster.effectState.pending.target, std::optional<std::uint16_t>{4});
    EXPECT_EQ(caster.look.targetId, std::optional<std::uint16_t>{4});
    EXPECT_FALSE(caster.look.targetIsHero);
    EXPECT_FLOAT_EQ(caster.movement.heading, 90.0f);
    // Kind 35 is one of the ranged kinds, so the skill order also starts the attack counter at 1.
    EXPECT_EQ(caster.attackTicks, 1) << "kind 35 shoots its skills";

    // A plain attack keeps the skill number but forgets the target.
    caster.effectState.pending.step = 0;
    characters.handleAction(world, 1, 3, 100);
    // The step was set to 0 just above, so a 1 here can only come from the new order.
    EXPECT_EQ(caster.effectState.pending.step, 1);
    EXPECT_EQ(caster.effectState.pending.skill, 12);
    EXPECT_FALSE(caster.effectState.pending.target);
    EXPECT_FALSE(caster.look.targetId);

    CharacterModelInfo gate;
    gate.kind = 0;
    // Two gate kinds and a neighbour that is none. The expected offset also gives the expected
    // answer of isGateMonster(): above 0 means a gate.
    for (const auto& [kind, offset] : {std::pair{60, 120.0f}, std::pair{61, 60.0f}, std::pair{59, 0.0f}})
    {
        gate.monsterIndex = kind;
        EXPECT_EQ(isGateMonster(gate), offset > 0.0f) << kind;
        EXPECT_EQ(gateMonsterOffset(gate), offset) << kind;
    }
    // The same number 60 in category 1 is no gate, because the index names a monster model only in
    // category 0.
    gate.kind = 1;
    gate.monsterIndex = 60;
    EXPECT_FALSE(isGateMonster(gate));
    EXPECT_EQ(gateMonsterOffset(gate), 0.0f);
}

TEST_F(CharacterTickTest, GateMonstersLeaveTheirBoneVertexPoints)
{
    world.mapNumber = 12;
    // The reference is kept for its model's mesh, whose triangle and vertex counts give the
    // expected number of points.
    const WorldCharacter& statueBody = addKitMonster(1, 131);
    EXPECT_EQ(statueBody.modelKind(), 61);
    EXPECT_EQ(addKitMonster(2, 132).modelKind(), 60);
    ASSERT_NE(statueBody.model, nullptr);
    const BmdMesh& mesh = statueBody.model->bmd.meshes.front();
    // Both deaths start at once and leave their points in startDeath(), before any tick.
    characters.startDeath(1, true, nullptr);
    characters.startDeath(2, true, nullptr);
    // A gate does not fade over time: it stands at 2 immediately, and the single tick at the end
    // removes it.
    EXPECT_FLOAT_EQ(characters.find(1)->fade, 2.0f);
    EXPECT_TRUE(contains(characters.sounds.take(), "Sound/eHitGate2.wav"));
    // The two kinds fill separate queues: kind 61 this one and kind 60 the next.
    const std::vector<Vec3> statue = characters.gatePoints.take();
    const std::vector<Vec3> gate = characters.gatePointsKind60.take();
    // The kit post's two-sided faces: three points a triangle, shared corners repeated.
    ASSERT_EQ(statue.size(), 3 * mesh.triangles.size());
    ASSERT_EQ(gate.size(), statue.size());
    for (std::size_t i = 0; i < statue.size(); ++i)
    {
        // Both monsters stand on the same cell, so their points differ only by the gate offsets:
        // 120 - 60 = 60 along y, and nothing along x.
        EXPECT_NEAR(gate[i].y - statue[i].y, 60.0f, 1e-3f) << "gate offsets 120 and 60";
        EXPECT_NEAR(gate[i].x, statue[i].x, 1e-3f);
    }
    // Exact float comparison is good enough here, because a corner shared by several triangles
    // goes through the same arithmetic each time and gives the same bits.
    std::set<std::tuple<float, float, float>> distinct;
    for (const Vec3& p : statue)
    {
        distinct.insert({p.x, p.y, p.z});
    }
    // As many distinct points as the mesh has vertices means that no corner was missed and none
    // was moved apart.
    EXPECT_EQ(distinct.size(), mesh.vertices.size()) << "the post's eight corners";
    ticks(1);
    EXPECT_TRUE(characters.characters.empty());
}

TEST_F(CharacterTickTest, IdleChoicesByType)
{
    struct Case
    {
        int type;
        // The exact set of actions that may show up: one too few fails as well as one too many.
        std::set<int> expected;
    };
    for (const Case& c : {Case{231, {0, 1}}, Case{251, {0, 1, 2}}, Case{254, {0, 1, 2}}, Case{5, {0, 1}}})
    {
        SCOPED_TRACE(c.type);
        characters.clear();
        if (c.type == 5)
        {
            // Type 5 gets a made-up category 1 row. The other types take the real catalog, which
            // addKitMonster() puts back.
            useModel(1, 0); // any other NPC
        }
        WorldCharacter& npc = c.type == 5 ? add(monster(1, c.type)) : addKitMonster(1, c.type);
        ASSERT_EQ(npc.category(), 1);
        std::set<int> seen;
        std::mt19937 engine(3);
        // With 400 rounds it is very unlikely that a possible choice never comes up, and the fixed
        // seed makes the outcome repeatable.
        for (int i = 0; i < 400; ++i)
        {
            // From a walk (2) nothing is chosen, so every round starts standing.
            npc.animation.reset(0);
            // The step is long on purpose, so that each round gets to the point where a new idle
            // action is chosen.
            characters.animate(5.0f, engine);
            seen.insert(npc.animation.current.action);
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(CharacterTickTest, TownNpcEmotesAndAsksForSpeech)
{
    world.mapNumber = 0;
    characters.catalog = characterModel; // a skeleton body on the player skeleton
    WorldCharacter& npc = add(monster(1, 236));
    ASSERT_EQ(npc.category(), 3);
    // animate() is not given the world, so the map number is set on the characters as well.
    characters.mapNumber = 0;
    std::mt19937 engine(5);
    std::set<int> actions;
    for (int i = 0; i < 300; ++i)
    {
        // An emote from the previous round is still playing. One long step must end it, and that
        // round is not recorded as a choice.
        if (npc.animation.current.action != 1)
        {
            // Any emote that ends goes back to 1.
            characters.animate(10.0f, engine);
            EXPECT_EQ(npc.animation.current.action, 1);
            continue;
        }
        characters.animate(10.0f, engine);
        // Records only choices made while standing in action 1, including the choice to stay
        // there.
        actions.insert(npc.animation.current.action);
    }
    // Standing on must be possible and at least one emote has to turn up, or the speech checks
    // would have nothing behind them.
    EXPECT_TRUE(actions.count(1) == 1 && actions.size() > 1);
    const std::vector<SpeechRequest> speech = characters.speechRequests.take();
    // Without a request the loop below would check nothing and pass.
    ASSERT_FALSE(speech.empty());
    for (const SpeechRequest& request : speech)
    {
        EXPECT_EQ(request.id, 1);
        // Map 0 has five texts, 700 to 704.
        EXPECT_GE(request.textId, 700);
        EXPECT_LT(request.textId, 705);
    }
}

TEST_F(CharacterTickTest, SkeletonBodiesStandAfterEveryActionButAWalk)
{
    // The made-up row has category 3, so this body uses the player skeleton and its action
    // numbers, which run far beyond the seven of the kit monsters.
    useModel(3, 0); // a skeleton body on the player skeleton, not the town NPC
    WorldCharacter& bones = add(monster(1, 14));
    ASSERT_EQ(bones.category(), 3);
    // Set by hand, because the expected action after an attack is whatever this field holds.
    bones.standAction = 1;
    std::mt19937 engine(7);
    struct Case
    {
        int action;
        int after;
    };
    // An attack, the hit reaction and an emote end in the stand action; walks and runs keep looping.
    for (const Case c : {Case{40, 1}, Case{130, 1}, Case{5, 1}, Case{15, 15}, Case{25, 25}})
    {
        SCOPED_TRACE(c.action);
        // Stops if the action cannot be played, since the body would then already stand in its old
        // action and the check below would mean nothing.
        ASSERT_TRUE(characters.playMonsterAction(bones, c.action));
        // A step of 10 goes well past the end of any of these actions. The looping ones have to
        // stay in the action they started with.
        characters.animate(10.0f, engine);
        EXPECT_EQ(bones.animation.current.action, c.after);
    }
}

TEST_F(CharacterTickTest, OnlySpinSkillsSpinSpinningTypes)
{
    useModel(0, 0);
    WorldCharacter& spinner = add(monster(1, 5));
    // Type 73 belongs to the set that spinsOnHit() refuses, while type 5 does not.
    WorldCharacter& steady = add(monster(2, 73));
    const std::uint16_t ids[] = {1, 2};
    // Skill 7 is no spin skill, so even the type that can spin stays still. Skill 8 starts ten
    // ticks of spin for it and none for the other.
    characters.markHit(ids, 7);
    EXPECT_EQ(spinner.hitTicks, 0);
    characters.markHit(ids, 8);
    EXPECT_EQ(spinner.hitTicks, 10);
    EXPECT_EQ(steady.hitTicks, 0);
}

TEST_F(CharacterTickTest, HeldItemsFollowTheBodyActionWithoutResetOnChange)
{
    HeldWeapons held;
    held.right = {66, 0, 0};
    held.left = {69, 0, 0};
    // The body is in action 35 at speed 20, and 0.04 of time passes. The right item moves 20 *
    // 0.04 = 0.8 frames; the left one moves 0.56, a rate of 14, so the two hands do not share one
    // speed.
    held.tick(models, 35, 20.0f, 0.04f);
    EXPECT_EQ(held.rightAnimation.current.action, 2);
    EXPECT_NEAR(held.rightAnimation.current.frame, 0.8f, 1e-4f);
    EXPECT_NEAR(held.leftAnimation.current.frame, 0.56f, 1e-4f);
    held.tick(models, 0, 20.0f, 0.04f);
    // The right item's action follows the body: 2 for body action 35 and 1 for body action 0.
    EXPECT_EQ(held.rightAnimation.current.action, 1);

    // A new item keeps the running animation.
    const float frame = held.leftAnimation.current.frame;
    held.left = {166, 0, 0};
    // No time passes in this tick, so a frame other than the saved one could only come from a
    // reset caused by the new item.
    held.tick(models, 0, 20.0f, 0.0f);
    EXPECT_FLOAT_EQ(held.leftAnimation.current.frame, frame);

    held.tick(models, 47, 20.0f, 0.0f);
    EXPECT_EQ(held.rightAnimation.current.action, 0) << "bow actions use action 0 at the body speed";
}

TEST_F(CharacterTickTest, HeldItemsDrawOnTheirHandBones)
{
    HeldWeapons held;
    held.right = {69, 7, 0};
    held.left = {0, 0, 0};
    // Fifty bones, so valid indices are 0 to 49. Bone 33 is moved by 10 along x to set it apart
    // from the rest.
    std::vector<Matrix3x4> pose(50);
    pose[33].at(0, 3) = 10.0f;
    const HeldWeaponsContext context{1.2f, {100.0f, 200.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, false};

    // Starts a new frame and empties the sprites first, so the returned item count and the sprites
    // belong to this one call.
    const auto drawAt = [&](float timeMs, std::vector<Sprite>& sprites)
    {
        g.renderer->beginFrame();
        sprites.clear();
        held.draw(*g.renderer, *g.body, models, pose, context, 0.5f, timeMs, 1, &sprites, 7);
        return g.renderer->items().size();
    };

    std::vector<Sprite> first;
    std::vector<Sprite> second;
    const std::size_t bothHands = drawAt(1000.0f, first);
    EXPECT_GT(bothHands, 0U);
    ASSERT_FALSE(first.empty()) << "item 69 glows along its head";
    // The sparkles depend on the 40 ms window the time falls in: 1000 / 40 is 25 and 1039 / 40 is
    // still 25 when rounded down, while 1040 would begin the next.
    drawAt(1039.0f, second);
    ASSERT_EQ(first.size(), second.size()) << "one 40 ms window, one key: the same sparkles";
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].position, second[i].position);
        EXPECT_EQ(first[i].r, second[i].r);
        EXPECT_EQ(first[i].size, second[i].size);
    }

    // A bone beyond the skeleton shows no item and no sprites.
    held.rightBone = 50;
    std::vector<Sprite> beyond;
    const std::size_t leftOnly = drawAt(1000.0f, beyond);
    // Index 50 is one past the last bone. The right item drops out with its sprites and the left
    // one is still drawn, so the count falls without reaching 0.
    EXPECT_LT(leftOnly, bothHands);
    EXPECT_TRUE(beyond.empty());
    held.left = {};
    // With the left hand empty as well, nothing is left to draw.
    EXPECT_EQ(drawAt(1000.0f, beyond), 0U);

    // Quivers are never drawn in monster hands.
    held.rightBone = 33;
    // The bone is valid again, so the count of 0 comes from the item type and not from the
    // skeleton.
    for (const int quiver : {135, 143})
    {
        held.right = {quiver, 0, 0};
        EXPECT_EQ(drawAt(1000.0f, beyond), 0U) << quiver;
        EXPECT_TRUE(beyond.empty());
    }
}

// Twenty kit monsters on the demo map's open field take scripted orders for 500 ticks.
struct RunResult
{
    // Mixes position, action and id of each character after each tick, in list order. A difference
    // at any tick carries on to the end, so equal values mean equal runs for practical purposes.
    std::uint64_t checksum = 0;
    // Turns false on any failure in the test so far, including one from the run before.
    bool ok = true;
};

TEST_F(CharacterTickTest, AScriptedFieldOfMonstersRunsTheSameTwiceAndEndsSettled)
{
    // The same cells go to the path finder through `grid` and to the world's attributes, so that
    // both describe one map.
    grid = demodata::demoMapAttributes();
    world.attributes.cells = grid;
    constexpr int kMonsters = 20;
    constexpr int kTicks = 500;
    // No move is ordered after tick 400, which leaves 99 ticks for everyone to arrive before the
    // final position checks.
    constexpr int kLastMove = 400;
    // Ids 16 to 20 are killed at tick 300. At a fade of 0.02 they are gone after about 100 ticks,
    // well before the end, and 15 characters remain.
    constexpr std::uint16_t kFirstDead = 16;

    const auto run = [&]()
    {
        RunResult result;
        characters.clear();
        // Three separate generators, all seeded anew in each run. The script has its own, so draws
        // made by the characters or the animation do not shift the sequence the orders are read
        // from.
        characters.rng.seed(99);
        std::mt19937 script(1234);
        std::mt19937 animation(77);
        // Two rows of ten with gaps between the monsters: i = 13 stands at 170 + 2 * 3 = 176 and
        // 100 + 5 * 1 = 105.
        for (int i = 0; i < kMonsters; ++i)
        {
            // Odd ids (type 29, kind 22) shoot, even ids (type 0, kind 0) hit.
            addKitMonster(static_cast<std::uint16_t>(i + 1), i % 2 == 0 ? 29 : 0, 170 + 2 * (i % 10),
                          100 + 5 * (i / 10));
        }
        // Indexed by id, which starts at 1, so entry 0 stays unused and one more is needed.
        std::vector<int> rangedAttacks(kMonsters + 1, 0);
        std::vector<int> handedOver(kMonsters + 1, 0);
        for (int tick = 0; tick < kTicks; ++tick)
        {
            // Ten ticks between orders give a shooter time to hand its id over before the next
            // order; otherwise the two counts below could drift apart.
            if (tick % 10 == 0)
            {
                for (int i = 0; i < kMonsters; ++i)
                {
                    const auto id = static_cast<std::uint16_t>(i + 1);
                    WorldCharacter* character = characters.find(id);
                    // Removed, dying and walking characters take no order, and no number is drawn
                    // for them. A run that goes another way therefore also gets other orders,
                    // which makes the checksum more sensitive.
                    if (character == nullptr || character->dying > 0 || character->movement.following)
                    {
                        continue;
                    }
                    const std::uint32_t order = script() % 4U;
                    // The four values are move, attack, hit and nothing. After the last move tick,
                    // 0 does nothing either.
                    if (order == 0 && tick <= kLastMove)
                    {
                        // A cell at most two steps from the monster's starting place: the draw
                        // gives 0 to 4, less 2. Monster i = 3 begins at 176 and is sent to 174 to
                        // 178.
                        character->targetX = 170 + 2 * (i % 10) + static_cast<int>(script() % 5U) - 2;
                        character->targetY = 100 + 5 * (i / 10) + static_cast<int>(script() % 5U) - 2;
                    }
                    else if (order == 1)
                    {
                        characters.handleAction(world, id, static_cast<int>(script() % 8U), 100);
                        if (i % 2 == 0)
                        {
                            rangedAttacks[id] += 1;
                        }
                    }
                    else if (order == 2)
                    {
                        // A value from 0 to 49, so hits of zero are part of the script too. The
                        // two draws may be evaluated in either order, so checksums should be
                        // compared within one build and not with a stored number.
                        characters.onHit(id, static_cast<int>(script() % 50U), (script() & 1U) != 0);
                    }
                }
            }
            if (tick == 300)
            {
                for (std::uint16_t id = kFirstDead; id <= kMonsters; ++id)
                {
                    // Runs after the orders of tick 300, so the dying ones may get a last order
                    // there and are skipped from tick 310 on.
                    characters.startDeath(id, false, &world);
                }
            }
            characters.tick(world, finder, grid);
            characters.animate(0.04f, animation);
            // Collected after every tick, counting each time an id is handed over.
            for (const std::uint16_t id : characters.finishedAttacks.take())
            {
                handedOver.at(id) += 1;
            }
            // Nobody reads the sounds and effects here; taking them keeps the queues from growing
            // over 500 ticks.
            characters.sounds.take();
            characters.deathEffects.take();
            for (const auto& character : characters.characters)
            {
                const CharacterMovement& m = character->movement;
                // Positions are rounded to eighths before they are mixed in. Converting to
                // unsigned and letting the sums wrap is well defined, even for a negative value.
                const std::uint64_t mixed = static_cast<std::uint64_t>(std::lround(m.x * 8.0f)) * 31U +
                                            static_cast<std::uint64_t>(std::lround(m.y * 8.0f)) * 17U +
                                            static_cast<std::uint64_t>(character->animation.current.action) * 7U +
                                            character->id;
                // Multiplying before adding makes the result depend on the order of ticks and
                // characters, not just on their sum.
                result.checksum = result.checksum * 1099511628211ULL + mixed;
            }
        }

        EXPECT_EQ(characters.characters.size(), static_cast<std::size_t>(kFirstDead - 1)) << "the dead are gone";
        for (const auto& character : characters.characters)
        {
            const CharacterMovement& m = character->movement;
            EXPECT_FALSE(m.following) << character->id;
            EXPECT_EQ(m.cellX(), character->targetX) << character->id;
            // Everyone still alive must have come to rest on the cell it was last sent to.
            EXPECT_EQ(m.cellY(), character->targetY) << character->id;
        }
        for (int id = 1; id <= kMonsters; ++id)
        {
            // Each shot hands its id over exactly once. For even ids both counts must be 0, since
            // they are the melee monsters and their attacks are not counted.
            EXPECT_EQ(handedOver[static_cast<std::size_t>(id)], rangedAttacks[static_cast<std::size_t>(id)]) << id;
        }
        int totalRanged = 0;
        for (const int count : rangedAttacks)
        {
            totalRanged += count;
        }
        // Guards against a script that orders hardly any shots, where the comparison above would
        // hold without showing much.
        EXPECT_GT(totalRanged, 20) << "the script gives the shooters work";
        result.ok = !::testing::Test::HasFailure();
        return result;
    };

    const RunResult first = run();
    // The second run uses the same fixture, so it also shows that clear() and the fresh seeds
    // leave nothing of the first run behind.
    const RunResult second = run();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.checksum, second.checksum);
}

} // namespace
} // namespace zq::test
