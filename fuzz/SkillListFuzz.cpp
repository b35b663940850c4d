// Random list updates, option blocks, selections and hot-key bindings into a skill list: the selection always
// points at slot 0 or at a shown, non-empty slot, the counts agree, and a bound hot key selects its skill.
#include "scenes/world/SkillList.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::SkillList list;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size)
    {
        const std::uint8_t control = next();
        switch (control % 6)
        {
        case 0:
        {
            // The session's three modes and a few it never sends.
            zq::SkillListUpdate update;
            update.mode = static_cast<int>(next() % 5);
            const std::size_t count = next() % 24;
            for (std::size_t i = 0; i < count && at + 3 <= size; ++i)
            {
                update.skills.push_back(zq::SkillEntry{next(), next(), next()});
            }
            list.apply(update);
            break;
        }
        case 1:
        {
            std::array<std::uint8_t, zq::SkillList::kOptionBlockBytes> block{};
            for (std::uint8_t& byte : block)
            {
                byte = next();
            }
            list.setOptionBlock(block);
            break;
        }
        case 2:
            list.select(static_cast<int>(next()) - 64);
            break;
        case 3:
            list.selectByHotkey(static_cast<int>(next() % 14) - 2);
            break;
        case 4:
        {
            const int slot = static_cast<int>(next() % 24);
            const int key = static_cast<int>(next() % 12) - 1;
            list.assignHotkey(slot, key);
            if (list.skillAt(slot) != 0 && key >= 0 && key < 10 && list.skillAt(slot) != zq::SkillList::kUnbound)
            {
                // The skill is bound once, and its first shown slot answers to the key.
                const int skill = list.skillAt(slot);
                if (std::count(list.optionBlock.begin(), list.optionBlock.begin() + 10, skill) != 1)
                {
                    __builtin_trap();
                }
                list.selectByHotkey(key);
                if (list.currentSkill() != skill)
                {
                    __builtin_trap();
                }
            }
            break;
        }
        default:
            (void)list.hotkeyOfSlot(static_cast<int>(next()) - 8);
            break;
        }
        const std::vector<int> used = list.usedSlots();
        if (static_cast<int>(used.size()) != list.count() || list.count() > zq::SkillList::kShownSlots)
        {
            __builtin_trap();
        }
        const int selected = list.selectedSlot;
        if (selected < 0 || selected >= zq::SkillList::kShownSlots)
        {
            __builtin_trap();
        }
        if (selected != 0 && list.skillAt(selected) == 0)
        {
            __builtin_trap();
        }
        for (const int slot : used)
        {
            const int key = list.hotkeyOfSlot(slot);
            if (key >= 0 && list.optionBlock[static_cast<std::size_t>(key)] != list.skillAt(slot))
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
