// Writing one of a kit's files under the data folder.
#pragma once

#include "tools/testkit/ByteWriter.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zq::testkit::kitfiles
{

inline void put(const std::filesystem::path& root, const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeFile((root / path).string(), bytes);
}

} // namespace zq::testkit::kitfiles
