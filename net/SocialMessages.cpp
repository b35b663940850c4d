// Parsers of the trade, party and guild messages.
#include "net/SocialMessages.hpp"

#include "net/MessageFrame.hpp"
#include "net/WireFields.hpp"

#include <algorithm>

namespace zq
{

namespace
{
using wire::kNameWidth;
// Turns trade, party and guild frames into one common `SocialEvent`. `parseSocialEvent` finds the
// opcode and passes the whole frame to the family's parser, which checks head and minimum size
// again because it can also be called directly. The record helpers and list parsers read their
// fixed fields without a test of their own, so they rely on the size check made before the call. A
// count byte in a frame is never taken at its word: it is limited to what the frame holds, and for
// the two member lists also to a cap.
constexpr std::size_t kGuildNameWidth = 8;
// A 10-byte name, single bytes at 10 to 13, two bytes that are not read, then 32-bit values at 16
// and 20.
constexpr std::size_t kPartyRecordSize = 24;
constexpr std::size_t kMemberRecordSize = 12;
// A 2-byte id, the 8-byte name and the 32-byte mark: 2 + 8 + 32 = 42.
constexpr std::size_t kMarkRecordSize = 42;
constexpr std::size_t kPairRecordSize = 4;

// Every use below follows a check for at least 4 bytes; a new use should keep to that.
constexpr auto socialByteRecord = &byteRecordOfKind<SocialEvent>;

// The id takes bytes 3 and 4, so callers must have checked for at least 5 bytes.
SocialEvent idRecord(SocialEventKind kind, std::span<const std::uint8_t> frame)
{
    SocialEvent event;
    event.kind = kind;
    event.id = objectId(frame, 3);
    return event;
}

// Also serves as the base for messages whose fields the caller then fills in itself.
SocialEvent emptyRecord(SocialEventKind kind)
{
    SocialEvent event;
    event.kind = kind;
    return event;
}

// Needs 5 bytes, since `value` and the count are read before anything else; `parsePartyEvent`
// checks this.
std::optional<SocialEvent> parsePartyList(std::span<const std::uint8_t> frame)
{
    SocialEvent event;
    event.kind = SocialEventKind::PartyList;
    event.value = frame[3];
    // The count byte is first cut to the cap, then to the records that fit: a count of 5 in a
    // 60-byte frame gives 2, because (60 - 5) / 24 leaves room for two whole records.
    const std::size_t count = wholeRecords(frame, 5, kPartyRecordSize, std::min<std::size_t>(frame[4], kPartyListCap));
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 5 + i * kPartyRecordSize;
        PartyMemberEntry member;
        member.name = textFromSpan(frame, at, kNameWidth);
        member.byte10 = frame[at + 10];
        member.byte11 = frame[at + 11];
        member.byte12 = frame[at + 12];
        member.byte13 = frame[at + 13];
        member.value1 = readI32At(frame, at + 16);
        member.value2 = readI32At(frame, at + 20);
        event.partyMembers.push_back(std::move(member));
    }
    return event;
}

// Reads a 16-byte header before the records, so `parseGuildEvent` calls it only for frames of 16
// bytes or more. Of the header, bytes 6, 7 and 12 to 15 are not used.
std::optional<SocialEvent> parseGuildMemberList(std::span<const std::uint8_t> frame)
{
    SocialEvent event;
    event.kind = SocialEventKind::GuildMembers;
    event.value = frame[4];
    // A set top bit in the amount's last byte means the server sent no amount.
    event.amount = (frame[11] & 0x80) != 0 ? 0 : readI32At(frame, 8);
    // The cap and the frame both limit the list: a count of 3 in a 40-byte frame gives (40 - 16) /
    // 12 = 2 members.
    const std::size_t count =
        wholeRecords(frame, 16, kMemberRecordSize, std::min<std::size_t>(frame[5], kGuildMemberListCap));
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 16 + i * kMemberRecordSize;
        GuildMemberEntry member;
        member.name = textFromSpan(frame, at, kNameWidth);
        member.byte10 = frame[at + 10];
        const std::uint8_t serverByte = frame[at + 11];
        // The top bit is the online flag, not part of the number: 0x83 gives server 3, while 0x03
        // gives 255. An online server can be at most 127, so 255 stays unambiguous.
        member.server = (serverByte & 0x80) != 0 ? static_cast<std::uint8_t>(serverByte & 0x7F) : std::uint8_t{255};
        event.guildMembers.push_back(std::move(member));
    }
    return event;
}

std::optional<SocialEvent> parseGuildMarks(std::span<const std::uint8_t> frame)
{
    SocialEvent event;
    event.kind = SocialEventKind::GuildMarks;
    // There is no cap here; the count byte allows at most 255 records and the frame's length
    // limits it further.
    const std::size_t count = wholeRecords(frame, 5, kMarkRecordSize, frame[4]);
    for (std::size_t i = 0; i < count; ++i)
    {
        event.guilds.push_back(parseGuildMember(frame, 5 + i * kMarkRecordSize, true));
    }
    return event;
}

std::optional<SocialEvent> parseGuildPairs(std::span<const std::uint8_t> frame)
{
    SocialEvent event;
    event.kind = SocialEventKind::GuildPairs;
    const std::size_t count = wholeRecords(frame, 5, kPairRecordSize, frame[4]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 5 + i * kPairRecordSize;
        // Both ids are 2 bytes wide: the second record starts at 9, so its ids are read at 9 and
        // 11.
        event.idPairs.emplace_back(objectId(frame, at), objectId(frame, at + 2));
    }
    return event;
}
} // namespace

// Shared by the mark list, whose records start with an id, and the guild info message, whose entry
// has none. With an id the remaining fields simply move on by 2 bytes.
GuildEntry parseGuildMember(std::span<const std::uint8_t> frame, std::size_t offset, bool withId)
{
    GuildEntry entry;
    if (withId)
    {
        entry.id = objectId(frame, offset);
        offset += 2;
    }
    entry.name = textFromSpan(frame, offset, kGuildNameWidth);
    const std::size_t markAt = offset + kGuildNameWidth;
    // Without this test the unsigned subtraction below would wrap for a frame that ends before the
    // mark. A partial mark is kept: with the mark at 13 in a 30-byte frame, 17 bytes are copied
    // and the other 15 stay zero.
    if (markAt < frame.size())
    {
        const std::size_t n = std::min(entry.mark.size(), frame.size() - markAt);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(markAt), n, entry.mark.begin());
    }
    return entry;
}

// The sizes tested are minimums, so longer frames are accepted and their extra bytes ignored. A
// frame that is too short leaves its case by `break` and ends at the same empty result as an
// unknown opcode.
std::optional<SocialEvent> parseTradeEvent(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[2])
    {
    case 0x36:
        // 3 bytes up to the opcode plus the 10-byte name.
        if (size >= 13)
        {
            SocialEvent event = emptyRecord(SocialEventKind::TradeRequest);
            event.name = textFromSpan(frame, 3, kNameWidth);
            return event;
        }
        break;
    case 0x37:
        // The last field, `amount`, starts at 16 and is 4 bytes wide, hence 20; the name fills
        // bytes 4 to 13 and `value16` bytes 14 and 15.
        if (size >= 20)
        {
            SocialEvent event = socialByteRecord(SocialEventKind::TradeAnswer, frame);
            event.name = textFromSpan(frame, 4, kNameWidth);
            event.value16 = readU16At(frame, 14);
            event.amount = readI32At(frame, 16);
            return event;
        }
        break;
    case 0x38:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Trade38, frame);
        }
        break;
    case 0x39:
        if (size >= 8)
        {
            SocialEvent event = socialByteRecord(SocialEventKind::Trade39, frame);
            // This goes to `amount2`, while 0x3B fills `amount`, so readers must pick the field by
            // the event's kind.
            event.amount2 = readI32At(frame, 4);
            return event;
        }
        break;
    case 0x3A:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Trade3A, frame);
        }
        break;
    case 0x3B:
        if (size >= 8)
        {
            SocialEvent event = emptyRecord(SocialEventKind::TradeMoney);
            event.amount = readI32At(frame, 4);
            return event;
        }
        break;
    case 0x3C:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Trade3C, frame);
        }
        break;
    case 0x3D:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Trade3D, frame);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<SocialEvent> parsePartyEvent(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[2])
    {
    case 0x40:
        if (size >= 5)
        {
            return idRecord(SocialEventKind::PartyRequest, frame);
        }
        break;
    case 0x41:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Party41, frame);
        }
        break;
    case 0x42:
        if (size >= 5)
        {
            return parsePartyList(frame);
        }
        break;
    // Needs no size test of its own, since the 3 bytes checked at the top already include the
    // opcode.
    case 0x43:
        return emptyRecord(SocialEventKind::Party43);
    case 0x44:
        if (size >= 4)
        {
            SocialEvent event = emptyRecord(SocialEventKind::Party44);
            // The announced length is cut to what follows byte 3: 10 announced in a 9-byte frame
            // gives 5 bytes. The size test above keeps `size - 4` from wrapping.
            const std::size_t count = std::min<std::size_t>(frame[3], size - 4);
            event.bytes.assign(frame.begin() + 4, frame.begin() + 4 + static_cast<std::ptrdiff_t>(count));
            return event;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// The only family that uses both heads. Its lists come under C2, where the opcode sits one byte
// later, at index 3, so the two heads need separate switches.
std::optional<SocialEvent> parseGuildEvent(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    if (frame[0] == kHeadC2)
    {
        // Five bytes cover the opcode and the count at index 4, which is all the mark and pair
        // lists read unconditionally. The member list needs its longer header and tests for it
        // separately.
        if (size < 5)
        {
            return std::nullopt;
        }
        switch (frame[3])
        {
        case 0x52:
            return size >= 16 ? parseGuildMemberList(frame) : std::nullopt;
        case 0x5A:
            return parseGuildMarks(frame);
        case 0x5B:
            return parseGuildPairs(frame);
        default:
            return std::nullopt;
        }
    }
    if (frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    // The list opcodes have no case here, so 0x52 under a C1 head gives no value.
    switch (frame[2])
    {
    case 0x50:
        if (size >= 5)
        {
            return idRecord(SocialEventKind::GuildRequest, frame);
        }
        break;
    case 0x51:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Guild51, frame);
        }
        break;
    case 0x53:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Guild53, frame);
        }
        break;
    case 0x54:
        return emptyRecord(SocialEventKind::Guild54);
    case 0x55:
        return emptyRecord(SocialEventKind::Guild55);
    case 0x56:
        if (size >= 4)
        {
            return socialByteRecord(SocialEventKind::Guild56, frame);
        }
        break;
    case 0x5C:
        // The entry starts at 5 and needs 8 bytes of name and 32 of mark: 45 in all, so the mark
        // is always complete here.
        if (size >= 45)
        {
            SocialEvent event = idRecord(SocialEventKind::GuildInfo, frame);
            // The id was already read into the event itself, so the entry is parsed without one
            // and keeps id 0.
            event.guilds.push_back(parseGuildMember(frame, 5, false));
            return event;
        }
        break;
    case 0x5D:
        if (size >= 5)
        {
            return idRecord(SocialEventKind::Guild5D, frame);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Looks only at head and opcode, and the ranges are wider than the set of known messages. The
// family parsers reject the rest, such as 0x57 or a trade opcode under a C2 head.
std::optional<SocialEvent> parseSocialEvent(std::span<const std::uint8_t> frame)
{
    std::uint8_t opcode = 0;
    if (frame.size() >= 3 && frame[0] == kHeadC1)
    {
        opcode = frame[2];
    }
    else if (frame.size() >= 4 && frame[0] == kHeadC2)
    {
        opcode = frame[3];
    }
    else
    {
        return std::nullopt;
    }
    if (opcode >= 0x36 && opcode <= 0x3D)
    {
        return parseTradeEvent(frame);
    }
    if (opcode >= 0x40 && opcode <= 0x44)
    {
        return parsePartyEvent(frame);
    }
    if (opcode >= 0x50 && opcode <= 0x5D)
    {
        return parseGuildEvent(frame);
    }
    return std::nullopt;
}

} // namespace zq
