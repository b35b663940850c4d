// The read-only views of the game data that item windows, tooltips and item names share.
#pragma once

#include "data/DataTables.hpp"
#include "data/ItemDefinitions.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zq
{

class GameData;

/// Item and skill definitions, texts and an NPC-name source; owns nothing but the callable. The texts are
/// reached through their table, not its elements, because a language change replaces the table's contents.
struct GameTables
{
    ItemDefinitions items;
    const SkillDefinition* skills = nullptr;
    std::size_t skillCount = 0;
    const std::vector<std::string>* texts = nullptr; ///< the current text table; null: no texts
    const GameData* gameData = nullptr;
    std::function<std::string(int)> npcName; ///< NPC name of a monster type; may be empty

    /// Text `id`, or the shared empty string when the id is outside the table; an empty answer is reported
    /// (reportMissingText).
    const std::string& text(int id) const;
    /// Skill `index`, or null when the index is outside the table.
    const SkillDefinition* skill(int index) const;
};

/// The views of a loaded game data (which must outlive them), with its NPC names as the name source. They
/// stay valid across a language change and read the texts of the new language.
GameTables makeGameTables(const GameData& data);

} // namespace zq
