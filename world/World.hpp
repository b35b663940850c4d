// The loaded map: tile layers, attributes, heights, static and dynamic terrain light, tile and grass textures
// and the placed objects, with the queries everything in the world reads it through.
#pragma once

#include "core/Math.hpp"
#include "world/AmbientEffects.hpp"
#include "world/CellAttributes.hpp"
#include "world/MapFiles.hpp"
#include "world/TerrainSource.hpp"
#include "world/WorldObject.hpp"
#include "world/WorldTickContext.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zq
{

class DataFolder;
class ModelLibrary;
class Texture;
class TextureCache;

/// The static light of every cell: the light file's colour shaded by the slope of the heights (neighbours
/// taken modulo 256). Both inputs hold 65536 entries.
std::vector<Vec3> computeStaticLight(std::span<const float> heights, std::span<const Vec3> light);

/// A plain value type; main thread only. Whether a map is loaded is whether the owner's optional holds one.
/// A position (wx, wy) in world units lies in cell (wx / 100, wy / 100) truncated toward zero.
class World
{
public:
    /// The empty world: map 0, folder 1, empty grids and lists, dynamic lights enabled. Its queries answer 0.
    World() = default;

    /// Loads map N: the files, the static light, the textures, the grass phases and the objects. Empty when a
    /// required file is missing or invalid; `failingPath`, when given, then receives that file's data path, and
    /// `failingDamaged` whether the file was there but invalid (readMapFiles).
    static std::optional<World> load(const DataFolder& data, ModelLibrary& models, TextureCache& textures,
                                     std::int32_t mapNumber, std::string* failingPath = nullptr,
                                     bool* failingDamaged = nullptr);

    /// The grass phases drawn from `seed`; load draws them from the random device.
    void setGrassPhases(std::uint32_t seed);

    TerrainSource terrainSource() const;

    /// Bilinear over the four surrounding cells, each index wrapped modulo 256 and not clamped: between -100
    /// and 0 the fraction is negative, so the height is extrapolated.
    float heightAt(float x, float y) const;
    /// Bilinear over the blended light; (0, 0, 0) unless both truncated cell coordinates are in 0..254.
    Vec3 lightAt(float x, float y) const;
    /// The attribute byte of the cell under the position; 0 outside the grid.
    std::uint8_t attributeAt(float x, float y) const;
    /// Tile layer 1 of the cell under the position; 0 outside the grid.
    std::uint8_t tileAt(float x, float y) const;
    /// Sets (answering the mask) or clears (answering the byte as it was) the mask bits of cell (x, y); 0 and
    /// nothing changed outside the grid.
    std::uint8_t setAttributeBits(std::int32_t x, std::int32_t y, std::uint8_t mask, bool set);

    /// Adds colour x (r - d) / r to the current dynamic light of every cell within r cells of the centre,
    /// wrapping at the grid's edges; a negative colour darkens, never below 0. Nothing while dynamic lights
    /// are disabled.
    void addLight(Vec3 centre, Vec3 colour, std::int32_t radius);
    /// blended = previous + (current - previous) x alpha, for the frame being drawn. Answers the rows it
    /// rewrote: the others already hold that value, since there previous and current are the static light and so
    /// is the blended light. Every row on the first call and whenever a light grid is not of the full size.
    MapRows blendLights(float alpha);
    /// For code that writes the light grids directly: every row counts as changed until the next two ticks and
    /// the next blend.
    void lightsRewritten();

    /// One 0.04 s step: the last tick's light becomes the previous light and the current light restarts from
    /// the static light (only its rows that a light touched are copied again); then the map's ambience and every
    /// active object's step.
    void tick(WorldTickContext context, std::mt19937& engine);
    /// Once per simulate call: fades every object towards its target and advances the animation of the
    /// active, visible-enough animated ones.
    void animateObjects(float dt);
    /// Once per drawn frame, before the objects are drawn: the clock-driven values of the active objects.
    void prepareObjects(float clockMs);

    /// Appends the objects of the placements, with their models from the library.
    void placeObjects(const MapObjects& placements, ModelLibrary& models);
    /// The map-wide step of one tick.
    void tickMapAmbience(WorldTickContext& context, std::mt19937& engine);
    /// The per-type step of one active object in one tick.
    void tickObject(WorldObject& object, WorldTickContext& context, std::mt19937& engine);

    std::int32_t mapNumber = 0;
    std::int32_t folderNumber = 1;
    MapLayers layers;
    MapAttributes attributes;
    std::vector<float> heights;
    std::vector<Vec3> staticLight;
    std::vector<Vec3> currentLight;  // being built in the running tick
    std::vector<Vec3> previousLight; // the light of the last completed tick
    std::vector<Vec3> blendedLight;
    std::array<const Texture*, 16> tileTextures{}; // owned by the texture cache; any slot may be empty
    std::array<const Texture*, 3> grassTextures{};
    std::vector<float> grassPhases; // 256 values of 0, 0.25, 0.5 or 0.75
    std::vector<WorldObject> objects;
    bool dynamicLightsEnabled = true;

private:
    // Rows where the current, the previous and the blended light may differ from the static light.
    MapRows mCurrentRows = MapRows().set();
    MapRows mPreviousRows = MapRows().set();
    MapRows mBlendedRows = MapRows().set();
};

/// The ambient effects' tick over a world's objects: an owner counts while its object exists and has its active
/// mark; an owned cloud that ends resets its object's hidden mesh, so that the object launches a new set.
AmbientEffectsTick ambientEffectsTick(World& world, float timeMs);

} // namespace zq
