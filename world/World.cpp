// The loaded map: load, static light, queries, dynamic light and the per-tick and per-frame object passes.
#include "world/World.hpp"

#include "graphics/Model.hpp"
#include "world/MapLoad.hpp"
#include "world/WorldObjects.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

namespace
{

// Builds a map from its files, answers position queries on its grids, and steps its light and
// objects. Light passes through three grids: addLight adds to the current one, the next tick swaps
// that into the previous one, and blendLights mixes the two for drawing. Three sets of row marks
// record where those grids may differ from the static light, so that tick and blendLights can skip
// untouched rows. Whoever writes a light grid must therefore mark its rows too. Lights for a tick
// have to be added after World::tick has restarted the current grid.
constexpr float kCellsPerUnit = 0.01f;
constexpr std::size_t kGrassPhaseCount = 256;

// Truncation toward zero that stays defined for any float: positions far off the map (or not numbers) would
// otherwise overflow the conversion. The bound is far beyond where the wrapped grid could tell a difference.
std::int32_t truncateCell(float value)
{
    constexpr float kBound = 1.0e9f;
    // Written as a negation so that a NaN, for which every comparison is false, enters this branch
    // as well.
    if (!(value > -kBound))
    {
        return value != value ? 0 : -static_cast<std::int32_t>(kBound);
    }
    return value < kBound ? static_cast<std::int32_t>(value) : static_cast<std::int32_t>(kBound);
}

std::size_t wrappedIndex(std::int32_t x, std::int32_t y)
{
    // Masking wraps because the side is a power of two: index 256 becomes 0 and -1 becomes 255.
    // Callers that must not wrap check insideGrid first.
    return static_cast<std::size_t>(y & (kMapSide - 1)) * kMapSide + static_cast<std::size_t>(x & (kMapSide - 1));
}

bool insideGrid(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < kMapSide && y >= 0 && y < kMapSide;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

std::vector<Vec3> computeStaticLight(std::span<const float> heights, std::span<const Vec3> light)
{
    std::vector<Vec3> result(kMapCells);
    if (heights.size() < kMapCells || light.size() < kMapCells)
    {
        // Too short an input still gives a grid of full size, holding default values, so the
        // caller can index it.
        return result;
    }
    const auto h = [&](std::int32_t x, std::int32_t y) { return heights[wrappedIndex(x, y)]; };
    for (std::int32_t y = 0; y < kMapSide; ++y)
    {
        for (std::int32_t x = 0; x < kMapSide; ++x)
        {
            // The slope is measured against the corner (x + 1, y + 1). Equal heights leave (0, 0,
            // 10000), which normalizes to straight up.
            const Vec3 normal = normalize(
                Vec3{(h(x, y + 1) - h(x + 1, y + 1)) * 100.0f, (h(x + 1, y) - h(x + 1, y + 1)) * 100.0f, 10000.0f});
            // Flat ground gives 0.5 x 1 + 0.5 = 1, the full light. A normal of (0, 0.6, 0.8) gives
            // 0.4 - 0.3 + 0.5 = 0.6.
            const float factor = clamp01(0.5f * (normal.x + normal.z) - 0.5f * normal.y + 0.5f);
            const std::size_t i = wrappedIndex(x, y);
            result[i] = light[i] * factor;
        }
    }
    return result;
}

std::optional<World> World::load(const DataFolder& data, ModelLibrary& models, TextureCache& textures,
                                 std::int32_t mapNumber, std::string* failingPath, bool* failingDamaged)
{
    // The failure outputs go straight to the reader, and a failed read returns before any texture
    // or model is asked for.
    std::optional<MapFileSet> files = readMapFiles(data, mapNumber, failingPath, failingDamaged);
    if (!files)
    {
        return std::nullopt;
    }
    World world;
    world.mapNumber = files->mapNumber;
    world.folderNumber = files->folderNumber;
    world.layers = std::move(files->layers);
    world.attributes = std::move(files->attributes);
    world.heights = std::move(files->heights);
    // Reads the heights from the world, since the move above has taken them out of the file set.
    // The heights must be in place before this call.
    world.staticLight = computeStaticLight(world.heights, files->light);
    // All light grids start equal, so the first blend gives the static light whatever its alpha.
    world.currentLight = world.staticLight;
    world.previousLight = world.staticLight;
    world.blendedLight = world.staticLight;

    const std::string folder = mapFilePaths(world.folderNumber).folder;
    for (std::size_t slot = 0; slot < kTileTextureNames.size(); ++slot)
    {
        world.tileTextures[slot] = loadTileTexture(data, textures, folder + kTileTextureNames[slot]);
    }
    for (std::size_t slot = 0; slot < kGrassTextureNames.size(); ++slot)
    {
        world.grassTextures[slot] = loadTileTexture(data, textures, folder + kGrassTextureNames[slot]);
    }

    std::random_device device;
    world.setGrassPhases(device());

    // A file set without objects still loads; the world then has an empty object list.
    if (files->objects)
    {
        world.placeObjects(*files->objects, models);
    }
    return world;
}

void World::setGrassPhases(std::uint32_t seed)
{
    // The standard fixes the sequence of mt19937, so one seed gives the same phases everywhere.
    // The two low bits choose the step: 3 becomes 0.75.
    std::mt19937 engine(seed);
    grassPhases.resize(kGrassPhaseCount);
    for (float& phase : grassPhases)
    {
        phase = static_cast<float>(engine() & 3u) * 0.25f;
    }
}

TerrainSource World::terrainSource() const
{
    TerrainSource source;
    source.heights = heights;
    source.layer1 = layers.layer1;
    source.layer2 = layers.layer2;
    source.alpha = layers.alpha;
    source.attributes = attributes.cells;
    source.tileTextures = tileTextures;
    // On map 7 and maps 11 to 16 the grass textures keep the source's default, while tile textures
    // and grass phases are still handed over.
    const bool noGrass = mapNumber == 7 || (mapNumber >= 11 && mapNumber <= 16);
    if (!noGrass)
    {
        source.grassTextures = grassTextures;
    }
    source.grassPhases = grassPhases;
    source.underwater = mapNumber == 7;
    return source;
}

float World::heightAt(float x, float y) const
{
    if (heights.size() < kMapCells)
    {
        return 0.0f;
    }
    const float cx = x * kCellsPerUnit;
    const float cy = y * kCellsPerUnit;
    const std::int32_t x0 = truncateCell(cx);
    const std::int32_t y0 = truncateCell(cy);
    const float fx = cx - static_cast<float>(x0);
    const float fy = cy - static_cast<float>(y0);
    const auto h = [&](std::int32_t i, std::int32_t j) { return heights[wrappedIndex(i, j)]; };
    // Interpolates along y on both x edges, then across x: edge values a = 110 and b = 130 with fx
    // = 0.25 give 115.
    const float a = h(x0, y0) + (h(x0, y0 + 1) - h(x0, y0)) * fy;
    const float b = h(x0 + 1, y0) + (h(x0 + 1, y0 + 1) - h(x0 + 1, y0)) * fy;
    return a + (b - a) * fx;
}

Vec3 World::lightAt(float x, float y) const
{
    const float cx = x * kCellsPerUnit;
    const float cy = y * kCellsPerUnit;
    const std::int32_t x0 = truncateCell(cx);
    const std::int32_t y0 = truncateCell(cy);
    // The upper limit is one below the last cell because x0 + 1 and y0 + 1 are read too. A
    // position of -50 truncates to cell 0 and passes, with a negative fraction.
    if (blendedLight.size() < kMapCells || x0 < 0 || x0 > kMapSide - 2 || y0 < 0 || y0 > kMapSide - 2)
    {
        return {};
    }
    const float fx = cx - static_cast<float>(x0);
    const float fy = cy - static_cast<float>(y0);
    const auto l = [&](std::int32_t i, std::int32_t j) { return blendedLight[wrappedIndex(i, j)]; };
    const Vec3 a = lerp(l(x0, y0), l(x0, y0 + 1), fy);
    const Vec3 b = lerp(l(x0 + 1, y0), l(x0 + 1, y0 + 1), fy);
    return lerp(a, b, fx);
}

std::uint8_t World::attributeAt(float x, float y) const
{
    const std::int32_t cx = truncateCell(x * kCellsPerUnit);
    const std::int32_t cy = truncateCell(y * kCellsPerUnit);
    // Without this check wrappedIndex would answer with a cell from the opposite edge. Positions
    // between -100 and 0 truncate to cell 0 and count as inside.
    if (!insideGrid(cx, cy) || attributes.cells.size() < kMapCells)
    {
        return 0;
    }
    return attributes.cells[wrappedIndex(cx, cy)];
}

std::uint8_t World::tileAt(float x, float y) const
{
    const std::int32_t cx = truncateCell(x * kCellsPerUnit);
    const std::int32_t cy = truncateCell(y * kCellsPerUnit);
    if (!insideGrid(cx, cy) || layers.layer1.size() < kMapCells)
    {
        return 0;
    }
    return layers.layer1[wrappedIndex(cx, cy)];
}

std::uint8_t World::setAttributeBits(std::int32_t x, std::int32_t y, std::uint8_t mask, bool set)
{
    if (!insideGrid(x, y) || attributes.cells.size() < kMapCells)
    {
        return 0;
    }
    std::uint8_t& cell = attributes.cells[wrappedIndex(x, y)];
    if (set)
    {
        cell = static_cast<std::uint8_t>(cell | mask);
        return mask;
    }
    // The answer is the whole earlier byte, not just the masked bits: clearing 0x04 in 0x0D
    // answers 0x0D and leaves 0x09.
    const std::uint8_t before = cell;
    cell = static_cast<std::uint8_t>(cell & ~mask);
    return before;
}

void World::addLight(Vec3 centre, Vec3 colour, std::int32_t radius)
{
    if (!dynamicLightsEnabled || radius <= 0 || currentLight.size() < kMapCells)
    {
        return;
    }
    const float cx = centre.x * kCellsPerUnit;
    const float cy = centre.y * kCellsPerUnit;
    const std::int32_t x0 = truncateCell(cx);
    const std::int32_t y0 = truncateCell(cy);
    const auto r = static_cast<float>(radius);
    // At most one pass round the grid is needed to mark the rows, however large the radius.
    const std::int64_t rows = std::min<std::int64_t>(2 * std::int64_t{radius} + 1, kMapSide);
    for (std::int64_t i = 0; i < rows; ++i)
    {
        // Marks the same wrapped rows that the loop below writes: y0 = 1 with radius 3 marks 254,
        // 255 and 0 to 4. Without its mark a row would not be reset by tick or refreshed by
        // blendLights.
        mCurrentRows.set(static_cast<std::size_t>((std::int64_t{y0} - radius + i) & (kMapSide - 1)));
    }
    // 64-bit loop bounds: a centre near the conversion bound plus the radius must not overflow.
    for (std::int64_t i = std::int64_t{y0} - radius; i <= std::int64_t{y0} + radius; ++i)
    {
        for (std::int64_t j = std::int64_t{x0} - radius; j <= std::int64_t{x0} + radius; ++j)
        {
            // The distance uses the unwrapped index, so the falloff runs on smoothly across the
            // grid's edge; wrapping is left to the cell lookup.
            const float dx = cx - static_cast<float>(j);
            const float dy = cy - static_cast<float>(i);
            // With radius 4, a cell at distance 1 gets 0.75. Corners of the square beyond the
            // radius come out negative and are skipped.
            const float weight = (r - std::sqrt(dx * dx + dy * dy)) / r;
            if (weight > 0.0f)
            {
                Vec3& cell =
                    currentLight[wrappedIndex(static_cast<std::int32_t>(j & 255), static_cast<std::int32_t>(i & 255))];
                // Clamping after each light makes their order matter: from 0.2, adding -0.5 then
                // 0.5 ends at 0.5, but the reverse ends at 0.2.
                cell.x = std::max(0.0f, cell.x + weight * colour.x);
                cell.y = std::max(0.0f, cell.y + weight * colour.y);
                cell.z = std::max(0.0f, cell.z + weight * colour.z);
            }
        }
    }
}

MapRows World::blendLights(float alpha)
{
    const std::size_t count = std::min({blendedLight.size(), previousLight.size(), currentLight.size()});
    const auto blend = [&](std::size_t first, std::size_t end)
    {
        for (std::size_t i = first; i < end; ++i)
        {
            blendedLight[i] = previousLight[i] + (currentLight[i] - previousLight[i]) * alpha;
        }
    };
    // With odd grid sizes the row marks mean nothing, so the shared length is blended and all rows
    // are reported and marked.
    if (count != kMapCells || staticLight.size() != kMapCells)
    {
        blend(0, count);
        lightsRewritten();
        return MapRows().set();
    }
    // The rows of the last blend are included because a light may have left them since; they need
    // one more rewrite to return to the static light.
    const MapRows rows = mCurrentRows | mPreviousRows | mBlendedRows;
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        if (rows[row])
        {
            blend(row * kMapSide, (row + 1) * kMapSide);
        }
    }
    mBlendedRows = mCurrentRows | mPreviousRows;
    return rows;
}

void World::lightsRewritten()
{
    // A mark too many just costs extra copying, while a missing one would leave old light in the
    // grid.
    mCurrentRows.set();
    mPreviousRows.set();
    mBlendedRows.set();
}

void World::tick(WorldTickContext context, std::mt19937& engine)
{
    // After the swap the current grid holds the light from two ticks back, and mPreviousRows still
    // describes exactly that grid.
    std::swap(currentLight, previousLight);
    if (currentLight.size() == kMapCells && staticLight.size() == kMapCells)
    {
        // The light that becomes current differs from the static light only in the rows lit in its tick.
        for (std::size_t row = 0; row < mPreviousRows.size(); ++row)
        {
            if (mPreviousRows[row])
            {
                const auto first = static_cast<std::ptrdiff_t>(row * kMapSide);
                std::copy(staticLight.begin() + first, staticLight.begin() + first + kMapSide,
                          currentLight.begin() + first);
            }
        }
        // The marks follow their grids only now, because the loop above still needed the old set.
        mPreviousRows = mCurrentRows;
        mCurrentRows.reset();
    }
    else
    {
        currentLight = staticLight;
        lightsRewritten();
    }
    // Must be filled in before the ambience and the objects, as both receive this context.
    context.heroTile = tileAt(context.heroPosition.x, context.heroPosition.y);
    tickMapAmbience(context, engine);
    for (WorldObject& object : objects)
    {
        // Saved for inactive objects too, so that their previous and present values agree while
        // nothing moves them.
        object.previousPosition = object.position;
        object.previousAngles = object.angles;
        object.previousFlicker = object.flicker;
        if (object.active)
        {
            tickObject(object, context, engine);
        }
    }
}

void World::animateObjects(float dt)
{
    // Makes the fade independent of the frame rate: 0.04 s keeps 0.9 of the distance to the target
    // and 0.08 s keeps 0.81.
    const float k = std::pow(0.9f, dt * 25.0f);
    for (WorldObject& object : objects)
    {
        object.previousFade = object.fade;
        object.fade = object.targetFade + (object.fade - object.targetFade) * k;
        // An object faded below 0.01 holds its frame and resumes there. The model test guards the
        // skeleton access.
        if (object.active && object.fade >= 0.01f && object.model != nullptr && object.animationSpeed > 0.0f)
        {
            object.animation.advance(object.model->skeleton, dt, object.animationSpeed);
        }
    }
}

void World::prepareObjects(float clockMs)
{
    for (WorldObject& object : objects)
    {
        if (object.active)
        {
            prepareObject(mapNumber, object, clockMs);
        }
    }
}

AmbientEffectsTick ambientEffectsTick(World& world, float timeMs)
{
    AmbientEffectsTick tick;
    tick.timeMs = timeMs;
    const auto object = [&world](std::int32_t index) -> WorldObject*
    {
        return index >= 0 && static_cast<std::size_t>(index) < world.objects.size()
                   ? &world.objects[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    // The callbacks refer to the world itself and look the index up on each call, so they survive
    // a growing object list but must not outlive the world.
    tick.ownerActive = [object](std::int32_t index)
    {
        const WorldObject* owner = object(index);
        return owner != nullptr && owner->active;
    };
    tick.ownerExpired = [object](std::int32_t index)
    {
        if (WorldObject* owner = object(index))
        {
            owner->hiddenMesh = 0;
        }
    };
    return tick;
}

} // namespace zq
