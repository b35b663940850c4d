// The quest windows' texts: item names, conditions with their progress and the reward lines of a step, built
// from the game data, the progress records and the kill-quest file's 21 quest texts. Pure functions.
#pragma once

#include "data/QuestProgress.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq
{

class GameData;

/// Indexes of the kill-quest file's quest texts that the quest windows use.
namespace questText
{
inline constexpr int kNoStepTitle = 2;
inline constexpr int kNotStarted = 4;
inline constexpr int kStepTitle = 5; ///< two placeholders: step, count
inline constexpr int kRewardPrefix = 10;
inline constexpr int kChoiceHead = 11;
inline constexpr int kNothingActive = 12;
inline constexpr int kExperience = 13; ///< one placeholder: the amount
inline constexpr int kSpecialReward = 14;
inline constexpr int kConditionPrefix = 15;
inline constexpr int kMoney = 16; ///< one placeholder: the amount with thousands separators
inline constexpr int kStepButton0 = 17;
inline constexpr int kStepButton1 = 18;
inline constexpr int kNothingShown = 19;
} // namespace questText

/// The display name of an item type at a level (the level-dependent names included); empty without a
/// definition.
std::string itemName(const GameData& data, int itemType, int level);
/// A reward item (type `value16`, level `bytes[0]`) followed by " x " and its count `value32` above 1.
std::string itemQuantityText(const GameData& data, const QuestProgressExtra& reward);
/// One condition with its progress: items "name n / required", kills "monster n / required" (the shown count
/// never above the required one), money the quest money text alone; other kinds empty.
std::string questConditionText(const GameData& data, const std::string* questTexts, const QuestCondition& condition,
                               std::uint32_t current);
/// The reward lines of a progress entry in order, one per reward at most; the choices of one group (kind 128)
/// share one line at the place of the group's first choice. Rewards of unknown kinds give no line.
std::vector<std::string> questRewardLines(const GameData& data, const std::string* questTexts,
                                          const std::vector<QuestProgressExtra>& rewards);
/// The quest text at `index` (one of the 21) in UTF-8; empty when there are no texts.
std::string copyStringAt(const std::string* strings, int index);

} // namespace zq
