// Cloth that hangs from a bone and follows it: grid cloths built from a preset and cloths made of one model
// mesh, stepped by springs, collision spheres and pinned points, and the one wind state every cloth reads.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace zq
{

class PlayerModels;
class SpriteBatch;
struct BmdMesh;

/// Bits of ClothSettings::flags.
enum ClothFlags : std::int32_t
{
    ClothArched = 0x1,     ///< the pinned edge and the first layout curve by 10 units towards the ends
    ClothTapered = 0x4,    ///< the pinned edge is 0.6 of the width, widening to the full width at the last row
    ClothSoft = 0x100,     ///< vertical springs only pull, no diagonals, three times the pull, lifted by the wind
    ClothHeavy = 0x400,    ///< gravity 180 x 0.0245 instead of 100 x 0.0245
    ClothClamped = 0x1000, ///< drawn with the clamped sampler and both quad flags set
};

/// The preset of a grid cloth; offsets and lengths in model units.
struct ClothSettings
{
    std::int32_t bone = 0;    ///< carries the pinned edge
    float pinDown = 0.0f;     ///< the pinned edge's local y is minus this
    float pinForward = 0.0f;  ///< the pinned edge's local x
    std::int32_t columns = 2; ///< points across; raised to 2
    std::int32_t rows = 2;    ///< points down; raised to 2
    float width = 0.0f;
    float length = 0.0f;
    std::int32_t flags = 0;        ///< ClothFlags
    std::int32_t textureFront = 0; ///< cloth texture slot 0..6 of the front face
    std::int32_t textureBack = 0;
};

/// Bits of ClothSpring::kind: a spring takes part in every pass whose bit it carries.
enum ClothSpringKind : std::uint8_t
{
    SpringCorrection = 0x1, ///< averaged position correction
    SpringForce = 0x2,      ///< pull while longer than its rest
    SpringHard = 0x4,       ///< hard length limit; breaks the cloth beyond 20 x rest
};

struct ClothSpring
{
    std::int32_t a = 0;
    std::int32_t b = 0;
    float minLength = 0.0f; ///< hard limit only
    float restLength = 0.0f;
    std::uint8_t kind = 0; ///< ClothSpringKind bits
};

/// A collision sphere carried by a bone; its local centre is (forward, -down, across).
struct ClothSphere
{
    float across = 0.0f;
    float down = 0.0f;
    float forward = 0.0f;
    float radius = 0.0f;
    std::int32_t bone = 0; ///< outside the pose: the centre is the frame position
};

/// What the owner passes to every step and draw; not kept by the cloth.
struct ClothFrame
{
    const Matrix3x4* bones = nullptr; ///< the pose in model space, root rotation applied; boneCount entries
    std::int32_t boneCount = 0;
    float scale = 1.0f;
    Vec3 position;       ///< the owner's world position
    float facing = 0.0f; ///< the owner's heading in degrees
};

/// The process-wide wind; zero at start. Main thread only.
struct ClothWind
{
    float factor = 0.0f; ///< kept within -0.2..1
    std::int32_t ticks = 0;

    /// One 0.04 s tick: five gusts drawn from the scene's engine, each clamped to -0.2..1.
    void tick(std::mt19937& engine);
    /// Back to the start state; for tests.
    void reset() { *this = ClothWind{}; }
};

/// The one wind state every cloth reads.
ClothWind& clothWind();

/// A mesh vertex's carrier: a bone and the vertex's position in that bone's space.
struct ClothBinding
{
    std::int32_t bone = 0;
    Vec3 local;
};

/// One cloth; owned by one body or monster. Arrays have one entry per point and are sized when built, so a
/// step allocates nothing. Grid points go row by row, row 0 being the pinned edge. Main thread only.
class Cloth
{
public:
    static constexpr float kSubStep = 0.005f;
    static constexpr int kSubSteps = 5;
    /// A hard spring may stretch to this many times its rest length.
    static constexpr float kBreakStretch = 20.0f;

    /// A grid cloth hanging in its start layout from the frame's pin bone.
    Cloth(const ClothSettings& settings, const ClothFrame& frame);

    /// A cloth of one mesh's vertices: those carried by pinBone are pinned, every triangle edge becomes a
    /// spring. Null for a mesh without vertices.
    static std::unique_ptr<Cloth> fromMesh(const BmdMesh& mesh, std::int32_t pinBone, std::int32_t flags,
                                           const ClothFrame& frame);

    /// One 0.04 s tick of five sub-steps. False when a hard spring broke: the owner drops the cloth and
    /// builds a new one on its next tick.
    bool simulate(const ClothFrame& frame, const ClothWind& wind);

    /// The points to draw on the frame being drawn at interpolation factor alpha; `out` is resized to the
    /// point count (so an owner's reused vector stops allocating).
    void drawPositions(const ClothFrame& frame, float alpha, std::vector<Vec3>& out) const;

    /// column / (columns - 1).
    float columnU(std::int32_t column) const;
    /// min(0.99, row / (rows - 1)).
    float rowV(std::int32_t row) const;

    /// A point placed on a bone: scale x (pose applied to local) + position; the frame position for a bone
    /// outside the pose.
    static Vec3 bonePoint(const ClothFrame& frame, std::int32_t bone, Vec3 local);

    /// One constraint pass (spheres, correction springs, hard limits); false when a hard spring broke.
    bool applyConstraints(const ClothFrame& frame);
    /// Moves one point as if it had drifted there; for tests and tools. Ignored outside the points.
    void placePoint(std::size_t index, Vec3 position);
    /// Adds a collision sphere (the presets do).
    void addSphere(const ClothSphere& sphere) { mSpheres.push_back(sphere); }

    const ClothSettings& settings() const { return mSettings; }
    bool meshBased() const { return mMeshBased; }
    std::size_t pointCount() const { return mPositions.size(); }
    float wind() const { return mWind; }
    const std::vector<Vec3>& positions() const { return mPositions; }
    const std::vector<Vec3>& restOffsets() const { return mRestOffsets; }
    const std::vector<std::uint8_t>& pinned() const { return mPinned; }
    const std::vector<ClothSpring>& springs() const { return mSprings; }
    const std::vector<ClothSphere>& spheres() const { return mSpheres; }
    /// The local point of column j's pin on the pin bone.
    Vec3 pinLocalPoint(std::int32_t column) const;

    /// Gust weight by grid distance: 6 for 0, 1 and 6 or more; 5, 4, 3 for 2, 3, 4; 0 for 5.
    static float gustWeight(std::int32_t distance);

private:
    Cloth() = default;

    void resizePoints(std::size_t count);
    void integrate(const ClothFrame& frame, float dt, Vec3 wind, std::int64_t gust);
    void updatePins(const ClothFrame& frame);
    void applyCorrection(std::size_t point);
    Vec3 pinnedCentroid() const;
    void refreshRestOffsets();
    bool has(std::int32_t flag) const { return (mSettings.flags & flag) != 0; }

    ClothSettings mSettings;
    bool mMeshBased = false;
    std::vector<ClothBinding> mBinding;
    float mWind = 0.0f;
    std::vector<Vec3> mPositions;
    std::vector<Vec3> mVelocities;
    std::vector<Vec3> mForces;
    std::vector<Vec3> mCorrectionSums;
    std::vector<std::int32_t> mCorrectionCounts;
    std::vector<std::uint8_t> mPinned;
    std::vector<ClothSpring> mSprings;
    std::vector<ClothSphere> mSpheres;
    std::vector<Vec3> mRestOffsets;
};

/// Adds the quads of a grid cloth, front face then back face, textured from the player models' cloth
/// textures. Nothing for a mesh cloth or when `positions` does not hold columns x rows points.
void drawClothGrid(SpriteBatch& batch, const Cloth& cloth, std::span<const Vec3> positions, const PlayerModels& models);

// The presets, each a new grid cloth built on the frame.
std::unique_ptr<Cloth> makeHeroCape(const ClothFrame& frame);
std::unique_ptr<Cloth> makeHeroSecondCloth(const ClothFrame& frame);
std::unique_ptr<Cloth> makeMonsterCape(const ClothFrame& frame);
/// Variant 0 or 1 picks the front and back slot 3 + variant.
std::unique_ptr<Cloth> makeMonsterStreamer(const ClothFrame& frame, std::int32_t variant);
std::unique_ptr<Cloth> makeMonsterNarrowStreamer(const ClothFrame& frame);
/// A heavy cloth of one mesh pinned at bone 18; null when the mesh has no vertices.
std::unique_ptr<Cloth> makeMonsterMeshCloth(const BmdMesh& mesh, const ClothFrame& frame);

} // namespace zq
