// The test kit's file writer reports a file that did not reach the disk.
#include "tools/testkit/ByteWriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace
{

// A write that fits the stream's buffer fails only when the buffer is written at the close: on a full disk
// (the full device) it must still be reported, small and large alike.
TEST(KitFilesTest, aFileTheDiskRefusesIsReported)
{
    if (!std::filesystem::exists("/dev/full"))
    {
        GTEST_SKIP() << "no full device here";
    }
    for (const std::size_t size : {std::size_t{16}, std::size_t{1} << 20})
    {
        const std::vector<std::uint8_t> bytes(size, 7);
        EXPECT_THROW(zq::testkit::writeFile("/dev/full", bytes), std::runtime_error) << size << " bytes";
    }
}

} // namespace
