// The hero's learned skills as the server fills and edits them, the current skill, and the option block the
// server keeps for the hero: the ten skill hot keys, the option bits, the quick-use item keys and the chat view.
#pragma once

#include "net/CombatMessages.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// A plain member of the world scene. The server addresses slots 0..63, but everything that counts, selects or
/// shows skills looks only at slots 0..19. Main thread only.
class SkillList
{
public:
    static constexpr int kSlotCount = 64;
    static constexpr int kShownSlots = 20;
    static constexpr int kHotkeyCount = 10;
    static constexpr std::size_t kOptionBlockBytes = 15;
    /// The byte of the option block that holds the game option bits.
    static constexpr std::size_t kOptionBitsByte = 10;
    /// Bit 0: automatic attack on; bit 2: whisper beep on.
    static constexpr std::uint8_t kAutoAttackBit = 0x01;
    static constexpr std::uint8_t kWhisperBeepBit = 0x04;
    /// A hot key bound to nothing.
    static constexpr std::uint8_t kUnbound = 0xFF;

    /// The server's list update; entries at slot 64 or above are skipped. Afterwards the selection falls back
    /// to slot 0 when it no longer points at a usable slot or when only one skill is left.
    void apply(const SkillListUpdate& update);
    /// The block as the server sent it; from now on it may be sent back.
    void setOptionBlock(std::span<const std::uint8_t, kOptionBlockBytes> bytes);

    /// Non-empty slots among 0..19.
    int count() const;
    /// Indexes of the non-empty slots among 0..19, ascending.
    std::vector<int> usedSlots() const;
    /// The skill of a slot; 0 for an empty slot or one outside 0..19.
    int skillAt(int slot) const;
    /// The skill of the selected slot.
    int currentSkill() const { return skillAt(selectedSlot); }
    /// Makes a non-empty slot of 0..19 current; anything else changes nothing.
    void select(int slot);
    /// Key 0..9: selects the first slot (ascending) holding the bound skill; nothing for an unbound key or a
    /// skill no longer in slots 0..19.
    void selectByHotkey(int key);
    /// The first hot key bound to the slot's skill, -1 for none, an empty slot or one outside 0..19.
    int hotkeyOfSlot(int slot) const;
    /// Binds key 0..9 to the skill of a non-empty slot of 0..19 after unbinding every key that held it.
    void assignHotkey(int slot, int key);
    bool autoAttackOn() const { return (optionBlock[kOptionBitsByte] & kAutoAttackBit) != 0; }
    bool whisperBeepOn() const { return (optionBlock[kOptionBitsByte] & kWhisperBeepBit) != 0; }

    std::array<std::uint8_t, kSlotCount> slots{};
    std::int32_t selectedSlot = 0;
    std::array<std::uint8_t, kOptionBlockBytes> optionBlock{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    bool optionsReceived = false;
};

} // namespace zq
