// The data-folder index: normalised lookups, case twins, whole-file reads and vanished files; reads as the
// checkpoints where a load gives way to a quit; the report of missing files.
#include "core/DataFolder.hpp"

#include "core/QuitWatch.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = zq::test::outputFolder() / "DataFolderTest" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
    }

    void write(const std::string& relative, const std::string& content)
    {
        const fs::path path = mRoot / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string asText(const std::vector<std::uint8_t>& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    fs::path mRoot;
};

TEST(Fnv1aHashTest, matchesTheReferenceValues)
{
    const zq::Fnv1aHash hash;
    EXPECT_EQ(hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hash("foobar"), 0x85944171f73967e8ull);
}

TEST(NormalizeDataPathTest, lowersAsciiAndTurnsBackslashesOnly)
{
    EXPECT_EQ(zq::normalizeDataPath("LOCAL\\ITEM.BMD"), "local/item.bmd");
    EXPECT_EQ(zq::normalizeDataPath("/Local/./X"), "/local/./x");
    EXPECT_EQ(zq::normalizeDataPath("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

TEST_F(DataFolderTest, findsFilesWhateverTheCaseAndSlashOfTheRequest)
{
    write("Local/item.bmd", "items");
    write("World1/EncTerrain1.map", "map");
    write("\xC3\x89t\xC3\xA9/A.txt", "accent");
    const zq::DataFolder folder(mRoot);
    EXPECT_EQ(folder.fileCount(), 3u);

    struct Case
    {
        const char* request;
        bool found;
    };
    const Case cases[] = {
        {"LOCAL\\ITEM.BMD", true},
        {"Local/item.bmd", true},
        {"world1\\encterrain1.MAP", true},
        {"/Local/item.bmd", false},
        {"./Local/item.bmd", false},
        {"Local/./item.bmd", false},
        {"Local", false},
        {"\xC3\x89t\xC3\xA9/a.txt", true},
        {"\xC3\xA9t\xC3\xA9/a.txt", false}, // no case folding beyond A-Z
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(folder.contains(c.request), c.found) << c.request;
        EXPECT_EQ(folder.read(c.request).has_value(), c.found) << c.request;
    }
    EXPECT_EQ(asText(*folder.read("LOCAL\\ITEM.BMD")), "items");
}

TEST_F(DataFolderTest, ofTwoCaseTwinsTheFirstInSortedOrderWins)
{
    // Sorted byte order puts upper case first, and a folder is entered where its name is met.
    write("local/item.bmd", "lower folder");
    write("Local/item.bmd", "upper folder, lower file");
    write("Local/Item.bmd", "upper folder, upper file");
    const zq::DataFolder folder(mRoot);
    EXPECT_EQ(folder.fileCount(), 1u);
    EXPECT_EQ(asText(*folder.read("local/item.bmd")), "upper folder, upper file");
}

TEST_F(DataFolderTest, emptyFilesAreEngagedAndVanishedFilesReadEmpty)
{
    write("Empty.bmd", "");
    write("Gone.bmd", "soon gone");
    const zq::DataFolder folder(mRoot);
    const auto empty = folder.read("empty.bmd");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    fs::remove(mRoot / "Gone.bmd");
    EXPECT_TRUE(folder.contains("gone.bmd"));
    EXPECT_FALSE(folder.read("gone.bmd").has_value());

    write("Later.bmd", "added after the scan");
    EXPECT_FALSE(folder.contains("later.bmd"));
}

TEST_F(DataFolderTest, missingRootGivesAnEmptyIndex)
{
    const zq::DataFolder folder(mRoot / "absent");
    EXPECT_EQ(folder.fileCount(), 0u);
    EXPECT_FALSE(folder.read("anything").has_value());
}

TEST_F(DataFolderTest, directoryLinksAreNotEntered)
{
    write("Real/a.bmd", "a");
    fs::create_directory_symlink(mRoot / "Real", mRoot / "Linked");
    fs::create_symlink(mRoot / "Real" / "a.bmd", mRoot / "b.bmd");
    const zq::DataFolder folder(mRoot);
    EXPECT_TRUE(folder.contains("real/a.bmd"));
    EXPECT_FALSE(folder.contains("linked/a.bmd"));
    EXPECT_TRUE(folder.contains("b.bmd")) << "a link to a regular file is a file";
}

// A load reads its files one after another: each read looks (at most once per interval) whether a quit waits,
// and the first that finds one ends the load. Only the watch's own thread gives way, and only once: what the end
// reads goes on.
TEST_F(DataFolderTest, aReadGivesWayOnceToAQuitFoundByTheWatchOfItsThread)
{
    write("Map.att", "cells");
    const zq::DataFolder folder(mRoot);
    EXPECT_TRUE(folder.read("map.att").has_value()) << "without a watch nothing looks";

    bool quit = false;
    int looks = 0;
    const auto waiting = [&]
    {
        ++looks;
        return quit;
    };
    {
        zq::QuitWatch watch(waiting, std::chrono::milliseconds(0));
        EXPECT_TRUE(folder.read("map.att").has_value());
        EXPECT_EQ(looks, 1);
        quit = true;
        std::thread([&] { EXPECT_TRUE(folder.read("map.att").has_value()) << "another thread loads on"; }).join();
        EXPECT_EQ(looks, 1);
        EXPECT_THROW(folder.read("map.att"), zq::QuitDuringLoad);
        EXPECT_TRUE(folder.read("map.att").has_value()) << "once given way, the end reads on";
        EXPECT_EQ(looks, 2);
    }
    {
        // Each look takes in the system's events: within an interval the reads do not look again.
        quit = false;
        looks = 0;
        zq::QuitWatch watch(waiting, std::chrono::hours(1));
        EXPECT_TRUE(folder.read("map.att").has_value());
        quit = true;
        EXPECT_TRUE(folder.read("map.att").has_value());
        EXPECT_EQ(looks, 1);
    }
}

} // namespace

// The caches report a file the Data folder lacks: once per normalised path, as it was asked (with '/'), and no
// more than 1024 paths in all, so that names a server sends cannot flood the log.
TEST(MissingDataFileTest, eachPathIsSaidOnceAndTheListIsBounded)
{
    zq::test::LogCapture log;
    zq::reportMissingDataFile("Effect\\Fire01.OZJ");
    zq::reportMissingDataFile("effect/fire01.ozj");
    zq::reportMissingDataFile("Monster/Monster32.bmd");
    zq::reportMissingDataFile("Effect/Fire01.OZJ");
    EXPECT_EQ(log.linesWith({"is missing"}), (std::vector<std::string>{"Data file Effect/Fire01.OZJ is missing",
                                                                       "Data file Monster/Monster32.bmd is missing"}));

    for (int i = 0; i < 1100; ++i)
    {
        zq::reportMissingDataFile("Item/Flood" + std::to_string(i) + ".bmd");
    }
    EXPECT_EQ(log.linesWith({"is missing"}).size(), 1024u);
    EXPECT_EQ(log.linesWith({"Item/Flood1021.bmd"}).size(), 1u);
    EXPECT_TRUE(log.linesWith({"Item/Flood1022.bmd"}).empty());
}
