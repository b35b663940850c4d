// Config.ini: the defaults file, clamps, the legacy key, unknown keys, saving, and hostile files.
#include "core/Settings.hpp"

#include "core/AppPaths.hpp"
#include "core/IniFile.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>

namespace
{

using zq::IniFile;
using zq::Settings;
using zq::test::readText;
using zq::test::scratchFolder;
using zq::test::writeText;

// The exact bytes expected of a file written from default settings. Sections are parted by one
// blank line and the text ends in a single newline. Three checks compare against it whole, so a
// changed default, a new key or another key order in the writer must be carried over here.
const std::string kDefaultsFile = "[Window]\nFullscreen=0\nBorderless=0\nWidth=1280\nHeight=720\n\n"
                                  "[Graphics]\nVSync=1\nFrameRate=0\nShowFPS=0\n\n"
                                  "[Sound]\nSoundVolume=80\nMusicVolume=60\n\n"
                                  "[Font]\nFontName=Verdana\nFontHeight=13\nFontBold=0\nFontItalic=0\n\n"
                                  "[Antilag]\nDeleteWings=0\nDeleteShadows=0\nDeleteObjects=0\nDeleteFloor=0\n"
                                  "DeleteSkills=0\nDeleteStaticEffects=0\nDeleteDynamicEffects=0\n"
                                  "DeleteInterface=0\nDeleteHealthBar=0\n\n"
                                  "[MiniMap]\nAlpha=10\nZoomLevel=0\n\n"
                                  "[User]\nAccount=\n\n"
                                  "[Game]\nLanguage=Eng\n";

// Settings read from the text, and the text the start-up rewrite leaves on disk.
std::pair<Settings, std::string> loadFrom(const std::string& text)
{
    // The order write, load, read matters: the second half of the pair is read back only after the
    // load had its chance to rewrite the file.
    const auto path = scratchFolder() / "Config.ini";
    writeText(path, text);
    Settings settings = zq::loadSettings(path.string());
    return {settings, readText(path)};
}

// Both ends of each range are allowed. The checks are EXPECT, not ASSERT, so one bad field does
// not hide the others, and the message carries the value that was out of range. Flags and texts
// have no range and are not looked at.
void expectWithinRanges(const Settings& s)
{
    EXPECT_TRUE(s.window.width >= 640 && s.window.width <= 16384) << s.window.width;
    EXPECT_TRUE(s.window.height >= 480 && s.window.height <= 16384) << s.window.height;
    EXPECT_TRUE(s.frameRate >= 0 && s.frameRate <= 1000) << s.frameRate;
    EXPECT_TRUE(s.soundVolume >= 0 && s.soundVolume <= 100) << s.soundVolume;
    EXPECT_TRUE(s.musicVolume >= 0 && s.musicVolume <= 100) << s.musicVolume;
    EXPECT_TRUE(s.fontHeight >= 8 && s.fontHeight <= 32) << s.fontHeight;
    EXPECT_TRUE(s.miniMapAlpha >= 3 && s.miniMapAlpha <= 10) << s.miniMapAlpha;
    EXPECT_TRUE(s.miniMapZoom >= 0 && s.miniMapZoom <= 6) << s.miniMapZoom;
}

TEST(SettingsTest, missingFileIsCreatedWithTheEightSectionsAndDefaults)
{
    const auto path = scratchFolder() / "Config.ini";
    // The load returns the defaults and creates the file as a side effect, so the file can only be
    // read after this call.
    EXPECT_EQ(zq::loadSettings(path.string()), Settings{});
    EXPECT_EQ(readText(path), kDefaultsFile);

    // Writing default settings into an empty IniFile must give the same bytes, which ties the file
    // made at start to what writeTo produces.
    IniFile ini;
    Settings{}.writeTo(ini);
    EXPECT_EQ(ini.text(), kDefaultsFile);
}

TEST(SettingsTest, everyRangeIsClampedOnLoadAndTheFileHoldsTheClampedValue)
{
    // Exactly one of the two member pointers is set in a row. The window size sits in the nested
    // WindowMode, which a pointer to a member of Settings cannot reach, hence the second pointer.
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
        std::int32_t Settings::*field; // null: the window size
        std::int32_t zq::WindowMode::*windowField;
        std::int32_t expected;
    };
    using W = zq::WindowMode;
    // Each of the eight fields gets one value below its range and one above. Several lie just one
    // step outside (101 gives 100, 7 gives 8), and the two ends of the 32-bit range must count as
    // numbers to be clamped, not as malformed text: Height=2147483647 gives 16384, not the default
    // 720.
    const std::vector<Case> cases{
        {"Window", "Width", "100", nullptr, &W::width, 640},
        {"Window", "Width", "20000", nullptr, &W::width, 16384},
        {"Window", "Height", "-1", nullptr, &W::height, 480},
        {"Window", "Height", "2147483647", nullptr, &W::height, 16384},
        {"Graphics", "FrameRate", "-5", &Settings::frameRate, nullptr, 0},
        {"Graphics", "FrameRate", "5000", &Settings::frameRate, nullptr, 1000},
        {"Sound", "SoundVolume", "250", &Settings::soundVolume, nullptr, 100},
        {"Sound", "SoundVolume", "-1", &Settings::soundVolume, nullptr, 0},
        {"Sound", "MusicVolume", "101", &Settings::musicVolume, nullptr, 100},
        {"Sound", "MusicVolume", "-2147483648", &Settings::musicVolume, nullptr, 0},
        {"Font", "FontHeight", "99", &Settings::fontHeight, nullptr, 32},
        {"Font", "FontHeight", "7", &Settings::fontHeight, nullptr, 8},
        {"MiniMap", "Alpha", "0", &Settings::miniMapAlpha, nullptr, 3},
        {"MiniMap", "Alpha", "11", &Settings::miniMapAlpha, nullptr, 10},
        {"MiniMap", "ZoomLevel", "-3", &Settings::miniMapZoom, nullptr, 0},
        {"MiniMap", "ZoomLevel", "7", &Settings::miniMapZoom, nullptr, 6},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::string(c.key) + "=" + c.value;
        // The text holds a single key, so the other fields take their defaults and
        // expectWithinRanges below covers those as well.
        const auto [settings, file] = loadFrom(std::string("[") + c.section + "]\n" + what + "\n");
        // Using a null member pointer is undefined behaviour, so a row with neither pointer set
        // must not be added.
        const std::int32_t got = c.field ? settings.*c.field : settings.window.*c.windowField;
        EXPECT_EQ(got, c.expected) << what;
        // The fallback -999 is no row's expected value, so a key absent from the rewritten file
        // fails here instead of passing by chance.
        EXPECT_EQ(IniFile::parse(file).getInt(c.section, c.key, -999), c.expected) << what;
        expectWithinRanges(settings);
    }
}

TEST(SettingsTest, typedValuesFallBackToDefaultsWhenMalformed)
{
    const auto [s, file] = loadFrom("[Window]\nWidth = 1024 \nHeight=+900\nFullscreen=yes\n"
                                    "[Graphics]\nVSync=maybe\nShowFPS=On\n"
                                    "[Sound]\nSoundVolume=1024px\n"
                                    "[Antilag]\nDeleteFloor=TRUE\nDeleteHealthBar=1\n"
                                    "[Font]\nFontName=  Tahoma Bold \n");
    EXPECT_EQ(s.window.width, 1024);
    // 900 would be within the range, so 720 can only be the default: a leading plus sign makes the
    // number malformed.
    EXPECT_EQ(s.window.height, 720);
    EXPECT_TRUE(s.window.fullscreen);
    // "maybe" is no known flag word, so the flag keeps its default, which for VSync is on. The
    // words yes, On and TRUE count as true, whatever their case.
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.showFps);
    // A number must fill the whole value. Had the leading 1024 been taken from "1024px", the clamp
    // would have made it 100, not 80.
    EXPECT_EQ(s.soundVolume, 80);
    // The array follows the key order of the [Antilag] section: DeleteFloor is the fourth key,
    // index 3, and DeleteHealthBar the ninth, index 8.
    EXPECT_EQ(s.antilag, (std::array<bool, 9>{false, false, false, true, false, false, false, false, true}));
    // Spaces around a value are cut off, those inside it stay.
    EXPECT_EQ(s.fontName, "Tahoma Bold");
    const IniFile rewritten = IniFile::parse(file);
    // The rewrite stores the value in effect, not the text that was read: "+900" becomes 720 and
    // "yes" becomes 1.
    EXPECT_EQ(rewritten.find("Window", "Height"), "720");
    EXPECT_EQ(rewritten.find("Window", "Fullscreen"), "1");
    EXPECT_EQ(rewritten.find("Graphics", "VSync"), "1");
    EXPECT_EQ(rewritten.find("Antilag", "DeleteFloor"), "1");
}

TEST(SettingsTest, legacyKeysMigrateAndDisappear)
{
    {
        const auto [s, file] = loadFrom("[Graphics]\nMaxFPS=144\nAnimationCurves=1\nAnisotropy=16\n"
                                        "[Game]\nDataPath=C:\\Data\nLanguage=Por\n");
        EXPECT_EQ(s.frameRate, 144);
        EXPECT_EQ(s.language, "Por");
        // The search runs over the whole text, so an obsolete key may not turn up under another
        // section either.
        EXPECT_EQ(file.find("MaxFPS"), std::string::npos);
        EXPECT_EQ(file.find("AnimationCurves"), std::string::npos);
        EXPECT_EQ(file.find("Anisotropy"), std::string::npos);
        EXPECT_EQ(file.find("DataPath"), std::string::npos);
        // The section is matched as one block, which shows the migrated value under its new key,
        // in the writer's order, with nothing left between the keys.
        EXPECT_NE(file.find("[Graphics]\nVSync=1\nFrameRate=144\nShowFPS=0\n"), std::string::npos) << file;
    }
    {
        const auto [s, file] = loadFrom("[Graphics]\nFrameRate=60\nMaxFPS=144\n");
        EXPECT_EQ(s.frameRate, 60) << "FrameRate wins over the legacy key";
    }
    {
        const auto [s, file] = loadFrom("[Graphics]\nMaxFPS=5000\n");
        EXPECT_EQ(s.frameRate, 1000) << "the migrated value is clamped too";
    }
}

TEST(SettingsTest, unknownKeysAndSectionsSurviveRewritesInPlace)
{
    // Section and key names are spelt in other cases than the writer's on purpose: they must match
    // regardless of case. The line before the first header and the comment belong to no section
    // and are expected to vanish.
    const std::string original = "stray=1\n; comment\n[Extra]\nkeep=me\n[graphics]\nCustom=7\nvsync=off\n"
                                 "[WINDOW]\nwidth=800\n";
    const auto [s, first] = loadFrom(original);
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ(s.window.width, 800);
    // The cut falls just before the blank line that precedes [Sound]. Sections and keys already
    // there keep their place and spelling, and missing keys are added at the end of their section:
    // FrameRate and ShowFPS follow vsync, and Height comes last under [WINDOW].
    EXPECT_EQ(first.substr(0, first.find("\n[Sound]")),
              "[Extra]\nkeep=me\n\n[graphics]\nCustom=7\nvsync=0\nFrameRate=0\nShowFPS=0\n\n"
              "[WINDOW]\nwidth=800\nFullscreen=0\nBorderless=0\nHeight=720\n");
    EXPECT_EQ(first.find("comment"), std::string::npos);
    EXPECT_EQ(first.find("stray"), std::string::npos);

    // A second start leaves the file as it is; saving keeps the unknown keys as well.
    const auto path = scratchFolder() / "Config.ini";
    // The file now holds the normalised text and s holds the settings that produced it, so neither
    // the load nor the save has anything to change.
    writeText(path, first);
    zq::loadSettings(path.string());
    EXPECT_EQ(readText(path), first);
    zq::saveSettings(s, path.string());
    EXPECT_EQ(readText(path), first);
}

// A start with a file already in normal form writes nothing: the same file stays (same inode, same time),
// while a file that needs normalising is replaced.
TEST(SettingsTest, aNormalFileIsNotWrittenAgainAtStart)
{
    const auto path = scratchFolder() / "Config.ini";
    zq::loadSettings(path.string());
    const std::string normal = readText(path);
    // Setting the time a full day back makes any write show, even one that follows so quickly that
    // two fresh timestamps could be equal.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old);
    struct stat before
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    zq::loadSettings(path.string());
    struct stat after
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Both checks are needed: a file renamed over the old one has another inode, while a write in
    // place keeps the inode and changes the time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
    EXPECT_EQ(readText(path), normal);

    writeText(path, normal + "; a comment the normal form drops\n");
    zq::loadSettings(path.string());
    EXPECT_EQ(readText(path), normal);
}

TEST(SettingsTest, saveReadsTheFileAgainAndDoesNotClamp)
{
    const auto path = scratchFolder() / "Config.ini";
    Settings s = zq::loadSettings(path.string());
    // Someone else adds a key while the program runs; the exit save must keep it.
    writeText(path, readText(path) + "\n[Later]\nadded=1\n");
    // Both sizes lie outside the load ranges. The save must store 100 and 99999 as they are, and
    // only the next load turns them into 640 and 16384.
    s.window = {true, true, 100, 99999};
    s.account = "player";
    s.antilag[8] = true;
    zq::saveSettings(s, path.string());
    const IniFile saved = IniFile::parse(readText(path));
    EXPECT_EQ(saved.find("Later", "added"), "1");
    EXPECT_EQ(saved.find("Window", "Width"), "100");
    EXPECT_EQ(saved.find("Window", "Height"), "99999");
    EXPECT_EQ(saved.find("Window", "Borderless"), "1");
    EXPECT_EQ(saved.find("User", "Account"), "player");
    EXPECT_EQ(saved.find("Antilag", "DeleteHealthBar"), "1");
    // The next start reads it back, clamped.
    const Settings again = zq::loadSettings(path.string());
    EXPECT_EQ(again.window, (zq::WindowMode{true, true, 640, 16384}));
}

TEST(SettingsTest, hostileFilesLoadWithDefaultsAndClampsAndNormalise)
{
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing file comes
    // out the same on each run.
    std::mt19937 random(1234);
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 8; ++i)
    {
        std::string bytes(4096, '\0');
        for (char& c : bytes)
        {
            c = static_cast<char>(random() & 0xFF);
        }
        files.emplace_back("random bytes " + std::to_string(i), bytes);
    }
    // Random bytes seldom make a header: the same, salted with the section names and '=' signs.
    std::string salted;
    const char* pieces[] = {"[Window]\n", "[Graphics]\n", "Width=", "FrameRate=", "=", "\n", "\r\n", "\0"};
    // Headers and keys arrive whole here, and the random byte after each piece garbles the value
    // or the start of the next line, which gets further into the parser than pure noise.
    for (int i = 0; i < 4000; ++i)
    {
        salted += pieces[random() % 8];
        salted += static_cast<char>(random() & 0xFF);
    }
    files.emplace_back("salted random bytes", salted);

    // As large as a settings file may be (just under 1 MiB); a larger one is no settings file (below).
    std::string huge = "[Window]\n";
    // The keys take 738890 bytes and the long number about 100000 more, some 839 kB in all.
    // Raising the count past the 1 MiB limit would turn this into the unreadable case, where the
    // file is not rewritten at all.
    for (int i = 0; i < 25000; ++i)
    {
        huge += "Key" + std::to_string(i) + "=" + std::string(20, 'x') + "\n";
    }
    huge += "[Sound]\nSoundVolume=" + std::string(100000, '9') + "\n";
    files.emplace_back("huge", huge);
    // This entry must stay last, because the exact checks after the loop fetch it with
    // files.back().
    files.emplace_back("absurd numbers", "[Window]\nWidth=-99999999999\nHeight=00000000000000000000000000600\n"
                                         "[Graphics]\nFrameRate=2147483647\n[Font]\nFontHeight=-2147483648\n"
                                         "[MiniMap]\nAlpha=4294967296\nZoomLevel=--1\n");

    for (const auto& [what, text] : files)
    {
        const auto [s, file] = loadFrom(text);
        expectWithinRanges(s);
        // Whatever came in, the rewritten file reads back as the same settings and is in normal form.
        const IniFile rewritten = IniFile::parse(file);
        EXPECT_EQ(Settings::readFrom(rewritten), s) << what;
        EXPECT_EQ(rewritten.text(), file) << what;
    }
    const auto [absurd, ignored] = loadFrom(files.back().second);
    // A number too large for 32 bits is malformed and gives the default, not the nearest limit:
    // Width is 1280, not 640. Likewise Alpha=4294967296 gives 10; cut to 32 bits it would be 0 and
    // be clamped to 3. FrameRate and FontHeight still fit, so they are clamped, and leading zeros
    // do no harm to Height.
    EXPECT_EQ(absurd.window.width, 1280);
    EXPECT_EQ(absurd.window.height, 600);
    EXPECT_EQ(absurd.frameRate, 1000);
    EXPECT_EQ(absurd.fontHeight, 8);
    EXPECT_EQ(absurd.miniMapAlpha, 10);
    EXPECT_EQ(absurd.miniMapZoom, 0);
}

TEST(SettingsTest, aFolderThatRefusesNewFilesIsNoSettingsFolderAndIsNeverWrittenInPlace)
{
    // Writing in place could be cut short between the write and the cut to length, leaving new text with the
    // old tail: such a folder is no settings folder, and a save there leaves the file whole.
    const auto dir = scratchFolder();
    const auto path = dir / "Config.ini";
    const std::string text = "[Extra]\nkeep=1\n[Window]\nWidth=800\n";
    // The file is made writable for everybody below and only the folder refuses new entries. A
    // write in place would therefore succeed, so unchanged text shows that the save did not resort
    // to one.
    writeText(path, text);
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    Settings s;
    s.window.width = 1600;
    // Permission bits do not hold root back, so the save has to run without root rights. An empty
    // result means that the rights could not be dropped, while false means that the folder was
    // wrongly accepted.
    const auto refused = zq::test::runUnprivileged(
        [&]
        {
            zq::saveSettings(s, path.string());
            return !zq::canWriteSettings(dir.string() + "/");
        });
    ::chmod(dir.c_str(), 0755);
    // The folder's rights are restored before this point, so leaving the test early does not leave
    // a folder behind that cannot be emptied.
    if (!refused)
    {
        GTEST_SKIP() << "cannot drop root rights here, so the folder cannot refuse a file";
    }
    EXPECT_TRUE(*refused);
    EXPECT_EQ(readText(path), text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

// A Config.ini that is there but cannot be read as one: the run gets the defaults, the file stays exactly
// as it is (neither the start nor a save writes it), it is said once on standard error, nothing throws and
// nothing waits.
TEST(SettingsTest, anUnreadableFileRunsOnDefaultsAndIsLeftAsItIs)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool unprivileged = false; // permission bits bind only an unprivileged process
    };
    // Each entry fails in its own way. Memory at address 0 is not mapped, so that link opens but
    // does not read; opening a pipe blocks until a writer comes; an endless device reports no
    // useful size, so the limit must hold while reading. The two text files name an account, so
    // settings taken from them would differ from the defaults.
    const Case cases[] = {
        {"read error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "x"); }},
        {"over 1 MiB", [](const fs::path& p) { writeText(p, "[User]\nAccount=me\n" + std::string(1048576, '#')); }},
        {"no read permission",
         [](const fs::path& p)
         {
             writeText(p, "[User]\nAccount=me\n");
             ::chmod(p.c_str(), 0200);
         },
         true},
    };
    for (const Case& c : cases)
    {
        // Each case has a folder of its own, so the count at the end of the loop sees only what
        // this case left there.
        const auto dir = scratchFolder() / c.name;
        fs::create_directories(dir);
        const auto path = dir / "Config.ini";
        c.make(path);
        // symlink_status does not follow links, so a link replaced by a regular file shows up as a
        // changed type.
        const auto before = fs::symlink_status(path).type();
        // Only a regular file is read: reading the pipe could block and the endless device would
        // never finish.
        const std::string beforeText = fs::is_regular_file(fs::symlink_status(path)) ? readText(path) : "";
        Settings changed;
        // The settings to save differ from the defaults, so the save cannot be refused merely for
        // having nothing to change.
        changed.account = "someone";
        // Everything is folded into one bool because the check may run through runUnprivileged,
        // which hands back just that. The capture of standard error starts before the load, and a
        // find that returns 0 means the text begins with the given words.
        const auto check = [&]
        {
            testing::internal::CaptureStderr();
            bool kept = false;
            const Settings loaded = zq::loadSettings(path.string(), &kept);
            const zq::SettingsSaveOutcome saved = zq::saveSettings(changed, path.string());
            const std::string said = testing::internal::GetCapturedStderr();
            return loaded == Settings() && kept && said.find("Cannot read " + path.string()) == 0 && !saved.saved &&
                   saved.reason.find("the file cannot be read (") == 0;
        };
        // A load that hangs on the pipe is freed by opening its other end, so the failure shows, not a hang.
        auto result =
            std::async(std::launch::async, [&]
                       { return c.unprivileged ? zq::test::runUnprivileged(check) : std::optional<bool>(check()); });
        // The future from std::async waits for its task even when destroyed, so a blocked load
        // cannot simply be abandoned. Opening the pipe for writing must come before get(), or the
        // test itself would hang.
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        {
            std::ofstream unblock(path);
            ADD_FAILURE() << c.name << ": the load waited";
        }
        const std::optional<bool> ok = result.get();
        if (!ok)
        {
            continue; // cannot drop root rights here, so the permission bits bind nobody
        }
        EXPECT_TRUE(*ok) << c.name;
        EXPECT_EQ(fs::symlink_status(path).type(), before) << c.name;
        // The text is empty for the links, the pipe and the folder; for those the type check above
        // has to do.
        if (!beforeText.empty())
        {
            EXPECT_EQ(readText(path), beforeText) << c.name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << c.name << ": nothing written beside it";
    }
}

// A Config.ini that is a link to the user's own file is saved through the link; a link to a file of anyone
// else is replaced by the user's own file, the other file untouched.
TEST(SettingsTest, aLinkedFileIsSavedThroughTheLinkWhenTheUserOwnsItsTarget)
{
    namespace fs = std::filesystem;
    const auto dir = scratchFolder();
    fs::create_directories(dir / "synced");
    const auto target = dir / "synced" / "my-settings.ini";
    writeText(target, "[User]\nAccount=me\n[Extra]\nkeep=1\n");
    const auto path = dir / "Config.ini";
    fs::create_symlink(target, path);

    const Settings loaded = zq::loadSettings(path.string());
    EXPECT_EQ(loaded.account, "me");
    // The target lacks most sections, so the load has already rewritten it, and this is the first
    // point where the link could have been lost. It is an ASSERT because the rest of the test
    // relies on the link.
    ASSERT_TRUE(fs::is_symlink(path));
    Settings changed = loaded;
    changed.account = "me too";
    zq::saveSettings(changed, path.string());
    EXPECT_TRUE(fs::is_symlink(path));
    // The target is read by its own path: new values there, with the link still in place, show
    // that the save went through it.
    const IniFile saved = IniFile::parse(readText(target));
    EXPECT_EQ(saved.find("User", "Account"), "me too");
    EXPECT_EQ(saved.find("Extra", "keep"), "1");
    EXPECT_EQ(saved.find("Window", "Width"), "1280");

    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "a file of another user needs root to make";
    }
    // The test runs as root from here on, so any other owner makes this somebody else's file.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    const std::string theirs = readText(target);
    zq::saveSettings(changed, path.string());
    // This check tells the two outcomes apart: the target already holds the same account, so
    // reading through a surviving link would give "me too" as well.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(IniFile::parse(readText(path)).find("User", "Account"), "me too");
    EXPECT_EQ(readText(target), theirs);
}

TEST(SettingsTest, temporariesOfSaversThatDiedAreRemovedAtTheNextSave)
{
    const auto dir = scratchFolder();
    const auto path = dir / "Config.ini";
    // A child that has exited and been waited for yields a process id that belonged to a real
    // process and is now free. Without the wait it would remain a zombie, whose id still counts as
    // existing.
    const pid_t gone = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copied output buffers a second time.
    if (gone == 0)
    {
        ::_exit(0);
    }
    // A failed fork returns -1, which waitpid would take to mean any child, so the test stops here
    // first.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const auto dead = dir / ("Config.ini.tmp-" + std::to_string(gone) + "-3");
    // The number after "tmp-" is the saver's process id, and the parent process serves as one that
    // is still running.
    const auto running = dir / ("Config.ini.tmp-" + std::to_string(::getppid()) + "-0");
    writeText(dead, "[Window]\nWidth=10");
    writeText(running, "[Window]\nWidth=20");
    zq::saveSettings(Settings(), path.string());
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(running)) << "a saver that still runs keeps its file";
    // There was no Config.ini before the save, so the result is the plain defaults file, and
    // neither temporary's Width has found its way into it.
    EXPECT_EQ(readText(path), kDefaultsFile);
}

} // namespace
