// Damage numbers and the miss glyph: added at a hit, risen and faded each tick, drawn as facing digit quads.
#include "effects/DamageNumbers.hpp"

#include "graphics/Sprite.hpp"

#include <algorithm>
#include <charconv>

namespace zq
{

namespace
{

// Keeps a list of rising numbers: add appends one in its starting state, tick moves, slows and
// shrinks it, and draw turns the survivors into camera-facing quads. Speed doubles as the
// lifetime: it starts at 10 and loses 0.3 a tick, so it reaches -0.2 on the 34th tick and the
// number is erased. Since draw blends between the states before and after the latest tick, tick
// must save the old position and size before changing them.
constexpr float kRise = 140.0f;
constexpr float kStartSpeed = 10.0f;
constexpr float kSlowdown = 0.3f;
constexpr float kShrink = 5.0f;
constexpr float kSmallest = 15.0f;
constexpr float kCell = 0.0625f;
constexpr float kGlyphStep = 0.70710677f;

} // namespace

void DamageNumbers::add(Vec3 position, std::int32_t value, Vec3 colour, float size)
{
    if (numbers.size() >= kCapacity)
    {
        return;
    }
    const Vec3 start = position + Vec3{0.0f, 0.0f, kRise};
    numbers.push_back(DamageNumber{start, start, kStartSpeed, size, size, colour, value});
}

void DamageNumbers::tick()
{
    for (DamageNumber& number : numbers)
    {
        number.previousPosition = number.position;
        number.previousSize = number.size;
        number.position.z += number.speed;
        number.speed -= kSlowdown;
        // Size 18 goes to 15, not 13, and a number added with a size below 15 grows to 15 on its
        // first tick.
        number.size = number.size - kShrink > kSmallest ? number.size - kShrink : kSmallest;
    }
    std::erase_if(numbers, [](const DamageNumber& n) { return n.speed <= 0.0f; });
}

void DamageNumbers::draw(SpriteBatch& batch, const Texture* digits, const Matrix4x4& view, float alpha) const
{
    const Vec3 right{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
    const Vec3 up{view.at(1, 0), view.at(1, 1), view.at(1, 2)};
    for (const DamageNumber& number : numbers)
    {
        const Vec3 p = lerp(number.previousPosition, number.position, alpha);
        // The bracket runs from the speed before the latest tick at alpha 0 to the present speed
        // at alpha 1, so the fade has no jumps between ticks. Numbers stay opaque down to speed
        // 2.5; speed 2.2 at alpha 1 gives 0.88.
        const float fade = std::clamp((number.speed + kSlowdown * (1.0f - alpha)) * 0.4f, 0.0f, 1.0f);
        const std::uint32_t colour = packColour(colourByte(number.colour.x), colourByte(number.colour.y),
                                                colourByte(number.colour.z), colourByte(fade));
        if (number.value == kMiss)
        {
            batch.add(makeFacingQuad(digits, p, right, up, 45.0f, 20.0f, {0.0f, 0.53125f, 0.125f, 1.0f}, colour));
            continue;
        }
        const float d = number.previousSize + (number.size - number.previousSize) * alpha;
        std::array<char, 16> text{};
        // The longest value, -2147483648, takes 11 characters, so the buffer is large enough. No
        // terminator is written; written.ptr marks the end for the loop below.
        const auto written = std::to_chars(text.data(), text.data() + text.size(), number.value);
        const auto n = static_cast<float>(written.ptr - text.data());
        // The shift is along world x and y, 15 units on each for three digits of size 40, while
        // the digits themselves advance along the camera's right axis.
        Vec3 centre = p - Vec3{n * d * 0.125f, n * d * 0.125f, 0.0f};
        for (const char* c = text.data(); c != written.ptr; ++c)
        {
            // '-' falls on cell -3, left of the digits, where the clamped sampler reads the texture's left edge.
            const float u = static_cast<float>(*c - '0') * kCell;
            batch.add(makeFacingQuad(digits, centre, right, up, d, d, {u, 0.0f, u + kCell, 0.5f}, colour));
            centre = centre + right * (kGlyphStep * d);
        }
    }
}

SpriteQuad makeFacingQuad(const Texture* texture, Vec3 centre, Vec3 right, Vec3 up, float width, float height,
                          const std::array<float, 4>& uv, std::uint32_t colour)
{
    const Vec3 x = right * (width * 0.5f);
    const Vec3 y = up * (height * 0.5f);
    const auto corner = [colour](Vec3 p, float u, float v) { return SpriteVertex{p.x, p.y, p.z, u, v, colour}; };
    const auto [left, top, rightU, bottom] = uv;
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 1;
    quad.blend = 1;
    quad.alphaTest = true;
    quad.vertices = {corner(centre - x + y, left, top), corner(centre + x + y, rightU, top),
                     corner(centre + x - y, rightU, bottom), corner(centre - x - y, left, bottom)};
    return quad;
}

} // namespace zq
