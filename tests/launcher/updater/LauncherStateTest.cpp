// The state file: its exact text, what its parser refuses, and whole-file reads.
#include "launcher/updater/LauncherState.hpp"

#include "tests/launcher/updater/TestSupport.hpp"

#include <gtest/gtest.h>

namespace
{

using namespace zq::test;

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
    EXPECT_EQ(zq::formatLauncherState({"v", {}}), "{\n  \"format\": 1,\n  \"version\": \"v\",\n  \"files\": []\n}\n");
}

TEST(LauncherStateTest, formattedStatesReadBack)
{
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
    const auto extra = zq::parseLauncherState(R"({"files":["a"],"version":"v","format":1,"more":{"x":[1]}})");
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(*extra, (zq::LauncherState{"v", {"a"}}));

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
}

TEST(LauncherStateTest, readWholeFileGivesTheBytesOrNothing)
{
    const auto folder = freshFolder("read-whole-file");
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    writeFile(folder / "data", bytes);
    writeFile(folder / "empty", "");
    EXPECT_EQ(zq::readWholeFile(folder / "data"), bytes);
    EXPECT_EQ(zq::readWholeFile(folder / "empty"), std::vector<std::uint8_t>{});
    EXPECT_FALSE(zq::readWholeFile(folder / "missing").has_value());
    EXPECT_FALSE(zq::readWholeFile(folder).has_value());
}

} // namespace
