// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zq
{

/// The file's bytes (an empty file gives an empty array); nothing when it is no regular file (a folder or a
/// device opens as a stream too) or cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path);

} // namespace zq
