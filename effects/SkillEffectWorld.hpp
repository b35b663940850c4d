// What a skill effect may ask of the world scene during a step or a spawn: callables and non-owning pointers
// that the scene fills fresh for each use. An empty callable counts as "nothing there".
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zq
{

class World;
class Particles;
class Joints;
class GameData;

/// The camera shake of the scene; effects write `current`, the scene keeps the last value in `previous`.
struct CameraShake
{
    float current = 0.0f;
    float previous = 0.0f;
};

struct SkillEffectWorld
{
    World* world = nullptr;
    std::function<std::optional<Vec3>(std::uint16_t)> position;
    std::function<float(std::uint16_t)> facing; ///< degrees, 0 for an absent character
    std::function<bool(std::uint16_t)> busy;
    std::function<bool(std::uint16_t)> hasBody;
    std::function<std::optional<Vec3>(std::uint16_t, std::int32_t, Vec3)> bonePoint; ///< key, bone, offset
    std::function<float(std::uint16_t)> mountHeight;
    /// At most five keys within the radius; the third argument names one extra character (0xFFFF nobody).
    std::function<std::vector<std::uint16_t>(Vec3, float, std::uint16_t)> inRadius;
    /// skill, point, hit serial, targets
    std::function<void(std::int32_t, Vec3, std::uint8_t, const std::vector<std::uint16_t>&)> areaHit;
    std::function<std::optional<std::uint16_t>(Vec3, float, std::uint16_t)> firstInRadius;
    std::function<bool(std::uint16_t, std::uint16_t)> hasStateFlags; ///< key, mask
    std::function<void(std::uint16_t)> startShock;
    std::function<std::pair<std::int32_t, std::int32_t>(std::uint16_t)> typeInfo;
    std::vector<std::string_view>* sounds = nullptr; ///< static data paths
    CameraShake* shake = nullptr;
    float clockMs = 0.0f;
    std::int32_t step = 0;
    Particles* particles = nullptr;
    Joints* joints = nullptr;
    std::mt19937* rng = nullptr;
    GameData* gameData = nullptr;
};

} // namespace zq
