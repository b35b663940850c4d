#include "world/MonsterCloth.hpp"

namespace zq
{

// No type wears cloth yet.
std::unique_ptr<MonsterCloth> MonsterCloth::create(std::int32_t, const Model*, ModelLibrary*)
{
    return nullptr;
}

void MonsterCloth::tick(const Skeleton&, const ActionFrame&, float, float, Vec3, bool) {}

} // namespace zq
