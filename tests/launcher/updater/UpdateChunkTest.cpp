// Chunk unpacking checks and the retrying download, against a scripted update source.
#include "launcher/updater/UpdateChunk.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "tests/launcher/updater/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <span>

namespace
{

using zq::ManifestChunk;

// Repeatable test data that differs by seed. The multiplied part repeats every 256 bytes, and the
// i >> 9 term changes it every 512 bytes: with seed 1, byte 0 is 1, byte 1 is 32, and byte 512 is
// 1 ^ 1 = 0.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 9));
    }
    return bytes;
}

// A zstd frame written from the format by hand: magic, a frame header with or without the content size,
// and one raw (stored) last block. Small inputs only (one block).
std::vector<std::uint8_t> rawFrame(const std::vector<std::uint8_t>& data, bool withContentSize)
{
    // The frame magic number, stored low byte first.
    std::vector<std::uint8_t> frame = {0x28, 0xB5, 0x2F, 0xFD};
    if (withContentSize)
    {
        frame.push_back(0x20); // single segment, 1-byte content size
        // One byte holds sizes up to 255 only, so callers that ask for a recorded size must stay
        // below 256 bytes; the tests use 200.
        frame.push_back(static_cast<std::uint8_t>(data.size()));
    }
    else
    {
        frame.push_back(0x00); // no content size, window descriptor follows
        frame.push_back(0x00); // 1 KiB window
    }
    // Bit 0 marks the last block, bits 1 and 2 are the type (0 for raw) and the size starts at bit
    // 3. For 200 bytes this is 1 | 1600 = 0x641, written low byte first as 41 06 00. The whole
    // frame is then 4 + 2 + 3 + 200 = 209 bytes, with or without the content size.
    const std::uint32_t blockHeader = 1u | (static_cast<std::uint32_t>(data.size()) << 3); // last, raw
    frame.push_back(static_cast<std::uint8_t>(blockHeader));
    frame.push_back(static_cast<std::uint8_t>(blockHeader >> 8));
    frame.push_back(static_cast<std::uint8_t>(blockHeader >> 16));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// The truthful manifest entry for a packed body: digest and size of the unpacked data, then the
// packed length. Tests falsify single fields of it, or swap the body, so that a refusal can be
// traced to one cause.
ManifestChunk describe(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& packed)
{
    return {zq::digestHex(zq::sha256(data)), data.size(), packed.size()};
}

TEST(UpdateChunkTest, unpacksOnlyExactlyDescribedChunks)
{
    const auto data = pattern(200);
    const auto packed = zq::packChunk(data, 3);
    const ManifestChunk good = describe(data, packed);
    // An assertion that stops the test, since the cases below are variations of this entry and
    // their refusals would mean nothing if the unaltered one were refused too.
    ASSERT_EQ(zq::unpackChunk(good, packed), data);

    // A hand-built frame with its size recorded is a valid chunk too.
    const auto raw = rawFrame(data, true);
    EXPECT_EQ(zq::unpackChunk(describe(data, raw), raw), data);

    auto longer = packed;
    longer.push_back(0);
    auto shorter = packed;
    shorter.pop_back();
    auto otherBytes = data;
    // One flipped bit before packing gives a well-formed frame of the right unpacked size, which
    // leaves the digest as the only thing that can tell it apart.
    otherBytes[100] ^= 1;
    const auto otherPacked = zq::packChunk(otherBytes, 3);
    const auto noSize = rawFrame(data, false);

    struct Case
    {
        const char* what;
        ManifestChunk chunk;
        std::vector<std::uint8_t> body;
    };
    // Each entry keeps the other fields consistent with the body where it can. The frame without
    // content size has a true digest and true lengths, the other bytes come with their own packed
    // length, and the body that is no frame declares its real 200 bytes, so a length check alone
    // would let these three through.
    const Case cases[] = {
        {"one byte longer", {good.sha256, good.size, good.packed}, longer},
        {"one byte shorter", {good.sha256, good.size, good.packed}, shorter},
        {"declared packed length differs", {good.sha256, good.size, good.packed + 1}, packed},
        {"declared size differs from the frame's", {good.sha256, good.size + 1, good.packed}, packed},
        {"size 0", {good.sha256, 0, good.packed}, packed},
        {"frame without content size", describe(data, noSize), noSize},
        {"same length, other bytes", {good.sha256, otherBytes.size(), otherPacked.size()}, otherPacked},
        {"digest in upper case", {std::string(64, 'A'), good.size, good.packed}, packed},
        {"not a frame", {good.sha256, good.size, 200}, data},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(zq::unpackChunk(c.chunk, c.body).has_value()) << c.what;
    }
}

// Both chunks are described truthfully, so the single byte above kMaxChunkSize is the only reason
// for the second to be refused.
TEST(UpdateChunkTest, theEightMebibyteEdge)
{
    const auto largest = pattern(zq::kMaxChunkSize, 9);
    const auto packed = zq::packChunk(largest, 1);
    EXPECT_EQ(zq::unpackChunk(describe(largest, packed), packed), largest);

    const auto tooLarge = pattern(zq::kMaxChunkSize + 1, 9);
    const auto packedTooLarge = zq::packChunk(tooLarge, 1);
    EXPECT_FALSE(zq::unpackChunk(describe(tooLarge, packedTooLarge), packedTooLarge).has_value());
}

// The stored bytes fed to an unpacker in pieces of `piece` bytes, up to the first refusal; and how many
// pieces it took.
std::pair<std::optional<std::vector<std::uint8_t>>, std::size_t>
unpackInPieces(const ManifestChunk& chunk, const std::vector<std::uint8_t>& body, std::size_t piece)
{
    zq::ChunkUnpacker unpacker(chunk);
    std::size_t pieces = 0;
    // `piece` must be above 0 or the loop would not advance. The last piece is cut to what
    // remains, and a refused piece is counted before the loop ends.
    for (std::size_t at = 0; at < body.size(); at += piece)
    {
        ++pieces;
        if (!unpacker.add(std::span(body).subspan(at, std::min(piece, body.size() - at))))
        {
            break;
        }
    }
    // finish is called even after a refusal, so it must give nothing then; a result here would
    // show up as a disagreement with the one-call form.
    return {unpacker.finish(), pieces};
}

// Unpacking as the bytes arrive, in pieces of any size, accepts and refuses exactly what unpacking the whole
// body in one call does, and gives the same bytes.
TEST(UpdateChunkTest, unpackingPieceByPieceAgreesWithUnpackingInOneCall)
{
    const auto data = pattern(70000, 3);
    const auto packed = zq::packChunk(data, 3);
    const ManifestChunk good = describe(data, packed);
    const auto raw = rawFrame(pattern(200), true);
    const auto noSize = rawFrame(pattern(200), false);
    auto longer = packed;
    longer.push_back(0);
    auto shorter = packed;
    shorter.pop_back();
    auto damaged = packed;
    damaged[packed.size() / 2] ^= 0x55;
    auto twoFrames = raw;
    // Described below with its full length of 418 bytes and the digest of the first frame's data,
    // so only the bytes following a complete frame are wrong.
    twoFrames.insert(twoFrames.end(), raw.begin(), raw.end());
    const auto otherBytes = zq::packChunk(pattern(70000, 4), 3);

    const struct
    {
        const char* what;
        ManifestChunk chunk;
        std::vector<std::uint8_t> body;
    } cases[] = {
        {"good", good, packed},
        {"hand-built frame", describe(pattern(200), raw), raw},
        {"one byte longer", good, longer},
        {"one byte shorter", good, shorter},
        {"declared size differs from the frame's", {good.sha256, good.size + 1, good.packed}, packed},
        {"size 0", {good.sha256, 0, good.packed}, packed},
        {"frame without content size", describe(pattern(200), noSize), noSize},
        {"damaged in the middle", good, damaged},
        {"same sizes, other bytes", {good.sha256, good.size, otherBytes.size()}, otherBytes},
        {"a second frame after the first", describe(pattern(200), twoFrames), twoFrames},
        {"not a frame", {good.sha256, 200, 200}, pattern(200)},
    };
    // Only agreement is checked here: a case passes when both forms accept or both refuse. Which
    // bodies deserve acceptance is settled by the one-call test above.
    for (const auto& c : cases)
    {
        const auto whole = zq::unpackChunk(c.chunk, c.body);
        // The sizes put piece borders inside and around the frame header. Pieces of 5 split the
        // 6-byte start of the hand-built frame just before its content size, 18 is the longest
        // header exactly and 19 goes one byte past it, while the last size delivers the body at
        // once.
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{5}, std::size_t{18}, std::size_t{19}, std::size_t{4096}, c.body.size()})
        {
            const auto [streamed, pieces] = unpackInPieces(c.chunk, c.body, piece);
            EXPECT_EQ(streamed.has_value(), whole.has_value()) << c.what << ", pieces of " << piece;
            // Both must hold a value before they are read; if just one does, the check above has
            // already reported it.
            if (streamed && whole)
            {
                EXPECT_EQ(*streamed, *whole) << c.what << ", pieces of " << piece;
            }
        }
    }
    // A body whose frame header records another size is refused once the longest header (18 bytes) is in.
    const auto [refused, pieces] = unpackInPieces({good.sha256, good.size + 1, good.packed}, packed, 8);
    EXPECT_FALSE(refused);
    // Two pieces of 8 give 16 bytes, still short of 18; the third brings 24, and the refusal comes
    // there and not at the end of the body.
    EXPECT_EQ(pieces, 3u);

    const auto largest = pattern(zq::kMaxChunkSize, 9);
    const auto packedLargest = zq::packChunk(largest, 1);
    EXPECT_EQ(unpackInPieces(describe(largest, packedLargest), packedLargest, 65536).first, largest);
}

// An update source that answers from a script and records what was asked.
struct ScriptedSource
{
    // Used from the front, one per request. An empty optional is a failed request, and so is every
    // request after the script has run out.
    std::deque<std::optional<std::vector<std::uint8_t>>> answers;
    std::vector<std::pair<std::string, std::uint64_t>> asked;
    std::function<void()> onFetch;

    // The lambda keeps a pointer to this object, so the object must outlive the source made from
    // it.
    zq::UpdateSource source()
    {
        zq::UpdateSource s;
        s.fetch = [this](const std::string& path, std::uint64_t maxBytes, bool* answered)
        {
            // fetchChunk is expected to pass no `answered` flag, so a null pointer is part of what
            // is tested.
            EXPECT_EQ(answered, nullptr);
            asked.emplace_back(path, maxBytes);
            if (onFetch)
            {
                onFetch();
            }
            if (answers.empty())
            {
                return std::optional<std::vector<std::uint8_t>>();
            }
            auto next = answers.front();
            answers.pop_front();
            return next;
        };
        s.cancel = [] {};
        return s;
    }
};

TEST(UpdateChunkTest, fetchRetriesWithDoublingWaitsUntilAGoodBody)
{
    const auto data = pattern(5000);
    const auto packed = zq::packChunk(data, 3);
    const ManifestChunk chunk = describe(data, packed);
    auto corrupt = packed;
    // The damage leaves the length unchanged, so it has to be found by unpacking or by the digest.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    std::atomic<bool> cancel{false};

    struct Case
    {
        const char* what;
        zq::ChunkRetry retry;
        std::vector<std::optional<std::vector<std::uint8_t>>> answers;
        bool expectData;
        std::size_t expectRequests;
        std::vector<double> expectWaits;
    };
    // The retry pair is the number of attempts and the first wait in seconds. Waits lie between
    // attempts and double each time, with none after the last: four attempts from 1.0 wait 1, 2
    // and 4, and three from 0.25 wait 0.25 and 0.5. With a count of zero or below, no request is
    // made even though a good body is ready.
    const Case cases[] = {
        {"first answer good", {4, 1.0}, {packed}, true, 1, {}},
        {"never arrives", {4, 1.0}, {}, false, 4, {1, 2, 4}},
        {"bad, missing, then good", {4, 1.0}, {corrupt, std::nullopt, packed}, true, 3, {1, 2}},
        {"good only on the fifth",
         {4, 1.0},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, packed},
         false,
         4,
         {1, 2, 4}},
        {"scaled delay", {3, 0.25}, {}, false, 3, {0.25, 0.5}},
        {"no attempts", {0, 1.0}, {packed}, false, 0, {}},
        {"negative attempts", {-1, 1.0}, {packed}, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        ScriptedSource scripted;
        scripted.answers.assign(c.answers.begin(), c.answers.end());
        std::vector<double> waits;
        // The wait callback records the seconds and returns at once, so the test sees the whole
        // schedule without sleeping through it.
        const auto result =
            zq::fetchChunk(scripted.source(), chunk, c.retry, cancel, [&](double s) { waits.push_back(s); });
        EXPECT_EQ(result.has_value(), c.expectData) << c.what;
        if (result)
        {
            EXPECT_EQ(*result, data) << c.what;
        }
        EXPECT_EQ(scripted.asked.size(), c.expectRequests) << c.what;
        for (const auto& [path, maxBytes] : scripted.asked)
        {
            EXPECT_EQ(path, "chunks/" + chunk.sha256) << c.what;
            // The manifest's packed length is the limit given to the source, which lets a source
            // stop a body that is too long.
            EXPECT_EQ(maxBytes, chunk.packed) << c.what;
        }
        // Exact comparison of doubles works because doubling 1.0 or 0.25 is exact in binary.
        EXPECT_EQ(waits, c.expectWaits) << c.what;
    }
}

// A source that streams: each answer goes to the sink in pieces of 100 bytes until the sink refuses one.
struct StreamingSource
{
    std::deque<std::optional<std::vector<std::uint8_t>>> answers;
    std::vector<std::uint64_t> asked; // the largest body each request accepted
    // One entry per request, 0 for a request without a body; a piece the sink refused is included
    // in the count.
    std::vector<std::size_t> piecesTaken;

    zq::UpdateSource source()
    {
        zq::StreamingFetch fetch;
        // The whole-body form fails the test if called, which proves that fetchChunk picks the
        // streaming form when the source offers one.
        fetch.whole = [](const std::string&, std::uint64_t, bool*)
        {
            ADD_FAILURE() << "a streaming fetch is read through its streaming form";
            return std::optional<std::vector<std::uint8_t>>();
        };
        fetch.into = [this](const std::string&, std::uint64_t maxBytes,
                            const std::function<bool(std::span<const std::uint8_t>)>& sink)
        {
            asked.push_back(maxBytes);
            if (answers.empty() || !answers.front())
            {
                // A scripted miss has to be removed or the next request would meet it again; an
                // exhausted script has nothing to remove.
                if (!answers.empty())
                {
                    answers.pop_front();
                }
                piecesTaken.push_back(0);
                return false;
            }
            // Copied out before the pop, since the spans handed to the sink point into this body
            // for the whole loop.
            const std::vector<std::uint8_t> body = *answers.front();
            answers.pop_front();
            std::size_t taken = 0;
            for (std::size_t at = 0; at < body.size(); at += 100)
            {
                ++taken;
                if (!sink(std::span(body).subspan(at, std::min<std::size_t>(100, body.size() - at))))
                {
                    piecesTaken.push_back(taken);
                    return false;
                }
            }
            piecesTaken.push_back(taken);
            return true;
        };
        zq::UpdateSource s;
        s.fetch = std::move(fetch);
        s.cancel = [] {};
        return s;
    }
};

TEST(UpdateChunkTest, fetchStreamsTheBodyAndBreaksOffOneThatCannotBeTheChunk)
{
    const auto data = pattern(50000);
    const auto packed = zq::packChunk(data, 3);
    const ManifestChunk chunk = describe(data, packed);
    // Guarantees more than ten pieces, so the damaged middle lies well beyond the first one and
    // the piece counts below can tell an early refusal from a late one.
    ASSERT_GT(packed.size(), 1000u);
    auto badHeader = packed;
    badHeader[5] ^= 0x01; // the recorded content size
    auto badMiddle = packed;
    badMiddle[packed.size() / 2] ^= 0xFF;
    // Rounds up, so a partial last piece counts: 1001 bytes make 11 pieces, and so do 1100.
    const std::size_t allPieces = (packed.size() + 99) / 100;
    std::atomic<bool> cancel{false};

    StreamingSource streaming;
    streaming.answers = {badHeader, std::nullopt, badMiddle, packed};
    std::vector<double> waits;
    // The progress hears of each byte once, in many pieces over four attempts: the broken-off ones count what they
    // got, the last only what lies beyond that.
    std::uint64_t arrived = 0;
    std::size_t reports = 0;
    const auto result = zq::fetchChunk(
        streaming.source(), chunk, {4, 1.0}, cancel, [&](double s) { waits.push_back(s); },
        [&](std::uint64_t bytes)
        {
            arrived += bytes;
            ++reports;
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, data);
    // Three of the four requests delivered bytes, yet the total is a single chunk, because a retry
    // reports only what goes beyond the furthest point reached before.
    EXPECT_EQ(arrived, chunk.packed);
    EXPECT_GT(reports, 2u);
    EXPECT_EQ(streaming.asked, std::vector<std::uint64_t>(4, chunk.packed));
    // A body broken off early costs the same doubling wait as a request that got no answer.
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4}));
    ASSERT_EQ(streaming.piecesTaken.size(), 4u);
    EXPECT_EQ(streaming.piecesTaken[0], 1u); // refused at its header
    EXPECT_EQ(streaming.piecesTaken[1], 0u);
    // Only an upper bound, because where the flipped byte is noticed depends on the packed data:
    // it may be while decoding or not until the end.
    EXPECT_LE(streaming.piecesTaken[2], allPieces);
    EXPECT_EQ(streaming.piecesTaken[3], allPieces);

    // A body longer than the chunk is broken off once past it; the bytes beyond the chunk's size are no progress.
    auto longer = packed;
    // The good chunk comes first and complete, followed by 300 bytes that don't belong. The body
    // must still be refused, and the second answer used.
    longer.resize(packed.size() + 300, 0x5A);
    StreamingSource overlong;
    overlong.answers = {longer, packed};
    // The counter is shared with the first half of the test and would otherwise start at a full
    // chunk.
    arrived = 0;
    const auto fetched = zq::fetchChunk(
        overlong.source(), chunk, {2, 1.0}, cancel, [](double) {}, [&](std::uint64_t bytes) { arrived += bytes; });
    ASSERT_TRUE(fetched);
    EXPECT_EQ(overlong.asked.size(), 2u);
    EXPECT_EQ(arrived, chunk.packed);

    // With an empty script the sink is never called, and the progress callback is left out to show
    // that it is optional.
    StreamingSource never;
    EXPECT_FALSE(zq::fetchChunk(never.source(), chunk, {3, 0.5}, cancel, [](double) {}).has_value());
    EXPECT_EQ(never.asked.size(), 3u);
}

// The script is empty, so the first request fails and leads to a wait, during which the flag is
// set. The request after that wait still goes out, then the loop ends: two requests and one wait
// instead of the four and three that the retry settings allow.
TEST(UpdateChunkTest, cancelDuringAWaitCostsAtMostOneMoreRequest)
{
    const auto data = pattern(100);
    const ManifestChunk chunk = describe(data, zq::packChunk(data, 3));
    ScriptedSource scripted;
    std::atomic<bool> cancel{false};
    std::vector<double> waits;
    const auto result = zq::fetchChunk(scripted.source(), chunk, {4, 1.0}, cancel,
                                       [&](double s)
                                       {
                                           waits.push_back(s);
                                           cancel = true;
                                       });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(scripted.asked.size(), 2u);
    EXPECT_EQ(waits, std::vector<double>{1.0});

    // The flag is still set from above, so this fetch is cancelled before it starts and must not
    // send a single request.
    ScriptedSource never;
    EXPECT_FALSE(zq::fetchChunk(never.source(), chunk, {4, 1.0}, cancel, [](double) {}).has_value());
    EXPECT_TRUE(never.asked.empty());
}

TEST(UpdateChunkTest, waitForEndsOnCancelOrDeadline)
{
    std::atomic<bool> cancel{true};
    const auto start = std::chrono::steady_clock::now();
    zq::waitFor(30.0, cancel); // already cancelled: returns at once rather than after 30 s
    // The limit is far below the 30 seconds asked for, yet wide enough that a slow machine doesn't
    // fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    cancel = false;
    // With the flag cleared, only the deadline can end this wait; it has already passed, so the
    // test succeeds by returning.
    zq::waitFor(0.0, cancel);
}

} // namespace
