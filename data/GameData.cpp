// The game's static tables: load order, required and optional files, lookups.
#include "data/GameData.hpp"

#include "core/DataFolder.hpp"
#include "data/TextIds.hpp"
#include "platform/Log.hpp"

#include <bitset>
#include <mutex>
#include <set>
#include <stdexcept>

namespace zq
{

namespace
{

std::string damagedMessage(std::string_view path)
{
    return "Data/" + std::string(path) + " is missing or damaged";
}

std::string unusableKeysMessage(std::string_view path)
{
    return "Data/" + std::string(path) + " holds keys the packet cipher cannot use";
}

// The file and record layout of an optional fixed-record table.
struct OptionalTable
{
    std::string_view path;
    std::size_t count = 0;
    std::size_t recordSize = 0;
    // Null for a table without a checksum, as with the gates.
    const ChecksumParams* check = nullptr;
};

// Reads and parses an optional table; a missing or refused file leaves `member` as it is (empty). The game goes
// on without a refused table, so the log says which file it was and why, or its gaps would pass for data.
template <typename Member, typename Parse>
void loadOptional(const DataFolder& folder, const OptionalTable& table, Member& member, Parse parse)
{
    const auto bytes = folder.read(table.path);
    if (!bytes)
    {
        // Tells a file that is there but unreadable, which is logged, from one that is absent,
        // which is passed over silently.
        if (folder.contains(table.path))
        {
            // The length is passed along with the pointer because a string_view need not end in a
            // zero byte.
            platform::logWarning("Data/%.*s cannot be read; the game goes on without it",
                                 static_cast<int>(table.path.size()), table.path.data());
        }
        return;
    }
    // Only a view: `bytes` has to stay alive until the parser and the problem check below are done
    // with it.
    const std::span<const std::uint8_t> span(*bytes);
    auto parsed = parse(span);
    if (parsed)
    {
        member = std::move(*parsed);
        return;
    }
    // The parser says only that it failed, so the reason is looked for separately. The table's
    // count, record size and checksum are used just for this message and are not handed to the
    // parser.
    std::string why = fixedRecordsProblem(span, table.count, table.recordSize, table.check);
    if (why.empty())
    {
        why = "its records cannot be read";
    }
    platform::logWarning("Data/%.*s is damaged (%s); the game goes on without it", static_cast<int>(table.path.size()),
                         table.path.data(), why.c_str());
}

// Compares whole strings, so "Sp" does not match "Spn". Only A to Z are folded, which keeps the
// result independent of the locale.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
        {
            return false;
        }
    }
    return true;
}

// The ids already reported as missing: every id of the table, and a bounded number of ids outside it (an id
// a server sends could otherwise grow the list without end).
struct MissingTexts
{
    static constexpr std::size_t kOutsideLimit = 64;

    // Held while an id is tested and marked, so two threads cannot both report the same id.
    std::mutex mutex;
    std::bitset<kTextCount> inside;
    std::set<int> outside;
};

MissingTexts& missingTexts()
{
    // Built on first use, which the language makes thread-safe, and then shared by all callers.
    static MissingTexts missing;
    return missing;
}

} // namespace

void reportMissingText(std::span<const std::string> texts, int id)
{
    const bool inside = id >= 0 && static_cast<std::size_t>(id) < texts.size();
    // Without a loaded table every text is absent: nothing worth saying per id.
    if (texts.empty() || (inside && !texts[static_cast<std::size_t>(id)].empty()))
    {
        return;
    }
    MissingTexts& missing = missingTexts();
    {
        // The inner block releases the lock before the warning is written, so a slow log does not
        // hold up other threads.
        const std::lock_guard lock(missing.mutex);
        // Asks whether the id fits the fixed bitset, not the loaded table, whose size may differ
        // from kTextCount.
        if (id >= 0 && static_cast<std::size_t>(id) < missing.inside.size())
        {
            if (missing.inside.test(static_cast<std::size_t>(id)))
            {
                return;
            }
            missing.inside.set(static_cast<std::size_t>(id));
        }
        else if (missing.outside.size() >= MissingTexts::kOutsideLimit || !missing.outside.insert(id).second)
        {
            // Reached when the id was reported before, or when 64 ids outside the bitset are
            // already recorded; from then on no further outside id is logged.
            return;
        }
    }
    platform::logWarning("Game text %d is missing from the text table", id);
}

const std::string& emptyText()
{
    // A function-local static exists by the time of its first use, even if that comes from another
    // file's static initialisation.
    static const std::string empty;
    return empty;
}

// The required files come first, and each failure throws before the later steps run. The optional
// tables follow, and `loaded` is set last, so it is true only when every required file was
// accepted.
GameData::GameData(const DataFolder& folder, std::string_view language)
{
    const auto clientInfoBytes = folder.read("Local/ClientInfo.bmd");
    // An absent file and one the parser refuses both end as an empty optional, so a single test
    // covers them.
    auto info = clientInfoBytes ? parseClientInfo(*clientInfoBytes) : std::nullopt;
    if (!info)
    {
        throw std::runtime_error(damagedMessage("Local/ClientInfo.bmd"));
    }
    // The right size, yet values the login road cannot use: said here, or the player meets them later as a
    // refused connection or an outdated client.
    if (const std::string problem = clientInfoProblem(*info); !problem.empty())
    {
        throw std::runtime_error("Data/Local/ClientInfo.bmd " + problem);
    }
    clientInfo = std::move(*info);

    // Each direction needs the modulus and the xor array plus its own key array; the same mask is
    // used for reading the file and for checking its words.
    constexpr std::uint8_t kEncryptionArrays = kKeyModulus | kKeyEncryption | kKeyXor;
    constexpr std::uint8_t kDecryptionArrays = kKeyModulus | kKeyDecryption | kKeyXor;
    const auto encryptionBytes = folder.read("Enc1.dat");
    const auto decryptionBytes = folder.read("Dec2.dat");
    const auto encryption = encryptionBytes ? readKeyFile(*encryptionBytes, kEncryptionArrays) : std::nullopt;
    const auto decryption = decryptionBytes ? readKeyFile(*decryptionBytes, kDecryptionArrays) : std::nullopt;
    // Both files are read before either is judged, which is why the message names the two
    // together.
    if (!encryption || !decryption)
    {
        throw std::runtime_error("Data/Enc1.dat or Data/Dec2.dat is missing or damaged");
    }
    // Whole files whose words the cipher cannot work with: "damaged" would send the user after a broken copy.
    if (!keyWordsUsable(*encryption, kEncryptionArrays))
    {
        throw std::runtime_error(unusableKeysMessage("Enc1.dat"));
    }
    if (!keyWordsUsable(*decryption, kDecryptionArrays))
    {
        throw std::runtime_error(unusableKeysMessage("Dec2.dat"));
    }
    encryptionKeys = *encryption;
    decryptionKeys = *decryption;

    // The file name is built from the language, so a wrong setting looks just like a lost file;
    // the message therefore points to the setting as well.
    if (!loadTexts(folder, language))
    {
        throw std::runtime_error("Data/Local/Text_" + std::string(language) +
                                 ".bmd is missing or damaged (check Language in Config.ini)");
    }

    loadOptional(folder, {"Local/Filter.bmd", kWordCount, kWordRecordSize, &constants::kFilterChecksum}, filterWords,
                 parseFilter);
    loadOptional(folder, {"Local/FilterName.bmd", kWordCount, kWordRecordSize, &constants::kFilterNameChecksum},
                 filterNames, parseFilterName);
    loadOptional(folder, {"Gate.bmd", kGateCount, kGateRecordSize}, gates, parseGates);
    loadOptional(folder, {"Local/item.bmd", kItemCount, kItemRecordSize, &constants::kItemChecksum}, items, parseItems);
    loadOptional(folder, {"Local/skill.bmd", kSkillCount, kSkillRecordSize, &constants::kSkillChecksum}, skills,
                 parseSkills);
    if (const auto npcBytes = folder.read("Local/NPCName(kor).txt"))
    {
        const std::string_view text(reinterpret_cast<const char*>(npcBytes->data()), npcBytes->size());
        for (auto& entry : parseNpcNames(text))
        {
            // Assignment overwrites, so a type listed twice keeps the later name.
            npcNames[entry.type] = std::move(entry.name);
        }
    }
    loaded = true;
}

std::string copyGameText(std::span<const std::string> texts, int id)
{
    reportMissingText(texts, id);
    if (id < 0 || static_cast<std::size_t>(id) >= texts.size())
    {
        return {};
    }
    // Returns a copy, which stays valid when a language change replaces the table.
    return texts[static_cast<std::size_t>(id)];
}

// The reference points into `texts`, so a successful loadTexts ends its life; a caller that keeps
// a text across a language change needs a copy. Only the shared empty string outlives the table.
const std::string& GameData::text(int id) const
{
    reportMissingText(texts, id);
    if (id < 0 || static_cast<std::size_t>(id) >= texts.size())
    {
        return emptyText();
    }
    return texts[static_cast<std::size_t>(id)];
}

std::string GameData::formatText(int id, std::string_view argument) const
{
    // Works on a copy, so the table keeps its placeholder for the next call.
    std::string result = text(id);
    if (result.size() >= 2)
    {
        // Searched once, so a second placeholder, or one inside the argument, stays as it is: "%s
        // of %s" with "3" becomes "3 of %s". A text without a placeholder comes back unchanged.
        const std::size_t at = result.find("%s");
        if (at != std::string::npos)
        {
            result.replace(at, 2, argument);
        }
    }
    return result;
}

const ItemDefinition* GameData::item(int type) const
{
    // A table that was not loaded has size 0, so every type ends here and gets null.
    if (type < 0 || static_cast<std::size_t>(type) >= items.size())
    {
        return nullptr;
    }
    return &items[static_cast<std::size_t>(type)];
}

const SkillDefinition* GameData::skill(int number) const
{
    if (number < 0 || static_cast<std::size_t>(number) >= skills.size())
    {
        return nullptr;
    }
    return &skills[static_cast<std::size_t>(number)];
}

const std::string& GameData::npcName(int type) const
{
    // The subscript operator would insert an empty name for an unknown type and cannot be used on
    // a const map.
    const auto found = npcNames.find(type);
    return found == npcNames.end() ? emptyText() : found->second;
}

bool GameData::loadTexts(const DataFolder& folder, std::string_view language)
{
    const auto bytes = folder.read("Local/Text_" + std::string(language) + ".bmd");
    if (!bytes)
    {
        return false;
    }
    auto parsed = parseTextTable(*bytes);
    if (!parsed)
    {
        return false;
    }
    // Replaced only after a good parse, so a failed language change leaves the old texts in use.
    // The vector object itself stays where it is, which keeps the pointer held by GameTables
    // valid.
    texts = std::move(*parsed);
    return true;
}

int languageIndex(std::string_view code)
{
    if (equalsIgnoringAsciiCase(code, "Spn"))
    {
        return 1;
    }
    if (equalsIgnoringAsciiCase(code, "Por"))
    {
        return 2;
    }
    // "Eng" needs no test of its own because it shares 0 with every unknown code.
    return 0;
}

// A name from the client information wins; the text table serves maps that are not listed there or
// are listed without a name.
std::string mapName(const GameData& data, int map)
{
    for (const MapInfo& info : data.clientInfo.maps)
    {
        // The client information's names were made UTF-8 when it was read.
        if (static_cast<int>(info.mapNumber) == map && !info.name.empty())
        {
            return info.name;
        }
    }
    if (map < 0)
    {
        return {};
    }
    // Maps 0 to 9 have consecutive text ids, map 10 has its own, 11 to 16 share one, and from 17
    // on the id follows the map number again at another offset. An id the table does not reach
    // gives an empty text.
    if (map <= 9)
    {
        return data.text(kTextFirstMapName + map);
    }
    if (map == 10)
    {
        return data.text(kTextMap10Name);
    }
    if (map <= 16)
    {
        return data.text(kTextMaps11To16Name);
    }
    return data.text(map + kTextLaterMapNameOffset);
}

} // namespace zq
