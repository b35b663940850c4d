// The machine identifier the client sends to a game server after every join answer.
#pragma once

#include "platform/MachineSources.hpp"

#include <string>

namespace zq
{

/// Four 8-digit upper-case hexadecimal numbers joined by "-" (35 characters): the root file system's id, the
/// first four bytes of the network node (little-endian), its last two bytes (little-endian), and the
/// processor's revision << 16 | level, each XORed with its own mask.
std::string formatMachineId(const platform::MachineSources& sources);

/// The identifier of this machine, read once on first use (thread-safe) and kept for the process's life.
const std::string& machineId();

} // namespace zq
