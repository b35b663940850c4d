// The chat rules: recent whisperers, forbidden words, the emote table and the publisher word.
#include "ui/chat/ChatRules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

using zq::Emote;

TEST(ChatRulesTest, lowLevelHeroesWhisperOnlyToRecentWhisperers)
{
    zq::RecentWhisperers recent;
    recent.remember(10, "Tall");
    recent.remember(9, "Small");
    EXPECT_EQ(recent.names[0], "Small");
    EXPECT_EQ(recent.next, 1);
    EXPECT_TRUE(recent.mayWhisper(6, "Anyone"));
    EXPECT_FALSE(recent.mayWhisper(5, "Anyone"));
    EXPECT_TRUE(recent.mayWhisper(5, "Small"));
    EXPECT_FALSE(recent.mayWhisper(5, "Tall"));
    EXPECT_FALSE(recent.mayWhisper(5, "small")); // bytes, case-sensitive

    recent.remember(1, "Small"); // stored once
    EXPECT_EQ(recent.next, 1);
    for (int i = 1; i <= 10; ++i)
    {
        recent.remember(1, "N" + std::to_string(i));
    }
    EXPECT_EQ(recent.names[0], "N10"); // the eleventh distinct name overwrote the first
    EXPECT_FALSE(recent.mayWhisper(1, "Small"));
    EXPECT_TRUE(recent.mayWhisper(1, "N1"));
    EXPECT_EQ(recent.next, 1);
}

TEST(ChatRulesTest, forbiddenWordsIgnoreBlanksButNotSlashesOrCase)
{
    const std::vector<std::string> words{"xyz", "ab"};
    EXPECT_TRUE(zq::containsFilteredWord("a b", words));
    EXPECT_TRUE(zq::containsFilteredWord("say  a   b  now", words));
    EXPECT_FALSE(zq::containsFilteredWord("/a b", words));
    EXPECT_FALSE(zq::containsFilteredWord("A B", words));
    EXPECT_FALSE(zq::containsFilteredWord("a\tb", words)); // only blanks are removed
    EXPECT_FALSE(zq::containsFilteredWord("", words));
    EXPECT_FALSE(zq::containsFilteredWord("anything", {}));
    // An empty word matches every line but a command.
    EXPECT_TRUE(zq::containsFilteredWord("anything", {""}));
    EXPECT_TRUE(zq::containsFilteredWord("", {""}));
    EXPECT_FALSE(zq::containsFilteredWord("/cmd", {""}));
}

TEST(ChatRulesTest, emotesMatchInTableOrder)
{
    ASSERT_EQ(zq::emoteTable().size(), 92u);
    EXPECT_STREQ(zq::emoteTable()[33].literal, ";");
    EXPECT_EQ(zq::emoteTable()[91].textId, 347u);
    EXPECT_EQ(zq::emoteTable()[51].animation, 115u);

    // Game texts that occur in no line of the test, except 270 ("wave").
    const auto texts = [](int id) { return id == 270 ? std::string("wave") : "#" + std::to_string(id) + "#"; };
    struct Case
    {
        std::string line;
        std::optional<Emote> emote;
    };
    const Case cases[] = {
        {"hello ^^", Emote{115, 122}},
        {"hi ;) ^^", Emote{109, 119}}, // ";" comes before "^^"
        {"wave ^^", Emote{93, 111}},   // so does text 270
        {"^_^", Emote{115, 122}},
        {"T_T", Emote{107, 117}},
        {"-_-", Emote{111, 120}},
        {"\xC2\xA4\xC3\x90.\xC2\xA4\xC3\x90", Emote{107, 117}}, // the code-page literal, as UTF-8
        {"x #347# y", Emote{128, 128}},
        {"plain words", std::nullopt},
        {"^", std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::findEmote(c.line, texts), c.emote) << c.line;
    }
    // A missing text (empty) matches no line: the rows after it still match as before.
    const auto missing = [](int id) { return id == 296 ? std::string() : "#" + std::to_string(id) + "#"; };
    EXPECT_EQ(zq::findEmote("plain words", missing), std::nullopt);
    EXPECT_EQ(zq::findEmote("^^", missing), (Emote{115, 122}));
    // A table without any of the emote texts leaves only the literals.
    const auto none = [](int) { return std::string(); };
    EXPECT_EQ(zq::findEmote("plain words", none), std::nullopt);
    EXPECT_EQ(zq::findEmote("hi ;)", none), (Emote{109, 119}));
    EXPECT_EQ(zq::findEmote("plain words", {}), std::nullopt);
}

TEST(ChatRulesTest, publisherWordBlocksWhispersAndPlainLines)
{
    EXPECT_TRUE(zq::hasPublisherWord("xkorventx"));
    EXPECT_TRUE(zq::hasPublisherWord("korvent"));
    EXPECT_FALSE(zq::hasPublisherWord("Korvent"));
    EXPECT_FALSE(zq::hasPublisherWord("korven"));
    struct Case
    {
        const char* hero;
        const char* line;
        bool blocked;
    };
    const Case cases[] = {
        {"xkorventx", "hello", true},  {"xkorventx", "", true},         {"xkorventx", "!notice", false},
        {"xkorventx", "\\cmd", false}, {"xkorventx", "/whisper", true}, {"Hero", "hello", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::isBlockedChatLine(c.hero, c.line), c.blocked) << c.hero << " " << c.line;
    }
}

} // namespace
