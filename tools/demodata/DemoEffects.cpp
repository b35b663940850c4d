// The demo's effect pictures: the glows, sparks, flames, smoke, rings, beams, lightning, blood, rain, petals and
// cloth that effects, particles, joints, monsters and bodies ask for. Each is a light field painted per pixel (or a
// few shapes), on black where the game adds it to the frame (".OZJ") and in the alpha where it blends by alpha
// (".OZT"). Sheets hold their animation cells in the layout the particle code cuts them by.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demodata/DemoMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zq::demodata
{

namespace
{

using art::fh;
using art::fw;
using art::rgb;

enum class Look
{
    Glow,     ///< a soft round light; param: how fast it falls off
    Star,     ///< a bright core with `param` rays
    Flame,    ///< a flame licking upwards
    Fireball, ///< a burst of fire that grows and fades over the cells
    Smoke,    ///< a soft lumpy puff; param: its strength
    Clouds,   ///< lumpy clouds over the whole picture, tiling
    Ring,     ///< a thin bright ring at radius `param`
    Runes,    ///< a magic circle: two rings with a six-pointed star
    Bolt,     ///< a lightning bolt from left to right, tiling along x
    Band,     ///< a beam along x, `param` wide, tiling
    Wave,     ///< two waves twisting along x
    Trail,    ///< a streak along x that fades towards the left (param > 0) or the right (param < 0)
    Blood,    ///< drops of blood
    Drop,     ///< a water drop, then its splash over the cells
    Rain,     ///< a thin falling streak
    Petal,    ///< a flower petal
    Skull,    ///< a skull
    Cloth,    ///< woven cloth with folds (opaque)
    Skin,     ///< skin with a faint grain (opaque)
    Sand,     ///< grainy sand (opaque, tiling)
};

struct EffectArt
{
    DemoEffectPicture picture;
    Look look;
    float param = 1.0f;
    int columns = 1; ///< animation cells across
    int rows = 1;    ///< and down
    int cells = 1;   ///< cells painted (row by row); the rest stay empty
    int perRow = 0;  ///< cells painted per row when fewer than `columns`
};

// Light and how white-hot it is, for one texel.
struct Texel
{
    float light = 0.0f;
    float heat = 0.0f;
};

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float smooth(float edge0, float edge1, float x)
{
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float effectHash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Smooth value noise; `period` > 0 makes it repeat every `period` units each way.
float noise(float x, float y, std::uint32_t seed, int period = 0)
{
    const auto wrap = [period](int i) { return period > 0 ? ((i % period) + period) % period : i; };
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = effectHash(wrap(x0), wrap(y0), seed);
    const float b = effectHash(wrap(x0 + 1), wrap(y0), seed);
    const float c = effectHash(wrap(x0), wrap(y0 + 1), seed);
    const float d = effectHash(wrap(x0 + 1), wrap(y0 + 1), seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Three octaves of noise, 0..1.
float fbm(float x, float y, std::uint32_t seed, int period = 0)
{
    return (noise(x, y, seed, period) * 0.57f + noise(x * 2.0f, y * 2.0f, seed + 1, period * 2) * 0.29f +
            noise(x * 4.0f, y * 4.0f, seed + 2, period * 4) * 0.14f);
}

// The height (-1..1, down positive) of a bolt at u (-1..1): midpoint displacement between 0 at both ends.
float boltAt(float u, std::uint32_t seed)
{
    constexpr int kPoints = 17;
    static thread_local std::vector<float> points;
    static thread_local std::uint32_t madeFor = 0;
    if (points.empty() || madeFor != seed)
    {
        points.assign(kPoints, 0.0f);
        for (int step = kPoints - 1, level = 0; step > 1; step /= 2, ++level)
        {
            for (int i = step / 2; i < kPoints; i += step)
            {
                const float offset = (effectHash(i, level, seed) - 0.5f) * 0.9f / static_cast<float>(1 << level);
                points[static_cast<std::size_t>(i)] =
                    (points[static_cast<std::size_t>(i - step / 2)] + points[static_cast<std::size_t>(i + step / 2)]) *
                        0.5f +
                    offset;
            }
        }
        madeFor = seed;
    }
    const float at = clamp01((u + 1.0f) * 0.5f) * static_cast<float>(kPoints - 1);
    const int i = std::min(static_cast<int>(at), kPoints - 2);
    const float f = at - static_cast<float>(i);
    return points[static_cast<std::size_t>(i)] * (1.0f - f) + points[static_cast<std::size_t>(i + 1)] * f;
}

// The light of one texel: u and v run from -1 to 1 across the cell (v down), t from 0 to 1 over the cells.
Texel texel(const EffectArt& a, float u, float v, float t, std::uint32_t seed)
{
    const float r = std::sqrt(u * u + v * v);
    switch (a.look)
    {
    case Look::Glow:
        return {std::pow(clamp01(1.0f - r), a.param), std::pow(clamp01(1.0f - r * 2.5f), 2.0f)};
    case Look::Star:
    {
        const float core = std::pow(clamp01(1.0f - r), 3.0f);
        const float angle = std::atan2(v, u);
        const float ray =
            std::pow(std::abs(std::cos(angle * a.param * 0.5f)), 60.0f) * std::pow(clamp01(1.0f - r), 1.2f);
        return {clamp01(core * 1.4f + ray), clamp01(core * 2.0f - 0.4f)};
    }
    case Look::Flame:
    {
        const float h = (1.0f - v) * 0.5f; // 0 at the bottom, 1 at the top
        const float sway = 0.18f * std::sin(h * 5.0f + t * 2.0f * kPi) * h;
        const float half = 0.62f * std::sqrt(clamp01(1.0f - h)) * std::min(1.0f, (h + 0.05f) * 5.0f);
        const float d = half > 0.0f ? std::abs(u - sway) / half : 2.0f;
        const float n = fbm(u * 3.0f + 7.0f * t, v * 3.0f + 9.0f * t, seed);
        const float light = clamp01((1.0f - d) * 1.6f * (0.45f + 0.8f * n)) * (1.0f - h * h * 0.7f);
        return {light, clamp01((1.0f - d * 1.3f) * (1.0f - h * 1.4f) * 1.5f)};
    }
    case Look::Fireball:
    {
        const float radius = 0.25f + 0.7f * t;
        const float n = fbm(u * 3.0f + t * 5.0f, v * 3.0f, seed);
        const float body = clamp01((1.0f - r / radius) * 3.0f * (0.5f + n));
        return {body * (1.0f - t * 0.7f), clamp01(body * (1.0f - t) * 0.7f - 0.1f)};
    }
    case Look::Smoke:
        return {clamp01(std::pow(clamp01(1.0f - r), 1.2f) * (0.6f + 1.0f * fbm(u * 2.5f, v * 2.5f, seed)) * a.param),
                0.0f};
    case Look::Clouds:
        return {smooth(0.38f, 0.85f, fbm((u + 1.0f) * 2.0f, (v + 1.0f) * 2.0f, seed, 4)), 0.0f};
    case Look::Ring:
    {
        const float d = r - a.param;
        return {clamp01(std::exp(-d * d / 0.005f) + 0.35f * std::exp(-d * d / 0.04f)), std::exp(-d * d / 0.0012f)};
    }
    case Look::Bolt:
    {
        const float d = std::abs(v - boltAt(u, seed));
        const float branch = std::abs(v - (boltAt(u, seed + 5) * 0.7f + 0.35f * std::max(0.0f, u)));
        const float branchLight = u > 0.0f ? std::exp(-branch * branch / 0.002f) * (1.0f - u) : 0.0f;
        return {clamp01(std::exp(-d * d / 0.004f) + 0.35f * std::exp(-d * d / 0.05f) + branchLight * 0.7f),
                std::exp(-d * d / 0.0012f)};
    }
    case Look::Band:
    {
        const float w = a.param * (0.9f + 0.1f * std::sin(u * kPi * 4.0f));
        return {std::exp(-v * v / (w * w)), std::exp(-v * v / (w * w * 0.12f))};
    }
    case Look::Wave:
    {
        const float d1 = std::abs(v - 0.45f * std::sin(u * kPi * 2.0f));
        const float d2 = std::abs(v + 0.45f * std::sin(u * kPi * 2.0f));
        const float light = std::exp(-d1 * d1 / 0.01f) + std::exp(-d2 * d2 / 0.01f) + 0.3f * std::exp(-v * v / 0.2f);
        return {clamp01(light), clamp01(std::exp(-d1 * d1 / 0.002f) + std::exp(-d2 * d2 / 0.002f))};
    }
    case Look::Trail:
    {
        const float along = a.param > 0.0f ? (u + 1.0f) * 0.5f : (1.0f - u) * 0.5f;
        const float band = std::exp(-v * v / 0.12f);
        return {band * std::pow(along, 1.3f), std::exp(-v * v / 0.015f) * along};
    }
    case Look::Blood:
    {
        float light = 0.0f;
        for (int k = 0; k < 6; ++k)
        {
            const float cx = (effectHash(k, 1, seed) - 0.5f) * 1.1f * (0.4f + t);
            const float cy = (effectHash(k, 2, seed) - 0.5f) * 1.1f * (0.4f + t);
            const float rr = 0.12f + 0.22f * effectHash(k, 3, seed) * (1.0f - 0.5f * t);
            const float d = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy)) / rr;
            light = std::max(light, smooth(1.0f, 0.8f, d));
        }
        return {light, light * clamp01(0.3f - r * 0.3f)};
    }
    case Look::Drop:
    {
        if (t < 0.3f) // a drop, lit from the upper left
        {
            const float d = std::sqrt(u * u / 0.12f + (v - 0.1f) * (v - 0.1f) / 0.25f);
            const float highlight = std::exp(-((u + 0.15f) * (u + 0.15f) + (v + 0.05f) * (v + 0.05f)) / 0.01f);
            return {smooth(1.0f, 0.7f, d) * 0.8f, highlight};
        }
        const float d = r - (0.2f + 0.7f * t); // a widening splash ring
        return {std::exp(-d * d / 0.006f) * (1.2f - t), 0.0f};
    }
    case Look::Rain:
        return {std::exp(-u * u / 0.02f) * smooth(1.0f, 0.2f, std::abs(v)), 0.0f};
    case Look::Petal:
    {
        const float d = std::sqrt(u * u / 0.2f + v * v / 0.8f) + 0.15f * std::abs(v + 0.2f);
        return {smooth(1.0f, 0.85f, d), clamp01(0.6f - d) * 0.8f};
    }
    case Look::Cloth:
    {
        const float folds = 0.78f + 0.14f * std::sin(u * kPi * 5.0f + 2.5f * fbm(u * 2.0f, v * 2.0f, seed));
        const float weave = 0.04f * ((static_cast<int>((u + 1.0f) * 64.0f) + static_cast<int>((v + 1.0f) * 64.0f)) % 2);
        const float hem = v > 0.8f ? 0.3f : 0.0f; // a light band at the hem
        return {folds + weave + hem, 0.0f};
    }
    case Look::Skin:
        return {0.9f + 0.14f * fbm(u * 6.0f, v * 6.0f, seed), 0.0f};
    case Look::Sand:
        return {0.78f + 0.3f * fbm((u + 1.0f) * 4.0f, (v + 1.0f) * 4.0f, seed, 8) +
                    0.08f *
                        (effectHash(static_cast<int>((u + 1.0f) * 64.0f), static_cast<int>((v + 1.0f) * 64.0f), seed) -
                         0.5f),
                0.0f};
    case Look::Runes:
    case Look::Skull:
        break;
    }
    return {};
}

bool opaque(Look look)
{
    return look == Look::Cloth || look == Look::Skin || look == Look::Sand;
}

// Two rings with a six-pointed star between them and small marks on the band (added light).
void runes(Picture& p, const EffectArt& a)
{
    const Rgba c = rgb(a.picture.rgb);
    const float m = fw(a.picture) / 2.0f;
    const float outer = m - 2.0f;
    const float inner = m * 0.72f;
    for (const float radius : {outer, inner})
    {
        p.ellipse(m, m, radius, radius, c);
        p.ellipse(m, m, radius - 2.5f, radius - 2.5f, Rgba{0, 0, 0, 255});
    }
    for (int k = 0; k < 24; ++k)
    {
        const float angle = static_cast<float>(k) * kPi / 12.0f;
        const float r0 = inner + 3.0f;
        const float r1 = outer - 4.0f;
        p.line({m + r0 * std::cos(angle), m + r0 * std::sin(angle)},
               {m + (k % 2 == 0 ? r1 : (r0 + r1) / 2.0f) * std::cos(angle + 0.08f),
                m + (k % 2 == 0 ? r1 : (r0 + r1) / 2.0f) * std::sin(angle + 0.08f)},
               1.5f, shade(c, 0.8f));
    }
    for (int k = 0; k < 6; ++k)
    {
        const float from = static_cast<float>(k) * kPi / 3.0f;
        const float to = from + 2.0f * kPi / 3.0f;
        p.line({m + (inner - 3.0f) * std::cos(from), m + (inner - 3.0f) * std::sin(from)},
               {m + (inner - 3.0f) * std::cos(to), m + (inner - 3.0f) * std::sin(to)}, 2.0f, c);
    }
}

// A bone-white skull over black: cranium, jaw, dark eyes and nose.
void skull(Picture& p, const EffectArt& a)
{
    const Rgba bone = rgb(a.picture.rgb);
    const Rgba hole{0, 0, 0, 255};
    const float s = fw(a.picture) / 64.0f;
    p.ellipse(32 * s, 28 * s, 20 * s, 19 * s, bone);
    p.roundedRect(21 * s, 38 * s, 22 * s, 16 * s, 4 * s, bone);
    p.ellipse(24 * s, 30 * s, 6 * s, 7 * s, hole);
    p.ellipse(40 * s, 30 * s, 6 * s, 7 * s, hole);
    const Point nose[] = {{32 * s, 36 * s}, {29 * s, 42 * s}, {35 * s, 42 * s}};
    p.polygon(nose, hole);
    for (float x = 25; x <= 39; x += 4.5f)
    {
        p.line({x * s, 47 * s}, {x * s, 54 * s}, 1.2f * s, hole);
    }
}

Picture paint(const EffectArt& a)
{
    const bool alpha = a.picture.path[std::string_view(a.picture.path).size() - 1] == 'T';
    Picture p(a.picture.width, a.picture.height, alpha ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 0, 255});
    if (a.look == Look::Runes)
    {
        runes(p, a);
        return p;
    }
    if (a.look == Look::Skull)
    {
        skull(p, a);
        return p;
    }
    const Rgba colour = rgb(a.picture.rgb);
    const Rgba hot = mix(colour, Rgba{255, 255, 240, 255}, 0.85f);
    const int cellW = a.picture.width / a.columns;
    const int cellH = a.picture.height / a.rows;
    // Sheets keep a clear margin so that the cells' light does not bleed into each other.
    const float margin = a.cells > 1 ? 0.9f : 1.0f;
    for (int k = 0; k < a.cells; ++k)
    {
        const float t = a.cells > 1 ? static_cast<float>(k) / static_cast<float>(a.cells - 1) : 0.0f;
        const int perRow = a.perRow > 0 ? a.perRow : a.columns;
        const int x0 = (k % perRow) * cellW;
        const int y0 = (k / perRow) * cellH;
        const auto seed = static_cast<std::uint32_t>(k * 31 + a.picture.width + a.picture.rgb[0]);
        for (int y = 0; y < cellH; ++y)
        {
            for (int x = 0; x < cellW; ++x)
            {
                const float u = ((static_cast<float>(x) + 0.5f) / static_cast<float>(cellW) * 2.0f - 1.0f) / margin;
                const float v = ((static_cast<float>(y) + 0.5f) / static_cast<float>(cellH) * 2.0f - 1.0f) / margin;
                const Texel e = texel(a, u, v, t, seed);
                Rgba out;
                if (opaque(a.look))
                {
                    out = shade(colour, e.light);
                }
                else if (alpha)
                {
                    out = mix(colour, hot, clamp01(e.heat));
                    out.a = static_cast<std::uint8_t>(std::lround(clamp01(e.light) * 255.0f));
                }
                else
                {
                    out = shade(mix(colour, hot, clamp01(e.heat)), clamp01(e.light));
                }
                p.set(x0 + x, y0 + y, out);
            }
        }
    }
    return p;
}

// Sizes: a sprite is drawn as large as its picture is wide (a fire or dino strip as one cell of four), so each
// picture is as wide as the world size its effects were tuned for.
const std::vector<EffectArt>& effectArt()
{
    static const std::vector<EffectArt> table{
        // Glows and sparks.
        {{"Effect/Flare.OZJ", 64, 64, {255, 230, 190}}, Look::Glow, 1.6f},
        {{"Effect/Flare02.OZJ", 64, 64, {200, 220, 255}}, Look::Glow, 2.0f},
        {{"Effect/flareBlue.OZJ", 32, 32, {110, 160, 255}}, Look::Glow, 1.8f},
        {{"Effect/cloudLight.OZJ", 128, 128, {255, 240, 210}}, Look::Glow, 1.2f},
        {{"Effect/eye01.OZJ", 32, 32, {255, 60, 40}}, Look::Glow, 2.5f},
        {{"Effect/bab2.OZJ", 64, 64, {255, 200, 120}}, Look::Glow, 1.4f},
        {{"Effect/NSkill.OZJ", 64, 64, {180, 110, 255}}, Look::Glow, 1.5f},
        {{"Effect/fi01.OZJ", 32, 32, {255, 230, 120}}, Look::Glow, 2.0f},
        {{"Effect/fi02.OZT", 32, 32, {190, 255, 140}}, Look::Glow, 2.0f},
        {{"Effect/Shiny02.OZJ", 64, 64, {230, 240, 255}}, Look::Star, 4.0f},
        {{"Effect/Shiny03.OZJ", 64, 64, {255, 250, 220}}, Look::Star, 8.0f},
        {{"Effect/Spark01.OZJ", 32, 32, {255, 220, 140}}, Look::Star, 4.0f},
        {{"Effect/Spark03.OZJ", 32, 32, {255, 200, 110}}, Look::Star, 6.0f},
        // Fire and smoke: strips of four cells for the fires and the dino's breath, a 4 x 4 sheet for the burst.
        {{"Effect/Fire01.OZJ", 256, 64, {255, 110, 30}}, Look::Flame, 1.0f, 4, 1, 4},
        {{"Effect/Fire02.OZJ", 64, 64, {255, 120, 40}}, Look::Flame},
        {{"Effect/Fire03.OZJ", 256, 64, {255, 150, 50}}, Look::Flame, 1.0f, 4, 1, 4},
        {{"Effect/Fire04.OZJ", 32, 32, {255, 200, 120}}, Look::Star, 6.0f},
        {{"Effect/Flame01.OZJ", 64, 64, {255, 130, 40}}, Look::Flame},
        {{"Effect/DinoE.OZJ", 256, 64, {120, 255, 90}}, Look::Flame, 1.0f, 4, 1, 4},
        {{"Effect/Explotion01.OZJ", 256, 256, {255, 120, 40}}, Look::Fireball, 1.0f, 4, 4, 16},
        {{"Effect/smoke01.OZJ", 64, 64, {150, 150, 150}}, Look::Smoke, 0.9f},
        {{"Effect/smoke02.OZT", 64, 64, {110, 105, 100}}, Look::Smoke, 0.8f},
        {{"Effect/clouds.OZJ", 128, 128, {200, 205, 215}}, Look::Clouds},
        // Rings.
        {{"Effect/ring.OZJ", 64, 64, {160, 220, 255}}, Look::Ring, 0.8f},
        {{"Effect/Magic_Ground2.OZJ", 128, 128, {120, 200, 255}}, Look::Runes},
        // Beams, lightning and trails (along x; the joints repeat them along their length).
        {{"Effect/JointThunder01.OZJ", 128, 32, {140, 170, 255}}, Look::Bolt},
        {{"Effect/lightning2.OZJ", 64, 64, {170, 190, 255}}, Look::Bolt},
        {{"Effect/Thunder01.OZJ", 64, 64, {190, 200, 255}}, Look::Bolt},
        {{"Effect/JointLaser01.OZJ", 64, 32, {255, 90, 70}}, Look::Band, 0.35f},
        {{"Effect/JointLaser02.OZJ", 64, 32, {90, 255, 140}}, Look::Band, 0.3f},
        {{"Effect/JointEnergy01.OZJ", 128, 32, {120, 200, 255}}, Look::Wave},
        {{"Effect/JointSpirit01.OZJ", 128, 32, {200, 220, 255}}, Look::Trail, 1.0f},
        {{"Effect/blur01.OZJ", 128, 32, {200, 200, 210}}, Look::Trail, 1.0f},
        {{"Effect/motion_blur.OZJ", 128, 32, {220, 220, 230}}, Look::Trail, 1.0f},
        {{"Effect/motion_blur_r.OZJ", 128, 32, {220, 220, 230}}, Look::Trail, -1.0f},
        {{"Effect/motion_blur_r2.OZJ", 128, 32, {200, 210, 240}}, Look::Trail, -1.0f},
        // Blood (a 2 x 2 sheet), water drops (nine cells of a 4 x 4 grid), rain and petals.
        {{"Effect/blood.OZT", 64, 64, {150, 10, 10}}, Look::Blood, 1.0f, 2, 2, 4},
        {{"Effect/blood01.OZT", 64, 64, {140, 8, 8}}, Look::Blood},
        {{"Object8/drop01.OZJ", 64, 64, {150, 200, 255}}, Look::Drop, 1.0f, 4, 4, 9, 3},
        {{"World1/rain01.OZT", 16, 64, {200, 215, 235}}, Look::Rain},
        {{"World1/rain02.OZT", 16, 64, {200, 215, 235}}, Look::Rain},
        {{"World10/rain03.OZT", 16, 64, {230, 235, 245}}, Look::Rain},
        {{"Skill/flower1.OZT", 32, 32, {255, 150, 190}}, Look::Petal},
        {{"Skill/flower2.OZT", 32, 32, {255, 235, 120}}, Look::Petal},
        {{"Skill/flower3.OZT", 32, 32, {250, 250, 255}}, Look::Petal},
        {{"Skill/Skull.OZJ", 64, 64, {230, 220, 200}}, Look::Skull},
        // The skill effect models' pictures: flame, ice, storm, runes, lightning, the fireball's molten rock, stone, a
        // flash, a glowing crack and poison.
        {{"Skill/DemoFlame.OZJ", 64, 64, {255, 120, 40}}, Look::Flame},
        {{"Skill/DemoIce.OZJ", 64, 64, {60, 140, 255}}, Look::Glow, 0.5f},
        {{"Skill/DemoStorm.OZJ", 128, 128, {200, 205, 215}}, Look::Clouds},
        {{"Skill/DemoCircle.OZJ", 128, 128, {255, 140, 60}}, Look::Runes},
        {{"Skill/DemoBlast.OZJ", 64, 64, {170, 190, 255}}, Look::Bolt},
        {{"Skill/DemoRock.OZJ", 64, 64, {230, 90, 30}}, Look::Sand},
        {{"Skill/DemoStone.OZJ", 64, 64, {130, 120, 110}}, Look::Sand},
        {{"Skill/DemoFlash.OZJ", 128, 128, {255, 250, 220}}, Look::Star, 8.0f},
        {{"Skill/DemoCrack.OZJ", 64, 64, {255, 110, 30}}, Look::Bolt},
        {{"Skill/DemoPoison.OZJ", 64, 64, {90, 190, 80}}, Look::Smoke, 0.9f},
        {{"Skill/DemoPoisonDrop.OZJ", 64, 64, {60, 140, 50}}, Look::Skin},
        // Monster and body overlays, robes and skins.
        {{"Object9/Impack03.OZJ", 64, 64, {255, 200, 140}}, Look::Star, 8.0f},
        {{"Object9/sand01.OZJ", 64, 64, {200, 170, 120}}, Look::Sand},
        {{"Object9/sand02.OZJ", 64, 64, {180, 150, 105}}, Look::Sand},
        {{"Monster/iui02.OZT", 64, 64, {120, 200, 255}}, Look::Glow, 1.2f},
        {{"Monster/iui03.OZT", 64, 64, {255, 160, 80}}, Look::Glow, 1.2f},
        {{"Monster/iui03.OZJ", 64, 64, {255, 160, 80}}, Look::Glow, 1.2f},
        {{"Monster/magic_H.OZT", 64, 64, {200, 120, 255}}, Look::Ring, 0.6f},
        {{"Monster/bv01_2.OZJ", 64, 64, {90, 150, 60}}, Look::Skin},
        {{"Monster/bv02_2.OZJ", 64, 64, {120, 90, 60}}, Look::Skin},
        {{"Item/lower_14m.OZT", 64, 64, {255, 220, 120}}, Look::Glow, 1.0f},
        {{"Player/Robe01.OZJ", 64, 64, {120, 40, 50}}, Look::Cloth},
        {{"Player/Robe02.OZJ", 64, 64, {40, 60, 130}}, Look::Cloth},
        {{"Player/Robe03.OZT", 64, 64, {70, 110, 60}}, Look::Cloth},
        {{"Player/skin_barbarian_01.OZJ", 64, 64, {196, 140, 104}}, Look::Skin},
        {{"Player/skin_wizard_01.OZJ", 64, 64, {226, 188, 160}}, Look::Skin},
        {{"Player/skin_archer_01.OZJ", 64, 64, {236, 200, 170}}, Look::Skin},
        {{"Player/skin_special_01.OZJ", 64, 64, {206, 160, 124}}, Look::Skin},
        {{"Player/level_man01.OZJ", 64, 64, {110, 110, 120}}, Look::Cloth},
        {{"Player/level_man022.OZJ", 64, 64, {130, 100, 70}}, Look::Cloth},
        {{"Player/level_man033.OZJ", 64, 64, {80, 110, 90}}, Look::Cloth},
    };
    return table;
}

} // namespace

void writeDemoEffects(const std::filesystem::path& folder)
{
    art::writeTable(folder, effectArt(), [](const EffectArt& a) { return paint(a); });
}

} // namespace zq::demodata
