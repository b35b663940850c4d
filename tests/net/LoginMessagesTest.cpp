// Login road messages: the requests byte for byte (the login read back by the server's own code) and the
// answer parsers over frames the test server writes, whole, cut short, in C2 form and mislabelled.
#include "net/LoginMessages.hpp"

#include "net/PacketTransforms.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testserver/LoginRoad.hpp"

#include <gtest/gtest.h>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;
namespace ts = testserver;

// The same message with a two-byte length: every field one byte further on.
Bytes asC2(const Bytes& c1)
{
    // Works for frames that carry a one-byte length at index 1. C1 04 F4 02 becomes C2 00 05 F4
    // 02.
    Bytes c2 = c1;
    c2[0] = 0xC2;
    // The inserted zero is the high byte of the new length and pushes the old one-byte length to
    // index 2.
    c2.insert(c2.begin() + 1, 0x00);
    // Taken after the insert, so the added byte is counted. The high byte stays zero, so the
    // result must be at most 255 bytes long.
    c2[2] = static_cast<std::uint8_t>(c2.size());
    return c2;
}

// Takes bytes off the end and rewrites the length to match, so a parser meets a message that is
// too short for its fields and not one whose length disagrees with its bytes. The length is
// written at index 1, so the frame must be in C1 form, and at least two bytes must remain.
Bytes cut(Bytes frame, std::size_t drop)
{
    frame.resize(frame.size() - drop);
    frame[1] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

TEST(LoginMessagesTest, loginScramblesAccountAndPasswordFieldByField)
{
    const struct
    {
        std::string account;
        std::string password;
        std::string sentAccount;
    } cases[] = {
        {"player", "secret", "player"},
        {"tenletters", "0123456789", "tenletters"}, // fills the field: no terminating zero
        {"twelveletter", "pw", "twelvelett"},       // cut to the field
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        // The tick has four different bytes, so a swapped order would show when it is read back.
        // The serial is 17 characters long, one more than its field holds.
        const OutgoingPacket packet =
            buildLoginRequest(c.account, c.password, 0x11223344, "10205", "k7Y6mX1mC6mY3qK5c");
        EXPECT_TRUE(packet.encrypt);
        // 4 head bytes + 10 account + 10 password + 4 tick + 5 version + 16 serial = 49, which is
        // the 0x31 in the length byte. The field widths do not depend on the texts, and the check
        // must stop the test because the next lines index into the bytes.
        ASSERT_EQ(packet.bytes.size(), 49u) << c.account;
        EXPECT_EQ(Bytes(packet.bytes.begin(), packet.bytes.begin() + 4), (Bytes{0xC1, 0x31, 0xF1, 0x01}));
        // Scrambled: the plain text does not appear where it would stand.
        if (!c.account.empty())
        {
            EXPECT_NE(packet.bytes[4], static_cast<std::uint8_t>(c.account[0])) << c.account;
        }
        // Reading back with the server's code undoes the scrambling, so both sides have to agree
        // on the key and on where each field starts.
        const std::optional<ts::LoginRequest> read = ts::readLoginRequest(packet.bytes);
        ASSERT_TRUE(read.has_value()) << c.account;
        EXPECT_EQ(read->account, c.sentAccount);
        EXPECT_EQ(read->password, c.password);
        EXPECT_EQ(read->tick, 0x11223344u);
        EXPECT_EQ(read->version, "10205");
        EXPECT_EQ(read->serial, "k7Q2mZ9xW4bN1vR8"); // the first 16 bytes of the serial
    }

    // 48 plain bytes with the serial: six blocks, a C3 frame of 68 bytes.
    const SimpleModulus keys(testkit::generateKeySet(5));
    // The 49 bytes lose their two-byte C1 header and gain one serial byte, which makes 48. Six
    // blocks of 8 become six of 11, and 2 + 66 = 68.
    EXPECT_EQ(encodeFrame(buildLoginRequest("a", "b", 0, "10205", "s").bytes, 0, keys).size(), 68u);
}

TEST(LoginMessagesTest, requestsHaveTheirBytesAndFixedCipherFlags)
{
    const std::string id = "0123ABCD-4567EF01-89ABCDEF-01234567";
    // 0x28 is 40: four head bytes, the 35 characters of the identifier and the terminating zero
    // pushed below.
    Bytes machine = {0xC1, 0x28, 0xF1, 0x05};
    machine.insert(machine.end(), id.begin(), id.end());
    machine.push_back(0);
    // Numbers go out low byte first: 0x0102 as 02 01, and 65526 (0xFFF6) as F6 FF. The class sits
    // in the upper four bits of its byte, so 3 gives 0x30, while 16 would need 0x100 and leaves
    // 0x00.
    const struct
    {
        const char* name;
        OutgoingPacket packet;
        Bytes bytes;
        bool encrypt;
    } cases[] = {
        {"server list", buildServerListRequest(), {0xC1, 0x04, 0xF4, 0x02}, false},
        {"address", buildServerAddressRequest(0x0102), {0xC1, 0x06, 0xF4, 0x03, 0x02, 0x01}, false},
        {"logout", buildLogoutRequest(2), {0xC1, 0x05, 0xF1, 0x02, 0x02}, true},
        {"language", buildLanguageRequest(2), {0xC1, 0x08, 0xF1, 0x04, 2, 0, 0, 0}, true},
        {"machine identifier", buildMachineIdRequest(id), machine, true},
        {"character list", buildCharacterListRequest(), {0xC1, 0x04, 0xF3, 0x00}, false},
        {"create class 3",
         buildCreateCharacterRequest("Hero", 3),
         {0xC1, 0x0F, 0xF3, 0x01, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, 0x30},
         false},
        {"create class 16",
         buildCreateCharacterRequest("Hero", 16),
         {0xC1, 0x0F, 0xF3, 0x01, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, 0x00},
         false},
        {"delete",
         buildDeleteCharacterRequest("Hero", "1234567"),
         {0xC1, 0x18, 0xF3, 0x02, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', 0, 0, 0},
         false},
        {"select",
         buildSelectCharacterRequest("Hero"),
         {0xC1, 0x0E, 0xF3, 0x03, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0},
         false},
        {"map ready", buildMapReadyRequest(), {0xC1, 0x04, 0xF3, 0x12}, false},
        {"keep-alive",
         buildKeepAlive(0x01020304, 10, 65526),
         {0xC1, 0x0C, 0x0E, 0x00, 0x04, 0x03, 0x02, 0x01, 10, 0, 0xF6, 0xFF},
         true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.packet.bytes, c.bytes) << c.name;
        EXPECT_EQ(c.packet.encrypt, c.encrypt) << c.name;
    }
}

TEST(LoginMessagesTest, connectServerAnswersAreReadFromWholeAndShortFrames)
{
    // The second server has no name, so the names frame carries two entries where the list carries
    // three. The code 0x0102 has two different bytes and would expose a swapped order.
    const std::vector<ts::RoadServer> servers = {
        {0x0010, 40, "Alpha", "", 0}, {0x0011, 90, "", "", 0}, {0x0102, 0, "Gamma 3", "", 0}};
    const Bytes list = ts::serverListFrame(servers);
    const Bytes names = ts::serverNamesFrame(servers);

    const auto parsedList = parseServerList(list);
    ASSERT_TRUE(parsedList.has_value());
    EXPECT_EQ(*parsedList, (std::vector<ServerListEntry>{{0x0010, 40, ""}, {0x0011, 90, ""}, {0x0102, 0, ""}}));
    EXPECT_EQ(parseServerList(asC2(list)), parsedList);
    // Count 3 with bytes for only two entries: the whole ones are kept.
    EXPECT_EQ(parseServerList(cut(list, 1))->size(), 2u);
    // With four bytes gone the result is the same as with one: the last entry is lost and the two
    // before it stay.
    EXPECT_EQ(parseServerList(cut(list, 4))->size(), 2u);

    const auto parsedNames = parseServerNames(names);
    ASSERT_TRUE(parsedNames.has_value());
    EXPECT_EQ(*parsedNames, (std::vector<ServerListEntry>{{0x0010, 0, "Alpha"}, {0x0102, 0, "Gamma 3"}}));
    // The frame is 6 + 2 x 34 = 74 bytes. Without its last byte the second entry has 33 of its 34
    // bytes and is left out whole.
    EXPECT_EQ(parseServerNames(cut(names, 1))->size(), 1u);
    // The count is big-endian: 00 01 with two entries sent reads one.
    Bytes fewer = names;
    fewer[4] = 0x00;
    fewer[5] = 0x01;
    EXPECT_EQ(*parseServerNames(fewer), (std::vector<ServerListEntry>{{0x0010, 0, "Alpha"}}));

    // Seven names fit a C1 frame (6 + 7 x 34 = 244 bytes); eight need a C2 one (7 + 8 x 34 = 279 bytes). From 256 on
    // the count's high byte is set.
    for (const std::size_t count : {std::size_t{7}, std::size_t{8}, std::size_t{256}, std::size_t{300}})
    {
        std::vector<ts::RoadServer> many;
        for (std::size_t i = 0; i < count; ++i)
        {
            many.push_back({static_cast<std::uint16_t>(i), 0, "Server " + std::to_string(i), "", 0});
        }
        const Bytes frame = ts::serverNamesFrame(many);
        // The C2 header is one byte longer than the C1 header, hence 7 in place of 6 once the
        // frame outgrows a one-byte length.
        const std::size_t size = count == 7 ? 244 : 7 + 34 * count;
        ASSERT_EQ(frame.size(), size);
        if (count == 7)
        {
            EXPECT_EQ((Bytes{frame[0], frame[1]}), (Bytes{0xC1, 244}));
        }
        else if (count == 8)
        {
            // 279 is 0x0117, so the length bytes are 01 17, high byte first.
            EXPECT_EQ((Bytes{frame[0], frame[1], frame[2], frame[3], frame[4]}), (Bytes{0xC2, 0x01, 0x17, 0xF4, 0x04}));
        }
        else
        {
            // In C2 form the count moves to bytes 5 and 6. 300 is sent as 01 2C and 256 as 01 00,
            // which a reader of the low byte alone would take for zero.
            EXPECT_EQ((Bytes{frame[5], frame[6]}),
                      (Bytes{static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)}));
        }
        const auto parsed = parseServerNames(frame);
        ASSERT_TRUE(parsed.has_value()) << count;
        ASSERT_EQ(parsed->size(), count);
        // The last name comes out right only if the reader advanced by the correct entry width all
        // the way through.
        EXPECT_EQ(parsed->back().name, "Server " + std::to_string(count - 1));
    }

    EXPECT_EQ(parseServerAddress(ts::addressFrame("192.168.100.200", 55901)),
              (ServerAddress{"192.168.100.200", 55901}));
    // Sixteen characters must come back whole, without the port's bytes running into the host.
    EXPECT_EQ(parseServerAddress(ts::addressFrame("a-sixteen-letter", 1)), (ServerAddress{"a-sixteen-letter", 1}));
    EXPECT_FALSE(parseServerAddress(cut(ts::addressFrame("host", 44405), 1)).has_value());

    EXPECT_TRUE(isHello(ts::helloFrame()));
    // The shortest hello in each form is the header plus the code 0x00; without the code byte it
    // is refused, and so is a C3 header.
    EXPECT_TRUE(isHello(Bytes{0xC1, 0x03, 0x00}));
    EXPECT_TRUE(isHello(Bytes{0xC2, 0x00, 0x04, 0x00}));
    EXPECT_FALSE(isHello(Bytes{0xC1, 0x02}));
    EXPECT_FALSE(isHello(Bytes{0xC2, 0x00, 0x03}));
    EXPECT_FALSE(isHello(Bytes{0xC3, 0x03, 0x00}));

    // Each parser takes its own message only.
    EXPECT_FALSE(parseServerList(names).has_value());
    EXPECT_FALSE(parseServerNames(list).has_value());
    EXPECT_FALSE(parseServerList(Bytes{0xC1, 0x04, 0xF4, 0x02}).has_value()); // no count
}

TEST(LoginMessagesTest, gameServerAnswersOfTheLoginRoad)
{
    const auto join = parseJoinAnswer(ts::joinFrame(1, 0x8123, "10205"));
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->result, 1);
    // The top bit of the sent index is not part of the object's number: 0x8123 reads as 0x0123.
    EXPECT_EQ(join->objectIndex, 0x0123);
    EXPECT_EQ(join->version, "10205");
    EXPECT_FALSE(parseJoinAnswer(cut(ts::joinFrame(1, 1, "10205"), 1)).has_value());
    EXPECT_EQ(parseJoinAnswer(asC2(ts::joinFrame(0, 7, "10205")))->objectIndex, 7);

    // Comparing the optional itself makes a failed parse a failed check instead of a read from an
    // empty optional.
    EXPECT_EQ(parseLoginResult(ts::loginResultFrame(3)), std::uint8_t{3});
    EXPECT_FALSE(parseLoginResult(cut(ts::loginResultFrame(3), 1)).has_value());
    EXPECT_EQ(parseLoginResult(asC2(ts::loginResultFrame(1))), std::uint8_t{1});
    EXPECT_FALSE(parseLoginResult(ts::deleteResultFrame(1)).has_value());

    // The class byte holds the class in its top three bits, and bit 4 adds 8. So 0x30 gives 1 + 8
    // = 9, 0x20 gives 1 and 0x10 gives 8.
    ts::RoadCharacter first{0, "Knight", 350, 0, 0x30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    ts::RoadCharacter second{3, "TenLetters", 7, 8, 0x20, {}};
    ts::RoadCharacter third{4, "Sorceress", 1, 0, 0x10, {}};
    const Bytes list = ts::characterListFrame({first, second, third});
    const auto characters = parseCharacterList(list);
    ASSERT_TRUE(characters.has_value());
    ASSERT_EQ(characters->size(), 3u);
    EXPECT_EQ((*characters)[0], (CharacterListEntry{0, "Knight", 350, 0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
    // Ten letters fill the name field, so the reader has to stop at its width and not at a zero.
    EXPECT_EQ((*characters)[1].name, "TenLetters");
    EXPECT_EQ((*characters)[1].classCode, 1);
    EXPECT_EQ((*characters)[1].controlCode, 8);
    EXPECT_EQ((*characters)[2].classCode, 8);
    EXPECT_EQ(parseCharacterList(asC2(list)), characters);
    EXPECT_EQ(parseCharacterList(cut(list, 1))->size(), 2u);
    // An account without characters is a valid answer: the parser returns an empty list, not an
    // empty optional.
    EXPECT_TRUE(parseCharacterList(ts::characterListFrame({}))->empty());

    const auto created = parseCreateAnswer(ts::createResultFrame(1, "Newbie", 2));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->result, 1);
    EXPECT_EQ(created->name, "Newbie");
    EXPECT_EQ(created->slot, 2);
    EXPECT_FALSE(parseCreateAnswer(cut(ts::createResultFrame(1, "Newbie", 2), 1)).has_value());

    EXPECT_EQ(parseDeleteAnswer(ts::deleteResultFrame(0)), std::uint8_t{0});
    // The value stands in bytes 4 and 5, low byte first, so 34 12 reads as 0x1234. The next frame
    // ends after the first of them and is refused.
    EXPECT_EQ(parseNoticeDD(Bytes{0xC1, 0x06, 0xDD, 0x00, 0x34, 0x12}), std::uint16_t{0x1234});
    EXPECT_FALSE(parseNoticeDD(Bytes{0xC1, 0x05, 0xDD, 0x00, 0x34}).has_value());
    EXPECT_EQ(parseNoticeDE(Bytes{0xC1, 0x04, 0xDE, 0x09}), std::uint8_t{9});
    EXPECT_EQ(parseNoticeDE(Bytes{0xC2, 0x00, 0x05, 0xDE, 0x09}), std::uint8_t{9});
    EXPECT_FALSE(parseNoticeDE(Bytes{0xC1, 0x03, 0xDE}).has_value());
}

} // namespace
} // namespace zq
