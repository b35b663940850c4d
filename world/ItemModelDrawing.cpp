// Item model drawing: tier colours and layers by glow grade, the excellent layer and the special items.
#include "world/ItemModelDrawing.hpp"

#include "data/ClientInfo.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// The tiers stop at 11; higher grades (arrows and bolts from level 6, some jewels and items of level 12
// and up) are drawn as 11 rather than leaving the model out.
constexpr std::int32_t kTopGrade = 11;

// Draws one item model as a stack of passes whose number and colours follow its grade.
// drawItemModel caps the grade, tints the base and hands it to drawItemBase, which lets
// drawSpecialItem take over for a few types; the level layers and the excellent layer follow on
// top. Passes work on copies of the caller's options, but they share draw.colour, so a colour must
// be set before each pass that needs a different one. After the call, draw.colour holds the colour
// of the last pass.
void setColour(ModelDraw& draw, Vec3 colour)
{
    draw.colour = {colour.x, colour.y, colour.z};
}

// std::fmod keeps the sign: 2.75 gives 0.75 and -2.75 gives -0.75. A negated clock therefore
// scrolls the other way, between 0 and -1.
float fraction(float x)
{
    return std::fmod(x, 1.0f);
}

/// The hidden mesh of the level layers.
std::int32_t glowLayerHiddenMesh(std::int32_t type, const ModelDrawOptions& pass)
{
    // Mesh 2 of item 71 gets a scrolling pass of its own in drawSpecialItem, and the level layers
    // leave it out.
    if (type == 71)
    {
        return 2;
    }
    if (type == 165)
    {
        return 1;
    }
    if (type == 31 || type == 106 || type == 208)
    {
        // These types keep the mesh the caller's options already hide. A record from
        // itemGlowColourAt names mesh 2 for items 31 and 208 and mesh 1 for item 106.
        return pass.excludedMesh;
    }
    return itemGlowHiddenMesh(type);
}

// Must list the same types as the switch in drawSpecialItem. A type added only here would count as
// drawn without drawing anything.
bool isSpecialItem(std::int32_t type)
{
    switch (type)
    {
    case 19:
    case 31:
    case 71:
    case 106:
    case 146:
    case 170:
    case 207:
    case 208:
        return true;
    default:
        return false;
    }
}

} // namespace

// True means the type is handled here and drawItemBase must not draw it again.
bool drawSpecialItem(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, std::int32_t type, float timeMs)
{
    if (!isSpecialItem(type))
    {
        return false;
    }
    if (draw.model == nullptr)
    {
        // Still true without a model, because the type belongs to this function even when there is
        // nothing to draw.
        return true;
    }
    const auto meshCount = static_cast<std::int32_t>(draw.model->bmd.meshes.size());
    const float t = timeMs;
    const float a = pass.alpha;
    const float u = pass.uvScroll[0];
    const float v = pass.uvScroll[1];
    const Texture* chrome = body.chromeTexture();
    const Texture* own = pass.texture;
    const std::uint32_t K = glowTick(t) * 0x9E3779B1u;
    // Gives 0.0 to 0.9 and holds for one 40 ms tick. Different arguments give u and v separate
    // jumps.
    const auto h = [K](std::uint32_t s) { return static_cast<float>(glowMix(K ^ s) % 10) * 0.1f; };
    // One pass over one mesh; it keeps the pass's brightness and shows every mesh.
    const auto mesh = [&](std::int32_t index, std::int32_t flags, float alpha, std::int32_t glowMesh,
                          std::array<float, 2> uv, const Texture* texture)
    {
        // The cases name fixed mesh numbers, so a model with fewer meshes skips those passes
        // instead of reading past its list.
        if (index >= meshCount)
        {
            return;
        }
        ModelDrawOptions options = pass;
        options.flags = flags;
        options.alpha = alpha;
        options.highlightMesh = glowMesh;
        options.uvScroll = uv;
        options.texture = texture;
        // Needed because the caller's options may hide a mesh that a case draws on purpose, such
        // as mesh 2 of item 31.
        options.excludedMesh = -1;
        // Each pass starts from its own colour and alpha, as a whole-model draw does, rather than from
        // whatever colour state an earlier draw left behind.
        if (!draw.lit)
        {
            body.setCurrentColour(draw.colour, alpha);
        }
        body.drawMesh(draw, index, options, t);
    };
    const std::array<float, 2> passUv{u, v};
    const Vec3 white{1.0f, 1.0f, 1.0f};

    switch (type)
    {
    case 19:
    case 146:
    case 170:
    {
        const bool first = type == 19;
        setColour(draw, white);
        mesh(0, 10, a, 0, passUv, own);
        // Item 19 scrolls forwards once in ten seconds and keeps the caller's alpha; items 146 and
        // 170 scroll backwards at alpha 1.
        mesh(0, 18, first ? a : 1.0f, 0, {u, first ? fraction(t * 0.0001f) : fraction(-t * 0.0001f)}, chrome);
        mesh(1, 2, a, first ? 0 : -1, passUv, own);
        break;
    }
    case 31:
    {
        setColour(draw, white);
        mesh(3, 2, 1.0f, -1, passUv, own);
        mesh(1, 2, 1.0f, -1, passUv, own);
        mesh(1, 2, std::sin(t * 0.01f), 1, passUv, own);
        mesh(0, 6, 1.0f, 0, {u, fraction(t * 0.001f)}, chrome);
        // Swings from 0 to 1 in about 6.3 seconds and fades mesh 2 in and out. It is set last so
        // the passes above stay white.
        const float k = (std::sin(t * 0.001f) + 1.0f) * 0.5f;
        setColour(draw, {k, k, k});
        mesh(2, 66, 1.0f, 2, {fraction(t * 0.0001f), fraction(-t * 0.0005f)}, own);
        break;
    }
    case 71:
    {
        setColour(draw, white);
        // The whole model goes first with the caller's options, and the moving pass over mesh 2
        // lies on top.
        body.draw(draw, pass, t);
        const float k = std::sin(t * 0.001f) * 0.5f + 0.3f;
        setColour(draw, {k, k, k});
        mesh(2, 2, 1.0f, 2, {fraction(t * 0.001f), fraction(-t * 0.0005f)}, own);
        break;
    }
    case 106:
        setColour(draw, white);
        body.draw(draw, pass, t);
        // The offsets run at different speeds, u once in ten seconds and v once in two.
        mesh(1, 2, 1.0f, 1, {fraction(t * 0.0001f), fraction(t * 0.0005f)}, own);
        break;
    case 207:
    {
        // A dark pass over mesh 2 comes first; two brighter passes over the same mesh follow
        // below.
        setColour(draw, {0.3f, 0.3f, 0.3f});
        mesh(2, 1, 1.0f, -1, passUv, own);
        setColour(draw, white);
        mesh(2, 68, 1.0f, 2, {u, fraction(t * 0.01f)}, chrome);
        mesh(0, 2, 1.0f, -1, passUv, own);
        mesh(1, 2, 1.0f, 1, {h(0x80055Fu), h(0x800930u)}, own);
        const float k = std::sin(t * 0.001f) * 0.4f + 0.6f;
        setColour(draw, {k, k, k});
        mesh(2, 66, 1.0f, 2, {fraction(t * 0.0001f), fraction(t * 0.0005f)}, own);
        break;
    }
    case 208:
        setColour(draw, white);
        mesh(1, 2, 0.8f, -1, passUv, own);
        mesh(3, 2, 0.5f, -1, passUv, own);
        mesh(0, 2, 1.0f, -1, passUv, own);
        mesh(2, 2, 1.0f, 2, {fraction(t * 0.0005f), v}, own);
        // Mesh 3 was already drawn at alpha 0.5; this second pass highlights it with offsets that
        // jump each tick.
        mesh(3, 2, 1.0f, 3, {h(0x80AB38u), h(0x80AF09u)}, own);
        break;
    default:
        break;
    }
    return true;
}

// The colour argument reaches only the last path. Item 390, the special items and the layered
// types below set their own colours, so the tier tint does not show in their base.
void drawItemBase(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, std::int32_t type, Vec3 colour,
                  float timeMs, const Texture* layerTexture)
{
    if (type == 390)
    {
        ModelDrawOptions layer = pass;
        layer.flags = 68;
        layer.highlightBrightness = 0.5f;
        layer.texture = layerTexture;
        setColour(draw, {0.8f, 0.6f, 1.0f});
        body.draw(draw, layer, timeMs);
        ModelDrawOptions plain = pass;
        plain.flags = DrawTextured;
        setColour(draw, {1.0f, 1.0f, 1.0f});
        body.draw(draw, plain, timeMs);
        return;
    }
    if (drawSpecialItem(body, draw, pass, type, timeMs))
    {
        return;
    }
    const std::int32_t index = type & 31;
    // Groups 8 to 11 with index 15 or 20, for example types 271 and 276. They get a chrome pass
    // with layerTexture, then a plain textured pass.
    if (type >= 256 && type <= 383 && (index == 15 || index == 20))
    {
        ModelDrawOptions layer = pass;
        layer.flags = DrawTextured | DrawChrome;
        layer.texture = layerTexture;
        setColour(draw, index == 15 ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.85f, 0.85f, 1.2f});
        body.draw(draw, layer, timeMs);
        ModelDrawOptions plain = pass;
        plain.flags = DrawTextured;
        setColour(draw, {1.0f, 1.0f, 1.0f});
        body.draw(draw, plain, timeMs);
        return;
    }
    setColour(draw, colour);
    body.draw(draw, pass, timeMs);
}

void drawItemModel(BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& pass, const ItemRef& item, Vec3 colour,
                   float timeMs, const ClientInfo* info, const Texture* layerTexture)
{
    if (draw.model == nullptr)
    {
        return;
    }
    const std::int32_t type = item.type;
    // An ordinary item of level 13 has grade 13 and is drawn as 11. Negative grades pass through
    // and land in the plain branch.
    const std::int32_t grade = std::min(itemGlowGrade(type, item.level, info), kTopGrade);
    const float f = itemPulse(timeMs);
    const Vec3 c = colour;

    // An extra pass with the chrome texture, drawn under the base at any grade.
    if (type == 105)
    {
        ModelDrawOptions first = pass;
        first.flags = DrawTextured;
        first.texture = body.chromeTexture();
        setColour(draw, {0.5f, 0.5f, 1.5f});
        body.draw(draw, first, timeMs);
    }

    // The level layers: additive passes over the base model, each in the level colour.
    const auto layer = [&](std::int32_t flags, Vec3 layerColour)
    {
        // Keeps the caller's alpha, scroll and highlight, and replaces only the flags and the
        // hidden mesh.
        ModelDrawOptions options = pass;
        options.flags = flags;
        options.excludedMesh = glowLayerHiddenMesh(type, pass);
        setColour(draw, layerColour);
        body.draw(draw, options, timeMs);
    };

    // Item 463 stays plain at any level, although its grade follows the level.
    if (grade < 3 || type == 463)
    {
        drawItemBase(body, draw, pass, type, c, timeMs, layerTexture);
    }
    else if (grade <= 4)
    {
        // With a white colour and f at 0.6 this gives (0.6, 0.36, 0.36), a pulsing red tint.
        drawItemBase(body, draw, pass, type, {f * c.x, 0.6f * f * c.y, 0.6f * f * c.z}, timeMs, layerTexture);
    }
    else if (grade <= 6)
    {
        // The same input gives (0.3, 0.42, 0.6), so grades 5 and 6 pulse towards blue.
        drawItemBase(body, draw, pass, type, {0.5f * f * c.x, 0.7f * f * c.y, f * c.z}, timeMs, layerTexture);
    }
    else if (grade <= 8)
    {
        drawItemBase(body, draw, pass, type, c * 0.8f, timeMs, layerTexture);
        // The alpha serves as the strength, so the built-in layer colours dim as the item fades;
        // colours from the client table do not.
        layer(DrawChrome | DrawAdditive, itemLevelGlowColour(type, pass.alpha, info));
    }
    else if (grade <= 10)
    {
        drawItemBase(body, draw, pass, type, c * 0.9f, timeMs, layerTexture);
        const Vec3 glow = itemLevelGlowColour(type, pass.alpha, info);
        layer(DrawChrome | DrawAdditive, glow);
        layer(DrawShiny | DrawAdditive, glow);
    }
    else
    {
        drawItemBase(body, draw, pass, type, c * 0.9f, timeMs, layerTexture);
        ModelDrawOptions second = pass;
        second.flags = DrawChrome2 | DrawAdditive;
        second.alpha = 1.0f;
        // Not the same rule as glowLayerHiddenMesh: items 31, 71, 106 and 208 hide no mesh in this
        // pass.
        second.excludedMesh = type == 165 ? 1 : itemGlowHiddenMesh(type);
        // The tint works on the dimmed colour: item 14 with a white colour gets (0, 0.45, 0.9).
        setColour(draw, itemGlowTint(type, 1.0f, c * 0.9f));
        body.draw(draw, second, timeMs);
        const Vec3 glow = itemLevelGlowColour(type, pass.alpha, info);
        layer(DrawShiny | DrawAdditive, glow);
        layer(DrawChrome | DrawAdditive, glow);
    }

    // Bits above the low six are masked off, so a value of 64 adds no layer. Types 384 to 390 and
    // custom wings are left out as well.
    if ((item.excellent & 63) != 0 && !(type >= 384 && type <= 390) && !isCustomWing(type, info))
    {
        const float k = (std::sin(timeMs * 0.002f) + 1.0f) * 0.5f;
        ModelDrawOptions excellent = pass;
        excellent.flags = DrawTextured | DrawAdditive;
        excellent.alpha = 1.0f;
        // Covers the whole model, including meshes that the level layers leave out.
        excellent.excludedMesh = -1;
        // Moves between (0, 0.3 x 0, 1) and (1, 0.3, 0), from blue to orange-red and back in about
        // 3.14 seconds.
        setColour(draw, {k, 0.3f * k, 1.0f - k});
        body.draw(draw, excellent, timeMs);
    }
}

} // namespace zq
