// Seeded generator of working key sets for the packet cipher, for the test servers and the demo data.
#pragma once

#include <array>
#include <cstdint>

namespace zq::testserver
{

/// One full key set: the enciphering side uses modulus, encryptionKey and xorKey, the deciphering side
/// modulus, decryptionKey and xorKey. "Enc1.dat" carries the client's sending set without its decryption
/// key, "Dec2.dat" the client's receiving set without its encryption key.
struct CipherKeySet
{
    std::array<std::uint32_t, 4> modulus{};
    std::array<std::uint32_t, 4> encryptionKey{};
    std::array<std::uint32_t, 4> decryptionKey{};
    std::array<std::uint32_t, 4> xorKey{};

    friend bool operator==(const CipherKeySet&, const CipherKeySet&) = default;
};

/// The same seed always gives the same set. Every word satisfies `cipherKeySetWorks`, with encryption and
/// decryption keys of at least 2 and XOR words that use the bits above 16.
CipherKeySet generateCipherKeySet(std::uint64_t seed);

/// True when the set survives the cipher's arithmetic: per word, all values below 262,144,
/// modulus > (xor | 0xFFFF), encryption x (xor | 0xFFFF) < 2^32, (modulus - 1) x decryption < 2^32, and
/// encryption x decryption = 1 modulo the modulus.
bool cipherKeySetWorks(const CipherKeySet& keys);

/// The two sets of a game connection: what the client sends and what the server sends.
struct CipherKeyPair
{
    CipherKeySet clientToServer;
    CipherKeySet serverToClient;
};

/// Two independent sets from one seed.
CipherKeyPair generateCipherKeyPair(std::uint64_t seed);

} // namespace zq::testserver
