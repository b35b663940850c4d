// Choice of the per-user data folder from the environment.
#include "platform/UserFolders.hpp"

#include <gtest/gtest.h>

namespace
{

struct FolderCase
{
    const char* localAppData;
    const char* xdgDataHome;
    const char* home;
    const char* expected; // nullptr: no folder
};

TEST(UserFoldersTest, prefersLocalAppDataThenXdgThenHome)
{
    const FolderCase cases[] = {
        {"/l", "/x", "/h", "/l"},
        {"", "/x", "/h", "/x"},
        {"", "", "/h", "/h/.local/share"},
        {"", "", "", nullptr},
        // Relative values would depend on the current folder: skipped.
        {"rel", "/x", "/h", "/x"},
        {"", "rel", "/h", "/h/.local/share"},
        {"", "", "rel", nullptr},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.localAppData) + "|" + c.xdgDataHome + "|" + c.home);
        const auto folder = zq::platform::pickLocalAppDataFolder(c.localAppData, c.xdgDataHome, c.home);
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(folder.has_value());
        }
        else
        {
            EXPECT_EQ(folder, std::filesystem::path(c.expected));
        }
    }
}

} // namespace
