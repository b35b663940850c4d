// The frame's pass over a world's objects that the world scene and the launcher's background world share:
// interpolation of alpha, angles (the short way round) and position, the pose, the glow sprites, the bone
// palette, the light and the draw. What differs between the two owners comes in as parameters.
#pragma once

#include "core/Math.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Sprite.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zq
{

class ModelRenderer;
class World;
struct WorldObject;
struct ObjectGlowTextures;

/// What one frame hands to the pass.
struct WorldObjectFrame
{
    float tickFactor = 1.0f; ///< position and angles between the last two ticks
    float frameAlpha = 1.0f; ///< alpha and the animation frame between the last two steps
    float clockMs = 0.0f;
    bool levelFlag = false; ///< switches the one glow that depends on the player's progress
    /// The shading of the plain draw: its pass flags, and the share of the terrain light an object that is
    /// not lit by the world takes.
    std::int32_t drawFlags = DrawTextured;
    float unlitLightShare = 0.1f;
};

/// Where the pass puts its work; the lists are the owner's scratch, reused across frames.
struct WorldObjectTargets
{
    ModelRenderer& renderer;
    BodyRenderer& body;
    const ObjectGlowTextures& glowTextures;
    std::vector<Matrix3x4>& pose;      ///< model space with the object's angles: the bone palette
    std::vector<Matrix3x4>& worldPose; ///< the same scaled and placed: where the glow sprites sit
    std::vector<Sprite>& sprites;
};

/// Draws the object itself and answers true, or answers false to leave it to the plain draw (the world
/// scene's water meshes, and the special objects that draw themselves). It is handed the object and its pose
/// (the bone palette the instance was given). May be empty.
using WorldObjectDrawHook = std::function<bool(BodyRenderer&, ModelDraw&, const ModelDrawOptions&, const WorldObject&,
                                               std::span<const Matrix3x4>)>;

/// The interpolated angles from previous to current, each along the shorter arc, at factor t.
Vec3 shortArcAngles(Vec3 previous, Vec3 current, float t);

/// World::prepareObjects, then every object with the in-view mark (`visible`) and a model: skipped when its
/// hidden mesh is -2 without glow or its alpha is below 0.01; posed; its glow sprites added; unless its hidden
/// mesh is -2, its pose added to the palette and drawn (the hook first, then the body renderer).
void drawWorldObjects(World& world, const WorldObjectFrame& frame, const WorldObjectTargets& targets,
                      const WorldObjectDrawHook& hook);

} // namespace zq
