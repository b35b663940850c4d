// Monster body passes by model kind and type, and the overlay layers by type.
#include "world/MonsterDraw.hpp"

#include "data/CharacterModels.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "world/CharacterTypes.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/MonsterTextureSlot.hpp"
#include "world/ObjectGlow.hpp"
#include "world/WorldConstants.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

using worldconstants::kDieAction;
// Draws a monster's body and the layers over it as a series of passes chosen by model kind,
// monster type and map. drawMonsterModel() settles a tint and a special mesh, runs the body passes
// of the kind and then the extra passes that do not belong to one switch case;
// drawMonsterOverlays() adds chrome and shiny layers, largely through drawMonsterOverlayPass().
// Passes over the monster's own model start from the options of sharedOptions() and draw a copy of
// the instance, so a tint set for one pass does not reach the next through the instance.
constexpr std::int32_t kGateAppearTicks = 25;

using monstertextures::slot;

using worldhelpers::wholeMs;

/// Options shared by the body and the overlay passes: textured, the glow mesh and its brightness limit, and
/// the scroll of the monster models that scroll.
ModelDrawOptions sharedOptions(const MonsterDrawContext& context)
{
    ModelDrawOptions options;
    options.flags = DrawTextured;
    options.alpha = context.alpha;
    options.highlightMesh = context.effect->glowKind;
    // The highlight is capped by the body's alpha, so it fades along with the body: a glowScale of
    // 1 at alpha 0.3 gives 0.3.
    options.highlightBrightness = std::min(context.alpha, context.effect->glowScale);
    const Vec2 scroll = bodyTextureScroll(*context.typeRecord, context.time);
    options.uvScroll = {scroll.x, scroll.y};
    // Matches no mesh index. drawMonsterModel() replaces it with the record's option3, while the
    // overlay passes keep it.
    options.excludedMesh = -1;
    options.texture = nullptr;
    return options;
}

/// Draws copies of one instance with a tint and a special mesh, whole or mesh by mesh.
class Passes
{
public:
    Passes(BodyRenderer& body, const ModelDraw& instance, float time) : mBody(body), mInstance(instance), mTime(time) {}

    void draw(Vec3 tint, std::int32_t special, const ModelDrawOptions& options)
    {
        ModelDraw copy = tinted(tint, special);
        mBody.draw(copy, options, mTime);
    }

    /// Nothing when the model has `mesh` or fewer meshes.
    void drawMesh(std::int32_t mesh, Vec3 tint, std::int32_t special, const ModelDrawOptions& options)
    {
        if (mInstance.model == nullptr || mesh < 0 ||
            static_cast<std::size_t>(mesh) >= mInstance.model->bmd.meshes.size())
        {
            return;
        }
        ModelDraw copy = tinted(tint, special);
        // A single mesh starts from its own tint, as a whole-model pass does, rather than from whatever
        // colour an earlier pass left with the renderer.
        if (!copy.lit)
        {
            mBody.setCurrentColour(copy.colour, options.alpha);
        }
        mBody.drawMesh(copy, mesh, options, mTime);
    }

    const ModelDraw& instance() const { return mInstance; }

private:
    ModelDraw tinted(Vec3 tint, std::int32_t special) const
    {
        ModelDraw copy = mInstance;
        copy.colour = {tint.x, tint.y, tint.z};
        copy.specialMesh = special;
        return copy;
    }

    BodyRenderer& mBody;
    // Held by reference, so the instance must outlive this object.
    const ModelDraw& mInstance;
    float mTime;
};

/// The texture of the last mesh numbered 6, or null.
const Texture* meshSixTexture(const Model* model)
{
    if (model == nullptr)
    {
        return nullptr;
    }
    const Texture* found = nullptr;
    for (std::size_t i = 0; i < model->bmd.meshes.size(); ++i)
    {
        if (model->bmd.meshes[i].textureNumber == 6)
        {
            // The search goes on after a match, so the last such mesh decides. If that mesh has no
            // entry in the texture list the result is null, even when an earlier match had one.
            found = i < model->textures.size() ? model->textures[i] : nullptr;
        }
    }
    return found;
}

} // namespace

std::int32_t MonsterDrawContext::modelKind() const
{
    return typeRecord != nullptr ? modelKindOf(*typeRecord) : -1;
}

void drawMonsterModel(BodyRenderer& body, const ModelDraw& instance, const MonsterDrawContext& context,
                      const MonsterEffectTextures& textures)
{
    const std::int32_t m = context.modelKind();
    const float t = context.time;
    ModelDrawOptions base = sharedOptions(context);
    base.excludedMesh = context.typeRecord->option3;

    // The assignments below run in rising priority: kind, then map, then glow type, then the state
    // tint. A glow type of kind 27 turns blue here, but a state tint still replaces that blue.
    Vec3 tint = context.light;
    std::int32_t special = instance.specialMesh;
    if (m == 55)
    {
        tint = {0.6f, 0.6f, 0.6f};
        special = 0;
    }
    if (m == 27)
    {
        special = 1;
    }
    if (context.map == 10 && m == 31)
    {
        tint = {0.02f, 0.05f, 0.15f};
    }
    if (context.map == 9 && m == 18)
    {
        tint = {0.0f, 0.3f, 1.0f};
    }
    const bool glowType = isGlowType(context.type);
    if (glowType && m == 27)
    {
        tint = {0.0f, 0.0f, 1.0f};
    }

    Passes passes(body, instance, t);
    // Returns before the state tint and the common extra passes, so neither affects this kind.
    if (m == 26)
    {
        ModelDrawOptions chrome = base;
        chrome.texture = body.chromeTexture();
        passes.draw({0.4f, 0.6f, 1.0f}, 0, chrome);
        passes.draw({1.0f, 1.0f, 1.0f}, -1, base);
        return;
    }
    // Reaches only passes that use the tint variable; cases with literal colours, such as both
    // passes of kind 52, keep their own.
    if (context.hasStateTint)
    {
        tint = context.stateTint;
    }

    switch (m)
    {
    case 42:
        if (context.type == 59)
        {
            ModelDrawOptions pass = base;
            pass.flags = DrawTextured | DrawAdditive;
            pass.highlightMesh = 0;
            // Swings between 0.99 and 1.01, one cycle taking about 3.1 seconds.
            pass.highlightBrightness = 1.0f + 0.01f * std::sin(0.002f * t);
            pass.texture = slot(textures, MonsterTextureBv02);
            passes.drawMesh(0, tint, special, pass);
            // Copied from the first pass, so the additive flags and the brightness carry over;
            // only the highlighted mesh and the texture differ.
            ModelDrawOptions second = pass;
            second.highlightMesh = 1;
            second.texture = slot(textures, MonsterTextureBv01);
            passes.drawMesh(1, tint, special, second);
            pass.texture = nullptr;
            passes.drawMesh(2, tint, special, pass);
            // Under additive blending the repeated pass adds the light of mesh 2 a second time.
            passes.drawMesh(2, tint, special, pass);
        }
        else
        {
            passes.draw(tint, special, base);
        }
        break;
    case 51:
    {
        ModelDrawOptions rest = base;
        // Takes the place of the record's excluded mesh. Mesh 1 is left out here because the two
        // wave passes below draw it on their own.
        rest.excludedMesh = 1;
        passes.draw(tint, special, rest);
        ModelDrawOptions wave = base;
        wave.flags = DrawTextured | DrawWave;
        // A fixed half alpha for the first layer; the second layer follows the body's alpha.
        wave.alpha = 0.5f;
        passes.drawMesh(1, tint, special, wave);
        wave.alpha = context.alpha;
        passes.drawMesh(1, tint, special, wave);
        break;
    }
    case 52:
    {
        ModelDrawOptions skin = base;
        skin.texture = slot(textures, MonsterTextureIui);
        passes.draw({0.4f, 0.3f, 0.5f}, 0, skin);
        passes.draw(glowType ? Vec3{0.1f, 1.0f, 0.8f} : Vec3{0.5f, 0.5f, 0.5f}, -1, base);
        break;
    }
    case 53:
    {
        ModelDrawOptions chrome = base;
        chrome.flags = DrawChrome;
        chrome.texture = slot(textures, MonsterTextureBab);
        passes.draw({0.9f, 0.8f, 1.0f}, special, chrome);
        passes.draw({1.0f, 1.0f, 1.0f}, special, base);
        break;
    }
    case 54:
        if (glowType)
        {
            ModelDrawOptions rest = base;
            // Mesh 1 is kept out of the dark pass so that it can be drawn alone in red.
            rest.excludedMesh = 1;
            passes.draw({0.1f, 0.1f, 0.1f}, special, rest);
            passes.drawMesh(1, {1.0f, 0.1f, 0.1f}, special, base);
        }
        else
        {
            passes.draw(tint, special, base);
        }
        break;
    case 60:
    {
        // The gate rises out of its appear effect: nothing at all until then, and nothing while it breaks.
        if (context.action == kDieAction || context.effect->age < kGateAppearTicks)
        {
            return;
        }
        passes.draw(tint, special, base);
        ModelDrawOptions chrome = base;
        chrome.flags = DrawChrome | DrawAdditive;
        chrome.texture = body.chromeTexture();
        passes.draw({1.0f, 1.0f, 1.0f}, special, chrome);
        // Reuses the options of the chrome pass, so this layer keeps the chrome texture and
        // changes only its flags.
        chrome.flags = DrawShiny | DrawAdditive;
        passes.draw({0.3f, 0.3f, 1.0f}, special, chrome);
        break;
    }
    case 61:
        if (context.action == kDieAction)
        {
            return;
        }
        passes.draw(tint, special, base);
        break;
    case 62:
    {
        passes.draw(tint, special, base);
        ModelDrawOptions glow = base;
        glow.highlightMesh = 2;
        glow.highlightBrightness = 1.0f;
        // Mesh 2 was already drawn with the whole body; this draws it again with full highlight,
        // no longer capped by alpha.
        passes.drawMesh(2, tint, special, glow);
        break;
    }
    default:
        passes.draw(tint, special, base);
        break;
    }

    // The common extra passes.
    if (context.brightAll)
    {
        ModelDrawOptions bright = base;
        bright.highlightMesh = -2;
        bright.highlightBrightness = 1.0f;
        passes.draw(tint, special, bright);
    }
    if (m == 37)
    {
        // Moves between 0.2 and 0.8 and drives both passes below, so the two meshes pulse
        // together.
        const float k = 0.3f * std::sin(0.002f * t) + 0.5f;
        ModelDrawOptions first = base;
        first.highlightMesh = 0;
        first.highlightBrightness = k;
        // Mesh 0 borrows the texture of another mesh; a null result means no replacement texture,
        // as in the base options.
        first.texture = meshSixTexture(instance.model);
        passes.drawMesh(0, tint, special, first);
        ModelDrawOptions second = base;
        second.flags = DrawChrome | DrawAdditive;
        second.highlightMesh = 3;
        second.highlightBrightness = k;
        // Runs through one texture height every 100 ms: at 12345 ms the remainder is 45 and the
        // offset -0.45.
        second.uvScroll = {0.0f, -static_cast<float>(wholeMs(t) % 100) * 0.01f};
        second.texture = nullptr;
        passes.drawMesh(3, tint, special, second);
    }
    // Tests the type and not the kind, so this layer comes on top of whatever the switch drew.
    if (context.type == 232 || context.type == 233)
    {
        ModelDrawOptions glow = base;
        glow.flags = DrawTextured | DrawAdditive;
        passes.drawMesh(0, tint, special, glow);
    }
}

void drawMonsterOverlayPass(BodyRenderer& body, const ModelDraw& instance, const MonsterDrawContext& context,
                            std::int32_t flags, Vec3 colour, const Texture* texture)
{
    ModelDrawOptions options = sharedOptions(context);
    options.flags = flags;
    options.texture = texture;
    Passes passes(body, instance, context.time);
    // Other kinds are covered by one whole-model pass. The options can exclude only one mesh, so
    // kind 54, which leaves out three, has to go mesh by mesh.
    if (context.modelKind() != 54)
    {
        passes.draw(colour, instance.specialMesh, options);
        return;
    }
    // A null model counts as having no meshes, so the loop does not run.
    const std::size_t meshes = instance.model != nullptr ? instance.model->bmd.meshes.size() : 0;
    for (std::size_t i = 0; i < meshes; ++i)
    {
        // With six meshes, numbers 1, 2 and 5 are drawn.
        if (i == 0 || i == 3 || i == 4)
        {
            continue;
        }
        passes.drawMesh(static_cast<std::int32_t>(i), colour, instance.specialMesh, options);
    }
}

void drawMonsterOverlays(BodyRenderer& body, const ModelDraw& instance, const ModelDraw* extra,
                         const MonsterDrawContext& context, const MonsterEffectTextures& textures)
{
    const std::int32_t m = context.modelKind();
    ModelDraw overlay = instance;
    // Repeats the special mesh that drawMonsterModel() chooses for this kind, so the overlays
    // treat the meshes as the body pass did.
    if (m == 55)
    {
        overlay.specialMesh = 0;
    }
    const float alpha = context.alpha;
    const BodyBlendFlags flags = bodyBlendFlags(context.type, context.kindFlag);
    const auto pass = [&](std::int32_t passFlags, Vec3 colour, const Texture* texture = nullptr)
    { drawMonsterOverlayPass(body, overlay, context, passFlags, colour, texture); };

    // Types without the general overlay can still have fixed layers of their own, listed here by
    // type.
    if (!flags.overlay)
    {
        switch (context.type)
        {
        case 73:
            pass(DrawChrome | DrawAdditive, {0.2f, 0.2f, 0.8f});
            pass(DrawChrome2 | DrawAdditive | DrawMultiply, {1.0f, 1.0f, 1.0f});
            break;
        case 75:
            pass(DrawChrome | DrawAdditive, {1.0f, 0.1f, 0.1f});
            break;
        case 77:
        {
            const float w = std::sin(0.001f * static_cast<float>(wholeMs(context.time) % 10000));
            // Maps the sine from -1..1 to 0..1. The chrome factor below then runs from 0.3 to 1
            // while the aura brightness runs from 0.6 down to 0.3, so one is strongest when the
            // other is weakest.
            const float k = (1.0f + w) * 0.5f;
            pass(DrawChrome | DrawAdditive, overlayColour(m, 0.7f * k + 0.3f, alpha, false));
            ModelDrawOptions aura = sharedOptions(context);
            aura.highlightMesh = 0;
            aura.highlightBrightness = (2.0f - k) * 0.3f;
            const Vec3 tint = context.hasStateTint ? context.stateTint : Vec3{0.6f, 0.6f, 0.6f};
            // Two enlarged shells of the body, drawn directly because the pass helper has no way
            // to set the skin scale.
            for (const float inflation : {1.2f, 1.4f})
            {
                ModelDraw copy = overlay;
                copy.colour = {tint.x, tint.y, tint.z};
                copy.skinScale = inflation;
                body.draw(copy, aura, context.time);
            }
            if (extra != nullptr)
            {
                ModelDraw shine = *extra;
                shine.colour = {1.0f, 1.0f, 1.0f};
                shine.specialMesh = 0;
                // Fresh options instead of the shared ones, since the scroll and glow mesh there
                // belong to the monster's own model and not to the extra one.
                ModelDrawOptions chrome;
                chrome.flags = DrawTextured | DrawAdditive;
                chrome.alpha = alpha;
                chrome.texture = body.chromeTexture();
                body.draw(shine, chrome, context.time);
                ModelDraw plain = *extra;
                plain.colour = {0.6f, 0.6f, 0.6f};
                plain.specialMesh = -1;
                ModelDrawOptions options;
                options.flags = DrawTextured;
                options.alpha = alpha;
                body.draw(plain, options, context.time);
            }
            break;
        }
        default:
            break;
        }
    }
    else
    {
        // The shiny layer is optional, whereas the chrome layer after it is drawn for every type
        // that has the overlay flag.
        if (flags.chrome)
        {
            pass(DrawShiny | DrawAdditive, overlayColour(m, flags.factor, alpha, false));
        }
        pass(DrawChrome | DrawAdditive, overlayColour(m, flags.factor, alpha, context.type == 67));
    }
    // Independent of the branch above, so it can follow either the fixed layers or the general
    // overlay.
    if (flags.extra)
    {
        pass(DrawShiny | DrawAdditive, overlayColour(m, 1.0f, alpha, false), slot(textures, MonsterTextureShiny));
    }
}

} // namespace zq
