// Server check and its answer.
#include "net/ServerCheck.hpp"

#include "net/MessageFrame.hpp"

namespace zq
{

bool isServerCheck(std::span<const std::uint8_t> frame)
{
    return isMessage(frame, kHeadC1, 0x03, std::nullopt, 6);
}

OutgoingPacket buildServerCheckAnswer()
{
    return RequestFrame(0x03).byte(0).u32le(0).packet(true);
}

} // namespace zq
