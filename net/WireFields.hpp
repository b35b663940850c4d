// What several message parsers read alike: the fixed width of a character name and a reader placed inside a
// frame. Included by the parser sources of net/ only.
#pragma once

#include "core/BinaryReader.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zq::wire
{

/// Character names (and the account fields of the login request) travel as 10 bytes, zero-padded.
inline constexpr std::size_t kNameWidth = 10;

inline BinaryReader readerAt(std::span<const std::uint8_t> frame, std::size_t offset)
{
    BinaryReader reader(frame);
    reader.seek(offset);
    return reader;
}

} // namespace zq::wire
