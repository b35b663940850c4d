// Model library: first loads (file, skeleton, geometry, textures, emitters), re-tagging on reuse, purges.
#include "graphics/ModelLibrary.hpp"

#include "graphics/GameImage.hpp"
#include "graphics/TextureCache.hpp"
#include "platform/Log.hpp"

#include <algorithm>

namespace zq
{

// Loads models on first request and hands out the same pointer for later requests with the same
// path and texture folder. load looks for a held variant, and otherwise loadModel reads the file,
// its optional effects file and its textures; the outcome is stored even when it is null. Each
// variant carries a generation number taken from the texture cache, which purgeUnused compares
// with the current one to decide what goes. Callers hold raw pointers, which end with the purge
// that drops their variant.
std::string particleEffectsPath(std::string_view modelPath)
{
    const std::size_t dot = modelPath.rfind('.');
    if (dot == std::string_view::npos)
    {
        return {};
    }
    // Object1/Object05.bmd gives Object1/Object05.zqeffects.json.
    return std::string(modelPath.substr(0, dot)) + ".zqeffects.json";
}

ModelLibrary::ModelLibrary(const DataFolder& data, TextureCache& textures) : mData(data), mTextures(textures) {}

ModelLibrary::~ModelLibrary() = default;

std::size_t ModelLibrary::variantCount() const
{
    std::size_t count = 0;
    for (const auto& [path, variants] : mModels)
    {
        count += variants.size();
    }
    return count;
}

// Both tests use the stored name from gameImagePath, since the folder holds .OZJ and .OZT files
// rather than the names models give. When neither place has the picture, the folder stays Skill/.
std::string ModelLibrary::textureFolderFor(std::string_view folder, const std::string& textureName) const
{
    // Skill effects reuse item pictures: a picture missing under Skill/ is taken from Item/ where it exists.
    if (folder == "Skill/" && !mData.contains(gameImagePath("Skill/" + textureName)) &&
        mData.contains(gameImagePath("Item/" + textureName)))
    {
        return "Item/";
    }
    return std::string(folder);
}

std::unique_ptr<Model> ModelLibrary::loadModel(std::string_view path, std::string_view folder)
{
    // A missing model is ordinary (the Data folder lacks what the tables name) and is said once among the missing
    // files; one that is there but cannot be used leaves a body or an object invisible, so the log names it. Each
    // failure is said once, since it is remembered until a purge.
    const std::optional<std::vector<std::uint8_t>> bytes = mData.read(path);
    if (!bytes)
    {
        // The file is listed but its read failed, which sets it apart from a missing one. With an
        // empty Data folder nothing is reported, as every model would be missing.
        if (mData.contains(path))
        {
            platform::logWarning("Data/%.*s cannot be read; the model is not shown", static_cast<int>(path.size()),
                                 path.data());
        }
        else if (mData.fileCount() > 0)
        {
            reportMissingDataFile(path);
        }
        return nullptr;
    }
    std::optional<BmdModel> parsed = readBmd(*bytes);
    if (!parsed)
    {
        platform::logWarning("Data/%.*s is damaged; the model is not shown", static_cast<int>(path.size()),
                             path.data());
        return nullptr;
    }
    auto model = std::make_unique<Model>(std::string(path), std::move(*parsed));

    const std::string effectsPath = particleEffectsPath(path);
    if (!effectsPath.empty())
    {
        if (const auto effectBytes = mData.read(effectsPath))
        {
            // An effects file that is absent or does not parse leaves the model without emitters
            // and does not fail the load.
            if (auto definitions = readParticleEffects(*effectBytes))
            {
                for (ParticleEmitterDef& definition : *definitions)
                {
                    // The texture name is read before the definition is moved into the emitter on
                    // the next line. The folder is used as given, without the Item/ fallback that
                    // meshes have.
                    Texture* texture = mTextures.get(std::string(folder) + definition.texture, true);
                    model->emitters.push_back({std::move(definition), texture});
                }
            }
        }
    }

    for (const BmdMesh& mesh : model->bmd.meshes)
    {
        const MeshTextureKind kind = meshTextureKind(mesh.textureName);
        // One kind and one texture are added per mesh, null included, so both lists can be indexed
        // by mesh number.
        model->textureKinds.push_back(kind);
        Texture* texture = nullptr;
        if (kind == MeshTextureKind::Normal)
        {
            texture = mTextures.get(textureFolderFor(folder, mesh.textureName) + mesh.textureName, true);
        }
        model->textures.push_back(texture);
    }
    return model;
}

Model* ModelLibrary::load(std::string_view path, std::string_view textureFolder)
{
    const auto found = mModels.find(path);
    if (found != mModels.end())
    {
        for (ModelVariant& variant : found->second)
        {
            if (variant.textureFolder != textureFolder)
            {
                continue;
            }
            // A request outside tracking makes the variant permanent (0), and a later tracked
            // request leaves it so. A variant tagged 6 and asked for again in generation 7 becomes
            // 7.
            if (!mTextures.tracking)
            {
                variant.generation = 0;
            }
            else if (variant.generation != 0)
            {
                variant.generation = mTextures.generation;
            }
            Model* model = variant.model.get();
            // An earlier failure is answered from memory, after its tag was renewed like that of a
            // loaded model.
            if (model == nullptr)
            {
                return nullptr;
            }
            // A reused model does not go through mTextures.get again, so the use of its textures
            // is passed on here, ahead of the cache's own purge.
            for (const Texture* texture : model->textures)
            {
                mTextures.touch(texture);
            }
            for (const ModelEmitter& emitter : model->emitters)
            {
                mTextures.touch(emitter.texture);
            }
            return model;
        }
    }

    std::unique_ptr<Model> model = loadModel(path, textureFolder);
    // Taken before the move below. The model stays at this address when the vector of variants
    // grows, because the variant owns it through a pointer.
    Model* result = model.get();
    // `found` is still valid here, since loadModel does not change mModels.
    std::vector<ModelVariant>& variants =
        found != mModels.end() ? found->second : mModels.try_emplace(std::string(path)).first->second;
    variants.push_back({std::string(textureFolder), std::move(model), mTextures.tracking ? mTextures.generation : 0});
    return result;
}

void ModelLibrary::purgeUnused()
{
    const std::int32_t current = mTextures.generation;
    for (auto it = mModels.begin(); it != mModels.end();)
    {
        // With the current generation at 7, variants tagged 0 and 7 stay and one tagged 6 goes.
        // Dropped failures are tried afresh at the next load.
        std::erase_if(it->second,
                      [current](const ModelVariant& v) { return v.generation != 0 && v.generation != current; });
        // A path without variants is removed, and erase returns the next entry, so the loop does
        // not step past it.
        it = it->second.empty() ? mModels.erase(it) : std::next(it);
    }
    // Models hold raw pointers to textures, so the outdated models go before the cache frees
    // anything.
    mTextures.purge();
}

} // namespace zq
