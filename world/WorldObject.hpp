// One placed world object: its model, placement, interpolation values and drawing state.
#pragma once

#include "core/Math.hpp"
#include "graphics/AnimationState.hpp"

#include <cstdint>

namespace zq
{

struct Model;

/// Mesh values: -1 names no mesh. `hiddenMesh` -2 leaves the whole model out (only the object's effects and
/// glow sprites show).
struct WorldObject
{
    std::int32_t type = 0;        // the placement's type, sign-extended
    const Model* model = nullptr; // owned by the model library; null for an object without model
    Vec3 position;
    Vec3 angles; // degrees; z is the yaw
    Vec3 previousPosition;
    Vec3 previousAngles;
    Vec3 homePosition;
    float homeYaw = 0.0f; // doors only: the placement yaw truncated and reduced modulo 360, sign kept
    float flicker = 1.0f;
    float previousFlicker = 1.0f;
    float scale = 1.0f;
    bool fullLight = true; // drawn with the terrain light (else a tenth of it), plus glowColour
    Vec3 glowColour;
    std::int32_t brightMesh = -1;
    float brightness = 1.0f;
    std::int32_t hiddenMesh = -1;
    std::int32_t scrollMesh = -1;
    float scrollU = 0.0f;
    float scrollV = 0.0f;
    float animationSpeed = 0.0f; // frames per second; 0 is not animated
    AnimationState animation;
    float fade = 1.0f;
    float previousFade = 1.0f;
    float targetFade = 1.0f;
    bool active = false;  // set by the owner every frame: close enough to tick and draw
    bool visible = false; // set by the owner every frame: active and in view
    float counter = 0.0f;
    Vec3 velocity;
    Vec3 spin;
};

} // namespace zq
