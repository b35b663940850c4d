// Key files: read-back, the header and length checks, and key words the cipher cannot work with.
#include "data/SimpleModulusKeys.hpp"

#include "core/Constants.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testkit/GameDataWriters.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using zq::SimpleModulusKeys;

// A valid set by hand: moduli just above 0xFFFF, small keys, one XOR word reaching into bit 16.
SimpleModulusKeys handMadeKeys()
{
    SimpleModulusKeys keys;
    keys.modulus = {0x1FFFF + 2, 0x10001, 0x20003, 0x3FFFF};
    keys.encryptionKey = {3, 0, 5, 7};
    keys.decryptionKey = {2, 0, 2, 3};
    keys.xorKey = {0x1ABCD, 0, 0x1234, 0xFFFF};
    return keys;
}

TEST(SimpleModulusKeysTest, filesReadBackTheirOwnArraysOnly)
{
    const SimpleModulusKeys keys = handMadeKeys();
    const auto enc = zq::parseEncryptionKeyFile(zq::testkit::encryptionKeyFile(keys));
    ASSERT_TRUE(enc.has_value());
    EXPECT_EQ(enc->modulus, keys.modulus);
    EXPECT_EQ(enc->encryptionKey, keys.encryptionKey) << "zero key words are accepted";
    EXPECT_EQ(enc->decryptionKey, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(enc->xorKey, keys.xorKey);

    auto decFile = zq::testkit::decryptionKeyFile(keys);
    decFile.insert(decFile.end(), {1, 2, 3}); // bytes after the last array do not matter
    const auto dec = zq::parseDecryptionKeyFile(decFile);
    ASSERT_TRUE(dec.has_value());
    EXPECT_EQ(dec->decryptionKey, keys.decryptionKey);
    EXPECT_EQ(dec->encryptionKey, (std::array<std::uint32_t, 4>{}));
}

TEST(SimpleModulusKeysTest, storedWordsAreXoredWithTheFormatsTable)
{
    // From the layout: magic, size 54, then modulus word 0 at offset 6.
    const auto file = zq::testkit::encryptionKeyFile(handMadeKeys());
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(file[0], 0x12);
    EXPECT_EQ(file[1], 0x11);
    EXPECT_EQ(file[2], 54);
    const std::uint32_t stored = file[6] | (file[7] << 8) | (file[8] << 16) | (std::uint32_t{file[9]} << 24);
    EXPECT_EQ(stored ^ zq::constants::kKeyFileXor[0], handMadeKeys().modulus[0]);
}

TEST(SimpleModulusKeysTest, damagedOrUnworkableFilesAreRefused)
{
    using KeyFile = std::vector<std::uint8_t>;
    const auto setWord = [](KeyFile& file, std::size_t array, std::size_t word, std::uint32_t value)
    {
        const std::uint32_t stored = value ^ zq::constants::kKeyFileXor[word];
        for (std::size_t b = 0; b < 4; ++b)
        {
            file[6 + array * 16 + word * 4 + b] = static_cast<std::uint8_t>(stored >> (8 * b));
        }
    };
    struct Case
    {
        std::string name;
        std::function<void(KeyFile&)> damage;
    };
    // Arrays of an "Enc1.dat": 0 modulus, 1 encryption key, 2 XOR key.
    const Case cases[] = {
        {"magic in the other byte order", [](KeyFile& f) { std::swap(f[0], f[1]); }},
        {"size field of four arrays, 70 bytes present",
         [](KeyFile& f)
         {
             f[2] = 70;
             f.resize(70, 0);
         }},
        {"cut after the second array", [](KeyFile& f) { f.resize(6 + 32); }},
        {"cut inside the header", [](KeyFile& f) { f.resize(5); }},
        {"empty", [](KeyFile& f) { f.clear(); }},
        {"a zero modulus word", [&](KeyFile& f) { setWord(f, 0, 2, 0); }},
        {"a modulus of 2^18", [&](KeyFile& f) { setWord(f, 0, 1, 0x40000); }},
        {"an XOR word of 2^18", [&](KeyFile& f) { setWord(f, 2, 1, 0x40000); }},
        {"a modulus not above xor | 0xFFFF", [&](KeyFile& f) { setWord(f, 0, 3, 0xFFFF); }},
        // Within the 18-bit limit, but the product overflows 32 bits: 0x10002 x 0xFFFF >= 2^32.
        {"an encryption key whose product overflows", [&](KeyFile& f) { setWord(f, 1, 1, 0x10002); }},
    };
    for (const auto& c : cases)
    {
        KeyFile file = zq::testkit::encryptionKeyFile(handMadeKeys());
        c.damage(file);
        EXPECT_FALSE(zq::parseEncryptionKeyFile(file).has_value()) << c.name;
    }

    // Decryption side: (modulus - 1) x key must stay below 2^32; 0x3FFFE x 0x4001 does not.
    SimpleModulusKeys keys = handMadeKeys();
    keys.decryptionKey[3] = 0x4001;
    EXPECT_FALSE(zq::parseDecryptionKeyFile(zq::testkit::decryptionKeyFile(keys)).has_value());
    keys.decryptionKey[3] = 0x4000;
    EXPECT_TRUE(zq::parseDecryptionKeyFile(zq::testkit::decryptionKeyFile(keys)).has_value());
    // The encryption key's product does not matter to a decryption file, which does not carry it.
    keys.encryptionKey[0] = 0xFFFFFFFFu;
    EXPECT_TRUE(zq::parseDecryptionKeyFile(zq::testkit::decryptionKeyFile(keys)).has_value());
}

TEST(SimpleModulusKeysTest, generatedSetsPassAndInvertEveryWordInThirtyTwoBits)
{
    for (std::uint32_t seed : {1u, 2u, 0x5EED0001u, 0xFFFFFFFFu})
    {
        const SimpleModulusKeys keys = zq::testkit::generateKeySet(seed);
        EXPECT_TRUE(zq::keyWordsUsable(keys, zq::kKeyModulus | zq::kKeyEncryption | zq::kKeyDecryption | zq::kKeyXor));
        EXPECT_TRUE(zq::parseEncryptionKeyFile(zq::testkit::encryptionKeyFile(keys)).has_value());
        EXPECT_TRUE(zq::parseDecryptionKeyFile(zq::testkit::decryptionKeyFile(keys)).has_value());
        // The cipher's word step in its own 32-bit arithmetic: encipher, then decipher, for every 16-bit
        // word XORed with anything the block chaining can put in its low 16 bits.
        for (std::size_t j = 0; j < 4; ++j)
        {
            const std::uint32_t m = keys.modulus[j];
            const std::uint32_t x = keys.xorKey[j];
            for (std::uint32_t w = 0; w <= 0xFFFF; ++w)
            {
                const std::uint32_t enciphered = ((w ^ x) * keys.encryptionKey[j]) % m;
                ASSERT_LT(enciphered, zq::kCipherValueLimit);
                const std::uint32_t deciphered = ((enciphered * keys.decryptionKey[j]) % m) ^ x;
                ASSERT_EQ(deciphered, w) << "seed " << seed << " word " << j;
            }
        }
    }
    EXPECT_NE(zq::testkit::generateKeySet(1), zq::testkit::generateKeySet(2));
    EXPECT_EQ(zq::testkit::generateKeySet(7), zq::testkit::generateKeySet(7));
}

} // namespace
