// The small life around a focus point: flyers (birds, bats, butterflies, fish), ground creatures (fish, rats,
// bugs) and motes (leaves and raindrops), per map; never touching the characters.
#pragma once

#include "core/Math.hpp"
#include "graphics/AnimationState.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class AmbientEffects;
class BodyRenderer;
class DataFolder;
class ModelLibrary;
class ModelRenderer;
class SpriteBatch;
class Texture;
class TextureCache;
class World;
struct Model;
struct Sprite;

/// Kinds of ambient creatures; a switch over them lists every kind, so that a new kind must join each of them.
enum class AmbientKind : std::int32_t
{
    Bird = 0,
    Bat = 1,
    Butterfly = 2,
    ShallowFish = 3,
    Rat = 4,
    Bug = 5,
    SeaFish = 6,
};

/// A bird's round: it flies, lands near the focus, sits, and takes off again.
enum class BirdState
{
    Flying,
    Landing,
    Landed,
    TakingOff,
};

/// One flyer or ground creature; the defaults are those of a fresh spawn.
struct AmbientCreature
{
    bool active = false;
    AmbientKind kind = AmbientKind::Bird;
    const Model* model = nullptr; // owned by the model library
    Vec3 position;
    Vec3 previousPosition;
    float heading = 0.0f; // degrees; 0 faces +x, turning towards +y
    float previousHeading = 0.0f;
    Vec2 target; // where the flock expects it: position plus three of its last steps
    float verticalSpeed = 0.0f;
    float speedFactor = 1.0f;
    float turnStep = 13.0f;              // the largest heading change of one steering, degrees
    BirdState state = BirdState::Flying; // birds only
    float phase = 0.0f;
    float alpha = 0.0f;
    float previousAlpha = 0.0f;
    float targetAlpha = 1.0f;
    float scale = 0.8f;
    std::int32_t moveTimer = 0;
    std::int32_t blockCount = 0;
    bool lit = true; // full terrain light in the tint, else a tenth of it
    Vec3 addedTint{0.5f, 0.5f, 0.5f};
    float glowIntensity = 0.0f;
    std::int32_t glowMesh = -1;
    float brightness = 1.0f;
    float previousBrightness = 1.0f;
    bool castsShadow = true;
    std::int32_t action = 0;
    AnimationState animation;
    float animationSpeed = 0.0f;

    /// Turns towards the mean of the pulls of the other active members of its group within 400 units.
    void steerWithFlock(std::span<const AmbientCreature> group);
};

/// One leaf or raindrop.
struct AmbientMote
{
    bool active = false;
    bool big = false;
    bool rain = false;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 spawnPoint;
    Vec3 velocity; // per tick
    Vec3 rotation; // degrees
    Vec3 previousRotation;
    Vec3 spin; // degrees per tick
    Vec3 colour{1.0f, 1.0f, 1.0f};
    float size = 0.0f; // billboard size on the falling-leaves map
};

/// What the owning scene hands to every tick.
struct AmbientTickInput
{
    Vec3 focus;
    Vec3 eye;
    std::int32_t baseAction = 0;
    std::int32_t tile = 0;
    std::uint8_t attribute = 0;
    float clockMs = 0.0f;
    std::int32_t rainLevel = 0;
    AmbientEffects* ambientEffects = nullptr; // for rain splashes; may be null
};

/// The heading, in whole degrees 0..359, from (x0, y0) towards (x1, y1); straight along y counts as 0.
std::int32_t headingDegrees(float x0, float y0, float x1, float y1);
/// a moved towards b the shorter way round by at most step, as 0..359; equal headings stay as they are.
std::int32_t turnTowardsDegrees(std::int32_t a, std::int32_t b, std::int32_t step);

/// Owned by a scene as a plain member; main thread only. Fixed pools; a tick allocates nothing.
class AmbientCreatures
{
public:
    static constexpr std::size_t kFlyerSlots = 5;
    static constexpr std::size_t kWalkerSlots = 10;
    static constexpr std::size_t kMoteSlots = 200;
    static constexpr std::size_t kFishModels = 8; // fish 2 to 9

    using VisibilityTest = std::function<bool(const Vec3&)>;

    /// The sounds the creatures call with (birds, bats, mice), for a scene to load with the map.
    static const std::array<const char*, 4>& sounds();

    AmbientCreatures(const DataFolder& data, ModelLibrary& models, TextureCache& textures);

    /// The map's models and textures; every slot cleared.
    void load(std::int32_t mapNumber, std::int32_t worldFolder);
    /// Stops (true) or allows the flyers; the five flyers are cleared either way.
    void reset(bool suppress);
    /// One 0.04 s step; the sound paths it appends (static texts, so that a reserved list never allocates)
    /// are played by the owner.
    void tick(const World& world, const AmbientTickInput& input, std::mt19937& engine,
              std::vector<std::string_view>& sounds);
    /// Advances the animations of the active creatures with a model.
    void animate(float dt);
    /// Submits the creatures, their shadows and the butterflies' glows, and the motes.
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float positionAlpha,
              float animationBlend, float clockMs, bool smoothKeys, bool shadows, const VisibilityTest& visible,
              std::vector<Matrix3x4>& pose, std::vector<Sprite>& sprites, SpriteBatch& batch) const;
    void drawCreature(ModelRenderer& renderer, BodyRenderer& body, const World& world, const AmbientCreature& creature,
                      float positionAlpha, float animationBlend, float clockMs, bool smoothKeys, bool shadows,
                      std::vector<Matrix3x4>& pose) const;
    /// Whether the map's ambient life runs with the tile under the focus.
    bool allowedOnTile(std::int32_t tile) const;

    std::int32_t mapNumber() const { return mMap; }
    const Model* flyerModel() const { return mFlyerModel; }
    const Model* walkerModel() const { return mWalkerModel; }
    const Texture* leafTexture() const { return mLeaf; }
    const Texture* bigLeafTexture() const { return mBigLeaf; }
    const Texture* rainTexture() const { return mRain; }

    // The pools, open to the owner's tests and tools.
    std::array<AmbientCreature, kFlyerSlots> flyers;
    std::array<AmbientCreature, kWalkerSlots> walkers;
    std::array<AmbientMote, kMoteSlots> motes;

private:
    bool spawnFlyer(AmbientCreature& slot, const World& world, const AmbientTickInput& input, std::mt19937& engine);
    void spawnWalker(AmbientCreature& slot, const World& world, const AmbientTickInput& input, std::mt19937& engine);
    void spawnMote(AmbientMote& mote, const AmbientTickInput& input, std::mt19937& engine);
    void tickFlyers(const World& world, const AmbientTickInput& input, std::mt19937& engine,
                    std::vector<std::string_view>& sounds);
    void tickWalkers(const World& world, const AmbientTickInput& input, std::mt19937& engine,
                     std::vector<std::string_view>& sounds);
    void tickMotes(const World& world, const AmbientTickInput& input, std::mt19937& engine);
    void drawMotes(float positionAlpha, std::vector<Sprite>& sprites, SpriteBatch& batch) const;
    void clearSlots();

    const DataFolder& mData;
    ModelLibrary& mModels;
    TextureCache& mTextures;
    std::int32_t mMap = -1;
    const Model* mFlyerModel = nullptr;
    const Model* mWalkerModel = nullptr;
    AmbientKind mFlyerKind = AmbientKind::Bird;
    AmbientKind mWalkerKind = AmbientKind::Bird;
    const Texture* mLeaf = nullptr;
    const Texture* mBigLeaf = nullptr;
    const Texture* mRain = nullptr;
    const Texture* mFlare = nullptr;
    std::array<const Model*, kFishModels> mFish{};
    std::int32_t mTile = 0;
    bool mFlyersSuppressed = false;
};

} // namespace zq
