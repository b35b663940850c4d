// XOR step, C3/C4 framing and the stream transform, checked against the byte layouts and against the test
// server's own implementation of the server's side.
#include "net/PacketTransforms.hpp"

#include "core/Constants.hpp"
#include "tests/net/NetTestKeys.hpp"
#include "tools/testserver/ServerProtocol.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Byte i starts as 0x40 + i, so neighbouring bytes differ and a shifted or lost byte shows up in a
// comparison. The size must be at least 2, because head and length are written unconditionally,
// and at most 255, because the length byte keeps only the low eight bits.
Bytes c1Frame(std::size_t size, std::uint8_t opcode = 0x30)
{
    Bytes frame(size);
    std::iota(frame.begin(), frame.end(), std::uint8_t{0x40});
    frame[0] = 0xC1;
    frame[1] = static_cast<std::uint8_t>(size);
    // A frame of 2 bytes has no room for an opcode.
    if (size > 2)
    {
        frame[2] = opcode;
    }
    return frame;
}

// Needs at least 4 bytes: head, two length bytes with the high one first, and the opcode. A size
// of 300 is 0x012C and gives 0x01, 0x2C.
Bytes c2Frame(std::size_t size)
{
    Bytes frame(size);
    std::iota(frame.begin(), frame.end(), std::uint8_t{0x11});
    frame[0] = 0xC2;
    frame[1] = static_cast<std::uint8_t>(size >> 8);
    frame[2] = static_cast<std::uint8_t>(size);
    frame[3] = 0x55;
    return frame;
}

TEST(PacketTransformsTest, xorStepKeepsHeadLengthAndOpcodeAndTheServerUndoesIt)
{
    struct Case
    {
        const char* name;
        Bytes frame;
        std::size_t clear; // leading bytes that stay unchanged
    };
    // The 3-byte C1 and the 4-byte C2 end with their opcode, so the step must leave them whole.
    // The longer ones run past 32 bytes, so the table index has to wrap.
    const Case cases[] = {
        {"C1 of 3 bytes", c1Frame(3), 3}, {"C1 of 40 bytes", c1Frame(40), 3},   {"C1 of 255 bytes", c1Frame(255), 3},
        {"C2 of 4 bytes", c2Frame(4), 4}, {"C2 of 300 bytes", c2Frame(300), 4},
    };
    for (const Case& c : cases)
    {
        Bytes frame = c.frame;
        xorFrame(frame);
        EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(c.clear), c.frame.begin()))
            << c.name;
        // Frames that end at the opcode have no changed byte to look at.
        if (frame.size() > c.clear)
        {
            // The first changed byte mixes the table entry of its position with the opcode.
            const std::size_t i = c.clear;
            EXPECT_EQ(frame[i], c.frame[i] ^ constants::kPacketXorTable[i % 32] ^ c.frame[i - 1]) << c.name;
        }
        testserver::undoXorStep(frame);
        EXPECT_EQ(frame, c.frame) << c.name;
    }
    Bytes empty;
    xorFrame(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(PacketTransformsTest, encodeFrameChoosesC3OrC4AndRoundTrips)
{
    // Both key sets come from the same seed, so the client's cipher and the server's keys belong
    // together.
    const SimpleModulus clientKeys = nettest::cipherFromSeed(21);
    const SimpleModulusKeys serverKeys = testkit::generateKeySet(21);
    struct Case
    {
        const char* name;
        Bytes frame;
        std::uint8_t head;
        std::size_t size;
        Bytes decoded; // what deciphering gives back, when not the frame itself
    };
    // A C1 frame of 186 bytes has 184 after its head and length. Behind the 3 leading bytes of a
    // C2 frame that makes 187, or 0xBB.
    Bytes longC1AsC2 = {0xC2, 0x00, 0xBB};
    const Bytes longC1 = c1Frame(186);
    longC1AsC2.insert(longC1AsC2.end(), longC1.begin() + 2, longC1.end());
    // The serial is enciphered with everything after the length, and each started block of 8 plain
    // bytes becomes 11. A C1 of 185 bytes has 184 plain bytes with the serial, so 23 blocks and 2
    // + 253 = 255, the most a length byte can hold. One byte more takes 24 blocks, which needs the
    // two length bytes of C4: 3 + 264 = 267.
    const Case cases[] = {
        {"C1 of 4 bytes: 3 plain bytes, one block", c1Frame(4), 0xC3, 13, {}},
        {"C1 of 2 bytes: the serial alone", c1Frame(2), 0xC3, 13, {}},
        {"C1 of 9 bytes: 8 plain bytes", c1Frame(9), 0xC3, 13, {}},
        {"C1 of 10 bytes: 9 plain bytes, two blocks", c1Frame(10), 0xC3, 24, {}},
        {"C1 of 185 bytes: largest C3", c1Frame(185), 0xC3, 255, {}},
        {"C1 of 186 bytes: smallest C4 from C1, comes back as C2", longC1, 0xC4, 3 + 24 * 11, longC1AsC2},
        {"short C2 still becomes C4", c2Frame(5), 0xC4, 14, {}},
        {"C2 of 1000 bytes", c2Frame(1000), 0xC4, 3 + 125 * 11, {}},
    };
    for (const Case& c : cases)
    {
        const Bytes encoded = encodeFrame(c.frame, 0x7E, clientKeys);
        // The assertion stops the test on a wrong size, so the reads of the head and length bytes
        // below stay within the frame.
        ASSERT_EQ(encoded.size(), c.size) << c.name;
        EXPECT_EQ(encoded[0], c.head) << c.name;
        // C3 has its length in one byte, C4 in two with the high byte first; either counts the
        // whole enciphered frame.
        const std::size_t length = c.head == 0xC3 ? encoded[1] : (encoded[1] << 8 | encoded[2]);
        EXPECT_EQ(length, encoded.size()) << c.name;

        // The server's own code finds [serial][opcode][payload] with the right count.
        const auto server = testserver::decipherFrame(encoded, serverKeys);
        ASSERT_TRUE(server.has_value()) << c.name;
        EXPECT_EQ(server->serial, 0x7E) << c.name;
        const Bytes& expected = c.decoded.empty() ? c.frame : c.decoded;
        EXPECT_EQ(server->frame, expected) << c.name;

        // And the client's decoder takes the server's encoding back to the same plain frame.
        int serial = -1;
        const auto decoded = decodeFrame(testserver::encipherFrame(c.frame, 0x31, serverKeys), clientKeys, serial);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(serial, 0x31) << c.name;
        EXPECT_EQ(*decoded, expected) << c.name;
    }
}

TEST(PacketTransformsTest, decodeFrameRefusesDamagedFramesAndPassesPlainOnes)
{
    // The cipher and the server's keys share a seed here too, so a refusal comes from the damage
    // and not from keys that don't match.
    const SimpleModulus keys = nettest::cipherFromSeed(4);
    const SimpleModulusKeys serverKeys = testkit::generateKeySet(4);
    // 20 bytes leave 19 plain ones with the serial, hence three blocks and a frame of 35 bytes.
    const Bytes good = testserver::encipherFrame(c1Frame(20), 9, serverKeys);
    ASSERT_EQ(good.size(), 2u + 3 * 11);

    Bytes flippedCheck = good;
    flippedCheck.back() ^= 0x10;
    // The length byte agrees with the 14 bytes present, so what is wrong is the body alone: 12 is
    // not a multiple of 11.
    Bytes twelveBytes = {0xC3, 14};
    twelveBytes.insert(twelveBytes.end(), good.begin() + 2, good.begin() + 14);
    const struct
    {
        const char* name;
        Bytes frame;
    } refused[] = {
        {"last block's check byte flipped", flippedCheck},
        {"body of 12 bytes", twelveBytes},
        {"C3 with no body", {0xC3, 0x02}},
        {"C4 with no body", {0xC4, 0x00, 0x03}},
        {"C3 head alone", {0xC3}},
        {"C4 cut inside its length", {0xC4, 0x00}},
    };
    for (const auto& c : refused)
    {
        // Set to a value that is neither a result nor the reset, to show that a refusal overwrites
        // the caller's serial with -1.
        int serial = 5;
        EXPECT_FALSE(decodeFrame(c.frame, keys, serial).has_value()) << c.name;
        EXPECT_EQ(serial, -1) << c.name;
    }

    // A frame that is not enciphered comes back unchanged, and -1 tells the caller that it carried
    // no serial.
    int serial = 5;
    const Bytes plain = c1Frame(7);
    EXPECT_EQ(decodeFrame(plain, keys, serial), plain);
    EXPECT_EQ(serial, -1);
    EXPECT_EQ(decodeFrame(Bytes{}, keys, serial), Bytes{});
}

TEST(PacketTransformsTest, streamDecodeRestoresEveryByteAndMatchesTheServer)
{
    // Holds every byte value once, so each key is tried on the whole input range.
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    const StreamKey keys[] = {{0x00, 0x00}, {0x5A, 0x00}, {0x01, 0xFF}, {0xC7, 0x3D}, {0xFF, 0xFF}};
    for (const StreamKey& key : keys)
    {
        Bytes bytes = all;
        streamEncode(key, bytes, 0);
        // If two values were encoded alike, one could not be decoded again. Sorting the output
        // must therefore give back 0 to 255, each once.
        Bytes sorted = bytes;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, all) << "encoding is not a permutation for key " << int(key[0]) << "," << int(key[1]);

        // The server works on a copy, because the client's decoder needs the same encoded bytes
        // afterwards.
        Bytes server = bytes;
        testserver::streamFromClient(key, server);
        EXPECT_EQ(server, all);

        // Encoded with 0 and decoded with 12345 as the last argument: the result must not depend
        // on it.
        streamDecode(key, bytes, 12345);
        EXPECT_EQ(bytes, all);

        // The other direction: the server encodes and the client decodes.
        Bytes fromServer = all;
        testserver::streamToClient(key, fromServer);
        streamDecode(key, fromServer, 0);
        EXPECT_EQ(fromServer, all);

        // With a zero second key byte the transform comes down to XOR with the first, so 0x5A
        // turns 0x01 into 0x5B and the key {0, 0} changes nothing.
        if (key[1] == 0)
        {
            Bytes plainXor = all;
            streamEncode(key, plainXor, 0);
            for (std::size_t i = 0; i < 256; ++i)
            {
                ASSERT_EQ(plainXor[i], all[i] ^ key[0]);
            }
        }
    }
}

TEST(PacketTransformsTest, streamKeyDependsOnTheTextsAsTheRuleSays)
{
    // 36 characters, so that four lie past the 32 that count.
    const std::string key = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string serial = "SERIAL-NUMBER-0123";
    const StreamKey derived = deriveStreamKey(key, serial);
    EXPECT_EQ(derived, testserver::streamKeyFor(key, serial));
    // Only the first 32 bytes of the key text and the first period's bytes of the serial take part.
    EXPECT_EQ(deriveStreamKey(key.substr(0, 32), serial), derived);
    EXPECT_EQ(deriveStreamKey(key, serial.substr(0, constants::kStreamKeySerialPeriod)), derived);
    // Without its 32nd character, 'v', the key text has a zero in that place, and the derived key
    // must change.
    EXPECT_NE(deriveStreamKey(key.substr(0, 31), serial), derived);
    // Differs from the serial in its 13th character, which therefore has to lie within the period.
    EXPECT_NE(deriveStreamKey(key, "SERIAL-NUMBEQ"), derived);
    // Bytes past a text's end count as zero.
    EXPECT_EQ(deriveStreamKey("abc", "xy"), deriveStreamKey(std::string("abc\0\0", 5), std::string("xy\0", 3)));
    EXPECT_EQ(deriveStreamKey("", ""), testserver::streamKeyFor("", ""));
}

} // namespace
} // namespace zq
