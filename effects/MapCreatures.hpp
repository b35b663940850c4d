// The creatures some maps keep around the player: circling and landing crows on the castle maps, dark flyers
// and chain-dragging spirits on the storm map, and crawling bugs with glowing trails on the forest map.
#pragma once

#include "core/Math.hpp"
#include "effects/MapBeams.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/Sprite.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string_view>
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

/// What the world scene hands the map effects for one 0.04 s tick.
struct MapEffectsTick
{
    Vec3 heroPosition;
    std::int32_t heroAction = 0; // 0 without a hero body
    float timeMs = 0.0f;
    std::int32_t tickCounter = 0;
    std::span<const std::uint8_t> attributes; // 256 x 256, indexed y x 256 + x
};

/// What a map creature is; the spirits have no model of their own.
enum class MapCreatureKind : std::int32_t
{
    Crow = 0,
    Flyer = 1,
    Spirit = 2,
    Bug = 3,
};

struct MapCreature
{
    bool active = false;
    MapCreatureKind kind = MapCreatureKind::Crow;
    Vec3 position;
    Vec3 previousPosition;
    float heading = 0.0f; // degrees
    float previousHeading = 0.0f;
    std::array<float, 2> look{}; // where the creature will be in three steps, for the others' steering
    float climb = 0.0f;
    float speed = 1.0f;
    float turnRate = 13.0f;
    std::int32_t state = 0; // crows: 0 flying, 1 landing, 2 landed, 3 taking off
    float alpha = 0.0f;
    float previousAlpha = 0.0f;
    float targetAlpha = 1.0f;
    bool linearFade = true;
    float scale = 0.8f;
    std::int32_t timer = 0;
    std::int32_t stuck = 0;
    Vec3 colourOffset{0.5f, 0.5f, 0.5f};
    float flicker = 0.0f;
    float previousFlicker = 0.0f;
    std::int32_t action = 0;
    AnimationState animation;
    float animationSpeed = 0.0f;
};

/// Main thread only; a plain part of the map effects.
class MapCreatures
{
public:
    static constexpr std::size_t kFlyingSlots = 5;
    static constexpr std::size_t kCrawlingSlots = 10;
    /// Answered for a cell off the grid: it has bits no creature walks on or calls from.
    static constexpr std::uint8_t kOffGridCell = 0xFF;

    using VisibilityTest = std::function<bool(const Vec3&)>;

    MapCreatures(ModelLibrary& models, TextureCache& textures);
    /// For tests and tools: no library, so only the models set by hand are drawn.
    explicit MapCreatures(const Texture* glowTexture);

    void setWorld(const World& world);
    void setEventActive(bool active);
    void tick(const World& world, const MapEffectsTick& input, MapBeamList& beams, std::mt19937& engine,
              std::vector<std::string_view>& sounds);
    void animate(float dt);
    /// Slots 0 to 4 are the flying creatures, 5 to 14 the crawling ones.
    std::optional<Vec3> slotPosition(int index) const;
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend, float clockMs,
              bool smoothKeys, bool shadows, const VisibilityTest& visible, std::vector<Matrix3x4>& bones,
              std::vector<Sprite>& sprites) const;

    /// The attribute byte of cell (x, y); off the grid (or past the end of the given grid) kOffGridCell.
    static std::uint8_t cellAt(std::span<const std::uint8_t> attributes, std::int32_t x, std::int32_t y);
    /// The attribute byte of the cell under a position.
    static std::uint8_t cellUnder(std::span<const std::uint8_t> attributes, float x, float y);

    const Model* modelOf(MapCreatureKind kind) const;

    const Model* crowModel = nullptr; // owned by the model library
    const Model* flyerModel = nullptr;
    const Model* bugModel = nullptr;
    const Texture* glow = nullptr;
    std::int32_t mapNumber = -1;
    bool eventActive = false;
    std::array<MapCreature, kFlyingSlots> flying{};
    std::array<MapCreature, kCrawlingSlots> crawling{};

private:
    void flyingStep(const World& world, const MapEffectsTick& input, MapBeamList& beams, std::mt19937& engine,
                    std::vector<std::string_view>& sounds);
    void crawlingStep(const World& world, const MapEffectsTick& input, MapBeamList& beams, std::mt19937& engine);
    void spawnFlying(std::size_t slot, const World& world, const MapEffectsTick& input, MapBeamList& beams,
                     std::mt19937& engine);
    void playAction(MapCreature& creature, std::int32_t action) const;
    void drawCreature(ModelRenderer& renderer, BodyRenderer& body, const World& world, const MapCreature& creature,
                      float alpha, float blend, float clockMs, bool smoothKeys, bool shadows,
                      const VisibilityTest& visible, std::vector<Matrix3x4>& bones, std::vector<Sprite>& sprites) const;

    ModelLibrary* mModels = nullptr;
};

/// A slow wandering value in -0.01..0.01 for the tick a of creature b.
float waveNoise(std::int32_t a, std::int32_t b);
/// The fixed light colour of some object types on some maps.
std::optional<Vec3> objectLightColour(std::int32_t map, std::int32_t objectType);

} // namespace zq
