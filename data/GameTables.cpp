// Game-table views and their bounded lookups.
#include "data/GameTables.hpp"

#include "data/GameData.hpp"

namespace zq
{

const std::string& GameTables::text(int id) const
{
    // Without a table there is nothing to report against, and the shared empty string is the
    // answer.
    if (texts != nullptr)
    {
        reportMissingText(*texts, id);
    }
    if (texts == nullptr || id < 0 || static_cast<std::size_t>(id) >= texts->size())
    {
        return emptyText();
    }
    return (*texts)[static_cast<std::size_t>(id)];
}

const SkillDefinition* GameTables::skill(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= skillCount)
    {
        return nullptr;
    }
    // The bound above makes this addition valid; a null `skills` with a count of 0 never gets
    // here.
    return skills + index;
}

GameTables makeGameTables(const GameData& data)
{
    GameTables tables;
    tables.items = ItemDefinitions(data.items);
    tables.skills = data.skills.data();
    tables.skillCount = data.skills.size();
    tables.texts = &data.texts;
    tables.gameData = &data;
    // Captures the game data by reference, and each call returns a copy of the name.
    tables.npcName = [&data](int type) { return data.npcName(type); };
    return tables;
}

} // namespace zq
