// Kit monster posts: animated posts with the actions every monster plays, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <string>

namespace zq::testkit
{

/// Actions of a kit monster: 0 and 1 standing, 2 walking, 3 and 4 attacking, 5 hit, 6 dying.
inline constexpr int kKitMonsterPostActions = 7;
/// Keys of every kit monster action.
inline constexpr int kKitMonsterPostKeys = 6;
/// Bones of a kit monster: enough for every head and hand bone the monster tables name below 48.
inline constexpr int kKitMonsterPostBones = 48;

/// The post of kitObject (`height` high, a quarter as wide, texture `textureName`, its bones at (b, 2 b,
/// height + b)) with kKitMonsterPostActions actions of kKitMonsterPostKeys keys, in which the root turns about z by
/// 0.05 rad a key plus 0.01 rad per action number, so that every action and key gives its own pose.
BmdSpec kitMonsterPost(float height, const std::string& textureName, int boneCount = kKitMonsterPostBones);

} // namespace zq::testkit
