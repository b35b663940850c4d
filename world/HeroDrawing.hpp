// Helpers of a body's drawing that other bodies share: where an item sits on the back, and the weapon trail.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>

namespace zq
{

class GameData;
class MotionTrail;
class SpriteBatch;
class Texture;

/// How an item carried on the back is turned (degrees) and shifted in the frame of the back bone.
struct BackPlacement
{
    Vec3 angles;
    Vec3 offset;

    friend bool operator==(const BackPlacement&, const BackPlacement&) = default;
};

/// The back placement of an item; hand 1 is the left hand. Bows and crossbows are told by the game data.
BackPlacement backAttachment(std::int32_t itemType, std::int32_t hand, const GameData* data);

using TrailTextures = std::array<const Texture*, 3>;

/// One quad per trail segment at blend factor alpha, faded towards the trail's old end; nothing when inactive.
void drawMotionTrail(SpriteBatch& batch, const MotionTrail& trail, float alpha, const TrailTextures& textures);

} // namespace zq
