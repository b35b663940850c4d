// The game's static tables, loaded once from the Data folder; lookups never throw.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/SimpleModulusKeys.hpp"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq
{

class DataFolder;

/// An entry of the talkable NPC list: flag 0 lets the type be talked to.
struct TalkableNpc
{
    int type = 0;
    int flag = 0;
};

/// The client information, both cipher key sets, the language's texts, the word filters, gates, items,
/// skills and NPC names. Read-only after loading except `texts`, which a language change replaces.
class GameData
{
public:
    /// The empty game data: everything empty or zero, `loaded` false; lookups answer empty or null.
    GameData() = default;

    /// Loads everything. Throws std::runtime_error with the "Data/... is missing or damaged" message of the
    /// first required file (client information, key files, text table, checked in that order) that is
    /// missing or damaged. The other tables are optional: missing, they stay empty silently; present but damaged
    /// or unreadable, they stay empty and the log names the file and why.
    GameData(const DataFolder& folder, std::string_view language);

    /// Text `id`, or the shared empty string (callers may keep the reference); an empty answer is reported
    /// (reportMissingText).
    const std::string& text(int id) const;
    /// A copy of text `id` whose first "%s" is replaced by `argument`.
    std::string formatText(int id, std::string_view argument) const;
    /// Item definition of an item type (group x 32 + index), or null.
    const ItemDefinition* item(int type) const;
    /// Skill definition of a skill number, or null.
    const SkillDefinition* skill(int number) const;
    /// The NPC name of a character type in UTF-8 (converted from the code page at load), or the shared empty string.
    const std::string& npcName(int type) const;
    /// Reads "Local/Text_" + language + ".bmd"; on success replaces `texts` and returns true, otherwise
    /// leaves them and returns false.
    bool loadTexts(const DataFolder& folder, std::string_view language);

    ClientInfo clientInfo;
    SimpleModulusKeys encryptionKeys;
    SimpleModulusKeys decryptionKeys;
    std::vector<std::string> texts;
    std::vector<std::string> filterWords;
    std::vector<std::string> filterNames;
    std::vector<GateDefinition> gates;
    std::vector<ItemDefinition> items;
    std::vector<SkillDefinition> skills;
    std::unordered_map<int, std::string> npcNames;
    /// NPC types that may be talked to although they are 229 or lower (flag 0); empty until a reader fills it.
    std::vector<TalkableNpc> talkableNpcs;
    bool loaded = false;
};

/// The index the session sends for a language code: "Eng" 0, "Spn" 1, "Por" 2 (ASCII case ignored, whole
/// code compared); anything else 0.
int languageIndex(std::string_view code);

/// The one empty string that absent lookups refer to; it lives as long as the program.
const std::string& emptyText();

/// A copy of text `id` of the game's text table, or an empty text when the id is negative or past the table's
/// end (reported as reportMissingText does).
std::string copyGameText(std::span<const std::string> texts, int id);

/// Logs "Game text N is missing from the text table" the first time an id is asked for that the game's text
/// table leaves empty or does not reach; nothing when the table itself is empty (none was loaded). Every text
/// lookup of the game calls it, so a Data folder's gaps show once each.
void reportMissingText(std::span<const std::string> texts, int id);

} // namespace zq
