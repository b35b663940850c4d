// The chat rules and the emote table.
#include "ui/chat/ChatRules.hpp"

#include "core/Text.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Decides whom a low-level hero may whisper to, whether a line holds a forbidden word, which emote
// a line plays and whether a hero's line is held back. State lives in RecentWhisperers alone,
// where remember fills the ring of names that mayWhisper searches; the other checks depend on
// their arguments and constants. The word, emote and name checks share holds, a plain substring
// test, so a word inside a longer one matches too. Emotes come from one constant table scanned
// from the top, which makes row order part of the behaviour.
constexpr std::string_view kPublisherWord = "korvent";

// The text rows of a group, then its literals, in table order.
constexpr EmoteEntry text(std::uint32_t animation, std::uint32_t action, std::uint64_t id)
{
    return {animation, action, id, nullptr};
}

constexpr EmoteEntry literal(std::uint32_t animation, std::uint32_t action, const char* bytes)
{
    return {animation, action, 0, bytes};
}

// Earlier rows win: "^^;" plays 109/119 from the ";" row, not 115/122, unless a text row above it
// matches first. The array size has to equal the rows written, because missing ones would be
// filled with zeros and look up text 0.
constexpr std::array<EmoteEntry, 92> kEmotes = {
    text(93, 111, 270),
    text(93, 111, 271),
    text(93, 111, 272),
    text(93, 111, 273),
    text(93, 111, 274),
    text(93, 111, 275),
    text(93, 111, 276),
    text(93, 111, 277),
    text(95, 112, 278),
    text(95, 112, 279),
    text(95, 112, 280),
    text(97, 113, 281),
    text(97, 113, 282),
    text(97, 113, 283),
    text(97, 113, 284),
    text(97, 113, 285),
    text(97, 113, 286),
    text(103, 114, 287),
    text(103, 114, 288),
    text(103, 114, 289),
    text(103, 114, 290),
    text(103, 114, 291),
    text(101, 115, 292),
    text(101, 115, 293),
    text(101, 115, 294),
    text(101, 115, 295),
    text(105, 116, 296),
    text(105, 116, 297),
    text(105, 116, 298),
    text(105, 116, 299),
    text(105, 116, 300),
    text(105, 116, 301),
    text(105, 116, 302),
    literal(109, 119, ";"),
    text(109, 119, 303),
    text(109, 119, 304),
    text(109, 119, 305),
    literal(107, 117, "\xA4\xD0.\xA4\xD0"),
    literal(107, 117, "\xA4\xCC.\xA4\xCC"),
    literal(107, 117, "T_T"),
    text(107, 117, 306),
    text(107, 117, 307),
    text(107, 117, 308),
    text(107, 117, 309),
    literal(111, 120, "\xA4\xD1.\xA4\xD1"),
    literal(111, 120, "\xA4\xD1.,\xA4\xD1"),
    literal(111, 120, "\xA4\xD1,.\xA4\xD1"),
    literal(111, 120, "-.-"),
    literal(111, 120, "-_-"),
    text(111, 120, 310),
    text(111, 120, 311),
    literal(115, 122, "^^"),
    literal(115, 122, "^.^"),
    literal(115, 122, "^_^"),
    text(115, 122, 312),
    text(115, 122, 313),
    text(115, 122, 314),
    text(115, 122, 315),
    text(115, 122, 316),
    text(99, 118, 317),
    text(99, 118, 318),
    text(99, 118, 319),
    text(99, 118, 320),
    text(99, 118, 321),
    text(113, 121, 322),
    text(113, 121, 323),
    text(113, 121, 324),
    text(113, 121, 325),
    text(117, 123, 326),
    text(117, 123, 327),
    text(117, 123, 328),
    text(117, 123, 329),
    text(119, 124, 330),
    text(119, 124, 331),
    text(119, 124, 332),
    text(119, 124, 333),
    text(119, 124, 334),
    text(121, 125, 335),
    text(121, 125, 336),
    text(121, 125, 337),
    text(121, 125, 338),
    text(123, 126, 339),
    text(123, 126, 340),
    text(123, 126, 341),
    text(124, 127, 342),
    text(124, 127, 343),
    literal(124, 127, "/\xA4\xD1"),
    literal(124, 127, "\xA4\xD1^"),
    text(128, 128, 344),
    text(128, 128, 345),
    text(128, 128, 346),
    text(128, 128, 347),
};

// An empty word counts as held by any text, so a caller for whom that is wrong has to rule it out
// first, as findEmote does.
bool holds(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && text.find(word) != std::string_view::npos;
}

} // namespace

void RecentWhisperers::remember(int heroLevel, std::string_view name)
{
    // A name already stored keeps its slot, so whispering again does not protect it from being the
    // next one overwritten.
    if (heroLevel > 9 || std::find(names.begin(), names.end(), name) != names.end())
    {
        return;
    }
    names[static_cast<std::size_t>(next)].assign(name);
    // Wraps from 9 to 0, so next stays a valid index and, once ten names are in, marks the oldest
    // of them.
    next = (next + 1) % static_cast<int>(names.size());
}

bool RecentWhisperers::mayWhisper(int heroLevel, std::string_view target) const
{
    return heroLevel > 5 || std::find(names.begin(), names.end(), target) != names.end();
}

bool containsFilteredWord(std::string_view line, const std::vector<std::string>& words)
{
    if (!line.empty() && line.front() == '/')
    {
        return false;
    }
    // The line is packed but the words are not: "b a d" becomes "bad" and matches the word "bad",
    // while a word that itself contains a space finds nothing.
    const std::string packed = removeSpaces(line);
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return holds(packed, word); });
}

std::span<const EmoteEntry> emoteTable()
{
    return kEmotes;
}

std::optional<Emote> findEmote(std::string_view line, const std::function<std::string(int)>& text)
{
    for (const EmoteEntry& entry : kEmotes)
    {
        // The lookup is called only when it is set, because calling an empty std::function throws;
        // without it just the literal rows can match.
        const std::string keyword = entry.literal != nullptr ? codePageToUtf8(entry.literal)
                                    : text                   ? text(static_cast<int>(entry.textId))
                                                             : std::string();
        // A text table that lacks the keyword's text must not make every line play this emote.
        if (!keyword.empty() && holds(line, keyword))
        {
            return Emote{entry.animation, entry.action};
        }
    }
    return std::nullopt;
}

bool hasPublisherWord(std::string_view name)
{
    return holds(name, kPublisherWord);
}

bool isBlockedChatLine(std::string_view heroName, std::string_view line)
{
    return hasPublisherWord(heroName) && !line.starts_with('!') && !line.starts_with('\\');
}

} // namespace zq
