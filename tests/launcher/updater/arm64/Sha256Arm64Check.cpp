// SHA-256 on 64-bit ARM, run under a user-mode emulator by scripts/arm64-sha256.sh: the run-time choice must
// take the SHA-2 instructions exactly when the kernel reports them, and the instruction path, the portable
// path and a reference built on the portable block function alone must agree on the known vectors, on
// random lengths at odd offsets, on random splits of the input, and block by block on random states.
//
// A plain program, cross-compiled statically (no test framework for arm64 here). Usage:
//     sha256_arm64_check sha2|portable
// names the path the processor should get. With ZQ_HIDE_HWCAP_SHA2=1 the SHA-2 bit is cleared from what this
// program's objects read of the kernel's capability bits (the link wraps getauxval), so the detection sees a
// processor without the instructions: the emulator's processor models all have them. The program prints its
// checks' totals and a digest of all the digests it computed, which the script compares between runs.
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Sha256Blocks.hpp"
#include "tests/launcher/updater/Sha256Vectors.hpp"

#include <asm/hwcap.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" unsigned long __real_getauxval(unsigned long type);

extern "C" unsigned long __wrap_getauxval(unsigned long type)
{
    unsigned long value = __real_getauxval(type);
    const char* hide = std::getenv("ZQ_HIDE_HWCAP_SHA2");
    if (type == AT_HWCAP && hide != nullptr && std::string_view(hide) == "1")
    {
        value &= ~static_cast<unsigned long>(HWCAP_SHA2);
    }
    return value;
}

namespace
{

namespace sd = zq::sha256detail;

int gPassed = 0;
int gFailed = 0;

void check(bool ok, const std::string& what)
{
    if (ok)
    {
        ++gPassed;
        return;
    }
    ++gFailed;
    if (gFailed <= 20)
    {
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The reference: the portable block function on the message padded apart from zq::Sha256.
zq::Sha256Digest referenceDigest(std::span<const std::uint8_t> message)
{
    return zq::test::digestThrough(&sd::portableBlocks, message);
}

// Feeds `message` to `hash` in random pieces: empty ones, short ones inside a block, and long ones that cross
// several blocks, so the buffered and the direct paths interleave.
zq::Sha256Digest streamedDigest(zq::Sha256& hash, std::span<const std::uint8_t> message, std::mt19937& random)
{
    hash.start();
    std::size_t at = 0;
    while (at < message.size())
    {
        std::size_t piece = 0;
        switch (random() % 4)
        {
        case 0:
            piece = random() % 2; // empty or one byte
            break;
        case 1:
            piece = random() % 64;
            break;
        case 2:
            piece = 64 + random() % 130;
            break;
        default:
            piece = random() % 1500;
            break;
        }
        piece = std::min(piece, message.size() - at);
        hash.update(message.subspan(at, piece));
        at += piece;
    }
    return hash.finish();
}

void checkDetection(std::string_view expected)
{
    const sd::BlockFunction fast = sd::acceleratedBlocks();
    if (expected == "sha2")
    {
        check(fast != nullptr, "the kernel reports SHA-2, so the instruction path must be offered");
        check(sd::selectedBlocks() == fast && fast != nullptr, "the instruction path must be chosen");
    }
    else
    {
        check(fast == nullptr, "without SHA-2 reported, no instruction path may be offered");
        check(sd::selectedBlocks() == &sd::portableBlocks, "without SHA-2 reported, the portable path is chosen");
    }
    check(sd::vectorScheduleBlocks() == nullptr && sd::ssse3ScheduleBlocksOnly() == nullptr,
          "no x86 vector schedule on arm64");
}

void checkKnownVectors(std::mt19937& random)
{
    zq::Sha256 hash;
    for (const zq::test::Sha256Vector& v : zq::test::sha256KnownVectors())
    {
        const auto bytes = bytesOf(v.message);
        const std::string length = "known vector of " + std::to_string(bytes.size()) + " bytes";
        check(zq::digestHex(zq::sha256(bytes)) == v.digest, length + ", in one call");
        check(zq::digestHex(streamedDigest(hash, bytes, random)) == v.digest, length + ", in random pieces");
        check(zq::digestHex(referenceDigest(bytes)) == v.digest, length + ", portable reference");
    }
}

// The instruction block function against the portable one, from random states, on random block counts
// (none included) read at every kind of alignment.
void checkBlocks(std::mt19937& random, const std::vector<std::uint8_t>& data)
{
    const sd::BlockFunction fast = sd::acceleratedBlocks();
    if (fast == nullptr)
    {
        return;
    }
    for (int trial = 0; trial < 400; ++trial)
    {
        const std::size_t blocks = trial < 10 ? static_cast<std::size_t>(trial) : 1 + random() % 64;
        const std::size_t offset = trial % 2 == 1 ? (random() % 64) | 1 : random() % 64;
        std::uint32_t portable[8];
        for (auto& word : portable)
        {
            word = static_cast<std::uint32_t>(random());
        }
        std::uint32_t instructions[8];
        std::copy(portable, portable + 8, instructions);
        sd::portableBlocks(portable, data.data() + offset, blocks);
        fast(instructions, data.data() + offset, blocks);
        check(std::equal(portable, portable + 8, instructions),
              std::to_string(blocks) + " blocks at offset " + std::to_string(offset));
    }
}

// zq::Sha256, on whatever path was chosen, against the portable reference: every length up to a few blocks,
// then random lengths up to 4096, each at a random (half of them odd) offset, in one call and in pieces.
void checkLengths(std::mt19937& random, const std::vector<std::uint8_t>& data, zq::Sha256& fold)
{
    zq::Sha256 hash;
    for (int trial = 0; trial < 800; ++trial)
    {
        const std::size_t length = trial <= 300 ? static_cast<std::size_t>(trial) : random() % 4097;
        const std::size_t offset = trial % 2 == 1 ? (random() % 64) | 1 : random() % 64;
        const std::span<const std::uint8_t> message(data.data() + offset, length);
        const zq::Sha256Digest expected = referenceDigest(message);
        const zq::Sha256Digest oneCall = zq::sha256(message);
        const std::string where = std::to_string(length) + " bytes at offset " + std::to_string(offset);
        check(oneCall == expected, where + ", in one call");
        check(streamedDigest(hash, message, random) == expected, where + ", in random pieces");
        fold.update(oneCall);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view expected = argc == 2 ? argv[1] : "";
    if (expected != "sha2" && expected != "portable")
    {
        std::fprintf(stderr, "usage: %s sha2|portable\n", argv[0]);
        return 2;
    }
    const bool kernelHasSha2 = (__real_getauxval(AT_HWCAP) & HWCAP_SHA2) != 0;
    const bool seenSha2 = (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0;
    std::printf("processor: SHA-2 %s, %s the detection; expected path: %s\n",
                kernelHasSha2 ? "reported" : "not reported", seenSha2 ? "shown to" : "hidden from",
                std::string(expected).c_str());

    // One generator per group, so that the groups draw the same numbers whichever of them run.
    std::mt19937 dataRandom(27);
    std::vector<std::uint8_t> data(64 * 65 + 4096);
    for (auto& byte : data)
    {
        byte = static_cast<std::uint8_t>(dataRandom());
    }
    std::mt19937 vectorRandom(28);
    std::mt19937 blockRandom(29);
    std::mt19937 lengthRandom(30);

    checkDetection(expected);
    checkKnownVectors(vectorRandom);
    checkBlocks(blockRandom, data);
    zq::Sha256 fold;
    checkLengths(lengthRandom, data, fold);

    std::printf("digests: %s\n", zq::digestHex(fold.finish()).c_str());
    std::printf("sha256-arm64: %d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}
