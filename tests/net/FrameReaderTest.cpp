// Frame scanning: any chunking of a stream gives the same frames; malformed heads and lengths break it.
#include "net/FrameReader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

// The memory the reader's buffer holds.
struct FrameReaderTestAccess
{
    static std::size_t capacity(const FrameReader& reader) { return reader.mBuffer.capacity(); }
};

namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes c1Frame(std::uint8_t opcode, std::size_t size)
{
    Bytes frame(size, 0);
    frame[0] = 0xC1;
    frame[1] = static_cast<std::uint8_t>(size);
    for (std::size_t i = 2; i < size; ++i)
    {
        frame[i] = static_cast<std::uint8_t>(i * 7 + opcode);
    }
    return frame;
}

Bytes c2Frame(std::uint8_t head, std::size_t size)
{
    Bytes frame(size, 0);
    frame[0] = head;
    frame[1] = static_cast<std::uint8_t>(size >> 8);
    frame[2] = static_cast<std::uint8_t>(size);
    for (std::size_t i = 3; i < size; ++i)
    {
        frame[i] = static_cast<std::uint8_t>(i * 13);
    }
    return frame;
}

// Feeds `stream` in chunks of `chunk` bytes and collects frames until the reader needs more or breaks.
FrameStatus scan(const Bytes& stream, std::size_t chunk, std::vector<Bytes>& frames)
{
    FrameReader reader;
    for (std::size_t at = 0; at < stream.size(); at += chunk)
    {
        const std::size_t n = std::min(chunk, stream.size() - at);
        reader.append(std::span(stream).subspan(at, n));
        Bytes frame;
        for (;;)
        {
            const FrameStatus status = reader.next(frame);
            if (status == FrameStatus::Broken)
            {
                return status;
            }
            if (status == FrameStatus::NeedMore)
            {
                break;
            }
            frames.push_back(frame);
        }
    }
    return FrameStatus::NeedMore;
}

TEST(FrameReaderTest, everyChunkingYieldsTheSameFrames)
{
    // Smallest frames of each kind, a 16,384-byte frame, and enough volume that the consumed prefix is
    // compacted several times along the way.
    std::vector<Bytes> expected = {c1Frame(0x01, 2), c2Frame(0xC2, 3), c1Frame(0x10, 3), c2Frame(0xC4, 16384)};
    expected.push_back(Bytes{0xC3, 0x02});
    for (int i = 0; i < 40; ++i)
    {
        expected.push_back(c2Frame(0xC2, 5000 + static_cast<std::size_t>(i)));
        expected.push_back(c1Frame(static_cast<std::uint8_t>(i), 255));
    }
    Bytes stream;
    for (const Bytes& frame : expected)
    {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096},
                                    std::size_t{16384}, std::size_t{65536}, stream.size()})
    {
        std::vector<Bytes> frames;
        EXPECT_EQ(scan(stream, chunk, frames), FrameStatus::NeedMore) << "chunk " << chunk;
        EXPECT_EQ(frames, expected) << "chunk " << chunk;
    }
}

TEST(FrameReaderTest, incompleteFrameWaitsForItsRest)
{
    struct Case
    {
        const char* name;
        Bytes prefix;
    };
    const Case cases[] = {
        {"C1 head alone", {0xC1}},
        {"C2 head alone", {0xC2}},
        {"C2 with one length byte", {0xC2, 0x00}},
        {"C4 with length, short body", {0xC4, 0x00, 0x06, 0xAA}},
        {"C3 with length, short body", {0xC3, 0x05, 0x01}},
    };
    for (const Case& c : cases)
    {
        FrameReader reader;
        reader.append(c.prefix);
        Bytes frame{0x55};
        EXPECT_EQ(reader.next(frame), FrameStatus::NeedMore) << c.name;
        EXPECT_EQ(frame, Bytes{0x55}) << c.name << ": output touched";
        EXPECT_EQ(reader.buffered(), c.prefix.size()) << c.name;
    }
}

TEST(FrameReaderTest, malformedFrameBreaksTheStreamAfterTheFramesBeforeIt)
{
    struct Case
    {
        const char* name;
        Bytes bad;
    };
    const Case cases[] = {
        {"C1 length 1", {0xC1, 0x01}},
        {"C1 length 0", {0xC1, 0x00, 0x00}},
        {"C3 length 1", {0xC3, 0x01}},
        {"C2 length 2", {0xC2, 0x00, 0x02}},
        {"C4 length 0", {0xC4, 0x00, 0x00, 0x00}},
        {"head 0x00", {0x00, 0x04, 0x00, 0x00}},
        {"head 0xC0", {0xC0, 0x04, 0x00, 0x00}},
        {"head 0xC5", {0xC5, 0x04, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        Bytes stream = c1Frame(0x20, 6);
        stream.insert(stream.end(), c.bad.begin(), c.bad.end());
        std::vector<Bytes> frames;
        EXPECT_EQ(scan(stream, stream.size(), frames), FrameStatus::Broken) << c.name;
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0], c1Frame(0x20, 6)) << c.name;
    }
}

// A connection reads for as long as it lives: the frames it has handed out are dropped as they pile up, so that 8 MiB
// streamed through in reads of 16 KiB leave the buffer near one read and one compaction's worth, not megabytes.
TEST(FrameReaderTest, framesHandedOutDoNotStayInTheBuffer)
{
    const Bytes frame = c2Frame(0xC2, 5000);
    Bytes stream;
    while (stream.size() < 8u * 1024u * 1024u)
    {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    FrameReader reader;
    Bytes out;
    std::size_t frames = 0;
    std::size_t largest = 0;
    for (std::size_t at = 0; at < stream.size(); at += 16384)
    {
        reader.append(std::span(stream).subspan(at, std::min<std::size_t>(16384, stream.size() - at)));
        while (reader.next(out) == FrameStatus::Frame)
        {
            ++frames;
        }
        largest = std::max(largest, FrameReaderTestAccess::capacity(reader));
    }
    EXPECT_EQ(frames, stream.size() / frame.size());
    EXPECT_EQ(reader.buffered(), 0u);
    EXPECT_LT(largest, 512u * 1024u);
}

} // namespace
} // namespace zq
