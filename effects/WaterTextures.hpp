// The 32-frame water loop of the underwater map: the terrain's overlay and the water meshes of world objects.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace zq
{

class BodyRenderer;
class Texture;
class TextureCache;
struct Model;
struct ModelDraw;
struct ModelDrawOptions;

/// ((a mod 32) + 32) mod 32 with truncating division: always 0 to 31.
inline std::int32_t wrap32(std::int32_t a)
{
    return ((a % 32) + 32) % 32;
}

/// Owned by the world scene; main thread only. Frames are owned by the texture cache.
class WaterTextures
{
public:
    static constexpr std::int32_t kFrameCount = 32;
    static constexpr std::int32_t kWaterMap = 7;

    explicit WaterTextures(TextureCache& textures) : mTextures(textures) {}

    /// Empties the mesh cache; on the water map fetches the frames (once loaded they stay).
    void load(std::int32_t mapNumber);
    /// The frame wrap32(frame) while the water map is loaded, null otherwise.
    const Texture* frameTexture(std::int32_t frame) const;
    /// Draws the model with its water mesh showing the current frame and answers true; false, drawing
    /// nothing, when disabled, without a model or when the model has no water mesh.
    bool bind(BodyRenderer& body, const ModelDraw& draw, const ModelDrawOptions& options, std::int32_t frame,
              float clockMs);
    /// The index of the model's first mesh textured "wt00.jpg" (any letter case), -1 without one; searched
    /// once per load.
    std::int32_t waterMesh(const Model& model);

    bool enabled() const { return mEnabled; }
    /// How many models have been searched since the last load.
    std::size_t cachedModels() const { return mWaterMeshes.size(); }

private:
    TextureCache& mTextures;
    bool mEnabled = false;
    std::array<const Texture*, kFrameCount> mFrames{};
    std::unordered_map<const Model*, std::int32_t> mWaterMeshes;
};

} // namespace zq
