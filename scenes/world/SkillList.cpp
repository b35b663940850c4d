// The learned skills as the server fills and edits them, the selected skill, the hot keys and the option block.
#include "scenes/world/SkillList.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Keeps three things in step: the skill number in each slot, the selected slot, and the option
// block whose first ten bytes bind hot keys. Hot keys store skill numbers rather than slots, so a
// binding still finds its skill after the server moves it to another shown slot. List updates
// write the slots and then repair the selection, while lookups and selection go through the bounds
// checks here before they index an array.
bool shownSlot(int slot)
{
    return slot >= 0 && slot < SkillList::kShownSlots;
}

bool hotkey(int key)
{
    return key >= 0 && key < SkillList::kHotkeyCount;
}

} // namespace

void SkillList::apply(const SkillListUpdate& update)
{
    if (update.mode == kSkillListWhole)
    {
        slots.fill(0);
    }
    if (update.mode == kSkillListWhole || update.mode == kSkillListAdded || update.mode == kSkillListRemoved)
    {
        for (const SkillEntry& entry : update.skills)
        {
            if (entry.slot < kSlotCount)
            {
                // Removal goes by slot alone; the skill number in the entry is not compared.
                slots[entry.slot] = update.mode == kSkillListRemoved ? 0 : entry.skill;
            }
        }
    }
    const int n = count();
    // This runs after an update of any mode. The bounds test must stand before the array access,
    // since selectedSlot is a public field. The index is also held against the count: with skills
    // in slots 0, 1 and 5, n is 3 and a selected slot 5 falls back to 0.
    if (selectedSlot >= n || n == 1 || !shownSlot(selectedSlot) || slots[static_cast<std::size_t>(selectedSlot)] == 0)
    {
        selectedSlot = 0;
    }
}

void SkillList::setOptionBlock(std::span<const std::uint8_t, kOptionBlockBytes> bytes)
{
    std::copy(bytes.begin(), bytes.end(), optionBlock.begin());
    optionsReceived = true;
}

int SkillList::count() const
{
    return static_cast<int>(std::count_if(slots.begin(), slots.begin() + kShownSlots, [](auto s) { return s != 0; }));
}

std::vector<int> SkillList::usedSlots() const
{
    std::vector<int> used;
    for (int slot = 0; slot < kShownSlots; ++slot)
    {
        if (slots[static_cast<std::size_t>(slot)] != 0)
        {
            used.push_back(slot);
        }
    }
    return used;
}

int SkillList::skillAt(int slot) const
{
    return shownSlot(slot) ? slots[static_cast<std::size_t>(slot)] : 0;
}

void SkillList::select(int slot)
{
    if (skillAt(slot) != 0)
    {
        selectedSlot = slot;
    }
}

void SkillList::selectByHotkey(int key)
{
    if (!hotkey(key))
    {
        return;
    }
    const std::uint8_t bound = optionBlock[static_cast<std::size_t>(key)];
    // Empty slots hold 0, so a key byte of 0 would otherwise select the first empty slot.
    if (bound == 0 || bound == kUnbound)
    {
        return;
    }
    for (int slot = 0; slot < kShownSlots; ++slot)
    {
        if (slots[static_cast<std::size_t>(slot)] == bound)
        {
            selectedSlot = slot;
            return;
        }
    }
}

int SkillList::hotkeyOfSlot(int slot) const
{
    const int skill = skillAt(slot);
    // 0xFF marks an unbound key, so a skill with that number never counts as bound.
    if (skill == 0 || skill == kUnbound)
    {
        return -1;
    }
    for (int key = 0; key < kHotkeyCount; ++key)
    {
        if (optionBlock[static_cast<std::size_t>(key)] == skill)
        {
            return key;
        }
    }
    return -1;
}

void SkillList::assignHotkey(int slot, int key)
{
    const int skill = skillAt(slot);
    if (skill == 0 || !hotkey(key))
    {
        return;
    }
    // Unbinding comes first and covers all ten keys, so the skill ends up on one key even if the
    // block held it several times. Whatever the new key held before is overwritten.
    for (int k = 0; k < kHotkeyCount; ++k)
    {
        if (optionBlock[static_cast<std::size_t>(k)] == skill)
        {
            optionBlock[static_cast<std::size_t>(k)] = kUnbound;
        }
    }
    optionBlock[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(skill);
}

} // namespace zq
