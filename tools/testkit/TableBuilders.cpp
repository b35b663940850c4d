// In-memory game tables and packed item bytes.
#include "tools/testkit/TableBuilders.hpp"

#include <utility>

namespace zq::testkit
{

namespace
{

// Fills game tables entry by entry and packs an item's fields into four bytes. Texts, items and
// skills go through one growing helper: an index past the end leaves default entries in the gap,
// and a negative one lands on entry 0. The setters return the builder, so calls can be chained.
template <typename T> T& grownTo(std::vector<T>& table, int index)
{
    const auto at = static_cast<std::size_t>(index < 0 ? 0 : index);
    if (table.size() <= at)
    {
        table.resize(at + 1);
    }
    return table[at];
}

} // namespace

GameTablesBuilder& GameTablesBuilder::text(int id, std::string value)
{
    grownTo(mData.texts, id) = std::move(value);
    return *this;
}

GameTablesBuilder& GameTablesBuilder::item(int type, ItemDefinition definition)
{
    grownTo(mData.items, type) = std::move(definition);
    return *this;
}

GameTablesBuilder& GameTablesBuilder::skill(int index, SkillDefinition definition)
{
    grownTo(mData.skills, index) = std::move(definition);
    return *this;
}

GameTablesBuilder& GameTablesBuilder::npcName(int type, std::string name)
{
    mData.npcNames[type] = std::move(name);
    return *this;
}

GameTablesBuilder& GameTablesBuilder::optionRule(ItemOptionRule rule)
{
    mData.clientInfo.optionRules.push_back(rule);
    return *this;
}

ItemDefinition itemDefinition(std::string name, std::uint8_t width, std::uint8_t height)
{
    ItemDefinition definition;
    definition.name = std::move(name);
    definition.width = width;
    definition.height = height;
    definition.durability = 20;
    definition.classRequirements = {1, 1, 1, 1};
    return definition;
}

ItemBytes packItem(const PackedItem& item)
{
    // Level 9 with luck and option level 5 gives 0x48 + 0x04 + 0x01 = 0x4D; the option's remaining
    // bit becomes 0x40 in byte 3.
    const auto byte1 = static_cast<std::uint8_t>((item.skill ? 0x80 : 0) | ((item.level & 15) << 3) |
                                                 (item.luck ? 0x04 : 0) | (item.optionLevel & 3));
    // Type 300 is 0x12C: its ninth bit moves down one place to 0x80 here, and byte 0 keeps 0x2C.
    const auto byte3 =
        static_cast<std::uint8_t>(((item.type & 0x100) >> 1) | ((item.optionLevel & 4) << 4) | (item.excellent & 0x3F));
    return {static_cast<std::uint8_t>(item.type & 0xFF), byte1, static_cast<std::uint8_t>(item.durability), byte3};
}

} // namespace zq::testkit
