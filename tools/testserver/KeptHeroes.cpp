// The heroes the demo servers keep across a restart, and their file.
#include "tools/testserver/KeptHeroes.hpp"

#include "platform/SaveFile.hpp"
#include "tools/testserver/HexText.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace zq::testserver
{

namespace fs = std::filesystem;

namespace
{

// Slots 0 to 11 are the equipment and 12 to 75 the bag; the last bag cell, row 7 and column 7, is
// 12 + 7 x 8 + 7 = 75.
constexpr int kHeroSlots = 76;
// The "vaultitem" form in kLineForms spells the last slot out as 119, so that text has to change
// whenever this product does.
constexpr int kVaultSlots = rules::kBoxColumns * rules::kVaultRows;
// Four digits reach 9999 at most, which fits the 16 bits the PIN is kept in.
constexpr std::size_t kPinDigits = 4;
// Two bits a quest, four quests a byte.
constexpr std::uint32_t kQuests = 4 * kQuestStateBytes;
// The bound for a field that may take any 32-bit value. It also limits the numbers that are read
// as text first, the vault's money and the ticket's round.
constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();

// Writes two upper-case digits a byte with no separator, so {0x0A, 0xFF} becomes "0AFF". readHex
// takes the same form back.
template <std::size_t N> std::string hexOf(const std::array<std::uint8_t, N>& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        text += hex2(byte);
    }
    return text;
}

// The whole text is checked before the first byte is written, so a false answer leaves `bytes` as
// it was. Digits of either case are taken.
template <std::size_t N> bool readHex(const std::string& text, std::array<std::uint8_t, N>& bytes)
{
    // The exact length keeps every two-character piece below complete, and the digit test keeps
    // std::stoul from throwing on a piece or taking a sign or a space in it. The lambda takes
    // unsigned char because std::isxdigit is undefined for negative values.
    if (text.size() != 2 * N ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
    {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i)
    {
        // For "0AFF", i = 1 takes the two characters from offset 2, "FF", and stores 255.
        bytes[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    }
    return true;
}

// Reads the line's numbers into the fields, each no larger than its bound; false when the line has fewer, more or
// larger ones.
bool readNumbers(std::istringstream& fields, std::initializer_list<std::pair<std::uint32_t*, std::uint32_t>> into)
{
    // Fields are written as they are read, so those before a bad one have changed already when
    // this returns false; the caller must then give the block up.
    for (const auto& [value, largest] : into)
    {
        // The wide type keeps "-1" out: it wraps to the type's largest value, above every bound,
        // while a 32-bit read would make it 4294967295, which kAny lets through.
        unsigned long long read = 0;
        if (!(fields >> read) || read > largest)
        {
            return false;
        }
        *value = static_cast<std::uint32_t>(read);
    }
    std::string rest;
    // One more word on the line makes it bad, while blanks at its end do not.
    return !(fields >> rest);
}

// An item line: its slot below `slots` and its four bytes.
bool readItem(std::istringstream& fields, int slots, std::map<int, ItemCode>& into)
{
    std::uint32_t slot = 0;
    std::string bytes;
    ItemCode item{};
    // A slot written as "-1" wraps to 4294967295 and fails the bound. The slot must also be new to
    // the map, so that a second line for it is reported and does not replace the first item.
    if (!(fields >> slot >> bytes) || slot >= static_cast<std::uint32_t>(slots) || !readHex(bytes, item) ||
        into.count(static_cast<int>(slot)) != 0)
    {
        return false;
    }
    std::string rest;
    into[static_cast<int>(slot)] = item;
    // The item is in the map by now even if extra text makes the line bad. That does no harm
    // because readHeroes throws on false and drops everything it read.
    return !(fields >> rest);
}

// Run this before std::stoul or std::stoull: it refuses the empty text, signs and blanks. It does
// not limit the length, so callers check that too before they convert.
bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The lines of a hero's block, each with its form as a message shows it: a hero needs every line but the item,
// vault item, quest and kill lines, so that a bad one of those it needs is mended, never deleted.
struct LineForm
{
    // The first word of the line, by which lineForm finds the entry.
    std::string_view word;
    std::string_view form;
    // Whether a block without this line is refused. readHeroes builds its set of required lines
    // from this flag.
    bool needed;
};
// The order here is the order in which messages list missing lines. A new kind of line needs an
// entry here, a branch in readHeroes, its output in heroesText and its word in the hint that
// notAHeroLine gives for unknown lines.
constexpr std::array<LineForm, 12> kLineForms{{
    {"hero", "\"hero NAME\" (a name of 1 to 10 characters)", true},
    {"values",
     "\"values LEVEL POINTS EXPERIENCE NEXT STRENGTH DEXTERITY VITALITY ENERGY LIFE MANA AG\" (eleven whole numbers, "
     "the level 1 or more)",
     true},
    {"place", "\"place MAP X Y DIRECTION\" (the map and the cell 0 to 255, the direction 0 to 7)", true},
    {"money", "\"money NUMBER\"", true},
    {"options", "\"options BYTES\" (15 bytes as 30 hexadecimal digits)", true},
    {"item", "\"item SLOT BYTES\" (a slot 0 to 75 that no other item line names, 4 bytes as 8 hexadecimal digits)",
     false},
    {"vault",
     "\"vault MONEY PIN NUMBER\" (PIN and NUMBER both - for a vault without a lock, else a PIN of up to 4 digits and a "
     "NUMBER of 7)",
     true},
    {"vaultitem",
     "\"vaultitem SLOT BYTES\" (a slot 0 to 119 that no other vault item line names, 4 bytes as 8 hexadecimal "
     "digits)",
     false},
    {"quests", "\"quests BYTES\" (50 bytes as 100 hexadecimal digits)", false},
    {"kills", "\"kills QUEST COUNT\" (a quest 0 to 199 that no other kill line names)", false},
    {"ticket", "\"ticket ROUND BYTES\" (the event's round a whole number, 4 bytes as 8 hexadecimal digits)", false},
    {"end", "\"end\"", true},
}};

// The pointer goes into the constant table, so it stays valid; it is null for a word that begins
// no hero line.
const LineForm* lineForm(const std::string& word)
{
    const auto found =
        std::find_if(kLineForms.begin(), kLineForms.end(), [&](const LineForm& f) { return f.word == word; });
    return found != kLineForms.end() ? &*found : nullptr;
}

} // namespace

// Goes by the character list and not by the world's heroes: the result has the list's order, a
// character that never entered is skipped, and a hero whose character is not listed is not kept.
std::vector<KeptHero> keptHeroes(GameWorld& world, const std::vector<RoadCharacter>& characters)
{
    std::vector<KeptHero> kept;
    for (const RoadCharacter& c : characters)
    {
        const HeroState* hero = world.hero(c.name);
        if (hero == nullptr)
        {
            continue;
        }
        // Class, appearance and skills are not copied. restoreHeroes gets a hero from heroFor,
        // which makes it from the character, and overwrites just the fields kept here.
        KeptHero k;
        k.name = hero->name;
        k.values = hero->values;
        // A dead hero is kept where it comes back to life.
        k.map = hero->dead ? rules::kTownMap : hero->map;
        k.cell = hero->dead ? Cell{rules::kTownX, rules::kTownY} : hero->cell;
        k.direction = hero->dead ? rules::kTownDirection : hero->direction;
        k.money = hero->money;
        k.items = hero->items;
        k.optionBlock = hero->optionBlock;
        const HeroDealings& dealings = dealingsOf(world, *hero);
        k.vault = dealings.vault;
        k.questStates = dealings.questStates;
        k.kills = dealings.kills;
        k.eventTicket = dealings.eventTicket;
        // A round means nothing without its ticket, so it is dropped when there is none. A ticket
        // without a round is copied, but heroesText writes the pair only when both are there.
        k.eventRound = dealings.eventTicket ? dealings.eventRound : std::nullopt;
        kept.push_back(std::move(k));
    }
    return kept;
}

// The counterpart of keptHeroes. A kept hero whose character is not in the list is passed over
// without an error.
void restoreHeroes(GameWorld& world, const std::vector<RoadCharacter>& characters, const std::vector<KeptHero>& heroes)
{
    for (const KeptHero& k : heroes)
    {
        const auto character = std::find_if(characters.begin(), characters.end(),
                                            [&](const RoadCharacter& c) { return c.name == k.name; });
        if (character == characters.end())
        {
            continue;
        }
        // The hero is the one the world holds or a fresh one at its class's start; the assignments
        // below then replace that start with the kept state.
        HeroState& hero = world.heroFor(*character);
        hero.values = k.values;
        // The text form carries only the largest life, mana and AG, so a hero read from the file
        // has no current ones. Each is filled to its maximum, which must come after the values are
        // copied.
        hero.values.life = hero.values.maxLife;
        hero.values.mana = hero.values.maxMana;
        hero.values.ag = hero.values.maxAg;
        hero.map = k.map;
        hero.cell = k.cell;
        hero.direction = k.direction;
        hero.money = k.money;
        hero.items = k.items;
        hero.optionBlock = k.optionBlock;
        HeroDealings& dealings = dealingsOf(world, hero);
        dealings.vault = k.vault;
        dealings.questStates = k.questStates;
        dealings.kills = k.kills;
        dealings.eventTicket = k.eventTicket;
        dealings.eventRound = k.eventRound;
    }
}

void forgetHeroes(GameWorld& world, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Both maps are keyed by name and must be cleared together, or a new character of that
        // name would find the old vault and quests. A WorldPlayer holds its hero by plain pointer,
        // so the hero's player must have left the world first. Names not in the maps are ignored.
        world.heroes.erase(name);
        world.npcs.dealings.erase(name);
    }
}

// Writes one block a hero, from "hero" to "end", in the form readHeroes takes. No heroes give an
// empty text, which writeHeroes treats as having no file to keep.
std::string heroesText(const std::vector<KeptHero>& heroes)
{
    std::ostringstream out;
    for (const KeptHero& k : heroes)
    {
        const HeroValues& v = k.values;
        out << "hero " << k.name << '\n';
        // The eleven numbers stand in the order in which readHeroes reads them; a change on one
        // side alone would put values into the wrong fields without an error wherever the bounds
        // allow it.
        out << "values " << v.level << ' ' << v.freePoints << ' ' << v.experience << ' ' << v.nextExperience;
        for (const std::uint32_t stat : v.stats)
        {
            out << ' ' << stat;
        }
        out << ' ' << v.maxLife << ' ' << v.maxMana << ' ' << v.maxAg << '\n';
        // The 8-bit map and direction are widened because a stream would write them as characters,
        // not as numbers.
        out << "place " << unsigned{k.map} << ' ' << k.cell.x << ' ' << k.cell.y << ' ' << unsigned{k.direction}
            << '\n';
        out << "money " << k.money << '\n';
        out << "options " << hexOf(k.optionBlock) << '\n';
        for (const auto& [slot, item] : k.items)
        {
            out << "item " << slot << ' ' << hexOf(item) << '\n';
        }
        // A "-" holds the place of an absent PIN or lock number, since the reader splits the line
        // at blanks: no lock and 500 money give "vault 500 - -". A PIN loses its leading zeros
        // here, 0042 becoming 42, which is why the reader takes fewer than four digits.
        out << "vault " << k.vault.money << ' ' << (k.vault.pin ? std::to_string(*k.vault.pin) : "-") << ' '
            << (k.vault.lockNumber.empty() ? "-" : k.vault.lockNumber) << '\n';
        for (const auto& [slot, item] : k.vault.items)
        {
            out << "vaultitem " << slot << ' ' << hexOf(item) << '\n';
        }
        out << "quests " << hexOf(k.questStates) << '\n';
        for (const auto& [quest, count] : k.kills)
        {
            out << "kills " << quest << ' ' << count << '\n';
        }
        if (k.eventTicket && k.eventRound)
        {
            out << "ticket " << *k.eventRound << ' ' << hexOf(*k.eventTicket) << '\n';
        }
        out << "end\n";
    }
    return out.str();
}

// Returns the heroes of the whole file or throws std::runtime_error at the first bad line, so no
// caller gets a part of them. The messages are built by the lambdas below, which share the open
// block's state and the current line number.
std::vector<KeptHero> readHeroes(const fs::path& file)
{
    std::vector<KeptHero> heroes;
    std::ifstream in(file);
    if (!in)
    {
        // A file that cannot be opened counts as no heroes kept; one that opens but names no hero
        // is refused at the end.
        return heroes;
    }
    // All lines are read before any is checked, because notAHeroLine looks ahead to see whether
    // the open block still gets its "end".
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    // The lines every hero's block has once, besides its items; and those it has at most once (a file of a server
    // that kept no quests has none).
    std::set<std::string> required;
    for (const LineForm& form : kLineForms)
    {
        // "hero" and "end" open and close a block and have branches of their own. That leaves
        // values, place, money, options and vault as required.
        if (form.needed && form.word != "hero" && form.word != "end")
        {
            required.emplace(form.word);
        }
    }
    const std::set<std::string> once{"quests", "ticket"};
    std::optional<KeptHero> current;
    int opened = 0; // the line of the open block's "hero"
    // Each hero's name with the line of its "hero", kept through the whole file to find a second
    // block of that name, whereas `seen` is emptied for each block.
    std::map<std::string, int> listed;
    std::map<std::string, int> seen; // the open block's lines of `required` and `once`, by word, with their line
    // Counts from 1 as editors do, so the current line is lines[number - 1] and lines.begin() +
    // number is the one after it.
    int number = 0;
    const auto firstWord = [](const std::string& text)
    {
        std::istringstream fields(text);
        std::string word;
        fields >> word;
        return word;
    };
    // The required lines the open block lacks, in the file's order.
    const auto missing = [&]
    {
        std::vector<std::string> words;
        // Goes through the table and not through `required`, since the set would give the words in
        // alphabetical order.
        for (const LineForm& form : kLineForms)
        {
            const std::string word(form.word);
            if (required.count(word) != 0 && seen.count(word) == 0)
            {
                words.push_back(word);
            }
        }
        return words;
    };
    // What the block lacks, as "its "vault" line" or "its "money", "vault" lines".
    const auto lacks = [](const std::vector<std::string>& words)
    {
        std::string names;
        for (std::size_t i = 0; i < words.size(); ++i)
        {
            names += (i == 0 ? "\"" : ", \"") + words[i] + "\"";
        }
        return "its " + names + (words.size() == 1 ? " line" : " lines");
    };
    // The lines to add, each in its form.
    const auto linesOf = [](const std::vector<std::string>& words)
    {
        std::string text = words.size() == 1 ? "a line " : "the lines ";
        for (std::size_t i = 0; i < words.size(); ++i)
        {
            // Three words read "the lines A, B and C". The pointer from lineForm is used
            // unchecked, so every word must be in the table; those from missing() are, and so is
            // the "end" that withEnd adds.
            text += std::string(i == 0                  ? ""
                                : i + 1 == words.size() ? " and "
                                                        : ", ") +
                    std::string(lineForm(words[i])->form);
        }
        return text;
    };
    // Each message names the line and the cheapest way out first; moving the file aside, the other way out, keeps the
    // installed game and the characters but loses what every hero had, and says so.
    const auto fail = [&](int line, const std::string& what, const std::string& mend)
    {
        // This never returns, and neither does notAHeroLine, which ends in it. The code after
        // their calls relies on that, for example when it uses `*current`.
        const std::string name = file.string();
        throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what + " (" + mend + "; or move " + name +
                                 " aside (mv " + name + " " + name +
                                 ".bad), which loses every hero's bag, money, vault and quests: each starts afresh at "
                                 "its character's level, while the characters and the installed game stay)");
    };
    const auto withEnd = [](std::vector<std::string> words)
    {
        words.push_back("end");
        return words;
    };
    // The mends of a block that lacks lines: add them, or give that one hero up.
    const auto addOrDelete = [&](const std::vector<std::string>& lacking, const std::string& where)
    {
        return "add " + linesOf(lacking) + " " + where + " to keep every hero as it is, or delete lines " +
               std::to_string(opened) + " to " + std::to_string(number) + ", and hero " + current->name +
               " alone starts afresh";
    };
    // A bad line: a line the hero needs is mended to its form (deleting it would leave the hero without it), one
    // it may lack is mended or deleted, a line of no form is deleted, and a second line of a kind the hero has once
    // is deleted, or the first.
    const auto notAHeroLine = [&]
    {
        const std::string word = firstWord(lines[static_cast<std::size_t>(number - 1)]);
        // Outside a block only "hero" makes sense, so any other word there counts as having no
        // form and the advice is to delete the line.
        const LineForm* form = current || word == "hero" ? lineForm(word) : nullptr;
        const std::string line = std::to_string(number);
        std::string mend;
        if (const auto first = seen.find(word); current && first != seen.end() && first->second != number)
        {
            mend = "delete it or line " + std::to_string(first->second) + ", the hero's first \"" + word +
                   "\" line, to keep every hero as it is";
        }
        else if (form == nullptr)
        {
            mend = "delete line " + line + " to keep the rest of the heroes as they are" +
                   (current ? " (a hero's lines begin with hero, values, place, money, options, item, vault, "
                              "vaultitem, quests, kills, ticket or end)"
                            : "");
        }
        else if (form->needed)
        {
            mend = "mend line " + line + " to the form " + std::string(form->form) + " to keep every hero as it is";
        }
        else
        {
            mend = "mend line " + line + " to the form " + std::string(form->form) +
                   ", or delete it, to keep the rest of the heroes as they are";
        }
        // Deleting the last line of a block that has no "end" after it would leave the block open.
        const auto next = std::find_if(lines.begin() + number, lines.end(),
                                       [&](const std::string& following)
                                       {
                                           // The search stops at "hero" too, since an "end" beyond
                                           // it closes the next block and not this one.
                                           const std::string kind = firstWord(following);
                                           return kind == "end" || kind == "hero";
                                       });
        // Reaching "hero" or the file's end first means the block is never closed, so the advice
        // also asks for an "end"; otherwise the next run would stop at that instead. A bad "end"
        // line is left out, because mending it closes the block.
        if (current && word != "end" && (next == lines.end() || firstWord(*next) != "end"))
        {
            mend += ", and end hero " + current->name + "'s block with a line \"end\"";
        }
        // The message quotes at most the first 40 bytes, with dots when the line is longer.
        const std::string& text = lines[static_cast<std::size_t>(number - 1)];
        fail(number, "not a hero line: \"" + text.substr(0, 40) + (text.size() > 40 ? "...\"" : "\""), mend);
    };
    for (const std::string& line : lines)
    {
        ++number;
        // Blank lines are skipped after they are counted, so the numbers in the messages still
        // match the file.
        if (line.empty())
        {
            continue;
        }
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "hero")
        {
            std::string name;
            // The name is the rest of the line after the blanks, so it may hold spaces itself.
            // With nothing after "hero" it stays empty and is refused below.
            std::getline(fields >> std::ws, name);
            if (name.empty() || name.size() > 10)
            {
                notAHeroLine();
            }
            if (current)
            {
                fail(number,
                     "hero " + name + " begins before hero " + current->name + " (from line " + std::to_string(opened) +
                         ") has its \"end\" line",
                     missing().empty()
                         ? "add a line \"end\" before line " + std::to_string(number) + " to keep every hero as it is"
                         : addOrDelete(withEnd(missing()), "before line " + std::to_string(number)));
            }
            if (const auto first = listed.find(name); first != listed.end())
            {
                fail(number, "hero " + name + " a second time (first from line " + std::to_string(first->second) + ")",
                     "delete one of the two blocks, from its \"hero\" line to its \"end\" line: the hero keeps the "
                     "other, and the rest of the heroes stay as they are");
            }
            listed.emplace(name, number);
            current.emplace();
            current->name = name;
            opened = number;
            // The finished block's lines are still in here, since "end" does not clear them; kept,
            // they would make this hero's first "values" look like a second one.
            seen.clear();
            continue;
        }
        // For a word in either set, the emplace records the line and fails if the block had it
        // before. Lines that may repeat, such as item, vaultitem and kills, are in neither set,
        // and an unknown word passes here to be refused at the end of the loop.
        if (!current || ((required.count(word) != 0 || once.count(word) != 0) && !seen.emplace(word, number).second))
        {
            notAHeroLine();
        }
        KeptHero& k = *current;
        HeroValues& v = k.values;
        // Stays false for a word that no branch below takes, so an unknown line ends in
        // notAHeroLine like a malformed one.
        bool good = false;
        if (word == "values")
        {
            // Level and stats are held to 65535 although their fields are 32 bits wide. A level of
            // 0 passes its upper bound and is refused by the last test.
            good = readNumbers(fields, {{&v.level, 0xFFFF},
                                        {&v.freePoints, kAny},
                                        {&v.experience, kAny},
                                        {&v.nextExperience, kAny},
                                        {&v.stats[0], 0xFFFF},
                                        {&v.stats[1], 0xFFFF},
                                        {&v.stats[2], 0xFFFF},
                                        {&v.stats[3], 0xFFFF},
                                        {&v.maxLife, kAny},
                                        {&v.maxMana, kAny},
                                        {&v.maxAg, kAny}}) &&
                   v.level >= 1;
        }
        else if (word == "place")
        {
            std::uint32_t map = 0;
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            std::uint32_t direction = 0;
            // Read into 32-bit locals because readNumbers writes only that type; the bounds make
            // sure that the casts below cut nothing off a good line.
            good = readNumbers(fields, {{&map, 0xFF}, {&x, 0xFF}, {&y, 0xFF}, {&direction, 7}});
            k.map = static_cast<std::uint8_t>(map);
            k.cell = {static_cast<int>(x), static_cast<int>(y)};
            k.direction = static_cast<std::uint8_t>(direction);
        }
        else if (word == "money")
        {
            good = readNumbers(fields, {{&k.money, kAny}});
        }
        else if (word == "options")
        {
            std::string bytes;
            std::string rest;
            good = (fields >> bytes) && readHex(bytes, k.optionBlock) && !(fields >> rest);
        }
        else if (word == "item")
        {
            good = readItem(fields, kHeroSlots, k.items);
        }
        else if (word == "vault")
        {
            // The money, then the PIN and the lock's number, both "-" for a vault without a lock.
            std::string money;
            std::string pin;
            std::string lock;
            std::string rest;
            // Taken as words because "-" may stand for the PIN and the number, which must be both
            // given or both absent. Ten digits at most keep std::stoull from overflowing:
            // 9999999999 converts and is then refused for being above 4294967295.
            good = (fields >> money >> pin >> lock) && !(fields >> rest) && allDigits(money) && money.size() <= 10 &&
                   std::stoull(money) <= kAny && (pin == "-") == (lock == "-") &&
                   (pin == "-" || (allDigits(pin) && pin.size() <= kPinDigits && allDigits(lock) &&
                                   lock.size() == rules::kLockNumberDigits));
            if (good)
            {
                k.vault.money = static_cast<std::uint32_t>(std::stoul(money));
                k.vault.pin = pin == "-" ? std::nullopt : std::optional<std::uint16_t>(std::stoul(pin));
                k.vault.lockNumber = lock == "-" ? std::string() : lock;
            }
        }
        else if (word == "vaultitem")
        {
            good = readItem(fields, kVaultSlots, k.vault.items);
        }
        else if (word == "quests")
        {
            std::string bytes;
            std::string rest;
            good = (fields >> bytes) && readHex(bytes, k.questStates) && !(fields >> rest);
        }
        else if (word == "kills")
        {
            std::uint32_t quest = 0;
            std::uint32_t count = 0;
            // With 50 state bytes there are 4 x 50 = 200 quests, so 199 is the last one. The
            // emplace runs only once the numbers are good, and it fails for a quest that has a
            // kill line already.
            good = readNumbers(fields, {{&quest, kQuests - 1}, {&count, kAny}}) &&
                   k.kills.emplace(static_cast<int>(quest), count).second;
        }
        else if (word == "ticket")
        {
            std::string round;
            std::string bytes;
            std::string rest;
            ItemCode ticket{};
            good = (fields >> round >> bytes) && !(fields >> rest) && allDigits(round) && round.size() <= 10 &&
                   std::stoull(round) <= kAny && readHex(bytes, ticket);
            // Round and ticket are set together or not at all, as heroesText writes them.
            if (good)
            {
                k.eventRound = static_cast<std::uint32_t>(std::stoull(round));
                k.eventTicket = ticket;
            }
        }
        else if (word == "end")
        {
            std::string rest;
            // Nothing may follow the word "end" on its line.
            if (fields >> rest)
            {
                notAHeroLine();
            }
            if (!missing().empty())
            {
                fail(number,
                     "hero " + k.name + " (from line " + std::to_string(opened) + ") ends without " + lacks(missing()),
                     addOrDelete(missing(), "before line " + std::to_string(number)));
            }
            // `k` refers to the hero inside `current`, so it is moved out before the reset
            // destroys it.
            heroes.push_back(std::move(k));
            current.reset();
            continue;
        }
        if (!good)
        {
            notAHeroLine();
        }
    }
    // The lines ran out inside a block, so its hero was never added to the result.
    if (current)
    {
        // The "end" belongs on the line after the last one: that is the line the message names.
        const std::string after = std::to_string(number);
        fail(number + 1,
             "the last hero, " + current->name + " (from line " + std::to_string(opened) +
                 "), has no \"end\" line: " + "the file stops after line " + after,
             missing().empty() ? "add a line \"end\" after line " + after + " to keep every hero as it is"
                               : addOrDelete(withEnd(missing()), "after line " + after));
    }
    // Any other line outside a block has thrown already, so only an empty or blank file gets here.
    // It is taken for damage, since writeHeroes removes the file when there is no hero to keep.
    if (listed.empty())
    {
        fail(1, lines.empty() ? "no hero in the file: it is empty" : "no hero in the file: its lines are blank",
             "put back a copy of the file if there is one");
    }
    return heroes;
}

void writeHeroes(const fs::path& file, const std::string& text)
{
    // With no hero to keep there is no file: an empty one would be taken for a damaged one.
    if (text.empty())
    {
        std::error_code error;
        // Removing a file that is not there returns false with no error set, and that is fine;
        // only a real failure throws.
        if (!fs::remove(file, error) && error)
        {
            throw std::runtime_error("cannot remove " + file.string() + ": " + error.message());
        }
        return;
    }
    replaceFile(file, text);
}

void replaceFile(const fs::path& file, const std::string& text)
{
    // The game's own saves: the temporary file reaches the disk before it takes the name, so that a power cut
    // right after the rename does not leave an empty file.
    const platform::SaveResult result = platform::saveFile(file.string(), text);
    if (result != platform::SaveResult::Saved)
    {
        // Taken before the message is built, since the calls that build it may change errno.
        const int error = errno;
        throw std::runtime_error("cannot replace " + file.string() + ": " + platform::saveFailureText(result, error));
    }
}

} // namespace zq::testserver
