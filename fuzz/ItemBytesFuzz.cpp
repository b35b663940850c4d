// Random item bytes, definitions and client-information tables through the item decoder, the model catalog,
// the equipment look and the view parameters: no crash, no overflow, and the decoder's bounds hold.
#include "core/BinaryReader.hpp"
#include "data/EquipmentLook.hpp"
#include "data/ItemModels.hpp"
#include "data/ItemStats.hpp"
#include "data/ItemView.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace
{

// Reads 16 bits as a signed number, so 0xFFFF becomes -1 and the tables also get negative types
// and limits.
int readI16(zq::BinaryReader& reader)
{
    return static_cast<std::int16_t>(reader.readU16());
}

} // namespace

// The bytes are read in a fixed order: item, appearance, definition, the four lists, and option
// rules from what is left. Changing that order changes what every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::BinaryReader reader(std::span<const std::uint8_t>(data, size));
    zq::ItemBytes bytes{};
    for (auto& b : bytes)
    {
        b = reader.readU8();
    }
    zq::AppearanceBytes appearance{};
    for (auto& b : appearance)
    {
        b = reader.readU8();
    }
    zq::ItemDefinition definition;
    definition.flag = reader.readU8() != 0;
    definition.dropLevel = reader.readU8();
    definition.width = reader.readU8();
    definition.height = reader.readU8();
    for (auto& stat : definition.stats)
    {
        stat = reader.readU8();
    }
    definition.durability = reader.readU8();
    definition.magicDurability = reader.readU8();
    definition.strengthRequirement = reader.readU16();
    definition.dexterityRequirement = reader.readU16();
    definition.energyRequirement = reader.readU8();
    definition.levelRequirement = reader.readU8();

    zq::ClientInfo info;
    // The remainder keeps each list short, here 0 to 7 entries, and an empty list is a case of its
    // own.
    const int wings = reader.readU8() % 8;
    for (int i = 0; i < wings; ++i)
    {
        // Braces evaluate their parts from left to right, so the fields take the input in the
        // order written.
        info.customWings.push_back({reader.readU32(), reader.readU32(), reader.readU32(), reader.readU32(),
                                    reader.readU32(), reader.readU32()});
    }
    const int bows = reader.readU8() % 8;
    for (int i = 0; i < bows; ++i)
    {
        const std::uint8_t mode = reader.readU8();
        // Mode 0 sets the first flag, mode 1 the second and any other mode neither, so both are
        // never set together.
        info.customBows.push_back({reader.readU8() % 40u, mode == 0, mode == 1, 0});
    }
    const int customItems = reader.readU8() % 8;
    for (int i = 0; i < customItems; ++i)
    {
        info.customItems.push_back({readI16(reader), reader.readU8(), "M"});
    }
    const int overrides = reader.readU8() % 4;
    for (int i = 0; i < overrides; ++i)
    {
        // The floats are raw bit patterns, so NaN and infinity can get into the view overrides.
        info.itemViews.push_back({readI16(reader), {reader.readF32(), reader.readF32()}, {}, reader.readF32()});
    }
    // A rule is nine 16-bit values, 18 bytes, so only whole rules are read. With 40 bytes left
    // that makes two rules, and 4 bytes stay unused.
    while (!reader.failed && reader.remaining() >= 18)
    {
        zq::ItemOptionRule rule;
        rule.kind = readI16(reader);
        rule.optionId = readI16(reader);
        rule.value = readI16(reader);
        rule.minType = readI16(reader);
        rule.maxType = readI16(reader);
        rule.minBit7Flag = readI16(reader);
        rule.minBit2Flag = readI16(reader);
        rule.minOptionLevel = readI16(reader);
        rule.excellentMask = static_cast<std::int16_t>(reader.readU16());
        info.optionRules.push_back(rule);
    }

    // The same bytes go through everything twice, first without client information and then with
    // the random tables.
    const zq::ClientInfo* const sources[] = {nullptr, &info};
    for (const zq::ClientInfo* source : sources)
    {
        const zq::ItemStats item = zq::decodeItem(bytes, definition, source);
        // These bounds must hold for any four bytes and any rules. Other code leans on them, such
        // as the item rules target, which indexes a table of 512 with the type.
        if (item.type < 0 || item.type > 511 || item.level > 15 || item.options.size() > 9 ||
            item.maxDurability(definition) > 255)
        {
            __builtin_trap();
        }
        const zq::ModelPath model = zq::itemModel(item.type, source);
        // Traps when the two agree: a valid model must have a path, and an invalid one must have
        // none.
        if (model.valid == model.path.empty())
        {
            __builtin_trap();
        }
        const zq::ItemView view = zq::itemView(item.type, bytes[1], definition.flag, source);
        (void)zq::itemViewModel(view.viewType);
        (void)zq::customWingValue1(item.type, item.level, source);
        (void)zq::customWingValue2(item.type, item.level, source);

        zq::EquipmentLook look = zq::decodeEquipmentLook(appearance, source);
        // Changes the look just decoded, so the level asked for next is that of the changed look.
        look.applyChange(bytes);
        (void)look.fullSetLevel(bytes[2] % 8);
        const zq::ItemSlot slot{bytes, true};
        (void)zq::equipmentLookFromSlots(std::span(&slot, 1));
    }
    return 0;
}
