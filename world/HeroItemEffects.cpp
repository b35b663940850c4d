// The per-step effects of a body's equipment: hand item sparks, full set sparkles and mount dust.
#include "data/SkillNumbers.hpp"
#include "graphics/Model.hpp"
#include "world/Hero.hpp"
#include "world/ItemEffects.hpp"
#include "world/PlayerModels.hpp"
#include "world/WorldConstants.hpp"

namespace zq
{
namespace
{

// Requests the effects that a body's equipment gives off in one step: sparks at the hand items,
// sparkles for a full set and dust around a mount. The body is posed once, then each hand item's
// skeleton is set on its hand bone so that spark positions follow the animation. Requests are
// appended to the caller's lists. Random numbers come from the caller's engine, so an added or
// reordered draw changes later results.
constexpr std::int32_t kDustMount = 418;
using worldconstants::kRiddenMount;
constexpr std::int32_t kSkyMap = 10;

bool quiver(std::int32_t type)
{
    return type == 135 || type == 143;
}

} // namespace

bool Hero::holstered() const
{
    const std::int32_t action = mAnimation.current.action;
    // Duskhold overrides every other condition, and actions 21 and 29 count only on a swimming
    // map.
    return !inDuskhold &&
           (inSafeZone || (action >= 93 && action <= 124) || (onSwimmingMap && (action == 21 || action == 29)));
}

void Hero::emitItemEffects(std::int32_t map, std::mt19937& engine, EffectRequests& out) const
{
    if (bodyModel() == nullptr)
        return;
    // This member is scratch space that a const method overwrites, so calls on the same hero must
    // not overlap.
    std::vector<Matrix3x4>& effectPose = mEffectPose;
    computeEffectPose(effectPose);
    const Placement placement{mScale, mountedPosition()};
    const std::int32_t action = mAnimation.current.action;
    const bool holster = holstered();

    std::vector<Matrix3x4>& itemPose = mEffectItemPose;
    for (int hand = 0; hand < 2; ++hand)
    {
        const std::int32_t type = hand == 0 ? equipment.rightHand.type : equipment.leftHand.type;
        if (type < 0)
            continue;
        const Model* item = mModels->itemModel(type);
        // Holstering silences only types below 224; higher ones keep their effects.
        if (item == nullptr || quiver(type) || (holster && type < 224))
            continue;
        if (hand == 0 &&
            ((action == 62 && mAnimation.current.frame <= 4.0f) || (action == 61 && skill == SkillWeaponSweep)))
            continue;
        const std::int32_t handBone = hand == 0 ? kRightHandBone : kLeftHandBone;
        if (static_cast<std::size_t>(handBone) >= effectPose.size())
            continue;
        const Matrix3x4& bone = effectPose[static_cast<std::size_t>(handBone)];
        const AnimationState& animation = hand == 0 ? mRightWeaponAnimation : mLeftWeaponAnimation;
        itemPose.resize(item->skeleton.boneCount());
        PoseOptions options;
        options.smooth = mSmoothKeys;
        item->skeleton.evaluate(animation.current, options, itemPose);
        // Multiplying by the hand bone on the left takes the item's bones from its own frame into
        // the body's. It must happen before addSwingSparks, which reads these matrices as already
        // carried by the hand.
        for (Matrix3x4& m : itemPose)
            m = multiply(bone, m);

        addSwingSparks(type, action, itemPose, placement, angles.z, map == kSkyMap, engine, out);
        if (!redTint)
            addStaffSparks(type, bone, placement, angles, engine, out);
    }

    const int setLevel = equipment.fullSetLevel(mBodyKind == 3 ? 1 : 0);
    if (setLevel > 0)
        addSetSparkles(setLevel, mountedPosition(), angles, engine, out);
}

const Model* Hero::mountEffect(std::int32_t map, std::mt19937& engine, std::vector<ParticleRequest>& out) const
{
    const Model* mount = mModels->riderModel(equipment.helperType);
    // The mount model is returned on each path, whether or not dust is added.
    if (mount == nullptr || !inWorld || inSafeZone)
        return mount;
    Vec3 point = position;
    if (equipment.helperType == kRiddenMount)
        point.z += mountHeight() - (onSkyMap ? 10.0f : 30.0f);
    else if (equipment.helperType != kDustMount)
        return mount;
    const std::int32_t action = mAnimation.current.action;
    const bool moving = (action >= 13 && action <= 33) || action == 76 || action == 77;
    // The random bit is drawn last, so a standing body uses up no random number; a moving one gets
    // dust on about half of its steps.
    if (!moving || map == kSkyMap || (engine() & 1u) != 0)
        return mount;
    // Six bits give 0 to 63, so x and y shift by -32 to 31; five bits give z a shift of -16 to 15.
    const float dx = static_cast<float>(static_cast<std::int32_t>(engine() & 0x3Fu) - 32);
    const float dy = static_cast<float>(static_cast<std::int32_t>(engine() & 0x3Fu) - 32);
    const float dz = static_cast<float>(static_cast<std::int32_t>(engine() & 0x1Fu) - 16);
    out.push_back(ParticleRequest{map == 2 ? ParticleType::Smoke : ParticleType::GroundSmoke, point + Vec3{dx, dy, dz},
                                  angles, Vec3{1.0f, 1.0f, 1.0f}, 0, 1.0f, false});
    return mount;
}

} // namespace zq
