// The ambient creatures' models and textures, the water frames and a water-meshed object, written into a Data
// folder for tests.
#pragma once

#include <filesystem>

namespace zq::testkit
{

/// Writes under `root`: the creature models (Object1/Bird01, Fish01, Butterfly01; Object2/Bat01, Rat01;
/// Object7/Bug01; Object8/Fish02..09: posts of two actions from kitObject, 40 high, texture
/// "KitCreature.jpg" in each folder, bright red), the water frames Object8/wt00..wt31 (frame n with blue n x 8),
/// the leaf pictures World1/leaf01, World3/leaf01 (OZJ, green), World3/leaf02 (OZJ) and World4/leaf01 (OZT),
/// the rain picture World1/rain01 (OZT), "Effect/flare01" (OZJ), and Object8/Pond.bmd: a kit object whose
/// texture name is "WT00.JPG".
void writeAmbientKit(const std::filesystem::path& root);

} // namespace zq::testkit
