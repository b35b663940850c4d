// Camera-facing sprites of world objects, characters, effects and particles, and how they become batch quads.
#pragma once

#include "core/Math.hpp"
#include "graphics/SpriteBatch.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace zq
{

struct RenderView;
class Texture;

/// One billboard. Colours are nominally 0..1 and are clamped when packed.
struct Sprite
{
    const Texture* texture = nullptr; ///< null sprites are skipped
    Vec3 position;                    ///< centre, world units
    float size = 0.0f;                ///< quad width, world units
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float rotation = 0.0f;  ///< degrees about the view direction
    std::int32_t blend = 2; ///< a BlendType number
    float stretch = 0.0f;   ///< above 0: the quad's length along its up axis, replacing size
    std::array<float, 4> uvRect{0.0f, 0.0f, 1.0f, 1.0f}; ///< left u, top v, right u, bottom v
    bool fullAlpha = false;                              ///< automatic alpha is 255 even on a texture with alpha
    float alpha = -1.0f;                                 ///< below 0: automatic
};

/// A sprite of the texture centred at position, size wide, tinted by colour and turned by rotation degrees; the
/// other fields keep their defaults (additive blend, the whole texture, automatic alpha).
Sprite makeSprite(const Texture* texture, Vec3 position, float size, Vec3 colour = Vec3{1.0f, 1.0f, 1.0f},
                  float rotation = 0.0f);
/// makeSprite sized factor x the texture's nominal width (textureSpriteSize); a null texture gives size 0.
Sprite textureSprite(const Texture* texture, Vec3 position, float factor, Vec3 colour = Vec3{1.0f, 1.0f, 1.0f},
                     float rotation = 0.0f);

/// A channel clamped to 0..1 and scaled to a byte, rounded half up.
std::uint8_t colourByte(float channel);
/// Packs RGBA bytes with red in the lowest byte and alpha in the highest.
constexpr std::uint32_t packColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) | (std::uint32_t{a} << 24);
}

/// A quad facing along right x up around centre, half size wide each way, turned by rotation degrees: uv from
/// (0, 0) at the top left to (1, 1) at the bottom right, world-clamp sampling, additive blend, no flags.
SpriteQuad billboardQuad(const Texture* texture, Vec3 centre, Vec3 right, Vec3 up, float halfSize, float rotation,
                         std::uint32_t colour);

/// The quad a sprite becomes under a view matrix (whose first two rows give the right and up axes).
SpriteQuad spriteQuad(const Sprite& sprite, const Matrix4x4& view);

/// Adds one quad per sprite with a texture, in order, using only the view's view matrix.
void addSpriteBillboards(SpriteBatch& batch, std::span<const Sprite> sprites, const RenderView& view);

/// The smallest power of two at least n; 1 for n of 1 or less.
int nextPowerOfTwo(int n);
/// factor x nextPowerOfTwo(width div scale) of the texture.
float textureSpriteSize(const Texture& texture, float factor);
/// (factor x 0.9) x nextPowerOfTwo(width div scale) of the texture.
float textureSpriteSizeReduced(const Texture& texture, float factor);

} // namespace zq
