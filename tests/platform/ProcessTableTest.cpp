// Whether a program file runs: the very file counts, a copy of it elsewhere does not.
#include "platform/ProcessTable.hpp"

#include "platform/Process.hpp"
#include "tests/platform/StubReport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{

namespace fs = std::filesystem;

TEST(ProcessTableTest, findsTheRunningFileButNotACopyElsewhere)
{
    const fs::path root = zq::test::freshTestFolder("platform/processTable");
    const fs::path here = root / "install" / "main";
    const fs::path elsewhere = root / "other" / "main";
    fs::create_directories(here.parent_path());
    fs::create_directories(elsewhere.parent_path());
    zq::test::copyStub(here);
    zq::test::copyStub(elsewhere);

    EXPECT_FALSE(zq::platform::isExecutableRunning(here));

    const std::vector<std::string> arguments = {elsewhere.native(), "--hold"};
    const auto other = zq::platform::startChild(arguments, elsewhere.parent_path());
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(zq::platform::isExecutableRunning(here));
    EXPECT_TRUE(zq::platform::isExecutableRunning(elsewhere));

    const std::vector<std::string> ours = {here.native(), "--hold"};
    const auto game = zq::platform::startChild(ours, root);
    ASSERT_TRUE(game.has_value());
    EXPECT_TRUE(zq::platform::isExecutableRunning(here));

    ::kill(*game, SIGTERM);
    zq::platform::waitChild(*game);
    EXPECT_FALSE(zq::platform::isExecutableRunning(here));
    ::kill(*other, SIGTERM);
    zq::platform::waitChild(*other);

    EXPECT_FALSE(zq::platform::isExecutableRunning(root / "missing"));
}

} // namespace
