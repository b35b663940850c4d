// The effects that belong to particular maps: their creatures, the storm sky of map 10 and the beams both feed.
#pragma once

#include "effects/MapBeams.hpp"
#include "effects/MapCreatures.hpp"
#include "effects/SkyEffects.hpp"

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace zq
{

class BodyRenderer;
class ModelLibrary;
class ModelRenderer;
class SpriteBatch;
class TextureCache;
class World;

/// Owned by the world scene as a plain member; main thread only. Only maps 8, 10 and 11 to 16 show anything.
class MapEffects
{
public:
    MapEffects(ModelLibrary& models, TextureCache& textures);
    /// For tests and tools: the parts and textures are given, nothing is ever loaded.
    MapEffects(MapCreatures creaturesPart, SkyEffects skyPart, MapBeamTextures textures);

    /// After each map load: clears every per-map list and keeps what was loaded.
    void setWorld(const World& world);
    void setEventState(bool active);
    /// The camera's extra distance, which scales the thunder cloud.
    void setDrawParam(float extraDistance);
    void tick(World& world, const MapEffectsTick& input, std::mt19937& engine, std::vector<std::string_view>& sounds);
    void animate(float dt);
    void draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend, float clockMs,
              bool smoothKeys, bool shadows, bool skillEffects, bool dynamicEffects,
              const MapCreatures::VisibilityTest& visible, std::vector<Matrix3x4>& bones, std::vector<Sprite>& sprites,
              SpriteBatch& batch);

    MapCreatures creatures;
    SkyEffects sky;
    MapBeamList beams;
    MapBeamTextures beamTextures;
    std::int32_t mapNumber = -1;
};

} // namespace zq
