// Parsers of the combat and skill messages.
#include "net/CombatMessages.hpp"

#include "core/BinaryReader.hpp"
#include "net/MessageFrame.hpp"

#include <algorithm>

namespace zq
{

namespace
{
// Wire size of one entry; the loop in `parseSkillList` both steps and bounds its reads by it.
constexpr std::size_t kSkillEntrySize = 3;
// 254 and 255 are taken out of the count range, so a whole list can announce at most 253 entries.
constexpr std::uint8_t kSkillAdded = 254;
constexpr std::uint8_t kSkillRemoved = 255;
} // namespace

std::optional<HitRecord> parseHit(std::span<const std::uint8_t> frame)
{
    // 16 bytes cover the last read, the u32 at 12-15, so nothing below needs a check of its own.
    if (!isMessage(frame, kHeadC1, 0x15, std::nullopt, 16))
    {
        return std::nullopt;
    }
    HitRecord hit;
    hit.targetId = objectId(frame, 3);
    hit.flag = topBit(frame, 3);
    hit.damageFlags = static_cast<std::uint8_t>(frame[5] & 0xF0);
    // Byte 5 is shared: with bytes A3 10 the flags become 0xA0 and this value 0x310, which is 784.
    hit.value12 = static_cast<std::uint16_t>(((frame[5] & 0x0F) << 8) | frame[6]);
    BinaryReader reader(frame);
    // Skips byte 7; remaining life comes first on the wire, then damage, so the two reads must
    // stay in this order.
    reader.seek(8);
    hit.remainingLife = reader.readU32();
    hit.damage = reader.readU32();
    return hit;
}

std::optional<DeathRecord> parseDeath(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x17, std::nullopt, 8))
    {
        return std::nullopt;
    }
    return DeathRecord{objectId(frame, 3), frame[5], objectId(frame, 6)};
}

std::optional<SkillListUpdate> parseSkillList(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x11, 5))
    {
        return std::nullopt;
    }
    SkillListUpdate list;
    std::size_t count = frame[4];
    if (frame[4] == kSkillAdded || frame[4] == kSkillRemoved)
    {
        list.mode = frame[4] == kSkillAdded ? kSkillListAdded : kSkillListRemoved;
        // Here byte 4 was a marker, not a count; left alone, 254 would be taken as 254 entries.
        count = 1;
    }
    // Entry i ends at 8 + 3 * i, so a 10-byte frame announcing 5 entries yields one. A bare 5-byte
    // frame still returns an update with its mode set and no skills.
    for (std::size_t i = 0; i < count && 8 + kSkillEntrySize * i <= frame.size(); ++i)
    {
        const std::size_t at = 5 + kSkillEntrySize * i;
        list.skills.push_back(SkillEntry{frame[at], frame[at + 1], frame[at + 2]});
    }
    return list;
}

std::optional<SkillBarRecord> parseSkillBar(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x30, 19))
    {
        return std::nullopt;
    }
    SkillBarRecord bar;
    // Reads bytes 4-18, which is why the check above asks for 4 + 15 = 19 bytes.
    std::copy_n(frame.begin() + 4, bar.bytes.size(), bar.bytes.begin());
    return bar;
}

std::optional<SkillCastRecord> parseSkillCast(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x19, std::nullopt, 8))
    {
        return std::nullopt;
    }
    // Byte 6 serves twice: as the first byte of the target id and, through its top bit, as the
    // flag.
    return SkillCastRecord{frame[3], objectId(frame, 4), objectId(frame, 6), topBit(frame, 6)};
}

std::optional<AreaCastRecord> parseAreaSkillCast(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x1E, std::nullopt, 9))
    {
        return std::nullopt;
    }
    return AreaCastRecord{frame[3], objectId(frame, 4), frame[6], frame[7], frame[8]};
}

} // namespace zq
