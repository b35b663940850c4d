// The demo's item models beyond the swords: money, a spear, a bow, a shield, a potion, a jewel, the maces and the
// staff, and the special display models of the boxes, tickets and the like; each made of boxes with a painted
// picture of four materials.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitProps.hpp"

#include <array>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using testkit::KitPropBox;

constexpr float kHalfTurn = 3.14159265f;

// The four materials of an item's picture (64 x 64): wood, steel, leather and a fourth of its own.
Picture materials(Rgba fourth, std::uint32_t seed)
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, Rgba{130, 92, 52, 255});
    for (float y = 2; y < 32; y += 5)
    {
        p.fillRect(0, y, 32, 1, Rgba{100, 68, 36, 255});
    }
    p.verticalGradient(32, 0, 32, 32, Rgba{232, 236, 244, 255}, Rgba{140, 146, 160, 255});
    p.fillRect(0, 32, 32, 32, Rgba{110, 70, 40, 255});
    p.grain(0, 32, 32, 32, 0.15f, seed);
    p.fillRect(32, 32, 32, 32, fourth);
    p.ellipse(42, 40, 5, 4, Rgba{255, 255, 255, 110});
    p.grain(0, 0, 64, 64, 0.05f, seed + 1);
    return p;
}

enum Material
{
    Wood = 0,
    Steel = 1,
    Leather = 2,
    Own = 3,
};

void writeProp(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
               const char* texture, int actions = 1, int keys = 1)
{
    testkit::writeFile(
        (folder / relative).string(),
        testkit::bmdFile(testkit::bmdBody(testkit::kitProp(boxes, std::string(texture) + ".jpg", actions, keys)), 10));
}

void writePicture(const std::filesystem::path& folder, const std::string& relative, const Picture& picture)
{
    testkit::writeFile((folder / relative).string(), ozjOf(picture));
}

// A model with a picture of its own beside it, named after the texture.
void writeItem(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
               const char* texture, const Picture& picture)
{
    writeProp(folder, relative, boxes, texture);
    writePicture(folder, "Item/" + std::string(texture) + ".OZJ", picture);
}

// Weapons lie along -y with the grip at the origin, as the held swords do.
std::vector<KitPropBox> spear()
{
    return {{{-1.5f, -90, -1.5f}, {1.5f, 30, 1.5f}, Wood},
            {{-3, -112, -0.8f}, {3, -90, 0.8f}, Steel, {0, 0, 0}},
            {{-2.2f, -120, -0.6f}, {2.2f, -110, 0.6f}, Steel, {0, 0, kHalfTurn / 4}},
            {{-2.5f, -92, -2.5f}, {2.5f, -88, 2.5f}, Own}};
}

std::vector<KitPropBox> bow()
{
    std::vector<KitPropBox> parts;
    // The limbs: a curve of short segments from the grip to each tip, and the string between the tips.
    for (const float side : {-1.0f, 1.0f})
    {
        for (int k = 0; k < 5; ++k)
        {
            const float a = 0.18f * static_cast<float>(k);
            const float y0 = side * (4 + 9 * static_cast<float>(k));
            parts.push_back({{-1.5f, std::min(y0, y0 + side * 10), 4 * a * a * 10 - 1.5f},
                             {1.5f, std::max(y0, y0 + side * 10), 4 * a * a * 10 + 1.5f},
                             Wood,
                             {side * a, 0, 0}});
        }
    }
    parts.push_back({{-2.5f, -5, -2.5f}, {2.5f, 5, 2.5f}, Leather});
    parts.push_back({{-0.4f, -48, 13.5f}, {0.4f, 48, 14.3f}, Own});
    return parts;
}

std::vector<KitPropBox> shield()
{
    return {{{-2, -22, -26}, {2, 22, 26}, Own},   {{-2.6f, -16, -30}, {2.6f, 16, 30}, Own},
            {{-3, -24, -20}, {3, 24, 20}, Steel}, {{-2.5f, -21.5f, -23}, {2.5f, 21.5f, 23}, Own},
            {{-5, -5, -5}, {2, 5, 5}, Steel},     {{2, -4, -12}, {5, 4, 12}, Leather}};
}

std::vector<KitPropBox> potion()
{
    return {{{-7, -7, 0}, {7, 7, 15}, Own},
            {{-5, -5, 15}, {5, 5, 18}, Own},
            {{-2.5f, -2.5f, 18}, {2.5f, 2.5f, 24}, Steel},
            {{-3, -3, 24}, {3, 3, 28}, Wood}};
}

std::vector<KitPropBox> jewel()
{
    return {{{-5, -5, 2}, {5, 5, 12}, Own, {kHalfTurn / 4, kHalfTurn / 5, 0}},
            {{-3.5f, -3.5f, 3.5f}, {3.5f, 3.5f, 10.5f}, Steel, {0, kHalfTurn / 4, kHalfTurn / 4}}};
}

std::vector<KitPropBox> coin()
{
    return {{{-9, -9, 0}, {9, 9, 3}, Own},
            {{-6.5f, -11.5f, 0.2f}, {6.5f, 11.5f, 2.8f}, Own},
            {{-11.5f, -6.5f, 0.2f}, {11.5f, 6.5f, 2.8f}, Own}};
}

std::vector<KitPropBox> mace(bool spiked)
{
    std::vector<KitPropBox> parts{
        {{-2, -60, -2}, {2, 18, 2}, Wood}, {{-3, 10, -3}, {3, 18, 3}, Leather}, {{-9, -80, -9}, {9, -60, 9}, Steel}};
    if (spiked)
    {
        for (int k = 0; k < 4; ++k)
        {
            parts.push_back({{-12, -72, -1.5f}, {12, -68, 1.5f}, Steel, {0, static_cast<float>(k) * kHalfTurn / 4, 0}});
        }
    }
    else
    {
        parts.push_back({{-12, -78, -5}, {12, -62, 5}, Steel});
    }
    return parts;
}

std::vector<KitPropBox> staff()
{
    return {{{-2, -110, -2}, {2, 30, 2}, Wood},
            {{-3, -118, -3}, {3, -108, 3}, Leather},
            {{-6, -130, -6}, {6, -118, 6}, Own, {kHalfTurn / 4, kHalfTurn / 4, 0}}};
}

// A box with a ribbon (the display models of gifts, tickets and boxes).
std::vector<KitPropBox> giftBox()
{
    return {{{-14, -14, 0}, {14, 14, 24}, Own},
            {{-15, -3, -0.5f}, {15, 3, 24.5f}, Leather},
            {{-3, -15, -0.5f}, {3, 15, 24.5f}, Leather},
            {{-6, -2, 24}, {6, 2, 30}, Leather, {0, 0, kHalfTurn / 4}}};
}

} // namespace

void writeDemoItemModels(const std::filesystem::path& folder)
{
    writeItem(folder, "Item/Gold01.bmd", coin(), "DemoCoin", materials(Rgba{236, 196, 60, 255}, 1));
    writeItem(folder, "Item/Spear01.bmd", spear(), "DemoSpear", materials(Rgba{200, 40, 40, 255}, 2));
    writeItem(folder, "Item/Bow01.bmd", bow(), "DemoBow", materials(Rgba{240, 236, 220, 255}, 3));
    writeItem(folder, "Item/Shield01.bmd", shield(), "DemoShield", materials(Rgba{40, 70, 170, 255}, 4));
    writeItem(folder, "Item/Potion01.bmd", potion(), "DemoPotion", materials(Rgba{210, 30, 40, 255}, 5));
    writeItem(folder, "Item/Jewel01.bmd", jewel(), "DemoJewel", materials(Rgba{250, 200, 60, 255}, 6));

    // The display models of view types 1000 to 1011 that have one.
    for (const char* model : {"Item/Event02.bmd", "Item/Event03.bmd", "Item/MagicBox02.bmd", "Item/MagicBox04.bmd",
                              "Item/MagicBox05.bmd", "Item/MagicBox06.bmd", "Item/MagicBox07.bmd",
                              "Item/MagicBox08.bmd", "Item/Beer02.bmd", "Item/EventDuskhold03.bmd"})
    {
        writeProp(folder, model, giftBox(), "DemoGift");
    }
    writePicture(folder, "Item/DemoGift.OZJ", materials(Rgba{150, 60, 170, 255}, 7));
}

void writeDemoHeldWeapons(const std::filesystem::path& folder)
{
    // Maces and the staff, still but with the actions and keys the bodies play on them: three actions of four keys
    // for the first mace, one of four for the others.
    writeProp(folder, "Item/Mace03.bmd", mace(false), "DemoMace", 3, 4);
    writeProp(folder, "Item/Mace06.bmd", mace(true), "DemoMace", 1, 4);
    writePicture(folder, "Item/DemoMace.OZJ", materials(Rgba{90, 90, 100, 255}, 8));
    writeProp(folder, "Item/Staff07.bmd", staff(), "DemoStaff", 1, 4);
    writePicture(folder, "Item/DemoStaff.OZJ", materials(Rgba{90, 200, 255, 255}, 9));
}

} // namespace zq::demodata
