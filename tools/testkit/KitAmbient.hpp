// The castle gate's map, and the ambient creatures' models and textures, the water frames and a water-meshed object,
// written into a Data folder for tests.
#pragma once

#include "tools/testkit/MapWriters.hpp"

#include <cstdint>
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

/// A castle map (11 to 16, folder 12) with its gate: placements of type 36 (the gate, tilted 35 degrees), 9 and
/// 10 (the lowered gate pieces) and 5; cells x 12 to 16, y 69 to 76 carry no-ground and blocked bits (0x0C),
/// the rest 0. Also writes the kit posts Object12/Object37.bmd, Object10.bmd, Object11.bmd and Object06.bmd.
MapFolderSpec castleMapSpec(std::uint8_t mapNumber);
void writeCastleKit(const std::filesystem::path& root, std::uint8_t mapNumber);

} // namespace zq::testkit
