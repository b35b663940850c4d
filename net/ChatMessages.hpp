// Server messages of the chat: public lines, whispers, the undelivered-whisper answer, notices and the
// map's weather.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zq
{

/// A chat or whisper line; both texts are Windows-1252 bytes as they came.
struct ChatLine
{
    std::string name; ///< the speaker, or the whisper's sender
    std::string text;

    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

struct NoticeMessage
{
    std::uint8_t type = 0;
    std::string text; ///< Windows-1252 bytes as they came

    friend bool operator==(const NoticeMessage&, const NoticeMessage&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; none reads past the
/// frame or throws. Offsets count from the head byte.

/// C1 <opcode> (13+ bytes): the speaker field at 3-12 (cut at a zero byte), the text from 13 to a zero byte
/// or the frame's end.
std::optional<ChatLine> parseChatLine(std::span<const std::uint8_t> frame, std::uint8_t opcode);
/// C1 00.
std::optional<ChatLine> parseChat(std::span<const std::uint8_t> frame);
/// C1 02.
std::optional<ChatLine> parseWhisper(std::span<const std::uint8_t> frame);
/// C1 0C (4+ bytes) with byte 3 = 0.
bool parseWhisperFailed(std::span<const std::uint8_t> frame);
/// C1 0D (4+ bytes): type at 3, text from 4.
std::optional<NoticeMessage> parseNotice(std::span<const std::uint8_t> frame);
/// C1 0F (4+ bytes): 0x00-0x0F give 0, 0x10-0x1F give (byte AND 0x0F) x 6; any other byte is not accepted.
std::optional<int> parseWeather(std::span<const std::uint8_t> frame);

} // namespace zq
