// Opens a received C1/C2 message for parsing: checks head, opcode and sub-code, and reads the rest.
#pragma once

#include "app/core/BinaryReader.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace zq
{

/// A reader over the payload of `frame` when it is a C1 frame of at least 3 bytes or a C2 frame of at least
/// 4 bytes whose opcode is `opcode` and, when `subCode` is given, whose next byte is that sub-code. The
/// payload is everything after them, up to the span's end (frames come whole from the frame reader).
/// Empty for any other frame. Message parsers build on it and stay pure: they never read past the frame.
std::optional<BinaryReader> messagePayload(std::span<const std::uint8_t> frame, std::uint8_t opcode,
                                           std::optional<std::uint8_t> subCode = std::nullopt);

} // namespace zq
