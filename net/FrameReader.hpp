// Cuts a received byte stream into whole protocol frames by their head byte and length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// What `FrameReader::next` found.
enum class FrameStatus
{
    Frame = 0,    ///< a whole frame was copied out
    NeedMore = 1, ///< the next frame is not complete yet
    Broken = 2,   ///< a head byte other than C1-C4, or a length below the frame kind's minimum
};

/// Frames are [C1|C3][length][...] or [C2|C4][length high][length low][...]; the length counts the whole
/// frame. Bytes are kept until they form a frame; the consumed prefix is dropped in one move only once
/// more than 64 KiB of it has piled up, so scanning does not shift the buffer after every frame.
/// Once `next` has reported Broken the stream cannot be resynchronised and the owner stops reading.
class FrameReader
{
public:
    void append(std::span<const std::uint8_t> bytes);
    /// Copies the next whole frame into `frame` (replacing its contents) and reports Frame; otherwise
    /// leaves `frame` alone.
    FrameStatus next(std::vector<std::uint8_t>& frame);

    /// Bytes received and not yet handed out as frames.
    std::size_t buffered() const { return mBuffer.size() - mConsumed; }

private:
    friend struct FrameReaderTestAccess;

    std::vector<std::uint8_t> mBuffer;
    std::size_t mConsumed = 0;
};

} // namespace zq
