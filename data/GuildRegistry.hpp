// What the world scene knows of guilds: up to 1000 slots of id, name and 8x8 colour mark, with a change
// counter that tells the mark textures when to rebuild; the guild of each character in view and how it stands to
// the hero's; the mark palette and the billboard of a mark over a character.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq
{

/// A mark: 8 rows of 8 colour indices (low 4 bits used), row order.
using GuildMark = std::array<std::uint8_t, 64>;

/// One guild slot: id -1 and an empty name when free.
struct GuildSlot
{
    std::int32_t id = -1;
    std::string name;        ///< code-page bytes, at most 8
    std::string displayName; ///< `name` in UTF-8 for the screen, converted when the slot is written
    GuildMark mark{};
};

/// A character's guild slot (-1 for none) and its relation to the hero: 0 other or none, 1 the hero's guild,
/// 2 the marked guild.
struct GuildRelation
{
    std::int32_t slot = -1;
    std::uint8_t relation = 0;

    friend bool operator==(const GuildRelation&, const GuildRelation&) = default;
};

/// One per world scene. Guilds are found by name, not by id. Main thread only.
class GuildRegistry
{
public:
    static constexpr int kSlotCount = 1000;
    static constexpr std::size_t kNameBytes = 8;
    static constexpr std::size_t kPackedMarkBytes = 32;

    GuildRegistry();

    /// Writes the guild into the slot of the same (cut) name, else the first slot without a name; 0 and
    /// nothing stored when every slot has a name.
    int putGuild(std::int32_t id, std::string_view name, std::span<const std::uint8_t, kPackedMarkBytes> packedMark);
    /// Writes id, cut name and unpacked mark; a slot outside 0..999 is ignored.
    void setSlot(int slot, std::int32_t id, std::string_view name,
                 std::span<const std::uint8_t, kPackedMarkBytes> packedMark);
    /// Frees the slot (its mark stays); a slot outside 0..999 is ignored.
    void clearSlot(int slot);

    const GuildSlot& slot(int index) const { return slots[static_cast<std::size_t>(index)]; }
    std::uint64_t version() const { return changeCounter; }

    /// The first slot with that id, -1 for none.
    int slotOfGuild(std::int32_t id) const;
    /// The first slot whose name equals the bytes, -1 for none.
    int slotByName(std::string_view name) const;

    /// Puts the character in the slot and works out its relation against the hero's entry.
    void setCharacterGuild(std::uint16_t character, int slot, std::uint16_t hero);
    /// -1 when the character is not known.
    int slotOfCharacter(std::uint16_t character) const;
    /// 0 when the character is not known.
    std::uint8_t relationOf(std::uint16_t character) const;
    void forgetCharacter(std::uint16_t character);
    /// Forgets every character but `keep`.
    void forgetAllBut(std::uint16_t keep);
    /// Stores (or clears) the marked guild's name, then works out the hero's relation and every other
    /// character's again.
    void setMarkedGuild(std::optional<std::string> name, std::uint16_t hero);

    /// The name cut at its first 8 bytes and then at its first NUL.
    static std::string cutName(std::string_view name);
    /// Undoes the packing: byte k holds cell 2k in its high nibble and cell 2k + 1 in its low one.
    static GuildMark unpackMark(std::span<const std::uint8_t, kPackedMarkBytes> packedMark);

    std::vector<GuildSlot> slots;    ///< kSlotCount, allocated once
    std::uint64_t changeCounter = 0; ///< moves with the slots only, not with the characters
    std::unordered_map<std::uint16_t, GuildRelation> characters;
    std::optional<std::string> markedGuild; ///< code-page bytes

private:
    std::uint8_t relationFor(int slot, std::uint16_t hero) const;
};

/// The palette colour of a mark index as 0xAABBGGRR; the index is clamped to 0..15; index 0 is black at alpha
/// 128, or at alpha 0 with `transparentBackground`.
std::uint32_t guildMarkColor(int index, bool transparentBackground);
/// The 64 colours of a mark (cells in row order), each from its low 4 bits.
std::array<std::uint32_t, 64> guildMarkPixels(const std::uint8_t* mark, bool transparentBackground);

/// The four world corners of the mark billboard over a character: `bone` is the body's head-bone transform,
/// `angles` its angles in degrees, `position` where it stands (mount height included); `low` lowers the mark for
/// a body wearing a tall helm.
std::array<Vec3, 4> guildMarkCorners(const Matrix3x4& bone, Vec3 angles, Vec3 position, bool low);

} // namespace zq
