// Fixed-record tables: read-back, sizes and checksums, hand-built records, and the NPC-name tokenizer.
#include "data/DataTables.hpp"

#include "core/Constants.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testkit/GameDataWriters.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Each table goes through the kit's writer and back through the parser, and whole lists are
// compared, so a shifted record or a lost field fails. An offset that writer and parser both had
// wrong would still pass here.
TEST(DataTablesTest, tablesReadBackAsWritten)
{
    std::vector<std::string> texts(1000);
    texts[0] = "First";
    texts[1] = "Caf\xC3\xA9 \xE2\x82\xAC";
    // The file is 300000 bytes for 1000 texts, so a text of 300 characters fills its record and
    // leaves no room for a terminator; the parser has to stop at the record's end.
    texts[999] = std::string(300, 'x');
    EXPECT_EQ(zq::parseTextTable(zq::testkit::textTableFile(texts)), texts);

    const std::vector<std::string> words{"bad", "Word\xC3\xA9", std::string(20, 'w')};
    EXPECT_EQ(zq::parseFilter(zq::testkit::wordListFile(words, zq::constants::kFilterChecksum)), words);
    EXPECT_EQ(zq::parseFilterName(zq::testkit::wordListFile(words, zq::constants::kFilterNameChecksum)), words);
    // The first empty record ends the list: the words after it are not read.
    EXPECT_EQ(zq::parseFilter(zq::testkit::wordListFile({"bad", "", "after"}, zq::constants::kFilterChecksum)),
              std::vector<std::string>{"bad"});
    // Each list has its own checksum values.
    EXPECT_FALSE(zq::parseFilter(zq::testkit::wordListFile(words, zq::constants::kFilterNameChecksum)));

    std::vector<zq::GateDefinition> gates(100);
    gates[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine different values in each gate make swapped fields show, and values up to 255 cover the
    // top of a byte's range.
    gates[99] = {255, 254, 253, 252, 251, 250, 249, 248, 247};
    EXPECT_EQ(zq::parseGates(zq::testkit::gatesFile(gates)), gates);

    std::vector<zq::ItemDefinition> items(512);
    // A 30-character name reaches right up to the flag at byte 30, so it is stored without a
    // terminator.
    items[0].name = std::string(30, 'N');
    items[511] = {"Last \xC3\xA9",
                  true,
                  1,
                  2,
                  3,
                  {4, 5, 6, 7, 8, 9, 10},
                  11,
                  12,
                  13,
                  0xFEDC,
                  0x1234,
                  14,
                  15,
                  16,
                  0xDEADBEEF,
                  {17, 18, 19, 20},
                  {21, 22, 23, 24}};
    EXPECT_EQ(zq::parseItems(zq::testkit::itemsFile(items)), items);

    std::vector<zq::SkillDefinition> skills(64);
    skills[63] = {"Skill", 1, 2, 0xABCD, 0x1234, 3, 4};
    EXPECT_EQ(zq::parseSkills(zq::testkit::skillsFile(skills)), skills);
}

TEST(DataTablesTest, itemRecordBuiltByHandFromTheLayout)
{
    // Independent of the kit's item writer: fields at their documented offsets.
    std::vector<Bytes> records(512, Bytes(64, 0));
    // Record 3 starts at 3 * 64 = 192, so a wrong record size shows as well, which record 0 would
    // hide. The reference fills the record in place before the file is built from it.
    Bytes& r = records[3];
    r[0] = 'A';
    r[1] = 'x';
    r[2] = 'e';
    r[30] = 5;    // flag
    r[32] = 2;    // width
    r[33] = 3;    // height
    r[34] = 0x61; // first stat
    r[40] = 0x67; // seventh stat
    r[41] = 0x70; // durability
    r[44] = 0x34; // strength, little-endian
    r[45] = 0x12;
    r[50] = 0x99; // value
    // Were the value read as two bytes, this neighbour would turn 0x99 into 0xEE99.
    r[51] = 0xEE; // unread
    // Little-endian over four bytes: 0x78 at 52 and 0x01 at 55 give 0x01000078.
    r[52] = 0x78; // money
    r[55] = 0x01;
    r[56] = 0xC0; // first class byte
    r[63] = 0xE3; // last extra byte
    const auto items = zq::parseItems(zq::testkit::fixedRecordFile(records, 64, &zq::constants::kItemChecksum));
    ASSERT_TRUE(items.has_value());
    const zq::ItemDefinition& axe = (*items)[3];
    EXPECT_EQ(axe.name, "Axe");
    EXPECT_TRUE(axe.flag);
    EXPECT_EQ(axe.width, 2);
    EXPECT_EQ(axe.height, 3);
    EXPECT_EQ(axe.stats[0], 0x61);
    EXPECT_EQ(axe.stats[6], 0x67);
    EXPECT_EQ(axe.durability, 0x70);
    EXPECT_EQ(axe.strengthRequirement, 0x1234);
    EXPECT_EQ(axe.value, 0x99);
    EXPECT_EQ(axe.money, 0x01000078u);
    EXPECT_EQ(axe.classRequirements[0], 0xC0);
    EXPECT_EQ(axe.extraBytes[3], 0xE3);
}

TEST(DataTablesTest, sizesAndChecksumsDecideWhetherATableLoads)
{
    const Bytes text = zq::testkit::textTableFile({"a"});
    ASSERT_EQ(text.size(), 300000u);
    EXPECT_EQ(zq::parseTextTable(std::span(text).first(299999)), std::nullopt);
    EXPECT_EQ(zq::parseTextTable(text)->size(), 1000u);

    Bytes gates = zq::testkit::gatesFile({});
    EXPECT_EQ(zq::parseGates(std::span(gates).first(899)), std::nullopt);
    // The table ends at 100 * 9 = 900 bytes; the 100 bytes added here neither stop the load nor
    // add gates.
    gates.resize(1000, 0xAB);
    EXPECT_EQ(zq::parseGates(gates)->size(), 100u);

    // A filter whose first record is empty is an empty list; a flipped stored byte breaks the checksum.
    Bytes filter = zq::testkit::wordListFile({}, zq::constants::kFilterChecksum);
    ASSERT_EQ(filter.size(), 20004u);
    EXPECT_EQ(zq::parseFilter(filter), std::vector<std::string>{});
    // Byte 100 lies past the empty first record that ends the list, so no word would be read from
    // it, yet the checksum covers it and the file is refused.
    filter[100] ^= 0x01;
    EXPECT_EQ(zq::parseFilter(filter), std::nullopt);

    struct Case
    {
        const char* name;
        Bytes file;
        // The parsers return different optional types, so each is wrapped to a plain yes or no and
        // one loop can run them all.
        std::function<bool(std::span<const std::uint8_t>)> parses;
    };
    const Case checked[] = {
        {"items", zq::testkit::itemsFile({}), [](auto b) { return zq::parseItems(b).has_value(); }},
        {"skills", zq::testkit::skillsFile({}), [](auto b) { return zq::parseSkills(b).has_value(); }},
        {"names", zq::testkit::wordListFile({"w"}, zq::constants::kFilterNameChecksum),
         [](auto b) { return zq::parseFilterName(b).has_value(); }},
    };
    for (const auto& c : checked)
    {
        EXPECT_TRUE(c.parses(c.file)) << c.name;
        EXPECT_FALSE(c.parses(std::span(c.file).first(c.file.size() - 1))) << c.name << ": checksum cut";
        Bytes flipped = c.file;
        flipped[7] ^= 0x80;
        EXPECT_FALSE(c.parses(flipped)) << c.name << ": record byte flipped";
        Bytes wrongSum = c.file;
        wrongSum.back() ^= 0x01;
        EXPECT_FALSE(c.parses(wrongSum)) << c.name << ": stored checksum flipped";
        Bytes longer = c.file;
        longer.push_back(0x42);
        EXPECT_TRUE(c.parses(longer)) << c.name << ": bytes after the checksum are ignored";
    }
}

TEST(DataTablesTest, npcNameTokenizer)
{
    using zq::NpcName;
    struct Case
    {
        std::string text;
        std::vector<NpcName> names;
    };
    // An entry is a number, a token that is skipped, and a name. The word "end" stops the reading,
    // so entry 2 after it is lost. A number reads up to its first other character: "12ab" gives
    // 12, "xy" gives 0, and 2147483648, too large for an int, gives 0. A quote opens a name
    // without a space before it, and a missing closing quote takes the rest of the text. "8 a" has
    // no name and gives no entry. The single byte E9 comes back as UTF-8.
    const Case cases[] = {
        {"229 1 \"Merchant Brin\"\n", {{229, "Merchant Brin"}}},
        {"// header\n226\t0\tTrainer\r\n227 0 \"x\"", {{226, "Trainer"}, {227, "x"}}},
        {"1 a b\nend x y\n2 c d\n", {{1, "b"}}},
        {"1 a b\n// comment without a line feed", {{1, "b"}}},
        {"-12 a b 12ab c d xy e f", {{-12, "b"}, {12, "d"}, {0, "f"}}},
        {"2147483648 a b -2147483648 c d", {{0, "b"}, {-2147483647 - 1, "d"}}},
        {"5 a\"quoted name\"6 b c", {{5, "quoted name"}, {6, "c"}}},
        {"7 a \"unterminated", {{7, "unterminated"}}},
        {"8 a", {}},
        {"9 a \"\xE9t\xE9\"", {{9, "\xC3\xA9t\xC3\xA9"}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::parseNpcNames(c.text), c.names) << c.text;
    }
    // The kit's writer produces text the tokenizer reads back.
    const std::vector<NpcName> written{{3, "With Space"}, {-1, "Neg"}};
    // The name with a space survives only if the writer quotes it, and -1 checks that the sign is
    // kept.
    EXPECT_EQ(zq::parseNpcNames(zq::testkit::npcNamesText(written)), written);
}

} // namespace
