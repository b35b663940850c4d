// Cloth that hangs on some monster and NPC models.
#pragma once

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
};

} // namespace zq
