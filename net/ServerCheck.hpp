// The game server's check message and the answer the client gives at once.
#pragma once

#include "net/RequestFrame.hpp"

#include <cstdint>
#include <span>

namespace zq
{

/// C1 03 of at least 6 bytes (a C2 03 frame is not the check).
bool isServerCheck(std::span<const std::uint8_t> frame);
/// C1 08 03 00 followed by the 32-bit value 0, enciphered.
OutgoingPacket buildServerCheckAnswer();

} // namespace zq
