// The guild slots and the mark palette.
#include "data/GuildRegistry.hpp"

#include "core/Text.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Red goes into the lowest byte and alpha into the highest, so rgba(255, 128, 0, 255) is
// 0xFF0080FF.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Indexed directly by a mark's 4-bit values. Entry 0 is fully transparent, while entry 1 is opaque
// black.
constexpr std::array<std::uint32_t, 16> kPalette{
    rgba(0, 0, 0, 0),     rgba(0, 0, 0, 255),     rgba(128, 128, 128, 255), rgba(255, 255, 255, 255),
    rgba(255, 0, 0, 255), rgba(255, 128, 0, 255), rgba(255, 255, 0, 255),   rgba(128, 255, 0, 255),
    rgba(0, 255, 0, 255), rgba(0, 255, 128, 255), rgba(0, 255, 255, 255),   rgba(0, 128, 255, 255),
    rgba(0, 0, 255, 255), rgba(128, 0, 255, 255), rgba(255, 0, 255, 255),   rgba(255, 0, 128, 255),
};

constexpr std::uint32_t kHalfAlpha = 128u << 24;

bool validGuildSlot(int slot)
{
    return slot >= 0 && slot < GuildRegistry::kSlotCount;
}

} // namespace

// All slots exist from the start, so a slot number is a fixed index; an empty name marks a slot as
// free.
GuildRegistry::GuildRegistry() : slots(kSlotCount) {}

std::string GuildRegistry::cutName(std::string_view name)
{
    // Limited to kNameBytes first, then cut at the first zero byte. Without a zero byte, find
    // gives npos and substr keeps everything that is left.
    name = name.substr(0, std::min(name.size(), kNameBytes));
    return std::string(name.substr(0, name.find('\0')));
}

GuildMark GuildRegistry::unpackMark(std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    GuildMark mark{};
    for (std::size_t k = 0; k < kPackedMarkBytes; ++k)
    {
        // The high nibble is the earlier pixel: byte 0x3A becomes 3, then 10.
        mark[2 * k] = static_cast<std::uint8_t>(packedMark[k] >> 4);
        mark[2 * k + 1] = static_cast<std::uint8_t>(packedMark[k] & 0x0f);
    }
    return mark;
}

int GuildRegistry::putGuild(std::int32_t id, std::string_view name,
                            std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    const std::string cut = cutName(name);
    // A guild already held under the same cut name keeps its slot, so characters that point to
    // that slot stay right. Only a new name takes the first free one.
    auto found = std::find_if(slots.begin(), slots.end(), [&](const GuildSlot& s) { return s.name == cut; });
    if (found == slots.end())
    {
        found = std::find_if(slots.begin(), slots.end(), [](const GuildSlot& s) { return s.name.empty(); });
    }
    if (found == slots.end())
    {
        return 0;
    }
    const int index = static_cast<int>(found - slots.begin());
    setSlot(index, id, cut, packedMark);
    return index;
}

void GuildRegistry::setSlot(int slot, std::int32_t id, std::string_view name,
                            std::span<const std::uint8_t, kPackedMarkBytes> packedMark)
{
    if (!validGuildSlot(slot))
    {
        return;
    }
    GuildSlot& target = slots[static_cast<std::size_t>(slot)];
    target.id = id;
    // Callers may pass a raw name; cutting a name that was already cut changes nothing.
    target.name = cutName(name);
    // `name` keeps the code page bytes, which the lookups compare; only the display copy is
    // converted.
    target.displayName = codePageToUtf8(target.name);
    target.mark = unpackMark(packedMark);
    // Goes up on every write to a valid slot, even when the new content equals the old.
    ++changeCounter;
}

void GuildRegistry::clearSlot(int slot)
{
    if (!validGuildSlot(slot))
    {
        return;
    }
    GuildSlot& target = slots[static_cast<std::size_t>(slot)];
    // The emptied name is what frees the slot for putGuild. The mark stays as it was, and
    // characters that point to the slot are not changed.
    target.id = -1;
    target.name.clear();
    target.displayName.clear();
    ++changeCounter;
}

int GuildRegistry::slotOfGuild(std::int32_t id) const
{
    const auto found = std::find_if(slots.begin(), slots.end(), [id](const GuildSlot& s) { return s.id == id; });
    return found == slots.end() ? -1 : static_cast<int>(found - slots.begin());
}

// Stored names are cut, so a longer name finds nothing unless the caller passes it through cutName
// first.
int GuildRegistry::slotByName(std::string_view name) const
{
    const auto found = std::find_if(slots.begin(), slots.end(), [name](const GuildSlot& s) { return s.name == name; });
    return found == slots.end() ? -1 : static_cast<int>(found - slots.begin());
}

std::uint8_t GuildRegistry::relationFor(int slot, std::uint16_t hero) const
{
    std::uint8_t relation = 0;
    const auto own = characters.find(hero);
    // Without the test for -1, a hero who has no guild would share relation 1 with every other
    // character who has none.
    if (own != characters.end() && own->second.slot != -1 && own->second.slot == slot)
    {
        relation = 1;
    }
    // Tested second so that 2 replaces 1 when the marked guild is the hero's own. With no marked
    // guild, or an empty name, the relation stays 0 or 1.
    if (markedGuild && !markedGuild->empty() && validGuildSlot(slot) &&
        slots[static_cast<std::size_t>(slot)].name == *markedGuild)
    {
        relation = 2;
    }
    return relation;
}

void GuildRegistry::setCharacterGuild(std::uint16_t character, int slot, std::uint16_t hero)
{
    characters[character].slot = slot;
    // The hero's own entry exists now when character is the hero, so the hero always sees his own slot.
    characters[character].relation = relationFor(slot, hero);
}

int GuildRegistry::slotOfCharacter(std::uint16_t character) const
{
    const auto found = characters.find(character);
    return found == characters.end() ? -1 : found->second.slot;
}

std::uint8_t GuildRegistry::relationOf(std::uint16_t character) const
{
    const auto found = characters.find(character);
    return found == characters.end() ? 0 : found->second.relation;
}

void GuildRegistry::forgetCharacter(std::uint16_t character)
{
    characters.erase(character);
}

void GuildRegistry::forgetAllBut(std::uint16_t keep)
{
    // When `keep` has no entry, the map ends up empty.
    std::erase_if(characters, [keep](const auto& entry) { return entry.first != keep; });
}

void GuildRegistry::setMarkedGuild(std::optional<std::string> name, std::uint16_t hero)
{
    markedGuild = std::move(name);
    // The hero first: the others' relation 1 depends on the hero's slot.
    if (const auto own = characters.find(hero); own != characters.end())
    {
        own->second.relation = relationFor(own->second.slot, hero);
    }
    // Relations are stored rather than worked out on lookup, so a new marked guild has to be
    // applied to every known character here.
    for (auto& [id, entry] : characters)
    {
        entry.relation = relationFor(entry.slot, hero);
    }
}

std::uint32_t guildMarkColor(int index, bool transparentBackground)
{
    if (index < 0)
    {
        return kPalette[0];
    }
    // Index 0 is the background: fully transparent, or black at alpha 128 (0x80000000).
    if (index == 0)
    {
        return transparentBackground ? kPalette[0] : (kPalette[0] | kHalfAlpha);
    }
    // Indexes above 15 take the last colour instead of reading past the palette.
    return kPalette[static_cast<std::size_t>(std::min(index, 15))];
}

std::array<std::uint32_t, 64> guildMarkPixels(const std::uint8_t* mark, bool transparentBackground)
{
    std::array<std::uint32_t, 64> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        // `mark` must point to 64 readable entries, one for each pixel; the mask keeps only the
        // low nibble as the palette index.
        pixels[i] = guildMarkColor(mark[i] & 0x0f, transparentBackground);
    }
    return pixels;
}

std::array<Vec3, 4> guildMarkCorners(const Matrix3x4& bone, Vec3 angles, Vec3 position, bool low)
{
    // Angles are in the unit rotationFromAngles takes. The fourth column then receives the shift,
    // of which `low` changes only the z part, from -10 to -18.
    Matrix3x4 local = rotationFromAngles({angles.x + 80.0f, angles.y + 45.0f, angles.z + 135.0f});
    local.at(0, 3) = 20.0f;
    local.at(1, 3) = -5.0f;
    local.at(2, 3) = low ? -18.0f : -10.0f;
    // With the bone on the left, a corner is turned and shifted in the bone's space before the
    // bone places it; `position` is added last.
    const Matrix3x4 placed = multiply(bone, local);
    // The corners run round the quad in order. It is 14 high along z and about 14.1 wide along the
    // x-y diagonal, so the mark looks nearly square.
    constexpr std::array<Vec3, 4> kCorners{Vec3{-5.0f, -5.0f, -7.0f}, Vec3{5.0f, 5.0f, -7.0f}, Vec3{5.0f, 5.0f, 7.0f},
                                           Vec3{-5.0f, -5.0f, 7.0f}};
    std::array<Vec3, 4> corners{};
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        corners[i] = transformPoint(placed, kCorners[i]) + position;
    }
    return corners;
}

} // namespace zq
