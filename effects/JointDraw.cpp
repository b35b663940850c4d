// Drawing of the joints: two crossed ribbons along each tail, flares and sparks as billboards.
#include "effects/JointChains.hpp"
#include "effects/Joints.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{
namespace
{

// Draws the joints between two steps. For each joint the tail is blended into a shared buffer,
// moved with its owner if it orbits one, then drawn as one or two ribbons into the batch, while
// flares and sparks are appended to the sprite list. Quad 0 is the newest end of the tail, and
// texture positions fall to 0 at the oldest. Look and texture mode depend on kind and subtype, and
// the joints themselves are left unchanged.
Vec3 quadCentre(const TailQuad& quad)
{
    return (quad.points[0] + quad.points[1] + quad.points[2] + quad.points[3]) * 0.25f;
}

struct KindLook
{
    const Texture* texture = nullptr;
    std::int32_t blend = 2;
};

KindLook kindLook(const Joint& joint, const JointTextures& t)
{
    switch (joint.kind)
    {
    case JointKind::Bolt:
        return {t.thunder, 2};
    case JointKind::Spirit:
        // The flare-carrying spirits glow; the others darken what lies behind them.
        return {t.spirit, joint.subtype == SpiritSpeedingFlare || joint.subtype == SpiritWanderingFlare ? 2 : 3};
    case JointKind::Energy:
        return {t.laser, 2};
    case JointKind::Orbit:
        return {joint.subtype == OrbitConvergingSpirit ? t.nSkill : t.flareBlue, 2};
    case JointKind::Streak:
        return {t.energy, 2};
    case JointKind::FlareSpark:
    case JointKind::ConvergingFlare:
        return {t.flare, 2};
    case JointKind::Spiral:
        return {t.flare02, 2};
    case JointKind::Sweep:
        return {t.motionBlurR2, 2};
    case JointKind::Spark:
        return {t.spark, 2};
    case JointKind::WanderingBolt:
        return {t.laser2, 2};
    case JointKind::WanderingBlueBolt:
        return {t.motionBlur, 2};
    }
    // Each listed kind returns inside the switch, so this serves only a value outside the
    // enumerators handled there.
    return {t.thunder, 2};
}

/// The tail as it lay between the last two steps; the kinds that rebuild their whole tail are not blended.
void interpolateTail(const Joint& joint, float alpha, std::vector<TailQuad>& q)
{
    // The copy comes first, so the early return leaves the unblended tail ready to draw.
    q = joint.tail;
    if (rebuildsWholeTail(joint.kind) || joint.quadsAdded <= 0)
        return;
    const std::size_t n = joint.tail.size();
    const std::size_t dropped = joint.droppedTail.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // New quads enter at the front, so what was at index i one step ago is now at i +
        // quadsAdded. With five quads and two added, quad 1 blends from tail[3].
        const std::size_t w = i + static_cast<std::size_t>(joint.quadsAdded);
        const TailQuad* earlier = nullptr;
        if (w < n)
            earlier = &joint.tail[w];
        else if (w - n < dropped)
            earlier = &joint.droppedTail[dropped - 1 - (w - n)];
        else if (dropped == 0)
            earlier = &joint.tail[n - 1];
        else
            earlier = &joint.droppedTail[0];
        for (std::size_t k = 0; k < 4; ++k)
            q[i].points[k] = lerp(earlier->points[k], joint.tail[i].points[k], alpha);
    }
}

} // namespace

void Joints::draw(SpriteBatch& batch, const JointTextures& textures, float timeMs, float alpha,
                  const std::function<std::optional<Vec3>(std::uint16_t)>& ownerPosition,
                  std::vector<Sprite>& sprites) const
{
    const float scroll = ribbonScroll(timeMs);
    // One member buffer is refilled for each joint, which saves an allocation per tail but means
    // its contents belong only to the joint being drawn, and two draws of the same object must not
    // overlap.
    std::vector<TailQuad>& q = mDrawTail;
    q.reserve(kTailRoom);
    for (const Joint& joint : active)
    {
        // A single quad spans no segment; such a joint also shows no flare. Everything below may
        // rely on q[0] existing.
        if (joint.tail.size() < 2)
            continue;
        interpolateTail(joint, alpha, q);

        const bool orbit = joint.kind == JointKind::Orbit && joint.subtype != OrbitConvergingSpirit;
        if (orbit && joint.hasOwner && ownerPosition)
        {
            if (const std::optional<Vec3> p = ownerPosition(joint.ownerKey))
            {
                // The tail was built around the anchor, so the whole of it is moved to 10 units
                // above the position the callback gives for the owner. When that yields nothing,
                // the tail stays where it was.
                const Vec3 shift = *p + Vec3{0.0f, 0.0f, 10.0f} - joint.anchor;
                for (TailQuad& quad : q)
                    for (Vec3& point : quad.points)
                        point = point + shift;
            }
        }

        Vec3 colour = lerp(joint.previousColour, joint.colour, alpha);
        // Orbits fade over their last steps: life 4 at alpha 0.5 gives 4.5 * 0.05 = 0.225.
        // Subtracting alpha keeps the fade continuous, as life 19 at alpha 1 equals life 18 at
        // alpha 0, both 0.95.
        if (joint.kind == JointKind::Orbit)
            colour = colour * (std::min(static_cast<float>(joint.life) + 1.0f - alpha, 20.0f) * 0.05f);
        const KindLook look = kindLook(joint, textures);

        if (joint.flareVisible)
        {
            const Texture* texture = joint.flareShiny ? textures.shiny : textures.flare01;
            // A spirit's flare follows the blended front quad; other kinds use their stored
            // position unblended.
            const Vec3 at = joint.kind == JointKind::Spirit ? quadCentre(q[0]) : joint.flarePosition;
            sprites.push_back(textureSprite(texture, at, joint.flareSize, joint.flareColour, joint.flareRotation));
            if (joint.secondFlareSize > 0.0f)
            {
                sprites.push_back(textureSprite(textures.shiny, at, joint.secondFlareSize, joint.flareColour,
                                                joint.secondFlareRotation));
            }
        }
        if (joint.kind == JointKind::ConvergingFlare)
        {
            const Vec3 at = quadCentre(q[0]);
            const Vec3 sparkColour{0.3f, 0.3f, 0.5f};
            const Texture* sparkTextures[3] = {textures.shiny, textures.flare01, textures.flare01};
            for (std::size_t k = 0; k < 3; ++k)
                sprites.push_back(
                    textureSprite(sparkTextures[k], at, joint.sparkSizes[k], sparkColour, joint.sparkRotations[k]));
        }

        const int m = static_cast<int>(q.size()) - 1;
        // Dividing by the full tail length rather than the present one keeps the texture's scale
        // while a tail grows: three segments of a possible ten run from 0.3 to 0. The lower limit
        // of 1 prevents division by zero.
        const float g = static_cast<float>(std::max(joint.maxTail - 1, 1));
        // Speeding-flare spirits and sweeps get only the horizontal ribbon.
        const bool vertical = !(joint.kind == JointKind::Spirit && joint.subtype == SpiritSpeedingFlare) &&
                              joint.kind != JointKind::Sweep;
        const RibbonUv uv = joint.kind == JointKind::WanderingBolt ? RibbonUv::Flowing
                            : joint.kind != JointKind::Bolt        ? RibbonUv::Stretched
                            : joint.subtype == BoltArc             ? RibbonUv::Squeezed
                                                                   : RibbonUv::Scrolling;
        for (int i = 0; i < m; ++i)
        {
            const TailQuad& near = q[static_cast<std::size_t>(i)];
            const TailQuad& far = q[static_cast<std::size_t>(i + 1)];
            Vec3 segment = colour;
            if (joint.kind == JointKind::Sweep)
            {
                // Sweeps turn grey, using red alone as their level. With maxTail 10 the front quad
                // has twice that level, quad 5 exactly that level, and the fade goes on towards
                // the old end.
                const float level = 2.0f * colour.x * static_cast<float>(joint.maxTail - i) /
                                    static_cast<float>(std::max(joint.maxTail, 1));
                segment = Vec3{level, level, level};
            }
            else if (orbit)
            {
                // Orbits glow at their lower half: every unit above anchor + 40 dims the quad.
                const float k = (near.points[0].z - joint.anchor.z - 40.0f) * 0.01f;
                if (k > 0.0f)
                    segment = segment - Vec3{k, k, k};
                // One flare per orbit, at the middle segment: with m = 8 it is i = 4. It takes the
                // colour after dimming, so it darkens with height too.
                if (i == m / 2)
                    sprites.push_back(textureSprite(textures.flareBlue, quadCentre(near), 0.7f, segment));
            }
            const std::uint32_t packed =
                packColour(colourByte(segment.x), colourByte(segment.y), colourByte(segment.z), 255);

            const float a = static_cast<float>(m - i);
            const float b = static_cast<float>(m - i - 1);
            // Unlike the chains, these ribbons are not clipped, so scrolling values outside 0..1
            // reach the vertices as they are.
            const auto [va, vb, ha, hb] = ribbonSegmentUv(uv, a, b, g, scroll);

            SpriteQuad quad;
            quad.texture = look.texture;
            quad.samplerKind = joint.kind == JointKind::WanderingBolt ? 0 : 1;
            quad.blend = look.blend;
            // Room is tested before each quad, because the count grows with every add, including
            // the vertical one just before the horizontal. Once only the reserve is left, ribbons
            // are skipped, but the loop goes on and sprites are still collected.
            if (vertical && batch.capacity() - batch.quadCount() > kReservedBatchQuads)
            {
                quad.vertices = {
                    spriteVertex(near.points[2], va, 1.0f, packed), spriteVertex(near.points[3], va, 0.0f, packed),
                    spriteVertex(far.points[3], vb, 0.0f, packed), spriteVertex(far.points[2], vb, 1.0f, packed)};
                batch.add(quad);
            }
            if (batch.capacity() - batch.quadCount() > kReservedBatchQuads)
            {
                quad.vertices = {
                    spriteVertex(near.points[0], ha, 0.0f, packed), spriteVertex(near.points[1], ha, 1.0f, packed),
                    spriteVertex(far.points[1], hb, 1.0f, packed), spriteVertex(far.points[0], hb, 0.0f, packed)};
                batch.add(quad);
            }
        }
    }
}

} // namespace zq
