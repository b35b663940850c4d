// The ally step that the skill casting calls: it does nothing until the piece that owns it is built.
#include "app/core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "scenes/world/WorldScene.hpp"
#include "world/StanceRules.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

} // namespace zq
