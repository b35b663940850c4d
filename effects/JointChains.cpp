// Chains: ten cross-sections along the world axes, drawn as two crossed ribbons with clipped texture ranges.
#include "effects/JointChains.hpp"

#include "effects/Joints.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"

#include <algorithm>

namespace zq
{
namespace
{

// Turns each chain into ten cross-shaped sections and joins neighbours with two ribbons, one
// through the x points 0 and 1, the other through the z points 2 and 3. drawJointChains picks the
// look, gets the sections from buildChainQuads, takes texture positions from ribbonSegmentUv and
// hands each piece to addRibbonSegment for clipping and batching. Nothing is kept between frames:
// jitter follows from the chain's seed and scrolling from the clock.
TailQuad axisQuad(Vec3 p, float h)
{
    TailQuad quad;
    quad.points[0] = p - Vec3{h, 0.0f, 0.0f};
    quad.points[1] = p + Vec3{h, 0.0f, 0.0f};
    quad.points[2] = p - Vec3{0.0f, 0.0f, h};
    quad.points[3] = p + Vec3{0.0f, 0.0f, h};
    return quad;
}

std::uint32_t xorshift(std::uint32_t& s)
{
    // A state of zero would stay zero through all three shifts, so the caller must start from a
    // nonzero value.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

} // namespace

std::array<TailQuad, 10> buildChainQuads(const JointChain& chain)
{
    const Vec3 d = (chain.end - chain.start) * 0.1f;
    const float h = chain.width * 0.5f;
    std::array<TailQuad, 10> quads{};
    if (chain.type == ChainDark)
    {
        // Runs from the end itself to one tenth short of the start.
        for (int n = 10; n >= 1; --n)
            quads[static_cast<std::size_t>(10 - n)] = axisQuad(chain.start + d * static_cast<float>(n), h);
        return quads;
    }
    const bool jitter = chain.type == ChainLightning && chain.subtype == kChainCrackling;
    // Setting the low bit keeps the state nonzero; seeds 6 and 7 therefore give the same jitter.
    std::uint32_t s = chain.seed | 1u;
    for (int i = 0; i < 10; ++i)
    {
        // Here the tenths run 0 to 9, so the start is included and the last section stops one
        // tenth short of the end. Storing at 9 - i keeps the end-first order.
        Vec3 p = chain.start + d * static_cast<float>(i);
        // The section at the start stays fixed; the others shift by -4 to 3 units in x and y, each
        // from its own place on the line, so offsets do not add up.
        if (jitter && i > 0)
        {
            p.x += static_cast<float>(static_cast<std::int32_t>(xorshift(s) & 7u) - 4);
            p.y += static_cast<float>(static_cast<std::int32_t>(xorshift(s) & 7u) - 4);
        }
        quads[static_cast<std::size_t>(9 - i)] = axisQuad(p, h);
    }
    return quads;
}

void addRibbonSegment(SpriteBatch& batch, const SpriteQuad& quadTemplate, std::array<std::uint8_t, 4> colour,
                      std::array<Vec3, 2> a, std::array<Vec3, 2> b, float v, float u0, float u1, bool clip)
{
    const float e = u1 - u0;
    float f = 0.0f;
    float g = 1.0f;
    if (clip)
    {
        if (u0 != u1)
        {
            // t0 and t1 are where u crosses 0 and 1. For u from 1.2 to 0.7, e = -0.5, t0 = 2.4 and
            // t1 = 0.4, so f = 0.4 and g = 1 and u is drawn from 1.0 to 0.7. Taking min and max
            // makes falling and rising u work alike; equal ends are kept out, as they would divide
            // by zero.
            const float t0 = -u0 / e;
            const float t1 = (1.0f - u0) / e;
            f = std::max(std::min(t0, t1), 0.0f);
            g = std::min(std::max(t0, t1), 1.0f);
            if (f >= g)
                return;
        }
        else if (u0 < 0.0f || u0 > 1.0f)
            return;
    }
    const std::uint32_t packed = packColour(colour[0], colour[1], colour[2], colour[3]);
    SpriteQuad quad = quadTemplate;
    quad.vertices = {spriteVertex(lerp(a[0], b[0], f), u0 + e * f, v, packed),
                     spriteVertex(lerp(a[1], b[1], f), u0 + e * f, 1.0f - v, packed),
                     spriteVertex(lerp(a[1], b[1], g), u0 + e * g, 1.0f - v, packed),
                     spriteVertex(lerp(a[0], b[0], g), u0 + e * g, v, packed)};
    batch.add(quad);
}

float ribbonScroll(float timeMs)
{
    // The fraction of a millisecond is dropped: 2350.7 gives 350 and a phase of 0.35. The result
    // stays below 1.
    return static_cast<float>(static_cast<std::int64_t>(timeMs) % 1000) * 0.001f;
}

RibbonSegmentUv ribbonSegmentUv(RibbonUv uv, float a, float b, float length, float scroll)
{
    switch (uv)
    {
    case RibbonUv::Stretched:
        break;
    case RibbonUv::Scrolling:
        // With a = 9, length 9 and scroll 0.25, the vertical ribbon gets 1.75 and the horizontal
        // one 2.25.
        return {2.0f * a / length - scroll, 2.0f * b / length - scroll, 2.0f * a / length + scroll,
                2.0f * b / length + scroll};
    case RibbonUv::Squeezed:
        // Both scroll factors, 4 here and 2 for Flowing, are whole, so a repeating texture lines
        // up again when the phase restarts.
        return {a / 4.0f - 4.0f * scroll, b / 4.0f - 4.0f * scroll, a / 4.0f, b / 4.0f};
    case RibbonUv::Flowing:
    {
        const float ua = a / 8.0f - 2.0f * scroll;
        const float ub = b / 8.0f - 2.0f * scroll;
        return {ua, ub, ua, ub};
    }
    }
    return {a / length, b / length, a / length, b / length};
}

void drawJointChains(SpriteBatch& batch, const JointTextures& textures, float timeMs,
                     const std::vector<JointChain>& chains)
{
    const float q = ribbonScroll(timeMs);
    for (const JointChain& chain : chains)
    {
        const bool dark = chain.type == ChainDark;
        SpriteQuad quadTemplate;
        quadTemplate.texture =
            dark ? textures.flare02 : (chain.type == ChainSpirit ? textures.spirit : textures.thunder);
        quadTemplate.samplerKind = 1;
        quadTemplate.blend = dark ? 3 : 2;
        const std::uint8_t rg = dark ? 255 : 77;
        const std::array<std::uint8_t, 4> colour{rg, rg, 255, 255};
        // A dark chain is stretched, so its u already lies in 0..1. For a scrolling ribbon u spans
        // two units, and clipping leaves a lit half that moves along it: at scroll 0.5 the
        // vertical one shows from a quarter to three quarters of its length.
        const bool clip = !dark;
        const RibbonUv uv = chain.type != ChainLightning
                                ? RibbonUv::Stretched
                                : (chain.subtype == kChainCrackling ? RibbonUv::Squeezed : RibbonUv::Scrolling);

        const std::array<TailQuad, 10> quads = buildChainQuads(chain);
        const int n = static_cast<int>(quads.size()) - 1;
        const float fn = static_cast<float>(n);
        for (int j = 0; j < n; ++j)
        {
            // Ten sections make nine segments; counting down gives the chain's end u = 1 and its
            // start u = 0 when stretched.
            const float a = static_cast<float>(n - j);
            const float b = static_cast<float>(n - j - 1);
            const auto [va, vb, ha, hb] = ribbonSegmentUv(uv, a, b, fn, q);
            const TailQuad& qa = quads[static_cast<std::size_t>(j)];
            const TailQuad& qb = quads[static_cast<std::size_t>(j + 1)];
            addRibbonSegment(batch, quadTemplate, colour, {qa.points[2], qa.points[3]}, {qb.points[2], qb.points[3]},
                             1.0f, va, vb, clip);
            addRibbonSegment(batch, quadTemplate, colour, {qa.points[0], qa.points[1]}, {qb.points[0], qb.points[1]},
                             0.0f, ha, hb, clip);
        }
    }
}

} // namespace zq
