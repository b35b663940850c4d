// Screenshot names from a fixed time, the folder rule, and the written file: decodable, replaced within
// one second, never left half-written, failures logged.
#include "app/core/Screenshot.hpp"

#include "app/core/WorkerPool.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Takes the year and month as people write them and turns them into what std::tm holds: years
// since 1900 and months from 0, so 2024 and 3 become 124 and 2. The weekday, day of the year and
// daylight flag stay zero, and no mktime runs, so the machine's time zone plays no part.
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

// Empties the folder on each call, so a picture left by an earlier run cannot satisfy an existence
// check. Each test passes its own name, otherwise one would wipe the files of another.
fs::path scratch(const char* name)
{
    const fs::path folder = fs::path(ZQ_TEST_OUTPUT_DIR) / "screenshot" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty vector rather than an error; the callers notice it
// when the decoder returns no pixels.
std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Subfolders are listed as well as files, which the failed-rename case relies on.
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
        // The old function and its data must be fetched before the next call replaces them, since
        // the destructor puts them back.
        SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
        SDL_LogSetOutputFunction(
            [](void* self, int, SDL_LogPriority priority, const char* message)
            {
                // SDL's priorities rise with severity, so this keeps errors and critical messages.
                // Lower ones are dropped, not passed on to the previous function.
                if (priority >= SDL_LOG_PRIORITY_ERROR)
                {
                    static_cast<LogCapture*>(self)->errors.emplace_back(message);
                }
            },
            this);
    }
    ~LogCapture() { SDL_LogSetOutputFunction(mPrevious, mPreviousData); }
    // SDL holds this object's address as the callback's data, so a copy would not receive
    // messages, and its destructor would end the capture early.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Has no lock of its own: the tests read it once the save has returned or its report has been
    // taken.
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
        const char* notice;
        const char* file;
    };
    // The first case needs a leading zero in every field but the year, the second sits at the last
    // second of a year, the third at midnight. The notice name carries neither year nor seconds.
    const Case cases[] = {
        {makeTime(2024, 3, 7, 9, 5, 2), "Screen(03_07-09_05)-0000.jpg", "[2024-03-07]09-05-02.jpg"},
        {makeTime(1999, 12, 31, 23, 59, 59), "Screen(12_31-23_59)-0000.jpg", "[1999-12-31]23-59-59.jpg"},
        {makeTime(2031, 1, 1, 0, 0, 0), "Screen(01_01-00_00)-0000.jpg", "[2031-01-01]00-00-00.jpg"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::screenshotNoticeName(c.time), c.notice);
        EXPECT_EQ(zq::screenshotFileName(c.time), c.file);
    }
}

TEST(ScreenshotTest, folderComesFromTheClientInformation)
{
    // An empty name means the settings folder itself, a relative one goes below it with
    // backslashes read as separators, and an absolute one replaces it.
    const fs::path settings = "/home/player/.local/share/game";
    EXPECT_EQ(zq::screenshotFolder(settings, ""), settings);
    EXPECT_EQ(zq::screenshotFolder(settings, "ScreenShots"), settings / "ScreenShots");
    EXPECT_EQ(zq::screenshotFolder(settings, "Pictures\\Game\\Shots"), settings / "Pictures/Game/Shots");
    EXPECT_EQ(zq::screenshotFolder(settings, "/var/tmp/shots"), fs::path("/var/tmp/shots"));
}

TEST(ScreenshotTest, savedPictureLandsInTheFolderAndReplacesTheSameSecond)
{
    const fs::path folder = scratch("save") / "Pictures" / "Shots"; // created by the save
    const std::tm when = makeTime(2024, 3, 7, 9, 5, 2);

    // 4 x 2 pixels of three bytes each; the loop raises the first byte of every pixel.
    std::vector<std::uint8_t> first(4 * 2 * 3, 0);
    for (std::size_t i = 0; i < first.size(); i += 3)
    {
        first[i] = 250;
    }
    ASSERT_TRUE(zq::saveScreenshot(folder, 4, 2, first, when).saved);
    const fs::path file = folder / "[2024-03-07]09-05-02.jpg";
    ASSERT_TRUE(fs::exists(file));

    // A second picture in the same second replaces the first.
    std::vector<std::uint8_t> second(6 * 5 * 3, 200);
    // The size differs from the first picture's, so the decoded 6 x 5 proves which of the two the
    // file holds.
    ASSERT_TRUE(zq::saveScreenshot(folder, 6, 5, second, when).saved);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"[2024-03-07]09-05-02.jpg"}) << "no temporary left";

    const std::vector<std::uint8_t> bytes = readFile(file);
    int width = 0;
    int height = 0;
    int components = 0;
    // The last argument asks for three channels whatever the file stores, so pixels[0] is the
    // first byte of a three-byte pixel.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 5);
    // JPEG is lossy, so even an evenly coloured picture may come back slightly off 200.
    EXPECT_NEAR(pixels[0], 200, 2);
    stbi_image_free(pixels);
}

TEST(ScreenshotTest, failuresAreLoggedAndLeaveNoFile)
{
    const fs::path root = scratch("fail");
    const std::tm when = makeTime(2024, 3, 7, 9, 5, 2);
    const std::vector<std::uint8_t> pixels(3, 128);

    // The folder cannot be made: a file stands where it should be.
    std::ofstream(root / "blocked") << "x";
    {
        // Each case has its own capture in its own block, so the error count covers just that one
        // save.
        LogCapture log;
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "blocked" / "shots", 1, 1, pixels, when);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "the folder cannot be written");
        // Fatal on purpose, because the next check reads errors[0].
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("[2024-03-07]09-05-02.jpg not saved: the folder cannot be written"),
                  std::string::npos)
            << log.errors[0];
    }
    // An older picture of that name survives a failed write: the target is a folder that rename cannot
    // replace, and the temporary file is removed again.
    fs::create_directories(root / "shots" / "[2024-03-07]09-05-02.jpg");
    {
        LogCapture log;
        const zq::ScreenshotOutcome outcome = zq::saveScreenshot(root / "shots", 1, 1, pixels, when);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.reason, "writing the file failed");
        EXPECT_EQ(log.errors.size(), 1u);
        // The one name left is the folder made above, so the temporary file is gone.
        EXPECT_EQ(listFolder(root / "shots"), std::vector<std::string>{"[2024-03-07]09-05-02.jpg"});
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
// pictures were taken, each only once its file is complete (or its failure known).
TEST(ScreenshotTest, theWriterSavesOnAWorkerAndReportsInTheOrderTaken)
{
    const fs::path root = scratch("writer");
    std::ofstream(root / "blocked") << "x";
    // With one worker, a single waiting task is enough to hold back every picture posted after it.
    zq::WorkerPool pool(1);
    zq::ScreenshotWriter writer(pool);
    // With nothing handed over, both calls return at once; waiting on an empty writer must not
    // block.
    EXPECT_FALSE(writer.takeFinished().has_value());
    EXPECT_FALSE(writer.waitForOldest());

    // The only worker is busy: the pictures handed over wait, and nothing is reported yet.
    std::promise<void> release;
    // A shared future can be copied into the task, which a plain one cannot.
    const std::shared_future<void> released = release.get_future().share();
    pool.post([released] { released.wait(); });
    LogCapture log;
    // The failing picture goes first, to show that a failure keeps its place in the order and does
    // not hold up the next one. The buffers are width x height x 3 bytes: 12 here and 90 below.
    writer.save(zq::Image{2, 2, std::vector<std::uint8_t>(12, 90)}, root / "blocked" / "shots",
                makeTime(2024, 3, 7, 9, 5, 2), "first");
    writer.save(zq::Image{6, 5, std::vector<std::uint8_t>(90, 200)}, root / "shots", makeTime(2024, 3, 7, 9, 5, 3),
                "second");
    // These checks hold only while the worker is blocked. They are not fatal, so the release below
    // is reached even when one fails.
    EXPECT_FALSE(writer.takeFinished().has_value());
    EXPECT_FALSE(fs::exists(root / "shots"));
    release.set_value();

    // Waits until the oldest report is ready but leaves it in place; takeFinished then removes it.
    ASSERT_TRUE(writer.waitForOldest());
    const std::optional<zq::ScreenshotReport> first = writer.takeFinished();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->noticeName, "first");
    EXPECT_FALSE(first->outcome.saved);
    EXPECT_EQ(first->outcome.reason, "the folder cannot be written");

    ASSERT_TRUE(writer.waitForOldest());
    const std::optional<zq::ScreenshotReport> second = writer.takeFinished();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->noticeName, "second");
    EXPECT_TRUE(second->outcome.saved);
    const std::vector<std::uint8_t> file = readFile(root / "shots" / "[2024-03-07]09-05-03.jpg");
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 5);
    stbi_image_free(pixels);
    // Just the blocked picture logs an error; the successful one adds none.
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_FALSE(writer.takeFinished().has_value());
}

} // namespace
