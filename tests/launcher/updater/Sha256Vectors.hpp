// Known SHA-256 digests and a digest through one block function alone, shared by the updater tests and the
// arm64 check program (which is built without the test framework, so everything here is inline).
#pragma once

#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Sha256Blocks.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::test
{

struct Sha256Vector
{
    std::string message;
    const char* digest;
};

/// The standard vectors, then messages of byte i = i mod 251 (no two blocks alike) whose padded lengths are
/// 1, 2 and 3 blocks at either side of the 56-byte padding limit and of the block end, and 17 blocks: pairs of
/// blocks and an odd one after them, for block functions that take two blocks at a time.
inline std::vector<Sha256Vector> sha256KnownVectors()
{
    const auto patterned = [](std::size_t length)
    {
        std::string message(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
        {
            message[i] = static_cast<char>(i % 251);
        }
        return message;
    };
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {patterned(55), "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
        {patterned(56), "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
        {patterned(64), "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
        {patterned(119), "da18797ed7c3a777f0847f429724a2d8cd5138e6ed2895c3fa1a6d39d18f7ec6"},
        {patterned(120), "f52b23db1fbb6ded89ef42a23ce0c8922c45f25c50b568a93bf1c075420bbb7c"},
        {patterned(1050), "6b3fafa739c685bf03cc49e8e90bb361baf92053d95087778bae2bb50f3beeaa"},
    };
}

/// The digest of `message` padded here and hashed by one call of `blocks`, independent of zq::Sha256.
inline Sha256Digest digestThrough(sha256detail::BlockFunction blocks, std::span<const std::uint8_t> message)
{
    std::vector<std::uint8_t> padded(message.begin(), message.end());
    padded.push_back(0x80);
    while (padded.size() % 64 != 56)
    {
        padded.push_back(0);
    }
    const std::uint64_t bits = std::uint64_t{message.size()} * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
    {
        padded.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    blocks(state, padded.data(), padded.size() / 64);
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

} // namespace zq::test
