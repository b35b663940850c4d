// Random frames through every answer parser of the login road: none may read past the frame, and every list
// parser may return only entries whose bytes were really there.
#include "net/LoginMessages.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> frame(data, size);
    zq::isHello(frame);
    if (const auto list = zq::parseServerList(frame); list && list->size() * 4 > size)
    {
        std::abort();
    }
    if (const auto names = zq::parseServerNames(frame); names && names->size() * 34 > size)
    {
        std::abort();
    }
    if (const auto characters = zq::parseCharacterList(frame); characters && characters->size() * 26 > size)
    {
        std::abort();
    }
    zq::parseServerAddress(frame);
    zq::parseJoinAnswer(frame);
    zq::parseLoginResult(frame);
    zq::parseCreateAnswer(frame);
    zq::parseDeleteAnswer(frame);
    zq::parseNoticeDD(frame);
    zq::parseNoticeDE(frame);
    return 0;
}
