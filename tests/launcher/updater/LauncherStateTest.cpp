// The state file: its exact text, what its parser refuses, whole-file reads and atomic writes.
#include "launcher/updater/LauncherState.hpp"

#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

using namespace zq::test;

// Covers the state file from text to disk: formatting, parsing, reading a whole file and replacing
// one atomically. Formatter and parser are tested against each other as well as against fixed
// texts, since a state written in one run has to be read back equal. The disk tests each take a
// scratch folder and list its entries afterwards, which reveals leftover temporaries.
TEST(LauncherStateTest, formatsTheExactLayout)
{
    const zq::LauncherState state{"1.2 \xc3\xa9", {"Data/a.bmd", "main", "say \"hi\"\\\t\x01\x7f"}};
    EXPECT_EQ(zq::formatLauncherState(state), "{\n"
                                              "  \"format\": 1,\n"
                                              "  \"version\": \"1.2 \xc3\xa9\",\n"
                                              "  \"files\": [\n"
                                              "    \"Data/a.bmd\",\n"
                                              "    \"main\",\n"
                                              "    \"say \\\"hi\\\"\\\\\\t\\u0001\x7f\"\n"
                                              "  ]\n"
                                              "}\n");
    // An empty list stays on one line as [].
    EXPECT_EQ(zq::formatLauncherState({"v", {}}), "{\n  \"format\": 1,\n  \"version\": \"v\",\n  \"files\": []\n}\n");
}

TEST(LauncherStateTest, formattedStatesReadBack)
{
    // The escapes with short forms, the last control character 0x1f and multi-byte text must all
    // survive the round trip.
    const zq::LauncherState states[] = {
        {"", {}},
        {"v", {"a"}},
        {"\xe2\x82\xac", {"x/\xc3\xa9", "q\"\\\b\f\n\r\t\x1f", "z"}},
    };
    for (const auto& state : states)
    {
        const auto back = zq::parseLauncherState(zq::formatLauncherState(state));
        ASSERT_TRUE(back.has_value()) << zq::formatLauncherState(state);
        EXPECT_EQ(*back, state);
    }
}

TEST(LauncherStateTest, parserAcceptsOnlyTheWholeForm)
{
    // Members may come in any order, and unknown ones are ignored.
    const auto extra = zq::parseLauncherState(R"({"files":["a"],"version":"v","format":1,"more":{"x":[1]}})");
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(*extra, (zq::LauncherState{"v", {"a"}}));

    // The format must be the integer 1, so 1.0 and "1" are refused too. One bad list element
    // refuses the whole document, and the last row holds a lone UTF-8 lead byte, which is not
    // valid text.
    const char* refused[] = {
        "",
        "[]",
        "null",
        R"({"format":1,"version":"v","files":[]} x)",
        R"({"format":1,"version":"v","files":[],})",
        R"({"format":1,"version":"v","files":[]} // note)",
        R"({"version":"v","files":[]})",
        R"({"format":1.0,"version":"v","files":[]})",
        R"({"format":"1","version":"v","files":[]})",
        R"({"format":2,"version":"v","files":[]})",
        R"({"format":-1,"version":"v","files":[]})",
        R"({"format":1,"files":[]})",
        R"({"format":1,"version":1,"files":[]})",
        R"({"format":1,"version":"v"})",
        R"({"format":1,"version":"v","files":{}})",
        R"({"format":1,"version":"v","files":["a",2,"b"]})",
        R"({"format":1,"version":"v","files":[null]})",
        "{\"format\":1,\"version\":\"\xc3\",\"files\":[]}",
    };
    for (const char* text : refused)
    {
        EXPECT_FALSE(zq::parseLauncherState(text).has_value()) << text;
    }
    // Built as a std::string so the bytes after the NUL reach the parser; it must not stop at the
    // NUL and accept the valid part.
    const std::string nul = std::string(R"({"format":1,"version":"v","files":[]})") + '\0' + "x";
    EXPECT_FALSE(zq::parseLauncherState(nul).has_value()) << "a NUL and more after the document";
}

TEST(LauncherStateTest, readWholeFileGivesTheBytesOrNothing)
{
    const auto folder = scratchFolder();
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // Multiplying by 7 runs through all 256 byte values, including NUL and line ends, so a
        // read in text mode or one that stops early would show.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    writeFile(folder / "data", bytes);
    writeFile(folder / "empty", "");
    EXPECT_EQ(zq::readWholeFile(folder / "data"), bytes);
    // An empty file gives an empty vector, which differs from the missing result of a failed read.
    EXPECT_EQ(zq::readWholeFile(folder / "empty"), std::vector<std::uint8_t>{});
    EXPECT_FALSE(zq::readWholeFile(folder / "missing").has_value());
    EXPECT_FALSE(zq::readWholeFile(folder).has_value());
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no fixed order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LauncherStateTest, writeFileAtomicallyReplacesWholeAndLeavesNoTemporary)
{
    const auto folder = scratchFolder();
    const auto target = folder / "launcher-state.json";
    // The empty and the shorter text follow a longer one, so any tail of the old content would be
    // noticed.
    for (const char* text : {"first, and rather long", "", "second"})
    {
        ASSERT_TRUE(zq::writeFileAtomically(target, bytesOf(text)));
        EXPECT_EQ(textOf(readFile(target)), text);
    }
    // Comparing the full listing catches a temporary whatever its name is.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"launcher-state.json"});

    // A link at the target's name is replaced by the file, and what it pointed to stays as it was.
    writeFile(folder / "elsewhere", "keep me");
    // Writing through this link would change "elsewhere"; renaming a new file over it does not.
    std::filesystem::create_symlink(folder / "elsewhere", folder / "launcher-manifest.sig");
    ASSERT_TRUE(zq::writeFileAtomically(folder / "launcher-manifest.sig", bytesOf("sig")));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "launcher-manifest.sig"));
    EXPECT_EQ(textOf(readFile(folder / "elsewhere")), "keep me");
}

TEST(LauncherStateTest, aFailedWriteReportsFalseAndLeavesNoTemporary)
{
    const auto folder = scratchFolder();
    // The target is a folder with content: the rename fails after the temporary was written.
    std::filesystem::create_directories(folder / "launcher-state.json" / "inside");
    EXPECT_FALSE(zq::writeFileAtomically(folder / "launcher-state.json", bytesOf("x")));
    // The listing shows that the temporary was removed after the failed rename, and the next check
    // that the old folder kept its content.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"launcher-state.json"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "launcher-state.json" / "inside"));
    // The folder does not exist: nothing is created.
    EXPECT_FALSE(zq::writeFileAtomically(folder / "missing" / "file", bytesOf("x")));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

} // namespace
