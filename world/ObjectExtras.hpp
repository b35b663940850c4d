// The extra passes of a few special world objects: chrome coats on map 4, a shining mesh on map 8 and the
// castle gates' planar shadows.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

class BodyRenderer;
class ModelRenderer;
struct ModelDraw;
struct ModelDrawOptions;

/// Draws the special objects itself and answers true; answers false, drawing nothing, for every other
/// object (the caller draws it). `pose` is the object's pose as the instance draws it, `offset` the object's
/// position and `offsetHeight` the terrain height under it; `scratch` is reused for the gates' shadow pose.
bool drawObjectExtras(ModelRenderer& renderer, BodyRenderer& body, std::int32_t map, std::int32_t objectType,
                      ModelDraw& instance, const ModelDrawOptions& options, std::span<const Matrix3x4> pose,
                      Vec3 offset, float offsetHeight, float timeMs, std::vector<Matrix3x4>& scratch);

} // namespace zq
