// Kit models of a player body: the player skeleton with every body action, and small animated mounts, wings,
// helpers and weapons, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <string>

namespace zq::testkit
{

/// Bones and actions of the kit player skeleton (actions 0 to 140).
inline constexpr int kKitPlayerBones = 48;
inline constexpr int kKitPlayerActions = 141;
/// Bones a player body's rules name: the head and the two weapon hands.
inline constexpr int kKitPlayerHead = 20;
inline constexpr int kKitPlayerRightHand = 33;
inline constexpr int kKitPlayerLeftHand = 42;

/// Keys of a kit player action: 1 for action 100, 8 for the walking and running actions 13 to 33, 10 for the
/// swings 35 to 41, 6 for every other action.
int kitPlayerKeys(int action);
/// Actions 15 and 50 carry the repeated-last-key mark (their last key repeats the first).
bool kitPlayerRepeatsLastKey(int action);

/// Where a kit player bone sits in key 0: every bone except the root is a child of bone 0. The cloth bones
/// sit as on the kit cloth body (2 at height 90, 10 at 110, 17 at 120, 18 at 140, 19 at 150), the head at
/// (0, 0, 160), the right hand at (25, 0, 110), the left hand at (-25, 0, 110), the others at height 100.
Vec3 kitPlayerBonePosition(int bone);

/// The player skeleton: kKitPlayerBones bones and kKitPlayerActions actions. The root turns about z by
/// 0.02 rad a key; the head and the hands turn by a further 0.1 rad a key plus 0.001 rad per action number,
/// so every action and key gives its own pose. One quad mesh on the root, texture "KitPlayer.jpg".
BmdSpec kitPlayer();

/// Parts of a kit player body, in the order of the body's equipment slots.
inline constexpr int kKitPlayerParts = 5;

/// One armour part that fits the kit player skeleton (`part`: 0 helm, 1 armour, 2 pants, 3 gloves, 4 boots): boxes
/// carried by the root bone and stored as they stand, each face once, facing out, texture `textureName`; a root
/// bone of one action of one key. Stacked they make a body about 180 high: boots from z 0 to 30, pants to 95, armour
/// to 150 (x within 12, y within 16: the root quad of wings on the back bone reaches x 15 and stays in sight), helm
/// to 182, and a glove just below each hand (x 18 to 30 either side, z 98 to 108).
BmdSpec kitPlayerPart(int part, const std::string& textureName);

/// A one-bone model of `actionCount` looping actions of `keys` keys that turn it about z, with one quad mesh
/// in the x = 0 plane (texture `textureName`): the kit's mounts, wings, helpers and animated weapons.
BmdSpec kitAnimatedModel(const std::string& name, int actionCount, int keys, const std::string& textureName);

/// Bones of the kit wings: the light chains of wings 390 hang between bones up to 30.
inline constexpr int kKitWingBones = 31;

/// Wings of kKitWingBones bones and `actionCount` looping actions of `keys` keys. The root (bone 0) turns about
/// z as in kitAnimatedModel and carries one small quad in the z = 0 plane (x -15 to 15, y 0 to 20, texture
/// `textureName`). Every other bone is a child of the root that keeps its place in the z = 0 plane: bones 1 to
/// 15 spread along -x, bones 16 to 30 along +x as their mirror image. On the +x side, bone 16 + c for c up to 9
/// sits at (10 + 8 c, 10 + 4 c), rising outwards along the wing's top edge, and the top bones 18 to 22 (c 2 to
/// 6) each have a partner b + 8 at (40 + 13 c, -40 + 4 c), further out and 50 lower. On the -x side the top
/// bones are 3 to 7 (c = b - 1) and the partner of b is 18 - b.
BmdSpec kitWings(int actionCount, int keys, const std::string& textureName);

/// Where a kit wing bone sits (the root at the origin).
Vec3 kitWingBonePosition(int bone);

} // namespace zq::testkit
