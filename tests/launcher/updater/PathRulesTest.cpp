// Safe, device and protected paths as tables of cases.
#include "launcher/updater/PathRules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the path rules with tables that pair a path with the expected answer, each run through
// one loop. One table covers paths fit for a manifest, one the reserved device names, and one the
// names a release may not touch, which also depend on the platform a file is listed for. The last
// test covers the key under which paths compare as equal.
struct PathCase
{
    std::string path;
    bool expected;
};

TEST(PathRulesTest, safePaths)
{
    // 100 letters of two bytes each make a name of 200 bytes, under the limit of 240.
    const std::string twoByteName = []
    {
        std::string s;
        for (int i = 0; i < 100; ++i)
        {
            s += "\xc3\xa9"; // é
        }
        return s;
    }();
    // The limit of 240 counts the whole path: 119 + 1 + 120 is just allowed. The case with a zero
    // byte gives its length, as the literal would otherwise stop at the zero. Bytes from 0x80 up
    // pass even when they are not valid UTF-8.
    const PathCase cases[] = {
        {"a", true},
        {"a/b", true},
        {"Data/Local/Eng/Text.bmd", true},
        {"a b/c.d", true},
        {".hidden", true},
        {"..a", true},
        {std::string(240, 'x'), true},
        {std::string(241, 'x'), false},
        {std::string(119, 'x') + "/" + std::string(120, 'y'), true},
        {twoByteName, true},
        {"", false},
        {"/a", false},
        {"a/", false},
        {"a//b", false},
        {".", false},
        {"..", false},
        {"a/./b", false},
        {"a/../b", false},
        {"a /b", false},
        {"a./b", false},
        {"a/b.", false},
        {"a\\b", false},
        {"C:/x", false},
        {"a*", false},
        {"a?", false},
        {"a\"", false},
        {"a<", false},
        {"a>", false},
        {"a|", false},
        {std::string("a\0b", 3), false},
        {"a\x1f", false},
        {"a\x7f", false},
        {"a\x80\xff", true},
        {"con", false},
        {"CON.txt", false},
        {"aux.tar.gz", false},
        {"Data/nul.bmd", false},
        {"lpt9.log", false},
        {"com0", true},
        {"com10", true},
        {"console", true},
        {"connect.ini", true},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(zq::isSafePath(c.path), c.expected) << '"' << c.path << '"';
    }
}

TEST(PathRulesTest, deviceNames)
{
    // Only the part before the first dot counts, so "nul." is a device and ".con" is not. The
    // ports take a single digit from 1 to 9.
    const PathCase cases[] = {
        {"con", true},    {"PRN", true},   {"Aux.txt", true}, {"nul.", true},   {"com1", true},
        {"COM9.x", true}, {"lpt1", true},  {"com0", false},   {"com10", false}, {"lpt", false},
        {"comx", false},  {"con_", false}, {"xcon", false},   {".con", false},  {"", false},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(zq::isDeviceName(c.path), c.expected) << '"' << c.path << '"';
    }
}

TEST(PathRulesTest, protectedPaths)
{
    // Fixed names and the screenshot folders count only at the top, while the .part ending counts
    // in any folder. Case is ignored.
    const PathCase cases[] = {
        {"Config.ini", true},
        {"MACRO.TXT", true},
        {"launcher-state.json", true},
        {"launcher-manifest.json", true},
        {"launcher-manifest.sig", true},
        {"LAUNCHER.EXE", true},
        {"launcher.new", true},
        {"launcher.old", true},
        {"launcher-release.txt", true},
        {"launch-ticket", true},
        // This build's own launcher file and its siblings.
        {"launcher", true},
        {"Launcher.probe", true},
        {"launcher.unpacked", true},
        {"Data/Config.ini", false},
        {"bin/launcher.exe", false},
        {"bin/launcher", false},
        {"Screenshots/x.jpg", true},
        {"screen/a", true},
        {"SCREENSHOT/a/b", true},
        {"screen.jpg", false},
        {"data/screen/a", false},
        {"a.part", true},
        {"dir/b.PART", true},
        {".part", true},
        {"apart", false},
        {"a.parts", false},
        {"main", false},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(zq::isProtectedPath(c.path), c.expected) << '"' << c.path << '"';
        EXPECT_EQ(zq::isProtectedPath(c.path, ""), c.expected) << '"' << c.path << '"';
        // The table expects a Linux build, where no platform, an empty one and linux-x64 must
        // agree.
        EXPECT_EQ(zq::isProtectedPath(c.path, "linux-x64"), c.expected) << '"' << c.path << '"';
    }

    // A file listed for another system never lands where this launcher runs: only the names every release
    // must leave alone stay protected there.
    const std::pair<const char*, bool> otherSystem[] = {
        {"launcher", false},    {"Launcher.probe", false}, {"launcher.unpacked", false},
        {"launcher.new", true}, {"LAUNCHER.EXE", true},    {"Config.ini", true},
        {"x.part", true},
    };
    for (const auto& [path, expected] : otherSystem)
    {
        for (const char* platform : {"windows-x64", "windows-arm64", "macos"})
        {
            EXPECT_EQ(zq::isProtectedPath(path, platform), expected) << '"' << path << "\" for " << platform;
        }
        // The system decides, not the processor: linux-arm64 keeps every one of these names
        // protected.
        EXPECT_TRUE(zq::isProtectedPath(path, "linux-arm64")) << '"' << path << '"';
    }
}

TEST(PathRulesTest, pathKeyLowersOnlyAsciiLetters)
{
    // The signs @ [ ` { sit right beside the letter ranges in ASCII, so a range off by one shows
    // up here. The two bytes of the accented capital stay as they are.
    EXPECT_EQ(zq::pathKey("AbC/Z\xc3\x89@[`{"), "abc/z\xc3\x89@[`{");
}

} // namespace
