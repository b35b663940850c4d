// Kit creatures: monsters and NPCs with a head, a body and limbs on a skeleton, standing on the ground and facing
// -y, with the actions every monster plays, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <array>
#include <string>

namespace zq::testkit
{

/// Actions of a kit creature, as the monsters' and NPCs' tables number them: 0 and 1 standing, 2 walking, 3 and 4
/// attacking, 5 hit, 6 dying (it falls on its face and stays down).
inline constexpr int kKitCreatureActions = 7;
/// Keys of every kit creature action (the last key leads back into the first for the looping ones).
inline constexpr int kKitCreatureKeys = 8;
/// Bones of a kit creature: enough for every head and hand bone the monster tables name below 48.
inline constexpr int kKitCreatureBones = 48;

/// Where a part's texture comes from: the creature's picture is split in four quarters, skin (top left), face
/// (top right: the head's front), clothing or hide (bottom left) and dark detail such as feet and claws (bottom
/// right).
enum class KitCreatureSkin
{
    Skin,
    Face,
    Cloth,
    Dark,
};

/// What a kit creature looks like; lengths in world units. Two legs and two arms, or, with `legPairs` above 1, a
/// crawler: that many pairs of legs spread sideways from a long low body and no arms.
struct KitCreatureShape
{
    std::string textureName = "KitCreature.jpg";
    float legLength = 50.0f;  ///< hip height
    float bodyLength = 45.0f; ///< hips to shoulders
    float bodyWidth = 30.0f;  ///< across the shoulders
    float bodyDepth = 18.0f;  ///< front to back
    float headSize = 22.0f;   ///< the head's edge
    float armLength = 45.0f;  ///< shoulder to hand
    float armThickness = 8.0f;
    float legThickness = 10.0f;
    float robe = 0.0f; ///< a skirt or robe this far below the hips (NPCs)
    int legPairs = 1;
    /// A horned helm and shoulder plates as a mesh of their own, mesh 0, before the body's (so that a monster
    /// type that leaves mesh 0 out goes bare-headed).
    bool armour = false;
    /// Two eyes on the head's front as a mesh of their own, mesh 0 with texture number 0, before the body's (numbered
    /// 1): the mesh a monster type's glow draws lit up, so that the eyes glow and the body keeps its shading. Each
    /// face of an eye shows the picture's colour at `eyeTexel` (u, v). Not together with `armour`.
    bool glowingEyes = false;
    std::array<float, 2> eyeTexel{0.84f, 0.19f};
    KitCreatureSkin bodySkin = KitCreatureSkin::Cloth;
    KitCreatureSkin limbSkin = KitCreatureSkin::Skin;
    int headBone = 20;      ///< the bones the monster tables name for the head and the two hands
    int rightHandBone = 42; ///< (the right hand is on the -x side, the creature facing -y)
    int leftHandBone = 33;
    int boneCount = kKitCreatureBones;
    /// Keeps the faces other boxes hide and a reversed copy of every face too: the model whose picture the lean one
    /// must make.
    bool allFaces = false;
};

/// The creature: a mesh of boxes (each face stored once, facing out, each box carried by its bone and stored in that
/// bone's space, without the faces another box on its bone hides, see visibleBoxFaces; with `armour` or
/// `glowingEyes`, the armour's or the eyes' mesh first), kKitCreatureActions actions of
/// kKitCreatureKeys keys. In every key the feet stay at or above z 0 and nothing leans except in the hit and dying
/// actions. Bones not used for the body sit at the body's middle.
BmdSpec kitCreature(const KitCreatureShape& shape);

/// The top of the creature's head above the ground when it stands.
float kitCreatureHeight(const KitCreatureShape& shape);

} // namespace zq::testkit
