// The strict readers of the status and news documents: whole documents accepted or rejected, as tables.
#include "launcher/WebFeeds.hpp"

#include "launcher/JsonFields.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace
{

// Feeds whole JSON texts to the two feed parsers and checks that a value or nothing comes back,
// then compares one fully parsed document for each parser. Both tables use this row type and the
// same loop, which looks only at has_value(), so exact contents are covered by the document parsed
// after the loop. The last test calls the member readers on one parsed object, which pins the
// number and string rules one by one. No state is shared between the tests.
struct Case
{
    // Printed when a row fails, so the row can be found in the table.
    const char* what;
    // A std::string, because the NUL rows carry bytes after a '\0'. A plain C string would end
    // there and leave a valid document.
    std::string text;
    bool accepted;
};

TEST(WebFeedsTest, statusDocumentIsAcceptedOrRejectedWhole)
{
    // The number rows turn on how a value is written as well as its size: 12.0 and 1e3 are whole
    // numbers but written as floating point, so they are refused. 2147483647 is the largest
    // accepted value and 2147483648 is one too many.
    const Case cases[] = {
        {"plain", R"({"online":12,"max":1000,"servers":[{"name":"Alpha","online":true,"players":12}]})", true},
        {"empty server list", R"({"online":0,"max":0,"servers":[]})", true},
        {"extra members anywhere",
         R"({"x":1,"online":1,"max":2,"servers":[{"name":"A","online":false,"players":0,"region":"eu"}],"y":[]})",
         true},
        {"largest int", R"({"online":2147483647,"max":0,"servers":[]})", true},
        {"online 12.0", R"({"online":12.0,"max":1000,"servers":[]})", false},
        {"online 1e3", R"({"online":1e3,"max":1000,"servers":[]})", false},
        {"online above int", R"({"online":2147483648,"max":0,"servers":[]})", false},
        {"players -1", R"({"online":1,"max":2,"servers":[{"name":"A","online":true,"players":-1}]})", false},
        {"server without online", R"({"online":1,"max":2,"servers":[{"name":"A","players":1}]})", false},
        {"server online as number", R"({"online":1,"max":2,"servers":[{"name":"A","online":1,"players":1}]})", false},
        {"name not a string", R"({"online":1,"max":2,"servers":[{"name":5,"online":true,"players":1}]})", false},
        {"one bad server among good",
         R"({"online":1,"max":2,"servers":[{"name":"A","online":true,"players":1},{"name":"B"}]})", false},
        {"server not an object", R"({"online":1,"max":2,"servers":[3]})", false},
        {"servers not an array", R"({"online":1,"max":2,"servers":{}})", false},
        {"max missing", R"({"online":1,"servers":[]})", false},
        {"online as string", R"({"online":"1","max":2,"servers":[]})", false},
        {"top level array", R"([{"online":1,"max":2,"servers":[]}])", false},
        {"empty text", "", false},
        {"syntax error", R"({"online":1,"max":2,"servers":[})", false},
        {"comment", R"({"online":1,/*x*/"max":2,"servers":[]})", false},
        {"garbage after a NUL", std::string(R"({"online":1,"max":2,"servers":[]})") + '\0' + "}{", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::parseServerStatus(c.text).has_value(), c.accepted) << c.what;
    }
    const auto status = zq::parseServerStatus(
        R"({"online":7,"max":9,"servers":[{"name":"Ünïcode","online":true,"players":5},{"name":"B","online":false,"players":0}]})");
    // Stops the test here if nothing was parsed, since the next line dereferences the optional.
    ASSERT_TRUE(status);
    // Servers must keep the document's order, and the non-ASCII name must come through with its
    // bytes unchanged.
    EXPECT_EQ(*status, (zq::ServerStatus{7, 9, {{"Ünïcode", true, 5}, {"B", false, 0}}}));
}

TEST(WebFeedsTest, newsDocumentIsAcceptedOrRejectedWhole)
{
    // An author may be empty but not absent or null. Rows with the date "d" and the url "u" are
    // accepted, so the parser checks that these are strings, not what they contain.
    const Case cases[] = {
        {"plain", R"({"news":[{"date":"2024-05-07","title":"T","author":"A","url":"u"}]})", true},
        {"empty list", R"({"news":[]})", true},
        {"empty author", R"({"news":[{"date":"d","title":"t","author":"","url":"u"}]})", true},
        {"extra members", R"({"v":2,"news":[{"date":"d","title":"t","author":"a","url":"u","image":"x"}]})", true},
        {"missing author", R"({"news":[{"date":"d","title":"t","url":"u"}]})", false},
        {"author null", R"({"news":[{"date":"d","title":"t","author":null,"url":"u"}]})", false},
        {"missing url", R"({"news":[{"date":"d","title":"t","author":"a"}]})", false},
        {"date as number", R"({"news":[{"date":20240507,"title":"t","author":"a","url":"u"}]})", false},
        {"element not an object", R"({"news":["x"]})", false},
        {"one bad element among good",
         R"({"news":[{"date":"d","title":"t","author":"a","url":"u"},{"date":"d","title":"t","author":"a"}]})", false},
        {"news not an array", R"({"news":{}})", false},
        {"no news member", R"({"items":[]})", false},
        {"not JSON", "news", false},
        {"empty text", "", false},
        {"garbage after a NUL", std::string(R"({"news":[]})") + '\0' + "x", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::parseNews(c.text).has_value(), c.accepted) << c.what;
    }
    const auto news = zq::parseNews(
        R"({"news":[{"date":"2024-05-07","title":"One","author":"","url":"http://a/1"},{"date":"x","title":"Two","author":"B","url":"http://a/2"}]})");
    ASSERT_TRUE(news);
    EXPECT_EQ(*news,
              (std::vector<zq::NewsItem>{{"2024-05-07", "One", "", "http://a/1"}, {"x", "Two", "B", "http://a/2"}}));
}

TEST(WebFeedsTest, jsonHelpersReadOnlyTheKindAsked)
{
    const nlohmann::json value = nlohmann::json::parse(
        R"({"i":5,"u":2147483647,"big":2147483648,"neg":-1,"f":5.0,"s":"text","b":true,"o":{"i":1}})");
    EXPECT_EQ(zq::jsonInt(value, "i"), 5);
    EXPECT_EQ(zq::jsonInt(value, "u"), 2147483647);
    // The JSON library holds this number without trouble, so the refusal has to come from the
    // range check in jsonInt.
    EXPECT_FALSE(zq::jsonInt(value, "big"));
    // -1 would fit an int; negative numbers are refused as a rule of their own.
    EXPECT_FALSE(zq::jsonInt(value, "neg"));
    EXPECT_FALSE(zq::jsonInt(value, "f"));
    EXPECT_FALSE(zq::jsonInt(value, "s"));
    EXPECT_FALSE(zq::jsonInt(value, "missing"));
    EXPECT_EQ(zq::jsonString(value, "s"), "text");
    EXPECT_FALSE(zq::jsonString(value, "i"));
    EXPECT_NE(zq::jsonMember(value, "o"), nullptr);
    EXPECT_EQ(zq::jsonMember(value, "missing"), nullptr);
    // Looking for a member in a string value gives a null pointer and does not throw.
    EXPECT_EQ(zq::jsonMember(value["s"], "s"), nullptr);
    // An array has no members, so "0" is not taken as an index.
    EXPECT_EQ(zq::jsonMember(nlohmann::json::array({1}), "0"), nullptr);
}

} // namespace
