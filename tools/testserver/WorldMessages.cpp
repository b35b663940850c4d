// World messages of the loopback game server.
#include "tools/testserver/WorldMessages.hpp"

#include "tools/testserver/MessageFields.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{
// Builds the byte frames the server sends, each from plain values and with no shared state. A
// frame starts as a header whose length is still 0, its fields are appended in order, and the
// length is filled in last, when the size is known. A C1 header has a one-byte length, a C2 header
// a two-byte one with the high byte first. Numbers go out low byte first, object indexes high byte
// first. The order of the appends is the layout, so dropping a zero byte shifts the fields behind
// it.
constexpr std::size_t kMaxChatBytes = 59;
// A record count travels in a single byte, so 255 is the largest it can tell; entries past it are
// left out.
constexpr std::size_t kMaxViewRecords = 255;

void u16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x12345678 goes out as 78 56 34 12.
void u32(Bytes& out, std::uint32_t value)
{
    u16(out, static_cast<std::uint16_t>(value));
    u16(out, static_cast<std::uint16_t>(value >> 16));
}

// Fixed-width text: longer text is cut, shorter text is padded with zeros. Text that fills the
// width has no zero byte after it, so a reader must go by the width.
void field(Bytes& out, const std::string& text, std::size_t width)
{
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), width - n, 0);
}

// Object indexes travel big-endian.
void index16(Bytes& out, std::uint16_t value, bool topBit = false)
{
    // The top bit of the high byte carries a flag, which leaves 15 bits for the index: 0x0123 with
    // the flag goes out as 81 23. Bit 15 of the value itself is dropped.
    out.push_back(static_cast<std::uint8_t>(((value >> 8) & 0x7F) | (topBit ? 0x80 : 0)));
    out.push_back(static_cast<std::uint8_t>(value));
}

Bytes c1(std::uint8_t opcode)
{
    return {0xC1, 0, opcode};
}

Bytes c1(std::uint8_t opcode, std::uint8_t subCode)
{
    return {0xC1, 0, opcode, subCode};
}

Bytes c2(std::uint8_t opcode, std::uint8_t subCode)
{
    return {0xC2, 0, 0, opcode, subCode};
}

// Writes the length of the whole frame, header included, so it must come after the last append. It
// needs a frame that already has its header, since the first byte decides whether the length takes
// one byte or two.
Bytes done(Bytes out)
{
    if (out[0] == 0xC2)
    {
        out[1] = static_cast<std::uint8_t>(out.size() >> 8);
        out[2] = static_cast<std::uint8_t>(out.size());
    }
    else
    {
        out[1] = static_cast<std::uint8_t>(out.size());
    }
    return out;
}

Bytes chatLine(std::uint8_t opcode, const std::string& name, const std::string& text)
{
    Bytes out = c1(opcode);
    field(out, name, kNameWidth);
    // The text has no fixed width, unlike the name: it is cut at 59 bytes and closed by a zero.
    // The longest line is 3 + 10 + 59 + 1 = 73 bytes.
    const std::size_t n = std::min(text.size(), kMaxChatBytes);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
    return done(std::move(out));
}
} // namespace

Bytes enterWorldFrame(const WorldHero& hero)
{
    // The header ends at byte 4, where x begins. The two experience values follow at 8 and 12, the
    // free points at 16, the stats at 18, the resources at 26 and the money at 40.
    Bytes out{0xC1, 0, 0xF3, 0x03, hero.x, hero.y, hero.map, hero.direction};
    u32(out, hero.experience);
    u32(out, hero.nextExperience);
    u16(out, hero.freePoints);
    for (std::uint16_t stat : hero.stats)
    {
        u16(out, stat);
    }
    for (std::uint16_t value : {hero.life, hero.maxLife, hero.mana, hero.maxMana, hero.ag, hero.maxAg})
    {
        u16(out, value);
    }
    // Two zero bytes between the resources and the money; without them the money would start at 38
    // instead of 40.
    u16(out, 0);
    u32(out, hero.money);
    out.push_back(0);
    out.push_back(0);
    out[1] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes playersInViewFrame(const std::vector<ViewPlayer>& players)
{
    const std::size_t count = std::min(players.size(), kMaxViewRecords);
    // The count takes the fifth byte, where other C2 messages have a sub-code. It is written from
    // the capped number, so it agrees with the records that follow.
    Bytes out{0xC2, 0, 0, 0x12, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i)
    {
        const ViewPlayer& p = players[i];
        // Bit 15 of the id's place tells a player that was just created from one that came into
        // view, so only 15 bits of the id are sent.
        out.push_back(static_cast<std::uint8_t>(((p.id >> 8) & 0x7F) | (p.created ? 0x80 : 0)));
        out.push_back(static_cast<std::uint8_t>(p.id));
        out.push_back(p.x);
        out.push_back(p.y);
        // Appearance fills bytes 4 to 14 of the record. With the zero after it the flags start at
        // 16, the name at 18 and the target cell at 28, and the record ends at 32.
        out.insert(out.end(), p.look.begin(), p.look.end());
        out.push_back(0);
        u16(out, p.flags);
        field(out, p.name, kNameWidth);
        out.push_back(p.targetX);
        out.push_back(p.targetY);
        // The direction sits in the high nibble and the low one stays 0: direction 3 goes out as
        // 0x30.
        out.push_back(static_cast<std::uint8_t>(p.direction << 4));
        out.push_back(0);
    }
    // A full frame is 5 + 255 x 32 = 8165 bytes, which needs the two-byte length.
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    out[2] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes monstersInViewFrame(const std::vector<ViewMonster>& monsters)
{
    const std::size_t count = std::min(monsters.size(), kMaxViewRecords);
    Bytes out{0xC2, 0, 0, 0x13, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i)
    {
        const ViewMonster& m = monsters[i];
        // One bit narrower than a player's id: the mask 0x3F keeps 14 bits, and bit 14 always goes
        // out as 0. A created monster 0x0105 is sent as 81 05.
        out.push_back(static_cast<std::uint8_t>(((m.id >> 8) & 0x3F) | (m.created ? 0x80 : 0)));
        out.push_back(static_cast<std::uint8_t>(m.id));
        out.push_back(m.type);
        // This zero and the two after it fill bytes 3 to 5 of the record, so that the cell starts
        // at 6.
        out.push_back(0);
        u16(out, 0);
        out.push_back(m.x);
        out.push_back(m.y);
        out.push_back(m.targetX);
        out.push_back(m.targetY);
        out.push_back(static_cast<std::uint8_t>(m.direction << 4));
        out.push_back(0);
    }
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    out[2] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes chatFrame(const std::string& name, const std::string& text)
{
    return chatLine(0x00, name, text);
}

Bytes whisperFrame(const std::string& name, const std::string& text)
{
    return chatLine(0x02, name, text);
}

Bytes whisperFailedFrame()
{
    return done({0xC1, 0, 0x0C, 0x00});
}

Bytes noticeFrame(std::uint8_t type, const std::string& text)
{
    Bytes out = c1(0x0D, type);
    // With the 4 header bytes and the closing zero, 250 bytes of text make 255, the most a
    // one-byte length can hold.
    const std::size_t n = std::min(text.size(), std::size_t{250});
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
    return done(std::move(out));
}

Bytes weatherFrame(std::uint8_t weather)
{
    return done(c1(0x0F, weather));
}

Bytes heroValuesFrame(const HeroValues& v)
{
    Bytes out = c1(0xF3, 0xE0);
    // Fourteen values of four bytes after the 4-byte header give the 60 bytes. The client finds
    // each by its place, so the order here is part of the message.
    for (const std::uint32_t value : {v.level, v.freePoints, v.experience, v.nextExperience, v.stats[0], v.stats[1],
                                      v.stats[2], v.stats[3], v.life, v.maxLife, v.mana, v.maxMana, v.ag, v.maxAg})
    {
        u32(out, value);
    }
    return done(std::move(out));
}

Bytes heroSpeedsFrame(const HeroValues& v, const HeroCombatValues& c)
{
    Bytes out = c1(0xF3, 0xE1);
    // Magic bonus, damage bonus and command (52, 56, 60) and the defence bonus (68) are 0.
    for (const std::uint32_t value : {v.life, v.maxLife, v.mana, v.maxMana, v.ag, v.maxAg, c.attackSpeed, c.magicSpeed,
                                      c.damageMin, c.damageMax, c.magicMin, c.magicMax, 0u, 0u, 0u, c.defence, 0u})
    {
        u32(out, value);
    }
    return done(std::move(out));
}

Bytes levelUpFrame(const HeroValues& v)
{
    Bytes out = c1(0xF3, 0x05);
    // The level has only 16 bits here, while heroValuesFrame sends all 32.
    u16(out, static_cast<std::uint16_t>(v.level));
    // Zeros from byte 6 up to 24, where the 32-bit values begin; six of them bring the frame to 48
    // bytes.
    out.resize(24, 0);
    for (const std::uint32_t value : {v.freePoints, v.maxLife, v.maxMana, v.maxAg, v.experience, v.nextExperience})
    {
        u32(out, value);
    }
    return done(std::move(out));
}

Bytes lifeFrame(bool maximum, std::uint32_t value)
{
    Bytes out = c1(0x26, maximum ? 0xFE : 0xFF);
    // The value sits at byte 8, so bytes 4 to 7 are filled with zeros.
    out.resize(8, 0);
    u32(out, value);
    return done(std::move(out));
}

Bytes manaFrame(bool maximum, std::uint32_t mana, std::uint32_t ag)
{
    // The sub-code tells current values from maxima for both numbers at once, so mana and AG must
    // be of the same kind in one call.
    Bytes out = c1(0x27, maximum ? 0xFE : 0xFF);
    out.resize(8, 0);
    u32(out, mana);
    u32(out, ag);
    return done(std::move(out));
}

Bytes addStatFrame(std::optional<std::uint8_t> stat, const HeroValues& v)
{
    Bytes out = c1(0xF3, 0x06);
    // Bit 0x10 marks acceptance and the low nibble holds the stat. Stat 0 thus goes out as 0x10
    // and stays distinct from a refusal, which is 0; stat 2 goes out as 0x12.
    out.push_back(stat ? static_cast<std::uint8_t>(0x10 | (*stat & 0x0F)) : 0);
    out.push_back(0);
    // Short 16-bit copies of two maxima, present in both forms of the answer. A maximum of 70000
    // would show here as 4464, while the long form repeats it in 32 bits.
    u16(out, static_cast<std::uint16_t>(v.maxLife));
    u16(out, static_cast<std::uint16_t>(v.maxAg));
    // A refusal ends here at 10 bytes, so the frame's length also tells the two forms apart.
    if (!stat)
    {
        return done(std::move(out));
    }
    // Moves the eight 32-bit values from byte 10 to byte 12, for 44 bytes in all.
    u16(out, 0);
    for (const std::uint32_t value :
         {v.freePoints, v.maxLife, v.maxMana, v.maxAg, v.stats[0], v.stats[1], v.stats[2], v.stats[3]})
    {
        u32(out, value);
    }
    return done(std::move(out));
}

Bytes walkFrame(std::uint16_t id, std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    Bytes out = c1(0x10);
    index16(out, id);
    // The direction is packed into the high nibble as in the view records, so 7 is sent as 0x70.
    out.insert(out.end(), {x, y, static_cast<std::uint8_t>(direction << 4)});
    return done(std::move(out));
}

Bytes positionFrame(std::uint16_t id, std::uint8_t x, std::uint8_t y)
{
    Bytes out = c1(0x11);
    index16(out, id);
    out.insert(out.end(), {x, y});
    return done(std::move(out));
}

Bytes outOfViewFrame(const std::vector<std::uint16_t>& ids)
{
    const std::size_t count = std::min(ids.size(), kMaxViewRecords);
    Bytes out = c1(0x14, static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        index16(out, ids[i]);
    }
    return done(std::move(out));
}

Bytes actionFrame(std::uint16_t id, std::uint8_t direction, std::uint8_t action)
{
    Bytes out = c1(0x18);
    index16(out, id);
    // Here the direction goes out as a whole byte, not shifted into the high nibble as in
    // walkFrame.
    out.insert(out.end(), {direction, action});
    return done(std::move(out));
}

Bytes warpFrame(bool mapChange, std::uint8_t map, std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    return done({0xC1, 0, 0x1C, static_cast<std::uint8_t>(mapChange ? 1 : 0), map, x, y, direction});
}

Bytes equipmentChangeFrame(std::uint16_t id, const std::array<std::uint8_t, 4>& change)
{
    Bytes out = c1(0x25);
    index16(out, id);
    out.insert(out.end(), change.begin(), change.end());
    return done(std::move(out));
}

Bytes hitFrame(const HitValues& hit)
{
    Bytes out = c1(0x15);
    // The flinch flag takes the top bit of the target's index.
    index16(out, hit.target, hit.hitFlag);
    // The byte is shared by the flags and the top four bits of the 12-bit value: flags 0x40 with
    // 0x123 give 41 23. Bits above the twelfth are dropped, and so is the low nibble of the flags.
    out.push_back(static_cast<std::uint8_t>((hit.damageFlags & 0xF0) | ((hit.value12 >> 8) & 0x0F)));
    out.push_back(static_cast<std::uint8_t>(hit.value12));
    out.push_back(0);
    u32(out, hit.remainingLife);
    u32(out, hit.damage);
    return done(std::move(out));
}

Bytes deathFrame(std::uint16_t id, std::uint16_t killer)
{
    Bytes out = c1(0x17);
    index16(out, id);
    out.push_back(0);
    index16(out, killer);
    return done(std::move(out));
}

Bytes experienceFrame(std::uint16_t killed, std::uint16_t damage, std::uint32_t gained, std::uint32_t experience,
                      std::uint32_t nextExperience)
{
    Bytes out = c1(0x9C);
    // Sent without the top bit, so the "none" value 0x7FFF passes through unchanged as 7F FF.
    index16(out, killed);
    out.push_back(0);
    u16(out, 0);
    u16(out, damage);
    u16(out, 0);
    u32(out, gained);
    u32(out, experience);
    u32(out, nextExperience);
    return done(std::move(out));
}

Bytes respawnFrame(std::uint8_t x, std::uint8_t y, std::uint8_t map, std::uint8_t direction, std::uint32_t money,
                   std::uint32_t life, std::uint32_t mana, std::uint32_t ag)
{
    Bytes out{0xC1, 0, 0xF3, 0x04, x, y, map, direction};
    // Fills bytes 8 to 15 with zeros before the 32-bit values.
    out.resize(16, 0);
    // The first zero is typed because a braced list in a range-for needs elements of one type. It
    // fills bytes 16 to 19, which puts the money at 20 and the life at 24.
    for (const std::uint32_t value : {std::uint32_t{0}, money, life, mana, ag})
    {
        u32(out, value);
    }
    return done(std::move(out));
}

Bytes skillListFrame(const std::vector<SkillSlot>& skills)
{
    // A count of 254 or 255 would read as one entry added or removed: a whole list stops short of them.
    const std::size_t count = std::min(skills.size(), std::size_t{253});
    Bytes out = c1(0xF3, 0x11);
    out.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        out.insert(out.end(), {skills[i].slot, skills[i].skill, 0});
    }
    return done(std::move(out));
}

Bytes optionBlockFrame(const std::array<std::uint8_t, 15>& block)
{
    Bytes out = c1(0xF3, 0x30);
    out.insert(out.end(), block.begin(), block.end());
    return done(std::move(out));
}

Bytes skillCastFrame(std::uint8_t skill, std::uint16_t caster, std::uint16_t target, bool success)
{
    Bytes out = c1(0x19, skill);
    index16(out, caster);
    // Success travels as the top bit of the target, so a successful cast on 5 ends in 80 05 and a
    // failed one in 00 05.
    index16(out, target, success);
    return done(std::move(out));
}

Bytes areaSkillFrame(std::uint8_t skill, std::uint16_t caster, std::uint8_t x, std::uint8_t y, std::uint8_t heading)
{
    Bytes out = c1(0x1E, skill);
    index16(out, caster);
    out.insert(out.end(), {x, y, heading});
    return done(std::move(out));
}

Bytes inventoryFrame(const std::vector<InventoryEntry>& entries)
{
    const std::size_t count = std::min(entries.size(), kMaxViewRecords);
    // An entry takes 5 bytes, so 255 of them make 6 + 1275 = 1281 bytes: more than a C1 length can
    // tell.
    Bytes out = c2(0xF3, 0x10);
    out.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        out.push_back(entries[i].slot);
        out.insert(out.end(), entries[i].item.begin(), entries[i].item.end());
    }
    return done(std::move(out));
}

Bytes itemMovedFrame(std::uint8_t destination, std::uint8_t slot, const ItemCode& item)
{
    Bytes out = c1(0x24, destination);
    out.push_back(slot);
    out.insert(out.end(), item.begin(), item.end());
    return done(std::move(out));
}

Bytes groundItemsFrame(const std::vector<GroundEntry>& items)
{
    const std::size_t count = std::min(items.size(), kMaxViewRecords);
    Bytes out{0xC2, 0, 0, 0x20, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i)
    {
        const GroundEntry& g = items[i];
        // The top bit of the id tells an item that was just dropped from one that was already
        // lying there.
        index16(out, g.id, g.dropped);
        out.insert(out.end(), {g.x, g.y});
        out.insert(out.end(), g.item.begin(), g.item.end());
        out.push_back(g.extra);
    }
    return done(std::move(out));
}

Bytes groundItemsGoneFrame(const std::vector<std::uint16_t>& ids)
{
    const std::size_t count = std::min(ids.size(), kMaxViewRecords);
    Bytes out{0xC2, 0, 0, 0x21, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i)
    {
        index16(out, ids[i]);
    }
    return done(std::move(out));
}

Bytes pickUpFrame(std::uint8_t position, const ItemCode& bytes)
{
    // The slot, or the code for nothing or money, takes the sub-code's place. The four bytes are
    // passed on as given, so for money the caller must already have put the amount in them.
    Bytes out = c1(0x22, position);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return done(std::move(out));
}

Bytes dropAnswerFrame(bool ok, std::uint8_t slot)
{
    return done({0xC1, 0, 0x23, static_cast<std::uint8_t>(ok ? 1 : 0), slot});
}

Bytes itemUseDoneFrame()
{
    // Shares opcode 0x26 with lifeFrame; the sub-code 0xFD sets it apart from FE and FF, and no
    // value follows.
    return done(c1(0x26, 0xFD));
}

Bytes itemDeletedFrame(std::uint8_t slot, bool used)
{
    return done({0xC1, 0, 0x28, slot, static_cast<std::uint8_t>(used ? 1 : 0)});
}

Bytes durabilityFrame(std::uint8_t slot, std::uint8_t durability, bool used)
{
    return done({0xC1, 0, 0x2A, slot, durability, static_cast<std::uint8_t>(used ? 1 : 0)});
}

Bytes itemPlacedFrame(std::uint8_t slot, const ItemCode& item)
{
    Bytes out = c1(0xF3, 0x14);
    out.push_back(slot);
    out.insert(out.end(), item.begin(), item.end());
    return done(std::move(out));
}

} // namespace zq::testserver
