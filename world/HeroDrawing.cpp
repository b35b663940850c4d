// Back placements of carried items, the weapon trail quads, and a body's cloth and trail drawing.
#include "world/HeroDrawing.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/Cloth.hpp"
#include "world/Hero.hpp"
#include "world/MotionTrail.hpp"
#include "world/StanceRules.hpp"

namespace zq
{

// Maps item types to back placements and turns trail segments and cloth grids into quads for the
// sprite batch. The placement tests return at the first match, so single types such as 198, 205
// and 208 must come before the range 192 to 223 that contains them. The drawing functions only
// read their state: the Hero methods pass on the cloths and trail that the hero already holds.
BackPlacement backAttachment(std::int32_t itemType, std::int32_t hand, const GameData* data)
{
    const std::int32_t t = itemType;
    if (isBow(t, data))
        return {{0.0f, 20.0f, 180.0f}, {-10.0f, 8.0f, 40.0f}};
    if (t == 169)
        return {{110.0f, 180.0f, 90.0f}, {-10.0f, 5.0f, -10.0f}};
    if ((t >= 128 && t <= 159) || t == 168 || isCrossbow(t, data))
        return {{70.0f, 0.0f, 90.0f}, {-10.0f, 5.0f, 10.0f}};
    if (t == 198)
        return {{70.0f, 0.0f, 90.0f}, {-35.0f, 10.0f, 0.0f}};
    if (t == 205)
        return {{30.0f, -10.0f, 135.0f}, {-10.0f, 10.0f, 0.0f}};
    if (t == 208)
        return {{30.0f, 0.0f, 90.0f}, {-20.0f, 0.0f, -20.0f}};
    if (t == 206 || t == 207)
        return {{50.0f, 0.0f, 90.0f}, {-30.0f, 10.0f, -25.0f}};
    if (t >= 192 && t <= 223)
        return {{70.0f, 0.0f, 90.0f}, {-10.0f, 10.0f, 0.0f}};
    // The hand counts only for types that no test above has claimed; a bow gets the same placement
    // in either hand.
    if (hand == 1)
        return {{-110.0f, 180.0f, 90.0f}, {20.0f, 15.0f, 40.0f}};
    return {{70.0f, 0.0f, 90.0f}, {-20.0f, 5.0f, 40.0f}};
}

void drawMotionTrail(SpriteBatch& batch, const MotionTrail& trail, float alpha, const TrailTextures& textures)
{
    if (!trail.active())
        return;
    const TrailStyle& style = trail.style();
    const bool textured = style.texture >= 0 && style.texture <= 2;
    SpriteQuad quad;
    // An index outside 0 to 2 gives a null texture instead of a read past the three-element array.
    quad.texture = textured ? textures[static_cast<std::size_t>(style.texture)] : nullptr;
    quad.samplerKind = 1;
    // The condition groups as (texture > 2 || dark) ? 3 : 2, so texture 3 always takes blend 3,
    // while texture 1 takes it only with a dark style.
    quad.blend = style.texture > 2 || style.dark ? 3 : 2;
    const auto colourAt = [&](float fade)
    {
        // Fading scales the colour towards black while the alpha byte stays 255.
        const Vec3 c = style.colour * fade;
        return packColour(colourByte(c.x), colourByte(c.y), colourByte(c.z), 255);
    };
    trail.forEachSegment(alpha,
                         [&](const TrailSegment& s)
                         {
                             const std::uint32_t c0 = colourAt(s.alpha0);
                             const std::uint32_t c1 = colourAt(s.alpha1);
                             // The corners run round the quad, inner, outer, outer, inner; another
                             // order would cross its edges.
                             quad.vertices = {
                                 spriteVertex(s.from.inner, s.u0, 1.0f, c0), spriteVertex(s.from.outer, s.u0, 0.0f, c0),
                                 spriteVertex(s.to.outer, s.u1, 0.0f, c1), spriteVertex(s.to.inner, s.u1, 1.0f, c1)};
                             batch.add(quad);
                         });
}

void Hero::drawCloth(SpriteBatch& batch) const
{
    if (mCape)
        drawClothGrid(batch, *mCape, mCapePoints, *mModels);
    if (mSecondCloth && alpha > 0.01f)
        drawClothGrid(batch, *mSecondCloth, mSecondClothPoints, *mModels);
}

void Hero::drawTrail(SpriteBatch& batch, float factor, const TrailTextures& textures) const
{
    drawMotionTrail(batch, mTrail, factor, textures);
}

} // namespace zq
