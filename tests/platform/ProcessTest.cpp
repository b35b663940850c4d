// Child processes get exactly their arguments and folder, nothing else of ours, and report their exit code.
#include "platform/Process.hpp"

#include "tests/support/StubProcess.hpp"
#include "tests/support/TestFolders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace
{

namespace fs = std::filesystem;

TEST(ProcessTest, childGetsExactlyItsArgumentsAndFolderAndNoInheritedDescriptors)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path program = folder / "program with space";
    zq::test::copyStub(program);
    const fs::path work = folder / "work dir";
    fs::create_directories(work);

    // A descriptor open without close-on-exec would leak into a child that inherits everything.
    const int leaky = ::open(folder.c_str(), O_RDONLY);
    ASSERT_GE(leaky, 0);

    // Texts a shell would split, expand or run stay single, literal arguments.
    const std::vector<std::string> arguments = {
        program.native(), "--exit=3", "two words", "", "$HOME", "*", "'quoted'", "a;echo injected", "\"x\"",
    };
    const auto pid = zq::platform::startChild(arguments, work);
    ::close(leaky);
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(zq::platform::waitChild(*pid), 3);

    const auto report = zq::test::readStubReport(work);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->arguments, arguments);
    EXPECT_TRUE(fs::equivalent(report->workingFolder, work));
    EXPECT_TRUE(report->inheritedDescriptors.empty());
}

TEST(ProcessTest, programsThatCannotStartGiveNothing)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path program = folder / "stub";
    zq::test::copyStub(program);
    const fs::path notExecutable = folder / "plain";
    std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";

    struct FailureCase
    {
        const char* what;
        std::vector<std::string> arguments;
        fs::path folder;
    };
    const FailureCase cases[] = {
        {"missing program", {(folder / "missing").native()}, folder},
        {"not executable", {notExecutable.native()}, folder},
        {"missing working folder", {program.native()}, folder / "missing"},
        {"no arguments", {}, folder},
        {"bare name, never searched in PATH", {"sh"}, folder},
    };
    for (const FailureCase& c : cases)
    {
        EXPECT_FALSE(zq::platform::startChild(c.arguments, c.folder).has_value()) << c.what;
    }
    EXPECT_FALSE(fs::exists(folder / "stub-report.txt"));
}

TEST(ProcessTest, exitCodesComeBackAndSignalsGiveNothing)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path program = folder / "stub";
    zq::test::copyStub(program);
    for (const int code : {0, 1, 42})
    {
        const std::vector<std::string> arguments = {program.native(), "--exit=" + std::to_string(code)};
        const auto pid = zq::platform::startChild(arguments, folder);
        ASSERT_TRUE(pid.has_value());
        EXPECT_EQ(zq::platform::waitChild(*pid), code);
    }
    const std::vector<std::string> holding = {program.native(), "--hold"};
    const auto pid = zq::platform::startChild(holding, folder);
    ASSERT_TRUE(pid.has_value());
    ::kill(*pid, SIGTERM);
    EXPECT_FALSE(zq::platform::waitChild(*pid).has_value());
    EXPECT_FALSE(zq::platform::waitChild(*pid).has_value()); // already reaped
}

} // namespace
