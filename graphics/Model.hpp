// A loaded model: the parsed file, its skeleton, GPU geometry, per-mesh textures and kinds, and emitters.
#pragma once

#include "graphics/BmdModel.hpp"
#include "graphics/ModelMesh.hpp"
#include "graphics/ParticleEffects.hpp"
#include "graphics/Skeleton.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Texture;

/// How a mesh gets its texture.
enum class MeshTextureKind : std::int32_t
{
    Normal = 0, ///< the mesh's own texture
    Skin = 1,   ///< the drawer supplies a skin texture
    Hidden = 2, ///< never drawn
};

/// The kind from the texture name's lower-case prefix: "ski" or "level" give Skin, "hid" gives Hidden; the
/// comparison is case-sensitive.
MeshTextureKind meshTextureKind(std::string_view textureName);

/// One particle emitter with its texture (owned by the texture cache).
struct ModelEmitter
{
    ParticleEmitterDef definition;
    Texture* texture = nullptr;
};

/// Immutable after loading; owned by the model library (or by whoever assembles one).
struct Model
{
    /// Builds the skeleton and the GPU geometry from the parsed file.
    Model(std::string sourcePath, BmdModel parsed);

    std::string path;
    BmdModel bmd;
    Skeleton skeleton;
    std::unique_ptr<ModelMesh> mesh;
    std::vector<Texture*> textures;            ///< per mesh; null for skin and hidden meshes
    std::vector<MeshTextureKind> textureKinds; ///< per mesh
    std::vector<ModelEmitter> emitters;
};

/// The prefix followed by n as "%02d.bmd" (Object and 5 give Object05.bmd, 123 gives Object123.bmd).
std::string numberedModelPath(std::string_view prefix, unsigned n);

} // namespace zq
