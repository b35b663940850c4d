// The fixed-record tables of the game data and the NPC-name tokenizer.
#include "data/DataTables.hpp"

#include "core/BinaryReader.hpp"
#include "core/DataScrambling.hpp"
#include "core/Text.hpp"

#include <limits>

namespace zq
{

namespace
{

using Records = std::vector<std::vector<std::uint8_t>>;

// The whole record is handed over as one text field. parseWordList relies on the result being
// empty to find the end of its list.
std::string recordText(std::span<const std::uint8_t> record)
{
    BinaryReader reader(record);
    return codePageToUtf8(reader.readStringView(record.size()));
}

// Compares against a fixed set, so the result depends neither on the locale nor on the sign of
// char; std::isspace is undefined for negative values, which bytes above 127 can have.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Tokens of the NPC-name file: white space separates, "//" starts a comment to the line's end, a double
// quote starts a token that runs to the next double quote.
std::vector<std::string_view> npcTokens(std::string_view text)
{
    // The tokens are views into `text`, so they may be used only while the caller's buffer lives.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (isSpace(text[i]))
        {
            ++i;
            continue;
        }
        // Tested only where a token would start: in `abc//def` the slashes stay part of the token,
        // and inside quotes they are plain text.
        if (text.substr(i, 2) == "//")
        {
            const std::size_t end = text.find('\n', i);
            if (end == std::string_view::npos)
            {
                break;
            }
            i = end + 1;
            continue;
        }
        if (text[i] == '"')
        {
            const std::size_t start = i + 1;
            const std::size_t end = text.find('"', start);
            if (end == std::string_view::npos)
            {
                // Without a closing quote, the rest of the text becomes the last token.
                tokens.push_back(text.substr(start));
                break;
            }
            // An empty pair of quotes still gives a token, which keeps the grouping in threes of
            // parseNpcNames aligned.
            tokens.push_back(text.substr(start, end - start));
            i = end + 1;
            continue;
        }
        const std::size_t start = i;
        // Stopping at a quote splits `12"Name"` into `12` and `Name`. The first character here is
        // neither space nor quote, so the outer loop moves on each time.
        while (i < text.size() && !isSpace(text[i]) && text[i] != '"')
        {
            ++i;
        }
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Takes an optional minus and the digits after it and ignores what follows, so "12abc" gives 12.
// No digits, a leading plus or a value outside 32 bits gives 0.
int parseType(std::string_view token)
{
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative)
    {
        ++i;
    }
    std::int64_t value = 0;
    bool anyDigit = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
    {
        anyDigit = true;
        value = value * 10 + (token[i] - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing on long input. The extra
        // 1 lets 2147483648 through, because with a minus sign it is the smallest valid value.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
        {
            return 0;
        }
    }
    if (!anyDigit)
    {
        return 0;
    }
    value = negative ? -value : value;
    // Now that the sign is applied, 2147483648 is refused while -2147483648 passes.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    {
        return 0;
    }
    return static_cast<int>(value);
}

} // namespace

bool fixedRecordsAccepted(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t recordSize,
                          const ChecksumParams* check)
{
    // Dividing instead of multiplying avoids overflow with a large count. For 100 gates of 9
    // bytes, 899 bytes give 899 / 9 = 99, so the table is refused.
    if (recordSize != 0 && count > bytes.size() / recordSize)
    {
        return false;
    }
    // After the test above, this product cannot overflow and the subtraction below cannot wrap.
    const std::size_t body = count * recordSize;
    if (bytes.size() - body < (check ? 4u : 0u))
    {
        return false;
    }
    if (check)
    {
        BinaryReader stored(bytes.subspan(body, 4));
        // The checksum covers the records as stored, so it must be computed before any
        // unscrambling.
        if (dataChecksum(bytes.first(body), check->seed, check->key, check->mode) != stored.readU32())
        {
            return false;
        }
    }
    return true;
}

std::string fixedRecordsProblem(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t recordSize,
                                const ChecksumParams* check)
{
    // Asks the same test the readers use, so the message and their verdict cannot disagree.
    if (fixedRecordsAccepted(bytes, count, recordSize, check))
    {
        return {};
    }
    const std::size_t needed = count * recordSize + (check ? 4u : 0u);
    if (bytes.size() < needed)
    {
        return "it is " + std::to_string(bytes.size()) + " bytes long, the table needs " + std::to_string(needed);
    }
    // The length suffices, so only the checksum can have caused the refusal.
    return "its checksum does not match its records";
}

std::optional<Records> readFixedRecords(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t recordSize,
                                        const ChecksumParams* check)
{
    if (!fixedRecordsAccepted(bytes, count, recordSize, check))
    {
        return std::nullopt;
    }
    Records records(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto source = bytes.subspan(i * recordSize, recordSize);
        records[i].assign(source.begin(), source.end());
        // One call per record, as in forEachFixedRecord, so both ways give the same plain bytes.
        descrambleXor3(records[i]);
    }
    return records;
}

std::optional<std::vector<std::string>> parseTextTable(std::span<const std::uint8_t> bytes)
{
    // Needed before the loop, which would quietly stop early on short input; passing this test
    // guarantees all kTextCount entries.
    if (!fixedRecordsAccepted(bytes, kTextCount, kTextRecordSize, nullptr))
    {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(kTextCount);
    const auto read = [&](std::span<const std::uint8_t> record)
    {
        texts.push_back(recordText(record));
        // Going on after an empty text keeps each text at its record's index.
        return true;
    };
    forEachFixedRecord<kTextRecordSize>(bytes, kTextCount, read);
    return texts;
}

std::optional<std::vector<std::string>> parseWordList(std::span<const std::uint8_t> bytes, const ChecksumParams& check)
{
    if (!fixedRecordsAccepted(bytes, kWordCount, kWordRecordSize, &check))
    {
        return std::nullopt;
    }
    std::vector<std::string> words;
    // The first empty record ends the list; the records after it are not unscrambled.
    const auto read = [&](std::span<const std::uint8_t> record)
    {
        std::string word = recordText(record);
        if (word.empty())
        {
            return false;
        }
        words.push_back(std::move(word));
        return true;
    };
    forEachFixedRecord<kWordRecordSize>(bytes, kWordCount, read);
    // If the first record is already empty, the result is an empty list, not nullopt, which is
    // kept for refused bytes.
    return words;
}

std::optional<std::vector<std::string>> parseFilter(std::span<const std::uint8_t> bytes)
{
    return parseWordList(bytes, constants::kFilterChecksum);
}

std::optional<std::vector<std::string>> parseFilterName(std::span<const std::uint8_t> bytes)
{
    return parseWordList(bytes, constants::kFilterNameChecksum);
}

std::optional<std::vector<GateDefinition>> parseGates(std::span<const std::uint8_t> bytes)
{
    if (!fixedRecordsAccepted(bytes, kGateCount, kGateRecordSize, nullptr))
    {
        return std::nullopt;
    }
    std::vector<GateDefinition> gates;
    gates.reserve(kGateCount);
    const auto read = [&](std::span<const std::uint8_t> record)
    {
        BinaryReader r(record);
        GateDefinition gate;
        // The reads follow the stored order; nine single bytes fill the 9-byte record, so swapping
        // two lines would swap their fields.
        gate.kind = r.readU8();
        gate.map = r.readU8();
        gate.x1 = r.readU8();
        gate.y1 = r.readU8();
        gate.x2 = r.readU8();
        gate.y2 = r.readU8();
        gate.target = r.readU8();
        gate.spareByte = r.readU8();
        gate.minLevel = r.readU8();
        gates.push_back(gate);
        return true;
    };
    forEachFixedRecord<kGateRecordSize>(bytes, kGateCount, read);
    return gates;
}

std::optional<std::vector<ItemDefinition>> parseItems(std::span<const std::uint8_t> bytes)
{
    if (!fixedRecordsAccepted(bytes, kItemCount, kItemRecordSize, &constants::kItemChecksum))
    {
        return std::nullopt;
    }
    std::vector<ItemDefinition> items;
    items.reserve(kItemCount);
    const auto read = [&](std::span<const std::uint8_t> record)
    {
        BinaryReader r(record);
        // Every record gets an entry, even one without a name, because the position is the item
        // type: group 4, index 3 is entry 4 x 32 + 3 = 131.
        ItemDefinition& item = items.emplace_back();
        item.name = codePageToUtf8(r.readStringView(30));
        item.flag = r.readU8() != 0;
        item.dropLevel = r.readU8();
        item.width = r.readU8();
        item.height = r.readU8();
        for (auto& stat : item.stats)
        {
            stat = r.readU8();
        }
        item.durability = r.readU8();
        item.magicDurability = r.readU8();
        item.spareByte = r.readU8();
        item.strengthRequirement = r.readU16();
        item.dexterityRequirement = r.readU16();
        item.energyRequirement = r.readU8();
        item.levelRequirement = r.readU8();
        item.value = r.readU8();
        // Steps over the unread byte 51 so that `money` is read at 52.
        r.skip(1);
        item.money = r.readU32();
        for (auto& b : item.classRequirements)
        {
            b = r.readU8();
        }
        for (auto& b : item.extraBytes)
        {
            b = r.readU8();
        }
        return true;
    };
    forEachFixedRecord<kItemRecordSize>(bytes, kItemCount, read);
    return items;
}

std::optional<std::vector<SkillDefinition>> parseSkills(std::span<const std::uint8_t> bytes)
{
    if (!fixedRecordsAccepted(bytes, kSkillCount, kSkillRecordSize, &constants::kSkillChecksum))
    {
        return std::nullopt;
    }
    std::vector<SkillDefinition> skills;
    skills.reserve(kSkillCount);
    const auto read = [&](std::span<const std::uint8_t> record)
    {
        BinaryReader r(record);
        // Appended for every record, since the position is the skill number. The field sizes below
        // add up to 32 + 1 + 1 + 2 + 2 + 1 + 1 = 40 bytes.
        SkillDefinition& skill = skills.emplace_back();
        skill.name = codePageToUtf8(r.readStringView(32));
        skill.spareByte1 = r.readU8();
        skill.damage = r.readU8();
        skill.manaCost = r.readU16();
        skill.agCost = r.readU16();
        skill.range = r.readU8();
        skill.spareByte2 = r.readU8();
        return true;
    };
    forEachFixedRecord<kSkillRecordSize>(bytes, kSkillCount, read);
    return skills;
}

std::vector<NpcName> parseNpcNames(std::string_view text)
{
    const auto tokens = npcTokens(text);
    std::vector<NpcName> names;
    // An incomplete triple at the end is dropped: seven tokens give two entries at most.
    for (std::size_t i = 0; i + 3 <= tokens.size(); i += 3)
    {
        // Only the first token of a triple is tested, so a name "end" does not stop the list. A
        // lone "end" after the last triple never gets here, as the loop condition has already
        // ended the loop.
        if (tokens[i] == "end")
        {
            break;
        }
        // A type that is not a number becomes 0 and its entry is kept. The middle token is
        // skipped, and the name is converted into its own string, so the result does not depend on
        // `text`.
        names.push_back({parseType(tokens[i]), codePageToUtf8(tokens[i + 2])});
    }
    return names;
}

} // namespace zq
