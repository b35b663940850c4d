// The sky of a running map event: darkness about the player, meteors that streak across it and flying
// monsters that cross the view breathing sparks.
#pragma once

#include "core/Math.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/Sprite.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

namespace zq
{

class BodyRenderer;
class ModelLibrary;
class ModelRenderer;
class Particles;
class Texture;
class TextureCache;
class World;
struct Model;

struct EventMonster
{
    bool active = false;
    Vec3 position;
    Vec3 previousPosition;
    float scale = 0.6f; // also the speed factor
    float phase = 0.0f; // bobbing, radians
    std::int32_t life = 0;
    bool glowing = false; // spawned in event 3
    AnimationState animation;
};

struct EventMeteor
{
    Vec3 position;
    Vec3 previousPosition;
    std::int32_t life = 80; // half-steps
    std::int32_t serial = 0;
    std::array<Vec3, 2> trail{};
    std::array<float, 2> trailAngles{};
    std::int32_t trailCount = 0;
};

/// Owned by the world scene for its whole life; main thread only.
class EventMonsterEffects
{
public:
    static constexpr std::size_t kSlots = 5;

    using VisibilityTest = std::function<bool(const Vec3&)>;

    EventMonsterEffects(ModelLibrary& models, TextureCache& textures);
    /// For tests and tools: the model and textures are given.
    EventMonsterEffects(const Model* monsterModel, const Texture* shiny, const Texture* lightning);

    void clear();
    /// 0 off, 1 or 3 on; the monsters leave at once, the meteors fly on.
    void setMode(std::int32_t newMode);
    void tick(World& world, Vec3 centre, std::int32_t tickNumber, std::mt19937& engine, Particles& particles,
              float clockMs, std::vector<std::string_view>& sounds);
    void animate(float dt);
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float t, float blend, float clockMs,
              bool smoothKeys, bool shadows, const VisibilityTest& visible, std::vector<Matrix3x4>& pose,
              std::vector<Sprite>& sprites);

    const Model* model = nullptr; // owned by the model library
    const Texture* shinyTexture = nullptr;
    const Texture* lightningTexture = nullptr;
    std::int32_t mode = 0;
    std::array<EventMonster, kSlots> slots{};
    std::vector<EventMeteor> meteors;
    std::vector<Matrix3x4> bones;
    std::int32_t meteorSerial = 0;

private:
    void poseSlot(const EventMonster& slot, float factor, bool smoothKeys, std::vector<Matrix3x4>& pose) const;
    Vec3 mouthPoint(const EventMonster& slot, Vec3 position, const std::vector<Matrix3x4>& pose) const;
};

/// The wandering offset of a meteor's sparks for its serial number and the tick number.
Vec3 meteorWobble(std::int32_t serial, std::int32_t tickNumber);

} // namespace zq
