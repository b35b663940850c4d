// A model's GPU geometry: one vertex and one index buffer shared by all meshes, a range per mesh.
#pragma once

#include "core/Math.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <cstdint>
#include <vector>

namespace zq
{

struct BmdModel;

/// One vertex of the "model vertices" buffer, 48 bytes: three groups of four floats, which the software driver
/// fetches faster than the groups of three and two they hold.
struct ModelVertex
{
    float position[3] = {};
    float vertexBone = 0.0f;
    float normal[3] = {};
    float normalBone = 0.0f;
    float texCoord[2] = {};
    float sourceVertex = 0.0f; ///< index of the vertex within its mesh; the wave's phase offset
    float unused = 0.0f;
};
static_assert(sizeof(ModelVertex) == 48);

/// Where one mesh lies in the shared index buffer.
struct MeshRange
{
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    bool normalsOnVertexBones = true; ///< every normal's bone is its vertex's
    /// The same triangles again, each corner on the first vertex of the mesh with its position and vertex bone: a
    /// draw whose vertex stage reads nothing else (an untextured, still planar shadow) shades each such vertex once
    /// instead of once per normal and texture coordinate it meets, for the same picture. indexCount indices.
    std::uint32_t positionFirstIndex = 0;
};

/// The CPU form of a model's geometry.
struct ModelGeometry
{
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<MeshRange> ranges; ///< one per mesh, in mesh order
};

/// Flattens the meshes: triangles with any index out of its array's range are skipped whole; within a mesh,
/// corners with the same vertex, normal and texture-coordinate indices share one vertex (numbered in order of
/// first use); meshes never share vertices. The meshes' corners by position follow all of their own indices.
ModelGeometry buildModelGeometry(const BmdModel& model);

/// The box around the positions of a mesh's vertices on one bone, before the bone's pose: with the pose, a bound
/// of where they go.
struct BoneReach
{
    std::int32_t bone = 0; ///< as the shader reads it from the vertex
    Vec3 min;
    Vec3 max;
};

/// The reaches of each mesh: those of mesh m are reaches[first[m] .. first[m + 1]).
struct MeshReaches
{
    std::vector<BoneReach> reaches;
    std::vector<std::uint32_t> first;
};

MeshReaches meshReaches(const ModelGeometry& geometry);

/// Owns the two buffers; made and destroyed while the graphics context is set up.
class ModelMesh
{
public:
    /// Without any vertex no buffer is made (both ids stay 0) and every range is empty.
    explicit ModelMesh(const BmdModel& model);
    ~ModelMesh();
    ModelMesh(const ModelMesh&) = delete;
    ModelMesh& operator=(const ModelMesh&) = delete;

    gpu::Buffer vertexBuffer;
    gpu::Buffer indexBuffer;
    std::vector<MeshRange> ranges;
    MeshReaches reaches;
    std::uint32_t vertexCount = 0;
    /// How many meshes the program made before this one: a key for ordering draws by mesh that, unlike the
    /// mesh's address, does not move with the heap's layout.
    std::uint32_t loadOrder = 0;
};

} // namespace zq
