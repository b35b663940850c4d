// Client information: every field and table read back, exact size, empty slots, flags and version texts.
#include "data/ClientInfo.hpp"

#include "tools/testkit/GameDataWriters.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using zq::ClientInfo;

ClientInfo fullInfo()
{
    ClientInfo info;
    info.keyText = "KeyText \xC3\xA9"; // read from the code page, as every text
    info.connectHost = "connect.example.test";
    info.connectPort = 44405;
    info.serial = "ABCDEFGHIJKLMNOPQ"; // all 17 bytes used, no terminator
    info.version = "1.02.05";
    info.spareFlag = true;
    info.windowTitle = "Title \xE2\x82\xAC";
    info.screenshotFolder = "Shots";
    info.hideResets = true;
    info.hideGrandResets = false;
    info.reconnectTimeLimitMs = 0xA1B2C3D4u;
    info.npcNameFlags = 3;
    info.teleportWindowEnabled = true;
    info.anyCharactersInNames = true;
    info.maps = {{0, true, false, 2, true, "Town", "second"}, {31, false, true, 0, false, "Field", ""}};
    info.itemGlows = {{7, 255, 128, 0}, {0x7FFFFFFF, 1, 2, 3}};
    info.customItems = {{0x7FFF, 9, "Sword01"}, {-2, 0, "Neg"}};
    info.customBows = {{3, true, false, 11}, {4, false, true, 12}, {5, false, false, 13}};
    info.customWings = {{12 * 32 + 36, 2, 30, 3, 40, 4}};
    info.optionRules = {{1, 2, 3, -1, 500, -1, 1, 4, -32768}, {7, 8, 9, 10, 11, 12, 13, 14, 0x7FFF}};
    info.customCharacters = {{250, true, true, 1.25f, "Npc/", "Guide"}, {-1, false, false, -0.5f, "", "x"}};
    info.itemViews = {{100, {1.5f, -2.0f}, {90.0f, 0.0f, 45.0f}, 0.75f}};
    info.skyColours = {{0, {1, 2, 3}, {4, 5, 6}}, {0x12345678, {255, 255, 255}, {0, 0, 0}}};
    return info;
}

TEST(ClientInfoTest, everyFieldAndTableReadsBackAsWritten)
{
    const auto file = zq::testkit::clientInfoFile(fullInfo());
    ASSERT_EQ(file.size(), zq::kClientInfoSize);
    const auto parsed = zq::parseClientInfo(file);
    ASSERT_TRUE(parsed.has_value());
    const ClientInfo expected = fullInfo();
    EXPECT_EQ(parsed->keyText, expected.keyText);
    EXPECT_EQ(parsed->windowTitle, expected.windowTitle);
    EXPECT_EQ(parsed->serial, expected.serial);
    EXPECT_EQ(parsed->reconnectTimeLimitMs, expected.reconnectTimeLimitMs);
    EXPECT_EQ(parsed->customBows, expected.customBows);
    EXPECT_EQ(parsed->optionRules, expected.optionRules);
    EXPECT_EQ(parsed->customCharacters, expected.customCharacters);
    EXPECT_EQ(*parsed, expected);
}

TEST(ClientInfoTest, onlyTheExactSizeIsAccepted)
{
    const auto file = zq::testkit::clientInfoFile(ClientInfo{});
    for (const std::size_t size : {zq::kClientInfoSize - 1, zq::kClientInfoSize + 1, std::size_t{0}})
    {
        std::vector<std::uint8_t> resized(file);
        resized.resize(size);
        EXPECT_FALSE(zq::parseClientInfo(resized).has_value()) << size;
    }
    const auto empty = zq::parseClientInfo(file);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->maps.empty() && empty->customItems.empty() && empty->optionRules.empty() &&
                empty->skyColours.empty());
}

TEST(ClientInfoTest, emptySlotsAreSkippedAndLaterSlotsStillRead)
{
    // Built from the layout: the custom-item table at 12304, 36-byte records, an i16 key.
    auto plain = zq::testkit::clientInfoPlain(ClientInfo{});
    const auto slot = [&](std::size_t index) { return plain.begin() + 12304 + static_cast<long>(index * 36); };
    slot(5)[0] = 0xFF; // 0x7FFF: a real type, not an empty slot
    slot(5)[1] = 0x7F;
    slot(5)[2] = 4;
    slot(5)[3] = 'M';
    slot(7)[0] = 0x00; // 0xFF00 sign-extends to -256
    slot(7)[1] = 0xFF;
    // Header flags: only the value 1 sets the spare flag; any non-zero value sets the others.
    plain[125] = 2;
    plain[510] = 2;
    plain[782] = 0x80;
    // The byte after the version's 8 bytes is its own field: a version filling its field stays 8 bytes.
    for (std::size_t i = 117; i < 125; ++i)
    {
        plain[i] = '9';
    }
    const auto parsed = zq::parseClientInfo(zq::testkit::scrambleClientInfo(plain));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->customItems.size(), 2u);
    EXPECT_EQ(parsed->customItems[0].type, 32767);
    EXPECT_EQ(parsed->customItems[0].optionId, 4);
    EXPECT_EQ(parsed->customItems[0].modelName, "M");
    EXPECT_EQ(parsed->customItems[1].type, -256);
    EXPECT_FALSE(parsed->spareFlag);
    EXPECT_TRUE(parsed->hideResets);
    EXPECT_TRUE(parsed->anyCharactersInNames);
    EXPECT_EQ(parsed->version, "99999999");
}

// Every header text is read from the code page into UTF-8, the key text and the serial too: a character of the upper
// half takes two bytes, a byte the code page leaves without a character becomes U+FFFD, and a field filled to its
// last byte (no terminating zero) gives a text longer than the field.
TEST(ClientInfoTest, theKeyTextTheSerialAndTheOtherTextsAreConvertedFromTheCodePage)
{
    // Written from the layout: key text at 0 (32 bytes), serial at 100 (17), window title at 126 (128).
    auto plain = zq::testkit::clientInfoPlain(ClientInfo{});
    const std::string key = "K\xE9y\x81" + std::string(28, '\xE9');
    const std::string serial = "S\xE9rial\x90"
                               "0123456789";
    ASSERT_EQ(key.size(), 32u);
    ASSERT_EQ(serial.size(), 17u);
    std::copy(key.begin(), key.end(), plain.begin());
    std::copy(serial.begin(), serial.end(), plain.begin() + 100);
    plain[126] = 0xE9;
    plain[127] = 0x81;
    const auto parsed = zq::parseClientInfo(zq::testkit::scrambleClientInfo(plain));
    ASSERT_TRUE(parsed.has_value());
    std::string e9;
    for (int i = 0; i < 28; ++i)
    {
        e9 += "\xC3\xA9";
    }
    EXPECT_EQ(parsed->keyText, "K\xC3\xA9y\xEF\xBF\xBD" + e9);
    EXPECT_EQ(parsed->serial, "S\xC3\xA9rial\xEF\xBF\xBD"
                              "0123456789");
    EXPECT_EQ(parsed->windowTitle, "\xC3\xA9\xEF\xBF\xBD");
}

TEST(ClientInfoTest, versionDigitsAndDisplayVersion)
{
    struct Case
    {
        std::string version;
        std::string digits;
        std::string display;
    };
    const Case cases[] = {
        {"1.02.05", "10205", "1.02e"},
        {"1.02.01", "10201", "1.02a"},
        {"1.02.26", "10226", "1.02z"},
        {"1.02.27", "10227", "1.02.27"},
        {"1.02.00", "10200", "1.02.00"},
        {"1.0", "10000", "1.0"},
        {"", "00000", ""},
        {".5", ".0000", ".5"},
        {"1.02.", "10200", "1.02."},
        {"2.3x", "23x00", "2c"},
        {"1.02.999999999999", "10299", "1.02.999999999999"},
    };
    for (const auto& c : cases)
    {
        ClientInfo info;
        info.version = c.version;
        EXPECT_EQ(info.versionDigits(), c.digits) << c.version;
        EXPECT_EQ(info.displayVersion(), c.display) << c.version;
    }
}

} // namespace
