// Values that more than one of the world scene's files refers to.
#pragma once

#include "data/Inventory.hpp"
#include "windows/WindowTexts.hpp"
#include "world/ParticleKinds.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zq
{

inline constexpr float kDegrees = 0.017453292f;

/// The right mouse button's index in the input's button arrays.
inline constexpr std::size_t kRightButton = 2;

// The HUD bar's buttons.
inline constexpr int kPartyButton = 1;
inline constexpr int kCharacterButton = 2;
inline constexpr int kGuildButton = 4;

// The NPC window's modes.
inline constexpr int kShopMode = 1;
inline constexpr int kVaultMode = 2;

// The text ids of the social commands' words, besides the fixed English ones.
inline constexpr int kTradeWordText = 258;
inline constexpr int kTradeWord2Text = 259;
inline constexpr int kGuildWordText = 254;
inline constexpr int kPartyWordText = 256;
/// The text id of the line that stands in for a chat line holding a filtered word.
inline constexpr int kFilteredLineText = 570;
/// The text id of the experience gained, with the number.
inline constexpr int kExperienceText = 486;
/// The social box kind of a guild war request.
inline constexpr int kWarRequestBox = 8;
/// The chat's answer to a trade, party or guild command that finds nobody to ask (one row of the chat).
inline constexpr std::string_view kNobodyToAsk = "Nobody beside you to ask.";
/// The chat's answers to a public line the flood guard holds back: a line too soon after the last one, and the
/// same line again too soon (one row of the chat each).
inline constexpr std::string_view kChatLineTooSoon = "Too soon: the line was not sent.";
inline constexpr std::string_view kChatLineRepeated = "The same line again: not sent.";
/// The chat's answer to Ctrl and Q, W or E over an item the key cannot keep, by key (one row of the chat).
inline constexpr std::array<std::string_view, 3> kItemKeyRefused{
    "That item cannot go on Q.", "That item cannot go on W.", "That item cannot go on E."};
/// What the scene says while the player's quit waits for the server's answer, before the countdown.
inline constexpr std::string_view kLeavingText = "Leaving the game...";
/// The reconnect box's second line: the game comes back by itself, while the box's OK ends it at once, the
/// reconnect with it (one line of the box).
inline constexpr std::string_view kReconnectChoiceText = "Wait to reconnect, or OK to quit.";

// The sparks of a blow.
inline constexpr std::int32_t kHitParticles = 10;
inline constexpr std::int32_t kHitParticleType = ParticleBlood;

/// Seconds of holding a mouse button after which the hold is dropped until release.
inline constexpr double kHoldLimit = 3600.0;

// The two mount types.
inline constexpr std::int32_t kMount418 = 418;
inline constexpr std::int32_t kMount419 = 419;

inline constexpr std::uint8_t kAttributeTeleportable = 0x20; // the only attribute bit a teleport may land on

// The scene's bag: the slots after the twelve equipment slots.
inline constexpr int kFirstBagSlot = Inventory::kFirstBagSlot;

// The Antilag flags by their index in the settings.
inline constexpr std::size_t kDeleteWings = 0;
inline constexpr std::size_t kDeleteShadows = 1;
inline constexpr std::size_t kDeleteObjects = 2;
inline constexpr std::size_t kDeleteFloor = 3;
inline constexpr std::size_t kDeleteSkills = 4;
inline constexpr std::size_t kDeleteStaticEffects = 5;
inline constexpr std::size_t kDeleteDynamicEffects = 6;
inline constexpr std::size_t kDeleteInterface = 7;

inline constexpr std::string_view kGemSound = "Sound/eGem.wav";

} // namespace zq
