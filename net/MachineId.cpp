// Machine identifier from the platform's sources and the masks of the constants header.
#include "net/MachineId.hpp"

#include "core/Constants.hpp"

#include <cstdio>

namespace zq
{

// Derives a 35-character identifier by packing the machine's sources into four 32-bit numbers,
// XORing each with its mask and printing them in hexadecimal; machineId() computes it once and
// hands out the same string.
std::string formatMachineId(const platform::MachineSources& sources)
{
    const auto& node = sources.node;
    // The first byte is the lowest: 01 02 03 04 gives 0x04030201. The fourth byte is widened to
    // unsigned before the shift so that values from 0x80 stay out of a signed int's top bit.
    const std::uint32_t nodeLow = node[0] | node[1] << 8 | node[2] << 16 | static_cast<std::uint32_t>(node[3]) << 24;
    const std::uint32_t nodeHigh = node[4] | node[5] << 8;
    const std::uint32_t processor =
        static_cast<std::uint32_t>(sources.processorRevision) << 16 | sources.processorLevel;
    // 4 x 8 digits + 3 dashes + the terminating zero = 36.
    char text[36];
    std::snprintf(text, sizeof(text), "%08X-%08X-%08X-%08X", sources.volumeSerial ^ constants::kMachineIdVolumeMask,
                  nodeLow ^ constants::kMachineIdNodeLowMask, nodeHigh ^ constants::kMachineIdNodeHighMask,
                  processor ^ constants::kMachineIdProcessorMask);
    return text;
}

const std::string& machineId()
{
    static const std::string id = formatMachineId(platform::readMachineSources());
    return id;
}

} // namespace zq
