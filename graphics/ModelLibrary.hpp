// The single owner of every loaded model, by .bmd path and texture folder, with map-generation purges.
#pragma once

#include "core/DataFolder.hpp"
#include "graphics/Model.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq
{

class TextureCache;

/// One (path, texture folder) pair that was asked for.
struct ModelVariant
{
    std::string textureFolder;
    std::unique_ptr<Model> model; ///< null when the file is missing or not a model
    std::int32_t generation = 0;  ///< 0: kept for good; else the last map load that used it
};

/// Main thread only; lives between the texture cache and the graphics context's end.
class ModelLibrary
{
public:
    ModelLibrary(const DataFolder& data, TextureCache& textures);
    ~ModelLibrary();
    ModelLibrary(const ModelLibrary&) = delete;
    ModelLibrary& operator=(const ModelLibrary&) = delete;

    /// The model of a .bmd path with its textures taken from `textureFolder` (a prefix ending in "/"); null
    /// when the file is missing or not a model, which is remembered until a purge. A file that is there but
    /// cannot be read or is not a model is logged with its path; one a Data folder of any files lacks is logged by
    /// reportMissingDataFile. Paths and folders are compared exactly as
    /// written.
    Model* load(std::string_view path, std::string_view textureFolder);
    /// Frees what only older map loads used, then purges the texture cache.
    void purgeUnused();

    /// Variants held, loaded or failed: the tests see through it what purgeUnused frees and what it keeps.
    std::size_t variantCount() const;

private:
    std::unique_ptr<Model> loadModel(std::string_view path, std::string_view folder);
    std::string textureFolderFor(std::string_view folder, const std::string& textureName) const;

    const DataFolder& mData;
    TextureCache& mTextures;
    std::unordered_map<std::string, std::vector<ModelVariant>, Fnv1aHash, std::equal_to<>> mModels;
};

/// The effects file of a model path: up to its last "." followed by ".zqeffects.json"; empty when the path
/// has no ".".
std::string particleEffectsPath(std::string_view modelPath);

} // namespace zq
