// "Enc1.dat" and "Dec2.dat": the packet cipher's key sets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zq
{

/// One key set of the packet cipher: four arrays of four words. An array the file does not carry is zero.
struct SimpleModulusKeys
{
    std::array<std::uint32_t, 4> modulus{};
    std::array<std::uint32_t, 4> encryptionKey{};
    std::array<std::uint32_t, 4> decryptionKey{};
    std::array<std::uint32_t, 4> xorKey{};

    friend bool operator==(const SimpleModulusKeys&, const SimpleModulusKeys&) = default;
};

/// Which arrays a key file carries, in file order.
inline constexpr std::uint8_t kKeyModulus = 1;
inline constexpr std::uint8_t kKeyEncryption = 2;
inline constexpr std::uint8_t kKeyDecryption = 4;
inline constexpr std::uint8_t kKeyXor = 8;

/// Magic number at the start of both key files.
inline constexpr std::uint16_t kKeyFileMagic = 0x1112;
/// Every value of a cipher block is packed in 18 bits.
inline constexpr std::uint32_t kCipherValueLimit = 1u << 18;

/// True when every word of the arrays named by `present` can work in the cipher: each modulus non-zero and
/// below the 18-bit limit, each XOR word below it, each modulus above (xor | 0xFFFF) so that every masked
/// word survives the reduction, and the products the cipher forms in 32 bits not overflowing: encryption key
/// x (xor | 0xFFFF) and (modulus - 1) x decryption key, for the key arrays present.
bool keyWordsUsable(const SimpleModulusKeys& keys, std::uint8_t present);

/// Reads a key file carrying the arrays named by `present`: the magic, a size field of 6 + 16 per array,
/// the arrays XORed with the format's word table. Refused when the header is wrong, the file ends early or a
/// modulus word is zero; other words are taken as they are.
std::optional<SimpleModulusKeys> readKeyFile(std::span<const std::uint8_t> bytes, std::uint8_t present);
/// readKeyFile, also refused when the words cannot work in the cipher (keyWordsUsable).
std::optional<SimpleModulusKeys> parseKeyFile(std::span<const std::uint8_t> bytes, std::uint8_t present);
/// The two key files read and checked in one step, as the tests and the fuzz target read them; the game data
/// reads them with readKeyFile and keyWordsUsable apart, so that its message names the file at fault.
/// "Enc1.dat": modulus, encryption key and XOR key.
std::optional<SimpleModulusKeys> parseEncryptionKeyFile(std::span<const std::uint8_t> bytes);
/// "Dec2.dat": modulus, decryption key and XOR key.
std::optional<SimpleModulusKeys> parseDecryptionKeyFile(std::span<const std::uint8_t> bytes);

} // namespace zq
