// A ribbon between two points that item effects append for one frame; the effects layer draws and forgets it.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq
{

/// What a chain looks like (JointChain::type); any other type draws like ChainLightning without scrolling.
enum JointChainType : std::int32_t
{
    ChainLightning = 0, ///< a lightning ribbon whose texture scrolls, unless it crackles
    ChainSpirit = 1,    ///< a stretched spirit strand
    ChainDark = 6,      ///< a stretched dark strand
};

/// The subtype of a ChainLightning that crackles: jittered and squeezed along its length.
constexpr std::int32_t kChainCrackling = 10;

struct JointChain
{
    std::int32_t type = ChainLightning; ///< a JointChainType
    std::int32_t subtype = 0;           ///< with ChainLightning: kChainCrackling selects the crackling variant
    Vec3 start;
    Vec3 end;
    float width = 0.0f;
    std::uint32_t seed = 0; ///< start of the jitter of a crackling chain

    friend bool operator==(const JointChain&, const JointChain&) = default;
};

} // namespace zq
