// Screenshot names from a fixed time, the folder rule, and the written file: decodable, kept beside an older one
// of the same second, never left half-written, failures logged.
#include "core/Screenshot.hpp"

#include "core/Constants.hpp"
#include "core/WorkerPool.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/TestFolders.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::tm makeTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

fs::path scratch(const char* name)
{
    const fs::path folder = zq::test::outputFolder() / "screenshot" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> listFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Collects what the code under test sends to SDL's log.
class LogCapture
{
public:
    LogCapture()
    {
        SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
        SDL_LogSetOutputFunction(
            [](void* self, int, SDL_LogPriority priority, const char* message)
            {
                if (priority >= SDL_LOG_PRIORITY_ERROR)
                {
                    static_cast<LogCapture*>(self)->errors.emplace_back(message);
                }
            },
            this);
    }
    ~LogCapture() { SDL_LogSetOutputFunction(mPrevious, mPreviousData); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> errors;

private:
    SDL_LogOutputFunction mPrevious = nullptr;
    void* mPreviousData = nullptr;
};

TEST(ScreenshotTest, namesFromAFixedTime)
{
    struct Case
    {
        std::tm time;
        const char* file;
    };
    const Case cases[] = {
        {makeTime(2024, 3, 7, 9, 5, 2), "[2024-03-07]09-05-02.jpg"},
        {makeTime(1999, 12, 31, 23, 59, 59), "[1999-12-31]23-59-59.jpg"},
        {makeTime(2031, 1, 1, 0, 0, 0), "[2031-01-01]00-00-00.jpg"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::screenshotFileName(c.time), c.file);
    }
    // Later pictures of one second.
    EXPECT_EQ(zq::screenshotFileName(makeTime(2024, 3, 7, 9, 5, 2), 1), "[2024-03-07]09-05-02_2.jpg");
    EXPECT_EQ(zq::screenshotFileName(makeTime(2024, 3, 7, 9, 5, 2), 10), "[2024-03-07]09-05-02_11.jpg");
}

TEST(ScreenshotTest, folderComesFromTheClientInformation)
{
    const fs::path settings = "/home/player/.local/share/game";
    EXPECT_EQ(zq::screenshotFolder(settings, ""), settings);
    EXPECT_EQ(zq::screenshotFolder(settings, "ScreenShots"), settings / "ScreenShots");
    EXPECT_EQ(zq::screenshotFolder(settings, "Pictures\\Game\\Shots"), settings / "Pictures/Game/Shots");
    EXPECT_EQ(zq::screenshotFolder(settings, "/var/tmp/shots"), fs::path("/var/tmp/shots"));
}

// The size and first red byte of a written picture.
struct DecodedShot
{
    int width = 0;
    int height = 0;
    int red = -1;
};

DecodedShot decode(const fs::path& file)
{
    const std::vector<std::uint8_t> bytes = readFile(file);
    DecodedShot picture;
    int components = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &picture.width,
                                            &picture.height, &components, 3);
    if (pixels != nullptr)
    {
        picture.red = pixels[0];
        stbi_image_free(pixels);
    }
    return picture;
}

TEST(ScreenshotTest, picturesOfOneSecondAreAllKeptUnderTheNamesTheyReport)
{
    const fs::path folder = scratch("save") / "Pictures" / "Shots"; // created by the save
    const std::tm when = makeTime(2024, 3, 7, 9, 5, 2);

    // Three pictures in one second, told apart by their size and colour; each lands beside the ones before.
    const DecodedShot shots[] = {{4, 2, 250}, {6, 5, 200}, {3, 3, 100}};
    const std::vector<std::string> names = {"[2024-03-07]09-05-02.jpg", "[2024-03-07]09-05-02_2.jpg",
                                            "[2024-03-07]09-05-02_3.jpg"};
    for (std::size_t i = 0; i < std::size(shots); ++i)
    {
        const std::vector<std::uint8_t> rgb(static_cast<std::size_t>(shots[i].width * shots[i].height * 3),
                                            static_cast<std::uint8_t>(shots[i].red));
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(folder, shots[i].width, shots[i].height, rgb, when);
        ASSERT_TRUE(outcome.saved) << outcome.reason;
        EXPECT_EQ(outcome.fileName, names[i]);
    }
    EXPECT_EQ(listFolder(folder), names) << "no temporary left";
    for (std::size_t i = 0; i < std::size(shots); ++i)
    {
        const DecodedShot found = decode(folder / names[i]);
        EXPECT_EQ(found.width, shots[i].width) << names[i];
        EXPECT_EQ(found.height, shots[i].height) << names[i];
        EXPECT_NEAR(found.red, shots[i].red, 2) << names[i];
    }
}

TEST(ScreenshotTest, failuresAreLoggedAndLeaveNoFile)
{
    const fs::path root = scratch("fail");
    const std::tm when = makeTime(2024, 3, 7, 9, 5, 2);
    const std::vector<std::uint8_t> pixels(3, 128);

    // The folder cannot be made: a file stands where it should be.
    std::ofstream(root / "blocked") << "x";
    {
        LogCapture log;
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "blocked" / "shots", 1, 1, pixels, when);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "the folder refuses new files (not a directory)");
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(
            log.errors[0].find("[2024-03-07]09-05-02.jpg not saved: the folder refuses new files (not a directory)"),
            std::string::npos)
            << log.errors[0];
    }
    // The disk takes no more bytes: the system's reason is said, and no broken picture or temporary file is left.
    {
        LogCapture log;
        zq::test::FileSizeLimit full(16);
        ASSERT_TRUE(full.inForce());
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "full", 1, 1, pixels, when);
        ASSERT_TRUE(full.lift());
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "file too large");
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("not saved: file too large"), std::string::npos) << log.errors[0];
        EXPECT_TRUE(listFolder(root / "full").empty());
    }
    // Every name of that second is taken (here by folders): nothing is replaced, the picture is not saved, and
    // the temporary file is removed again.
    std::vector<std::string> taken;
    for (int copy = 0; copy < zq::constants::kScreenshotsPerSecond; ++copy)
    {
        taken.push_back(zq::screenshotFileName(when, copy));
        fs::create_directories(root / "shots" / taken.back());
    }
    std::sort(taken.begin(), taken.end());
    {
        LogCapture log;
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "shots", 1, 1, pixels, when);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "every name of that second is taken");
        EXPECT_EQ(outcome.fileName, "[2024-03-07]09-05-02.jpg");
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(listFolder(root / "shots"), taken);
    }
    // One name free again: the picture takes it.
    fs::remove(root / "shots" / "[2024-03-07]09-05-02_57.jpg");
    {
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "shots", 1, 1, pixels, when);
        EXPECT_TRUE(outcome.saved) << outcome.reason;
        EXPECT_EQ(outcome.fileName, "[2024-03-07]09-05-02_57.jpg");
        EXPECT_TRUE(fs::is_regular_file(root / "shots" / "[2024-03-07]09-05-02_57.jpg"));
    }
    // A capture of invalid size writes nothing.
    {
        LogCapture log;
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "empty", 0, 0, {}, when);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "the captured frame is 0x0");
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_FALSE(fs::exists(root / "empty" / "[2024-03-07]09-05-02.jpg"));
    }
}

// The writer hands pictures to the worker pool: the frame never waits, and the reports come in the order the
// pictures were taken, each only once its file is complete (or its failure known), naming the file written. A
// capture that came back empty is told as a failed write is.
TEST(ScreenshotTest, theWriterSavesOnAWorkerAndReportsInTheOrderTaken)
{
    const fs::path root = scratch("writer");
    std::ofstream(root / "blocked") << "x";
    zq::WorkerPool pool(1);
    zq::ScreenshotWriter writer(pool);
    EXPECT_FALSE(writer.takeFinished().has_value());
    EXPECT_FALSE(writer.waitForOldest());

    // The only worker is busy: the pictures handed over wait, and nothing is reported yet.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    pool.post([released] { released.wait(); });
    LogCapture log;
    writer.save(zq::Image{2, 2, std::vector<std::uint8_t>(12, 90)}, root / "blocked" / "shots",
                makeTime(2024, 3, 7, 9, 5, 2));
    // A capture that came back empty (the driver failed the read-back): its report is ready, but waits its turn.
    writer.save(std::nullopt, root / "shots", makeTime(2024, 3, 7, 9, 5, 3));
    writer.save(zq::Image{6, 5, std::vector<std::uint8_t>(90, 200)}, root / "shots", makeTime(2024, 3, 7, 9, 5, 3));
    writer.save(zq::Image{3, 4, std::vector<std::uint8_t>(36, 40)}, root / "shots", makeTime(2024, 3, 7, 9, 5, 3));
    EXPECT_FALSE(writer.takeFinished().has_value());
    EXPECT_FALSE(fs::exists(root / "shots"));
    release.set_value();

    ASSERT_TRUE(writer.waitForOldest());
    const std::optional<zq::ScreenshotOutcome> first = writer.takeFinished();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->fileName, "[2024-03-07]09-05-02.jpg") << "the name it was meant for";
    EXPECT_FALSE(first->saved);
    EXPECT_EQ(first->reason, "the folder refuses new files (not a directory)");
    const std::optional<zq::ScreenshotOutcome> unread = writer.takeFinished();
    ASSERT_TRUE(unread.has_value());
    EXPECT_FALSE(unread->saved);
    EXPECT_EQ(unread->fileName, "[2024-03-07]09-05-03.jpg");
    EXPECT_EQ(unread->reason, zq::ScreenshotWriter::kFrameNotRead);

    // The two pictures of one second: the second is told under its own name, and both files are there.
    for (const auto& [name, width, height] :
         {std::tuple{"[2024-03-07]09-05-03.jpg", 6, 5}, std::tuple{"[2024-03-07]09-05-03_2.jpg", 3, 4}})
    {
        ASSERT_TRUE(writer.waitForOldest());
        const std::optional<zq::ScreenshotOutcome> next = writer.takeFinished();
        ASSERT_TRUE(next.has_value());
        EXPECT_TRUE(next->saved);
        EXPECT_EQ(next->fileName, name);
        const DecodedShot found = decode(root / "shots" / name);
        EXPECT_EQ(found.width, width) << name;
        EXPECT_EQ(found.height, height) << name;
    }
    EXPECT_EQ(log.errors.size(), 2u) << "both pictures not saved are logged";
    EXPECT_FALSE(writer.takeFinished().has_value());
}

} // namespace
