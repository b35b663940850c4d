// Parsers of the hero-value messages.
#include "net/HeroMessages.hpp"

#include "core/BinaryReader.hpp"
#include "net/MessageFrame.hpp"
#include "net/WireFields.hpp"

#include <initializer_list>

namespace zq
{

namespace
{
using wire::readerAt;
// Consecutive 32-bit values into the fields, in order.
void readHeroU32s(BinaryReader& reader, std::initializer_list<std::uint32_t*> fields)
{
    for (std::uint32_t* field : fields)
    {
        *field = reader.readU32();
    }
}

// Consumes 24 bytes from the reader's current position, so the caller has to place it at the life
// value first: byte 4 in the F3 E1 message, byte 36 in the long F3 E0 form, after its eight other
// values.
HeroResources readResources(BinaryReader& reader)
{
    HeroResources values;
    readHeroU32s(reader, {&values.life, &values.maxLife, &values.mana, &values.maxMana, &values.ag, &values.maxAg});
    return values;
}

// Saturates instead of wrapping: 65535 passes unchanged, while 65536, which a bare cast would turn
// into 0, becomes 65535.
std::uint16_t clampSpeed(std::uint32_t value)
{
    return value < 0x10000 ? static_cast<std::uint16_t>(value) : std::uint16_t{0xFFFF};
}
} // namespace

// The reads must follow the wire order, since each one starts where the last ended. In a C1 frame
// the block covers bytes 4 to 45, which is where the minimum of 46 comes from; for a C2 frame the
// shift moves the whole block by one.
std::optional<HeroInfo> parseEnterWorld(std::span<const std::uint8_t> frame)
{
    const std::optional<std::size_t> shift = messageShift(frame, 0xF3, 0x03, 46);
    if (!shift)
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4 + *shift);
    HeroInfo info;
    info.x = reader.readU8();
    info.y = reader.readU8();
    info.map = reader.readU8();
    info.direction = reader.readU8();
    info.experience = reader.readU32();
    info.nextExperience = reader.readU32();
    info.freePoints = reader.readU16();
    info.strength = reader.readU16();
    info.dexterity = reader.readU16();
    info.vitality = reader.readU16();
    info.energy = reader.readU16();
    info.life = reader.readU16();
    info.maxLife = reader.readU16();
    info.mana = reader.readU16();
    info.maxMana = reader.readU16();
    info.ag = reader.readU16();
    info.maxAg = reader.readU16();
    // Two bytes that are not kept, 38 and 39 of a C1 frame; without the skip the money would be
    // read from the wrong place.
    reader.skip(2);
    info.money = reader.readU32();
    // The numbers 40 and 41 count from the start of the block, so these are bytes 44 and 45 of a
    // C1 frame.
    info.byte40 = reader.readU8();
    info.byte41 = reader.readU8();
    if (reader.failed)
    {
        return std::nullopt; // cannot happen with the sizes checked above; kept as the reader's contract
    }
    return info;
}

// Fourteen 32-bit values after a four-byte header make the minimum of 60. A frame that passes here
// also passes `parseHeroLevel`, which reads the same level from byte 4.
std::optional<HeroValues> parseHeroStats(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0xE0, 60))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4);
    HeroValues values;
    readHeroU32s(reader, {&values.level, &values.freePoints, &values.experience, &values.nextExperience,
                          &values.strength, &values.dexterity, &values.vitality, &values.energy});
    values.resources = readResources(reader);
    return values;
}

std::optional<std::uint32_t> parseHeroLevel(std::span<const std::uint8_t> frame)
{
    const std::optional<std::size_t> shift = messageShift(frame, 0xF3, 0xE0, 8);
    if (!shift)
    {
        return std::nullopt;
    }
    return readerAt(frame, 4 + *shift).readU32();
}

// Bytes 4 to 27 of this message hold the six resource values, which `parseHeroResources` reads. A
// C1 frame of 40 bytes therefore gives resources and speeds, but is too short for
// `parseHeroExtra`.
std::optional<HeroSpeeds> parseHeroSpeeds(std::span<const std::uint8_t> frame)
{
    const std::optional<std::size_t> shift = messageShift(frame, 0xF3, 0xE1, 36);
    if (!shift)
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 28 + *shift);
    HeroSpeeds speeds;
    speeds.attackSpeed = clampSpeed(reader.readU32());
    speeds.magicSpeed = clampSpeed(reader.readU32());
    return speeds;
}

std::optional<HeroResources> parseHeroResources(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0xE1, 28))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4);
    return readResources(reader);
}

// Two values at 44 and 48 end at byte 52, hence the minimum; bytes 36 to 43 lie between the speeds
// and these values and are not read here.
std::optional<HeroExtra> parseHeroExtra(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0xE1, 52))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 44);
    HeroExtra extra;
    readHeroU32s(reader, {&extra.value1, &extra.value2});
    return extra;
}

std::optional<ResourceUpdate> parseResourceUpdate(std::span<const std::uint8_t> frame)
{
    const bool life = isMessage(frame, kHeadC1, 0x26, std::nullopt, 12);
    const bool manaAndAg = !life && isMessage(frame, kHeadC1, 0x27, std::nullopt, 16);
    // The kind test has to come first: byte 3 is looked at only once one of the two messages has
    // matched and its length is known to suffice. Other values of byte 3 are refused, among them
    // the FD that `isItemUseDone` accepts under the same 0x26 opcode.
    if ((!life && !manaAndAg) || (frame[3] != 0xFE && frame[3] != 0xFF))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 8);
    ResourceUpdate update;
    update.manaAndAg = manaAndAg;
    update.maximum = frame[3] == 0xFE;
    update.first = reader.readU32();
    // A life frame may end at byte 12, right after the first value, so the second is read only for
    // mana and AG.
    update.second = manaAndAg ? reader.readU32() : 0;
    return update;
}

std::optional<ExperienceRecord> parseExperience(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x9C, std::nullopt, 24))
    {
        return std::nullopt;
    }
    ExperienceRecord record;
    // Bytes 3 and 4 carry both the id and the flag: the flag is the top bit, and the id is taken
    // without it.
    record.id = objectId(frame, 3);
    record.flag = topBit(frame, 3);
    BinaryReader reader = readerAt(frame, 6);
    record.value1 = reader.readU16();
    record.value2 = reader.readU16();
    // The position counts from the head of the frame, passing over bytes 10 and 11; the three
    // values then fill bytes 12 to 23.
    reader.seek(12);
    readHeroU32s(reader, {&record.amount, &record.experience, &record.nextExperience});
    return record;
}

// Four single bytes sit at 4 to 7, bytes 8 to 15 are left unread, and five 32-bit values run from
// 16 up to the minimum length of 36.
std::optional<RespawnRecord> parseRespawn(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x04, 36))
    {
        return std::nullopt;
    }
    RespawnRecord record;
    record.x = frame[4];
    record.y = frame[5];
    record.map = frame[6];
    record.direction = frame[7];
    BinaryReader reader = readerAt(frame, 16);
    readHeroU32s(reader, {&record.value, &record.money, &record.life, &record.mana, &record.ag});
    return record;
}

std::optional<LevelUpRecord> parseLevelUp(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x05, 48))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4);
    LevelUpRecord record;
    record.level = reader.readU16();
    // Jumps from the end of the level at byte 6 to byte 24, where six 32-bit values run to the
    // minimum length of 48.
    reader.seek(24);
    readHeroU32s(reader, {&record.freePoints, &record.maxLife, &record.maxMana, &record.maxAg, &record.experience,
                          &record.nextExperience});
    return record;
}

// The long form passes this test too, so a caller that tells the two forms apart has to try
// `parseLevelUp` first.
std::optional<std::uint16_t> parseLevelUpShort(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x05, 6))
    {
        return std::nullopt;
    }
    return readerAt(frame, 4).readU16();
}

// Bytes 4 to 7 are not read. The value ends at byte 12, yet a frame shorter than 16 bytes is still
// refused.
std::optional<std::uint32_t> parseLifeSet(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x07, 16))
    {
        return std::nullopt;
    }
    return readerAt(frame, 8).readU32();
}

std::optional<std::uint32_t> parseServerSetting(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xDF, std::nullopt, 8))
    {
        return std::nullopt;
    }
    return readerAt(frame, 4).readU32();
}

} // namespace zq
