// Font files: fontconfig lookups by plain family name, fallbacks, the family list, whole-file reads and the
// fonts carried in the program. Relies on the DejaVu fonts that the project's setup installs.
#include "graphics/FontFiles.hpp"

#include "graphics/Font.hpp"
#include "tests/support/OwnFontConfig.hpp"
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

// Each test compares what the font lookups return, byte for byte, with files read whole from disk
// or with the fonts carried in the program, so a wrong face or a partial read shows as a mismatch.
// Tests that need a certain set of installed fonts hold an OwnFontConfig over a scratch folder,
// and its scope decides how long that set is in force. The find functions answer only for the
// family they are asked for, while the load functions may go on to the fallback families.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontFilesTest, aFamilyGivesItsRegularAndBoldFilesWhateverTheLetterCase)
{
    const auto regular = zq::readWholeFile(kDejaVuSans);
    const auto bold = zq::readWholeFile(kDejaVuSansBold);
    ASSERT_TRUE(regular && bold) << "fonts-dejavu-core is part of the setup";
    // Fontconfig compares family names without regard to letter case, so all three spellings must
    // give the same bytes.
    for (const char* family : {"DejaVu Sans", "dejavu sans", "DEJAVU SANS"})
    {
        EXPECT_EQ(zq::findFontFile(family), regular) << family;
        EXPECT_EQ(zq::findBoldFontFile(family), bold) << family;
    }
    EXPECT_EQ(zq::loadBoldFontFile("DejaVu Sans"), bold);
}

using zq::test::OwnFontConfig;

TEST(FontFilesTest, aRegularFaceThatFontconfigWouldEmboldenIsNoBoldFile)
{
    const auto medium = zq::readWholeFile(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts/Raleway-Medium.ttf");
    const auto bold = zq::readWholeFile(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts/Raleway-Bold.ttf");
    ASSERT_TRUE(medium && bold);
    {
        // Only the medium face: a bold request is answered with it, marked for emboldening.
        const OwnFontConfig config(zq::test::scratchFolder(), {"Raleway-Medium.ttf"});
        ASSERT_TRUE(config.loaded());
        EXPECT_EQ(zq::findFontFile("Raleway"), medium);
        // The medium file does match the request, but returning it as bold would hide from the
        // caller that no real bold face exists.
        EXPECT_FALSE(zq::findBoldFontFile("Raleway").has_value());
        EXPECT_FALSE(zq::loadBoldFontFile("Raleway").has_value()) << "the canvas draws synthetic bold";
    }
    {
        // With its bold face beside it, the family has a bold file.
        const OwnFontConfig config(zq::test::scratchFolder(), {"Raleway-Medium.ttf", "Raleway-Bold.ttf"});
        // The first configuration went out of scope with its block, so the two are never in force
        // together.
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
        // Read as a pattern, "DejaVu Sans:weight=200" would ask for the installed family at
        // fontconfig's bold weight and give a file.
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
        // The assignment is also the test: expected keeps the bytes of the first family found, so
        // the order of kFallbackFontFamilies decides the result.
        if ((expected = zq::findFontFile(family)))
        {
            // The name is kept because the bold file must come from the same family as the regular
            // one.
            settled = family;
            break;
        }
    }
    ASSERT_TRUE(expected.has_value()) << "DejaVu Sans at least is installed";
    EXPECT_EQ(zq::loadFontFile("No Such Family Here"), expected);
    // Both sides are empty if the settled family has no bold face, and the comparison still holds.
    EXPECT_EQ(zq::loadBoldFontFile("No Such Family Here"), zq::findBoldFontFile(settled));
    // A family found by its own name wins over the fallbacks. This needs the Mono face installed:
    // without it the right side is empty while the left holds a fallback.
    EXPECT_EQ(zq::loadFontFile("DejaVu Sans Mono"), zq::findFontFile("DejaVu Sans Mono"));
}

TEST(FontFilesTest, theInterfaceTakesTheCarriedFontsOnlyWhereNoFamilyIsFound)
{
    // Carried fonts 1 and 2 must also equal the Raleway medium and bold files byte for byte, as
    // the last two cases expect these same values from installed files.
    const zq::FontBytes medium = zq::embeddedFont(1);
    const zq::FontBytes bold = zq::embeddedFont(2);
    const zq::FontBytes none;
    struct Case
    {
        const char* name;
        std::vector<std::string> installed;
        const char* family;
        bool found; ///< whether the family search finds a file
        // The references bind to medium, bold and none above, which must outlive the cases.
        const zq::FontBytes& regular;
        const zq::FontBytes& boldFace;
    };
    const Case cases[] = {
        {"no fonts at all", {}, "Verdana", false, medium, bold},
        {"only a family the game does not look for", {"Cinzel-SemiBold.ttf"}, "Verdana", false, medium, bold},
        // Raleway installed, and wanted by name like any other family: its own files, and no carried bold.
        {"the wanted family without a bold face", {"Raleway-Medium.ttf"}, "Raleway", true, medium, none},
        {"the wanted family with its bold face",
         {"Raleway-Medium.ttf", "Raleway-Bold.ttf"},
         "Raleway",
         true,
         medium,
         bold},
    };
    for (const Case& c : cases)
    {
        // Built anew in each pass and destroyed at its end, so one case's fonts cannot leak into
        // the next and the system's are back after the loop.
        const OwnFontConfig config(zq::test::scratchFolder(), c.installed);
        ASSERT_TRUE(config.loaded()) << c.name;
        const zq::InterfaceFonts fonts = zq::interfaceFonts(c.family);
        EXPECT_EQ(fonts.regular, c.regular) << c.name;
        EXPECT_EQ(fonts.bold, c.boldFace) << c.name;
        // The first and third cases expect the same regular bytes, so only this check tells a
        // carried font from one that was found.
        EXPECT_EQ(zq::loadFontFile(c.family).has_value(), c.found) << c.name;
    }
    // With the system's fonts, the family found and its bold file, as the searches give them.
    const zq::InterfaceFonts system = zq::interfaceFonts("No Such Family Here");
    EXPECT_EQ(system.regular, zq::loadFontFile("No Such Family Here"));
    // InterfaceFonts marks a missing bold face by empty bytes, the search by an empty optional;
    // value_or brings the two together.
    EXPECT_EQ(system.bold, zq::loadBoldFontFile("No Such Family Here").value_or(none));
}

TEST(FontFilesTest, installedFamiliesAreSortedUniqueAndHoldDejaVu)
{
    const std::vector<std::string> families = zq::installedFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    // adjacent_find sees only neighbouring duplicates, which is enough once the list is known to
    // be sorted.
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST(FontFilesTest, wholeFileReadsTellAnEmptyFileFromAMissingOne)
{
    const auto folder = zq::test::scratchFolder();
    zq::test::writeText(folder / "empty.ttf", "");
    zq::test::writeText(folder / "three.ttf", "abc");
    // An optional equals a plain value only when it holds one, so a failed read would not pass
    // here as an empty file.
    EXPECT_EQ(zq::readWholeFile(folder / "empty.ttf"), zq::FontBytes{});
    EXPECT_EQ(zq::readWholeFile(folder / "three.ttf"), (zq::FontBytes{'a', 'b', 'c'}));
    EXPECT_FALSE(zq::readWholeFile(folder / "missing.ttf").has_value());
    // A folder exists, and on Linux it can even be opened for reading, yet it must count as a
    // failed read and not as an empty file.
    EXPECT_FALSE(zq::readWholeFile(folder).has_value());
}

TEST(FontFilesTest, theCarriedFontsAreWholeReadableFonts)
{
    for (int index = 0; index < 3; ++index)
    {
        const zq::FontBytes bytes = zq::embeddedFont(index);
        ASSERT_GT(bytes.size(), 40000u) << index;
        // rasteriseFont throws on bytes it cannot read, which would fail the test here.
        EXPECT_EQ(zq::rasteriseFont(bytes, 16.0f).side, 256) << index;
    }
    EXPECT_NE(zq::embeddedFont(1), zq::embeddedFont(2));
    // An index outside 0 to 2, on either side, gives empty bytes.
    EXPECT_TRUE(zq::embeddedFont(3).empty());
    EXPECT_TRUE(zq::embeddedFont(-1).empty());
    EXPECT_EQ(zq::defaultFont(), zq::embeddedFont(1));
}

} // namespace
