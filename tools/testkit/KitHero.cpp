// Kit player skeleton and the small animated models that ride, fly and swing with it.
#include "tools/testkit/KitHero.hpp"

#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitBoneTurn.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <array>
#include <initializer_list>

namespace zq::testkit
{

namespace
{

// The corners run round the edge in order in the x = 0 plane, halfWidth to either side of y = 0,
// so kitPlayer's call with 20, 0 and 160 gives a quad 40 wide and 160 high. The leading 0 puts it
// on the root bone, so it turns with the root.
BmdSpecMesh quadMesh(const std::string& textureName, float halfWidth, float z0, float z1)
{
    return twoSidedQuad(
        0, textureName,
        {Vec3{0, -halfWidth, z0}, Vec3{0, halfWidth, z0}, Vec3{0, halfWidth, z1}, Vec3{0, -halfWidth, z1}}, {-1, 0, 0});
}

struct KitBox
{
    Vec3 low;
    Vec3 high;
};

// Axis-aligned boxes on bone 0, every face a quad stored once, facing out: a body is never seen from inside.
BmdSpecMesh boxMesh(const std::string& textureName, std::initializer_list<KitBox> boxes)
{
    BmdSpecMesh mesh;
    mesh.textureName = textureName;
    // One set of face normals and one set of texture corners serves the whole mesh. Boxes add only
    // their own corners, and each face shows the full picture.
    for (const Vec3& n : kBoxFaceNormals)
    {
        mesh.normals.push_back({0, n, 0});
    }
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const KitBox& box : boxes)
    {
        // Taken before this box's corners go in, so it is the index of the first of them. Taken
        // later, the faces would point past the box. The glove part's second box starts where the
        // first one's corners end.
        const auto first = static_cast<std::int16_t>(mesh.vertices.size());
        for (const Vec3& corner : boxCorners(box.low, box.high))
        {
            mesh.vertices.push_back({0, corner});
        }
        addBoxFaces(mesh, first, 0, 0, false);
    }
    return mesh;
}

bool turnsWithKeys(int bone)
{
    return bone == kKitPlayerHead || bone == kKitPlayerRightHand || bone == kKitPlayerLeftHand;
}

} // namespace

// Both bounds of each range count, and action 34, between the two ranges, falls through to 6.
// kitPlayer uses this number for an action's key count and again for every bone's track, so the
// two agree.
int kitPlayerKeys(int action)
{
    if (action == 100)
    {
        return 1;
    }
    if (action >= 13 && action <= 33)
    {
        return 8;
    }
    if (action >= 35 && action <= 41)
    {
        return 10;
    }
    return 6;
}

bool kitPlayerRepeatsLastKey(int action)
{
    return action == 15 || action == 50;
}

Vec3 kitPlayerBonePosition(int bone)
{
    switch (bone)
    {
    case kKitPlayerHead:
        return {0, 0, 160};
    case kKitPlayerRightHand:
        return {25, 0, 110};
    case kKitPlayerLeftHand:
        return {-25, 0, 110};
    default:
        return kitBodyBonePosition(bone);
    }
}

// Actions are added in number order, and every bone then adds one track per action in that same
// order, so a track's index is its action number.
BmdSpec kitPlayer()
{
    BmdSpec spec;
    spec.name = "KitPlayer";
    spec.meshes = {quadMesh("KitPlayer.jpg", 20, 0, 160)};
    for (int a = 0; a < kKitPlayerActions; ++a)
    {
        BmdSpecAction action;
        action.keyCount = static_cast<std::int16_t>(kitPlayerKeys(a));
        action.lockPositions = kitPlayerRepeatsLastKey(a);
        if (action.lockPositions)
        {
            // One zero offset for each key, so the list is as long as the action's key count.
            action.lockedPositions.assign(static_cast<std::size_t>(action.keyCount), Vec3{});
        }
        spec.actions.push_back(action);
    }
    for (int b = 0; b < kKitPlayerBones; ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        for (int a = 0; a < kKitPlayerActions; ++a)
        {
            BmdSpecBoneAction keys;
            for (int k = 0; k < kitPlayerKeys(a); ++k)
            {
                const auto key = static_cast<float>(k);
                keys.positions.push_back(kitPlayerBonePosition(b));
                if (b == 0)
                {
                    keys.rotations.push_back({0, 0, 0.02f * key});
                }
                else if (turnsWithKeys(b))
                {
                    // Action 15 at key 3 adds 0.3 + 0.015 = 0.315 rad. This turn alone does not
                    // name a pose: action 100 at key 0 and action 0 at key 1 both add 0.1. The
                    // root's turn, 0 against 0.02, tells those two apart, so both steps are
                    // needed.
                    keys.rotations.push_back(kBoneTurn + Vec3{0, 0, 0.1f * key + 0.001f * static_cast<float>(a)});
                }
                else
                {
                    keys.rotations.push_back(kBoneTurn);
                }
            }
            bone.actions.push_back(std::move(keys));
        }
        spec.bones.push_back(std::move(bone));
    }
    return spec;
}

// Any part number outside 0 to 3 gives the boots, as there is no range check.
BmdSpec kitPlayerPart(int part, const std::string& textureName)
{
    BmdSpec spec;
    spec.name = "KitPlayerPart" + std::to_string(part);
    switch (part)
    {
    case 0:
        spec.meshes = {boxMesh(textureName, {{{-11, -11, 150}, {11, 11, 182}}})};
        break;
    case 1:
        spec.meshes = {boxMesh(textureName, {{{-12, -16, 95}, {12, 16, 150}}})};
        break;
    case 2:
        spec.meshes = {boxMesh(textureName, {{{-11, -13, 30}, {11, 13, 95}}})};
        break;
    // Each glove is centred on x 24 either side and ends at z 108, 2 below the hand bones at
    // height 110 and x 25.
    case 3:
        spec.meshes = {boxMesh(textureName, {{{18, -6, 98}, {30, 6, 108}}, {{-30, -6, 98}, {-18, 6, 108}}})};
        break;
    default:
        spec.meshes = {boxMesh(textureName, {{{-11, -14, 0}, {11, 14, 30}}})};
        break;
    }
    spec.actions = {{1, false, {}}};
    BmdSpecBone root;
    root.name = "Root";
    // One action with a single key at zero position and zero turn, so the root leaves the boxes
    // exactly where their coordinates put them.
    root.actions = {{{Vec3{}}, {Vec3{}}}};
    spec.bones = {root};
    return spec;
}

BmdSpec kitAnimatedModel(const std::string& name, int actionCount, int keys, const std::string& textureName)
{
    BmdSpec spec;
    spec.name = name;
    spec.meshes = {quadMesh(textureName, 15, 0, 30)};
    BmdSpecBone bone;
    bone.name = "Root";
    bone.parent = -1;
    for (int a = 0; a < actionCount; ++a)
    {
        spec.actions.push_back({static_cast<std::int16_t>(keys), false, {}});
        BmdSpecBoneAction track;
        for (int k = 0; k < keys; ++k)
        {
            track.positions.push_back({});
            // Action 2 at key 3 turns by 0.3 + 0.02 = 0.32 rad. Poses stay distinct for up to ten
            // actions; an action 10 at key 0 would match action 0 at key 1.
            track.rotations.push_back({0, 0, 0.1f * static_cast<float>(k) + 0.01f * static_cast<float>(a)});
        }
        bone.actions.push_back(std::move(track));
    }
    spec.bones = {bone};
    return spec;
}

// The root and any number outside the wing bones give the origin. For the rest, both sides are
// reduced to one numbering c from 0 to 14, and only the sign of x differs.
Vec3 kitWingBonePosition(int bone)
{
    if (bone <= 0 || bone >= kKitWingBones)
    {
        return {};
    }
    const bool plus = bone >= 16;
    // Counts from 0 on either side: bones 18 and 3 both give 2.
    const int i = plus ? bone - 16 : bone - 1;
    // The -x side lists its partners in the reverse order; mirror them onto the +x side's numbering.
    const int c = plus || i <= 9 ? i : 24 - i;
    // Only -x bones 11 to 15 are renumbered. Bone 15 has i 14 and so c 10, the same as bone 26,
    // which makes them mirror images.
    const float side = plus ? 1.0f : -1.0f;
    if (c <= 9)
    {
        const auto fc = static_cast<float>(c);
        return {side * (10.0f + 8.0f * fc), 10.0f + 4.0f * fc, 0.0f};
    }
    // This is the c of the top-edge bone it is paired with. Bone 26 has c 10 and top 2, so it sits
    // at (66, -32), 50 lower than bone 18 at (26, 18).
    const auto top = static_cast<float>(c - 8);
    return {side * (40.0f + 13.0f * top), -40.0f + 4.0f * top, 0.0f};
}

BmdSpec kitWings(int actionCount, int keys, const std::string& textureName)
{
    BmdSpec spec;
    spec.name = "KitWings";
    spec.meshes = {
        twoSidedQuad(0, textureName, {Vec3{-15, 0, 0}, Vec3{15, 0, 0}, Vec3{15, 20, 0}, Vec3{-15, 20, 0}}, {0, 0, -1})};
    for (int a = 0; a < actionCount; ++a)
    {
        spec.actions.push_back({static_cast<std::int16_t>(keys), false, {}});
    }
    for (int b = 0; b < kKitWingBones; ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        for (int a = 0; a < actionCount; ++a)
        {
            BmdSpecBoneAction track;
            for (int k = 0; k < keys; ++k)
            {
                track.positions.push_back(kitWingBonePosition(b));
                // Only the root turns. The other bones keep a zero turn and a fixed place under
                // it, so the whole wing moves as one rigid piece.
                track.rotations.push_back(
                    b == 0 ? Vec3{0, 0, 0.1f * static_cast<float>(k) + 0.01f * static_cast<float>(a)} : Vec3{});
            }
            bone.actions.push_back(std::move(track));
        }
        spec.bones.push_back(std::move(bone));
    }
    return spec;
}

} // namespace zq::testkit
