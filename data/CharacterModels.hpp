// The character model catalog: what the world needs to load and animate a monster, NPC or map creature
// of a character type, with its picking box, animation speeds, sounds and effect vector.
#pragma once

#include "core/Math.hpp"
#include "data/ClientInfo.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// How a character type is drawn. The per-type settings are read by the world characters.
struct CharacterModelInfo
{
    int kind = 0;         ///< 0 monster, 1 NPC, 2 no model file, 3 skeleton, 4 map object, 5 named file
    int monsterIndex = 0; ///< key of the monster tables; -1 for custom characters
    std::string path;
    std::string textureFolder;
    std::vector<std::string> partPaths; ///< body-part models drawn with an NPC
    float scale = 0.9f;
    int effectKind = 0;
    int option1 = -1;
    float option2 = 1.0f;
    int option3 = -1;
    bool flag1 = true;
    bool isNpc = false; ///< true for types 201 and above unless a rule says otherwise
    bool flag2 = true;
    float factor1 = 10.0f;
    float factor2 = 1.0f;
    float heightOffset = 0.0f;
    bool flag3 = false;
    int value1 = -1;
    int value2 = 0;
    int actionOverride = -1; ///< when 0 or more, the action played instead of the chosen one
    bool flag4 = false;

    friend bool operator==(const CharacterModelInfo&, const CharacterModelInfo&) = default;
};

/// A picking box in model units.
struct CharacterBox
{
    Vec3 min;
    Vec3 max;

    friend bool operator==(const CharacterBox&, const CharacterBox&) = default;
};

/// Sound paths idle 1, idle 2, attack 1, attack 2, die; an empty path is not played. The paths live as long as
/// the program.
using MonsterSounds = std::array<std::string_view, 5>;

/// The kind and monster index of a character type's model, as characterModel gives them for any object folder.
struct CharacterModelKey
{
    int kind = 0;
    int monsterIndex = 0;

    friend bool operator==(const CharacterModelKey&, const CharacterModelKey&) = default;
};

/// characterModel's kind and monster index alone, found without building its paths: cheap enough for every tick.
CharacterModelKey characterModelKey(int type, const ClientInfo& info);
/// The model of a character type; `objectFolder` is the number of the current map's object folder.
CharacterModelInfo characterModel(int type, const ClientInfo& info, int objectFolder);
/// The picking box of a monster index (-1 for player characters).
CharacterBox characterBounds(int monsterIndex);
/// Three factors for an effect kind; a second value of 6 or more overrides the kind.
Vec3 kindEffectVector(int effectKind, int second);
/// The playback speed factor of an action (the world multiplies it by 25).
float monsterActionSpeed(int monsterIndex, int action, bool isNpc);
/// The sounds of a monster index, or none when it has no row.
std::optional<MonsterSounds> monsterSounds(int monsterIndex);
/// The text with A..Z turned to a..z; other bytes unchanged.
std::string lowerCased(std::string_view text);

} // namespace zq
