// SHA-256 (FIPS 180-4), incremental and in one call; digests of files, chunks and the launcher.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zq
{

/// A SHA-256 digest: the eight state words, big-endian.
using Sha256Digest = std::array<std::uint8_t, 32>;

/// Incremental SHA-256. Whole 64-byte blocks are hashed straight from the caller's buffer; only a partial
/// block is copied into the object. The block function uses the processor's SHA instructions when it has
/// them, chosen once at run time, and portable code otherwise; both give the same digests.
class Sha256
{
public:
    Sha256() { start(); }

    /// Resets to the standard initial values; the object can be reused after `finish`.
    void start();
    /// Adds any number of bytes; splitting the input differently gives the same digest.
    void update(std::span<const std::uint8_t> bytes);
    /// Pads with the message length in bits and gives the digest. Call `start` before hashing again.
    Sha256Digest finish();

private:
    std::array<std::uint32_t, 8> mState{};
    std::array<std::uint8_t, 64> mBuffer{};
    std::size_t mBuffered = 0;
    std::uint64_t mLength = 0; // bytes hashed so far
};

/// The digest of `bytes` in one call.
Sha256Digest sha256(std::span<const std::uint8_t> bytes);

} // namespace zq
