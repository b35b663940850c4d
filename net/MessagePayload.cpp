// Message opening shared by every server-message parser.
#include "net/MessagePayload.hpp"

namespace zq
{

// Matches the head, opcode and optional sub-code of a C1 or C2 frame, then returns a reader over
// the bytes after them.
std::optional<BinaryReader> messagePayload(std::span<const std::uint8_t> frame, std::uint8_t opcode,
                                           std::optional<std::uint8_t> subCode)
{
    std::size_t at = 0;
    if (frame.size() >= 3 && frame[0] == 0xC1)
    {
        at = 2;
    }
    else if (frame.size() >= 4 && frame[0] == 0xC2)
    {
        at = 3;
    }
    else
    {
        return std::nullopt;
    }
    if (frame[at] != opcode)
    {
        return std::nullopt;
    }
    ++at;
    if (subCode)
    {
        // A 3-byte C1 frame passes the first size check but has no sub-code byte, so the size is
        // tested again.
        if (frame.size() <= at || frame[at] != *subCode)
        {
            return std::nullopt;
        }
        ++at;
    }
    return BinaryReader(frame.subspan(at));
}

} // namespace zq
