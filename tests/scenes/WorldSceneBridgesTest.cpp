// The world scene's effect bridges on the demo map with the recording backend: what the skill effect and joint
// records answer for the hero, for characters and for keys that are gone; the area hit's request; the monsters'
// effect step turning a monster's skill into effects and sounds; the special objects' own passes in a frame.
#include "core/Input.hpp"
#include "net/ActionRequests.hpp"
#include "net/ViewMessages.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "world/Hero.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Each test builds its own BridgeScene, a world scene on a kit that records requests and sounds,
// and calls the records from effectWorld() and jointWorld() directly. Their answers are compared
// with the scene's state, which the tests change through testState() between calls, so an answer
// kept from earlier would show. Characters enter through add(), whose catalog decides whether a
// model belongs to the numbered set. The last three tests drive simulate(), handleInput() and a
// drawn frame instead, and count the effects, sounds or draw items that come out.
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr std::uint16_t kMonster = 300;
constexpr std::uint16_t kPlainModel = 301;
constexpr std::uint16_t kPlayer = 302;
// No test adds a character under this id, so looking it up must fail everywhere.
constexpr std::uint16_t kGone = 4321;
// Differs from the viewport types 53 and 54, so typeInfo cannot pass by giving the type twice.
constexpr std::int32_t kMonsterIndex = 7;

// The hero stands in a known cell of the demo map, and own holds the key the session gives him.
// Members are built in declaration order, so kit must stay above scene and own, which are both
// made from it; it is also destroyed after them.
struct BridgeScene
{
    BridgeScene() : scene(makeScene(kit)), own(kit.session.objectIndex())
    {
        scene->adoptWorld(kit.demoWorld());
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroX, kHeroY,
                                              0.0f);
        // Whatever the setup recorded is dropped here, so a test that counts requests or sounds
        // sees only what it caused itself.
        kit.session.takeRecordedRequests();
        kit.audio.takeRecorded();
    }

    /// A character two cells from the hero; `numbered` gives it a model of the numbered monster set.
    WorldCharacter& add(std::uint16_t id, int kind, int type, bool numbered)
    {
        // The catalog is replaced on every call and captures numbered by value. Characters added
        // by earlier calls keep the model info they were given, which the typeInfo test relies on
        // when it adds three in a row.
        scene->testState().characters.catalog = [numbered](std::int32_t, const ClientInfo&, std::int32_t)
        {
            CharacterModelInfo info;
            // Kind 0 is what makes typeInfo report the monster index. The index is filled in for
            // both kinds, so a plain model answering -1 shows that the kind decides and not a
            // missing index.
            info.kind = numbered ? 0 : 5;
            info.monsterIndex = kMonsterIndex;
            info.path = "Monster/Monster01.bmd";
            info.textureFolder = "Monster/";
            info.scale = 1.0f;
            return info;
        };
        ViewportEntry entry;
        entry.kind = kind;
        entry.id = id;
        entry.type = type;
        // The target equals the position, cell 123, 129 for a hero at 125, 127, so the character
        // has no way to walk when it appears.
        entry.x = entry.targetX = kHeroX - 2;
        entry.y = entry.targetY = kHeroY + 2;
        scene->testState().characters.add(*scene->testState().world, entry, scene->testState().pathFinder,
                                          scene->testState().attributeCopy);
        // This is the scene's own entry and not a copy: what a test changes through the returned
        // reference is what the bridge reads next.
        WorldCharacter* added = scene->testState().characters.find(id);
        EXPECT_NE(added, nullptr);
        return *added;
    }

    // Reads the movement anew on each call, so it follows a later place() and is never a position
    // blended between ticks.
    Vec3 heroAt() const
    {
        return {scene->testState().heroMovement.x, scene->testState().heroMovement.y,
                scene->testState().heroMovement.z};
    }

    SceneKit kit{false};
    std::unique_ptr<WorldScene> scene;
    std::uint16_t own = 0;
};

/// The skill effects of a kind, alive or waiting to start.
std::size_t effectsOfKind(const WorldScene& scene, SkillEffectKind kind)
{
    std::size_t n = 0;
    for (const auto* list : {&scene.testState().skillEffects.active, &scene.testState().skillEffects.pending})
    {
        n += static_cast<std::size_t>(
            std::count_if(list->begin(), list->end(), [kind](const SkillEffect& e) { return e.kind == kind; }));
    }
    return n;
}

TEST(WorldSceneBridges, aKeyThatIsGoneAnswersNoneFalseAndZero)
{
    BridgeScene on;
    const SkillEffectWorld bridge = on.scene->effectWorld();
    EXPECT_FALSE(bridge.position(kGone).has_value());
    EXPECT_FALSE(bridge.bonePoint(kGone, 20, {}).has_value());
    EXPECT_FALSE(bridge.hasBody(kGone));
    EXPECT_FALSE(bridge.busy(kGone));
    EXPECT_EQ(bridge.facing(kGone), 0.0f);
    EXPECT_EQ(bridge.mountHeight(kGone), 0.0f);
    // The pair -1, -1 is also the answer for the hero and for players, so it says that there is no
    // monster type, not that the key is gone.
    EXPECT_EQ(bridge.typeInfo(kGone), (std::pair<std::int32_t, std::int32_t>(-1, -1)));
    // A mask of 0 would be met by any flags at all, so false here can only come from the key
    // having no entry.
    EXPECT_FALSE(bridge.hasStateFlags(kGone, 0));
    // The search covers ten cells around the hero and still finds nobody: the hero himself is not
    // among its answers.
    EXPECT_FALSE(bridge.firstInRadius(on.heroAt(), 1000.0f, 0xFFFF).has_value());

    // The joints see the same character position; their action slot is left to the world step.
    const JointWorld joints = on.scene->jointWorld(bridge);
    EXPECT_FALSE(joints.position(kGone).has_value());
    EXPECT_FALSE(joints.action);
    // A cell is 100 world units wide, so cell 125, 127 is asked for at 12500, 12700.
    EXPECT_EQ(joints.groundHeight(kHeroX * 100.0f, kHeroY * 100.0f),
              on.scene->testState().world->heightAt(kHeroX * 100.0f, kHeroY * 100.0f));
}

// Both records are built once and then used while the monster is added, changed, moved and
// removed. A callable that held a character pointer or a copied answer would fail at one of these
// stages.
TEST(WorldSceneBridges, everyCallableLooksItsKeyUpWhenCalled)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    const SkillEffectWorld bridge = scene.effectWorld();
    const JointWorld joints = scene.jointWorld(bridge);
    EXPECT_FALSE(bridge.position(kMonster).has_value());

    // The record was built before the monster came into view, and still finds it.
    WorldCharacter& monster = on.add(kMonster, kViewportMonster, 53, true);
    monster.movement.heading = 135.0f;
    // Copied as values, because the monster is moved further down and the old place is needed for
    // comparison.
    const Vec3 first{monster.movement.x, monster.movement.y, monster.movement.z};
    EXPECT_EQ(bridge.position(kMonster), first);
    EXPECT_EQ(joints.position(kMonster), first);
    EXPECT_EQ(bridge.facing(kMonster), 135.0f);
    EXPECT_FALSE(bridge.busy(kMonster));
    monster.attackTicks = 3;
    EXPECT_TRUE(bridge.busy(kMonster)) << "an attack under way";
    EXPECT_FALSE(bridge.firstInRadius(first, 50.0f, 0xFFFF).has_value()) << "not drawn yet";
    // Only the radius searches ask for a visible character; position, facing and busy have already
    // answered for this monster while it was not drawn.
    monster.visible = true;
    EXPECT_EQ(bridge.firstInRadius(first, 50.0f, 0xFFFF), kMonster);
    EXPECT_EQ(bridge.inRadius(first, 50.0f, 0xFFFF), std::vector<std::uint16_t>{kMonster});

    // The movement's own position, not one between two ticks.
    monster.movement.x += 250.0f;
    EXPECT_EQ(bridge.position(kMonster)->x, first.x + 250.0f);

    // The monster reference is not used below this point, since its character is gone.
    scene.testState().characters.remove(kMonster);
    EXPECT_FALSE(bridge.position(kMonster).has_value());
    EXPECT_FALSE(joints.position(kMonster).has_value());
    EXPECT_FALSE(bridge.busy(kMonster));
}

// The two candidates differ in everything asked: the stale one stands two cells away with heading
// 10, the hero has heading 225. An answer taken from the character list is therefore seen at once.
TEST(WorldSceneBridges, theHerosKeyIsAnsweredFromTheHeroNotTheCharacterList)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    // A stale character with the hero's key stands elsewhere.
    WorldCharacter& stale = on.add(on.own, kViewportMonster, 53, true);
    stale.movement.heading = 10.0f;
    scene.testState().heroMovement.heading = 225.0f;
    const SkillEffectWorld bridge = scene.effectWorld();

    EXPECT_EQ(bridge.position(on.own), on.heroAt());
    EXPECT_EQ(bridge.facing(on.own), 225.0f);
    EXPECT_TRUE(bridge.hasBody(on.own)) << "even before the body exists";
    // The stale character would answer 53 and 7, so -1, -1 proves that the list was not consulted.
    EXPECT_EQ(bridge.typeInfo(on.own), (std::pair<std::int32_t, std::int32_t>(-1, -1)));
    EXPECT_FALSE(bridge.bonePoint(on.own, 20, {}).has_value()) << "no body during a map load";
    EXPECT_EQ(bridge.mountHeight(on.own), 0.0f);

    // With a body, the bone point follows where the scene's hero stands now, not the body's last step.
    scene.testState().hero = std::make_unique<Hero>(scene.testState().playerModels, 0, on.heroAt(), Vec3{}, 1.0f, 0);
    // The body was made in the old cell. This moves the hero three cells, 300 units, along x,
    // which is more than the 200 units allowed below, so a bone point left near the old place
    // fails the x check.
    scene.testState().heroMovement.place(CharacterMovement::groundOf(*scene.testState().world), kHeroX + 3, kHeroY - 1,
                                         0.0f);
    scene.testState().heroMovement.heading = 225.0f;
    const std::optional<Vec3> bone = bridge.bonePoint(on.own, 0, {});
    ASSERT_TRUE(bone.has_value());
    EXPECT_NEAR(bone->x, scene.testState().heroMovement.x, 200.0f);
    EXPECT_NEAR(bone->y, scene.testState().heroMovement.y, 200.0f);
    // The body was created with zero angles, so a z angle of 225 can only have come from the
    // movement's heading when the bone point was asked for.
    EXPECT_TRUE(scene.testState().hero->hasTickPlacement);
    EXPECT_EQ(scene.testState().hero->tickAngles.z, 225.0f);
}

// The first number is the type from the viewport entry and the second the catalog's monster index.
// The numbered monster gives 53 and 7, the plain model 54 and -1, and the player -1 twice although
// its entry has type 0.
TEST(WorldSceneBridges, typeInfoNamesTheMonsterModelOnlyForTheNumberedSet)
{
    BridgeScene on;
    on.add(kMonster, kViewportMonster, 53, true);
    on.add(kPlainModel, kViewportMonster, 54, false);
    on.add(kPlayer, kViewportPlayer, 0, false);
    const SkillEffectWorld bridge = on.scene->effectWorld();
    using Info = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(bridge.typeInfo(kMonster), Info(53, kMonsterIndex));
    EXPECT_EQ(bridge.typeInfo(kPlainModel), Info(54, -1));
    EXPECT_EQ(bridge.typeInfo(kPlayer), Info(-1, -1));
    // Adding a player gives it a body and adding a monster does not, and bonePoint follows the
    // same division.
    EXPECT_TRUE(bridge.hasBody(kPlayer));
    EXPECT_FALSE(bridge.hasBody(kMonster));
    EXPECT_FALSE(bridge.bonePoint(kMonster, 0, {}).has_value()) << "only bodies have bone points";
    EXPECT_TRUE(bridge.bonePoint(kPlayer, 0, {}).has_value());
}

TEST(WorldSceneBridges, shocksAndStateFlagsBelongToKnownKeys)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    on.add(kMonster, kViewportMonster, 53, true);
    const SkillEffectWorld bridge = scene.effectWorld();

    // A shock for an unknown key must leave no entry behind in the map.
    bridge.startShock(kGone);
    EXPECT_EQ(scene.testState().shockEffects.count(kGone), 0u);
    bridge.startShock(on.own);
    EXPECT_EQ(scene.testState().shockEffects.at(on.own), 35) << "the hero is not in the character list";
    // A shock that has nearly run out is set back to the full 35; it is neither left at 3 nor
    // added to.
    scene.testState().shockEffects[kMonster] = 3;
    bridge.startShock(kMonster);
    EXPECT_EQ(scene.testState().shockEffects.at(kMonster), 35);

    // 0x0022 holds the bits 0x0020 and 0x0002. The mask 0x0021 shares 0x0020 with it but also asks
    // for 0x0001, so it is refused.
    scene.testState().stateEffects[kMonster] = 0x0022;
    EXPECT_TRUE(bridge.hasStateFlags(kMonster, 0x0020));
    EXPECT_TRUE(bridge.hasStateFlags(kMonster, 0x0022));
    EXPECT_FALSE(bridge.hasStateFlags(kMonster, 0x0021)) << "every bit of the mask";
    EXPECT_FALSE(bridge.hasStateFlags(on.own, 0x0020));
    scene.testState().stateEffects[on.own] = 0x0020;
    EXPECT_TRUE(bridge.hasStateFlags(on.own, 0x0020));
}

TEST(WorldSceneBridges, anAreaHitMarksTheTargetsAndSendsThePointsCellAndTheByteItIsHanded)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    on.add(kMonster, kViewportMonster, 53, true);
    on.add(kPlainModel, kViewportMonster, 73, false); // a type that does not spin when hit
    const SkillEffectWorld bridge = scene.effectWorld();
    // The last key has no character to mark, yet it stays in the packet: the expected bytes below
    // are built from this same list.
    const std::vector<std::uint16_t> targets{kMonster, kPlainModel, kGone};

    // World units become cells by dropping the fraction: 12345 / 100 gives 123 and 6789 / 100
    // gives 67. The height is not sent.
    bridge.areaHit(9, {12345.0f, 6789.0f, 300.0f}, 0xA7, targets);
    EXPECT_EQ(scene.testState().characters.find(kMonster)->hitTicks, 10);
    EXPECT_EQ(scene.testState().characters.find(kPlainModel)->hitTicks, 0);
    // Taking the requests also empties the record, so the second hit below can again expect
    // exactly one.
    const auto sent = on.kit.session.takeRecordedRequests();
    ASSERT_EQ(sent.size(), 1u);
    const OutgoingPacket expected = buildCastAreaSkill(9, 123, 67, 0xA7, targets);
    EXPECT_EQ(sent[0].bytes, expected.bytes);
    EXPECT_TRUE(sent[0].encrypt) << "the area hit is enciphered";

    // A skill that does not spin its targets still sends.
    scene.testState().characters.find(kMonster)->hitTicks = 0;
    // 250 / 100 is cut to cell 2, where rounding would give 3.
    bridge.areaHit(3, {100.0f, 250.0f, 0.0f}, 0, {kMonster});
    EXPECT_EQ(scene.testState().characters.find(kMonster)->hitTicks, 0);
    const auto second = on.kit.session.takeRecordedRequests();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].bytes, buildCastAreaSkill(3, 1, 2, 0, std::vector<std::uint16_t>{kMonster}).bytes);
}

TEST(WorldSceneBridges, theMonsterStepTurnsAMonstersSkillIntoEffectsAndSounds)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    on.add(kMonster, kViewportMonster, 53, true);
    // A skill that runs its steps: on its first step a monster of type 53 asks for a ring of stones.
    scene.testState().characters.startSkillAction(kMonster, 3, 1.0f, std::nullopt, 43, std::nullopt);
    ASSERT_EQ(scene.testState().characters.find(kMonster)->effectState.pending.step, 1);
    const auto count = [&scene](SkillEffectKind kind) { return effectsOfKind(scene, kind); };
    // Counted beforehand so that only the shards this skill adds are measured.
    const std::size_t before = count(SkillEffectKind::Shard);

    // The pending step goes from 1 to 2, so the monster's effect step ran once in this time.
    scene.simulate(0.04f);
    EXPECT_EQ(scene.testState().characters.find(kMonster)->effectState.pending.step, 2);
    EXPECT_EQ(count(SkillEffectKind::Shard), before + 16) << "eight explosions, two stone shards each";
    std::size_t explosions = 0;
    for (const auto& request : on.kit.audio.takeRecorded())
    {
        // Other sounds of the tick may be recorded too; only plays of the explosion count.
        if (request.kind == Audio::SoundRequest::Kind::Play && request.path == "Sound/eExplosion.wav")
        {
            ++explosions;
        }
    }
    EXPECT_EQ(explosions, 8u) << "played at the end of the tick";
    // Sounds are gathered in this list during the tick and must be gone once played, or the next
    // tick would play them again.
    EXPECT_TRUE(scene.testState().effectSounds.empty());
}

TEST(WorldSceneBridges, theInputStepThrowsFragmentsFromTheBuildingsPointsOnceAndEmptiesTheLists)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    const auto count = [&scene](SkillEffectKind kind) { return effectsOfKind(scene, kind); };
    // Forty points on a gate's body and forty on a coffin's, as a death or a coffin's first ticks leave them.
    for (int i = 0; i < 40; ++i)
    {
        const Vec3 point = on.heroAt() + Vec3{static_cast<float>(i), 0.0f, 50.0f};
        // The two lists feed different effects: gatePoints become gate pieces and gatePointsKind60
        // coffin pieces, so each is counted by its own kind.
        scene.testState().characters.gatePoints.push(point);
        scene.testState().characters.gatePointsKind60.push(point);
    }
    // The input is empty, so throwing the fragments depends on no key or click.
    scene.handleInput(Input{}, on.kit.frame());
    const std::size_t gatePieces = count(SkillEffectKind::GatePiece);
    const std::size_t coffinPieces = count(SkillEffectKind::CoffinPiece);
    EXPECT_GT(gatePieces, 0u);
    EXPECT_GT(coffinPieces, 0u);
    EXPECT_TRUE(scene.testState().characters.gatePoints.pending().empty());
    EXPECT_TRUE(scene.testState().characters.gatePointsKind60.pending().empty());

    // No simulate() runs between the two calls, so equal counts mean that nothing new was thrown,
    // not that new pieces replaced old ones.
    scene.handleInput(Input{}, on.kit.frame());
    EXPECT_EQ(count(SkillEffectKind::GatePiece), gatePieces) << "each point throws once";
    EXPECT_EQ(count(SkillEffectKind::CoffinPiece), coffinPieces);
}

TEST(WorldSceneBridges, specialObjectsDrawTheirOwnPassesInTheFrame)
{
    BridgeScene on;
    WorldScene& scene = *on.scene;
    const FrameInfo frame = on.kit.frame();
    // Found by its type before that type is overwritten below; afterwards the iterator is the only
    // way back to this object.
    const auto bonfire = std::find_if(scene.testState().world->objects.begin(), scene.testState().world->objects.end(),
                                      [](const WorldObject& o) { return o.type == 52; });
    ASSERT_NE(bonfire, scene.testState().world->objects.end());
    const Texture* chrome = on.kit.body.chromeTexture();
    ASSERT_NE(chrome, nullptr);
    // Each call draws a whole new frame, so a changed type or map shows in the next count. Items
    // wearing the chrome texture stand for the extra pass.
    const auto chromed = [&]
    {
        on.kit.drawFrame(scene, frame);
        const auto& items = on.kit.renderer.items();
        return std::count_if(items.begin(), items.end(),
                             [chrome](const ModelRenderer::Item& item) { return item.draw.texture == chrome; });
    };

    // On the tower map type 19 wears a chrome coat over its plain draw; another type is drawn plainly.
    scene.testState().world->mapNumber = 4;
    bonfire->type = 19;
    EXPECT_GT(chromed(), 0);
    // Map and object stay the same and only the type changes. A count of zero also shows that
    // nothing else in the frame wears chrome and that the items of the last frame are not carried
    // over.
    bonfire->type = 5;
    EXPECT_EQ(chromed(), 0);
}

} // namespace
} // namespace zq::test
