// Constants of the demo data's geometry and painting.
#pragma once

#include <numbers>

namespace zq::demodata
{

inline constexpr float kPi = std::numbers::pi_v<float>;

} // namespace zq::demodata
