// The block cipher: a block built by hand from the layout, round trips with generated key sets, damaged
// blocks, and agreement with the test server's separately written cipher.
#include "net/SimpleModulus.hpp"

#include "core/Constants.hpp"
#include "tests/net/NetTestKeys.hpp"
#include "tools/testserver/ServerProtocol.hpp"

#include <gtest/gtest.h>

#include <random>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::mt19937& engine, std::size_t size)
{
    Bytes bytes(size);
    for (std::uint8_t& b : bytes)
    {
        b = static_cast<std::uint8_t>(engine());
    }
    return bytes;
}

// With encryption and decryption keys of 1 and every XOR word 0x20000, the chain of the cipher collapses:
// V0 = W1, V1 = W2, V2 = W3, V3 = 0x20000 | (W0 ^ W1 ^ W2 ^ W3). The expected bytes below were packed by hand
// from the bit layout (low byte, high byte, bit 17, bit 16 of each value, most significant bit first), so a
// packing mistake shared by both directions of the cipher still shows.
TEST(SimpleModulusTest, blockMatchesTheLayoutBuiltByHand)
{
    SimpleModulusKeys set;
    set.modulus = {0x3FFFF, 0x3FFFF, 0x3FFFF, 0x3FFFF};
    set.encryptionKey = {1, 1, 1, 1};
    set.decryptionKey = {1, 1, 1, 1};
    set.xorKey = {0x20000, 0x20000, 0x20000, 0x20000};
    const SimpleModulus keys(set);
    const std::array<std::uint8_t, 8> plain = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t check = 0x08 ^ constants::kBlockCheckConstant;
    const std::array<std::uint8_t, 11> expected = {
        0x03, 0x04, 0x01, 0x41, 0x80,
        0x70, 0x80, 0x00, 0x22, static_cast<std::uint8_t>(8 ^ check ^ constants::kBlockSizeConstant),
        check};

    std::array<std::uint8_t, 11> block{};
    keys.encryptBlock(plain, 8, block);
    EXPECT_EQ(block, expected);

    std::array<std::uint8_t, 8> back{};
    EXPECT_EQ(keys.decryptBlock(expected, back), 8u);
    EXPECT_EQ(back, plain);

    const Bytes c1 = {0xC1, 0x09, 1, 2, 3, 4, 5, 6, 7};
    const Bytes c3 = testserver::encipherFrame(c1, 0x00, set);
    // Serial 0 then the seven bytes from the opcode on: the plain block is 00 01 .. 07 with count 8.
    ASSERT_EQ(c3.size(), 13u);
    std::array<std::uint8_t, 8> plainWithSerial = {0, 1, 2, 3, 4, 5, 6, 7};
    keys.encryptBlock(plainWithSerial, 8, block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), c3.begin() + 2));
}

TEST(SimpleModulusTest, roundTripsWithGeneratedKeySets)
{
    std::mt19937 engine(11);
    const std::pair<std::size_t, std::size_t> sizes[] = {{0, 0},  {1, 11},  {7, 11},  {8, 11},
                                                         {9, 22}, {16, 22}, {17, 33}, {184, 253}};
    for (std::uint32_t seed = 0; seed < 24; ++seed)
    {
        const SimpleModulus keys = nettest::cipherFromSeed(seed);
        for (const auto& [plainSize, cipherSize] : sizes)
        {
            const Bytes plain = randomBytes(engine, plainSize);
            const Bytes enciphered = keys.encrypt(plain);
            EXPECT_EQ(enciphered.size(), cipherSize) << "seed " << seed;
            const auto deciphered = keys.decrypt(enciphered);
            ASSERT_TRUE(deciphered.has_value()) << "seed " << seed << " size " << plainSize;
            EXPECT_EQ(*deciphered, plain) << "seed " << seed << " size " << plainSize;
        }
        // Extreme words: every byte 0x00 and every byte 0xFF use the full width of the masked values.
        for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}})
        {
            const Bytes plain(24, fill);
            EXPECT_EQ(keys.decrypt(keys.encrypt(plain)), plain) << "seed " << seed;
        }
    }
}

TEST(SimpleModulusTest, damagedInputIsRefused)
{
    const SimpleModulus keys = nettest::cipherFromSeed(3);
    const Bytes plain = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const Bytes good = keys.encrypt(plain);
    ASSERT_EQ(good.size(), 22u);

    // A flip in a check byte always shows. A flip in the values changes the deciphered bytes, which the
    // one-byte check catches nearly always (about one flip in 256 slips through by chance).
    int valueFlips = 0;
    int refused = 0;
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit)
    {
        const std::size_t inBlock = (bit / 8) % 11;
        if (inBlock == 9)
        {
            continue; // the size byte: see below
        }
        Bytes damaged = good;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        const auto result = keys.decrypt(damaged);
        if (inBlock == 10)
        {
            EXPECT_FALSE(result.has_value()) << "check byte bit " << bit;
            continue;
        }
        ++valueFlips;
        refused += result.has_value() ? 0 : 1;
        EXPECT_NE(result, plain) << "bit " << bit << " flipped without effect";
    }
    EXPECT_GE(refused, valueFlips - 4);
    // The size byte is not covered by the check: a count above 8 is refused, a smaller one shortens the text.
    Bytes tooLong = good;
    tooLong[9] ^= 0x08 ^ 0x09;
    EXPECT_FALSE(keys.decrypt(tooLong).has_value());
    Bytes shorter = good;
    shorter[11 + 9] ^= 0x04 ^ 0x02;
    EXPECT_EQ(keys.decrypt(shorter), Bytes(plain.begin(), plain.begin() + 10));

    EXPECT_FALSE(keys.decrypt(Bytes(good.begin(), good.end() - 1)).has_value());
    EXPECT_FALSE(keys.decrypt(Bytes(12, 0)).has_value());
    EXPECT_EQ(keys.decrypt(Bytes{}), Bytes{});
}

TEST(SimpleModulusTest, keySetWithAZeroModulusNeitherCrashesNorDeciphers)
{
    // Game data that failed to load leaves every word zero; a received frame must then be dropped, not
    // divide by zero.
    SimpleModulus empty;
    const Bytes enciphered = empty.encrypt(Bytes{1, 2, 3});
    EXPECT_EQ(enciphered.size(), 11u);
    EXPECT_FALSE(empty.decrypt(enciphered).has_value());

    SimpleModulusKeys oneZeroWord = testkit::generateKeySet(5);
    oneZeroWord.modulus[2] = 0;
    EXPECT_FALSE(SimpleModulus(oneZeroWord).decrypt(nettest::cipherFromSeed(5).encrypt(Bytes{1, 2, 3})).has_value());
}

TEST(SimpleModulusTest, agreesWithTheServersCipherInBothDirections)
{
    std::mt19937 engine(99);
    for (std::uint32_t seed = 100; seed < 110; ++seed)
    {
        const SimpleModulusKeys serverKeys = testkit::generateKeySet(seed);
        const SimpleModulus keys = SimpleModulus(serverKeys);
        for (const std::size_t size : {std::size_t{3}, std::size_t{40}, std::size_t{185}})
        {
            Bytes frame = randomBytes(engine, size);
            frame[0] = 0xC1;
            frame[1] = static_cast<std::uint8_t>(size);
            const Bytes c3 = testserver::encipherFrame(frame, 0x42, serverKeys);
            const auto plain = keys.decrypt(std::span(c3).subspan(2));
            ASSERT_TRUE(plain.has_value()) << "seed " << seed;
            ASSERT_EQ(plain->size(), size - 1);
            EXPECT_EQ((*plain)[0], 0x42);
            EXPECT_TRUE(std::equal(plain->begin() + 1, plain->end(), frame.begin() + 2)) << "seed " << seed;

            Bytes mine = {0xC3, 0};
            const Bytes body = keys.encrypt(*plain);
            mine.insert(mine.end(), body.begin(), body.end());
            mine[1] = static_cast<std::uint8_t>(mine.size());
            const auto back = testserver::decipherFrame(mine, serverKeys);
            ASSERT_TRUE(back.has_value()) << "seed " << seed;
            EXPECT_EQ(back->serial, 0x42);
            EXPECT_EQ(back->frame, frame);
        }
    }
}

// Sets inside the 18-bit limit that break one of the 32-bit product bounds: the cipher loses data with them,
// which is why the key-file reader refuses them.
TEST(SimpleModulusTest, keySetsBreakingAProductBoundLoseData)
{
    SimpleModulusKeys wideDecryption;
    wideDecryption.modulus = {0x3FFFB, 0x3FFFB, 0x3FFFB, 0x3FFFB}; // prime
    wideDecryption.xorKey = {0x20000, 0x20000, 0x20000, 0x20000};
    wideDecryption.encryptionKey = {3, 3, 3, 3};
    wideDecryption.decryptionKey = {0x15554, 0x15554, 0x15554, 0x15554}; // 3 x 0x15554 = 1 mod 0x3FFFB
    SimpleModulusKeys wideEncryption = wideDecryption;
    wideEncryption.encryptionKey = {0x5558, 0x5558, 0x5558, 0x5558}; // 0x5558 x 0x2FFFF >= 2^32
    wideEncryption.decryptionKey = {0x375A, 0x375A, 0x375A, 0x375A}; // its inverse, small enough

    std::mt19937 engine(1);
    for (const SimpleModulusKeys* broken : {&wideDecryption, &wideEncryption})
    {
        EXPECT_FALSE(keyWordsUsable(*broken, kKeyModulus | kKeyEncryption | kKeyDecryption | kKeyXor));
        const SimpleModulus keys(*broken);
        bool lost = false;
        for (int i = 0; i < 50 && !lost; ++i)
        {
            const Bytes plain = randomBytes(engine, 64);
            lost = keys.decrypt(keys.encrypt(plain)) != plain;
        }
        EXPECT_TRUE(lost);
    }
}

} // namespace
} // namespace zq
