// Model geometry flattening, the texture-kind rule and numbered model names.
#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelMesh.hpp"
#include "tests/graphics/ModelTestModels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using ::testing::ElementsAre;

zq::BmdTriangle triangle(std::array<std::int16_t, 3> v, std::array<std::int16_t, 3> n, std::array<std::int16_t, 3> t)
{
    zq::BmdTriangle out;
    for (std::size_t c = 0; c < 3; ++c)
    {
        out.vertex[c] = v[c];
        out.normal[c] = n[c];
        out.texCoord[c] = t[c];
    }
    return out;
}

TEST(ModelGeometryTest, cornersAreSharedWithinAMeshOnlyAndBrokenTrianglesSkipped)
{
    zq::BmdModel model = zq::testing::triangleModel(2);
    zq::BmdMesh& first = model.meshes[0];
    first.vertices.push_back({1, {0, 0, 10}});
    first.normals.push_back({1, {1, 0, 0}, 3});
    first.triangles.push_back(triangle({1, 2, 3}, {1, 2, 3}, {1, 2, 0}));  // shares corners 1 and 2
    first.triangles.push_back(triangle({0, 1, 3}, {3, 1, 3}, {0, 1, 0}));  // vertex 0 with another normal
    first.triangles.push_back(triangle({0, 1, 4}, {0, 1, 2}, {0, 1, 2}));  // vertex 4 does not exist
    first.triangles.push_back(triangle({0, 1, 2}, {0, -1, 2}, {0, 1, 2})); // negative normal index
    first.triangles.push_back(triangle({0, 1, 2}, {0, 1, 2}, {0, 1, 3}));  // texture coordinate 3 does not exist

    const zq::ModelGeometry g = zq::buildModelGeometry(model);
    ASSERT_EQ(g.ranges.size(), 2u);
    EXPECT_EQ(g.ranges[0].firstIndex, 0u);
    EXPECT_EQ(g.ranges[0].indexCount, 9u);
    EXPECT_EQ(g.ranges[1].firstIndex, 9u);
    EXPECT_EQ(g.ranges[1].indexCount, 3u);
    // Vertices numbered by first use; the second mesh's identical corners get their own vertices. Then the corners by
    // position: vertex 4 has vertex 0's position and bone.
    EXPECT_THAT(g.indices, ElementsAre(0, 1, 2, 1, 2, 3, 4, 1, 3, 5, 6, 7, 0, 1, 2, 1, 2, 3, 0, 1, 3, 5, 6, 7));
    EXPECT_EQ(g.ranges[0].positionFirstIndex, 12u);
    EXPECT_EQ(g.ranges[1].positionFirstIndex, 21u);
    ASSERT_EQ(g.vertices.size(), 8u);
    const zq::ModelVertex& v3 = g.vertices[3];
    EXPECT_EQ(v3.position[2], 10.0f);
    EXPECT_EQ(v3.vertexBone, 1.0f);
    EXPECT_EQ(v3.normalBone, 1.0f);
    EXPECT_EQ(v3.sourceVertex, 3.0f);
    EXPECT_EQ(v3.texCoord[0], 0.0f);
    EXPECT_EQ(g.vertices[4].normal[0], 1.0f); // vertex 0 with normal 3
    EXPECT_EQ(g.vertices[4].sourceVertex, 0.0f);
    // Vertex 0 on bone 0 with normal 3 on bone 1: the first mesh's normals do not all ride their vertices' bones.
    EXPECT_FALSE(g.ranges[0].normalsOnVertexBones);
    EXPECT_TRUE(g.ranges[1].normalsOnVertexBones);
}

TEST(ModelGeometryTest, modelWithoutValidTrianglesMakesNoBuffers)
{
    zq::BmdModel model;
    model.meshes.push_back(zq::testing::triangleMesh("a.jpg", true));
    model.meshes.push_back(zq::testing::triangleMesh("b.jpg"));
    model.meshes[1].triangles[0].vertex[2] = 9;
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    const zq::ModelMesh mesh(model);
    EXPECT_EQ(mesh.vertexBuffer.id, 0u);
    EXPECT_EQ(mesh.indexBuffer.id, 0u);
    ASSERT_EQ(mesh.ranges.size(), 2u);
    EXPECT_EQ(mesh.ranges[0].indexCount + mesh.ranges[1].indexCount, 0u);
}

TEST(ModelGeometryTest, textureKindsComeFromCaseSensitivePrefixes)
{
    const struct
    {
        const char* name;
        zq::MeshTextureKind kind;
    } cases[] = {
        {"skin_a.jpg", zq::MeshTextureKind::Skin}, {"level01.jpg", zq::MeshTextureKind::Skin},
        {"ski.jpg", zq::MeshTextureKind::Skin},    {"hide.jpg", zq::MeshTextureKind::Hidden},
        {"Skin.jpg", zq::MeshTextureKind::Normal}, {"HID.jpg", zq::MeshTextureKind::Normal},
        {"sk.jpg", zq::MeshTextureKind::Normal},   {"", zq::MeshTextureKind::Normal},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::meshTextureKind(c.name), c.kind) << c.name;
    }
    EXPECT_EQ(zq::numberedModelPath("Object1/Object", 7), "Object1/Object07.bmd");
    EXPECT_EQ(zq::numberedModelPath("Object", 123), "Object123.bmd");
    EXPECT_EQ(zq::numberedModelPath("Skill/EarthQuake", 0), "Skill/EarthQuake00.bmd");
}

} // namespace
