// The water loop's frames: loaded for the underwater map, and bound for the water meshes of object models.
#include "effects/WaterTextures.hpp"

#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/TextureCache.hpp"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace zq
{

namespace
{

// Draws models that have a water mesh with the current frame of the water loop on that mesh. load
// switches this on for the one water map and fetches the frames; bind then finds the model's water
// mesh by its texture name, ignoring case, and draws the body mesh by mesh. The mesh index found
// is remembered per model until the next load.
bool isWaterTextureName(std::string_view name)
{
    constexpr std::string_view kWater = "wt00.jpg";
    if (name.size() != kWater.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        // tolower is undefined for negative values, hence the cast to unsigned char.
        if (std::tolower(static_cast<unsigned char>(name[i])) != kWater[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace

void WaterTextures::load(std::int32_t mapNumber)
{
    // The keys are model addresses, so entries must not outlive the map they were found on.
    mWaterMeshes.clear();
    mEnabled = mapNumber == kWaterMap;
    if (!mEnabled)
    {
        return;
    }
    for (std::int32_t n = 0; n < kFrameCount; ++n)
    {
        char path[32];
        std::snprintf(path, sizeof path, "Object8/wt%02d.jpg", n);
        mFrames[static_cast<std::size_t>(n)] = mTextures.get(path, true);
    }
}

const Texture* WaterTextures::frameTexture(std::int32_t frame) const
{
    // The enabled test also hides frames left from an earlier load.
    return mEnabled ? mFrames[static_cast<std::size_t>(wrap32(frame))] : nullptr;
}

std::int32_t WaterTextures::waterMesh(const Model& model)
{
    const auto found = mWaterMeshes.find(&model);
    if (found != mWaterMeshes.end())
    {
        return found->second;
    }
    std::int32_t index = -1;
    const std::vector<BmdMesh>& meshes = model.bmd.meshes;
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        if (isWaterTextureName(meshes[i].textureName))
        {
            index = static_cast<std::int32_t>(i);
            break;
        }
    }
    // A result of -1 is stored as well, so a model without water is searched only once.
    mWaterMeshes.emplace(&model, index);
    return index;
}

bool WaterTextures::bind(BodyRenderer& body, const ModelDraw& draw, const ModelDrawOptions& options, std::int32_t frame,
                         float clockMs)
{
    // False means nothing was drawn here; true means the whole body was, so drawing it again would
    // double it.
    if (!mEnabled || draw.model == nullptr)
    {
        return false;
    }
    const std::int32_t water = waterMesh(*draw.model);
    if (water < 0)
    {
        return false;
    }
    // The same steps as an ordinary body draw, with the frame on the water mesh.
    ModelDraw instance = draw;
    if (!instance.lit)
    {
        body.setCurrentColour(instance.colour, options.alpha);
    }
    const std::vector<BmdMesh>& meshes = instance.model->bmd.meshes;
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        const auto index = static_cast<std::int32_t>(i);
        const BmdMesh& mesh = meshes[i];
        // The mesh's flags count only when flagsValid is set.
        if (index == options.excludedMesh || (mesh.flagsValid && mesh.flagH))
        {
            continue;
        }
        // A fresh copy for each mesh keeps the highlight and the water frame from carrying over to
        // the next one.
        ModelDrawOptions copy = options;
        if (mesh.flagsValid && mesh.flagR)
        {
            copy.highlightMesh = index;
        }
        if (index == water)
        {
            copy.texture = frameTexture(frame);
        }
        body.drawMesh(instance, index, copy, clockMs);
    }
    return true;
}

} // namespace zq
