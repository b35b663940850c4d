// In-memory game tables and packed item bytes for interface and window tests: no files, no decoder.
#pragma once

#include "data/DataTables.hpp"
#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "data/ItemStats.hpp"

#include <cstdint>
#include <string>

namespace zq::testkit
{

/// Owns a GameData filled entry by entry; the tables it hands out view that data and stay valid while the
/// builder lives and is not changed. Setting an entry past the end grows the table with empty entries (empty
/// texts, zero item and skill records), so that tests can leave gaps.
class GameTablesBuilder
{
public:
    GameTablesBuilder& text(int id, std::string value);
    GameTablesBuilder& item(int type, ItemDefinition definition);
    GameTablesBuilder& skill(int index, SkillDefinition definition);
    GameTablesBuilder& npcName(int type, std::string name);
    /// Appends a rule to the client information's item option rules.
    GameTablesBuilder& optionRule(ItemOptionRule rule);

    const GameData& gameData() const { return mData; }
    GameTables tables() const { return makeGameTables(mData); }

private:
    GameData mData;
};

/// An item definition of the given size, drop level 0, durability 20, usable by every class.
ItemDefinition itemDefinition(std::string name, std::uint8_t width, std::uint8_t height);

/// The fields of one packed item; everything but the type defaults to zero.
struct PackedItem
{
    int type = 0; ///< 0..511: group x 32 + index
    int level = 0;
    int durability = 0;  ///< also the quantity of a stack
    int excellent = 0;   ///< the six excellent bits
    int optionLevel = 0; ///< 0..7
    bool luck = false;
    bool skill = false;
};

/// The four bytes as the protocol packs them: byte 0 the type's low 8 bits; byte 1 the skill bit (7), level
/// (bits 3-6), luck (bit 2) and the option level's low two bits; byte 2 the durability; byte 3 the type's
/// ninth bit (7), the option level's third bit (6) and the excellent bits (0-5).
ItemBytes packItem(const PackedItem& item);

/// The bytes that stand for no item.
inline constexpr ItemBytes kNoItemBytes{0xFF, 0x00, 0x00, 0x00};

} // namespace zq::testkit
