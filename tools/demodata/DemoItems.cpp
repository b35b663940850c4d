// The demo's item models beyond the held weapons: money, a few items of other groups and the special display
// models of the boxes, tickets and the like, all small kit posts with flat pictures.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <string>

namespace zq::demodata
{

namespace
{

void writePost(const std::filesystem::path& folder, const std::string& relative, float height, float halfWidth,
               const char* texture)
{
    testkit::KitObjectShape shape;
    shape.height = height;
    shape.halfWidth = halfWidth;
    shape.textureName = texture;
    testkit::writeFile((folder / relative).string(), testkit::bmdFile(testkit::bmdBody(testkit::kitObject(shape)), 10));
}

void writePicture(const std::filesystem::path& folder, const char* relative, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b)
{
    testkit::writeFile((folder / relative).string(), testkit::solidOzj(8, r, g, b));
}

} // namespace

void writeDemoItemModels(const std::filesystem::path& folder)
{
    // Money: one flat coin; a pile draws it many times.
    writePost(folder, "Item/Gold01.bmd", 3.0f, 9.0f, "KitCoin.jpg");
    writePicture(folder, "Item/KitCoin.OZJ", 240, 200, 40);

    // A spear, a bow, a shield, a potion and a jewel.
    writePost(folder, "Item/Spear01.bmd", 120.0f, 3.0f, "KitGear.jpg");
    writePost(folder, "Item/Bow01.bmd", 90.0f, 4.0f, "KitGear.jpg");
    writePost(folder, "Item/Shield01.bmd", 8.0f, 30.0f, "KitGear.jpg");
    writePost(folder, "Item/Potion01.bmd", 24.0f, 8.0f, "KitPotion.jpg");
    writePost(folder, "Item/Jewel01.bmd", 10.0f, 6.0f, "KitJewel.jpg");
    writePicture(folder, "Item/KitPotion.OZJ", 200, 40, 40);
    writePicture(folder, "Item/KitJewel.OZJ", 120, 220, 255);

    // The display models of view types 1000 to 1011 that have one.
    for (const char* model : {"Item/Event02.bmd", "Item/Event03.bmd", "Item/MagicBox02.bmd", "Item/MagicBox04.bmd",
                              "Item/MagicBox05.bmd", "Item/MagicBox06.bmd", "Item/MagicBox07.bmd",
                              "Item/MagicBox08.bmd", "Item/Beer02.bmd", "Item/EventDuskhold03.bmd"})
    {
        writePost(folder, model, 30.0f, 15.0f, "KitBox.jpg");
    }
    writePicture(folder, "Item/KitBox.OZJ", 180, 90, 200);
}

} // namespace zq::demodata
