// The monster effects tick on the demo Data's kit monsters and kit player body: who gets a callback, weapon
// lights, the queued particles, the coffin's early points, skill visuals off screen, and the head-turn rules on
// scripted engines.
#include "world/MonsterEffectsTick.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ViewMessages.hpp"
#include "tests/effects/ScriptedEngine.hpp"
#include "tests/world/DemoCharacters.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/CharacterTypes.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

/// What the callback saw of one monster.
struct Handed
{
    std::uint16_t id = 0;
    // Counts are copied out of the tick's output, so a record stays readable after the callback
    // has returned.
    std::size_t particles = 0;
    std::size_t skills = 0;
    std::size_t sounds = 0;
};

// Fixture around one shared set of characters and one dark, flat world. A test adds characters,
// runs a tick, then reads the callbacks from tick(), the sounds and gate points through take(),
// and the light from the world's grid. All of this carries over from tick to tick within a test,
// so drain or clear it before a step whose output is to be measured.
class MonsterEffectsTickTest : public DemoCharactersTest
{
protected:
    MonsterEffectsTickTest()
    {
        // The grids must have their full size before any tick writes light or a test reads a cell.
        world.heights.assign(kMapCells, 0.0f);
        world.currentLight.assign(kMapCells, Vec3{});
    }

    /// A kit monster through the real catalog, or, with a row, any type drawn with the first kit monster.
    WorldCharacter& add(const ViewportEntry& entry, bool visible = true)
    {
        // The character is looked up again by id and dereferenced unchecked, so the entry must be
        // one that add accepts.
        characters.add(world, entry, finder, grid);
        WorldCharacter& character = *characters.find(entry.id);
        character.visible = visible;
        return character;
    }

    // Swaps the catalog for one that returns the same row whatever is asked, adds the monster,
    // then puts the real catalog back. This pairs a type's effect rules with a model the demo data
    // has; a later add() is unaffected.
    WorldCharacter& addAs(std::uint16_t id, int type, const char* path = "Monster/Monster01.bmd", int x = 20)
    {
        CharacterModelInfo row;
        row.kind = 0;
        row.monsterIndex = 0;
        row.path = path;
        // The row is captured by value, so the catalog does not refer to this function's local.
        characters.catalog = [row](int, const ClientInfo&, int) { return row; };
        WorldCharacter& character = add(monster(id, type, x));
        characters.catalog = characterModel;
        return character;
    }

    // Runs one tick and returns one record per callback, in the order the callbacks came; a
    // character that got none is simply absent.
    std::vector<Handed> tick(float clockMs = 1000.0f)
    {
        std::vector<Handed> handed;
        characters.monsterEffectsTick(
            world, clockMs,
            [&](std::uint16_t id, const MonsterTickOutput& out) {
                handed.push_back({id, out.particles.size(), out.skills.size(), out.sounds.size()});
            });
        return handed;
    }

    // Sums the three channels of the cell under a point. The index is row times 256 plus column:
    // (2050, 2150) gives 21 * 256 + 20 = 5396. The point must lie on the map, since the index is
    // not checked.
    float lightAt(Vec3 p) const
    {
        const auto cell =
            static_cast<std::size_t>(static_cast<int>(p.y / 100.0f) * 256 + static_cast<int>(p.x / 100.0f));
        const Vec3 c = world.currentLight[cell];
        return c.x + c.y + c.z;
    }

    // Light from an earlier tick would otherwise still be in the grid and hide whether the next
    // tick added any.
    void clearLight() { world.currentLight.assign(kMapCells, Vec3{}); }
};

TEST_F(MonsterEffectsTickTest, OffScreenMonstersRunOnlyTheirSkillSteps)
{
    WorldCharacter& shown = add(monster(1, 0));
    WorldCharacter& hidden = add(monster(2, 0, 30, 30), false);
    ASSERT_NE(hidden.model, nullptr);
    // Current and previous start out different, so finding them equal after the tick shows that
    // previous was brought up to current.
    hidden.look.current = {10.0f, 5.0f, 0.0f};
    hidden.look.previous = {20.0f, 20.0f, 0.0f};

    std::vector<Handed> handed = tick();
    ASSERT_EQ(handed.size(), 1U) << "no callback for an off-screen monster without a skill step";
    EXPECT_EQ(handed[0].id, 1);
    EXPECT_EQ(hidden.look.previous, hidden.look.current) << "its head is frozen";

    // Skill 3 of type 35 drawn with a kit monster: step 1 off screen still writes its beams and the callback runs.
    WorldCharacter& caster = addAs(3, 35, "Monster/Monster01.bmd", 40);
    // Hidden after being added, so the callback expected below can come only from the skill step.
    caster.visible = false;
    characters.startSkillAction(3, 3, 1.0f, std::nullopt, 50, std::optional<std::uint16_t>(1));
    // The skill has to be waiting at step 1 here, or the tick below would exercise another step.
    ASSERT_EQ(caster.effectState.pending.step, 1);
    // Drops sounds queued so far, so a later take() sees just what follows.
    characters.sounds.take();
    handed = tick();
    // Monsters 1 and 3 are handed over; monster 2 is still hidden with no skill pending.
    ASSERT_EQ(handed.size(), 2U);
    EXPECT_EQ(handed[1].id, 3);
    characters.sounds.take();
    // Skill 50 on a monster model playing its attack runs once as step 15; type 35 writes only on step 1, so
    // hold the model to a standing action to see its eighteen fires.
    caster.effectState.pending.set(50, std::nullopt);
    characters.playMonsterAction(caster, 0);
    handed = tick();
    ASSERT_EQ(handed.size(), 2U);
    EXPECT_EQ(handed[1].skills, 18U);
    EXPECT_EQ(handed[1].particles, 0U) << "no emitters off screen";
    // The sound is queued although the caster is off screen, and it goes through the shared sound
    // list, not the callback.
    EXPECT_EQ(characters.sounds.take(), std::vector<std::string_view>{"Sound/eMeteorite.wav"});
    // Reads a reference taken before two more characters were added, so the test relies on add
    // leaving existing characters in place.
    EXPECT_EQ(shown.id, 1);
}

TEST_F(MonsterEffectsTickTest, WeaponsLightTheGroundUnlessTheCharacterIsHostile)
{
    // A monster without a model: only the weapon lights touch it.
    CharacterModelInfo row;
    // This catalog stays in force until the player part below restores the real one.
    row.kind = 0;
    characters.catalog = [row](int, const ClientInfo&, int) { return row; };
    WorldCharacter& bare = add(monster(1, 7));
    ASSERT_EQ(bare.model, nullptr);
    bare.heldWeapons.right = {12, 0, 0};
    bare.heldWeapons.left = {146, 0, 0};
    const Vec3 at{bare.movement.x, bare.movement.y, bare.movement.z};

    // The expected light is built in a second world with the same addLight calls. Comparing whole
    // grids also catches light that lands in a wrong cell.
    World reference;
    reference.currentLight.assign(kMapCells, Vec3{});
    reference.addLight(at, {0.8f, 0.64f, 0.4f}, 3);
    reference.addLight(at, {0.64f, 0.4f, 0.24f}, 2);
    // No callback comes for a character without a model, yet its weapon lights must still reach
    // the ground.
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(world.currentLight, reference.currentLight);

    for (const std::int32_t level : {6, 7})
    {
        clearLight();
        bare.statusLevel = level;
        tick();
        EXPECT_EQ(lightAt(at), 0.0f) << level;
    }
    // Leaves levels 6 and 7, which put the light out by themselves, so the darkness checked next
    // is down to visibility.
    bare.statusLevel = 3;
    bare.visible = false;
    clearLight();
    tick();
    EXPECT_EQ(lightAt(at), 0.0f) << "off screen";

    // A player's light comes from its body's hands.
    characters.catalog = characterModel;
    ViewportEntry entry = monster(2, 0, 60, 60);
    entry.kind = kViewportPlayer;
    entry.look = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
    WorldCharacter& player = add(entry);
    ASSERT_TRUE(player.body);
    // Item 19 in the body's hand and item 12 in heldWeapons give different lights, so the grid
    // shows which of the two was read.
    player.body->equipment.leftHand = {19, 0, 0};
    player.heldWeapons.right = {12, 0, 0}; // not the body's: no light
    clearLight();
    tick();
    // The bare monster is still hidden and adds nothing, which is why the player's single light
    // can be compared with the whole grid.
    World only;
    only.currentLight.assign(kMapCells, Vec3{});
    only.addLight({player.movement.x, player.movement.y, player.movement.z}, {0.64f, 0.4f, 0.24f}, 2);
    EXPECT_EQ(world.currentLight, only.currentLight);

    EXPECT_EQ(itemLight(12), (ItemLight{{0.8f, 0.64f, 0.4f}, 3}));
    for (const std::int32_t item : {19, 146, 170})
    {
        EXPECT_EQ(itemLight(item), (ItemLight{{0.64f, 0.4f, 0.24f}, 2})) << item;
    }
    // The neighbours 11, 13, 147 and 171 give no light, so the lit items are separate numbers: 146
    // and 170 are not the ends of a range.
    for (const std::int32_t item : {-1, 0, 11, 13, 147, 171})
    {
        EXPECT_FALSE(itemLight(item)) << item;
    }
}

TEST_F(MonsterEffectsTickTest, QueuedParticlesAreHandedOverOnceAndTheCallbackMayBeEmpty)
{
    WorldCharacter& bull = add(monster(1, 0));
    ParticleRequest spark;
    spark.type = ParticleType::GroundSmoke;
    // The two queues get different lengths, 3 and 2, so the count seen by the callback tells which
    // one went into the particles.
    bull.queuedParticles.assign(3, spark);
    bull.queuedParticles2.assign(2, spark);
    std::vector<ParticleRequest> seen;
    characters.monsterEffectsTick(world, 0.0f,
                                  [&](std::uint16_t, const MonsterTickOutput& out)
                                  {
                                      for (const ParticleRequest& p : out.particles)
                                      {
                                          // Filtering by type keeps particles from the monster's
                                          // own emitters out of the count.
                                          if (p.type == ParticleType::GroundSmoke)
                                          {
                                              seen.push_back(p);
                                          }
                                      }
                                  });
    // Three, not five: the second queue does not arrive among these particles, though the tick
    // empties it as well.
    EXPECT_EQ(seen.size(), 3U);
    EXPECT_TRUE(bull.queuedParticles.empty());
    EXPECT_TRUE(bull.queuedParticles2.empty());

    // Without a callback the sounds and lights still arrive.
    WorldCharacter& caster = addAs(2, 35, "Monster/Monster01.bmd", 40);
    caster.effectState.pending.set(50, std::nullopt);
    caster.heldWeapons.right = {12, 0, 0};
    characters.playMonsterAction(caster, 0);
    characters.sounds.take();
    clearLight();
    // An empty callback must skip just the handover; the rest of the tick still has to run.
    characters.monsterEffectsTick(world, 0.0f, {});
    EXPECT_EQ(characters.sounds.take(), std::vector<std::string_view>{"Sound/eMeteorite.wav"});
    EXPECT_GT(lightAt({caster.movement.x, caster.movement.y, 0.0f}), 0.0f);
    // The pending skill moves on even with nobody listening, so it does not repeat its first step
    // on the next tick.
    EXPECT_EQ(caster.effectState.pending.step, 2);
}

TEST_F(MonsterEffectsTickTest, TheStoneCoffinHandsOverItsPointsForTwentyFiveTicks)
{
    WorldCharacter& coffin = add(monster(1, 132));
    ASSERT_EQ(coffin.modelKind(), 60);
    for (int age = 0; age <= 27; ++age)
    {
        // The age is set by hand before each tick, so the result does not depend on how the tick
        // itself advances it.
        coffin.effectState.age = age;
        tick();
        // take() empties the list, so each count covers a single tick.
        const std::size_t points = characters.gatePointsKind60.take().size();
        // The limit is inclusive: age 25 still gives points, age 26 gives none.
        if (age <= 25)
        {
            EXPECT_GT(points, 0U) << age;
        }
        else
        {
            EXPECT_EQ(points, 0U) << age;
        }
    }
    // Kind 60 has its own point list; the general one must stay empty through all 28 ticks.
    EXPECT_TRUE(characters.gatePoints.take().empty());
}

TEST_F(MonsterEffectsTickTest, AWalkingMonsterLooksAtTheHeroAhead)
{
    WorldCharacter& bull = add(monster(1, 0));
    characters.playMonsterAction(bull, 2);
    ASSERT_EQ(bull.animation.current.action, 2);
    ASSERT_EQ(bull.movement.heading, 90.0f);
    const Vec3 at{bull.movement.x, bull.movement.y, bull.movement.z};
    // With this flag set the target is heroPosition; once it is cleared further down, targetId
    // decides.
    bull.look.targetIsHero = true;
    characters.heroPosition = at + Vec3{100.0f, 100.0f, 300.0f}; // 135 degrees: 45 off the heading
    tick();
    EXPECT_NEAR(bull.look.targetYaw, -45.0f, 1e-3f);
    EXPECT_NEAR(bull.look.targetPitch, 50.0f, 1e-3f);
    // The head starts at 0 and covers a fifth of the gap per tick: -45 / 5 = -9.
    EXPECT_NEAR(bull.look.current.x, -9.0f, 1e-3f) << "a fifth of the way";

    // Heading 90 faces along +x, so a hero at -x is 180 degrees off. The target returns to
    // straight ahead instead of stopping at the limit.
    characters.heroPosition = at + Vec3{-100.0f, 0.0f, 0.0f}; // behind
    tick();
    EXPECT_EQ(bull.look.targetYaw, 0.0f);
    EXPECT_EQ(bull.look.targetPitch, 0.0f);

    // By id: another character's position.
    WorldCharacter& other = add(monster(2, 0, 22, 20));
    bull.look.targetIsHero = false;
    bull.look.targetId = other.id;
    tick();
    EXPECT_NEAR(bull.look.targetYaw, 0.0f, 1e-3f) << "straight ahead";
    // Both stand on flat ground, and a target level with the monster's own position gives a
    // negative pitch.
    EXPECT_LT(bull.look.targetPitch, 0.0f) << "down at the other's feet";
}

TEST(LookTest, StandingHeadsTurnAtRandomAndDyingOnesKeepTheirTargets)
{
    LookState look;
    // Nonzero starting values make a reset, or a wrongly kept value, visible.
    look.targetYaw = 30.0f;
    look.targetPitch = 10.0f;
    look.spare = 4.0f;

    // Standing: a draw with five low zero bits, then yaw (next & 127) - 64 and pitch (next % 48) - 16.
    std::mt19937 engine = scriptedEngine({64U, 200U, 100U});
    // 64 has its five low bits clear, so new targets are drawn: 200 & 127 is 72, giving yaw 8, and
    // 100 % 48 is 4, giving pitch -12.
    lookToward(look, 0, {}, 0.0f, {}, engine);
    EXPECT_EQ(look.targetYaw, static_cast<float>((200 & 127) - 64));
    EXPECT_EQ(look.targetPitch, static_cast<float>(100 % 48 - 16));
    // 65 & 31 is 1, so the draw fails and no further numbers are needed.
    engine = scriptedEngine({65U});
    lookToward(look, 0, {}, 0.0f, {}, engine);
    EXPECT_EQ(look.targetYaw, 8.0f) << "unchanged on any other draw";

    // Dying: nothing changes, whatever the target.
    const LookState before = look;
    engine = scriptedEngine({0U, 0U, 0U});
    // At heading 0 a target at -y is straight ahead, so it is the dying action that keeps the head
    // still, not the angle.
    lookToward(look, 6, {}, 0.0f, {{0.0f, -100.0f, 0.0f}, true}, engine);
    EXPECT_EQ(look.targetYaw, before.targetYaw);
    EXPECT_EQ(look.targetPitch, before.targetPitch);
    // A fresh engine with the same script is the reference: zero draws may have been taken, since
    // an extra one would shift later random results.
    EXPECT_TRUE(drewExactly(scriptedEngine({0U, 0U, 0U}), engine, 0));

    // Any other action looks ahead; walking past a target more than 90 degrees off does too.
    for (const std::int32_t action : {1, 2, 3, 5})
    {
        // Starts from yaw 8 and pitch -12, so the zeros below prove that the targets were written.
        // The target at +y is directly behind heading 0.
        LookState other = before;
        lookToward(other, action, {}, 0.0f, {{0.0f, 100.0f, 0.0f}, true}, engine);
        EXPECT_EQ(other.targetYaw, 0.0f) << action;
        EXPECT_EQ(other.targetPitch, 0.0f) << action;
        EXPECT_EQ(other.spare, 0.0f) << action;
    }
    LookState walker;
    lookToward(walker, 2, {0.0f, 0.0f, 0.0f}, 0.0f, {{100.0f, -100.0f, 50.0f}, true}, engine);
    EXPECT_NEAR(walker.targetYaw, -45.0f, 1e-3f) << "45 off the heading";
    // A target 50 units above the position gives level pitch; the bull test's 300 units above gave
    // 50.
    EXPECT_NEAR(walker.targetPitch, 0.0f, 1e-3f);

    // Drift: a living head picks new targets on a one-in-32 draw, a dead one never.
    LookState drift;
    drift.current = {170.0f, 0.0f, 7.0f};
    drift.targetYaw = -170.0f;
    // 1 has a low bit set, so the old target stays and just the turn towards it is tested.
    engine = scriptedEngine({1U});
    lookWobble(drift, true, engine);
    EXPECT_EQ(drift.previous, (Vec3{170.0f, 0.0f, 7.0f}));
    // From 170 to -170 is 20 degrees across 180, and a fifth of that is 4. Going the long way
    // would turn the head back through 0.
    EXPECT_NEAR(drift.current.x, 174.0f, 1e-3f) << "the short way across 180";
    EXPECT_EQ(drift.current.z, 7.0f);
    engine = scriptedEngine({32U, 130U, 40U});
    lookWobble(drift, true, engine);
    // 32 passes the draw; 130 & 127 is 2, giving yaw -62, and 40 & 31 is 8, giving pitch -8. Pitch
    // is masked with 31 here, where a standing head takes it modulo 48.
    EXPECT_EQ(drift.targetYaw, static_cast<float>((130 & 127) - 64));
    EXPECT_EQ(drift.targetPitch, static_cast<float>((40 & 31) - 16));
    const float yaw = drift.targetYaw;
    // The first scripted value, 0, would pass the one-in-32 draw, so an unchanged yaw shows that
    // no draw was made.
    std::mt19937 untouched = scriptedEngine({0U, 0U, 0U});
    lookWobble(drift, false, untouched);
    EXPECT_EQ(drift.targetYaw, yaw);
    EXPECT_TRUE(drewExactly(scriptedEngine({0U, 0U, 0U}), untouched, 0));
}

} // namespace
} // namespace zq::test
