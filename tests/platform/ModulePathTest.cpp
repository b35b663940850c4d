// Splitting paths into folder and name, reading whole link targets, and the program's own path.
#include "platform/ModulePath.hpp"

#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct SplitCase
{
    const char* path;
    const char* parent;
    const char* name;
};

TEST(ModulePathTest, splitsPathsIntoParentFolderAndFileName)
{
    const SplitCase cases[] = {
        {"/opt/game/launcher", "/opt/game", "launcher"},
        {"/launcher", "/", "launcher"},
        {"launcher", "", "launcher"},
        {"/opt//game///launcher", "/opt//game", "launcher"},
        {"/opt/game/", "/opt/game", ""},
        {"/", "/", ""},
        {"//launcher", "//", "launcher"},
        {"", "", ""},
        {"a/b", "a", "b"},
        // A backslash is an ordinary character in a Linux file name.
        {"/opt/x\\y", "/opt", "x\\y"},
    };
    for (const SplitCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(zq::parentFolder(c.path).native(), c.parent);
        EXPECT_EQ(zq::fileName(c.path).native(), c.name);
    }
}

TEST(ModulePathTest, readsLinkTargetsLongerThanTheFirstBuffer)
{
    const std::filesystem::path folder = zq::test::scratchFolder();
    for (const std::size_t length : {std::size_t{1}, std::size_t{259}, std::size_t{260}, std::size_t{3000}})
    {
        SCOPED_TRACE(length);
        std::string target = "/";
        while (target.size() < length)
        {
            target += target.size() % 200 == 0 ? '/' : 'x';
        }
        const std::filesystem::path link = folder / ("link" + std::to_string(length));
        std::filesystem::create_symlink(target, link);
        EXPECT_EQ(zq::platform::readLinkWhole(link), std::filesystem::path(target));
    }
    EXPECT_FALSE(zq::platform::readLinkWhole(folder).has_value());
    EXPECT_FALSE(zq::platform::readLinkWhole(folder / "missing").has_value());
}

TEST(ModulePathTest, modulePathIsThisProgramsFile)
{
    const std::filesystem::path path = zq::modulePath();
    ASSERT_TRUE(path.is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
    EXPECT_EQ(zq::launcherPath(), path);
}

} // namespace
