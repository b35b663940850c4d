// The map effects' creature and cloud models and their pictures, written into a Data folder for tests.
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

} // namespace zq::testkit
