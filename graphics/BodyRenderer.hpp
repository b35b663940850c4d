// Turns one posed model instance into mesh draws: texture, shading kind, blend and colour per mesh, and the
// instance's planar shadow.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace zq
{

class ModelRenderer;
class TextureCache;
class Texture;
struct Model;

/// Pass bits of ModelDrawOptions::flags; callers combine them (0x6 chrome over the texture, 0x42 additive).
enum ModelDrawFlags : std::int32_t
{
    DrawFlat = 0x1,      ///< flat colour, untextured
    DrawTextured = 0x2,  ///< ordinary textured pass
    DrawChrome = 0x4,    ///< chrome pass with the first chrome picture
    DrawShiny = 0x8,     ///< shiny pass
    DrawMultiply = 0x10, ///< chrome and shiny passes multiply
    DrawAdditive = 0x40,
    DrawDarken = 0x80,
    DrawChrome2 = 0x200, ///< second chrome pass
    DrawWave = 0x400,    ///< vertex wave of amplitude 28 with the time as phase
};

/// One posed model instance, filled by the caller.
struct ModelDraw
{
    const Model* model = nullptr; ///< null draws nothing
    std::int32_t paletteBase = 0;
    float scale = 1.0f;
    Vec3 position;
    float skinScale = 1.0f;
    std::array<float, 3> colour{1.0f, 1.0f, 1.0f};
    /// Set: textured meshes use this colour with the options' alpha, lit. Clear: they use the renderer's
    /// current colour and alpha, unlit.
    bool lit = false;
    Vec3 lightVector;
    std::int32_t specialMesh = -1; ///< always unlit in the draw's colour, and takes the uv scroll
    const Texture* skinTexture = nullptr;
    bool hideSkin = false;
};

/// Options of one draw call.
struct ModelDrawOptions
{
    std::int32_t flags = DrawTextured;
    float alpha = 1.0f;              ///< from 0.99 up counts as 1
    std::int32_t highlightMesh = -1; ///< texture number of the highlighted meshes; below -1 all of them
    float highlightBrightness = 1.0f;
    std::array<float, 2> uvScroll{};
    std::int32_t excludedMesh = -1;
    const Texture* texture = nullptr; ///< replaces the meshes' textures when set
};

/// One per application, built right after the model renderer; main thread only.
class BodyRenderer
{
public:
    static constexpr float kWaveAmplitude = 28.0f;

    /// Takes the three effect pictures from the cache.
    BodyRenderer(ModelRenderer& renderer, TextureCache& textures);

    /// Every mesh except the excluded one and those flagged hidden. The time is the scene clock in
    /// milliseconds. May scale the draw's colour (additive chrome passes below alpha 1).
    void draw(ModelDraw& instance, const ModelDrawOptions& options, float time);
    void drawMesh(ModelDraw& instance, std::int32_t mesh, const ModelDrawOptions& options, float time);
    /// Every mesh with triangles, except skipMesh and those whose texture number is skipTextureNumber.
    void drawShadow(const ModelDraw& instance, std::int32_t skipTextureNumber, std::int32_t skipMesh, float alpha);
    /// The faint shadow (alpha 0.2) of a posed model above the ground, as flyers and swimmers cast it: `pose` is
    /// lifted by the instance's height above `ground`, in its unscaled units, and the shadow drawn from the
    /// ground. Changes `pose`.
    void drawLiftedShadow(const ModelDraw& instance, std::span<Matrix3x4> pose, float ground);

    /// The first chrome picture; some items also use it as a texture override.
    const Texture* chromeTexture() const { return mChrome1; }
    /// Sets the carried colour state, as an unlit draw does at its start; for callers that draw mesh by mesh.
    void setCurrentColour(const std::array<float, 3>& colour, float alpha)
    {
        mCurrentColour = colour;
        mCurrentAlpha = alpha >= 0.99f ? 1.0f : alpha;
    }

private:
    ModelRenderer& mRenderer;
    const Texture* mChrome1;
    const Texture* mChrome2;
    const Texture* mShiny;
    // The colour state that unlit draws carry from mesh to mesh and call to call.
    std::array<float, 3> mCurrentColour{0.0f, 0.0f, 0.0f};
    float mCurrentAlpha = 1.0f;
};

} // namespace zq
