// Random inventories, prices and texts through the item rules and the text helpers: no crash, no overflow,
// and the wrapping and scrolling bounds hold.
#include "core/BinaryReader.hpp"
#include "data/CharacterModels.hpp"
#include "data/ItemRules.hpp"
#include "data/RestSpots.hpp"
#include "data/TextFormat.hpp"
#include "data/TextWrap.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

void trapUnless(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// The first 14 bytes are the numbers and everything after them is the text, which may be empty and
// may hold any byte.
void texts(zq::BinaryReader& reader)
{
    // The signed cast gives -128 to 127, so zero and negative limits reach the wrapping and the
    // scrolling.
    const int maxLines = static_cast<std::int8_t>(reader.readU8());
    const int width = static_cast<std::int8_t>(reader.readU8());
    const auto high = static_cast<std::uint64_t>(reader.readU32());
    // The high half is read in a statement of its own, because the order in which the two sides of
    // | are evaluated is not fixed.
    const std::int64_t number = static_cast<std::int64_t>(high << 32 | reader.readU32());
    const int a = static_cast<int>(reader.readU32());
    const auto rest = reader.take(reader.remaining());
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    (void)zq::formatNumbers(text, {a, a ^ 0x5555, 7});
    (void)zq::formatStrings(text, {text.substr(0, 3), "x"});
    const std::string grouped = zq::withThousands(number);
    // The longest 64-bit number has 19 digits, 6 separators and a sign, 26 characters in all.
    trapUnless(grouped.size() <= 27);

    const auto lines = zq::wrapTextByCharacters(text, maxLines, width);
    std::string joined;
    for (const std::string& line : lines)
    {
        // A line holds at most width - 1 bytes but may always hold one: width 10 allows 9, and
        // widths of 2 or less allow 1. Without that minimum a narrow width could never make
        // progress.
        trapUnless(line.size() <= static_cast<std::size_t>(std::max(width - 1, 1)));
        joined += line;
    }
    // The lines put together must be the start of the text, so wrapping neither drops, adds nor
    // reorders a byte.
    trapUnless(text.substr(0, joined.size()) == joined);
    if (maxLines <= 0)
    {
        trapUnless(lines.empty());
    }
    else
    {
        trapUnless(lines.size() <= static_cast<std::size_t>(maxLines));
        // Fewer lines than the limit are right only when the whole text has been placed.
        trapUnless(lines.size() == static_cast<std::size_t>(maxLines) || joined == text);
    }
    // Measures each byte as one unit wide, so no font is needed.
    const auto words = zq::wrapQuestText(text, static_cast<float>(width),
                                         [](std::string_view s) { return static_cast<float>(s.size()); });
    trapUnless(!words.empty());

    const int offset = zq::clampScroll(a, maxLines * 1000, width);
    // Must hold even when the content height or the visible height is negative.
    trapUnless(offset >= 0);
    const float top = static_cast<float>(a % 1000);
    const int dragged = zq::scrollFromThumb(top, maxLines * 1000, width, 0.0f, static_cast<float>(width), 10.0f);
    trapUnless(dragged >= 0);
    (void)zq::scrollThumb(a, maxLines, width, 0.0f, static_cast<float>(a % 500), 10.0f);
}

// Fills a few definitions and prices, puts random items into an inventory, and then asks every
// rule about each item that was stored.
void rules(zq::BinaryReader& reader)
{
    std::vector<zq::ItemDefinition> table(512);
    for (int i = 0; i < 8; ++i)
    {
        zq::ItemDefinition& d = table[reader.readU16() % 512];
        d.width = reader.readU8() % 4;
        d.height = reader.readU8() % 4;
        d.value = reader.readU8();
        d.money = reader.readU32();
        d.dropLevel = reader.readU8();
        d.durability = reader.readU8();
        d.classRequirements = {reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
    }
    zq::ItemPrices prices;
    for (int i = 0; i < 4; ++i)
    {
        const int type = reader.readU16() % 512;
        // The price and the stack entry share one type, so both lists can apply to the same item.
        // The stack limits may be negative.
        prices.prices.push_back({type, static_cast<std::int8_t>(reader.readU8()),
                                 static_cast<std::int32_t>(reader.readU32()),
                                 static_cast<std::int32_t>(reader.readU32())});
        prices.stacks.push_back({type, static_cast<std::int8_t>(reader.readU8()), reader.readU8()});
    }
    zq::Inventory inventory(zq::ItemDefinitions(table), nullptr);
    // A put takes 5 bytes. The result is ignored, since a refused put is as good a case as an
    // accepted one, and the loops below look only at what was stored.
    while (reader.remaining() >= 5)
    {
        const int slot = reader.readU8() % 80;
        const zq::ItemBytes bytes{reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
        inventory.put(slot, bytes);
    }

    const zq::HeroProfile hero{1, 1, 100, 100, 100, 100};
    const zq::QuickSlotTypes keys{448, 452, 456};
    for (int slot = 0; slot < zq::Inventory::kSlotCount; ++slot)
    {
        const zq::ItemStats* item = inventory.item(slot);
        if (!item)
        {
            continue;
        }
        // Needs no range check: a decoded type is 0 to 511 and the table has 512 entries.
        const zq::ItemDefinition& definition = table[static_cast<std::size_t>(item->type)];
        (void)zq::itemPrice(*item, definition, 0, prices, nullptr);
        (void)zq::itemPrice(*item, definition, 1, prices, nullptr);
        trapUnless(item->repairCost(definition, prices, nullptr, true) >= 0);
        (void)item->useKind(definition, hero);
        (void)item->isSplittableStack(prices.stacks);
        (void)zq::equipTarget(*item, inventory, hero, item->level, nullptr);
        (void)zq::hasSpecialTrait(*inventory.slotBytes(slot));
        (void)zq::findStackTarget(inventory, *inventory.slotBytes(slot), slot % 9, slot / 9, prices.stacks);
        const auto place = zq::findBagPlaceFor(inventory, item->type);
        // A place is one of the 64 bag slots, 12 to 75, or none when the item does not fit.
        trapUnless(!place || (*place >= 12 && *place < 76));
    }
    trapUnless(zq::repairAllCost(inventory, prices, false) >= 0);
    // There are three quick slot types, so -1 and 3 to 5 are keys without one; they must give no
    // negative count and no empty slot.
    for (int key = -1; key < 6; ++key)
    {
        trapUnless(zq::countQuickSlotPotions(inventory, key, keys) >= 0);
        const auto potion = zq::findPotionForQuickSlot(inventory, key, keys, key == 1);
        // A slot that is returned must hold an item.
        trapUnless(!potion || inventory.item(*potion) != nullptr);
    }
    (void)zq::countEquippedAmmo(inventory, 2);
    (void)zq::storageFee(static_cast<int>(reader.readU32()), true);
}

} // namespace

// The first byte only chooses the half, even for texts and odd for rules, so an empty input has
// nothing to choose with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    zq::BinaryReader reader(data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        texts(reader);
    }
    else
    {
        rules(reader);
    }
    return 0;
}
