// Combat events and skill events of the world scene on the demo map with the recording backend.
#include "net/ViewMessages.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"

#include <vector>

namespace zq::test
{
namespace
{

constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr std::uint16_t kMonster = 300;

struct CombatScene
{
    CombatScene() : scene(makeScene(kit)), own(kit.session.objectIndex())
    {
        scene->adoptWorld(kit.demoWorld());
        scene->heroMovement.place(CharacterMovement::groundOf(*scene->world), kHeroX, kHeroY, 0.0f);
    }

    void addMonster(std::uint16_t id)
    {
        ViewportEntry entry;
        entry.kind = CharacterMonster;
        entry.id = id;
        entry.type = 1;
        entry.x = entry.targetX = kHeroX - 2;
        entry.y = entry.targetY = kHeroY + 2;
        scene->characters.add(*scene->world, entry, scene->pathFinder, scene->attributeCopy);
    }

    SessionEvent skillOn(std::uint8_t skill, std::uint16_t caster, std::uint16_t target, bool flag) const
    {
        SessionEvent event(SessionEventKind::SkillCast, 0, {});
        event.skillCast = {skill, caster, target, static_cast<std::uint8_t>(flag ? 1 : 0)};
        return event;
    }

    SceneKit kit{false};
    std::unique_ptr<WorldScene> scene;
    std::uint16_t own = 0;
};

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

TEST(WorldSceneCombat, secondDeathDoesNotRestartAndTheHeroFadesAfterTheTimer)
{
    CombatScene on;
    SessionEvent death(SessionEventKind::Death, 0, {});
    death.death.id = on.own;
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->heroDeathState, 1);
    EXPECT_TRUE(on.scene->takeTrayNotice().has_value());
    for (int i = 0; i < 10; ++i)
    {
        on.scene->dyingStep();
    }
    on.scene->handleCombatEvent(death);
    EXPECT_EQ(on.scene->heroDeathState, 11);
    EXPECT_FALSE(on.scene->takeTrayNotice().has_value());
    on.scene->heroFade = 1.0f;
    for (int i = 0; i < 40; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_FLOAT_EQ(on.scene->heroFade, 1.0f);
    for (int i = 0; i < 25; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_GT(on.scene->heroFade, 0.0f);
    EXPECT_LT(on.scene->heroFade, 1.0f);
    for (int i = 0; i < 30; ++i)
    {
        on.scene->dyingStep();
    }
    EXPECT_FLOAT_EQ(on.scene->heroFade, 0.0f);
}

TEST(WorldSceneCombat, respawnOnTheSameMapEmptiesCharactersAndItems)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->groundItems[5] = 1;
    on.scene->heroDeathState = 20;
    SessionEvent respawn(SessionEventKind::Respawn, 0, {});
    respawn.respawn.map = static_cast<std::uint8_t>(on.scene->world->mapNumber);
    respawn.respawn.x = 120;
    respawn.respawn.y = 121;
    on.scene->handleCombatEvent(respawn);
    EXPECT_EQ(on.scene->characters.find(kMonster), nullptr);
    EXPECT_TRUE(on.scene->groundItems.empty());
    EXPECT_EQ(on.scene->heroDeathState, 0);
    EXPECT_EQ(on.scene->heroMovement.cellX(), 120);
    EXPECT_EQ(on.scene->heroMovement.cellY(), 121);
}

TEST(WorldSceneSkillEvents, secondCastDropsThePendingHitAndOthersReAim)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->handleSkillEvent(on.skillOn(3, kMonster, on.own, false));
    on.scene->handleSkillEvent(on.skillOn(1, kMonster, on.own, false));
    ASSERT_EQ(on.scene->pendingHits.size(), 1u);
    EXPECT_EQ(on.scene->pendingHits[0].cast.skill, 1);
    on.scene->handleSkillEvent(on.skillOn(55, kMonster, kMonster, true));
    ASSERT_EQ(on.scene->pendingHits.size(), 1u);
    EXPECT_EQ(on.scene->pendingHits[0].cast.skill, 55);
    EXPECT_EQ(on.scene->pendingHits[0].cast.targetKey, kMonster);
}

TEST(WorldSceneSkillEvents, skill43GivesAVisualAtOnceAndHitEffectsAfterTheDelay)
{
    CombatScene on;
    on.addMonster(kMonster);
    on.scene->handleSkillEvent(on.skillOn(43, on.own, kMonster, true));
    ASSERT_EQ(on.scene->pendingHits.size(), 2u);
    EXPECT_TRUE(on.scene->pendingHits[0].skillVisual);
    EXPECT_FALSE(on.scene->pendingHits[0].hitEffects);
    EXPECT_FALSE(on.scene->pendingHits[1].skillVisual);
    EXPECT_TRUE(on.scene->pendingHits[1].hitEffects);
    on.scene->pendingHitsTick();
    ASSERT_EQ(on.scene->pendingHits.size(), 1u);
    const int delay = on.scene->hitDelaySteps(43, on.own) - 1;
    for (int i = 1; i < delay; ++i)
    {
        on.scene->pendingHitsTick();
    }
    EXPECT_EQ(on.scene->pendingHits.size(), 1u);
    on.scene->pendingHitsTick();
    EXPECT_TRUE(on.scene->pendingHits.empty());
}

TEST(WorldSceneSkillEvents, skill41AtAPointFiresAfterThirteenSteps)
{
    CombatScene on;
    SessionEvent event(SessionEventKind::AreaSkillCast, 0, {});
    event.areaCast = {41, on.own, 100, 100, 0};
    on.scene->handleSkillEvent(event);
    ASSERT_EQ(on.scene->pendingHits.size(), 1u);
    EXPECT_EQ(on.scene->pendingHits[0].delay, 13);
    EXPECT_FLOAT_EQ(on.scene->pendingHits[0].hitFrame, 5.0f);
    for (int i = 0; i < 13; ++i)
    {
        on.scene->pendingHitsTick();
    }
    EXPECT_EQ(on.scene->pendingHits.size(), 1u);
    on.scene->pendingHitsTick();
    EXPECT_TRUE(on.scene->pendingHits.empty());
}

} // namespace
} // namespace zq::test
