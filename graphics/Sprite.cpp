// Billboard geometry, sprite colour packing and texture-based sprite sizes.
#include "graphics/Sprite.hpp"

#include "graphics/RenderView.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// Turns sprites into camera-facing quads for a SpriteBatch. addSpriteBillboards passes each
// textured sprite through spriteQuad, which packs its colour, reads the camera axes from the view
// matrix and lets billboardQuad place the corners, then applies stretch, texture rectangle and
// draw state. The size helpers derive a sprite's width from its texture's nominal width.
std::uint8_t colourByte(float channel)
{
    const float clamped = std::clamp(channel, 0.0f, 1.0f);
    // Adding 0.5 makes the truncating cast round: 0.5 gives 128, and 1 gives 255.5, which still
    // fits as 255.
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

SpriteQuad billboardQuad(const Texture* texture, Vec3 centre, Vec3 right, Vec3 up, float halfSize, float rotation,
                         std::uint32_t colour)
{
    const float a = rotation * 0.017453292f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // At 90 degrees x becomes up and y becomes -right, so positive angles turn the quad from right
    // towards up.
    const Vec3 x = (right * c + up * s) * halfSize;
    const Vec3 y = (up * c - right * s) * halfSize;
    const auto corner = [colour](Vec3 p, float u, float v) { return SpriteVertex{p.x, p.y, p.z, u, v, colour}; };
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 1;
    quad.blend = 2;
    quad.vertices = {corner(centre - x + y, 0.0f, 0.0f), corner(centre + x + y, 1.0f, 0.0f),
                     corner(centre + x - y, 1.0f, 1.0f), corner(centre - x - y, 0.0f, 1.0f)};
    return quad;
}

SpriteQuad spriteQuad(const Sprite& sprite, const Matrix4x4& view)
{
    const std::uint8_t r = colourByte(sprite.r);
    std::uint8_t alpha = 255;
    if (sprite.alpha >= 0.0f)
    {
        alpha = colourByte(sprite.alpha);
    }
    else if (sprite.texture != nullptr && sprite.texture->hasAlpha && !sprite.fullAlpha)
    {
        // Red doubles as alpha here, so a sprite with red 0.5 is also drawn at alpha 128.
        alpha = r;
    }
    const std::uint32_t colour = packColour(r, colourByte(sprite.g), colourByte(sprite.b), alpha);
    const Vec3 right{view.m[0], view.m[4], view.m[8]};
    const Vec3 up{view.m[1], view.m[5], view.m[9]};
    SpriteQuad quad =
        billboardQuad(sprite.texture, sprite.position, right, up, sprite.size * 0.5f, sprite.rotation, colour);
    auto& v = quad.vertices;
    if (sprite.stretch > 0.0f && sprite.size != 0.0f)
    {
        // Each end moves by t edge lengths: size 10 and stretch 30 give t = 1, so both ends move
        // 10 and the length becomes 30. The width stays at size.
        const float t = (sprite.stretch / sprite.size - 1.0f) * 0.5f;
        const Vec3 e = (Vec3{v[0].x, v[0].y, v[0].z} - Vec3{v[3].x, v[3].y, v[3].z}) * t;
        const auto move = [](SpriteVertex& vertex, Vec3 by)
        {
            vertex.x += by.x;
            vertex.y += by.y;
            vertex.z += by.z;
        };
        move(v[0], e);
        move(v[1], e);
        move(v[2], -e);
        move(v[3], -e);
    }
    const auto [left, top, rightU, bottom] = sprite.uvRect;
    v[0].u = left;
    v[0].v = top;
    v[1].u = rightU;
    v[1].v = top;
    v[2].u = rightU;
    v[2].v = bottom;
    v[3].u = left;
    v[3].v = bottom;
    quad.blend = sprite.blend;
    quad.alphaTest = sprite.blend == 1;
    quad.depthWrite = false;
    quad.samplerKind = 1;
    return quad;
}

void addSpriteBillboards(SpriteBatch& batch, std::span<const Sprite> sprites, const RenderView& view)
{
    for (const Sprite& sprite : sprites)
    {
        if (sprite.texture != nullptr)
        {
            batch.add(spriteQuad(sprite, view.view));
        }
    }
}

int nextPowerOfTwo(int n)
{
    int power = 1;
    // The cap keeps the shift from overflowing int, so an n above 2^30 returns 2^30. An n of 100
    // gives 128.
    while (power < n && power < (1 << 30))
    {
        power <<= 1;
    }
    return power;
}

namespace
{

int nominalWidth(const Texture& texture)
{
    // A scale below 1 counts as 1, which also avoids dividing by zero; 256 at scale 2 gives 128.
    return texture.width / std::max(texture.scale, 1);
}

} // namespace

float textureSpriteSize(const Texture& texture, float factor)
{
    return factor * static_cast<float>(nextPowerOfTwo(nominalWidth(texture)));
}

float textureSpriteSizeReduced(const Texture& texture, float factor)
{
    return factor * 0.9f * static_cast<float>(nextPowerOfTwo(nominalWidth(texture)));
}

Sprite makeSprite(const Texture* texture, Vec3 position, float size, Vec3 colour, float rotation)
{
    Sprite sprite;
    sprite.texture = texture;
    sprite.position = position;
    sprite.size = size;
    sprite.r = colour.x;
    sprite.g = colour.y;
    sprite.b = colour.z;
    sprite.rotation = rotation;
    return sprite;
}

Sprite textureSprite(const Texture* texture, Vec3 position, float factor, Vec3 colour, float rotation)
{
    return makeSprite(texture, position, texture != nullptr ? textureSpriteSize(*texture, factor) : 0.0f, colour,
                      rotation);
}

} // namespace zq
