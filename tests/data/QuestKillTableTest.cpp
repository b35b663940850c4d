// The kill-quest file: read-back, the empty file, field offsets, and every way a file is refused.
#include "data/QuestKillTable.hpp"

#include "core/Constants.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testkit/QuestWriters.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Holds number 7 twice, with different shown numbers, so that a lookup has a first and a second
// match to choose from.
zq::QuestKillTable sampleTable()
{
    zq::QuestKillTable table;
    table.valid = true;
    for (int i = 0; i < 21; ++i)
    {
        table.names.push_back("Name " + std::to_string(i));
    }
    // Fills the 64-byte name field completely and leaves no room for a terminator, as the
    // 300-character text below does for its own field.
    table.names[20] = std::string(64, 'z');
    table.entries.push_back({7, 70, "Spiders", {"t0", "t1", "t2", "t3", std::string(300, 'x')}});
    table.entries.push_back({9, 90, "Caf\xE9", {"", "", "", "", ""}});
    table.entries.push_back({7, 71, "Second spiders", {"a", "b", "c", "d", "e"}});
    return table;
}

TEST(QuestKillTableTest, fileReadsBackAsWrittenAndFindsTheFirstEntry)
{
    const zq::QuestKillTable table = sampleTable();
    const zq::QuestKillTable read = zq::parseQuestKillFile(zq::testkit::questKillFile(table));
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.names, table.names);
    EXPECT_EQ(read.entries, table.entries);
    // Both the entry shown as 70 and the one shown as 71 carry number 7. The lookup returns the
    // earlier one, and null for a number that is not there.
    ASSERT_NE(read.find(7), nullptr);
    EXPECT_EQ(read.find(7)->shownNumber, 70);
    EXPECT_EQ(read.find(9)->name, "Caf\xE9"); // texts stay in Windows-1252
    EXPECT_EQ(read.find(8), nullptr);
}

TEST(QuestKillTableTest, fileWithoutEntriesIsValid)
{
    zq::QuestKillTable empty;
    empty.names.assign(21, "n");
    const Bytes file = zq::testkit::questKillFile(empty);
    // An 8-byte header, 21 names of 64 bytes and a 4-byte checksum. The names are present even
    // when there are no entries.
    ASSERT_EQ(file.size(), 8u + 1344u + 4u);
    const zq::QuestKillTable read = zq::parseQuestKillFile(file);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.names.size(), 21u);
    EXPECT_TRUE(read.entries.empty());
}

TEST(QuestKillTableTest, entryFieldsSitAtTheirOffsets)
{
    zq::QuestKillTable table;
    table.entries.resize(1);
    // The body is still plain and has no checksum, so fields can be set by offset before sealing.
    // An entry takes 2 + 2 + 64 + 5 * 300 = 1568 bytes and the first one starts at 8 + 1344 =
    // 1352.
    Bytes body = zq::testkit::questKillBody(table);
    ASSERT_EQ(body.size(), 1352u + 1568u);
    body[1352] = 0x34; // quest number 0x1234
    body[1353] = 0x12;
    body[1354] = 0x02; // shown number 2
    body[1356] = 'N';
    body[1420] = 'T';           // first text
    body[1420 + 4 * 300] = 'L'; // last text
    body[8 + 6 * 64] = 'A';     // name 6
    const zq::QuestKillTable read = zq::parseQuestKillFile(zq::testkit::sealQuestKillBody(body));
    ASSERT_TRUE(read.valid);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].questNumber, 0x1234);
    EXPECT_EQ(read.entries[0].shownNumber, 2);
    EXPECT_EQ(read.entries[0].name, "N");
    EXPECT_EQ(read.entries[0].texts[0], "T");
    EXPECT_EQ(read.entries[0].texts[4], "L");
    EXPECT_EQ(read.names[6], "A");
}

TEST(QuestKillTableTest, damagedFilesAreRefused)
{
    const Bytes body = zq::testkit::questKillBody(sampleTable());
    struct Case
    {
        const char* what;
        std::function<Bytes()> make;
    };
    // Changes a copy of the body before it is sealed, so the checksum fits the damaged content and
    // the refusal has to come from a check on the content itself. The change is captured by value
    // because the returned function runs after this call has ended.
    const auto sealedWith = [&](std::function<void(Bytes&)> change)
    {
        return [&body, change]
        {
            Bytes b = body;
            change(b);
            return zq::testkit::sealQuestKillBody(b);
        };
    };
    // The sample has 21 names and 3 entries. A name count of 21 plus 256 keeps the low byte right,
    // so it catches a reader that looks at one byte only. An entry count of 4 no longer agrees
    // with the file's length.
    const Case cases[] = {
        {"checksum off by one",
         [&]
         {
             Bytes f = zq::testkit::sealQuestKillBody(body);
             // The checksum closes the file, so this flips one of its bits and leaves the body
             // intact.
             f.back() ^= 0x01;
             return f;
         }},
        {"checksum of the plain bytes",
         [&]
         {
             Bytes f = body;
             zq::testkit::scrambleXor3(f);
             // The bytes are scrambled as usual, but the sum is taken before scrambling. A file
             // with such a sum must be refused.
             const std::uint32_t plainSum = zq::testkit::checksum(body, zq::constants::kKillQuestChecksum);
             for (int s = 0; s < 32; s += 8)
             {
                 f.push_back(static_cast<std::uint8_t>(plainSum >> s));
             }
             return f;
         }},
        {"other magic", sealedWith([](Bytes& b) { b[3] = 'X'; })},
        {"name count 20", sealedWith([](Bytes& b) { b[4] = 20; })},
        {"name count 21 plus 256", sealedWith([](Bytes& b) { b[5] = 1; })},
        {"entry count one more than stored", sealedWith([](Bytes& b) { b[6] = 4; })},
        {"entry count 257", sealedWith(
                                [](Bytes& b)
                                {
                                    // Bytes 1 and 1 make 0x0101, or 257. The body is resized to
                                    // match, so the length is right and the limit of 256 is what
                                    // refuses it.
                                    b[6] = 1;
                                    b[7] = 1;
                                    b.resize(8 + 1344 + 257 * 1568);
                                })},
        {"one byte more", sealedWith([](Bytes& b) { b.push_back(0); })},
        {"one byte less", sealedWith([](Bytes& b) { b.pop_back(); })},
        {"header only", sealedWith([](Bytes& b) { b.resize(8); })},
        {"shorter than 12 bytes", [] { return Bytes(11, 0); }},
        {"empty", [] { return Bytes(); }},
    };
    for (const Case& c : cases)
    {
        const zq::QuestKillTable read = zq::parseQuestKillFile(c.make());
        EXPECT_FALSE(read.valid) << c.what;
        // A refused file must not hand out the part that was read before the fault was found.
        EXPECT_TRUE(read.names.empty() && read.entries.empty()) << c.what;
    }

    // 256 entries is the most a file may hold.
    zq::QuestKillTable most;
    most.entries.resize(256);
    EXPECT_TRUE(zq::parseQuestKillFile(zq::testkit::questKillFile(most)).valid);
}

} // namespace
