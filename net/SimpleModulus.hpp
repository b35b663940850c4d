// The protocol's block cipher: 8 plain bytes become an 11-byte block of four 18-bit values, a size and a check.
#pragma once

#include "data/SimpleModulusKeys.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

/// The cipher over one key set (four groups of four 32-bit words, as the key files carry them). Enciphering
/// uses `modulus`, `encryptionKey` and `xorKey`; deciphering uses `modulus`, `decryptionKey` and `xorKey`.
/// Each decryption word undoes the peer's encryption word modulo the same modulus. The cipher keeps only the
/// low 32 bits of its products and packs every value in 18 bits, so a set works only when, per word,
/// modulus < 262,144, modulus > (xor | 0xFFFF), encryption x (xor | 0xFFFF) < 2^32 and
/// (modulus - 1) x decryption < 2^32 (the key-file reader refuses other sets). Any other set gives garbage
/// on the wire but never undefined behaviour: a zero modulus word is treated as "no reduction" when
/// enciphering and makes every block fail when deciphering, so an empty key set is harmless.
class SimpleModulus
{
public:
    static constexpr std::size_t kPlainBlockSize = 8;
    static constexpr std::size_t kBlockSize = 11;

    SimpleModulus() = default;
    explicit SimpleModulus(const SimpleModulusKeys& keys) : mKeys(keys) {}

    const SimpleModulusKeys& keys() const { return mKeys; }

    /// Enciphers the first `count` (1-8) bytes of `plain`; the rest of the 8 bytes count as zero padding.
    void encryptBlock(std::span<const std::uint8_t, kPlainBlockSize> plain, std::size_t count,
                      std::span<std::uint8_t, kBlockSize> out) const;
    /// Deciphers one block into 8 bytes; the plain count as stored, or empty when the check byte does not
    /// match (or a modulus word is zero). The count may exceed 8 in a forged block; callers test it.
    std::optional<std::size_t> decryptBlock(std::span<const std::uint8_t, kBlockSize> block,
                                            std::span<std::uint8_t, kPlainBlockSize> out) const;

    /// 11 bytes per started 8 input bytes; empty input gives empty output.
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> bytes) const;
    /// Empty when the size is not a multiple of 11, a block fails or a block's count is above 8.
    std::optional<std::vector<std::uint8_t>> decrypt(std::span<const std::uint8_t> bytes) const;

private:
    SimpleModulusKeys mKeys;
};

} // namespace zq
