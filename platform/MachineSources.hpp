// The four per-machine numbers the machine identifier is made from, read from what Linux offers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace zq::platform
{

struct MachineSources
{
    std::uint32_t volumeSerial = 0;      ///< the root file system's id (statvfs f_fsid, low 32 bits); 0 unread
    std::array<std::uint8_t, 6> node{};  ///< a network node number: the first real MAC, else from the machine id
    std::uint16_t processorLevel = 0;    ///< processor family
    std::uint16_t processorRevision = 0; ///< model in the high byte, stepping in the low byte
};

/// Reads the sources from the system. Never fails: what cannot be read counts as 0, and a machine without
/// a network card takes its node from "/etc/machine-id" (all zero when that is missing too).
MachineSources readMachineSources();

/// The same, with the places to look in given (for tests): the folder of network interfaces
/// ("/sys/class/net"), the machine-id file and the processor description ("/proc/cpuinfo").
MachineSources readMachineSources(const std::filesystem::path& netFolder, const std::filesystem::path& machineIdFile,
                                  const std::filesystem::path& cpuInfoFile);

} // namespace zq::platform
