// Opening a web page: the program that opens it must exist before success is reported.
#include "platform/SdlShim.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;

// Puts PATH back as it was.
class SearchPath
{
public:
    explicit SearchPath(const std::string& path)
    {
        if (const char* old = std::getenv("PATH"))
        {
            mOld = old;
        }
        setenv("PATH", path.c_str(), 1);
    }
    ~SearchPath()
    {
        if (mOld)
        {
            setenv("PATH", mOld->c_str(), 1);
        }
        else
        {
            unsetenv("PATH");
        }
    }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    std::optional<std::string> mOld;
};

TEST(OpenUrlTest, anAddressOpensOnlyWhereThereIsAProgramToOpenIt)
{
    const fs::path folder = zq::test::scratchFolder();
    const fs::path empty = folder / "empty";
    const fs::path opener = folder / "opener";
    fs::create_directories(empty);
    fs::create_directories(opener);
    const std::string url = "http://127.0.0.1:1/news/1";
    {
        const SearchPath path(empty.string());
        std::string reason;
        EXPECT_FALSE(zq::platform::openUrl(url, reason));
        EXPECT_NE(reason.find("xdg-open"), std::string::npos) << reason;
    }

    // A folder of that name is no program.
    const fs::path folderOfTheName = folder / "folder";
    fs::create_directories(folderOfTheName / "xdg-open");
    {
        const SearchPath path(folderOfTheName.string());
        std::string reason;
        EXPECT_FALSE(zq::platform::openUrl(url, reason));
        EXPECT_NE(reason.find("xdg-open"), std::string::npos) << reason;
    }

    // A stand-in for xdg-open that writes down the address it was given.
    const fs::path opened = folder / "opened";
    std::ofstream(opener / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >" << opened << ".tmp && mv " << opened
                                       << ".tmp " << opened << "\n";
    // Not executable yet, it is no way to open the page: the exec would fail.
    fs::permissions(opener / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    {
        const SearchPath path(empty.string() + ":" + opener.string());
        std::string reason;
        EXPECT_FALSE(zq::platform::openUrl(url, reason));
        EXPECT_NE(reason.find("xdg-open"), std::string::npos) << reason;
    }
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    {
        const SearchPath path(empty.string() + ":" + opener.string() + ":/bin:/usr/bin");
        std::string reason;
        EXPECT_TRUE(zq::platform::openUrl(url, reason)) << reason;
    }
    // The opener runs on its own; it has the address once its file is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(opened) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(zq::test::readText(opened), url + "\n");
}

} // namespace
