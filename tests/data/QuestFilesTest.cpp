// Quest and dialog files: read-back, records built by hand from the layout, clamped counts and short files.
#include "data/QuestFiles.hpp"

#include "tools/testkit/DataScrambler.hpp"
#include "tools/testkit/QuestWriters.hpp"

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Fills both lists to sixteen, the most the reader keeps, with values at the edges of their
// fields, so a wrong width, sign or offset shows up as a difference in the comparison.
zq::QuestDefinition fullQuest()
{
    zq::QuestDefinition q;
    q.number = 77;
    // Held in UTF-8 here while the file stores Windows-1252, so the round trip also covers the
    // conversion of the name.
    q.name = "Caf\xC3\xA9 quest";
    for (int i = 0; i < 16; ++i)
    {
        const auto b = static_cast<std::uint8_t>(i);
        q.requirements.push_back({1,
                                  b,
                                  static_cast<std::uint8_t>(b + 1),
                                  static_cast<std::uint8_t>(b + 2),
                                  3,
                                  {1, 0, 2, b},
                                  {static_cast<std::int16_t>(-i), 200, -32768, 32767}});
        // 0xFEDCBA98 has its top bit set and would turn negative if read as signed. The last value
        // runs from -1 to -16 and needs a signed 16-bit read.
        q.conditions.push_back(
            {static_cast<std::int8_t>(i == 0 ? -1 : i), 10, 0xFFFF, 0xFEDCBA98u, static_cast<std::int16_t>(-1 - i)});
    }
    return q;
}

TEST(QuestFilesTest, filesReadBackAsWritten)
{
    std::vector<zq::QuestDefinition> quests(200);
    quests[0] = fullQuest();
    quests[199].number = 3;
    // The name field runs from offset 5 up to the requirements at 38, which is 33 bytes. This name
    // fills it without a terminator, so the reader has to stop at the field's end.
    quests[199].name = std::string(33, 'n');
    // One requirement and no condition: swapped counts would not survive the comparison.
    quests[199].requirements.resize(1);
    EXPECT_EQ(zq::parseQuestFile(zq::testkit::questFile(quests)), quests);

    std::vector<zq::QuestDialogEntry> dialogs(200);
    // Exactly fills the text field, since the answer count follows at offset 300.
    dialogs[0].text = std::string(300, 't');
    dialogs[0].answerCount = 10;
    for (std::size_t i = 0; i < 10; ++i)
    {
        // Runs from -5 to 4, so the sign has to survive.
        dialogs[0].next[i] = static_cast<int>(i) - 5;
        // Reaches 9000000, which does not fit in 16 bits.
        dialogs[0].actions[i] = static_cast<int>(i * 1000000);
        dialogs[0].answers[i] = std::string(64, static_cast<char>('a' + i));
    }
    dialogs[199].text = "Caf\xE9"; // kept in Windows-1252
    dialogs[199].answerCount = 1;
    dialogs[199].answers[0] = "Yes";
    EXPECT_EQ(zq::parseQuestDialogs(zq::testkit::dialogFile(dialogs)), dialogs);
}

TEST(QuestFilesTest, recordsBuiltByHandFromTheLayout)
{
    // Independent of the kit's quest writers: fields at their documented offsets.
    std::vector<Bytes> quests(200, Bytes(584, 0));
    // A record in the middle of the file also checks the record stride: quest 5 starts at 5 * 584
    // = 2920.
    Bytes& q = quests[5];
    q[0] = 2;          // requirement count
    q[2] = 1;          // condition count
    q[4] = 9;          // shown number
    q[5] = 'Q';        // name
    q[6] = 0xE9;       // Windows-1252 e-acute
    q[38 + 0] = 0xEE;  // unread
    q[38 + 1] = 1;     // kind
    q[38 + 2] = 4;     // group
    q[38 + 3] = 7;     // index
    q[38 + 4] = 11;    // level
    q[38 + 5] = 2;     // condition key
    q[38 + 8] = 1;     // class byte of class 2
    // The four dialog numbers start 10 bytes into the requirement, low byte first: FE FF is
    // 0xFFFE, or -2 as a signed 16-bit value.
    q[38 + 10] = 0xFE; // D0 = -2
    q[38 + 11] = 0xFF;
    q[38 + 16] = 0x34; // D3 = 0x1234
    q[38 + 17] = 0x12;
    // Requirements are 18 bytes apart, 38 + 18 = 56. Sixteen of them end at 38 + 288 = 326, two
    // bytes before the conditions.
    q[56 + 1] = 9;     // second requirement's kind
    q[326] = 0xAB;     // unread gap
    q[328 + 1] = 0xFF; // class key: any
    q[328 + 4] = 10;   // minimum level
    q[328 + 6] = 0x90; // maximum level 400
    q[328 + 7] = 0x01;
    q[328 + 8] = 0x78; // money
    q[328 + 9] = 0x56;
    q[328 + 10] = 0x34;
    q[328 + 11] = 0x12;
    q[328 + 12] = 0xF6; // failure dialog -10
    q[328 + 13] = 0xFF;
    const auto parsedQuests = zq::parseQuestFile(zq::testkit::fixedRecordFile(quests, 584, nullptr));
    ASSERT_TRUE(parsedQuests);
    const zq::QuestDefinition& quest = (*parsedQuests)[5];
    EXPECT_EQ(quest.number, 9);
    EXPECT_EQ(quest.name, "Q\xC3\xA9");
    ASSERT_EQ(quest.requirements.size(), 2u);
    EXPECT_EQ(quest.requirements[0], (zq::QuestRequirement{1, 4, 7, 11, 2, {0, 0, 1, 0}, {-2, 0, 0, 0x1234}}));
    EXPECT_EQ(quest.requirements[1].kind, 9);
    ASSERT_EQ(quest.conditions.size(), 1u);
    EXPECT_EQ(quest.conditions[0], (zq::QuestLevelCondition{-1, 10, 400, 0x12345678u, -10}));

    std::vector<Bytes> dialogs(200, Bytes(1024, 0));
    Bytes& d = dialogs[199];
    d[0] = 'H';
    d[1] = 'i';
    d[300] = 2;        // answer count
    // Ten 4-byte next numbers fill 304 to 343, ten actions fill 344 to 383, and ten 64-byte
    // answers fill 384 to 1023, the end of the record.
    d[304 + 4] = 0x07; // next of answer 1
    d[344] = 0xFF;     // action of answer 0: -1
    d[345] = 0xFF;
    d[346] = 0xFF;
    d[347] = 0xFF;
    d[384 + 64] = 'B'; // answer 1's text
    const auto parsedDialogs = zq::parseQuestDialogs(zq::testkit::fixedRecordFile(dialogs, 1024, nullptr));
    ASSERT_TRUE(parsedDialogs);
    const zq::QuestDialogEntry& dialog = (*parsedDialogs)[199];
    EXPECT_EQ(dialog.text, "Hi");
    EXPECT_EQ(dialog.answerCount, 2);
    EXPECT_EQ(dialog.next[1], 7);
    EXPECT_EQ(dialog.actions[0], -1);
    EXPECT_EQ(dialog.answers[1], "B");
}

TEST(QuestFilesTest, storedCountsAreClamped)
{
    struct Case
    {
        std::int32_t stored;
        std::size_t expected;
    };
    const zq::QuestDefinition full = fullQuest();
    // The counts are signed 16-bit values: -3 is stored as FD FF and must give 0, not 65533 cut
    // down to 16.
    for (const Case c : {Case{20, 16}, Case{-3, 0}, Case{16, 16}, Case{1, 1}, Case{0, 0}, Case{-32768, 0}})
    {
        // All sixteen places of both lists are filled, so the stored count alone decides how many
        // entries come back.
        Bytes record = zq::testkit::questRecord(full);
        // Both counts are overwritten, requirements in bytes 0 and 1, conditions in bytes 2 and 3.
        record[0] = static_cast<std::uint8_t>(c.stored);
        record[1] = static_cast<std::uint8_t>(c.stored >> 8);
        record[2] = static_cast<std::uint8_t>(c.stored);
        record[3] = static_cast<std::uint8_t>(c.stored >> 8);
        std::vector<Bytes> records(200, Bytes(584, 0));
        records[0] = record;
        const auto quests = zq::parseQuestFile(zq::testkit::fixedRecordFile(records, 584, nullptr));
        ASSERT_TRUE(quests);
        EXPECT_EQ((*quests)[0].requirements.size(), c.expected) << c.stored;
        EXPECT_EQ((*quests)[0].conditions.size(), c.expected) << c.stored;
    }

    // The answer count is 32 bits wide and is held between 0 and 10.
    for (const Case c : {Case{11, 10}, Case{-1, 0}, Case{10, 10}, Case{0x7FFFFFFF, 10}, Case{3, 3}})
    {
        zq::QuestDialogEntry entry;
        entry.answerCount = c.stored;
        // The last answer is read whatever the count says, even when that is 0.
        entry.answers[9] = "Last";
        const auto dialogs = zq::parseQuestDialogs(zq::testkit::dialogFile({entry}));
        ASSERT_TRUE(dialogs);
        EXPECT_EQ((*dialogs)[0].answerCount, static_cast<int>(c.expected)) << c.stored;
        EXPECT_EQ((*dialogs)[0].answers[9], "Last");
    }
}

TEST(QuestFilesTest, shortFilesGiveNoTableAndLongerOnesAreRead)
{
    Bytes quests = zq::testkit::questFile({fullQuest()});
    ASSERT_EQ(quests.size(), 116800u);
    // 200 records of 584 bytes make 116800. One byte less gives no table at all, not a table of
    // 199 quests.
    EXPECT_FALSE(zq::parseQuestFile(Bytes(quests.begin(), quests.end() - 1)));
    EXPECT_FALSE(zq::parseQuestFile({}));
    // A trailing byte is ignored and must neither add a record nor change the first one.
    quests.push_back(0x55);
    const auto read = zq::parseQuestFile(quests);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 200u);
    EXPECT_EQ((*read)[0], fullQuest());

    // An empty list still writes 200 records of 1024 bytes, 204800 in all.
    Bytes dialogs = zq::testkit::dialogFile({});
    ASSERT_EQ(dialogs.size(), 204800u);
    EXPECT_FALSE(zq::parseQuestDialogs(Bytes(dialogs.begin(), dialogs.end() - 1)));
    dialogs.push_back(0);
    EXPECT_TRUE(zq::parseQuestDialogs(dialogs));
}

} // namespace
