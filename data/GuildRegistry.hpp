// What the world scene knows of guilds: up to 1000 slots of id, name and 8x8 colour mark, with a change
// counter that tells the mark textures when to rebuild; and the mark palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// A mark: 8 rows of 8 colour indices (low 4 bits used), row order.
using GuildMark = std::array<std::uint8_t, 64>;

/// One guild slot: id -1 and an empty name when free.
struct GuildSlot
{
    std::int32_t id = -1;
    std::string name; ///< code-page bytes, at most 8
    GuildMark mark{};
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

    /// The name cut at its first 8 bytes and then at its first NUL.
    static std::string cutName(std::string_view name);
    /// Undoes the packing: byte k holds cell 2k in its high nibble and cell 2k + 1 in its low one.
    static GuildMark unpackMark(std::span<const std::uint8_t, kPackedMarkBytes> packedMark);

    std::vector<GuildSlot> slots; ///< kSlotCount, allocated once
    std::uint64_t changeCounter = 0;
};

/// The palette colour of a mark index as 0xAABBGGRR; the index is clamped to 0..15; index 0 is black at alpha
/// 128, or at alpha 0 with `transparentBackground`.
std::uint32_t guildMarkColor(int index, bool transparentBackground);
/// The 64 colours of a mark (cells in row order), each from its low 4 bits.
std::array<std::uint32_t, 64> guildMarkPixels(const std::uint8_t* mark, bool transparentBackground);

} // namespace zq
