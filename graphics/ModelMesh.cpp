// Flattening of a parsed model into shared vertex and index buffers.
#include "graphics/ModelMesh.hpp"

#include "graphics/BmdModel.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace zq
{

namespace
{

// Turns a parsed model into one vertex list and one index list for all its meshes and uploads them
// as two fixed buffers. buildModelGeometry merges equal triangle corners and writes two index runs
// per mesh, one for full vertices and one for positions alone. meshReaches then walks the first
// run to box each mesh's vertices by bone. The ModelMesh constructor runs both in that order,
// keeps the ranges and boxes, and takes its load order from this shared counter.
std::atomic<std::uint32_t> gMeshesMade{0};

template <typename T> bool inRange(std::int16_t index, const std::vector<T>& items)
{
    // The sign is tested first, because a negative index cast to size_t would become huge.
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

} // namespace

ModelGeometry buildModelGeometry(const BmdModel& model)
{
    ModelGeometry geometry;
    geometry.ranges.reserve(model.meshes.size());
    std::unordered_map<std::uint64_t, std::uint32_t> corners;
    for (const BmdMesh& mesh : model.meshes)
    {
        // Corner numbers count within one mesh, so the same key in the next mesh means a different
        // vertex.
        corners.clear();
        MeshRange range;
        range.firstIndex = static_cast<std::uint32_t>(geometry.indices.size());
        for (const BmdTriangle& triangle : mesh.triangles)
        {
            bool valid = true;
            for (int c = 0; c < 3; ++c)
            {
                valid = valid && inRange(triangle.vertex[c], mesh.vertices) &&
                        inRange(triangle.normal[c], mesh.normals) && inRange(triangle.texCoord[c], mesh.texCoords);
            }
            // One bad index drops the whole triangle, so the index count stays a multiple of
            // three. A mesh that loses all its triangles still gets a range, with a count of 0,
            // and ranges stay in step with meshes.
            if (!valid)
            {
                continue;
            }
            for (int c = 0; c < 3; ++c)
            {
                const auto v = static_cast<std::uint16_t>(triangle.vertex[c]);
                const auto n = static_cast<std::uint16_t>(triangle.normal[c]);
                const auto t = static_cast<std::uint16_t>(triangle.texCoord[c]);
                // The three 16-bit numbers sit side by side without overlap: vertex 1, normal 2
                // and texture coordinate 3 give 0x000100020003.
                const std::uint64_t key = (std::uint64_t{v} << 32) | (std::uint64_t{n} << 16) | t;
                // The size is the index the new vertex will have once it is pushed below; for a
                // known corner it is ignored and the stored index is used.
                const auto [it, added] = corners.try_emplace(key, static_cast<std::uint32_t>(geometry.vertices.size()));
                if (added)
                {
                    const BmdVertex& vertex = mesh.vertices[v];
                    const BmdNormal& normal = mesh.normals[n];
                    const BmdTexCoord& uv = mesh.texCoords[t];
                    ModelVertex out;
                    out.position[0] = vertex.position.x;
                    out.position[1] = vertex.position.y;
                    out.position[2] = vertex.position.z;
                    out.normal[0] = normal.normal.x;
                    out.normal[1] = normal.normal.y;
                    out.normal[2] = normal.normal.z;
                    out.texCoord[0] = uv.u;
                    out.texCoord[1] = uv.v;
                    out.vertexBone = static_cast<float>(vertex.bone);
                    out.normalBone = static_cast<float>(normal.bone);
                    out.sourceVertex = static_cast<float>(v);
                    // Once false this stays false for the mesh. Checking new corners is enough,
                    // since a repeated one has the same two bones.
                    range.normalsOnVertexBones = range.normalsOnVertexBones && out.normalBone == out.vertexBone;
                    geometry.vertices.push_back(out);
                }
                geometry.indices.push_back(it->second);
            }
        }
        range.indexCount = static_cast<std::uint32_t>(geometry.indices.size()) - range.firstIndex;
        geometry.ranges.push_back(range);
    }
    // Vertices with the same position and vertex bone, to the bit, leave the same point wherever a pose takes them.
    std::map<std::array<std::uint32_t, 4>, std::uint32_t> byPosition;
    // The position runs start after the full runs of all meshes. Meshes with 6 and 3 indices have
    // full runs at 0 and 6, and position runs at 9 and 15 with the same counts.
    for (MeshRange& range : geometry.ranges)
    {
        byPosition.clear();
        range.positionFirstIndex = static_cast<std::uint32_t>(geometry.indices.size());
        for (std::uint32_t i = range.firstIndex; i < range.firstIndex + range.indexCount; ++i)
        {
            // Copied out because the push_back below may move the index storage.
            const std::uint32_t index = geometry.indices[i];
            const ModelVertex& v = geometry.vertices[index];
            // Comparing bits keeps the map's order sound even for NaN, which as a float would
            // break it. 0.0 and -0.0 count as different positions.
            const std::array<std::uint32_t, 4> key{
                std::bit_cast<std::uint32_t>(v.position[0]), std::bit_cast<std::uint32_t>(v.position[1]),
                std::bit_cast<std::uint32_t>(v.position[2]), std::bit_cast<std::uint32_t>(v.vertexBone)};
            // The first vertex met at a position stands for the later ones; its normal and texture
            // coordinates may differ from theirs, so this run suits drawing that needs neither.
            geometry.indices.push_back(byPosition.try_emplace(key, index).first->second);
        }
    }
    return geometry;
}

MeshReaches meshReaches(const ModelGeometry& geometry)
{
    MeshReaches out;
    out.first.reserve(geometry.ranges.size() + 1);
    for (const MeshRange& range : geometry.ranges)
    {
        // The boxes of mesh m run from first[m] up to first[m + 1]; the entry added after the loop
        // closes the last mesh, and a mesh without indices has an empty span.
        out.first.push_back(static_cast<std::uint32_t>(out.reaches.size()));
        const std::size_t meshFirst = out.reaches.size();
        for (std::uint32_t i = range.firstIndex; i < range.firstIndex + range.indexCount; ++i)
        {
            const ModelVertex& v = geometry.vertices[geometry.indices[i]];
            // The bone as the shader rounds it.
            const float rounded = std::floor(v.vertexBone + 0.5f);
            // The limit also keeps the cast below within the range of int32; bones outside it
            // share the entry for bone -1.
            const bool known = std::fabs(rounded) < 1.0e6f; // false for NaN
            const auto bone = known ? static_cast<std::int32_t>(rounded) : std::int32_t{-1};
            // A vertex on a bone not known, or not finite, spoils the box of its bone: NaN stays in it.
            constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
            const Vec3 p = known ? Vec3{v.position[0], v.position[1], v.position[2]} : Vec3{kNaN, kNaN, kNaN};
            // The search starts at this mesh's first box, so meshes that share a bone keep
            // separate boxes.
            const auto found = std::find_if(out.reaches.begin() + static_cast<std::ptrdiff_t>(meshFirst),
                                            out.reaches.end(), [bone](const BoneReach& r) { return r.bone == bone; });
            if (found == out.reaches.end())
            {
                out.reaches.push_back({bone, p, p});
                continue;
            }
            // std::min(a, b) returns a when b is NaN, so without the test a NaN arriving after a
            // good point would be lost.
            const auto low = [](float a, float b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b); };
            const auto high = [](float a, float b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b); };
            found->min = {low(found->min.x, p.x), low(found->min.y, p.y), low(found->min.z, p.z)};
            found->max = {high(found->max.x, p.x), high(found->max.y, p.y), high(found->max.z, p.z)};
        }
    }
    out.first.push_back(static_cast<std::uint32_t>(out.reaches.size()));
    return out;
}

// fetch_add returns the value before the addition, so the first mesh gets 0. Relaxed order is
// enough, because the number has to be unique but guards no other data.
ModelMesh::ModelMesh(const BmdModel& model) : loadOrder(gMeshesMade.fetch_add(1, std::memory_order_relaxed))
{
    ModelGeometry geometry = buildModelGeometry(model);
    // Has to come before the ranges are moved out on the next line, since meshReaches reads them.
    reaches = meshReaches(geometry);
    ranges = std::move(geometry.ranges);
    vertexCount = static_cast<std::uint32_t>(geometry.vertices.size());
    // A model without a usable triangle makes no buffers, but its ranges and reaches are already
    // set, so lookups by mesh number still work.
    if (geometry.vertices.empty())
    {
        return;
    }
    gpu::BufferDesc vertices;
    vertices.type = gpu::BufferType::VertexBuffer;
    vertices.usage = gpu::Usage::Immutable;
    vertices.data = {geometry.vertices.data(), geometry.vertices.size() * sizeof(ModelVertex)};
    vertices.label = "model vertices";
    vertexBuffer = gpu::makeBuffer(vertices);
    gpu::BufferDesc indices;
    indices.type = gpu::BufferType::IndexBuffer;
    indices.usage = gpu::Usage::Immutable;
    indices.data = {geometry.indices.data(), geometry.indices.size() * sizeof(std::uint32_t)};
    indices.label = "model indices";
    indexBuffer = gpu::makeBuffer(indices);
}

ModelMesh::~ModelMesh()
{
    gpu::destroyBuffer(indexBuffer);
    gpu::destroyBuffer(vertexBuffer);
}

} // namespace zq
