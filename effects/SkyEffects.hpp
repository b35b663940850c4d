// The storm sky of map 10: thunder flashes with a passing cloud, lightning on the sky and on world objects,
// and comets rising from below that leave trails of fading puffs.
#pragma once

#include "core/Math.hpp"
#include "effects/MapBeams.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/Sprite.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace zq
{

class BodyRenderer;
class ModelLibrary;
class ModelRenderer;
class Texture;
class TextureCache;
class World;
struct Model;

struct SkyComet
{
    Vec3 position;
    Vec3 velocity;
    int life = 0;
};

struct SkyPuff
{
    Vec3 position;
    float size = 0.0f;
    float previousSize = 0.0f;
    float brightness = 0.0f;
    float previousBrightness = 0.0f;
    int life = 0;
};

struct SkyGlow
{
    Vec3 position;
    Vec3 colour;
};

/// Main thread only; the map effects reset it on every load of map 10.
class SkyEffects
{
public:
    static constexpr std::size_t kMaxPuffs = 3000;

    SkyEffects(ModelLibrary& models, TextureCache& textures);
    /// For tests and tools: given textures, no library (the cloud is then never loaded).
    SkyEffects(const Texture* glowTexture, const Texture* puffTexture);

    void reset();
    void strikeLightning(World& world, Vec3 hero, MapBeamList& beams, std::mt19937& engine);
    void spawnComet(Vec3 hero, std::mt19937& engine);
    void update(std::mt19937& engine);
    void animate(float dt);
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend, float clockMs,
              bool smoothKeys, bool skillEffects, bool dynamicEffects, std::vector<Matrix3x4>& bones,
              std::vector<Sprite>& sprites);

    const Model* cloudModel = nullptr; // owned by the model library
    const Texture* glow = nullptr;
    const Texture* puff = nullptr;
    Vec3 flashPosition;
    Vec3 flashColour;
    int flashTimer = 0;
    AnimationState flashAnimation;
    std::vector<SkyComet> comets;
    std::vector<SkyPuff> puffs;
    std::vector<SkyGlow> glows;
    int objectCounter = 0;
    float extraDistance = 0.0f; // the camera's added distance

private:
    ModelLibrary* mModels = nullptr;
};

/// The two end points of one of the four sky bolts around a position (the index is taken modulo 4).
std::array<Vec3, 2> mapBeamEndpoints(int index, Vec3 position);

} // namespace zq
