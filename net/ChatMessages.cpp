// Parsers of the chat, whisper, notice and weather messages.
#include "net/ChatMessages.hpp"

#include "net/MessageFrame.hpp"

namespace zq
{

namespace
{
constexpr std::size_t kSpeakerOffset = 3;
constexpr std::size_t kSpeakerWidth = 10;
// 3 + 10 = 13, which is also the shortest frame accepted.
constexpr std::size_t kChatTextOffset = kSpeakerOffset + kSpeakerWidth;
} // namespace

std::optional<ChatLine> parseChatLine(std::span<const std::uint8_t> frame, std::uint8_t opcode)
{
    // The minimum length covers the whole speaker field, so it can be read at its fixed offset. A
    // frame of exactly 13 bytes is valid and has an empty text.
    if (!isMessage(frame, kHeadC1, opcode, std::nullopt, kChatTextOffset))
    {
        return std::nullopt;
    }
    return ChatLine{textFromSpan(frame, kSpeakerOffset, kSpeakerWidth), textToEnd(frame, kChatTextOffset)};
}

std::optional<ChatLine> parseChat(std::span<const std::uint8_t> frame)
{
    return parseChatLine(frame, 0x00);
}

std::optional<ChatLine> parseWhisper(std::span<const std::uint8_t> frame)
{
    return parseChatLine(frame, 0x02);
}

bool parseWhisperFailed(std::span<const std::uint8_t> frame)
{
    return isMessage(frame, kHeadC1, 0x0C, 0x00, 4);
}

std::optional<NoticeMessage> parseNotice(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x0D, std::nullopt, 4))
    {
        return std::nullopt;
    }
    return NoticeMessage{frame[3], textToEnd(frame, 4)};
}

std::optional<int> parseWeather(std::span<const std::uint8_t> frame)
{
    // The length is checked first, so byte 3 is read only when it exists.
    if (!isMessage(frame, kHeadC1, 0x0F, std::nullopt, 4) || frame[3] > 0x1F)
    {
        return std::nullopt;
    }
    // The low four bits are scaled by 6: 0x1A gives 10 x 6 = 60, and 0x1F gives the highest value,
    // 90. 0x10 gives 0, like the values below it.
    return frame[3] < 0x10 ? 0 : (frame[3] & 0x0F) * 6;
}

} // namespace zq
