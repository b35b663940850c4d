// Model construction, the texture-kind rule and numbered model names.
#include "graphics/Model.hpp"

#include <cstdio>

namespace zq
{

// Assembles a model from its parsed file, sorts meshes by texture name and builds numbered file
// names; the skeleton and mesh read the member `bmd`, as `parsed` has been moved from.
Model::Model(std::string sourcePath, BmdModel parsed)
    : path(std::move(sourcePath)), bmd(std::move(parsed)), skeleton(bmd), mesh(std::make_unique<ModelMesh>(bmd))
{
}

MeshTextureKind meshTextureKind(std::string_view textureName)
{
    if (textureName.starts_with("ski") || textureName.starts_with("level"))
    {
        return MeshTextureKind::Skin;
    }
    if (textureName.starts_with("hid"))
    {
        return MeshTextureKind::Hidden;
    }
    return MeshTextureKind::Normal;
}

std::string numberedModelPath(std::string_view prefix, unsigned n)
{
    // Ten digits, ".bmd" and the closing zero take 15 characters.
    char number[16];
    std::snprintf(number, sizeof number, "%02u.bmd", n);
    return std::string(prefix) + number;
}

} // namespace zq
