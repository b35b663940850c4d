// Safe saving: replacement by rename, kept permissions, links not followed, clean failures; in-place writes.
#include "platform/SaveFile.hpp"

#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using zq::platform::NewFile;
using zq::platform::SaveResult;
using zq::test::readText;
using zq::test::scratchFolder;
using zq::test::writeText;

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(SaveFileTest, savesNewAndReplacesOldFilesLeavingNoTemporary)
{
    const auto dir = scratchFolder();
    const auto path = dir / "Config.ini";
    EXPECT_EQ(zq::platform::saveFile(path.string(), "first version, long\n"), SaveResult::Saved);
    EXPECT_EQ(readText(path), "first version, long\n");

    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(zq::platform::saveFile(path.string(), std::string("a\0b", 3)), SaveResult::Saved);
    EXPECT_EQ(readText(path), std::string("a\0b", 3));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the replaced file keeps its permissions";

    EXPECT_EQ(zq::platform::saveFile(path.string(), ""), SaveResult::Saved);
    EXPECT_EQ(readText(path), "");
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST(SaveFileTest, linksAreReplacedNotFollowed)
{
    const auto dir = scratchFolder();
    writeText(dir / "elsewhere", "precious");
    fs::create_symlink(dir / "elsewhere", dir / "Config.ini");
    EXPECT_EQ(zq::platform::saveFile((dir / "Config.ini").string(), "new"), SaveResult::Saved);
    EXPECT_FALSE(fs::is_symlink(dir / "Config.ini"));
    EXPECT_EQ(readText(dir / "Config.ini"), "new");
    EXPECT_EQ(readText(dir / "elsewhere"), "precious");
}

// A failed save leaves the target as it was and errno telling why, which the log and the player are told.
TEST(SaveFileTest, failuresLeaveTheTargetAsItWas)
{
    const auto dir = scratchFolder();
    SaveResult result = zq::platform::saveFile((dir / "missing" / "Config.ini").string(), "x");
    std::string why = zq::platform::saveErrorText(errno);
    EXPECT_EQ(result, SaveResult::NoTemporary);
    EXPECT_EQ(why, "no such file or directory");

    fs::create_directories(dir / "Config.ini" / "inside");
    result = zq::platform::saveFile((dir / "Config.ini").string(), "x");
    why = zq::platform::saveErrorText(errno);
    EXPECT_EQ(result, SaveResult::Failed);
    EXPECT_EQ(why, "is a directory") << "the rename's reason, not that of the clean-up after it";
    EXPECT_TRUE(fs::is_directory(dir / "Config.ini" / "inside"));
    EXPECT_EQ(entriesIn(dir), 1u) << "the temporary file is removed after a failed rename";
}

// New files take the first free name and never replace a file, also when savers race for the same names.
TEST(SaveFileTest, newFilesTakeTheFirstFreeNameAndReplaceNothing)
{
    const auto dir = scratchFolder();
    const auto nameFor = [&dir](int n) { return (dir / ("shot" + (n > 0 ? "_" + std::to_string(n) : ""))).string(); };
    writeText(dir / "shot", "older");

    const NewFile one = zq::platform::saveNewFile(nameFor, 3, "one");
    EXPECT_EQ(one.result, SaveResult::Saved);
    EXPECT_EQ(one.path, nameFor(1));
    EXPECT_EQ(readText(dir / "shot"), "older");
    EXPECT_EQ(readText(dir / "shot_1"), "one");

    // Eight savers at once over the names still free: each keeps its own file.
    std::vector<NewFile> raced(8);
    {
        std::vector<std::jthread> savers;
        for (std::size_t i = 0; i < raced.size(); ++i)
        {
            savers.emplace_back([&, i]
                                { raced[i] = zq::platform::saveNewFile(nameFor, 10, "saver " + std::to_string(i)); });
        }
    }
    std::set<std::string> paths;
    for (std::size_t i = 0; i < raced.size(); ++i)
    {
        ASSERT_EQ(raced[i].result, SaveResult::Saved) << i;
        EXPECT_EQ(readText(raced[i].path), "saver " + std::to_string(i));
        paths.insert(raced[i].path);
    }
    EXPECT_EQ(paths.size(), raced.size());
    EXPECT_EQ(paths.count(nameFor(9)), 1u) << "names 2 to 9";
    EXPECT_EQ(entriesIn(dir), 10u) << "no temporary left";

    // Every name taken: nothing is saved or left behind.
    const NewFile full = zq::platform::saveNewFile(nameFor, 10, "late");
    EXPECT_EQ(full.result, SaveResult::Failed);
    EXPECT_TRUE(full.namesTaken);
    EXPECT_TRUE(full.path.empty());
    EXPECT_EQ(entriesIn(dir), 10u);

    // The first name's folder is missing: there is no temporary file to save through.
    const auto missing = [&dir](int n) { return (dir / "missing" / ("shot" + std::to_string(n))).string(); };
    const NewFile nowhere = zq::platform::saveNewFile(missing, 10, "x");
    EXPECT_EQ(nowhere.result, SaveResult::NoTemporary);
    EXPECT_FALSE(nowhere.namesTaken);
}

} // namespace

namespace
{

TEST(SaveFileTest, staleTemporariesOfEndedSaversAreRemoved)
{
    const pid_t ended = ::fork();
    if (ended == 0)
    {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Entry
    {
        std::string name;
        bool keptForFile;   // after removeStaleTemporaries of state.json
        bool keptForFolder; // after removeStaleTemporariesIn of the folder
    };
    const Entry entries[] = {
        {"state.json.tmp-" + dead + "-0", false, false}, // its saver was killed: removed
        {"state.json.tmp-" + dead + "-7", false, false}, //
        {"state.json.tmp-" + alive + "-0", true, true},  // its saver may still write it
        {"state.json.tmp-" + self + "-0", true, true},   // this process's own
        {"state.json.tmp-x" + dead + "-0", true, true},  // not a saver's name
        {"other.json.tmp-" + dead + "-0", true, false},  // another file's
        {".tmp-" + dead + "-0", true, true},             // no file's
        {"state.json", true, true},
    };
    const auto dir = scratchFolder();
    for (const bool wholeFolder : {false, true})
    {
        const auto folder = dir / (wholeFolder ? "folder" : "file");
        fs::create_directories(folder);
        for (const Entry& entry : entries)
        {
            writeText(folder / entry.name, "x");
        }
        if (wholeFolder)
        {
            zq::platform::removeStaleTemporariesIn(folder.string());
        }
        else
        {
            zq::platform::removeStaleTemporaries((folder / "state.json").string());
        }
        for (const Entry& entry : entries)
        {
            EXPECT_EQ(fs::exists(folder / entry.name), wholeFolder ? entry.keptForFolder : entry.keptForFile)
                << entry.name << (wholeFolder ? " (whole folder)" : "");
        }
    }
}

} // namespace
