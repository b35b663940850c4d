// GameData over a generated Data folder: everything read back, required-file messages, optional tables,
// lookups that never throw, the language change with the views made before it, and game-text copies.
#include "data/GameData.hpp"

#include "core/DataFolder.hpp"
#include "data/GameTables.hpp"
#include "data/TextIds.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoGameData.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/GameDataWriters.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a complete generated Data folder of its own, which the test then damages or
// extends through readFile and writeFile before loading it. Nothing is loaded here, because most
// tests need their changes on disk first.
class GameDataTest : public ::testing::Test
{
protected:
    // Also called in the middle of a test to get an undamaged folder back.
    void SetUp() override
    {
        // The folder carries the running test's name, so tests running side by side do not
        // overwrite each other's files.
        mRoot =
            zq::test::outputFolder() / "GameDataTest" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Without this, files that an earlier run added or left behind would still be there, and a
        // test that counts on a missing file could find one. A folder that does not exist yet is
        // no error.
        fs::remove_all(mRoot);
        zq::demodata::writeDemoGameData(mRoot);
    }

    Bytes readFile(const std::string& relative) const
    {
        // Binary mode keeps the bytes as they are on systems that translate line ends. A file that
        // cannot be opened gives an empty vector, not a failure.
        std::ifstream file(mRoot / relative, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }

    void writeFile(const std::string& relative, const Bytes& bytes) const
    {
        zq::testkit::writeFile((mRoot / relative).string(), bytes);
    }

    fs::path mRoot;
};

TEST_F(GameDataTest, generatedFolderLoadsWithEveryFieldAsWritten)
{
    const zq::DataFolder folder(mRoot);
    const zq::GameData data(folder, "Eng");
    EXPECT_TRUE(data.loaded);
    EXPECT_EQ(data.clientInfo, zq::demodata::demoClientInfo());
    // Not the demo's connect server: a test that opens a login scene on this Data would take the place of a demo
    // game running on the machine (the demo server lets a new connection replace its client).
    EXPECT_NE(data.clientInfo.connectPort, zq::demodata::kDemoConnectPort);

    const auto toServer = zq::demodata::demoClientToServerKeys();
    EXPECT_EQ(data.encryptionKeys.modulus, toServer.modulus);
    EXPECT_EQ(data.encryptionKeys.encryptionKey, toServer.encryptionKey);
    EXPECT_EQ(data.encryptionKeys.xorKey, toServer.xorKey);
    // The keys are compared field by field because each direction fills its own arrays: nothing
    // supplies a decryption array for the encryption keys, so that one stays zero.
    EXPECT_EQ(data.encryptionKeys.decryptionKey, (std::array<std::uint32_t, 4>{}));
    const auto toClient = zq::demodata::demoServerToClientKeys();
    EXPECT_EQ(data.decryptionKeys.modulus, toClient.modulus);
    EXPECT_EQ(data.decryptionKeys.decryptionKey, toClient.decryptionKey);
    EXPECT_EQ(data.decryptionKeys.xorKey, toClient.xorKey);

    ASSERT_EQ(data.texts.size(), 1000u);
    EXPECT_EQ(data.texts, zq::demodata::demoTexts());
    EXPECT_EQ(data.text(457), "[GM]");
    EXPECT_EQ(data.filterWords, (std::vector<std::string>{"rude", "crude"}));
    EXPECT_EQ(data.filterNames, (std::vector<std::string>{"Admin", "Moderator"}));
    ASSERT_EQ(data.gates.size(), 100u);
    EXPECT_EQ(data.gates[1].target, 2);
    ASSERT_EQ(data.items.size(), 512u);
    // Item numbers are group times 32 plus the index in the group, here 14 * 32 + 15 = 463.
    EXPECT_EQ(data.item(14 * 32 + 15)->name, "Coins");
    ASSERT_EQ(data.skills.size(), 64u);
    EXPECT_EQ(data.skill(19)->name, "Heavy Strike");
    EXPECT_EQ(data.npcName(229), "Merchant Brin");
    EXPECT_EQ(data.npcNames.size(), zq::demodata::demoNpcNames().size());
}

TEST_F(GameDataTest, damagedRequiredFilesGiveTheirMessages)
{
    const std::string clientInfoMessage = "Data/Local/ClientInfo.bmd is missing or damaged";
    const std::string keysMessage = "Data/Enc1.dat or Data/Dec2.dat is missing or damaged";
    const std::string textMessage = "Data/Local/Text_Eng.bmd is missing or damaged (check Language in Config.ini)";
    const std::string encryptionUnusable = "Data/Enc1.dat holds keys the packet cipher cannot use";
    const std::string decryptionUnusable = "Data/Dec2.dat holds keys the packet cipher cannot use";
    const std::string noHost = "Data/Local/ClientInfo.bmd is damaged: it names no connect-server host";
    const std::string badHost =
        "Data/Local/ClientInfo.bmd is damaged: its connect-server host holds characters no host name has";
    const std::string noPort = "Data/Local/ClientInfo.bmd is damaged: it names no connect-server port";
    const std::string badVersion = "Data/Local/ClientInfo.bmd names the client version \"1.0r.05\", which is not of "
                                   "the form 1.23.45 (a digit, a point, two digits, a point, two digits) that the "
                                   "login sends";
    const std::string shortVersion = "Data/Local/ClientInfo.bmd names the client version \"1.2.3\", which is not of "
                                     "the form 1.23.45 (a digit, a point, two digits, a point, two digits) that the "
                                     "login sends";
    // The damaged character in this case is DEL, which the message shows as a question mark so
    // that no control character reaches the reader.
    const std::string controlVersion = "Data/Local/ClientInfo.bmd names the client version \"1.02.0?\", which is not "
                                       "of the form 1.23.45 (a digit, a point, two digits, a point, two digits) that "
                                       "the login sends";
    const std::string slashVersion = "Data/Local/ClientInfo.bmd names the client version \"1./2.05\", which is not "
                                     "of the form 1.23.45 (a digit, a point, two digits, a point, two digits) that "
                                     "the login sends";
    const auto versionMessage = [](std::string_view shown)
    {
        return "Data/Local/ClientInfo.bmd names the client version \"" + std::string(shown) +
               "\", which is not of the form 1.23.45 (a digit, a point, two digits, a point, two digits) that the "
               "login sends";
    };
    // Writes another version over the demo's, which is stored in an 8-byte field.
    const auto setVersion = [](Bytes& b, std::string_view version)
    {
        // The stored byte is changed by the difference between the old and the new character,
        // which works without undoing the scrambling. For "1.2.3" the third byte is changed by '0'
        // ^ '2' = 0x02. Positions past the new text become zero, so nothing of the demo's version
        // remains. A version of eight characters, such as "1.02.055", fills the field and leaves
        // no terminator.
        const std::string_view demo = "1.02.05";
        for (std::size_t i = 0; i < 8; ++i)
        {
            const char was = i < demo.size() ? demo[i] : '\0';
            const char now = i < version.size() ? version[i] : '\0';
            b[117 + i] ^= static_cast<std::uint8_t>(was ^ now);
        }
    };
    // Stored bytes of the client information unscramble byte by byte, so a flipped stored bit is the same bit
    // flipped in the value: host "127.0.0.1" at 65, port at 98, version "1.02.05" at 117.
    const std::string_view demoHost = zq::demodata::kDemoConnectHost;
    // The host cases below flip fixed bytes and count on this text: byte 65 must be '1' and byte
    // 68 the first point. Another demo host would make them damage something else, so the test
    // stops here first.
    ASSERT_EQ(demoHost, "127.0.0.1");
    // Stores `value` as word `j` of the array at `offset` of a key file (6: modulus, 22: second array).
    const auto setWord = [](Bytes& b, std::size_t offset, std::size_t j, std::uint32_t value)
    {
        // A key file stores each word combined by XOR with the table word of the same position,
        // low byte first. Word 3 of the modulus array lands at 6 + 4 * 3 = 18, word 2 of the
        // second array at 22 + 4 * 2 = 30.
        const std::uint32_t stored = value ^ zq::constants::kKeyFileXor[j];
        for (std::size_t i = 0; i < 4; ++i)
        {
            b[offset + 4 * j + i] = static_cast<std::uint8_t>(stored >> (8 * i));
        }
    };
    struct Case
    {
        const char* name;
        const char* file;
        // A null entry in the table becomes an empty function, which tests as false and selects
        // the deletion.
        std::function<void(Bytes&)> damage; // empty: delete the file
        std::string message;
    };
    // Each row does one kind of damage and names the exact message it must give. Flipping '1' at
    // byte 65 leaves a zero there, so the host is empty; flipping the zero after the host's nine
    // characters leaves the control character 1. In the version, '2' ^ 0x40 is 'r', and '/' is the
    // character just below '0', which catches a digit check with a wrong lower bound. Key files
    // that cannot be read and keys the cipher cannot use have different messages.
    const Case cases[] = {
        {"client information one byte longer", "Local/ClientInfo.bmd", [](Bytes& b) { b.push_back(0); },
         clientInfoMessage},
        {"client information one byte shorter", "Local/ClientInfo.bmd", [](Bytes& b) { b.pop_back(); },
         clientInfoMessage},
        {"client information missing", "Local/ClientInfo.bmd", nullptr, clientInfoMessage},
        {"client information whose host lost its first character", "Local/ClientInfo.bmd",
         [](Bytes& b) { b[65] ^= '1'; }, noHost},
        {"client information whose host's end became a control character", "Local/ClientInfo.bmd",
         [&](Bytes& b) { b[65 + demoHost.size()] ^= 0x01; }, badHost},
        {"client information whose host holds a space", "Local/ClientInfo.bmd", [](Bytes& b) { b[68] ^= '.' ^ ' '; },
         badHost},
        {"client information whose port became 0", "Local/ClientInfo.bmd",
         [](Bytes& b)
         {
             // Flipping a byte with its own value gives zero. The port takes two bytes, low byte
             // first, and both must be cleared for it to read as 0.
             b[98] ^= static_cast<std::uint8_t>(zq::demodata::kUnservedConnectPort);
             b[99] ^= static_cast<std::uint8_t>(zq::demodata::kUnservedConnectPort >> 8);
         },
         noPort},
        {"client information whose version digit became a letter", "Local/ClientInfo.bmd",
         [](Bytes& b) { b[117 + 3] ^= 0x40; }, badVersion},
        {"client information whose version digit became the character below '0'", "Local/ClientInfo.bmd",
         [](Bytes& b) { b[117 + 2] ^= '0' ^ '/'; }, slashVersion},
        {"client information with a version written as 1.2.3", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1.2.3"); }, shortVersion},
        {"client information whose last version digit became DEL", "Local/ClientInfo.bmd",
         [](Bytes& b) { b[117 + 6] ^= '5' ^ 0x7F; }, controlVersion},
        // Short versions, whose missing digits the login would send as '0', and a version of other points or
        // one digit too many.
        {"client information without a version", "Local/ClientInfo.bmd", [&](Bytes& b) { setVersion(b, ""); },
         versionMessage("")},
        {"client information with a version written as 1.", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1."); }, versionMessage("1.")},
        {"client information with a version written as 1.02", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1.02"); }, versionMessage("1.02")},
        {"client information with a version written as 1-02-05", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1-02-05"); }, versionMessage("1-02-05")},
        {"client information with a version written as 1.02-05", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1.02-05"); }, versionMessage("1.02-05")},
        {"client information with a version written as 1.02.055", "Local/ClientInfo.bmd",
         [&](Bytes& b) { setVersion(b, "1.02.055"); }, versionMessage("1.02.055")},
        {"encryption keys with a wrong magic", "Enc1.dat", [](Bytes& b) { b[0] ^= 0xFF; }, keysMessage},
        {"decryption keys with a wrong size field", "Dec2.dat", [](Bytes& b) { b[2] = 70; }, keysMessage},
        {"encryption keys cut after the second array", "Enc1.dat", [](Bytes& b) { b.resize(38); }, keysMessage},
        {"decryption keys with a zero modulus word", "Dec2.dat",
         [](Bytes& b)
         {
             // Modulus word 1 at offset 10: store the table word itself, so it reads as zero.
             const std::uint32_t word = zq::constants::kKeyFileXor[1];
             // A word combined with itself is zero, so storing the table's own word 1 at 6 + 4 =
             // 10 makes the second modulus word read as zero. Magic and size stay right, so the
             // zero is what gets the file refused.
             for (std::size_t i = 0; i < 4; ++i)
             {
                 b[10 + i] = static_cast<std::uint8_t>(word >> (8 * i));
             }
         },
         keysMessage},
        {"encryption key whose product overflows 32 bits", "Enc1.dat",
         [&](Bytes& b) { setWord(b, 22, 2, 0xFFFFFFFFu); }, encryptionUnusable},
        {"decryption modulus past the 18-bit limit", "Dec2.dat", [&](Bytes& b) { setWord(b, 6, 3, 1u << 18); },
         decryptionUnusable},
        {"encryption keys missing", "Enc1.dat", nullptr, keysMessage},
        {"decryption keys missing", "Dec2.dat", nullptr, keysMessage},
        {"text table of 299,999 bytes", "Local/Text_Eng.bmd", [](Bytes& b) { b.pop_back(); }, textMessage},
        {"text table missing", "Local/Text_Eng.bmd", nullptr, textMessage},
    };
    for (const auto& c : cases)
    {
        // Starts each case from an undamaged folder. Otherwise the client information broken by
        // the first case would stop all later loads, and its message would hide theirs.
        SetUp();
        if (c.damage)
        {
            Bytes bytes = readFile(c.file);
            c.damage(bytes);
            writeFile(c.file, bytes);
        }
        else
        {
            fs::remove(mRoot / c.file);
        }
        const zq::DataFolder folder(mRoot);
        // Caught by hand because the text of the message is under test, not just the throw. A
        // constructor that returns is reported as a failure, and the loop goes on to the next
        // case.
        try
        {
            zq::GameData data(folder, "Eng");
            ADD_FAILURE() << c.name << ": loaded";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(error.what(), c.message) << c.name;
        }
    }

    // The first failure in load order wins: client information before keys before texts.
    fs::remove(mRoot / "Enc1.dat");
    // The last case of the loop has already deleted this table, and removing a missing file is no
    // error. Doing it again keeps this check independent of the order of the cases.
    fs::remove(mRoot / "Local/Text_Eng.bmd");
    const zq::DataFolder folder(mRoot);
    // The inner handler checks the message and throws again, so that the outer check still sees
    // the exception; a load that succeeds fails the test as well.
    EXPECT_THROW(
        {
            try
            {
                zq::GameData data(folder, "Eng");
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_EQ(error.what(), keysMessage);
                throw;
            }
        },
        std::runtime_error);
    // A language without a text file names itself in the message.
    SetUp();
    // The folder is complete for English, so the language code alone causes the failure, and the
    // message has to name Text_Xyz instead of Text_Eng.
    const zq::DataFolder complete(mRoot);
    try
    {
        zq::GameData data(complete, "Xyz");
        ADD_FAILURE() << "loaded without a text table";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "Data/Local/Text_Xyz.bmd is missing or damaged (check Language in Config.ini)");
    }
}

// A damaged optional table leaves its member empty and the game goes on; the log names the file and why, so
// that a game without item names is not taken for a game whose items have none. A missing one is silent.
TEST_F(GameDataTest, optionalTablesStayEmptyWhenDamagedOrMissingAndOnlyTheDamagedAreLogged)
{
    const std::pair<const char*, const char*> checksummed[] = {{"Local/skill.bmd", "its checksum does not match"},
                                                               {"Local/Filter.bmd", "its checksum does not match"},
                                                               {"Local/FilterName.bmd", "its checksum does not match"}};
    for (const auto& [file, why] : checksummed)
    {
        Bytes bytes = readFile(file);
        // The file keeps its length, so the size check passes and the checksum has to be the
        // reason in the log.
        bytes[10] ^= 0x01; // under the checksum
        writeFile(file, bytes);
    }
    // A copy cut short, as a full disk leaves it.
    Bytes items = readFile("Local/item.bmd");
    // The full table is 512 * 64 record bytes and a four-byte checksum, 32772 in all, which is the
    // length the log line must name.
    items.resize(1000);
    writeFile("Local/item.bmd", items);
    Bytes gates = readFile("Gate.bmd");
    // The gate table is 100 * 9 = 900 bytes with no room for a checksum, so its damage is shown by
    // the length.
    gates.resize(gates.size() - 1);
    writeFile("Gate.bmd", gates);
    fs::remove(mRoot / "Local/NPCName(kor).txt");

    // Capturing starts before the load, because the tables are read and reported while GameData is
    // being constructed.
    zq::test::LogCapture log;
    const zq::DataFolder folder(mRoot);
    const zq::GameData data(folder, "Eng");
    EXPECT_TRUE(data.loaded);
    EXPECT_TRUE(data.items.empty());
    EXPECT_TRUE(data.skills.empty());
    EXPECT_TRUE(data.filterWords.empty());
    EXPECT_TRUE(data.filterNames.empty());
    EXPECT_TRUE(data.gates.empty());
    EXPECT_TRUE(data.npcNames.empty());
    EXPECT_EQ(data.item(0), nullptr);
    EXPECT_EQ(data.skill(0), nullptr);
    // The text table is a required file and was left whole, so it loads in full beside five
    // damaged tables.
    EXPECT_EQ(data.texts.size(), 1000u);

    for (const auto& [file, why] : checksummed)
    {
        // Exactly one line per file: a table must not be reported twice.
        EXPECT_EQ(log.linesWith({std::string("Data/") + file + " is damaged (", why}).size(), 1u) << file;
    }
    EXPECT_EQ(log.linesWith({"Data/Local/item.bmd is damaged (it is 1000 bytes long, the table needs 32772)"}).size(),
              1u);
    EXPECT_EQ(log.linesWith({"Data/Gate.bmd is damaged (it is 899 bytes long, the table needs 900)"}).size(), 1u);
    EXPECT_TRUE(log.linesWith({"NPCName"}).empty()) << "a missing table is no news";
    // Three checksum failures and two wrong lengths make five; a line for the missing name file
    // would make six.
    EXPECT_EQ(log.linesWith({"is damaged"}).size(), 5u);
}

TEST_F(GameDataTest, lookupsNeverThrow)
{
    // Two entries with the same number 5, written byte by byte; the lookup below must give the
    // second name.
    writeFile("Local/NPCName(kor).txt",
              Bytes{'5', ' ', 'a', ' ', 'O', 'l', 'd', '\n', '5', ' ', 'a', ' ', 'N', 'e', 'w', '\n'});
    std::vector<std::string> texts(1000);
    texts[1] = "%s";
    texts[2] = "%s and %s";
    texts[3] = "x";
    texts[4] = "no placeholder";
    texts[457] = "[GM]";
    texts[458] = "[CM]";
    writeFile("Local/Text_Eng.bmd", zq::testkit::textTableFile(texts));
    const zq::DataFolder folder(mRoot);
    const zq::GameData data(folder, "Eng");

    // Comparing addresses shows that an id outside the table returns the shared empty text, a
    // reference that stays valid, and not one to a temporary.
    EXPECT_EQ(&data.text(-1), &zq::emptyText());
    EXPECT_EQ(&data.text(1000), &zq::emptyText());
    EXPECT_EQ(data.text(999), "");
    EXPECT_EQ(data.formatText(1, "Arg"), "Arg");
    // One argument fills the first placeholder and leaves the second as it stands. A text without
    // a placeholder comes back unchanged.
    EXPECT_EQ(data.formatText(2, "A"), "A and %s");
    EXPECT_EQ(data.formatText(3, "A"), "x");
    EXPECT_EQ(data.formatText(4, "A"), "no placeholder");
    EXPECT_EQ(data.formatText(-7, "A"), "");
    EXPECT_EQ(data.item(512), nullptr);
    EXPECT_EQ(data.item(-5), nullptr);
    ASSERT_NE(data.item(2), nullptr);
    EXPECT_EQ(data.item(2)->name, "") << "an empty record is still a definition";
    EXPECT_EQ(data.skill(64), nullptr);
    EXPECT_EQ(data.npcName(5), "New") << "the later line wins";
    EXPECT_EQ(&data.npcName(6), &zq::emptyText());

    // A default-constructed GameData has no tables, and its lookups must give the same empty
    // answers as an id out of range, so callers need not ask first whether anything was loaded.
    const zq::GameData empty;
    EXPECT_FALSE(empty.loaded);
    EXPECT_EQ(&empty.text(0), &zq::emptyText());
    EXPECT_EQ(empty.item(0), nullptr);
    EXPECT_EQ(empty.skill(0), nullptr);
    EXPECT_EQ(empty.encryptionKeys, zq::SimpleModulusKeys{});
}

TEST_F(GameDataTest, languageChangeReplacesTextsOnlyOnSuccess)
{
    // Three languages for three outcomes: Spn has a full table, Por one that is a byte short, and
    // Xyz has no file at all.
    std::vector<std::string> spanish(1000, "es");
    writeFile("Local/Text_Spn.bmd", zq::testkit::textTableFile(spanish));
    Bytes shortTable = zq::testkit::textTableFile(spanish);
    shortTable.pop_back();
    writeFile("Local/Text_Por.bmd", shortTable);
    const zq::DataFolder folder(mRoot);
    zq::GameData data(folder, "Eng");

    // A copy, not a reference: the table it comes from is replaced further down, and the old text
    // is needed for the comparisons after that.
    const std::string english = data.text(3);
    ASSERT_FALSE(english.empty());
    EXPECT_FALSE(data.loadTexts(folder, "Por"));
    EXPECT_FALSE(data.loadTexts(folder, "Xyz"));
    // Both failed loads must leave the English table untouched, so a new table may take its place
    // only once it has been read completely.
    EXPECT_EQ(data.text(3), english);
    EXPECT_TRUE(data.loadTexts(folder, "Spn"));
    EXPECT_EQ(data.text(3), "es");
    EXPECT_TRUE(data.loadTexts(folder, "eng")) << "file names are looked up without regard to case";
    EXPECT_EQ(data.text(3), english);

    // A view made before the changes reads the table now in force (AddressSanitizer sees a stale one).
    const zq::GameTables tables = zq::makeGameTables(data);
    EXPECT_TRUE(data.loadTexts(folder, "Spn"));
    // The view must look the table up through the game data at each call. Had it kept a pointer to
    // the old strings, this read would reach freed memory.
    EXPECT_EQ(tables.text(0), "es");
    EXPECT_EQ(tables.text(999), "es");
    EXPECT_EQ(tables.text(1000), "");
    EXPECT_FALSE(data.loadTexts(folder, "Por"));
    // A failed change leaves the view on Spanish, the last table that loaded, and does not fall
    // back to English.
    EXPECT_EQ(tables.text(1), "es");

    struct Case
    {
        const char* code;
        int index;
    };
    // Upper and lower case do not matter, but the whole code must match: "Spnx" and "English" are
    // unknown codes. Unknown and empty codes give 0, the same as Eng.
    const Case cases[] = {{"Eng", 0},     {"spn", 1},  {"SPN", 1}, {"POR", 2}, {"Por", 2},
                          {"English", 0}, {"Spnx", 0}, {"", 0},    {"Kor", 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::languageIndex(c.code), c.index) << c.code;
    }
}

TEST(CopyGameTextTest, copiesTextsInsideTheTableAndGivesEmptyOutside)
{
    const std::vector<std::string> texts = {"zero", "", "two"};
    struct Case
    {
        int id;
        const char* text;
    };
    // Id 3 is the first one past the three texts. The last case is the lowest int, written as a
    // subtraction because 2147483648 itself does not fit an int. Id 1 is inside the table and
    // empty, and gives the same result as an id outside.
    const Case cases[] = {{0, "zero"}, {1, ""}, {2, "two"}, {3, ""}, {-1, ""}, {-2147483647 - 1, ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::copyGameText(texts, c.id), c.text) << c.id;
    }
    EXPECT_EQ(zq::copyGameText({}, 0), "");
}

// Ids no other test asks for: the report is once per id for the whole program.
TEST(MissingTextTest, everyLookupReportsAnEmptyOrOutsideIdOnce)
{
    zq::GameData data;
    // The texts are put in directly and data.loaded stays false, so the reports below depend on
    // the table having entries and not on that flag.
    data.texts.assign(1000, std::string());
    data.texts[986] = "present";
    const zq::GameTables tables = zq::makeGameTables(data);
    const zq::GameData empty;

    // Ids 987 and 123457 are asked for more than once and through different functions, so one line
    // each shows that all the lookups share one record of what was reported.
    const zq::test::LogCapture log;
    EXPECT_EQ(data.text(986), "present");
    EXPECT_EQ(empty.text(985), "") << "no table loaded: nothing to report";
    EXPECT_EQ(data.text(987), "");
    EXPECT_EQ(tables.text(987), "");
    EXPECT_EQ(data.formatText(987, "x"), "");
    EXPECT_EQ(tables.text(988), "");
    EXPECT_EQ(zq::copyGameText(data.texts, 989), "");
    EXPECT_EQ(data.formatText(123457, "x"), "");
    EXPECT_EQ(zq::copyGameText(data.texts, 123457), "");
    // Compares the complete list, so an extra line fails too: 986 has a text, and 985 was asked of
    // a table that is empty. The order is that of the first lookup of each id. Asking for one of
    // these ids in an earlier test would take its line away here.
    EXPECT_EQ(log.linesWith({"Game text"}),
              (std::vector<std::string>{
                  "Game text 987 is missing from the text table", "Game text 988 is missing from the text table",
                  "Game text 989 is missing from the text table", "Game text 123457 is missing from the text table"}));
}

TEST(MapNameTest, theMapListElseTheGameTextAndNothingForANegativeNumber)
{
    zq::GameData data;
    for (int i = 0; i < 100; ++i)
    {
        // Each text names its own id, so the expected names below show directly which id was
        // looked up.
        data.texts.push_back("text " + std::to_string(i));
    }
    zq::MapInfo listed;
    listed.mapNumber = 12;
    listed.name = "Isle of Rain";
    data.clientInfo.maps.push_back(listed);
    struct Case
    {
        int map;
        const char* name;
    };
    // Map 0 reads text 30 and map 9 text 39, so these ids are the map number plus 30. Map 10 reads
    // 55, while 11 and 16 share 56 and 17 reads 57. Map 12 is in the client's list, whose name
    // wins over the texts. Map -30 must give nothing, though adding 30 would lead to the existing
    // text 0.
    const Case cases[] = {{0, "text 30"},  {9, "text 39"},  {10, "text 55"}, {11, "text 56"}, {12, "Isle of Rain"},
                          {16, "text 56"}, {17, "text 57"}, {-1, ""},        {-30, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::mapName(data, c.map), c.name) << c.map;
    }
}

} // namespace
