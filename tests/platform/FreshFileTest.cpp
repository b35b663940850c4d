// Fresh files and atomic saves: planted links, stale leftovers, exact modes, failures that leave nothing.
#include "platform/FreshFile.hpp"

#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

namespace fs = std::filesystem;

using zq::test::readText;
using zq::test::writeText;

mode_t modeOf(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// Sets the umask for one scope, so that exact modes are shown not to depend on it.
struct UmaskScope
{
    explicit UmaskScope(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous); }
    mode_t previous;
};

enum class Stale
{
    Nothing,
    RegularFile,
    LinkToVictim,
    DanglingLink,
};

TEST(FreshFileTest, createsItsOwnFileWhateverHeldTheNameAndIgnoresTheUmask)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path victim = folder / "victim";
    const UmaskScope mask(077);
    for (const Stale stale : {Stale::Nothing, Stale::RegularFile, Stale::LinkToVictim, Stale::DanglingLink})
    {
        SCOPED_TRACE(static_cast<int>(stale));
        writeText(victim, "keep me");
        const fs::path path = folder / "fresh";
        fs::remove(path);
        switch (stale)
        {
        case Stale::Nothing:
            break;
        case Stale::RegularFile:
            writeText(path, "old content that is longer");
            break;
        case Stale::LinkToVictim:
            fs::create_symlink(victim, path);
            break;
        case Stale::DanglingLink:
            fs::create_symlink(folder / "nowhere", path);
            break;
        }
        zq::platform::UniqueFd fd = zq::platform::createFreshFile(path, 0640);
        ASSERT_TRUE(fd.valid());
        ASSERT_TRUE(zq::platform::writeAll(
            fd.get(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3)));
        ASSERT_TRUE(fd.close());
        EXPECT_TRUE(S_ISREG(modeOf(path)));
        EXPECT_EQ(modeOf(path) & 07777, 0640u);
        EXPECT_EQ(readText(path), "new");
        EXPECT_EQ(readText(victim), "keep me");
        EXPECT_FALSE(fs::exists(folder / "nowhere"));
    }
}

TEST(FreshFileTest, saveReplacesTheFileWholeAndLeavesNoTemporary)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path path = folder / "state.json";
    const fs::path victim = folder / "victim";
    writeText(path, "an older and longer content");
    writeText(victim, "keep me");
    // A temporary name left pointing elsewhere by someone else must not be written through.
    fs::create_symlink(victim, folder / "state.json.tmp");

    ASSERT_TRUE(zq::platform::saveFileAtomically(path, std::string_view("fresh\n"), ".tmp", 0600));
    EXPECT_EQ(readText(path), "fresh\n");
    EXPECT_EQ(modeOf(path) & 07777, 0600u);
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "state.json.tmp")));

    ASSERT_TRUE(zq::platform::saveFileAtomically(folder / "empty", std::string_view(), ".part", 0644));
    EXPECT_EQ(fs::file_size(folder / "empty"), 0u);
}

TEST(FreshFileTest, failedSaveKeepsTheTargetAndRemovesTheTemporary)
{
    const fs::path folder = zq::test::scratchFolder();
    // A folder in the target's place cannot be replaced by a file: the rename fails after the write.
    const fs::path blocked = folder / "blocked";
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(zq::platform::saveFileAtomically(blocked, std::string_view("x"), ".tmp", 0600));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "blocked.tmp")));

    // No folder to write in: nothing is made.
    EXPECT_FALSE(zq::platform::saveFileAtomically(folder / "missing" / "file", std::string_view("x"), ".tmp", 0600));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

} // namespace
