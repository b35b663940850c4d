// The body renderer's pass table: which texture, shading, blend and colour each mesh of an instance takes.
#include "graphics/BodyRenderer.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Chooses how each mesh of a model instance is drawn and submits the result to the ModelRenderer.
// draw walks the meshes and calls drawMesh, which settles the texture and then takes the first
// pass that matches: flat, chrome or shiny, highlight, textured, or plain additive. mCurrentColour
// and mCurrentAlpha outlive a call: draw sets them for unlit instances and several passes
// overwrite them, so the order of draws can change the colour of a later mesh. Shadows go through
// drawShadow and leave that state alone.
float passAlpha(float alpha)
{
    return alpha >= 0.99f ? 1.0f : alpha;
}

/// The scene clock as a whole number; out-of-range or non-finite times count as 0.
std::int64_t wholeTime(float time)
{
    // Converting a NaN or a float beyond the integer's range is undefined, so such times are
    // caught before the cast.
    if (!std::isfinite(time) || std::fabs(time) > 9.0e15f)
    {
        return 0;
    }
    return static_cast<std::int64_t>(time);
}

bool hasFlag(const BmdMesh& mesh, bool flag)
{
    return mesh.flagsValid && flag;
}

} // namespace

BodyRenderer::BodyRenderer(ModelRenderer& renderer, TextureCache& textures)
    : mRenderer(renderer), mChrome1(textures.get("Effect/Chrome01.jpg", true)),
      mChrome2(textures.get("Effect/Chrome02.jpg", true)), mShiny(textures.get("Effect/Shiny01.jpg", true))
{
}

void BodyRenderer::draw(ModelDraw& instance, const ModelDrawOptions& options, float time)
{
    if (instance.model == nullptr)
    {
        return;
    }
    // A lit instance leaves the shared colour as the previous draw set it; its textured meshes
    // normally use the instance's own colour instead.
    if (!instance.lit)
    {
        mCurrentColour = instance.colour;
        mCurrentAlpha = passAlpha(options.alpha);
    }
    const std::vector<BmdMesh>& meshes = instance.model->bmd.meshes;
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        const auto index = static_cast<std::int32_t>(i);
        // The H flag is tested only here, so a direct call to drawMesh still draws such a mesh.
        if (index == options.excludedMesh || hasFlag(meshes[i], meshes[i].flagH))
        {
            continue;
        }
        // A fresh copy for each mesh keeps a highlight set for one from reaching the next.
        ModelDrawOptions copy = options;
        if (hasFlag(meshes[i], meshes[i].flagR))
        {
            copy.highlightMesh = index;
        }
        drawMesh(instance, index, copy, time);
    }
}

void BodyRenderer::drawMesh(ModelDraw& instance, std::int32_t mesh, const ModelDrawOptions& options, float time)
{
    const Model* model = instance.model;
    if (model == nullptr || mesh < 0 || static_cast<std::size_t>(mesh) >= model->bmd.meshes.size())
    {
        return;
    }
    const auto i = static_cast<std::size_t>(mesh);
    const BmdMesh& source = model->bmd.meshes[i];
    if (source.triangles.empty())
    {
        return;
    }

    // textureKinds may be shorter than the mesh list; a mesh without an entry counts as Normal.
    const MeshTextureKind kind = i < model->textureKinds.size() ? model->textureKinds[i] : MeshTextureKind::Normal;
    const Texture* meshTexture = nullptr;
    if (kind == MeshTextureKind::Skin)
    {
        if (instance.hideSkin)
        {
            return;
        }
        meshTexture = instance.skinTexture;
    }
    else if (kind == MeshTextureKind::Hidden)
    {
        return;
    }
    else if (i < model->textures.size())
    {
        meshTexture = model->textures[i];
    }
    // The override comes after the kind tests, so it can't bring back a hidden mesh or hidden
    // skin.
    if (options.texture != nullptr)
    {
        meshTexture = options.texture;
    }

    // Values from 0.99 up become exactly 1 and count as opaque in the tests below; 0.98 stays
    // translucent.
    const float a = passAlpha(options.alpha);
    const std::int32_t flags = options.flags;
    const bool additive = (flags & DrawAdditive) != 0;
    const bool darken = (flags & DrawDarken) != 0;
    const bool scrolls = mesh == options.highlightMesh || mesh == instance.specialMesh || hasFlag(source, source.flagS);

    MeshDraw out;
    out.mesh = model->mesh.get();
    out.meshIndex = mesh;
    out.paletteBase = instance.paletteBase;
    out.skinScale = instance.skinScale;
    out.scale = instance.scale;
    out.position = instance.position;
    out.lightVector = instance.lightVector;
    if (scrolls)
    {
        out.uvOffset = options.uvScroll;
    }
    if ((flags & DrawWave) != 0)
    {
        out.wavePhase = time;
        out.waveAmplitude = kWaveAmplitude;
    }

    // While this stays true, the mesh is submitted as lit with the instance's colour. Passes that
    // clear it use the shared current colour.
    bool useOwn = instance.lit;
    if (mesh == instance.specialMesh)
    {
        mCurrentColour = instance.colour;
        useOwn = false;
    }

    if ((flags & DrawFlat) != 0)
    {
        out.shading = static_cast<std::int32_t>(ShadingKind::Flat);
        // Additive wins over darken, but an alpha below 1 then replaces either with ordinary alpha
        // blending.
        out.blend = additive ? 2 : darken ? 3 : 0;
        if (a < 1.0f)
        {
            out.blend = 1;
            out.alphaTest = true;
        }
        mCurrentColour = instance.colour;
        mCurrentAlpha = a;
        useOwn = false;
    }
    else if ((flags & (DrawChrome | DrawShiny | DrawChrome2)) != 0)
    {
        // The N flag keeps a mesh out of the chrome and shiny passes altogether; no other pass is
        // tried for it.
        if (hasFlag(source, source.flagN))
        {
            return;
        }
        const std::int64_t k = wholeTime(time);
        // If several of these flags are set, DrawChrome2 wins over DrawChrome, and both win over
        // DrawShiny. The texture choice below must keep the same order.
        if ((flags & DrawChrome2) != 0)
        {
            out.shading = static_cast<std::int32_t>(ShadingKind::Chrome2);
            // The value repeats every 5000 units of time. At k = 2500, c is 0.6 - 0.4 = 0.2, and
            // chrome becomes 0.8, 0.4, 0.6.
            const float c = static_cast<float>(k % 5000) * 0.00024f - 0.4f;
            out.chrome = {0.8f, 2.0f * c, 3.0f * c};
        }
        else if ((flags & DrawChrome) != 0)
        {
            out.shading = static_cast<std::int32_t>(ShadingKind::Chrome);
            // At k = 12500 the remainder is 2500, so y is 0.25 and chrome becomes 0.5, 0.25, 0.5.
            const float y = static_cast<float>(k % 10000) * 0.0001f;
            out.chrome = {0.5f, y, 2.0f * y};
        }
        else
        {
            out.shading = static_cast<std::int32_t>(ShadingKind::Shiny);
            out.chrome = {0.5f, 0.2f, 0.0f};
        }
        if (additive)
        {
            out.blend = 2;
            // One/one blending doesn't weigh the source by its alpha, so the colour itself is
            // dimmed. This must happen before the colour is copied to mCurrentColour below.
            if (a < 1.0f)
            {
                for (float& channel : instance.colour)
                {
                    channel *= a;
                }
            }
        }
        else if (darken)
        {
            out.blend = 3;
        }
        else if ((flags & DrawMultiply) != 0)
        {
            out.blend = 5;
        }
        else if (a < 1.0f)
        {
            out.blend = 1;
            out.alphaTest = true;
        }
        out.texture = options.texture != nullptr   ? options.texture
                      : (flags & DrawChrome2) != 0 ? mChrome2
                      : (flags & DrawChrome) != 0  ? mChrome1
                                                   : mShiny;
        // Compares the chosen texture rather than the flags, so an override with some other
        // texture gets sampler 0.
        out.samplerKind = out.texture == mChrome2 || out.texture == mShiny ? 1 : 0;
        mCurrentColour = instance.colour;
        mCurrentAlpha = a;
        // A highlightMesh below -1 matches every mesh that gets this far; other values are
        // compared with the mesh's texture number.
        useOwn = false;
    }
    else if (options.highlightMesh < -1 || options.highlightMesh == source.textureNumber)
    {
        out.texture = meshTexture;
        out.blend = darken ? 3 : 2;
        for (std::size_t c = 0; c < 3; ++c)
        {
            // Brightness takes the place of alpha in this pass: 0.5 on a channel of 0.8 gives 0.4,
            // and options.alpha has no effect.
            mCurrentColour[c] = options.highlightBrightness * instance.colour[c];
        }
        mCurrentAlpha = 1.0f;
        useOwn = false;
    }
    else if ((flags & DrawTextured) != 0)
    {
        out.texture = meshTexture;
        if (additive)
        {
            out.blend = 2;
        }
        else if (darken)
        {
            out.blend = 3;
        }
        else if (a < 1.0f || (meshTexture != nullptr && meshTexture->hasAlpha))
        {
            out.blend = 1;
            out.alphaTest = true;
        }
        if (useOwn)
        {
            // This mesh gets its alpha from a directly; the stored copy is for later meshes that
            // use the shared values.
            mCurrentAlpha = a;
        }
    }
    else if (additive && (meshTexture == nullptr || !meshTexture->hasAlpha))
    {
        out.shading = static_cast<std::int32_t>(ShadingKind::Flat);
        out.blend = 2;
        useOwn = false;
    }
    else
    {
        return;
    }

    out.lit = useOwn;
    out.colour = useOwn ? std::array<float, 4>{instance.colour[0], instance.colour[1], instance.colour[2], a}
                        : std::array<float, 4>{mCurrentColour[0], mCurrentColour[1], mCurrentColour[2], mCurrentAlpha};
    mRenderer.submit(out);
}

void BodyRenderer::drawShadow(const ModelDraw& instance, std::int32_t skipTextureNumber, std::int32_t skipMesh,
                              float alpha)
{
    if (instance.model == nullptr)
    {
        return;
    }
    const std::vector<BmdMesh>& meshes = instance.model->bmd.meshes;
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        if (static_cast<std::int32_t>(i) == skipMesh || meshes[i].triangles.empty() ||
            meshes[i].textureNumber == skipTextureNumber)
        {
            continue;
        }
        MeshDraw out;
        out.mesh = instance.model->mesh.get();
        out.meshIndex = static_cast<std::int32_t>(i);
        out.blend = alpha < 1.0f ? 1 : 0;
        // Without depth writes, the shadow can't hide things drawn after it.
        out.depthWrite = false;
        out.shading = static_cast<std::int32_t>(ShadingKind::Shadow);
        out.paletteBase = instance.paletteBase;
        out.skinScale = instance.skinScale;
        out.scale = instance.scale;
        out.position = instance.position;
        out.colour = {0.0f, 0.0f, 0.0f, alpha};
        mRenderer.submit(out);
    }
}

void BodyRenderer::drawLiftedShadow(const ModelDraw& instance, std::span<Matrix3x4> pose, float ground)
{
    // Bones are scaled before the position is added, so the height is divided by the scale. With z
    // 150, ground 100 and scale 2, the lift is 25, which scales back to 50. The floor of 0.01
    // prevents a division by zero.
    const float lift = (instance.position.z - ground) / std::max(0.01f, instance.scale);
    for (Matrix3x4& bone : pose)
    {
        // Element 11 is the bone's Z translation. The change is made in the caller's span, so the
        // pose stays lifted afterwards.
        bone.m[11] += lift;
    }
    ModelDraw shadow = instance;
    shadow.position.z = ground;
    // The palette must be added after the lift; the copied instance keeps the original's own
    // palette and position unchanged.
    shadow.paletteBase = mRenderer.addBonePalette(pose);
    drawShadow(shadow, -1, -1, 0.2f);
}

} // namespace zq
