// Frame scanning over the received byte stream.
#include "net/FrameReader.hpp"

#include <algorithm>

namespace zq
{

namespace
{
// Received bytes gather at the end of one vector, and an offset marks how much has already been
// handed out as frames. `append` adds bytes, while `next` sizes the first unread frame from its
// head byte and copies it out. The offset advances only on a whole frame, so a NeedMore answer can
// be retried after the next `append`.
constexpr std::size_t kCompactAfter = 65535;
}

void FrameReader::append(std::span<const std::uint8_t> bytes)
{
    if (mConsumed > kCompactAfter)
    {
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(mConsumed));
        // The offset indexes the buffer, so it must return to zero together with the erase, or
        // unread bytes would be skipped.
        mConsumed = 0;
    }
    mBuffer.insert(mBuffer.end(), bytes.begin(), bytes.end());
}

FrameStatus FrameReader::next(std::vector<std::uint8_t>& frame)
{
    const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(mBuffer).subspan(mConsumed);
    if (rest.empty())
    {
        return FrameStatus::NeedMore;
    }
    std::size_t length = 0;
    switch (rest[0])
    {
    case 0xC1:
    case 0xC3:
        if (rest.size() < 2)
        {
            return FrameStatus::NeedMore;
        }
        length = rest[1];
        // The length includes the head and length bytes; a zero let through would yield empty
        // frames without ever advancing.
        if (length < 2)
        {
            return FrameStatus::Broken;
        }
        break;
    case 0xC2:
    case 0xC4:
        if (rest.size() < 3)
        {
            return FrameStatus::NeedMore;
        }
        // High byte first: 0x01 0x2C gives 300 bytes.
        length = (std::size_t{rest[1]} << 8) | rest[2];
        if (length < 3)
        {
            return FrameStatus::Broken;
        }
        break;
    default:
        return FrameStatus::Broken;
    }
    if (rest.size() < length)
    {
        return FrameStatus::NeedMore;
    }
    frame.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(length));
    mConsumed += length;
    return FrameStatus::Frame;
}

} // namespace zq
