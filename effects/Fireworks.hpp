// Fireworks launched at a map cell: rockets that climb, light the ground and burst into falling sparks.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

namespace zq
{

class Texture;
class TextureCache;
struct Sprite;

struct FireworkLauncher
{
    Vec3 position;
    std::int32_t countdown = 0; ///< steps left
};

struct FireworkRocket
{
    Vec3 position;
    Vec3 velocity;         ///< per step
    std::int32_t fuse = 0; ///< steps left
};

struct FireworkSpark
{
    Vec3 position;
    Vec3 previousPosition;
    Vec3 velocity;
    Vec3 colour;             ///< RGB
    float size = 0.0f;       ///< factor of the texture's size
    float rotation = 0.0f;   ///< degrees
    std::int32_t spread = 0; ///< the burst's spread; -1 for a rocket's trail spark
    std::int32_t life = 0;   ///< steps left
    std::int32_t serial = 0;
};

/// Owned by the world scene for its whole life and emptied on each map change; main thread only.
class Fireworks
{
public:
    static constexpr std::int32_t kTrailSpread = -1;

    /// Adds a dynamic light: centre, colour, radius in cells.
    using AddLight = std::function<void(Vec3 centre, Vec3 colour, std::int32_t radius)>;

    /// Takes the spark texture from the cache, which owns it.
    explicit Fireworks(TextureCache& textures);

    /// A launch point at the centre of the cell, 100 units up, firing for 75 steps.
    void launch(std::int32_t cellX, std::int32_t cellY);
    /// Drops everything in flight; the serial numbers go on.
    void clear();
    /// One 0.04 s step; launch and burst sounds are appended to the list.
    void tick(std::mt19937& engine, std::vector<std::string_view>& sounds, const AddLight& addLight);
    void draw(float alpha, std::vector<Sprite>& sprites) const;
    /// A burst spark, or a trail spark for spread -1.
    void addSpark(Vec3 position, Vec3 colour, std::int32_t spread, std::mt19937& engine);

    const Texture* texture = nullptr;
    std::vector<FireworkLauncher> launchers;
    std::vector<FireworkRocket> rockets;
    std::vector<FireworkSpark> sparks;
    std::int32_t nextSerial = 0;
};

} // namespace zq
