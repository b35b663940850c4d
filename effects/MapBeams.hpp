// Ribbons of square cross-sections that the map effects keep: bolts, sky bolts, creature trails, spirit chains.
#pragma once

#include "core/Math.hpp"
#include "world/TailQuad.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace zq
{

class SpriteBatch;
class Texture;
class TextureCache;

/// What a beam is (MapBeam::type): how it moves, which texture it wears and how its sections are laid.
enum class MapBeamType : int
{
    ObjectBolt = 0,    ///< a grey bolt wandering off a map object
    SkyBolt = 1,       ///< a bolt from the storm sky down to its aim
    CreatureTrail = 2, ///< follows a creature, dropping the sections it leaves
    SpiritChain = 3,   ///< a chain drawn after a creature towards its aim
};

struct MapBeam
{
    MapBeamType type = MapBeamType::ObjectBolt;
    int slot = 0;
    int owner = -1;
    float width = 0.0f;
    Vec3 head{};
    Vec3 angles{};
    Vec3 jitter{};
    Vec3 start{};
    Vec3 aim{};
    Vec3 colour{1.0f, 1.0f, 1.0f}; ///< sky bolts: blue is the number of lit segments
    Vec3 previousColour{1.0f, 1.0f, 1.0f};
    float speed = 0.0f;
    int lifetime = 0;
    int maxSections = 2;
    std::vector<TailQuad> sections; ///< newest first
    int added = 0;
    std::vector<TailQuad> dropped; ///< pushed off the end this step (trails and chains)
};

using MapBeamList = std::vector<MapBeam>;

struct MapBeamTextures
{
    explicit MapBeamTextures(TextureCache& cache);
    MapBeamTextures(const Texture* thunderTexture, const Texture* laserTexture, const Texture* spiritTexture)
        : thunder(thunderTexture), laser(laserTexture), spirit(spiritTexture)
    {
    }

    const Texture* thunder = nullptr;
    const Texture* laser = nullptr;
    const Texture* spirit = nullptr;
};

/// The creature slot lookup: the position of a live creature, none when the slot is inactive.
using BeamOwnerPosition = std::function<std::optional<Vec3>(int)>;

/// Null when all 500 slot numbers are taken. The pointer is valid until the list changes.
MapBeam* addMapBeam(MapBeamList& list, MapBeamType type, Vec3 position, Vec3 angles, float width);
MapBeam* addObjectBolt(MapBeamList& list, Vec3 position, Vec3 angles, float width, std::mt19937& engine);
MapBeam* addSkyBolt(MapBeamList& list, Vec3 from, Vec3 to, float width, std::mt19937& engine);
MapBeam* addCreatureTrail(MapBeamList& list, int owner, Vec3 position);
MapBeam* addSpiritChain(MapBeamList& list, int owner, Vec3 position);

void tickMapBeams(MapBeamList& list, const BeamOwnerPosition& ownerPosition, int tickCounter, std::mt19937& engine);
void drawMapBeams(const MapBeamList& list, SpriteBatch& batch, const MapBeamTextures& textures, float timeMs,
                  float alpha);

/// Moves current towards target along the shorter way by at most maxStep degrees; result in 0..360.
float turnTowards(float current, float target, float maxStep);
/// A unit direction that wanders smoothly with b; w receives a second wandering value in -1..1.
Vec3 hashDirection(int a, int b, float* w);

} // namespace zq
