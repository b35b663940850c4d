// Font files: fontconfig lookups by plain family name, fallbacks, the family list, whole-file reads and the
// fonts carried in the program. Relies on the DejaVu fonts that the project's setup installs.
#include "graphics/FontFiles.hpp"

#include "graphics/Font.hpp"
#include "tests/support/TestFolders.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontFilesTest, aFamilyGivesItsRegularAndBoldFilesWhateverTheLetterCase)
{
    const auto regular = zq::readWholeFile(kDejaVuSans);
    const auto bold = zq::readWholeFile(kDejaVuSansBold);
    ASSERT_TRUE(regular && bold) << "fonts-dejavu-core is part of the setup";
    for (const char* family : {"DejaVu Sans", "dejavu sans", "DEJAVU SANS"})
    {
        EXPECT_EQ(zq::findFontFile(family), regular) << family;
        EXPECT_EQ(zq::findBoldFontFile(family), bold) << family;
    }
    EXPECT_EQ(zq::loadBoldFontFile("DejaVu Sans"), bold);
}

// Points fontconfig at a configuration of its own for as long as it lives: one font folder holding the given
// carried fonts and the usual rule that marks a regular face for synthetic emboldening when bold is asked for.
class OwnFontConfig
{
public:
    explicit OwnFontConfig(const std::vector<std::string>& carriedFonts)
    {
        const std::filesystem::path folder = zq::test::scratchFolder();
        std::filesystem::create_directories(folder / "fonts");
        for (const std::string& name : carriedFonts)
        {
            std::filesystem::copy_file(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts" / name,
                                       folder / "fonts" / name);
        }
        zq::test::writeText(
            folder / "fonts.conf",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n<dir>" +
                (folder / "fonts").string() + "</dir>\n<cachedir>" + (folder / "cache").string() +
                "</cachedir>\n"
                "<match target=\"font\">\n"
                "<test name=\"weight\" compare=\"less_eq\"><const>medium</const></test>\n"
                "<test target=\"pattern\" name=\"weight\" compare=\"more_eq\"><const>bold</const></test>\n"
                "<edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit>\n"
                "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit>\n"
                "</match>\n</fontconfig>\n");
        if (const char* previous = std::getenv("FONTCONFIG_FILE"))
        {
            mPrevious = previous;
        }
        setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
        mLoaded = FcInitReinitialize() == FcTrue;
    }
    ~OwnFontConfig()
    {
        if (mPrevious)
        {
            setenv("FONTCONFIG_FILE", mPrevious->c_str(), 1);
        }
        else
        {
            unsetenv("FONTCONFIG_FILE");
        }
        FcInitReinitialize();
    }
    OwnFontConfig(const OwnFontConfig&) = delete;
    OwnFontConfig& operator=(const OwnFontConfig&) = delete;

    bool loaded() const { return mLoaded; }

private:
    std::optional<std::string> mPrevious;
    bool mLoaded = false;
};

TEST(FontFilesTest, aRegularFaceThatFontconfigWouldEmboldenIsNoBoldFile)
{
    const auto medium = zq::readWholeFile(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts/Raleway-Medium.ttf");
    const auto bold = zq::readWholeFile(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts/Raleway-Bold.ttf");
    ASSERT_TRUE(medium && bold);
    {
        // Only the medium face: a bold request is answered with it, marked for emboldening.
        const OwnFontConfig config({"Raleway-Medium.ttf"});
        ASSERT_TRUE(config.loaded());
        EXPECT_EQ(zq::findFontFile("Raleway"), medium);
        EXPECT_FALSE(zq::findBoldFontFile("Raleway").has_value());
        EXPECT_FALSE(zq::loadBoldFontFile("Raleway").has_value()) << "the canvas draws synthetic bold";
    }
    {
        // With its bold face beside it, the family has a bold file.
        const OwnFontConfig config({"Raleway-Medium.ttf", "Raleway-Bold.ttf"});
        ASSERT_TRUE(config.loaded());
        EXPECT_EQ(zq::findFontFile("Raleway"), medium);
        EXPECT_EQ(zq::loadBoldFontFile("Raleway"), bold);
    }
    // The system's fonts are back.
    EXPECT_TRUE(zq::findBoldFontFile("DejaVu Sans").has_value());
}

TEST(FontFilesTest, familyNamesWithPatternSyntaxAreOnlyNames)
{
    // Parsed as a pattern these would ask for other weights, styles or families; as names they match nothing.
    for (const char* family : {"DejaVu Sans:weight=200", "DejaVu Sans:style=Bold", ":family=DejaVu Sans",
                               "DejaVu Sans=bold", "DejaVu Sans,DejaVu Serif", "DejaVu Sans-12", ""})
    {
        EXPECT_FALSE(zq::findFontFile(family).has_value()) << family;
        EXPECT_FALSE(zq::findBoldFontFile(family).has_value()) << family;
    }
}

TEST(FontFilesTest, aMissingFamilyFallsBackToTheFirstInstalledFallback)
{
    std::optional<zq::FontBytes> expected;
    std::string settled;
    for (const std::string_view family : zq::kFallbackFontFamilies)
    {
        if ((expected = zq::findFontFile(family)))
        {
            settled = family;
            break;
        }
    }
    ASSERT_TRUE(expected.has_value()) << "DejaVu Sans at least is installed";
    EXPECT_EQ(zq::loadFontFile("No Such Family Here"), expected);
    EXPECT_EQ(zq::loadBoldFontFile("No Such Family Here"), zq::findBoldFontFile(settled));
    EXPECT_EQ(zq::loadFontFile("DejaVu Sans Mono"), zq::findFontFile("DejaVu Sans Mono"));
}

TEST(FontFilesTest, installedFamiliesAreSortedUniqueAndHoldDejaVu)
{
    const std::vector<std::string> families = zq::installedFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST(FontFilesTest, wholeFileReadsTellAnEmptyFileFromAMissingOne)
{
    const auto folder = zq::test::scratchFolder();
    zq::test::writeText(folder / "empty.ttf", "");
    zq::test::writeText(folder / "three.ttf", "abc");
    EXPECT_EQ(zq::readWholeFile(folder / "empty.ttf"), zq::FontBytes{});
    EXPECT_EQ(zq::readWholeFile(folder / "three.ttf"), (zq::FontBytes{'a', 'b', 'c'}));
    EXPECT_FALSE(zq::readWholeFile(folder / "missing.ttf").has_value());
    EXPECT_FALSE(zq::readWholeFile(folder).has_value());
}

TEST(FontFilesTest, theCarriedFontsAreWholeReadableFonts)
{
    for (int index = 0; index < 3; ++index)
    {
        const zq::FontBytes bytes = zq::embeddedFont(index);
        ASSERT_GT(bytes.size(), 40000u) << index;
        EXPECT_EQ(zq::rasteriseFont(bytes, 16.0f).side, 256) << index;
    }
    EXPECT_NE(zq::embeddedFont(1), zq::embeddedFont(2));
    EXPECT_TRUE(zq::embeddedFont(3).empty());
    EXPECT_TRUE(zq::embeddedFont(-1).empty());
    EXPECT_EQ(zq::defaultFont(), zq::embeddedFont(1));
}

} // namespace
