// The map effects' creature and cloud models and their pictures, and their small maps, written into a Data folder
// for tests.
#pragma once

#include <filesystem>

namespace zq::testkit
{

/// Writes under `root` posts from kitObject, texture "KitCreature.jpg" in each folder: the crow
/// Object12/Crow01.bmd (2 bones, 2 actions, 30 high, red), the flyer Monster/Monster32.bmd (12 bones so that
/// bone 11 exists, 8 actions so that action 7 exists, 60 high, green), the bug Object9/Bug02.bmd (1 action,
/// 10 high, red) and the cloud Object11/cloud.bmd (1 action, 200 high, grey); and the pictures
/// "Effect/flare01", "Effect/cloudLight", "Effect/Shiny02", "Effect/lightning2" and the three joint pictures
/// (OZJ, white), with the body renderer's chrome and shiny pictures.
void writeMapEffectsKit(const std::filesystem::path& root);

/// Writes under `root` the small maps of the map effects, each built around cell (128, 128), where the tests put
/// the hero (12800, 12800):
/// - map 8 (folder 9): ground rising eastwards (height byte x / 2), free but for a wall of blocked cells (0x04)
///   along x 131, y 120 to 136;
/// - map 10 (folder 11): flat ground at height 0 under grey light (51), and one placement of each type 0 to 6 on a
///   ring of radius 600 around the centre (types 0 to 5 can be struck by lightning, 6 cannot), with their posts
///   Object11/Object01.bmd to Object07.bmd (texture "KitObject.jpg", 100 high);
/// - map 12 (folder 12, which maps 11 to 16 share, as does writeCastleKit): a hill on the centre (height byte
///   100 - 4 x the distance in cells, at least 0) with a safe zone (attribute 1) on x and y 124 to 132; no
///   placements.
void writeMapEffectsMaps(const std::filesystem::path& root);

} // namespace zq::testkit
