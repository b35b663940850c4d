// Machine-identifier sources read from stand-in system folders: which network card counts, the machine-id
// fallback, and the processor fields of both kinds of processor description.
#include "platform/MachineSources.hpp"

#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zq::platform
{
namespace
{

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(MachineSourcesTest, nodeAndProcessorComeFromTheGivenPlaces)
{
    const fs::path root = test::scratchFolder();
    const fs::path net = root / "net";
    // Sorted by name: "lo" and an all-zero address are skipped, "eth1" comes before "wlan0".
    write(net / "lo" / "address", "00:00:00:00:00:00\n");
    write(net / "dummy0" / "address", "00:00:00:00:00:00\n");
    write(net / "wlan0" / "address", "aa:bb:cc:dd:ee:ff\n");
    write(net / "eth1" / "address", "02:1a:2b:3c:4d:5e\n");
    write(root / "machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    write(root / "cpuinfo-x86", "processor\t: 0\nvendor_id\t: X\ncpu family\t: 6\nmodel\t\t: 158\n"
                                "model name\t: Some CPU\nstepping\t: 10\n\nprocessor\t: 1\ncpu family\t: 7\n");
    write(root / "cpuinfo-arm", "processor\t: 0\nCPU architecture: 8\nCPU variant\t: 0x1\nCPU part\t: 0xd0c\n"
                                "CPU revision\t: 3\n");

    const MachineSources found = readMachineSources(net, root / "machine-id", root / "cpuinfo-x86");
    EXPECT_EQ(found.node, (std::array<std::uint8_t, 6>{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(found.processorLevel, 6);
    EXPECT_EQ(found.processorRevision, 158 << 8 | 10);

    const MachineSources arm = readMachineSources(net, root / "machine-id", root / "cpuinfo-arm");
    EXPECT_EQ(arm.processorLevel, 8);
    EXPECT_EQ(arm.processorRevision, 0x0103);

    // Without a network card the node comes from the machine id, the same on every reading; without either
    // it is zero, and an unreadable processor description gives zeros.
    const MachineSources noCard = readMachineSources(root / "none", root / "machine-id", root / "none");
    EXPECT_NE(noCard.node, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(readMachineSources(root / "none", root / "machine-id", root / "none").node, noCard.node);
    const MachineSources nothing = readMachineSources(root / "none", root / "none", root / "none");
    EXPECT_EQ(nothing.node, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(nothing.processorLevel, 0);
    EXPECT_EQ(nothing.processorRevision, 0);
    EXPECT_EQ(nothing.volumeSerial, found.volumeSerial); // the root file system is the real one
}

} // namespace
} // namespace zq::platform
