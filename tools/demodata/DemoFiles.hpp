// Writing one of the demo's files under the data folder.
#pragma once

#include "tools/testkit/ByteWriter.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

namespace zq::demodata::demofiles
{

inline void write(const std::filesystem::path& folder, const char* relative, std::span<const std::uint8_t> bytes)
{
    testkit::writeFile((folder / relative).string(), bytes);
}

} // namespace zq::demodata::demofiles
