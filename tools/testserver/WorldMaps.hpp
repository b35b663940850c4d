// The world's maps from the game's Data folder: the attribute grid of every map the world has, read from the
// same ".att" files the client reads.
#pragma once

#include "tools/testserver/GameWorld.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace zq::testserver
{

/// The 65,536 cells of an ".att" file of one byte a cell (its 4-byte header checked), or none when it is not
/// one.
std::optional<std::vector<std::uint8_t>> readAttributeFile(std::span<const std::uint8_t> file);

/// The maps of the world, read from `data` ("World" + (map + 1) + "/EncTerrain" + (map + 1) + ".att"); throws
/// std::runtime_error naming a file that is missing or damaged. Without a Data folder (an empty path) the
/// town's grid comes from the demo Data's own generator and the other maps are open ground.
std::vector<WorldMap> loadWorldMaps(const std::filesystem::path& data);

} // namespace zq::testserver
