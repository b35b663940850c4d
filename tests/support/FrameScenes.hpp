// Scene pieces that several frame tests draw.
#pragma once

#include "core/Math.hpp"
#include "effects/Joints.hpp"

namespace zq::test
{

/// A red lightning arc (JointKind::Bolt, BoltArc) whose nine tail quads, 30 units wide, step from `first` by `step`:
/// its vertical ribbon faces a camera that looks across the line.
inline Joints redBolt(Vec3 first, Vec3 step)
{
    Joints joints;
    Joint bolt;
    bolt.kind = JointKind::Bolt;
    bolt.subtype = BoltArc;
    bolt.maxTail = 9;
    bolt.colour = bolt.previousColour = Vec3{1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
        bolt.tail.push_back(makeTailQuad(first + step * static_cast<float>(i), Vec3{}, 30.0f));
    joints.active.push_back(bolt);
    return joints;
}

} // namespace zq::test
