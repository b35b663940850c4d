// Cloth that hangs on some monster and NPC models.
#pragma once

#include "app/core/Math.hpp"
#include "graphics/Skeleton.hpp"

#include <cstdint>
#include <memory>

namespace zq
{

class ModelLibrary;
struct Model;

class MonsterCloth
{
public:
    /// The cloth of a character type on its model, or null when the type wears none.
    static std::unique_ptr<MonsterCloth> create(std::int32_t type, const Model* model, ModelLibrary* library);

    /// One step of the cloth on the character's frame; reset drops it back to its rest shape.
    void tick(const Skeleton& skeleton, const ActionFrame& frame, float heading, float scale, Vec3 position,
              bool reset);
};

} // namespace zq
