// The launch ticket file and starting the game with it.
#include "launcher/GameLaunch.hpp"

#include "tests/support/StubProcess.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace
{

namespace fs = std::filesystem;

using zq::test::readText;

// Tests the launch ticket on real scratch folders and the start of the game with real child
// processes. A ticket is written, read back from its file, and compared with what the stub program
// reports having received. A child started without waiting is collected through waitForAnyChild,
// so its exit code is known and its report can be read. Each failing launch is also checked for
// leftover files.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool isTicket(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The folder as the launcher hands it over: UTF-8, ending in a separator.
std::string folderText(const fs::path& folder)
{
    return folder.native() + "/";
}

TEST(GameLaunchTest, ticketFileIsExactPrivateAndReplacedByTheNextTicket)
{
    const fs::path folder = zq::test::scratchFolder();
    // A temporary file left by a crash, as a link to a file that must not be touched.
    std::ofstream(folder / "victim") << "keep me";
    fs::create_symlink(folder / "victim", folder / "launch-ticket.part");

    std::string previous;
    // The second round writes over the ticket of the first, so both creating and replacing the
    // file are covered.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // The clock is read on both sides of the call, so the time in the file can be checked
        // without a tolerance, however slow the machine is.
        const std::int64_t before = nowSeconds();
        const std::string ticket = zq::writeLaunchTicket(folderText(folder));
        const std::int64_t after = nowSeconds();
        ASSERT_TRUE(isTicket(ticket)) << "ticket of " << ticket.size() << " characters";
        EXPECT_NE(ticket, previous);
        previous = ticket;

        const std::string content = readText(folder / "launch-ticket");
        ASSERT_GE(content.size(), 32u + 1 + 1 + 1);
        EXPECT_EQ(content.substr(0, 33), ticket + " ");
        EXPECT_EQ(content.back(), '\n');
        // The digits lie between the space at index 32 and the final newline: a 44-byte file gives
        // 44 - 34 = 10 digits.
        const std::string digits = content.substr(33, content.size() - 34);
        ASSERT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        EXPECT_NE(digits.front(), '0');
        const std::int64_t seconds = std::stoll(digits);
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);

        struct stat info
        {
        };
        // lstat describes the entry itself, so a link to a regular file would fail the S_ISREG
        // check below.
        ASSERT_EQ(::lstat((folder / "launch-ticket").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        // symlink_status does not follow links, so a leftover link counts as present even if its
        // target is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "launch-ticket.part")));
    }
    EXPECT_EQ(readText(folder / "victim"), "keep me");
}

TEST(GameLaunchTest, ticketThatCannotBeWrittenLeavesNothing)
{
    const fs::path folder = zq::test::scratchFolder();
    EXPECT_EQ(zq::writeLaunchTicket(folderText(folder / "missing")), "");
    // A folder in the temporary file's place cannot be cleared away or opened as a file.
    fs::create_directories(folder / "launch-ticket.part");
    EXPECT_EQ(zq::writeLaunchTicket(folderText(folder)), "");
    EXPECT_FALSE(fs::exists(folder / "launch-ticket"));
}

TEST(GameLaunchTest, gameGetsExactlyItsPathAndTicketAndStartsInTheProgramFolder)
{
    const fs::path folder = zq::test::scratchFolder();
    zq::test::copyStub(folder / "main");

    ASSERT_TRUE(zq::launchGameFrom(folderText(folder)));
    // Waiting first makes sure the stub has ended before its report is read.
    EXPECT_EQ(zq::test::waitForAnyChild(), 0);
    const auto report = zq::test::readStubReport(folder);
    ASSERT_TRUE(report.has_value());

    const std::string content = readText(folder / "launch-ticket");
    const std::string ticket = content.substr(0, 32);
    ASSERT_TRUE(isTicket(ticket));
    const std::vector<std::string> expected = {folderText(folder) + "main", "--launch-ticket=" + ticket};
    EXPECT_EQ(report->arguments, expected);
    // Compares the folders themselves, not their spelling, so the trailing separator makes no
    // difference.
    EXPECT_TRUE(fs::equivalent(report->workingFolder, folder));
    EXPECT_TRUE(report->inheritedDescriptors.empty());
}

TEST(GameLaunchTest, launchFailuresLeaveNoTicketBehind)
{
    const fs::path root = zq::test::scratchFolder();
    struct Case
    {
        const char* what;
        void (*prepare)(const fs::path& folder);
    };
    const Case cases[] = {
        {"no game", [](const fs::path&) {}},
        {"game cannot be started", [](const fs::path& folder) { std::ofstream(folder / "main") << "not a program"; }},
        {"ticket cannot be written",
         [](const fs::path& folder)
         {
             zq::test::copyStub(folder / "main");
             fs::create_directories(folder / "launch-ticket.part");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The description doubles as the folder name, which keeps one case's files out of the
        // next.
        const fs::path folder = root / c.what;
        fs::create_directories(folder);
        c.prepare(folder);
        EXPECT_FALSE(zq::launchGameFrom(folderText(folder)));
        EXPECT_FALSE(fs::exists(folder / "launch-ticket"));
        // The last case puts a folder of this name there itself, so only a regular file counts as
        // a leftover.
        EXPECT_FALSE(fs::is_regular_file(folder / "launch-ticket.part"));
        EXPECT_FALSE(zq::test::readStubReport(folder).has_value());
    }
    EXPECT_FALSE(zq::launchGameFrom(""));
}

TEST(GameLaunchTest, waitedSpawnSucceedsOnlyForExitCodeZero)
{
    const fs::path folder = zq::test::scratchFolder();
    const std::string program = (folder / "stub").native();
    zq::test::copyStub(program);
    EXPECT_TRUE(zq::spawnProcess({program, "--exit=0"}, folder.native(), true));
    EXPECT_FALSE(zq::spawnProcess({program, "--exit=3"}, folder.native(), true));
    EXPECT_FALSE(zq::spawnProcess({(folder / "missing").native()}, folder.native(), true));
    EXPECT_FALSE(zq::spawnProcess({}, folder.native(), false));
    // Without waiting, success means only that the process started; its exit code 3 is collected
    // on the next line.
    ASSERT_TRUE(zq::spawnProcess({program, "--exit=3"}, folder.native(), false));
    EXPECT_EQ(zq::test::waitForAnyChild(), 3);
}

} // namespace
