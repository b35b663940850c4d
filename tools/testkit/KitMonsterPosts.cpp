// Kit monster posts: the kit post with the monster actions and a turning root.
#include "tools/testkit/KitMonsterPosts.hpp"

#include "tools/testkit/KitObjects.hpp"

namespace zq::testkit
{

// Takes the shape and bone places from kitObject and rewrites the rotation keys of the root bone
// alone; the other bones are its children and turn with it.
BmdSpec kitMonsterPost(float height, const std::string& textureName, int boneCount)
{
    KitObjectShape shape;
    shape.boneCount = boneCount;
    shape.actionCount = kKitMonsterPostActions;
    shape.keysPerAction = kKitMonsterPostKeys;
    shape.height = height;
    shape.halfWidth = height / 8.0f;
    shape.textureName = textureName;
    BmdSpec spec = kitObject(shape);
    spec.name = "KitMonsterPost";
    for (int a = 0; a < kKitMonsterPostActions; ++a)
    {
        std::vector<Vec3>& rotations = spec.bones.front().actions[static_cast<std::size_t>(a)].rotations;
        for (std::size_t k = 0; k < rotations.size(); ++k)
        {
            // Key 3 of action 2 turns the root by 0.15 + 0.02 = 0.17 rad.
            rotations[k] = {0.0f, 0.0f, 0.05f * static_cast<float>(k) + 0.01f * static_cast<float>(a)};
        }
    }
    return spec;
}

} // namespace zq::testkit
