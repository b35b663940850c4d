// Parser of the assorted server notices.
#include "net/NoticeMessages.hpp"

#include "net/MessageFrame.hpp"

namespace zq
{

namespace
{
// Turns small C1 server messages into ServerNotice records. parseServerNotice selects by opcode
// and passes F3 frames to parseServerNoticeF3, which selects by sub-code. Each case with fields
// first checks the size up to its last required byte, then fills only its own members. A short or
// unknown message leaves the switch and gives no value.
constexpr std::size_t kObjectTextWidth = 60;
constexpr std::size_t kShortNameWidth = 8;
// The optional number occupies bytes 8 to 11, so it is whole only from 12 bytes on.
constexpr std::size_t kPointNumberSize = 12;

} // namespace

std::optional<ServerNotice> parseServerNoticeF3(std::span<const std::uint8_t> frame)
{
    // The minimum of 4 makes the sub-code at byte 3 readable for the switch. This function can
    // also be called directly, so it repeats the head and opcode check.
    if (!isMessage(frame, kHeadC1, 0xF3, std::nullopt, 4))
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[3])
    {
    case 0x05:
        return ServerNotice(ServerNoticeKind::LevelUp);
    case 0x08:
        if (size >= 7)
        {
            ServerNotice notice(ServerNoticeKind::ObjectF308);
            notice.id = objectId(frame, 4);
            notice.byteA = frame[6];
            return notice;
        }
        break;
    case 0x22:
        if (size >= 6)
        {
            ServerNotice notice(ServerNoticeKind::ValueF322);
            notice.value16 = readU16At(frame, 4);
            return notice;
        }
        break;
    case 0x23:
        // Two 8-byte names, each followed by one byte: 4 to 11 and 12, then 13 to 20 and 21, which
        // makes 22 bytes.
        if (size >= 22)
        {
            ServerNotice notice(ServerNoticeKind::NamesF323);
            notice.text = textFromSpan(frame, 4, kShortNameWidth);
            notice.text2 = textFromSpan(frame, 13, kShortNameWidth);
            notice.byteA = frame[12];
            // Byte 12 is stored twice, in byteA and in byteD, while byte 21 goes to byteE alone.
            notice.byteD = frame[12];
            notice.byteE = frame[21];
            return notice;
        }
        break;
    case 0x40:
        if (size >= 7)
        {
            ServerNotice notice(ServerNoticeKind::ValuesF340);
            notice.byteA = frame[4];
            notice.byteB = frame[5];
            notice.byteC = frame[6];
            return notice;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<ServerNotice> parseServerNotice(std::span<const std::uint8_t> frame)
{
    if (frame.size() >= 4 && frame[0] == kHeadC2 && frame[3] == 0xF3)
    {
        return std::nullopt; // the F3 notices come as C1 only
    }
    // Three bytes are enough to read the opcode; each case below adds its own size check.
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[2])
    {
    case 0xF3:
        // A 3-byte F3 frame is turned away there, by the minimum of 4.
        return parseServerNoticeF3(frame);
    case 0x01:
        // Only the id is required. A frame of exactly 5 bytes gives an empty text, and a longer
        // one gives up to 60 bytes.
        if (size >= 5)
        {
            ServerNotice notice(ServerNoticeKind::ObjectText);
            notice.id = objectId(frame, 3);
            notice.text = textFromSpan(frame, 5, kObjectTextWidth);
            return notice;
        }
        break;
    case 0x0B:
        if (size >= 5)
        {
            ServerNotice notice(ServerNoticeKind::Flag0B);
            // Any nonzero byte becomes 1, so records compare equal whatever nonzero value was
            // sent.
            notice.byteB = frame[3] != 0 ? 1 : 0;
            notice.byteA = frame[4];
            return notice;
        }
        break;
    case 0x1B:
        if (size >= 6)
        {
            ServerNotice notice(ServerNoticeKind::Object1B);
            notice.byteA = frame[3];
            notice.id = objectId(frame, 4);
            return notice;
        }
        break;
    case 0x29:
        if (size >= 6)
        {
            ServerNotice notice(ServerNoticeKind::SlowDown);
            notice.byteA = frame[3];
            notice.value16 = readU16At(frame, 4);
            return notice;
        }
        break;
    case 0x60:
        if (size >= 4)
        {
            ServerNotice notice(ServerNoticeKind::Value60);
            notice.byteA = frame[3];
            return notice;
        }
        break;
    case 0x61:
        // The name fills bytes 3 to 10 and byte 11 follows it, hence 12. The 0x62 form adds one
        // more byte at 12.
        if (size >= 12)
        {
            ServerNotice notice(ServerNoticeKind::NameAnnounce);
            notice.text = textFromSpan(frame, 3, kShortNameWidth);
            notice.byteA = frame[11];
            return notice;
        }
        break;
    case 0x62:
        if (size >= 13)
        {
            ServerNotice notice(ServerNoticeKind::NameAnnounce2);
            notice.text = textFromSpan(frame, 3, kShortNameWidth);
            notice.byteA = frame[11];
            notice.byteB = frame[12];
            return notice;
        }
        break;
    case 0x63:
        // The text may be missing or shorter than 8 bytes; textFromSpan then returns what is
        // there.
        if (size >= 4)
        {
            ServerNotice notice(ServerNoticeKind::Text63);
            notice.byteA = frame[3];
            notice.text = textFromSpan(frame, 4, kShortNameWidth);
            return notice;
        }
        break;
    case 0x64:
        if (size >= 5)
        {
            ServerNotice notice(ServerNoticeKind::Values64);
            notice.byteD = frame[3];
            notice.byteE = frame[4];
            return notice;
        }
        break;
    case 0xA3:
        if (size >= 7)
        {
            ServerNotice notice(ServerNoticeKind::Points);
            notice.id = objectId(frame, 3);
            notice.byteA = frame[5];
            notice.byteB = frame[6];
            // A frame of 7 to 11 bytes is still a valid notice, only without the number. hasNumber
            // tells an absent number from one sent as 0.
            if (size >= kPointNumberSize)
            {
                notice.number = readU32At(frame, 8);
                notice.hasNumber = true;
            }
            return notice;
        }
        break;
    case 0xF1:
        // Opcode F1 is shared with the join answer (00) and the login result (01), so only
        // sub-code 02 counts as a notice here.
        if (size >= 5 && frame[3] == 0x02)
        {
            ServerNotice notice(ServerNoticeKind::ServerClose);
            notice.byteA = frame[4];
            return notice;
        }
        break;
    // The ping has no fields, so the 3 bytes already checked are enough.
    case 0x71:
        return ServerNotice(ServerNoticeKind::Ping);
    default:
        break;
    }
    return std::nullopt;
}

} // namespace zq
