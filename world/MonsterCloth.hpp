// Cloth that hangs on some monster and NPC models: a grid cloth pinned to a bone (of the monster or of an
// extra model it carries), or one mesh of the monster's own model swinging as a cloth through a model copy.
#pragma once

#include "core/Math.hpp"
#include "graphics/Skeleton.hpp"
#include "world/Cloth.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zq
{

class ModelLibrary;
class PlayerModels;
class SpriteBatch;
struct Model;

/// The cloth a monster type wears: 0 none, 1 cape, 2 and 3 streamers, 4 narrow streamer on the extra model
/// "Monster/Monster57.bmd", 5 the model's mesh 2.
std::int32_t monsterClothKind(std::int32_t type);

/// A copy of the model whose mesh `mesh` has every vertex v on bone (the model's bone count + v) at the bone's
/// origin, with its own skeleton and GPU geometry, the source's path, textures and texture kinds, and no
/// emitters. Its palette is the model's pose followed by one matrix per vertex of that mesh. The mesh must
/// exist.
std::unique_ptr<Model> makeClothModel(const Model& source, std::size_t mesh);

/// One per monster that wears cloth; owned by its character. Main thread only.
class MonsterCloth
{
public:
    static constexpr std::size_t kClothMesh = 2;

    // Out of line: the cloth's model copy is an incomplete type here.
    ~MonsterCloth();
    MonsterCloth(MonsterCloth&&) noexcept;
    MonsterCloth& operator=(MonsterCloth&&) noexcept;

    /// The holder for a type on its model, or null: no cloth for the type, no model, kind 4 without its extra
    /// model (or without a library), kind 5 with fewer than 3 meshes or with a mesh 2 whose last vertex would
    /// need a bone number beyond 32767 (vertex bones are 16-bit).
    static std::unique_ptr<MonsterCloth> create(std::int32_t type, const Model* model, ModelLibrary* library);

    /// One 0.04 s step on the carrying pose of this tick; reset (a sinking dead body) rebuilds the cloth in its
    /// hanging layout first. A cloth that breaks is dropped and rebuilt by the next tick.
    void tick(const Skeleton& skeleton, const ActionFrame& frame, float facing, float scale, Vec3 position, bool reset);

    /// Once per drawn frame before the monster is drawn: the extra model's pose, the cloth's draw points and,
    /// for the mesh cloth, the copy's palette (the monster's pose, then one matrix per point).
    void prepareDraw(std::span<const Matrix3x4> pose, const ActionFrame& frame, const PoseOptions& options, float scale,
                     Vec3 position, float alpha);

    /// The model copy to draw with `palette` in place of the monster's model; null while there is nothing to
    /// draw it with.
    const Model* clothModel() const;
    /// The quads of a grid cloth at this frame's draw points; nothing for a mesh cloth or without a cloth.
    void drawGrid(SpriteBatch& batch, const PlayerModels& models) const;

    std::int32_t kind() const { return mKind; }
    const Model* model() const { return mModel; }
    const Model* extraModel() const { return mExtraModel; }
    /// The owned copy of a mesh cloth, whether or not it can be drawn now.
    const Model* clothModelCopy() const { return mClothModel.get(); }
    const Cloth* cloth() const { return mCloth.get(); }
    const std::vector<Matrix3x4>& tickPose() const { return mTickPose; }
    bool smoothKeys() const { return mSmoothKeys; }
    const std::vector<Matrix3x4>& extraPose() const { return mExtraPose; }
    const std::vector<Matrix3x4>& palette() const { return mPalette; }
    const std::vector<Vec3>& drawPoints() const { return mDrawPoints; }

private:
    MonsterCloth(std::int32_t kind, const Model* model, const Model* extraModel);
    std::unique_ptr<Cloth> build(const ClothFrame& frame) const;

    std::int32_t mKind = 0;
    const Model* mModel = nullptr;
    const Model* mExtraModel = nullptr;
    std::unique_ptr<Model> mClothModel;
    std::unique_ptr<Cloth> mCloth;
    std::vector<Matrix3x4> mTickPose;
    bool mSmoothKeys = true;
    std::vector<Matrix3x4> mExtraPose;
    std::vector<Matrix3x4> mPalette;
    std::vector<Vec3> mDrawPoints;
};

} // namespace zq
