// Random bytes in random chunks through the frame scanner: every frame it hands out must be whole and
// consistent with its own length field, and a broken stream must stay broken.
#include "net/FrameReader.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const std::size_t chunk = 1 + data[0] * 67u;
    zq::FrameReader reader;
    std::vector<std::uint8_t> frame;
    std::size_t handedOut = 0;
    for (std::size_t at = 1; at < size; at += chunk)
    {
        const std::size_t n = size - at < chunk ? size - at : chunk;
        reader.append({data + at, n});
        for (;;)
        {
            const zq::FrameStatus status = reader.next(frame);
            if (status == zq::FrameStatus::NeedMore)
            {
                break;
            }
            if (status == zq::FrameStatus::Broken)
            {
                if (reader.next(frame) != zq::FrameStatus::Broken)
                {
                    __builtin_trap();
                }
                return 0;
            }
            const bool wide = frame[0] == 0xC2 || frame[0] == 0xC4;
            const std::size_t length = wide ? (std::size_t{frame[1]} << 8 | frame[2]) : frame[1];
            if (length != frame.size() || frame.size() < (wide ? 3u : 2u) || frame[0] < 0xC1 || frame[0] > 0xC4)
            {
                __builtin_trap();
            }
            handedOut += frame.size();
        }
    }
    if (handedOut + reader.buffered() != size - 1)
    {
        __builtin_trap();
    }
    return 0;
}
