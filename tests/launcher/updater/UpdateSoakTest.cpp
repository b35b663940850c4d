// Updaters killed at seeded random points of an install, each followed by a run to the end: the files
// always verify, the settings files stay as they were, and nothing temporary is left.
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

namespace
{

TEST(UpdateSoakTest, killedInstallsAlwaysFinishVerifiedAndClean)
{
    const auto folder = zq::test::scratchFolder();
    const auto log = folder / "soak.log";
    const int result = zq::test::runProgram(
        {ZQ_UPDATE_SOAK_TOOL, "--runs", "8", "--seed", "20261212", "--folder", (folder / "run").string()}, &log);
    EXPECT_EQ(result, 0) << zq::test::readText(log);
}

} // namespace
