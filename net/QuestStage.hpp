// The first stage of the game-server dispatch: quest messages become events, stat-point and hero-value
// messages update the hero and the session's values; and the three quest and stat-point requests.
#pragma once

#include "net/HeroStats.hpp"
#include "net/QuestMessages.hpp"
#include "net/RequestFrame.hpp"
#include "net/SessionEvent.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace zq
{

/// Hero values the session keeps only as the server reports them; written by the quest stage alone.
struct QuestSessionValues
{
    /// Two counters of stat changes: the first follows the stat-change results, the second is only stored.
    std::array<std::uint16_t, 2> statChangePoints{};
    /// Bytes 68-75 of C1 F3 E0.
    std::array<std::uint32_t, 2> heroValuesE0{};
    /// Bytes 4-71 of C1 F3 E1, in message order.
    std::array<std::uint32_t, 17> heroValuesE1{};
    /// The byte of C1 F3 20: the HUD's progress bar (value / 100), hidden while 0.
    std::uint32_t hudProgress = 0;

    friend bool operator==(const QuestSessionValues&, const QuestSessionValues&) = default;
};

/// The stat-change result: type 0 adds the value to the stat and the first counter (16-bit, wrapping) and
/// then, when the message carries them, takes free points and the four stats from it; type 2 subtracts the
/// value from both; types 1 and 3 change nothing.
void applyStatChange(const StatChangeResult& result, HeroStats& hero, QuestSessionValues& values);
/// The add-point answer: nothing when refused; with the eight values, takes them; otherwise one free point
/// less (never below 0), one more of the stat, the new maximum life (vitality) or mana (energy) from the first
/// value and the maximum AG from the second.
void applyAddPointAnswer(const AddPointAnswer& answer, HeroStats& hero);

/// Where the quest stage hands its events: the session's own push, which adds and counts them.
using QuestEventSink = std::function<void(SessionEvent)>;

/// The first stage of the game-server dispatch: reads the quest and hero-value messages of a plain C1/C2
/// frame, updates the hero and the session's values, hands events 48 to 52 to `push`, and gives true when the
/// frame is consumed. C1 F3 03, F3 04 and F3 05 are read but left for the rest of the dispatch (false), and so
/// is a progress list that does not parse.
bool handleQuestMessages(std::span<const std::uint8_t> frame, HeroStats& hero, QuestSessionValues& values,
                         const QuestEventSink& push);

/// C1 A0, enciphered: asks for the hero's quest states (sent right before talking to an NPC).
OutgoingPacket questStateRequest();
/// C1 A2, enciphered: the answer to the quest being talked about.
OutgoingPacket questAnswerRequest(std::uint8_t quest, std::uint8_t answer);
/// C1 F3 06, plain: adds a point to stat 0 strength, 1 dexterity, 2 vitality or 3 energy.
OutgoingPacket addStatPointRequest(std::uint8_t stat);

} // namespace zq
