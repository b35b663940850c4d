// The machine identifier: its shape, the placement of each source, and the same text on every reading.
#include "net/MachineId.hpp"

#include "core/Constants.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace zq
{
namespace
{

TEST(MachineIdTest, hasFourUpperCaseHexGroupsJoinedByDashes)
{
    const std::string& id = machineId();
    ASSERT_EQ(id.size(), 35u) << id;
    for (std::size_t i = 0; i < id.size(); ++i)
    {
        if (i == 8 || i == 17 || i == 26)
        {
            EXPECT_EQ(id[i], '-') << id;
        }
        else
        {
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) &&
                        !std::islower(static_cast<unsigned char>(id[i])))
                << id;
        }
    }
    // Read afresh from the system, the sources give the same text: the identifier is stable from run to run.
    EXPECT_EQ(formatMachineId(platform::readMachineSources()), id);
    EXPECT_EQ(&machineId(), &id);
}

TEST(MachineIdTest, eachSourceFillsItsOwnGroupUnderItsMask)
{
    platform::MachineSources sources;
    sources.volumeSerial = 0x12345678u ^ constants::kMachineIdVolumeMask;
    sources.node = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    sources.processorLevel = 6;
    sources.processorRevision = 0x9E0A;
    const std::uint32_t nodeLow = 0x04030201u ^ constants::kMachineIdNodeLowMask;
    const std::uint32_t nodeHigh = 0x0605u ^ constants::kMachineIdNodeHighMask;
    const std::uint32_t processor = 0x9E0A0006u ^ constants::kMachineIdProcessorMask;
    char expected[36];
    std::snprintf(expected, sizeof(expected), "12345678-%08X-%08X-%08X", nodeLow, nodeHigh, processor);
    EXPECT_EQ(formatMachineId(sources), expected);
}

} // namespace
} // namespace zq
