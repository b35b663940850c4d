// Random item bytes decoded against fixture definitions, with random options, texts and heroes, through both
// tooltip builders: no crash, no read outside a table, and the hiding pass holds.
#include "core/BinaryReader.hpp"
#include "data/GameData.hpp"
#include "windows/ItemTooltip.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void trapUnless(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// Templates with no, one and two placeholders, an escaped percent sign and a lone one at the end
// of the piece.
const char* const kTextPieces[] = {"", "%s", "%d", "%%", "%", "a%sb%s", "x"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zq::BinaryReader reader(data, size);
    zq::GameData game;
    // The count varies from 0 to 1199, so that builders also ask for texts beyond the end of the
    // table.
    const std::size_t textCount = reader.readU16() % 1200;
    for (std::size_t i = 0; i < textCount; ++i)
    {
        // The number keeps each text non-empty even where the piece is empty.
        game.texts.push_back(kTextPieces[(i * 7 + size) % std::size(kTextPieces)] + std::to_string(i));
    }
    // Types go up to 511, so the table may be too short for some of them, empty, or slightly
    // longer than needed.
    game.items.resize(reader.readU16() % 520);
    // The empty test also protects the remainder below from a division by zero.
    for (int i = 0; i < 8 && !game.items.empty(); ++i)
    {
        zq::ItemDefinition& d = game.items[reader.readU16() % game.items.size()];
        d.name = std::string(reader.readU8() % 4, 'n');
        d.flag = reader.readU8() % 2 != 0;
        for (auto& stat : d.stats)
        {
            stat = reader.readU8();
        }
        d.durability = reader.readU8();
        d.magicDurability = reader.readU8();
        d.classRequirements = {reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
        d.extraBytes = {reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
    }
    game.skills.resize(reader.readU8());
    game.clientInfo.customWings = {
        {reader.readU16(), reader.readU32(), reader.readU32(), reader.readU32(), reader.readU32(), reader.readU32()}};
    game.npcNames[reader.readU8()] = "npc";
    // Made only after the vectors have their final size, as growing one later could move its
    // elements.
    const zq::GameTables tables = zq::makeGameTables(game);
    const zq::HeroProfile hero{
        static_cast<std::int8_t>(reader.readU8()),   static_cast<std::int8_t>(reader.readU8()),
        static_cast<std::int32_t>(reader.readU32()), static_cast<std::int32_t>(reader.readU32()),
        static_cast<std::int32_t>(reader.readU32()), static_cast<std::int32_t>(reader.readU32())};

    while (reader.remaining() >= 6)
    {
        const zq::ItemBytes bytes{reader.readU8(), reader.readU8(), reader.readU8(), reader.readU8()};
        const int optionCount = reader.readU8() % 10;
        const int type = zq::itemTypeOf(bytes);
        const zq::ItemDefinition* definition = tables.items.find(type);
        zq::ItemStats item;
        // An item without a definition keeps its default values. Its type is either the one from
        // the bytes, which the table lacks, or -1.
        if (definition)
        {
            item = zq::decodeItem(bytes, *definition, &game.clientInfo);
        }
        else
        {
            item.type = reader.readU8() % 2 == 0 ? type : -1;
        }
        for (int i = 0; i < optionCount; ++i)
        {
            // These come on top of the options that were decoded, so the builder gets more than
            // the 9 the decoder itself may give.
            item.options.push_back({reader.readU8(), static_cast<std::int8_t>(reader.readU8())});
        }
        const zq::TooltipPrice price{reader.readU32(), (bytes[2] & 1) != 0, (bytes[2] & 2) != 0};
        const auto lines = zq::itemTooltip(item, tables, hero, price);
        // No definition must give no lines, and a known item must give at least one.
        trapUnless(lines.empty() == (definition == nullptr));
        bool hiding = false;
        for (const zq::TooltipLine& line : lines)
        {
            // The first empty text starts the hiding, and it never ends again: that line and all
            // later ones must be hidden, and none before it. Texts "a", "", "b" must come out as
            // shown, hidden, hidden.
            hiding = hiding || line.text.empty();
            trapUnless(line.hidden == hiding);
            // Only a spacer may carry countsWhole.
            trapUnless(!line.countsWhole || line.spacer);
        }
        // The repair tooltip has no hiding pass, so every line it returns must be shown.
        for (const zq::TooltipLine& line : zq::repairTooltip(item, tables, price.amount))
        {
            trapUnless(!line.hidden);
        }
    }
    return 0;
}
