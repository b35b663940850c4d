#include "tools/testkit/KitMapEffects.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <string>
#include <vector>

namespace zq::testkit
{

namespace
{

void put(const std::filesystem::path& root, const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeFile((root / path).string(), bytes);
}

void putPost(const std::filesystem::path& root, const std::string& folder, const std::string& file, int bones,
             int actions, float height, const std::vector<std::uint8_t>& picture)
{
    KitObjectShape shape;
    shape.boneCount = bones;
    shape.actionCount = actions;
    shape.height = height;
    shape.halfWidth = height / 2.0f;
    shape.textureName = "KitCreature.jpg";
    put(root, folder + file, bmdFile(bmdBody(kitObject(shape)), 10));
    put(root, folder + "KitCreature.OZJ", picture);
}

} // namespace

void writeMapEffectsKit(const std::filesystem::path& root)
{
    putPost(root, "Object12/", "Crow01.bmd", 2, 2, 30.0f, solidOzj(4, 255, 40, 40));
    putPost(root, "Monster/", "Monster32.bmd", 12, 8, 60.0f, solidOzj(4, 40, 255, 40));
    putPost(root, "Object9/", "Bug02.bmd", 1, 1, 10.0f, solidOzj(4, 255, 40, 40));
    putPost(root, "Object11/", "cloud.bmd", 1, 1, 200.0f, solidOzj(4, 128, 128, 128));
    const std::vector<std::uint8_t> white = solidOzj(16, 255, 255, 255);
    for (const char* name : {"flare01.OZJ", "cloudLight.OZJ", "Shiny02.OZJ", "lightning2.OZJ", "JointThunder01.OZJ",
                             "JointLaser01.OZJ", "JointSpirit01.OZJ"})
    {
        put(root, std::string("Effect/") + name, white);
    }
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
    {
        put(root, std::string("Effect/") + name, solidOzj(8, 100, 100, 100));
    }
}

} // namespace zq::testkit
