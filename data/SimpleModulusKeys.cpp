// "Enc1.dat" and "Dec2.dat": the packet cipher's key sets.
#include "data/SimpleModulusKeys.hpp"

#include "core/BinaryReader.hpp"
#include "core/Constants.hpp"

#include <algorithm>
#include <bit>

namespace zq
{

// Reads the packet cipher's key files and checks that their words fit its arithmetic. A bit mask
// names the arrays a file carries and steers both halves: the reader uses it for the expected size
// and for which arrays to fill, the check for which products to test. Reading alone refuses a bad
// header, a short file or a zero modulus; the combined parse adds the arithmetic check.
bool keyWordsUsable(const SimpleModulusKeys& keys, std::uint8_t present)
{
    constexpr std::uint64_t kWordRange = 1ull << 32;
    for (std::size_t j = 0; j < 4; ++j)
    {
        const std::uint64_t modulus = keys.modulus[j];
        // The largest value a 16-bit word can have after XOR with this key.
        const std::uint64_t masked = keys.xorKey[j] | 0xFFFFu;
        if (modulus == 0 || modulus >= kCipherValueLimit || keys.xorKey[j] >= kCipherValueLimit || modulus <= masked)
        {
            return false;
        }
        // The 64-bit product shows the overflow. With XOR word 0x10001, masked is 131071, so key
        // 32768 passes (4,294,934,528) and 32769 is refused.
        if ((present & kKeyEncryption) && keys.encryptionKey[j] * masked >= kWordRange)
        {
            return false;
        }
        if ((present & kKeyDecryption) && (modulus - 1) * keys.decryptionKey[j] >= kWordRange)
        {
            return false;
        }
    }
    return true;
}

std::optional<SimpleModulusKeys> readKeyFile(std::span<const std::uint8_t> bytes, std::uint8_t present)
{
    BinaryReader reader(bytes);
    const std::uint16_t magic = reader.readU16();
    const std::uint32_t size = reader.readU32();
    // Three arrays give a size field of 6 + 16 * 3 = 54, where the 6 covers the magic and the
    // field itself.
    const auto arrays = static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(present & 0x0Fu)));
    if (reader.failed || magic != kKeyFileMagic || size != 6 + 16 * arrays)
    {
        return std::nullopt;
    }
    SimpleModulusKeys keys;
    // This is the order on disk. The reader only moves forward, so reordering the rows would load
    // words into the wrong arrays.
    const std::pair<std::uint8_t, std::array<std::uint32_t, 4>*> order[] = {{kKeyModulus, &keys.modulus},
                                                                            {kKeyEncryption, &keys.encryptionKey},
                                                                            {kKeyDecryption, &keys.decryptionKey},
                                                                            {kKeyXor, &keys.xorKey}};
    for (const auto& [flag, words] : order)
    {
        if (present & flag)
        {
            for (std::size_t j = 0; j < 4; ++j)
            {
                (*words)[j] = reader.readU32() ^ constants::kKeyFileXor[j];
            }
        }
    }
    // A zero modulus word is refused, also when the file carries no modulus (its words then stay zero).
    const bool zeroModulus = std::find(keys.modulus.begin(), keys.modulus.end(), 0u) != keys.modulus.end();
    // Checked a second time because the size field is only the file's own claim: a file cut off
    // after a good header fails here.
    if (reader.failed || zeroModulus)
    {
        return std::nullopt;
    }
    return keys;
}

std::optional<SimpleModulusKeys> parseKeyFile(std::span<const std::uint8_t> bytes, std::uint8_t present)
{
    std::optional<SimpleModulusKeys> keys = readKeyFile(bytes, present);
    if (keys && !keyWordsUsable(*keys, present))
    {
        return std::nullopt;
    }
    return keys;
}

std::optional<SimpleModulusKeys> parseEncryptionKeyFile(std::span<const std::uint8_t> bytes)
{
    // The decryption array stays zero, and its product is not tested because its flag is missing.
    return parseKeyFile(bytes, kKeyModulus | kKeyEncryption | kKeyXor);
}

std::optional<SimpleModulusKeys> parseDecryptionKeyFile(std::span<const std::uint8_t> bytes)
{
    return parseKeyFile(bytes, kKeyModulus | kKeyDecryption | kKeyXor);
}

} // namespace zq
