// Settings folder choice, the write probe, the bundle rule and the Data folder search with its message.
#include "core/AppPaths.hpp"

#include "core/Settings.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace
{

namespace fs = std::filesystem;
using zq::test::readText;
using zq::test::scratchFolder;
using zq::test::writeText;

// The folder strings of AppPaths end in a slash, so that file names can be appended directly, as
// in base + "Config.ini".
std::string folderString(const fs::path& p)
{
    return p.string() + "/";
}

TEST(AppPathsTest, canWriteSettingsProbesWithoutChangingAnything)
{
    const auto dir = scratchFolder();
    EXPECT_TRUE(zq::canWriteSettings(folderString(dir)));
    EXPECT_TRUE(fs::is_empty(dir)) << "neither the probe nor a Config.ini is left behind";

    writeText(dir / "Config.ini", "[Window]\nWidth=800\n");
    EXPECT_TRUE(zq::canWriteSettings(folderString(dir)));
    // Comparing the whole text catches a probe that truncates the file as well as one that appends
    // to it.
    EXPECT_EQ(readText(dir / "Config.ini"), "[Window]\nWidth=800\n");
    EXPECT_FALSE(fs::exists(dir / "Config.ini.probe"));

    EXPECT_FALSE(zq::canWriteSettings(folderString(dir / "missing")));

    // A folder named Config.ini counts as something there, and it cannot be opened for appending.
    const auto other = dir / "other";
    fs::create_directories(other / "Config.ini");
    EXPECT_FALSE(zq::canWriteSettings(folderString(other)));
}

TEST(AppPathsTest, readOnlyConfigOrFolderIsNotWritable)
{
    const auto dir = scratchFolder();
    const auto withFile = dir / "withFile";
    const auto empty = dir / "empty";
    fs::create_directories(withFile);
    fs::create_directories(empty);
    writeText(withFile / "Config.ini", "x");
    ::chmod((withFile / "Config.ini").c_str(), 0444);
    ::chmod(empty.c_str(), 0555);
    // Root ignores permission bits, so the check has to run without root rights. An empty result
    // means they could not be dropped, and the test is skipped. The folder gets its write
    // permission back before that, so that no exit leaves it locked for a later clean-up.
    const auto result = zq::test::runUnprivileged(
        [&] { return !zq::canWriteSettings(folderString(withFile)) && !zq::canWriteSettings(folderString(empty)); });
    ::chmod(empty.c_str(), 0755);
    if (!result)
    {
        GTEST_SKIP() << "cannot drop root rights here";
    }
    EXPECT_TRUE(*result);
    EXPECT_EQ(readText(withFile / "Config.ini"), "x");
}

TEST(AppPathsTest, settingsGoToThePreferenceFolderWhenTheProgramFolderIsNotWritable)
{
    const auto dir = scratchFolder();
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards oldHome only
    // tells whether the variable was set at all.
    const std::string saved = oldHome ? oldHome : "";
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);

    std::vector<std::string> asked;
    // The callback stands in for the write check: answering false forces the preference folder,
    // and the recorded argument shows which folder was asked about.
    const zq::AppPaths paths = zq::appPaths(
        [&](const std::string& folder)
        {
            asked.push_back(folder);
            return false;
        });
    const zq::AppPaths local = zq::appPaths([](const std::string&) { return true; });
    // The environment is restored before the first assertion, since a fatal one would return and
    // leave the changed value to later tests.
    if (oldHome)
    {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
    else
    {
        ::unsetenv("XDG_DATA_HOME");
    }

    ASSERT_FALSE(paths.base.empty());
    EXPECT_EQ(paths.base.back(), '/');
    EXPECT_EQ(asked, std::vector<std::string>{paths.base}) << "the program folder is asked about";
    // On Linux, SDL places its preference folder below XDG_DATA_HOME, which points at the scratch
    // folder during the call.
    EXPECT_EQ(paths.settingsFolder, folderString(dir / "stellwick"));
    EXPECT_EQ(paths.configPath, paths.settingsFolder + "Config.ini");
    EXPECT_TRUE(fs::is_directory(dir / "stellwick")) << "the preference folder is created";

    // The start-up load then writes a fresh Config.ini there.
    EXPECT_EQ(zq::loadSettings(paths.configPath), zq::Settings{});
    EXPECT_EQ(readText(paths.configPath).substr(0, 9), "[Window]\n");

    EXPECT_EQ(local.settingsFolder, local.base);
    EXPECT_EQ(local.configPath, local.base + "Config.ini");
}

TEST(AppPathsTest, bundleParentIsFoundOnlyForTheExactBundleLayout)
{
    // Each part of the path is compared with its letter case, and a match gives the folder holding
    // the bundle, with its slash. Anything else gives an empty string, including a bundle path
    // without Contents.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/Apps/Game.app/Contents/Resources/", "/Apps/"},
        {"/Game.app/Contents/Resources/", "/"},
        {"/a b/My Game.app/Contents/Resources/", "/a b/"},
        {"/Apps/Game.APP/Contents/Resources/", ""},
        {"/Apps/Game.app/Contents/resources/", ""},
        {"/Apps/Game.app/contents/Resources/", ""},
        {"/Apps/Game/Contents/Resources/", ""},
        {"/Apps/Game.app/Resources/", ""},
        {"/opt/game/", ""},
        {"", ""},
    };
    for (const auto& [base, expected] : cases)
    {
        EXPECT_EQ(zq::bundleParentFolder(base), expected) << base;
    }
}

TEST(AppPathsTest, dataFolderSearchPrefersTheProgramFolderThenTheBundlesFolder)
{
    const auto root = scratchFolder();
    const auto resources = root / "Game.app" / "Contents" / "Resources";
    fs::create_directories(resources);
    zq::AppPaths paths;
    paths.base = folderString(resources);

    // A try block rather than EXPECT_THROW, because the whole message is compared; ADD_FAILURE
    // covers a call that does not throw.
    try
    {
        zq::findDataFolder(paths);
        ADD_FAILURE() << "no Data folder exists yet";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "The game's Data folder was not found:\n" + paths.base +
                                             "Data\n\nPut the program next to the Data folder.");
    }

    // This Data lies beside Game.app, three levels above the base folder, so it is found through
    // the bundle rule.
    fs::create_directories(root / "Data");
    EXPECT_EQ(zq::findDataFolder(paths), folderString(root) + "Data");
    fs::create_directories(resources / "Data");
    EXPECT_EQ(zq::findDataFolder(paths), paths.base + "Data") << "the Data inside Resources wins";

    // Outside a bundle only the program folder counts; a file named Data is no folder.
    const auto plain = root / "plain";
    fs::create_directories(plain);
    writeText(plain / "Data", "");
    paths.base = folderString(plain);
    // The Data folder in root still exists one level up, so this also shows that the search does
    // not climb from an ordinary folder.
    EXPECT_THROW(zq::findDataFolder(paths), std::runtime_error);
}

} // namespace
