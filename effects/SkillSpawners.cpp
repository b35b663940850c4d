// The small spawners beside the skill table: bow shots and their arrow models, item-shaped effects, the
// event ring, dungeon stones, the joint callbacks, hand beams, the ring blast, the snowball and the ring band
// quads.
#include "data/GameData.hpp"
#include "data/ItemModels.hpp"
#include "effects/EffectGeometry.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/ItemGlow.hpp"
#include "world/StanceRules.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

using namespace skillrules;

namespace
{

constexpr std::int32_t kFirstBow = 128; // group 4 holds the bows and crossbows
constexpr std::int32_t kLastBow = 159;

/// The first bow-table row of a group-4 item; null without game data or outside the group.
const CustomBow* bowRow(std::int32_t type, const GameData* data)
{
    // The group check comes before the subtraction below, so the unsigned index cannot wrap for a
    // negative or smaller item number. Item 130, for example, looks for index 2, and the index
    // stays within 0 to 31.
    if (data == nullptr || type < kFirstBow || type > kLastBow)
        return nullptr;
    const auto index = static_cast<std::uint32_t>(type - kFirstBow);
    // With several rows for one index the first in table order wins, so reordering the table can
    // change the result.
    for (const CustomBow& row : data->clientInfo.customBows)
        if (row.index == index)
            return &row;
    return nullptr;
}

/// The arrow of a row: its number + 1, or none for a number past the last arrow model, so that no number of the
/// table becomes a kind outside the list.
ArrowKind rowArrow(const CustomBow& row)
{
    // Kinds are stored one above the table's number, because 0 + 1 must skip None. The largest
    // number accepted is therefore the one that becomes Netherwing itself.
    constexpr auto kLastNumber = static_cast<std::uint32_t>(ArrowKind::Netherwing) - 1;
    return row.extraValue <= kLastNumber ? static_cast<ArrowKind>(row.extraValue + 1) : ArrowKind::None;
}

} // namespace

// The table is asked per hand: a bow row counts only for the left item, a crossbow row only for
// the right one. A row in the wrong hand is passed over and the fixed lists below decide. A
// matching row ends the search even when its number is out of range, so the result is then None
// and not the fixed arrow.
ArrowKind arrowModelIndex(std::int32_t rightItem, std::int32_t leftItem, const GameData* data)
{
    if (const CustomBow* row = bowRow(leftItem, data); row != nullptr && !row->isCrossbow)
        return rowArrow(*row);
    if (const CustomBow* row = bowRow(rightItem, data); row != nullptr && row->isCrossbow)
        return rowArrow(*row);
    // The right hand is tried before the left, so right item 139 with left item 128 gives Laser,
    // not Plain.
    switch (rightItem)
    {
    case 136:
    case 137:
        return ArrowKind::Steel;
    case 138:
        return ArrowKind::Saw;
    case 139:
        return ArrowKind::Laser;
    case 140:
        return ArrowKind::Thunder;
    case 141:
        return ArrowKind::Wing;
    case 142:
        return ArrowKind::Bomb;
    case 144:
    case 146:
        return ArrowKind::Double;
    default:
        break;
    }
    switch (leftItem)
    {
    case 128:
    case 129:
    case 131:
    case 132:
    case 133:
        return ArrowKind::Plain;
    case 130:
        return ArrowKind::Vee;
    case 134:
        return ArrowKind::Nature;
    case 145:
        return ArrowKind::FlareBolt;
    default:
        return ArrowKind::None;
    }
}

// A caster that is not found ends the call before any sound, arrow or change of castSerial. The
// arrows start at the caster's own position and take its facing as their base heading.
void SkillEffects::spawnArrowShot(const SkillCast& cast, std::int32_t spread, const SkillEffectWorld& world)
{
    const std::optional<Vec3> from = characterAt(world, cast.casterKey);
    if (!from)
        return;
    const float heading = facingOf(world, cast.casterKey);
    const ArrowKind arrow = arrowModelIndex(cast.rightItem, cast.leftItem, world.gameData);
    if (arrow != ArrowKind::None)
    {
        sound(world, isCrossbow(cast.rightItem, world.gameData) ? "Sound/eCrossbow.wav" : "Sound/eBow.wav");
        static constexpr std::array<float, 1> kSingle{0.0f};
        static constexpr std::array<float, 3> kFan{0.0f, 15.0f, -15.0f};
        // Only spread 1 picks the fan: a heading of 90 gives arrows at 90, 105 and 75. Any other
        // spread value fires a single arrow.
        const std::span<const float> offsets = spread == 1 ? std::span<const float>(kFan) : kSingle;
        // The conditional binds last, so this reads as (spread or piercing skill) ? 1 : 0. Any
        // spread other than 0 makes its arrows piercing, even when only one flies.
        const std::int32_t piercing = spread != 0 || cast.skill == SkillPiercingShot ? 1 : 0;
        for (const float offset : offsets)
            spawnArrow(arrow, *from, Vec3{0.0f, 0.0f, heading + offset}, cast, piercing, world);
    }
    // This stands outside the arrow branch, so the serial advances and the ice sound plays even
    // when the hand items give no arrow. It also comes after the loop, so castSerial still holds
    // its old value while spawnArrow runs. The serial is 8 bits wide and goes from 255 back to 0.
    if (spread != 0 || cast.skill == SkillPiercingShot || cast.skill == SkillIceArrow)
    {
        ++castSerial;
        if (cast.skill == SkillIceArrow)
            sound(world, "Sound/eIceArrow.wav");
    }
}

// Only the item, scale, light and animation speed are overwritten; position, motion and life stay
// as the caller set them.
void SkillEffects::makeItemShot(SkillEffect& effect, std::int32_t itemType, std::int32_t itemLevel)
{
    effect.itemType = itemType;
    effect.itemLevel = itemLevel;
    // Both bounds belong to the smaller size: items 96 and 191 get 0.7, items 95 and 192 get 0.8.
    effect.scale = itemType >= 96 && itemType <= 191 ? 0.7f : 0.8f;
    // The previous values are set along with the current ones, so a frame drawn between two steps
    // does not blend in from the scale and light the effect had before.
    effect.previousScale = effect.scale;
    effect.lightColour = Vec3{0.3f, 0.3f, 0.3f};
    effect.previousLightColour = effect.lightColour;
    effect.animationSpeed = 0.0f;
}

void SkillEffects::spawnKind45(Vec3 position, float heading)
{
    SkillEffect& ring = addEffect(SkillEffectKind::EventRing, nullptr, position, Vec3{0.0f, 0.0f, heading}, Vec3{}, 0);
    ring.life = 20;
}

void SkillEffects::spawnDungeonStones(Vec3 position, Vec3 angles, Vec3 lightColour, std::mt19937& engine)
{
    // Without a model library the stone is still added and moves, only with no model.
    Model* model = modelLibrary != nullptr ? modelLibrary->load("Object2/DungeonStone01.bmd", "Object2/") : nullptr;
    SkillEffect& stone = addEffect(SkillEffectKind::BouncingStone, model, position, angles, lightColour, 0);
    // The draws in this order, so a seeded engine gives the same stone.
    stone.life = 24 + masked(engine, 15);
    // A draw of 5 gives (6 + 5) * 0.1, a scale of 1.1.
    stone.scale = static_cast<float>(6 + masked(engine, 7)) * 0.1f;
    stone.verticalSpeed = -maskedF(engine, 3);
    const float side = maskedF(engine, 63) - 32.0f;
    // Negative y is behind in the stone's own frame: a draw of 20 puts it 70 back. The offset is
    // turned by the angles below, so "behind" follows the request's heading.
    const float behind = -(50.0f + maskedF(engine, 31));
    const float above = 200.0f + maskedF(engine, 127);
    stone.position = position + turned(angles, Vec3{side, behind, above});
    // The effect was added at the request's point and has just been moved. Without this line the
    // first drawn frames would slide it from that point to its real start.
    stone.previousPosition = stone.position;
    stone.animationSpeed = 0.0f;
}

void jointParticleBurst(Vec3 position, Vec3 angles, Vec3 light, const SkillEffectWorld& world)
{
    particle(world, ParticleType::Fire, 0, position, angles, light, 1.0f);
}

// The strike is a local record that only carries the joint's skill, serial and extra target into
// reportAreaHit. sendsHits must be set, as it is false by default and marks the hit as the
// player's own. The reach is 150 units around the joint's current position.
bool SkillEffects::spawnFromJoint(const Joint& joint, const SkillEffectWorld& world)
{
    SkillEffect strike;
    strike.sendsHits = true;
    strike.skill = joint.skill;
    strike.hitSerial = joint.hitSerial;
    strike.extraTargetKey = joint.extraTargetKey;
    return reportAreaHit(strike, joint.position, 150.0f, world);
}

void addRingBand(SpriteBatch& batch, const Texture* texture, Vec3 centre, float innerRadius, float outerRadius,
                 float height, float rotation)
{
    constexpr std::uint32_t kBandWhite = 0xFFFFFFFFu;
    constexpr std::uint32_t kBlack = 0xFF000000u;
    const auto around = [&](int j, Vec3 v)
    {
        // Each step turns 30 degrees, so twelve steps close the circle. With rotation 0, quad 3
        // spans the turns -90 to -120.
        const float turn = -(30.0f * static_cast<float>(j) + rotation);
        return centre + rotate(rotationFromAngles(Vec3{0.0f, 0.0f, turn}), v);
    };
    const Vec3 inner{0.0f, innerRadius, 0.0f};
    const Vec3 outer{0.0f, outerRadius, height};
    // The last quad ends at step 12, a full turn from step 0, while u reaches 1. The texture thus
    // wraps exactly once around the band.
    for (int i = 0; i < 12; ++i)
    {
        const float u0 = static_cast<float>(i) / 12.0f;
        const float u1 = static_cast<float>(i + 1) / 12.0f;
        const Vec3 a = around(i, inner);
        const Vec3 b = around(i + 1, inner);
        const Vec3 c = around(i + 1, outer);
        const Vec3 d = around(i, outer);
        SpriteQuad quad;
        quad.texture = texture;
        quad.samplerKind = 2;
        quad.blend = 1;
        // The corners run around the quad: inner edge forward, then outer edge back. Swapping c
        // and d would cross its sides. v is 1 on the inner edge and 0 on the outer one.
        quad.vertices = {SpriteVertex{a.x, a.y, a.z, u0, 1.0f, kBandWhite},
                         SpriteVertex{b.x, b.y, b.z, u1, 1.0f, kBandWhite},
                         SpriteVertex{c.x, c.y, c.z, u1, 0.0f, kBlack}, SpriteVertex{d.x, d.y, d.z, u0, 0.0f, kBlack}};
        batch.add(quad);
    }
}

// Null can mean no library, an item without a valid path, or whatever the library returns for a
// failed load, so callers have to check the result.
Model* SkillEffects::loadItemModel(std::int32_t itemType, const GameData* data) const
{
    if (modelLibrary == nullptr)
        return nullptr;
    const ModelPath path = itemModel(itemType, data != nullptr ? &data->clientInfo : nullptr);
    if (!path.valid)
        return nullptr;
    return modelLibrary->load(path.path, path.textureFolder);
}

Vec3 itemPoint(const Model* model, std::int32_t itemType)
{
    if (model == nullptr || model->skeleton.boneCount() == 0)
        return Vec3{};
    // The pose needs one matrix per bone, which is why a model without bones has returned above.
    std::vector<Matrix3x4> pose(model->skeleton.boneCount());
    PoseOptions options;
    options.angles = Vec3{0.0f, 90.0f, 0.0f};
    options.smooth = true;
    model->skeleton.evaluate(ActionFrame{}, options, pose);
    // The item type matters only here: it selects the hidden mesh number that is passed on to the
    // bounds calculation.
    return posedBoundsCenter(*model, pose, itemGlowColour(itemType, 0.0f).hiddenMesh);
}

void SkillEffects::spawnHandBeams(std::uint16_t casterKey, std::uint16_t targetKey, Vec3 end,
                                  const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    const JointLink link = ownedByCharacter(targetKey);
    // The beams aim 80 units above the given end point, not at the point itself.
    const Vec3 anchor = end + Vec3{0.0f, 0.0f, 80.0f};
    for (int pass = 0; pass < 4; ++pass)
    {
        // Passes 0 and 1 use bone 33, passes 2 and 3 bone 42. If bone 33 is missing nothing
        // appears; if only bone 42 is missing, the two passes already made from bone 33 remain.
        const std::optional<Vec3> hand = boneAt(world, casterKey, pass < 2 ? 33 : 42, Vec3{});
        if (!hand)
            return;
        // One random heading is drawn per pass and shared by both bolts and the particle, so a
        // full call takes four draws from the engine.
        const Vec3 angles{0.0f, 0.0f, belowF(engine, 360)};
        joint(world, JointKind::Bolt, BoltHoming, *hand, angles, link, anchor, 50.0f);
        joint(world, JointKind::Bolt, BoltHoming, *hand, angles, link, anchor, 10.0f);
        particle(world, ParticleType::Thunder, 0, *hand, angles, Vec3{1.0f, 1.0f, 1.0f}, 1.0f);
    }
}

void SkillEffects::spawnRingBlast(const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                                  const SkillEffectWorld& world)
{
    // The ball's start and both ring centres are offsets in the caster's frame, turned by the same
    // matrix, so they keep their places relative to each other at any heading.
    const Matrix3x4 turn = rotationFromAngles(angles);
    SkillEffect& ball = addEffect(SkillEffectKind::GrowingBall, nullptr,
                                  position + rotate(turn, Vec3{0.0f, -20.0f, 50.0f}), angles, lightColour, 0);
    ball.life = 10;
    ball.animationSpeed = 1.0f;
    ball.velocity = Vec3{0.0f, -30.0f, 0.0f};

    std::mt19937& engine = engineOf(world);
    for (const Vec3 offset : {Vec3{-20.0f, -20.0f, 60.0f}, Vec3{30.0f, -20.0f, 60.0f}})
    {
        const Vec3 centre = position + rotate(turn, offset);
        // Steps of 18 degrees give 360 / 18 = 20 sparks per ring, 40 in all.
        for (int s = 0; s < 360; s += 18)
        {
            // The angle around y places the spark in its ring, while x gets 5 degrees plus a
            // random part below 20. With s = 54 and angles.y = 10, the spark's y angle is 64.
            const Vec3 sparkAngles{angles.x + 5.0f + belowF(engine, 20), angles.y + static_cast<float>(s), angles.z};
            joint(world, JointKind::Spark, SparkFading, centre, sparkAngles, JointLink{}, centre, 10.0f);
        }
    }
}

SkillEffect& SkillEffects::spawnSnowball(const Vec3& position, const Vec3& angles, const Vec3& lightColour,
                                         std::uint16_t targetKey)
{
    SkillEffect& ball = addEffect(SkillEffectKind::Snowball, loadSkillModel("Skill/Snow01.bmd"),
                                  position + turned(angles, Vec3{0.0f, -40.0f, 150.0f}), angles, lightColour, 0);
    ball.velocity = Vec3{0.0f, -40.0f, 10.0f};
    // The key is the target's, not the thrower's, and it counts only together with hasCharacter,
    // which is false by default.
    ball.characterKey = targetKey;
    ball.hasCharacter = true;
    ball.life = 20;
    ball.scale = 1.2f;
    // The default previousScale is 0.9, so leaving it would make the ball appear to swell to 1.2
    // in its first frames.
    ball.previousScale = 1.2f;
    return ball;
}

} // namespace zq
