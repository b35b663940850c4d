// Monster cloth: the types that carry it, grid cloth on a bone, mesh cloth through a model copy, step and draw.
#include "world/MonsterCloth.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"

#include <cstdint>
#include <limits>

namespace zq
{

namespace
{

// Gives certain monster types a simulated cloth and carries it across ticks and frames. create()
// decides from the type whether a cloth is possible and checks the models it needs; tick() poses
// the carrying skeleton, builds the cloth when there is none and simulates it; prepareDraw() turns
// the simulated state into draw points and, for a mesh cloth, a bone palette. clothModel() and
// drawGrid() read what prepareDraw() left, so it must run before them in a frame. The smoothing
// flag flows the other way, from the last prepareDraw() into the next tick().
constexpr const char* kExtraModelPath = "Monster/Monster57.bmd";
constexpr const char* kExtraModelFolder = "Monster/";

ClothFrame frameOf(std::span<const Matrix3x4> pose, float scale, Vec3 position, float facing)
{
    ClothFrame frame;
    // Points into the caller's pose without copying it, so the frame is valid only while that
    // storage lives and is not resized.
    frame.bones = pose.data();
    frame.boneCount = static_cast<std::int32_t>(pose.size());
    frame.scale = scale;
    frame.position = position;
    frame.facing = facing;
    return frame;
}

} // namespace

std::int32_t monsterClothKind(std::int32_t type)
{
    switch (type)
    {
    case 55:
        return 1;
    case 71:
        return 2;
    case 74:
        return 3;
    case 77:
        return 4;
    case 89:
    case 95:
    case 112:
    case 118:
    case 124:
    case 130:
    case 136:
        return 5;
    default:
        return 0;
    }
}

std::unique_ptr<Model> makeClothModel(const Model& source, std::size_t mesh)
{
    BmdModel copy = source.bmd;
    const auto firstBone = static_cast<std::int32_t>(copy.bones.size());
    std::int32_t v = 0;
    for (BmdVertex& vertex : copy.meshes.at(mesh).vertices)
    {
        // In a model with 40 bones vertex 0 gets bone 40 and vertex 7 gets bone 47, so each
        // palette matrix after the pose moves exactly one vertex. The narrowing cast relies on
        // create() having refused larger sums.
        vertex.bone = static_cast<std::int16_t>(firstBone + v);
        vertex.position = {};
        ++v;
    }
    auto made = std::make_unique<Model>(source.path, std::move(copy));
    made->textures = source.textures;
    made->textureKinds = source.textureKinds;
    return made;
}

MonsterCloth::~MonsterCloth() = default;
MonsterCloth::MonsterCloth(MonsterCloth&&) noexcept = default;
MonsterCloth& MonsterCloth::operator=(MonsterCloth&&) noexcept = default;

MonsterCloth::MonsterCloth(std::int32_t kind, const Model* model, const Model* extraModel)
    : mKind(kind), mModel(model), mExtraModel(extraModel)
{
}

std::unique_ptr<MonsterCloth> MonsterCloth::create(std::int32_t type, const Model* model, ModelLibrary* library)
{
    const std::int32_t kind = monsterClothKind(type);
    if (kind == 0 || model == nullptr)
    {
        return nullptr;
    }
    const Model* extra = nullptr;
    if (kind == 4)
    {
        extra = library != nullptr ? library->load(kExtraModelPath, kExtraModelFolder) : nullptr;
        if (extra == nullptr)
        {
            return nullptr;
        }
    }
    if (kind == 5)
    {
        if (model->bmd.meshes.size() <= kClothMesh)
        {
            return nullptr;
        }
        // The copy numbers the swinging vertices after the model's bones; past the 16-bit range they would
        // wrap negative and pose the mesh with foreign bones.
        const std::int64_t lastBone = static_cast<std::int64_t>(model->bmd.bones.size()) +
                                      static_cast<std::int64_t>(model->bmd.meshes[kClothMesh].vertices.size()) - 1;
        // A mesh of 100 vertices on 60 bones ends at 60 + 100 - 1 = 159; a last bone of exactly
        // 32767 still passes.
        if (lastBone > std::numeric_limits<std::int16_t>::max())
        {
            return nullptr;
        }
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<MonsterCloth> holder(new MonsterCloth(kind, model, extra));
    if (kind == 5)
    {
        holder->mClothModel = makeClothModel(*model, kClothMesh);
    }
    return holder;
}

std::unique_ptr<Cloth> MonsterCloth::build(const ClothFrame& frame) const
{
    switch (mKind)
    {
    case 1:
        return makeMonsterCape(frame);
    case 2:
        return makeMonsterStreamer(frame, 0);
    case 3:
        return makeMonsterStreamer(frame, 1);
    case 4:
        return makeMonsterNarrowStreamer(frame);
    case 5:
        // Built from the monster's own mesh, because the copy's vertices have all been moved to
        // the origin and no longer hold the shape.
        return makeMonsterMeshCloth(mModel->bmd.meshes[kClothMesh], frame);
    default:
        return nullptr;
    }
}

void MonsterCloth::tick(const Skeleton& skeleton, const ActionFrame& frame, float facing, float scale, Vec3 position,
                        bool reset)
{
    if (reset)
    {
        mCloth.reset();
    }
    const Skeleton& carrier = mExtraModel != nullptr ? mExtraModel->skeleton : skeleton;
    mTickPose.resize(carrier.boneCount());
    PoseOptions options;
    options.angles = {0.0f, 0.0f, facing};
    // The value of the last prepareDraw(), or true before the first one.
    options.smooth = mSmoothKeys;
    carrier.evaluate(frame, options, mTickPose);
    const ClothFrame clothFrame = frameOf(mTickPose, scale, position, facing);
    if (!mCloth)
    {
        mCloth = build(clothFrame);
        if (!mCloth)
        {
            return;
        }
    }
    if (!mCloth->simulate(clothFrame, clothWind()))
    {
        mCloth.reset();
    }
}

void MonsterCloth::prepareDraw(std::span<const Matrix3x4> pose, const ActionFrame& frame, const PoseOptions& options,
                               float scale, Vec3 position, float alpha)
{
    // Stored ahead of the early return, so the next tick gets it even while there is no cloth.
    mSmoothKeys = options.smooth;
    std::span<const Matrix3x4> carrying = pose;
    if (mExtraModel != nullptr)
    {
        mExtraPose.resize(mExtraModel->skeleton.boneCount());
        mExtraModel->skeleton.evaluate(frame, options, mExtraPose);
        carrying = mExtraPose;
    }
    // Cleared before the cloth is checked, so a dropped cloth leaves no stale points and
    // clothModel() answers null.
    mDrawPoints.clear();
    mPalette.clear();
    if (!mCloth)
    {
        return;
    }
    mCloth->drawPositions(frameOf(carrying, scale, position, options.angles.z), alpha, mDrawPoints);
    if (mCloth->meshBased() && mClothModel)
    {
        // The renderer places a vertex at position + scale x (bone applied to it); the swinging vertices sit
        // at their bone's origin, so each point's matrix is a translation to it in unscaled model units.
        const float k = scale != 0.0f ? 1.0f / scale : 1.0f;
        // The other meshes of the copy still use the original bones. The pose needs one matrix per
        // model bone, or the point matrices would land on the wrong numbers.
        mPalette.assign(pose.begin(), pose.end());
        for (const Vec3 point : mDrawPoints)
        {
            Matrix3x4 m;
            // With position x 100, scale 2 and a point at x 130 this gives (130 - 100) * 0.5 = 15,
            // which the renderer turns back into 100 + 2 * 15 = 130.
            const Vec3 t = (point - position) * k;
            m.at(0, 3) = t.x;
            m.at(1, 3) = t.y;
            m.at(2, 3) = t.z;
            mPalette.push_back(m);
        }
    }
}

const Model* MonsterCloth::clothModel() const
{
    return mClothModel && !mPalette.empty() ? mClothModel.get() : nullptr;
}

void MonsterCloth::drawGrid(SpriteBatch& batch, const PlayerModels& models) const
{
    if (mCloth && !mCloth->meshBased())
    {
        drawClothGrid(batch, *mCloth, mDrawPoints, models);
    }
}

} // namespace zq
