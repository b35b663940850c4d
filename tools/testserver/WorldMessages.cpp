// World messages of the loopback game server.
#include "tools/testserver/WorldMessages.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{
constexpr std::size_t kNameWidth = 10;
constexpr std::size_t kMaxChatBytes = 59;
constexpr std::size_t kMaxViewRecords = 255;

void u16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void u32(Bytes& out, std::uint32_t value)
{
    u16(out, static_cast<std::uint16_t>(value));
    u16(out, static_cast<std::uint16_t>(value >> 16));
}

void field(Bytes& out, const std::string& text, std::size_t width)
{
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), width - n, 0);
}
} // namespace

Bytes enterWorldFrame(const WorldHero& hero)
{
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
    Bytes out{0xC2, 0, 0, 0x12, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i)
    {
        const ViewPlayer& p = players[i];
        out.push_back(static_cast<std::uint8_t>(((p.id >> 8) & 0x7F) | (p.created ? 0x80 : 0)));
        out.push_back(static_cast<std::uint8_t>(p.id));
        out.push_back(p.x);
        out.push_back(p.y);
        out.insert(out.end(), p.look.begin(), p.look.end());
        out.push_back(0);
        u16(out, p.flags);
        field(out, p.name, kNameWidth);
        out.push_back(p.targetX);
        out.push_back(p.targetY);
        out.push_back(static_cast<std::uint8_t>(p.direction << 4));
        out.push_back(0);
    }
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
        out.push_back(static_cast<std::uint8_t>(((m.id >> 8) & 0x3F) | (m.created ? 0x80 : 0)));
        out.push_back(static_cast<std::uint8_t>(m.id));
        out.push_back(m.type);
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
    Bytes out{0xC1, 0, 0x00};
    field(out, name, kNameWidth);
    const std::size_t n = std::min(text.size(), kMaxChatBytes);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
    out[1] = static_cast<std::uint8_t>(out.size());
    return out;
}

} // namespace zq::testserver
