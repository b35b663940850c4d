// The rules the world scene's chat handling applies: whispers of low-level heroes, forbidden words, emote
// keywords and the publisher word. Texts compared byte for byte, case-sensitive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Who whispered to the hero lately (code-page names): heroes up to level 5 may whisper only to them.
struct RecentWhisperers
{
    /// Records the sender of a received whisper while the hero is at most level 9; a stored name is not
    /// stored again; the eleventh distinct name overwrites the oldest.
    void remember(int heroLevel, std::string_view name);
    /// From level 6 anyone; below, only the remembered names.
    bool mayWhisper(int heroLevel, std::string_view target) const;

    std::array<std::string, 10> names;
    int next = 0;
};

/// A line not starting with "/" that holds one of the words once its blanks are removed. An empty word
/// matches any line.
bool containsFilteredWord(std::string_view line, const std::vector<std::string>& words);

/// One row of the emote table: the keyword is game text `textId`, or the code-page literal when not null.
struct EmoteEntry
{
    std::uint32_t animation;
    std::uint32_t action;
    std::uint64_t textId;
    const char* literal;
};

struct Emote
{
    std::uint32_t animation = 0;
    std::uint32_t action = 0;

    friend bool operator==(const Emote&, const Emote&) = default;
};

/// The 92 rows in matching order; the chat matches through findEmote, the tests read the rows here.
std::span<const EmoteEntry> emoteTable();
/// The first row whose keyword (literals converted from the code page) the UTF-8 line holds; a row whose keyword
/// is empty (its game text is missing) matches no line.
std::optional<Emote> findEmote(std::string_view line, const std::function<std::string(int)>& text);

/// The name holds "korvent" (lower case, as written).
bool hasPublisherWord(std::string_view name);
/// Such a hero's lines are kept back unless they start with "!" or "\".
bool isBlockedChatLine(std::string_view heroName, std::string_view line);

} // namespace zq
