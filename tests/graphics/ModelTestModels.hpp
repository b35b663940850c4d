// Small parsed models built in code for the model, library and renderer tests.
#pragma once

#include "graphics/BmdModel.hpp"

#include <string>

namespace zq::testing
{

/// A mesh of one triangle on bone 0 with the given texture name; without triangles when empty is set.
inline BmdMesh triangleMesh(const std::string& textureName, bool empty = false)
{
    BmdMesh mesh;
    mesh.textureName = textureName;
    mesh.vertices = {{0, {0, 0, 0}}, {0, {10, 0, 0}}, {0, {0, 10, 0}}};
    mesh.normals = {{0, {0, 0, 1}, 0}, {0, {0, 0, 1}, 1}, {0, {0, 0, 1}, 2}};
    mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    if (!empty)
    {
        BmdTriangle triangle;
        for (int c = 0; c < 3; ++c)
        {
            triangle.vertex[c] = static_cast<std::int16_t>(c);
            triangle.normal[c] = static_cast<std::int16_t>(c);
            triangle.texCoord[c] = static_cast<std::int16_t>(c);
        }
        mesh.triangles.push_back(triangle);
    }
    return mesh;
}

/// A model of `meshes` one-triangle meshes and one bone.
inline BmdModel triangleModel(int meshes)
{
    BmdModel model;
    for (int i = 0; i < meshes; ++i)
    {
        model.meshes.push_back(triangleMesh("mesh" + std::to_string(i) + ".jpg"));
    }
    BmdBone bone;
    bone.name = "root";
    bone.parent = -1;
    model.bones.push_back(bone);
    return model;
}

} // namespace zq::testing
