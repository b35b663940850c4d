// The demo's player body: the kit player skeleton with its helpers, mounts, wings and weapons.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitModels.hpp"

#include <string>

namespace zq::demodata
{

namespace
{

void writeModel(const std::filesystem::path& folder, const std::string& relative, const testkit::BmdSpec& spec)
{
    testkit::writeFile((folder / relative).string(), testkit::bmdFile(testkit::bmdBody(spec), 10));
}

void writeGear(const std::filesystem::path& folder, const std::string& relative, int actions, int keys,
               const char* texture)
{
    writeModel(folder, relative, testkit::kitAnimatedModel("KitGear", actions, keys, texture));
}

} // namespace

void writeDemoBodies(const std::filesystem::path& folder)
{
    writeModel(folder, "Player/Player.bmd", testkit::kitPlayer());
    testkit::writeFile((folder / "Player/KitPlayer.OZJ").string(), testkit::solidOzj(8, 200, 170, 140));
    // The skeleton draws nothing itself: a body is its armour parts, one set for each of the four body kinds.
    for (std::size_t part = 0; part < kDemoPlayerParts.size(); ++part)
    {
        const DemoPlayerPart& look = kDemoPlayerParts[part];
        for (int kind = 1; kind <= 4; ++kind)
        {
            writeModel(folder, "Player/" + std::string(look.prefix) + "0" + std::to_string(kind) + ".bmd",
                       testkit::kitPlayerPart(static_cast<int>(part), std::string(look.picture) + ".jpg"));
        }
        testkit::writeFile((folder / "Player" / (std::string(look.picture) + ".OZJ")).string(),
                           testkit::solidOzj(8, look.rgb[0], look.rgb[1], look.rgb[2]));
    }

    writeModel(folder, "Player/Helper01.bmd", testkit::kitCompanion());
    writeGear(folder, "Player/Helper02.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Player/Helper03.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Player/Helper04.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Skill/Rider01.bmd", 8, 4, "KitGear.jpg");
    writeGear(folder, "Skill/Rider02.bmd", 8, 4, "KitGear.jpg");
    writeGear(folder, "Item/Wing01.bmd", 1, 4, "KitGear.jpg");
    writeModel(folder, "Item/Wing07.bmd", testkit::kitWings(2, 4, "KitGear.jpg"));
    writeModel(folder, "Item/Sword01.bmd", testkit::kitSword());
    for (const char* sword : {"Item/Sword18.bmd", "Item/Sword19.bmd", "Item/Sword32.bmd"})
    {
        writeModel(folder, sword, testkit::kitSword());
    }
    writeGear(folder, "Item/Mace03.bmd", 3, 4, "KitGear.jpg");
    writeGear(folder, "Item/Mace06.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Item/Staff07.bmd", 1, 4, "KitGear.jpg");
    for (const char* picture :
         {"Item/KitGear.OZJ", "Skill/KitGear.OZJ", "Item/KitCompanion0.OZJ", "Item/KitCompanion1.OZJ"})
    {
        testkit::writeFile((folder / picture).string(), testkit::solidOzj(8, 120, 160, 220));
    }
    for (const char* picture : {"Item/KitSword0.OZJ", "Item/KitSword1.OZJ", "Item/KitSword2.OZJ", "Item/KitSword3.OZJ"})
    {
        testkit::writeFile((folder / picture).string(), testkit::solidOzj(8, 140, 140, 150));
    }
}

} // namespace zq::demodata
