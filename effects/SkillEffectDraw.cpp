// The skill effects as pictures: stains and glowing rings as terrain decals, flares and sparks as billboards,
// ring bands as quads, and the effect models as posed, animated instances.
#include "data/GameData.hpp"
#include "effects/EffectConstants.hpp"
#include "effects/EffectGeometry.hpp"
#include "effects/SkillEffects.hpp"
#include "effects/TerrainDecal.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/ItemGlow.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{
namespace
{

using effectconstants::kWhite;
// The two base passes for models; model() picks between them by the effect's blendFlag, and a
// Spear replaces either one with an additive pass.
constexpr std::int32_t kPlainPass = DrawTextured;
constexpr std::int32_t kDarkPass = DrawTextured | DrawDarken;

// Plain linear blend: mix(2, 4, 0.25) gives 2.5. t is not clamped, so a value outside 0 to 1 runs
// past the ends.
float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

/// An angle moved the short way round: the difference is brought into -180 to 180 first.
float lerpTurnTowards(float from, float to, float t)
{
    return lerpDegrees(from, to, t);
}

/// The clock's whole milliseconds modulo m, signed like the clock; 0 for a clock that is not finite.
float wholeMsModulo(float clockMs, float m)
{
    // The fraction is cut off before the remainder, so 7250.8 modulo 3600 gives 50. The finite
    // check is needed because fmod of an infinity is NaN, which would spread into rotations and
    // colours.
    return std::isfinite(clockMs) ? std::fmod(std::trunc(clockMs), m) : 0.0f;
}

/// What one frame's draw needs beside the container.
struct Frame
{
    // draw() fills these fields by position, so their order matters: t and clockMs are both
    // floats, and swapping them would still compile. The references bind to draw()'s arguments, so
    // a Frame must not outlive that call.
    const SkillEffects& fx;
    ModelRenderer& renderer;
    BodyRenderer& body;
    const World& world;
    // The fraction of the current step. The effect methods take their own tp beside it, because a
    // pending effect may be drawn at 1 while t is still smaller.
    float t;
    float clockMs;
    bool smooth;
    // Bone matrices of the model being posed, overwritten by each model in turn.
    std::vector<Matrix3x4>& scratch;
    SpriteBatch& batch;
    std::vector<Sprite>& sprites;

    void sprite(const Texture* texture, Vec3 at, float factor, Vec3 colour, float rotation) const
    {
        // Sprites are only appended to the caller's list; nothing here clears it or draws it.
        sprites.push_back(textureSprite(texture, at, factor, colour, rotation));
    }

    /// A glow on the ground under the effect's current point.
    void decal(const SkillEffect& e, const Texture* texture, float size, Vec3 colour, float rotation) const
    {
        // The place is e.position rather than the interpolated point, so the glow moves once a
        // step. Alpha stays at 1, so callers fade a decal by darkening its colour.
        addTerrainDecal(batch, texture, world, e.position.x, e.position.y, size, colour, rotation, 2, 1.0f);
    }

    void ringBand(Vec3 centre, float rotation) const
    {
        addRingBand(batch, fx.magicCircleTexture, centre, 90.0f, 130.0f, 200.0f, rotation);
    }

    void arrowTrail(const SkillEffect& e, Vec3 drawn, float tp) const;
    void effect(const SkillEffect& e, float tp) const;
    void model(const SkillEffect& e, Vec3 drawn, Vec3 angles, float tp, float lifeLeft) const;
};

/// The fading of the ground rings over their last five steps.
float ringFade(float lifeLeft)
{
    // 5 or more gives full strength, 3 gives 0.6 and 0 gives 0. Both branches meet at 1, so the
    // fade starts without a jump.
    return lifeLeft < 5.0f ? 1.0f - (5.0f - lifeLeft) * 0.2f : 1.0f;
}

// Lays two copies of one texture on the same point, the second twice as large and turning the
// other way. The kind picks texture, sizes and colour; the kinds that return early have no trail.
void Frame::arrowTrail(const SkillEffect& e, Vec3 drawn, float tp) const
{
    const Texture* texture = nullptr;
    float first = 0.0f;
    float second = 0.0f;
    Vec3 colour;
    switch (e.arrowKind)
    {
    case ArrowKind::Nature:
    case ArrowKind::Wing:
        texture = fx.lightningTexture;
        first = 0.5f;
        second = 1.0f;
        colour = lerp(e.previousLightColour, e.lightColour, tp);
        break;
    case ArrowKind::Bomb:
        texture = fx.flareTexture;
        first = 0.75f;
        second = 1.5f;
        colour = Vec3{1.0f, 0.6f, 0.4f};
        break;
    case ArrowKind::Impact:
        texture = fx.flareTexture;
        first = 0.75f;
        second = 1.5f;
        colour = Vec3{0.72f, 0.85f, 1.0f};
        break;
    case ArrowKind::Netherwing:
        texture = fx.flareTexture;
        first = 0.35f;
        second = 0.7f;
        colour = Vec3{1.0f, 0.4f, 0.1f};
        break;
    case ArrowKind::None:
    case ArrowKind::Plain:
    case ArrowKind::Steel:
    case ArrowKind::Thunder:
    case ArrowKind::Laser:
    case ArrowKind::Vee:
    case ArrowKind::Saw:
    case ArrowKind::FlareBolt:
    case ArrowKind::Double:
    case ArrowKind::Spark:
    case ArrowKind::Lace:
        return;
    }
    if (first == 0.0f)
        return; // a number cast past the kinds leaves no trail
    // One step behind the arrow (less for the fast Netherwing arrow).
    const float behind = e.arrowKind == ArrowKind::Netherwing ? 0.45f : 1.0f;
    // With tp 0.25 and a full step behind, the trail sits three quarters of a step before
    // previousPosition, on the line of the last move. An arrow that did not move has its trail on
    // itself.
    const Vec3 at = drawn - (e.position - e.previousPosition) * behind;
    // The rotation grows by 0.1 per whole millisecond, so a clock of 12345.6 gives 1234.5. A clock
    // that is not finite holds both sprites at 0.
    const float w = (std::isfinite(clockMs) ? std::trunc(clockMs) : 0.0f) * 0.1f;
    sprite(texture, at, first, colour, w);
    sprite(texture, at, second, colour, -w);
}

// Works out the in-between place, angles and remaining life once, adds the sprites and decals of
// the effect's kind, then draws the model unless that kind turned it off.
void Frame::effect(const SkillEffect& e, float tp) const
{
    // The other sweep subtypes draw nothing at all, neither flare nor model.
    if (e.kind == SkillEffectKind::SweepTrail && e.subtype != -1 && e.subtype != 1 && e.subtype != 3)
        return;
    // A sweep follows a curved path worked out from both steps' points and headings, while every
    // other kind moves in a straight line between its two points.
    const Vec3 drawn = e.kind == SkillEffectKind::SweepTrail
                           ? arrowPathPoint(e.previousPosition, e.previousAngles.z + 18.0f, e.position,
                                            e.angles.z + 18.0f, arrowStartOffset(e.itemType), tp)
                           : lerp(e.previousPosition, e.position, tp);
    const Vec3 angles{lerpTurnTowards(e.previousAngles.x, e.angles.x, tp),
                      lerpTurnTowards(e.previousAngles.y, e.angles.y, tp),
                      lerpTurnTowards(e.previousAngles.z, e.angles.z, tp)};
    // Slides from life + 1 down to life within a step: life 4 at tp 0.25 gives 4.75. Sizes and
    // fades built on it therefore change smoothly when life drops by one a step.
    const float lifeLeft = static_cast<float>(e.life) + 1.0f - tp;

    bool drawsModel = true;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new kind. A kind without a case would still have its model drawn.
    switch (e.kind)
    {
    // Thirty sparks, each one velocity further on, so the last lies 29 velocities from the current
    // point. The length of the streak thus follows the speed.
    case SkillEffectKind::FlashBeam:
        // The whole streak from the current point, not placed between steps.
        for (int i = 0; i < 30; ++i)
            sprite(fx.spark03Texture, e.position + e.velocity * static_cast<float>(i), e.scale, e.lightColour, 0.0f);
        drawsModel = false;
        break;
    case SkillEffectKind::GroundRing:
    {
        const float g = ringFade(lifeLeft);
        float size = 0.0f;
        Vec3 colour;
        if (e.subtype == RingSwelling)
        {
            // The brightness swells and sinks with a sine: 0.5 at 60 left, about 1.34 at 40, and a
            // peak of 1.5 near 29. Below 5 left the plain ring fade takes over.
            const float h = lifeLeft >= 5.0f ? std::sin((60.0f - lifeLeft) * 0.05f) + 0.5f : g;
            size = e.scale;
            colour = Vec3{h, 0.5f * h, 0.1f * h};
        }
        else
        {
            // The ring widens as life runs out: 0 at 20 left, 1.5 at 10 and 3 at the end.
            size = (20.0f - lifeLeft) * 0.15f;
            colour = e.subtype == RingGreen    ? Vec3{0.4f * g, g, 0.6f * g}
                     : e.subtype == RingOrange ? Vec3{g, 0.6f * g, 0.4f * g}
                                               : Vec3{0.4f * g, 0.6f * g, g};
        }
        // With 20 or more left the growing ring has a zero or negative size, so it is held back
        // until it has one to show.
        if (size > 0.0f)
            decal(e, fx.magicGroundTexture, size, colour, -angles.z);
        drawsModel = false;
        break;
    }
    case SkillEffectKind::MeteorGlow:
        // Grows from 1.4 at 10 left to 2.2 at 0, while the colour keeps full strength down to 7
        // left and then falls evenly, to half at 3.5.
        decal(e, fx.magicGroundTexture, (10.0f - lifeLeft) * 0.08f + 1.4f,
              e.lightColour * std::min(lifeLeft / 7.0f, 1.0f), -angles.z);
        drawsModel = false;
        break;
    case SkillEffectKind::SweepTrail:
    {
        // The sprite is given no alpha, so the sweep's fade is multiplied into the flare's colour.
        // The model is drawn as well and fades by the same value.
        const float a = mix(e.previousAlpha, e.alpha, tp);
        sprite(fx.flareTexture, drawn + Vec3{0.0f, 0.0f, 20.0f}, 2.0f, Vec3{a, 0.8f * a, 0.6f * a}, 0.0f);
        break;
    }
    case SkillEffectKind::MagicBall:
        if (e.subtype == MagicBallSparkling)
        {
            const Vec3 at = drawn + Vec3{0.0f, 0.0f, 50.0f};
            // Only the blue flare flickers; the two white sparkles keep a steady brightness and
            // just turn.
            const float f = mix(e.previousFlicker, e.flicker, tp);
            sprite(fx.shiny02Texture, at, 1.5f, kWhite, e.spinAngles.x);
            sprite(fx.shiny02Texture, at, 1.5f, kWhite, e.spinAngles.y);
            sprite(fx.flareTexture, at, 3.5f, Vec3{0.3f * f, 0.6f * f, f}, e.spinAngles.z);
        }
        break;
    case SkillEffectKind::CastGlow:
        if (const float s = mix(e.previousScale, e.scale, tp); s > 0.0f)
            sprite(fx.shiny03Texture, drawn, s, e.lightColour, 0.0f);
        break;
    case SkillEffectKind::OrbitSparks:
        // For this kind spinSpeeds holds the sizes of the three sparks and spinAngles their
        // rotations.
        sprite(fx.shiny02Texture, drawn, e.spinSpeeds.x, e.lightColour, e.spinAngles.x);
        sprite(fx.shiny02Texture, drawn, e.spinSpeeds.y, e.lightColour, e.spinAngles.y);
        sprite(fx.shiny02Texture, drawn, e.spinSpeeds.z, e.lightColour, e.spinAngles.z);
        break;
    case SkillEffectKind::EventRing:
    {
        // The clock wraps at 3600 ms and is scaled to 0 up to 360 degrees, so the wrap falls on a
        // full turn and does not show. At 5400 ms the bands stand at 180 and -180.
        const float r = wholeMsModulo(clockMs, 3600.0f) * 0.1f;
        ringBand(e.position, r);
        ringBand(e.position, -r);
        const float g = ringFade(lifeLeft);
        if (const float size = (20.0f - lifeLeft) * 0.15f; size > 0.0f)
            decal(e, fx.magicGroundTexture, size, Vec3{g, 0.4f * g, 0.2f * g}, -e.angles.z);
        break;
    }
    case SkillEffectKind::FallingStar:
        // Here spinAngles.y is the sparkle's size, not an angle; x and z are the rotations. At
        // zero or below the flare is dropped too, leaving the model alone.
        if (e.spinAngles.y > 0.0f)
        {
            const Vec3 c = lerp(e.previousLightColour, e.lightColour, tp);
            sprite(fx.shiny02Texture, drawn, e.spinAngles.y, c, e.spinAngles.x);
            sprite(fx.flareTexture, drawn, 1.0f, c, e.spinAngles.z);
        }
        break;
    case SkillEffectKind::PiercingFlash:
        if (e.subtype == PiercingWide && e.spinAngles.y > 0.0f)
            sprite(fx.shiny02Texture, drawn, e.spinAngles.y, kWhite, e.spinAngles.x);
        break;
    case SkillEffectKind::RisingSpark:
        if (const float s = mix(e.previousScale, e.scale, tp); s > 0.0f)
            sprite(fx.flareTexture, drawn, s, lerp(e.previousLightColour, e.lightColour, tp), 0.0f);
        break;
    case SkillEffectKind::Shot:
        arrowTrail(e, drawn, tp);
        break;
    case SkillEffectKind::AfterimageMaker:
        drawsModel = false;
        break;
    case SkillEffectKind::ThrownWeapon:
        // Tests the whole-step life, so the model vanishes at once when life reaches 10 rather
        // than fading, though the effect itself may live on.
        drawsModel = e.life > 10;
        break;
    case SkillEffectKind::Flames:
    {
        // Steps through 0.8, 0.9, 1.0 and 1.1 with the clock's last two bits, which makes the fire
        // flicker: 1003 ms leaves 3 and gives 1.1.
        const float k = (wholeMsModulo(clockMs, 4.0f) + 8.0f) * 0.1f;
        decal(e, fx.flame01Texture, 2.0f, Vec3{k, k, k}, -e.angles.z);
        drawsModel = false;
        break;
    }
    // Drawn as their model alone.
    case SkillEffectKind::GlowBall:
    case SkillEffectKind::FireBall:
    case SkillEffectKind::Meteor:
    case SkillEffectKind::Ice:
    case SkillEffectKind::Poison:
    case SkillEffectKind::Shard:
    case SkillEffectKind::Tornado:
    case SkillEffectKind::MeteorStorm:
    case SkillEffectKind::Laser:
    case SkillEffectKind::InnerCircle:
    case SkillEffectKind::OuterCircle:
    case SkillEffectKind::FallingBlast:
    case SkillEffectKind::Inferno:
    case SkillEffectKind::LightPillar:
    case SkillEffectKind::FallingTail:
    case SkillEffectKind::Flashing:
    case SkillEffectKind::GroundCrack:
    case SkillEffectKind::IceCrystal:
    case SkillEffectKind::Charge:
    case SkillEffectKind::BoneSparks:
    case SkillEffectKind::DelayedStrike:
    case SkillEffectKind::BouncingStone:
    case SkillEffectKind::FlareLoops:
    case SkillEffectKind::Streaks:
    case SkillEffectKind::Spear:
    case SkillEffectKind::RidingSpear:
    case SkillEffectKind::FallingStaff:
    case SkillEffectKind::PiercingOrb:
    case SkillEffectKind::GrowingBall:
    case SkillEffectKind::Snowball:
    case SkillEffectKind::MagicCircle:
    case SkillEffectKind::Spinner:
    case SkillEffectKind::SparkTrail:
    case SkillEffectKind::CoffinPiece:
    case SkillEffectKind::GatePiece:
        break;
    }
    if (drawsModel)
        model(e, drawn, angles, tp, lifeLeft);
}

// Poses the skeleton, hands the bones to the renderer, then draws through one of two routes: the
// body renderer for plain effect models, or the item drawing when the effect carries an item type.
void Frame::model(const SkillEffect& e, Vec3 drawn, Vec3 angles, float tp, float lifeLeft) const
{
    // A hiddenMesh of -2 hides the whole model; other values are passed on below as the one mesh
    // to leave out.
    if (e.model == nullptr || e.hiddenMesh == -2)
        return;
    const float a = mix(e.previousAlpha, e.alpha, tp);
    // A nearly invisible model is dropped before the cost of posing it and adding a bone palette.
    if (a < 0.01f)
        return;
    const Model& m = *e.model;
    scratch.resize(m.skeleton.boneCount());
    PoseOptions pose;
    pose.angles = angles;
    pose.smooth = smooth;
    const float scale = mix(e.previousScale, e.scale, tp);
    Vec3 place = drawn;
    if (e.kind == SkillEffectKind::SweepTrail)
    {
        // The swing heading is added to the sweep's own, and the same sum both turns the pose and
        // shifts the starting point, so the two must stay in step.
        const float heading = angles.z + e.swingHeading;
        pose.angles = Vec3{0.0f, 90.0f, heading};
        place = beamStart(drawn, e.swingOffset, heading, scale);
    }
    // The frame is taken at t, not tp, so a pending effect held at its current place still
    // animates with the frame. This must run before addBonePalette, which reads the scratch it
    // fills.
    m.skeleton.evaluate(e.animation.frameAt(m.skeleton, t), pose, scratch);

    ModelDraw instance;
    instance.model = &m;
    instance.paletteBase = renderer.addBonePalette(scratch);
    instance.scale = scale;
    instance.position = place;
    instance.lit = true;
    const Vec3 light = lerp(e.previousLightColour, e.lightColour, tp);
    Vec3 tint = light + world.lightAt(drawn.x, drawn.y);

    ModelDrawOptions pass;
    pass.flags = e.blendFlag ? kDarkPass : kPlainPass;
    pass.alpha = a;
    pass.highlightMesh = e.brightMesh;
    pass.highlightBrightness = mix(e.previousBrightness, e.brightness, tp);
    pass.uvScroll = {mix(e.previousScrollU, e.scrollU, tp), mix(e.previousScrollV, e.scrollV, tp)};
    pass.excludedMesh = e.hiddenMesh;
    if (e.kind == SkillEffectKind::Spear)
    {
        // A spear ignores the world's light and glows by its own, dimming by 0.05 per step left:
        // full at 20, half at 10.
        tint = light * (0.05f * lifeLeft);
        pass.flags = DrawTextured | DrawAdditive;
    }
    // Recolours the shared instance, so it must be called before each draw that needs another
    // colour.
    const auto tinted = [&instance](Vec3 c) { instance.colour = {c.x, c.y, c.z}; };

    if (e.itemType < 0)
    {
        tinted(tint);
        body.draw(instance, pass, clockMs);
        if (e.kind == SkillEffectKind::CoffinPiece)
        {
            // Two additive layers go over the base draw, white chrome and then a bluish shine. The
            // copy keeps the base pass's alpha and left-out mesh, and the second layer changes
            // only the flags.
            ModelDrawOptions chrome = pass;
            chrome.texture = body.chromeTexture();
            chrome.flags = DrawChrome | DrawAdditive;
            tinted(kWhite);
            body.draw(instance, chrome, clockMs);
            chrome.flags = DrawShiny | DrawAdditive;
            tinted(Vec3{0.3f, 0.3f, 1.0f});
            body.draw(instance, chrome, clockMs);
        }
        return;
    }
    applyItemGlow(pass, itemGlowColour(e.itemType, clockMs));
    // Comes after applyItemGlow so that the scaling acts on the brightness it leaves: 0.8 at alpha
    // 0.5 becomes 0.4.
    if (e.kind == SkillEffectKind::SweepTrail)
        pass.highlightBrightness *= a;
    const ClientInfo* info = fx.gameData != nullptr ? &fx.gameData->clientInfo : nullptr;
    // The tint goes in as an argument because instance.colour is not set on this route. info is
    // null when there is no game data.
    drawItemModel(body, instance, pass, ItemRef{e.itemType, e.itemLevel, 0}, tint, clockMs, info, fx.bab2Texture);
}

} // namespace

// Adds stains first, then active effects, then pending ones. It changes no effect, so it can run
// several times between two steps with different t.
void SkillEffects::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float t, float clockMs,
                        bool smooth, std::vector<Matrix3x4>& scratch, SpriteBatch& batch,
                        std::vector<Sprite>& sprites) const
{
    const Frame frame{*this, renderer, body, world, t, clockMs, smooth, scratch, batch, sprites};
    // Size and alpha glide between steps, while a stain's place, colour and rotation are taken as
    // they stand.
    for (const GroundStain& stain : stains)
        addTerrainDecal(batch, bloodTexture, world, stain.position.x, stain.position.y,
                        mix(stain.previousSize, stain.size, t), stain.colour, -stain.rotation, 1,
                        mix(stain.previousAlpha, stain.alpha, t));
    for (const SkillEffect& e : active)
        frame.effect(e, t);
    // Effects born since the last step show as they are, unless they ask to be placed between steps.
    for (const SkillEffect& e : pending)
        frame.effect(e, e.interpolatePending ? t : 1.0f);
}

} // namespace zq
