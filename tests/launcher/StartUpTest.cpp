// Relocation into the per-user folder, relaunch arguments, the write probe and the game-running test.
#include "launcher/StartUp.hpp"

#include "platform/Process.hpp"
#include "tests/support/StubProcess.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace
{

namespace fs = std::filesystem;
using zq::test::readStubReport;
using zq::test::StubReport;

using zq::test::readText;

TEST(StartUpTest, relaunchArgumentsFollowTheFlagsInOrder)
{
    struct Case
    {
        bool selfUpdated;
        bool play;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"--self-updated"}},
        {false, true, {"--play"}},
        {true, true, {"--self-updated", "--play"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::relaunchArgumentsFor(c.selfUpdated, c.play), c.expected) << c.selfUpdated << c.play;
    }
}

TEST(StartUpTest, writeProbeLeavesNothingAndNeverWritesThroughAPlantedLink)
{
    const fs::path folder = zq::test::scratchFolder();
    EXPECT_TRUE(zq::probeFolderWritable(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // A probe left by a crash, or a link planted in its place.
    std::ofstream(folder / "victim") << "keep me";
    // The link stands at the probe's own name and leads to the victim file. Simply opening that
    // name for writing would follow it and destroy the victim's text.
    fs::create_symlink(folder / "victim", folder / std::string(zq::kWriteProbeName));
    EXPECT_TRUE(zq::probeFolderWritable(folder));
    EXPECT_EQ(readText(folder / "victim"), "keep me");
    // symlink_status looks at the name itself and not at what it leads to, so a link left behind
    // would be noticed even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / std::string(zq::kWriteProbeName))));

    EXPECT_FALSE(zq::probeFolderWritable(folder / "missing"));
}

// A program folder and a per-user base folder (LOCALAPPDATA) in a scratch folder; the program is the stub.
class RelocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("LOCALAPPDATA");
        // An unset variable is kept apart from an empty one, so that TearDown can restore either
        // state and later tests in this process see the environment as it was.
        mPreviousLocalAppData = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        mRoot = zq::test::scratchFolder();
        mProgramFolder = mRoot / "read-only install";
        mProgram = mProgramFolder / "launcher";
        mLocalAppData = mRoot / "local";
        // Not created here: relocation has to make this folder itself, and the in-place test
        // relies on it being absent at the start.
        mCopyFolder = mLocalAppData / "VO Vovivi";
        mCopy = mCopyFolder / "launcher";
        fs::create_directories(mProgramFolder);
        fs::create_directories(mLocalAppData);
        zq::test::copyStub(mProgram);
        ::setenv("LOCALAPPDATA", mLocalAppData.c_str(), 1);
    }

    void TearDown() override
    {
        if (mPreviousLocalAppData)
        {
            ::setenv("LOCALAPPDATA", mPreviousLocalAppData->c_str(), 1);
        }
        else
        {
            ::unsetenv("LOCALAPPDATA");
        }
    }

    // Relocation of the program file with the write probe answering `writable`.
    bool relocate(const fs::path& programFile, bool writable, std::vector<std::string> arguments = {})
    {
        // No folder is really made read-only; the probe's answer alone decides. The tests
        // therefore give the same result for root, whom file permissions would not stop.
        return zq::relocate({programFile, std::move(arguments), [writable](const fs::path&) { return writable; }});
    }

    // The started copy's report, once it has ended.
    std::optional<StubReport> startedCopyReport()
    {
        // Waits for the child first, as the report is complete only once the stub has ended. Call
        // it once for each copy started.
        EXPECT_EQ(zq::test::waitForAnyChild(), 0);
        return readStubReport(mCopyFolder);
    }

    std::optional<std::string> mPreviousLocalAppData;
    fs::path mRoot;
    fs::path mProgramFolder;
    fs::path mProgram;
    fs::path mLocalAppData;
    fs::path mCopyFolder;
    fs::path mCopy;
};

TEST_F(RelocationTest, readOnlyFolderCopiesTheProgramAndStartsTheCopyInThePerUserFolder)
{
    for (const bool play : {false, true})
    {
        SCOPED_TRACE(play);
        // Without this the second pass would find the first pass's copy and start that one, so the
        // copying itself would be tested only once.
        fs::remove_all(mCopyFolder);
        ASSERT_TRUE(relocate(mProgram, false, zq::relaunchArgumentsFor(false, play)));
        const auto report = startedCopyReport();
        ASSERT_TRUE(report.has_value());
        // Argument 0 is the copy's path and not the program's, followed by the relaunch arguments
        // unchanged.
        std::vector<std::string> expected = {mCopy.native()};
        if (play)
        {
            expected.emplace_back("--play");
        }
        EXPECT_EQ(report->arguments, expected);
        // Compares the folders themselves and not their spelling, so a scratch path that passes
        // through a link still matches.
        EXPECT_TRUE(fs::equivalent(report->workingFolder, mCopyFolder));

        EXPECT_EQ(readText(mCopy), readText(mProgram));
        struct stat info
        {
        };
        // lstat does not follow links, so the mode belongs to the copy itself. The mask 07777
        // takes in the set-id and sticky bits, which must be clear as well.
        ASSERT_EQ(::lstat(mCopy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(mCopyFolder / "launcher.part")));
    }
}

TEST_F(RelocationTest, writableFolderOrThePerUserFolderItselfRunsInPlace)
{
    // The real probe on a writable folder: no copy, no process, no probe left.
    EXPECT_FALSE(zq::relocate({mProgram, {}, zq::probeFolderWritable}));
    EXPECT_FALSE(fs::exists(mCopyFolder));
    EXPECT_FALSE(fs::exists(mProgramFolder / std::string(zq::kWriteProbeName)));

    // Already running from the per-user copy, and that folder read-only too.
    fs::create_directories(mCopyFolder);
    zq::test::copyStub(mCopy);
    // The program already is the per-user copy. Relocating again would make it start itself over
    // and over, so it runs in place even though its folder is read-only.
    EXPECT_FALSE(relocate(mCopy, false));
    EXPECT_FALSE(readStubReport(mCopyFolder).has_value());

    // An empty program path gives nothing to copy, so the launcher carries on where it is.
    EXPECT_FALSE(relocate({}, false));
}

TEST_F(RelocationTest, existingCopyIsStartedUnchanged)
{
    // The program differs from the copy left by an earlier run (bytes appended keep the stub runnable).
    std::ofstream(mProgram, std::ios::binary | std::ios::app) << "newer build";
    fs::create_directories(mCopyFolder);
    zq::test::copyStub(mCopy);
    const std::string earlier = readText(mCopy);

    ASSERT_TRUE(relocate(mProgram, false));
    const auto report = startedCopyReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->arguments, std::vector<std::string>{mCopy.native()});
    // The program was made longer than the copy, so equal bytes here prove that the copy was
    // started as it stood and not refreshed from the program.
    EXPECT_EQ(readText(mCopy), earlier);
}

TEST_F(RelocationTest, copyThatOthersCouldHaveChangedIsNotStarted)
{
    enum class Kind
    {
        LinkToProgram,
        GroupWritable,
        WorldWritable,
        OwnedByAnotherUser,
    };
    for (const Kind kind : {Kind::LinkToProgram, Kind::GroupWritable, Kind::WorldWritable, Kind::OwnedByAnotherUser})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        fs::remove_all(mCopyFolder);
        fs::create_directories(mCopyFolder);
        switch (kind)
        {
        case Kind::LinkToProgram:
            fs::create_symlink(mProgram, mCopy);
            break;
        case Kind::GroupWritable:
            zq::test::copyStub(mCopy);
            // 0775 adds only the group's write bit to the usual 0755, and 0757 below adds only the
            // one for others, so each bit is tested by itself.
            fs::permissions(mCopy, fs::perms(0775));
            break;
        case Kind::WorldWritable:
            zq::test::copyStub(mCopy);
            fs::permissions(mCopy, fs::perms(0757));
            break;
        case Kind::OwnedByAnotherUser:
            zq::test::copyStub(mCopy);
            // Skips the whole pass, checks included: without the change of owner the copy would be
            // an ordinary one, and starting it would be right.
            if (::geteuid() != 0 || ::chown(mCopy.c_str(), 65534, 65534) != 0)
            {
                continue; // only root can give a file away
            }
            break;
        }
        EXPECT_FALSE(relocate(mProgram, false));
        EXPECT_FALSE(readStubReport(mCopyFolder).has_value());
        // The program's folder is checked too, because in the link case the file that would have
        // run lies there.
        EXPECT_FALSE(readStubReport(mProgramFolder).has_value());
    }
}

TEST_F(RelocationTest, failedCopyStartsNothingAndLeavesNoPartialFile)
{
    std::ofstream(mRoot / "victim") << "keep me";
    fs::create_directories(mCopyFolder);
    // A link waits at the partial file's name. The copy must replace it and not write through it,
    // or the victim's text would be lost.
    fs::create_symlink(mRoot / "victim", mCopyFolder / "launcher.part");

    // A program "file" that cannot be read through: the copy fails half-way.
    const fs::path unreadable = mRoot / "folder install" / "launcher";
    // The program path is itself a folder, so it exists but its contents cannot be read as a
    // file's.
    fs::create_directories(unreadable);
    EXPECT_FALSE(relocate(unreadable, false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mCopy)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mCopyFolder / "launcher.part")));
    EXPECT_EQ(readText(mRoot / "victim"), "keep me");

    EXPECT_FALSE(relocate(mRoot / "missing" / "launcher", false));
    // A missing program leaves nothing at all behind, neither a copy nor a partial file.
    EXPECT_TRUE(fs::is_empty(mCopyFolder));
}

TEST(StartUpGameTest, gameCountsOnlyWhenStartedFromTheProgramFolder)
{
    const fs::path root = zq::test::scratchFolder();
    const fs::path launcher = root / "install" / "launcher";
    const fs::path other = root / "elsewhere" / "main";
    fs::create_directories(launcher.parent_path());
    fs::create_directories(other.parent_path());
    // Both stubs are called main, so the folder is the only thing that tells the launcher's own
    // game from another program of that name.
    zq::test::copyStub(launcher.parent_path() / "main");
    zq::test::copyStub(other);

    struct Case
    {
        fs::path game;
        bool counts;
    };
    for (const Case& c : {Case{other, false}, Case{launcher.parent_path() / "main", true}})
    {
        SCOPED_TRACE(c.game);
        // The hold argument keeps the stub running during the check, until the signal ends it.
        const std::vector<std::string> arguments = {c.game.native(), "--hold"};
        const auto pid = zq::platform::startChild(arguments, c.game.parent_path());
        ASSERT_TRUE(pid.has_value());
        EXPECT_EQ(zq::isGameRunningBeside(launcher), c.counts);
        ::kill(*pid, SIGTERM);
        // The child has to be waited for before the next check: until then an ended process stays
        // in the process table and could still be taken for a running game.
        zq::platform::waitChild(*pid);
        EXPECT_FALSE(zq::isGameRunningBeside(launcher));
    }
    EXPECT_FALSE(zq::isGameRunningBeside({}));
}

} // namespace
