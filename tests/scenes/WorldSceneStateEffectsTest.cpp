// The world scene's state effects on the demo map: the table and the character list, the visuals each new bit
// starts and each dropped bit stops, refreshes, the hero's entry across a map load, the marker anchors and the
// town visuals (footsteps and bubbles). Sounds and particles are read back from the recording kit.
#include "scenes/world/StateEffects.hpp"
#include "tests/scenes/SkillSceneFixture.hpp"

#include <algorithm>
#include <cmath>

namespace zq::test
{
namespace
{

// These keys are the ones the tests pass to addStateEffect and look up in the effect table and the
// character list. kAbsent starts with no character behind it, so bits can be stored for a key that
// is out of view.
constexpr std::uint16_t kPlayer = 40;
constexpr std::uint16_t kMonster = 41;
constexpr std::uint16_t kAbsent = 42;
constexpr std::string_view kSkullSound = "Sound/eBloodAttack.wav";

/// Joints of a kind and subtype owned by a key, active or pending.
std::size_t ownedJoints(const WorldScene& scene, JointKind kind, int subtype, std::uint16_t owner)
{
    // The count runs over both joint lists, because a joint that was just started may still wait
    // in pending; counting active alone could report 0 right after an add.
    std::size_t count = 0;
    for (const auto* list : {&scene.testState().joints.active, &scene.testState().joints.pending})
    {
        count += static_cast<std::size_t>(std::count_if(list->begin(), list->end(),
                                                        [&](const Joint& joint) {
                                                            // ownerKey is compared only together with hasOwner,
                                                            // so an ownerless joint whose key field happens to
                                                            // hold the same number is not counted.
                                                            return joint.kind == kind && joint.subtype == subtype &&
                                                                   joint.hasOwner && joint.ownerKey == owner;
                                                        }));
    }
    return count;
}

std::size_t effectCount(const WorldScene& scene)
{
    // Skill effects are counted for the whole scene, without an owner. Callers therefore compare
    // two counts taken around one call instead of expecting a fixed number.
    return scene.testState().skillEffects.active.size() + scene.testState().skillEffects.pending.size();
}

std::vector<StatusMarkerKind> markerKinds(const WorldScene& scene, std::uint16_t key)
{
    // The kinds are sorted so that a comparison does not depend on the order in which markers were
    // added. Duplicates stay in the result, so a marker started twice for one key makes the
    // comparison fail.
    std::vector<StatusMarkerKind> kinds;
    for (const StatusMarker& marker : scene.testState().statusMarkers.markers)
    {
        if (marker.key == key)
        {
            kinds.push_back(marker.kind);
        }
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

std::size_t playedCount(SceneKit& kit, std::string_view path)
{
    // Taking the recorded sounds empties the recorder, so a call counts what was requested since
    // the last one. Two calls around a repeated add give 1 and then 0 when the repeat is silent.
    const auto sounds = kit.audio.takeRecorded();
    return static_cast<std::size_t>(std::count_if(sounds.begin(), sounds.end(),
                                                  [path](const Audio::SoundRequest& sound) {
                                                      return sound.kind == Audio::SoundRequest::Kind::Play &&
                                                             sound.path == path;
                                                  }));
}

/// A player with a body of kind 0 beside the hero.
WorldCharacter& addPlayer(SkillScene& s, std::uint16_t id)
{
    // The player stands two cells along x from the hero. The body is built at the position the
    // movement already holds, and it is needed because an add also writes the bits to
    // body->stateEffects.
    WorldCharacter& player = s.addCharacter(id, CharacterPlayer, kHeroCellX + 2, kHeroCellY, "Friend");
    player.body = std::make_unique<Hero>(s.scene->testState().playerModels, 0,
                                         Vec3{player.movement.x, player.movement.y, player.movement.z}, Vec3{},
                                         playerScale(0), 0);
    return player;
}

TEST(StateEffects, stateNumbersMapToTheirFlagsAndOthersToNone)
{
    // Each pair is a state number and the flag it must give. The last five pairs give 0: numbers
    // with no flag inside the range, the one just past 55, a negative one and one too large for a
    // byte.
    const std::vector<std::pair<int, std::uint16_t>> cases{
        {1, 0x0001},  {7, 0x0002}, {28, 0x0004}, {27, 0x0008}, {48, 0x0010}, {51, 0x0020}, {55, 0x0040},
        {16, 0x0100}, {0, 0},      {2, 0},       {56, 0},      {-1, 0},      {300, 0}};
    for (const auto& [number, flag] : cases)
    {
        EXPECT_EQ(stateEffectFlag(number), flag) << "state " << number;
    }
}

TEST(StateEffects, anAddOutOfViewKeepsTheBitsAndStartsOnlyTheVisualsOfLaterNewBits)
{
    SkillScene s;
    // 0x0048 is 0x0040 (the skull) plus 0x0008 (the orbiting joints). The table takes the bits
    // although no character has this key, but no marker, joint or sound may start.
    s.scene->addStateEffect(kAbsent, 0x0048);
    EXPECT_EQ(s.scene->testState().stateEffects.at(kAbsent), 0x0048);
    EXPECT_TRUE(s.scene->testState().statusMarkers.markers.empty());
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kAbsent), 0u);
    EXPECT_EQ(playedCount(s.kit, kSkullSound), 0u);

    // In view now: bits it already had start nothing, a new bit starts its own visual only.
    WorldCharacter& player = addPlayer(s, kAbsent);
    // 0x0040 is already in the table from the add out of view, so it does not count as new and the
    // skull stays away even though the character is here now.
    s.scene->addStateEffect(kAbsent, 0x0040);
    EXPECT_TRUE(s.scene->testState().statusMarkers.markers.empty());
    // 0x0080 is not in the table yet, so its flame marker starts. The older 0x0008 bit is not
    // caught up on, which is why the joint count below stays 0.
    s.scene->addStateEffect(kAbsent, 0x0080);
    EXPECT_EQ(markerKinds(*s.scene, kAbsent), std::vector<StatusMarkerKind>{StatusMarkerKind::Flame});
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kAbsent), 0u);
    // The new bit is joined to the old ones: 0x0048 | 0x0080 = 0x00C8. The character and its body
    // receive this whole value, including the bits stored before the character existed.
    EXPECT_EQ(s.scene->testState().stateEffects.at(kAbsent), 0x00C8);
    EXPECT_EQ(player.stateEffects, 0x00C8) << "the character list follows the table";
    EXPECT_EQ(player.body->stateEffects, 0x00C8);
}

TEST(StateEffects, eachNewBitStartsItsVisualOnce)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    s.addCharacter(kMonster, CharacterMonster, kHeroCellX - 2, kHeroCellY);

    // 0x0148 combines 0x0100 (soul barrier), 0x0040 (skull) and 0x0008 (orbiting joints), so one
    // call has to start three separate visuals.
    s.scene->addStateEffect(kPlayer, 0x0148);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 5u) << "the orbiting joints";
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitSoulBarrier, kPlayer), 5u) << "the soul barrier";
    EXPECT_EQ(markerKinds(*s.scene, kPlayer), std::vector<StatusMarkerKind>{StatusMarkerKind::Skull});
    // This also empties the recorder, so the same check after the second add sees nothing but that
    // add's own sounds.
    EXPECT_EQ(playedCount(s.kit, kSkullSound), 1u);

    // Adding the same bits again starts nothing more.
    s.scene->addStateEffect(kPlayer, 0x0148);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 5u);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitSoulBarrier, kPlayer), 5u);
    EXPECT_EQ(playedCount(s.kit, kSkullSound), 0u);

    // The attack aura goes on players only.
    const std::size_t before = effectCount(*s.scene);
    // The aura is a skill effect, not a joint or a marker, so it shows in the scene-wide count.
    // The monster's add leaves that count alone and the player's raises it by one.
    s.scene->addStateEffect(kMonster, 0x0010);
    EXPECT_EQ(effectCount(*s.scene), before);
    s.scene->addStateEffect(kPlayer, 0x0010);
    EXPECT_EQ(effectCount(*s.scene), before + 1);
}

TEST(StateEffects, removingDropsTheBitsAndTheirVisualsEvenWithoutAnEntry)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    // 0x01C8 is 0x0100, 0x0080, 0x0040 and 0x0008 together. Taking 0x0048 away leaves 0x0180, so
    // the skull and the orbiting joints go while the flame and the barrier stay.
    s.scene->addStateEffect(kPlayer, 0x01C8);
    s.scene->removeStateEffect(kPlayer, 0x0048);
    EXPECT_EQ(s.scene->testState().stateEffects.at(kPlayer), 0x0180);
    EXPECT_EQ(markerKinds(*s.scene, kPlayer), std::vector<StatusMarkerKind>{StatusMarkerKind::Flame});
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 0u);
    EXPECT_EQ(s.scene->testState().characters.find(kPlayer)->stateEffects, 0x0180);

    // The table lost its entry (the character went out of view and came back), the barrier is still there.
    s.scene->testState().stateEffects.erase(kPlayer);
    // The barrier joints are found by their owner key, so erasing the table entry does not touch
    // them. This makes sure there is something left for the removal to stop.
    ASSERT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitSoulBarrier, kPlayer), 5u);
    // The removal has to stop the visuals of the bits it is given. If it compared them with the
    // table first, it would find no entry here and leave the five joints orbiting for good.
    s.scene->removeStateEffect(kPlayer, 0x0100);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitSoulBarrier, kPlayer), 0u);
    EXPECT_FALSE(s.scene->testState().stateEffects.contains(kPlayer)) << "no entry is made by a removal";

    // An unknown state number maps to no flag, and removing no flag changes nothing.
    s.scene->addStateEffect(kPlayer, 0x0080);
    // stateEffectFlag(99) is 0, so the mask clears no bit and stops no marker; 0x0080 and its
    // flame remain.
    s.scene->removeStateEffect(kPlayer, stateEffectFlag(99));
    EXPECT_EQ(s.scene->testState().stateEffects.at(kPlayer), 0x0080);
    EXPECT_EQ(markerKinds(*s.scene, kPlayer), std::vector<StatusMarkerKind>{StatusMarkerKind::Flame});
}

TEST(StateEffects, aRefreshReplaysTheSkullTheIceAndTheBarrierButNotTheOrbits)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    // A refresh of a bit the character does not have yet works like an add: it stores the bit,
    // shows the marker and plays the sound.
    s.scene->refreshStateEffect(kPlayer, 0x0040);
    ASSERT_EQ(s.scene->testState().statusMarkers.markers.size(), 1u);
    EXPECT_EQ(playedCount(s.kit, kSkullSound), 1u);

    // The timer is moved by hand so that its return to kLifetime shows the refresh restarted the
    // marker. The list size of 1 shows that it was reused and not doubled.
    s.scene->testState().statusMarkers.markers[0].timer = 500;
    s.scene->refreshStateEffect(kPlayer, 0x0040);
    ASSERT_EQ(s.scene->testState().statusMarkers.markers.size(), 1u);
    EXPECT_EQ(s.scene->testState().statusMarkers.markers[0].timer, StatusMarkers::kLifetime) << "the skull shows again";
    EXPECT_EQ(playedCount(s.kit, kSkullSound), 1u) << "and its sound plays again";

    s.scene->refreshStateEffect(kPlayer, 0x0020);
    // The first ice refresh sets the base count. The second must raise it, although the bit is
    // already set, because the crystals are started again and not merely kept.
    const std::size_t iced = effectCount(*s.scene);
    EXPECT_GT(iced, 0u);
    s.scene->refreshStateEffect(kPlayer, 0x0020);
    EXPECT_GT(effectCount(*s.scene), iced) << "the crystals show again";

    s.scene->refreshStateEffect(kPlayer, 0x0100);
    // The joints are removed behind the table's back while the bit 0x0100 stays set. The barrier
    // can then come back only through the replay, not because the bit looks new.
    s.scene->testState().joints.remove(JointKind::Orbit, OrbitSoulBarrier, kPlayer);
    s.scene->refreshStateEffect(kPlayer, 0x0100);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitSoulBarrier, kPlayer), 5u) << "the barrier starts again";

    s.scene->refreshStateEffect(kPlayer, 0x0008);
    // The same setup with 0x0008 gives the opposite result: the bit is known and this visual is
    // not replayed, so the removed joints stay away.
    s.scene->testState().joints.remove(JointKind::Orbit, OrbitStateFlag, kPlayer);
    s.scene->refreshStateEffect(kPlayer, 0x0008);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 0u)
        << "only 0x100, 0x20 and 0x40 replay";
    // Refreshing collects the bits like adding does: 0x0040 | 0x0020 | 0x0100 | 0x0008 = 0x0168.
    EXPECT_EQ(s.scene->testState().stateEffects.at(kPlayer), 0x0168);
}

TEST(StateEffects, aSyncDropsTheMissingBitsThenAddsTheSet)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    s.scene->addStateEffect(kPlayer, 0x0048);
    // Going from 0x0048 to 0x0088 drops 0x0040 with its skull, keeps 0x0008 and adds 0x0080 with
    // its flame. Unlike an add, the result is exactly the set that was passed.
    s.scene->syncStateEffects(kPlayer, 0x0088);
    EXPECT_EQ(s.scene->testState().stateEffects.at(kPlayer), 0x0088);
    EXPECT_EQ(markerKinds(*s.scene, kPlayer), std::vector<StatusMarkerKind>{StatusMarkerKind::Flame});
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 5u) << "a kept bit keeps its joints";

    // Syncing to 0 stops every visual left but keeps the key in the table with the value 0, so
    // at() still finds it.
    s.scene->syncStateEffects(kPlayer, 0);
    EXPECT_EQ(s.scene->testState().stateEffects.at(kPlayer), 0) << "the entry stays, empty";
    EXPECT_TRUE(s.scene->testState().statusMarkers.markers.empty());
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kPlayer), 0u);
}

TEST(StateEffects, theHerosEffectsSurviveAMapLoadAndOthersDoNot)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    s.scene->addStateEffect(kOwnIndex, 0x0008);
    s.scene->addStateEffect(kPlayer, 0x0040);
    // This entry has no character and no visual, so it checks that the map load clears the table
    // itself and not just the keys found in the character list.
    s.scene->addStateEffect(kAbsent, 0x0002);
    ASSERT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kOwnIndex), 5u);

    ASSERT_TRUE(s.scene->loadMap(0));
    // One entry remains, the hero's. Its count of 5 joints below also shows that the rebuild does
    // not add a second set to an old one.
    EXPECT_EQ(s.scene->testState().stateEffects.size(), 1u);
    EXPECT_EQ(s.scene->testState().stateEffects.at(kOwnIndex), 0x0008);
    EXPECT_EQ(ownedJoints(*s.scene, JointKind::Orbit, OrbitStateFlag, kOwnIndex), 5u)
        << "the hero's visuals are built again for the map";
    EXPECT_TRUE(s.scene->testState().statusMarkers.markers.empty());

    // The entry is written straight into the table, without addStateEffect, so that
    // clearStateEffects is checked on its own, apart from the map load.
    s.scene->testState().stateEffects[kPlayer] = 0x0040;
    s.scene->clearStateEffects();
    EXPECT_EQ(s.scene->testState().stateEffects.size(), 1u);
    EXPECT_TRUE(s.scene->testState().stateEffects.contains(kOwnIndex));
}

TEST(StateEffects, markersHangOverTheLivingOnly)
{
    // The hero gets body kind 2 and the other player kind 0, so the height factors below come from
    // each one's own playerScale. The monster's comes from its modelInfo.scale.
    SkillScene s(2);
    WorldCharacter& player = addPlayer(s, kPlayer);
    WorldCharacter& monster = s.addCharacter(kMonster, CharacterMonster, kHeroCellX - 2, kHeroCellY);
    monster.modelInfo.scale = 1.7f;

    // At a blend factor of 1.0 the anchor lies at the current movement position, so it can be
    // compared directly with heroMovement.
    const auto hero = s.scene->markerPoint(kOwnIndex, 1.0f);
    ASSERT_TRUE(hero.has_value());
    EXPECT_FLOAT_EQ(hero->heightFactor, playerScale(2));
    EXPECT_FLOAT_EQ(hero->position.x, s.scene->testState().heroMovement.x);
    EXPECT_FLOAT_EQ(s.scene->markerPoint(kPlayer, 1.0f)->heightFactor, playerScale(0));
    EXPECT_FLOAT_EQ(s.scene->markerPoint(kMonster, 1.0f)->heightFactor, 1.7f);
    EXPECT_FALSE(s.scene->markerPoint(kAbsent, 1.0f).has_value());

    // Death is kept in two places: dying for characters in the list and heroDeathState for the
    // hero. Either one takes the anchor away.
    player.dying = 1;
    EXPECT_FALSE(s.scene->markerPoint(kPlayer, 1.0f).has_value());
    s.scene->testState().heroDeathState = 1;
    EXPECT_FALSE(s.scene->markerPoint(kOwnIndex, 1.0f).has_value());
    // The death state goes back to 0 before the body is dropped, so the empty result below can
    // come only from the absent body.
    s.scene->testState().heroDeathState = 0;
    s.scene->testState().hero.reset();
    EXPECT_FALSE(s.scene->markerPoint(kOwnIndex, 1.0f).has_value());
}

TEST(StateEffects, theStateStepDropsAMarkerWhoseCharacterLeft)
{
    SkillScene s;
    addPlayer(s, kPlayer);
    s.scene->addStateEffect(kPlayer, 0x0040);
    // The character is still in the list during this step, so the marker has to survive it. The
    // drawing check below depends on that.
    s.scene->stateEffectsTick(1000.0f);
    EXPECT_EQ(s.scene->testState().statusMarkers.markers.size(), 1u);
    // The frame draws the three skulls over the character, from the anchor at the frame's blend factor.
    ASSERT_NE(s.scene->testState().statusMarkers.skull, nullptr);
    // Sprites from earlier are thrown away, so the loop below counts only what prepareStateEffects
    // adds.
    s.scene->testState().sprites.clear();
    s.scene->prepareStateEffects(0.5f, 1020.0f);
    const Vec3 over = s.scene->testState().characters.find(kPlayer)->movement.positionAt(0.5f);
    std::size_t skulls = 0;
    for (const Sprite& sprite : s.scene->testState().sprites)
    {
        if (sprite.texture == s.scene->testState().statusMarkers.skull)
        {
            ++skulls;
            // Just the horizontal distance is checked, with room for the spread of the three
            // skulls; their height above the character is left open.
            EXPECT_LT(std::hypot(sprite.position.x - over.x, sprite.position.y - over.y), 200.0f);
        }
    }
    EXPECT_GE(skulls, 3u) << "three skulls (the demo's sparks may share their picture)";
    // Removing the character leaves the marker behind at first. It is the next state step that
    // notices the key is gone and drops it.
    s.scene->testState().characters.remove(kPlayer);
    s.scene->stateEffectsTick(1040.0f);
    EXPECT_TRUE(s.scene->testState().statusMarkers.markers.empty());
}

TEST(TownVisuals, footstepsNeedTheHerosBody)
{
    SkillScene s;
    // Action 15 puts the hero in the walking animation. The step sound depends on how far the
    // animation has moved, so the body is ticked before each townVisualsTick.
    s.scene->testState().hero->startAction(15);
    bool stepped = false;
    for (int i = 0; i < 60 && !stepped; ++i)
    {
        s.scene->testState().hero->tick(WorldScene::kTickSeconds, s.scene->testState().engine);
        s.scene->townVisualsTick();
        // The recorder is emptied on each round, so when the loop ends no step sound is left over
        // to spoil the silence check further down.
        const auto sounds = s.kit.audio.takeRecorded();
        stepped = std::any_of(sounds.begin(), sounds.end(),
                              [](const Audio::SoundRequest& sound) { return sound.path.starts_with("Sound/pWalk"); });
    }
    EXPECT_TRUE(stepped) << "a walking hero steps";

    s.scene->testState().hero.reset();
    // Without a body the same number of ticks, 60, must pass without any sound and without
    // touching the empty hero pointer.
    for (int i = 0; i < 60; ++i)
    {
        s.scene->townVisualsTick();
    }
    EXPECT_TRUE(s.kit.audio.takeRecorded().empty());
}

TEST(TownVisuals, theDeadBubbleOnTheUnderwaterMapOnly)
{
    for (const int map : {0, 7})
    {
        // Each map gets a scene of its own, so no particle from map 0 can be counted on map 7.
        SkillScene s(0, map);
        WorldCharacter& drowned = s.addCharacter(kMonster, CharacterMonster, kHeroCellX - 2, kHeroCellY);
        drowned.dying = 3;
        // The height offset lowers the point the bubbles rise from: the expected base below is the
        // character's z less 500.
        drowned.modelInfo.heightOffset = 500.0f;
        s.scene->testState().heroDeathState = 1;
        s.scene->testState().hero.reset(); // no footsteps in the way
        s.scene->townVisualsTick();
        const std::vector<Particle>& bubbles = s.scene->testState().particles.particles();
        if (map != 7)
        {
            EXPECT_TRUE(bubbles.empty());
            continue;
        }
        // One tick gives four bubbles for each of the two dead: indices 0 to 3 belong to the hero
        // and 4 to 7 to the drowned character.
        ASSERT_EQ(bubbles.size(), 8u);
        for (std::size_t i = 0; i < bubbles.size(); ++i)
        {
            const Particle& bubble = bubbles[i];
            const bool overHero = i < 4;
            const Vec3 base = overHero ? Vec3{s.scene->testState().heroMovement.x, s.scene->testState().heroMovement.y,
                                              s.scene->testState().heroMovement.z}
                                       : Vec3{drowned.movement.x, drowned.movement.y, drowned.movement.z - 500.0f};
            EXPECT_EQ(bubble.type, 15);
            // The bubbles are scattered at random, so ranges are checked: 64 below to 63 above the
            // base in x and y, and 1 below to 300 above it in z.
            EXPECT_GE(bubble.position.x, base.x - 64.0f);
            EXPECT_LE(bubble.position.x, base.x + 63.0f);
            EXPECT_GE(bubble.position.y, base.y - 64.0f);
            EXPECT_LE(bubble.position.y, base.y + 63.0f);
            EXPECT_GE(bubble.position.z, base.z - 1.0f) << "bubble " << i;
            EXPECT_LE(bubble.position.z, base.z + 300.0f) << "bubble " << i;
        }
    }
}

} // namespace
} // namespace zq::test
