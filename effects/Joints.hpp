// Short-lived glowing ribbons of the world scene: a moving head that leaves a tail of cross-sections.
#pragma once

#include "core/Math.hpp"
#include "effects/EffectFrame.hpp"
#include "world/JointKinds.hpp"
#include "world/TailQuad.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace zq
{

class SpriteBatch;
struct Sprite;
class Texture;
class TextureCache;

struct Joint
{
    JointKind kind = JointKind::Bolt;
    std::int32_t subtype = 0; ///< the kind's variant (JointKinds.hpp)
    std::int32_t id = 0;      ///< 0 to 499, repeats; seeds the wandering phases
    float width = 0.0f;
    Vec3 position;
    Vec3 angles; ///< degrees; the head moves along the rotated -y axis
    Vec3 previousPosition;
    Vec3 earlierAngles;
    Vec3 previousAngles;
    Vec3 motion; ///< per-kind extra motion (wobble, spin, orbit radius, sweep angles)
    Vec3 colour{1.0f, 1.0f, 1.0f};
    Vec3 previousColour{1.0f, 1.0f, 1.0f};
    float speed = 0.0f;
    std::int32_t life = 0; ///< removed when below 0 after a tick
    std::int32_t maxTail = 2;
    std::vector<TailQuad> tail; ///< newest first
    std::uint16_t ownerKey = 0;
    bool hasOwner = false;
    std::int32_t targetEffectId = 0;
    bool hasTargetEffect = false;
    Vec3 anchor;
    Vec3 origin;
    float orbitOffset = 0.0f;
    std::int32_t quadsAdded = 0;
    std::vector<TailQuad> droppedTail;
    bool retargets = false;
    std::array<float, 3> sparkRotations{};
    std::array<float, 3> sparkSizes{};
    bool flareVisible = false;
    bool flareShiny = false;
    Vec3 flarePosition;
    Vec3 flareColour;
    float flareSize = 0.0f;
    float flareRotation = 0.0f;
    float secondFlareSize = 0.0f;
    float secondFlareRotation = 0.0f;
    std::int32_t skill = 0;
    std::uint8_t hitSerial = 0;
    std::uint16_t extraTargetKey = 0xFFFF;
    bool sendsHits = false;

    /// Puts a cross-section at the head in front of the tail; the quad pushed off the end is kept in
    /// droppedTail except for the kinds that rebuild their whole tail every step.
    void addTailQuad(Vec3 tailAngles);
};

/// The owner and the followed skill effect of a new joint.
struct JointLink
{
    std::uint16_t ownerKey = 0;
    bool hasOwner = false;
    std::int32_t targetEffectId = 0;
    bool hasTargetEffect = false;
};

/// What the joints may ask of the world scene. Slots position, effectPosition, groundHeight, addLight, sparks,
/// laser and energyBurst must be set; the others are skipped when empty.
struct JointWorld
{
    std::function<std::optional<Vec3>(std::uint16_t)> position;
    std::function<std::optional<Vec3>(std::int32_t)> effectPosition;
    std::function<std::optional<EffectFrame>(std::int32_t)> effectFrame;
    std::function<float(float, float)> groundHeight;
    std::function<void(Vec3, Vec3, std::int32_t)> addLight; ///< centre, colour (negative darkens), radius
    std::function<void(Vec3, Vec3)> sparks;                 ///< position, angles of an arriving bolt
    std::function<void(const Joint&)> laser;
    std::function<void(const Joint&)> jointEffect;
    std::function<void(Vec3, Vec3, Vec3)> burst; ///< position, angles, colour
    std::function<std::optional<std::int32_t>(std::uint16_t)> action;
    std::function<void(std::int32_t, Vec3)> retarget;
    std::function<void(Vec3, Vec3, Vec3, std::int32_t)> energyBurst; ///< last argument 1: arrived
    float clockMs = 0.0f;
    std::int32_t step = 0;
};

struct JointTextures
{
    explicit JointTextures(TextureCache& cache);
    JointTextures() = default;

    const Texture* thunder = nullptr;
    const Texture* spirit = nullptr;
    const Texture* laser = nullptr;
    const Texture* flareBlue = nullptr;
    const Texture* energy = nullptr;
    const Texture* nSkill = nullptr;
    const Texture* flare01 = nullptr;
    const Texture* flare = nullptr;
    const Texture* flare02 = nullptr;
    const Texture* motionBlurR2 = nullptr;
    const Texture* spark = nullptr;
    const Texture* shiny = nullptr;
    const Texture* laser2 = nullptr;
    const Texture* motionBlur = nullptr;
};

class Joints
{
public:
    static constexpr std::size_t kMaxActive = 500;
    /// Room for the longest tail of any kind (50 quads) and the one more while a quad is pushed off.
    static constexpr std::size_t kTailRoom = 51;

    /// Appends a joint with its kind's defaults to pending; the reference is valid until the next spawn.
    Joint& spawn(JointKind kind, std::int32_t subtype, Vec3 position, Vec3 angles, JointLink link, Vec3 anchor,
                 float width, std::mt19937& engine);
    /// Takes every active and pending joint of that kind and subtype owned by the key.
    void remove(JointKind kind, std::int32_t subtype, std::uint16_t ownerKey);
    /// One 0.04 s step of every joint.
    void tick(const JointWorld& world, std::mt19937& engine);

    /// Ribbons stop once no more than this many quads of the batch are free, so the chains, particles and
    /// billboards drawn after the joints keep their room.
    static constexpr std::int32_t kReservedBatchQuads = 8192;

    /// Adds the active joints' ribbons to the batch and their flares and sparks to the sprite list. alpha places
    /// the frame between the last two steps; ownerPosition gives a character's drawn position by key.
    void draw(SpriteBatch& batch, const JointTextures& textures, float timeMs, float alpha,
              const std::function<std::optional<Vec3>(std::uint16_t)>& ownerPosition,
              std::vector<Sprite>& sprites) const;

    /// One joint's part of the tick: saves the previous state, moves the head and applies its kind's rule.
    /// Joints it spawns go to pending.
    void step(Joint& joint, const JointWorld& world, std::mt19937& engine);

    std::vector<Joint> active;
    std::vector<Joint> pending;
    std::int32_t nextId = 0;

private:
    void kindStep(Joint& joint, const JointWorld& world, std::mt19937& engine);
    /// A joint with the default values whose tails keep the storage of an expired one, when there is one.
    Joint recycled();
    /// Moves the joints that match out of the list (the others keep their order) and keeps them for reuse.
    template <typename Predicate> void retire(std::vector<Joint>& list, Predicate matches);

    // Expired and removed joints, kept so that new joints reuse their tails' storage, and the tail of the joint
    // being drawn: a warm container allocates nothing.
    std::vector<Joint> mSpare;
    mutable std::vector<TailQuad> mDrawTail;
};

/// Turns angles (z heading, x pitch) towards target by at most maxStep degrees; returns the distance.
float steerTowards(Vec3 from, Vec3& angles, Vec3 target, float maxStep);

} // namespace zq
