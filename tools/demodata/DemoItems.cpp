// The demo's item models beyond the swords: money, spears, a bow, crossbows, shields, potions, a jewel, the maces, the
// staff and axes, and the special display models of the boxes, tickets and the like; each made of boxes with a painted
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

// What polished metal reflects (64 x 64, mapped by the view): a sky over a bright horizon and the dark ground,
// with two soft streaks of light.
Picture chrome(Rgba sky, Rgba horizon, Rgba ground)
{
    Picture p(64, 64);
    p.verticalGradient(0, 0, 64, 28, sky, horizon);
    p.verticalGradient(0, 28, 64, 36, shade(ground, 1.4f), ground);
    p.fillRect(0, 27, 64, 2, Rgba{255, 255, 255, 255});
    p.line({8, 0}, {20, 64}, 5, Rgba{255, 255, 255, 90});
    p.line({40, 0}, {48, 64}, 3, Rgba{255, 255, 255, 70});
    return p;
}

// The glitter of a shining surface: dark, with sparks.
Picture shiny()
{
    Picture p(64, 64, Rgba{16, 16, 24, 255});
    std::uint32_t seed = 77;
    for (int k = 0; k < 40; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        const auto x = static_cast<float>(seed >> 26);
        const auto y = static_cast<float>((seed >> 20) & 63u);
        const float r = 0.6f + static_cast<float>((seed >> 8) & 3u) * 0.4f;
        p.ellipse(x, y, r, r, Rgba{230, 236, 255, 255});
    }
    return p;
}

enum Material
{
    Wood = 0,
    Steel = 1,
    Leather = 2,
    Own = 3,
};

// The faces an item's model keeps: every face, once, facing out, by default; the items drawn solid (the weapons and
// shields) also leave out the faces their boxes hide. The others keep those for a mesh that may be drawn alone
// added onto what lies behind it (a glowing part), through which hidden faces would show.
using Faces = testkit::KitPropFaces;

void writeProp(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
               std::span<const std::string> textures, int actions = 1, int keys = 1, Faces faces = Faces::Outside)
{
    writeDemoModel(folder, relative, testkit::kitProp(boxes, textures, actions, keys, 1, {}, faces));
}

void writeProp(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
               const char* texture, int actions = 1, int keys = 1, Faces faces = Faces::Outside)
{
    const std::string textures[] = {std::string(texture) + ".jpg"};
    writeProp(folder, relative, boxes, textures, actions, keys, faces);
}

void writePicture(const std::filesystem::path& folder, const std::string& relative, const Picture& picture)
{
    testkit::writeFile((folder / relative).string(), ozjOf(picture));
}

// A model with a picture of its own beside it, named after the texture.
void writeItem(const std::filesystem::path& folder, const std::string& relative, std::span<const KitPropBox> boxes,
               const char* texture, const Picture& picture, Faces faces = Faces::Outside)
{
    writeProp(folder, relative, boxes, texture, 1, 1, faces);
    writePicture(folder, "Item/" + std::string(texture) + ".OZJ", picture);
}

// Weapons lie along -y with the grip at the origin and their flat sides facing x, as the held swords do.
std::vector<KitPropBox> spear()
{
    return {{{-2.4f, -90, -2.4f}, {2.4f, 30, 2.4f}, Wood},
            {{-1.2f, -114, -5}, {1.2f, -90, 5}, Steel},
            {{-1, -124, -3.5f}, {1, -112, 3.5f}, Steel, {0, kHalfTurn / 4, 0}},
            {{-3.8f, -94, -3.8f}, {3.8f, -88, 3.8f}, Own}};
}

// A bearded axe: the head's blade reaches out to +z, a short spike to -z (flat sides facing x, as a sword's).
std::vector<KitPropBox> axe()
{
    return {{{-3, -100, -3}, {3, 30, 3}, Wood},         {{-3.8f, 10, -3.8f}, {3.8f, 30, 3.8f}, Leather},
            {{-4.5f, -112, -6}, {4.5f, -88, 6}, Steel}, {{-1.6f, -116, 6}, {1.6f, -86, 26}, Steel},
            {{-1.2f, -126, 24}, {1.2f, -76, 34}, Own},  {{-1.6f, -104, -16}, {1.6f, -96, -6}, Steel}};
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
            parts.push_back({{-2.4f, std::min(y0, y0 + side * 10), 4 * a * a * 10 - 2.4f},
                             {2.4f, std::max(y0, y0 + side * 10), 4 * a * a * 10 + 2.4f},
                             Wood,
                             {side * a, 0, 0}});
        }
    }
    parts.push_back({{-2.5f, -5, -2.5f}, {2.5f, 5, 2.5f}, Leather});
    parts.push_back({{-0.6f, -48, 13.4f}, {0.6f, 48, 14.6f}, Own});
    return parts;
}

// A crossbow: the stock along -y with the grip at the origin, the prod across it at the front (its arms bent back
// a little) and the string from tip to tip.
std::vector<KitPropBox> crossbow()
{
    std::vector<KitPropBox> parts{{{-3, -62, -3.5f}, {3, 22, 3.5f}, Wood},
                                  {{-2.5f, 8, -12}, {2.5f, 16, 3}, Wood, {-0.3f, 0, 0}},
                                  {{-1, -40, 3.5f}, {1, 4, 5}, Steel},
                                  {{-4, -64, -4}, {4, -56, 4}, Steel}};
    for (const float side : {-1.0f, 1.0f})
    {
        parts.push_back(
            {{std::min(0.0f, side * 36), -62, -2}, {std::max(0.0f, side * 36), -56, 2}, Own, {0, 0, side * 0.18f}});
        parts.push_back({{std::min(side * 4, side * 34), -50, -0.6f},
                         {std::max(side * 4, side * 34), -49, 0.6f},
                         Leather,
                         {0, 0, -side * 0.22f}});
    }
    return parts;
}

// A quiver of bolts, worn on the back: a leather tube along y with a steel rim at its closed end (+y) and the
// bolts' ends standing out of its open end at -y.
std::vector<KitPropBox> quiver()
{
    std::vector<KitPropBox> parts{{{-6, -12, -6}, {6, 48, 6}, Leather}, {{-6.6f, 42, -6.6f}, {6.6f, 48, 6.6f}, Steel}};
    for (const float x : {-3.0f, 0.0f, 3.0f})
    {
        parts.push_back({{x - 0.8f, -26, -0.8f}, {x + 0.8f, -12, 0.8f}, Wood});
        parts.push_back({{x - 1.2f, -30, -2.5f}, {x + 1.2f, -24, 2.5f}, Own});
    }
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
    return {{{-7.5f, -7.5f, 2}, {7.5f, 7.5f, 17}, Own, {kHalfTurn / 4, kHalfTurn / 5, 0}},
            {{-5, -5, 4.5f}, {5, 5, 14.5f}, Steel, {0, kHalfTurn / 4, kHalfTurn / 4}}};
}

// A coin lying flat and one standing on it, so that it reads as a coin from above and from the side.
std::vector<KitPropBox> coin()
{
    return {{{-9, -9, 0}, {9, 9, 3}, Own},
            {{-6.5f, -11.5f, 0.2f}, {6.5f, 11.5f, 2.8f}, Own},
            {{-11.5f, -6.5f, 0.2f}, {11.5f, 6.5f, 2.8f}, Own},
            {{-9, -1.5f, 3}, {9, 1.5f, 21}, Own},
            {{-6.5f, -1.3f, 0.5f}, {6.5f, 1.3f, 23.5f}, Own},
            {{-11.5f, -1.3f, 5.5f}, {11.5f, 1.3f, 18.5f}, Own}};
}

// The spiked mace's spikes are its mesh 0, the part of it that glows; the rest is mesh 1.
std::vector<KitPropBox> mace(bool spiked)
{
    const int body = spiked ? 1 : 0;
    std::vector<KitPropBox> parts{{{-2, -60, -2}, {2, 18, 2}, Wood, {}, body},
                                  {{-3, 10, -3}, {3, 18, 3}, Leather, {}, body},
                                  {{-9, -80, -9}, {9, -60, 9}, Steel, {}, body}};
    if (spiked)
    {
        for (int k = 0; k < 4; ++k)
        {
            parts.push_back(
                {{-13, -72, -1.5f}, {13, -68, 1.5f}, Own, {0, static_cast<float>(k) * kHalfTurn / 4, 0}, 0});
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
    return {{{-3, -110, -3}, {3, 30, 3}, Wood},
            {{-4.5f, -118, -4.5f}, {4.5f, -108, 4.5f}, Leather},
            {{-8, -134, -8}, {8, -118, 8}, Own, {kHalfTurn / 4, kHalfTurn / 4, 0}}};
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
    // What metal items reflect, in their glows and on the blades that shine.
    writePicture(folder, "Effect/Chrome01.OZJ",
                 chrome(Rgba{110, 140, 200, 255}, Rgba{236, 240, 250, 255}, Rgba{60, 54, 48, 255}));
    writePicture(folder, "Effect/Chrome02.OZJ",
                 chrome(Rgba{170, 120, 60, 255}, Rgba{255, 236, 180, 255}, Rgba{70, 44, 24, 255}));
    writePicture(folder, "Effect/Shiny01.OZJ", shiny());

    writeItem(folder, "Item/Gold01.bmd", coin(), "DemoCoin", materials(Rgba{236, 196, 60, 255}, 1));
    writeItem(folder, "Item/Spear01.bmd", spear(), "DemoSpear", materials(Rgba{200, 40, 40, 255}, 2), Faces::Seen);
    writeProp(folder, "Item/Spear08.bmd", spear(), "DemoSpear", 1, 1, Faces::Seen);
    writeProp(folder, "Item/Spear09.bmd", spear(), "DemoSpear", 1, 1,
              Faces::Seen); // the spear 104 the goblin brute carries
    writeItem(folder, "Item/Bow01.bmd", bow(), "DemoBow", materials(Rgba{240, 236, 220, 255}, 3), Faces::Seen);
    writeItem(folder, "Item/Shield01.bmd", shield(), "DemoShield", materials(Rgba{40, 70, 170, 255}, 4), Faces::Seen);
    // The shield and the crossbows monsters carry: the shield 201, the crossbows 138 and 141; and what the
    // launcher's crossbowmen hold: the crossbow 139 and the bolts 135 on their backs.
    writeItem(folder, "Item/Shield10.bmd", shield(), "DemoTowerShield", materials(Rgba{150, 40, 36, 255}, 13),
              Faces::Seen);
    writeItem(folder, "Item/CrossBow03.bmd", crossbow(), "DemoCrossbow", materials(Rgba{70, 70, 78, 255}, 14),
              Faces::Seen);
    writeItem(folder, "Item/CrossBow04.bmd", crossbow(), "DemoLightCrossbow", materials(Rgba{170, 130, 70, 255}, 16),
              Faces::Seen);
    writeItem(folder, "Item/CrossBow06.bmd", crossbow(), "DemoHeavyCrossbow", materials(Rgba{60, 110, 70, 255}, 15),
              Faces::Seen);
    writeItem(folder, "Item/Arrows01.bmd", quiver(), "DemoBolts", materials(Rgba{200, 60, 40, 255}, 17), Faces::Seen);
    writeItem(folder, "Item/Potion01.bmd", potion(), "DemoPotion", materials(Rgba{210, 30, 40, 255}, 5));
    writeItem(folder, "Item/Potion05.bmd", potion(), "DemoManaPotion", materials(Rgba{40, 70, 220, 255}, 10));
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
    const std::string spikedMace[] = {"DemoMaceGlow.jpg", "DemoMace.jpg"};
    writeProp(folder, "Item/Mace06.bmd", mace(true), spikedMace, 1, 4);
    writePicture(folder, "Item/DemoMace.OZJ", materials(Rgba{90, 90, 100, 255}, 8));
    writePicture(folder, "Item/DemoMaceGlow.OZJ", materials(Rgba{255, 110, 30, 255}, 12));
    writeProp(folder, "Item/Staff07.bmd", staff(), "DemoStaff", 1, 4);
    writeProp(folder, "Item/Staff09.bmd", staff(), "DemoStaff", 1, 4); // the staff a monster's skill throws
    // The staff glows whole, drawn a second time over itself: its picture is dark, or it would wash out.
    Picture staffPicture = materials(Rgba{90, 200, 255, 255}, 9);
    staffPicture.fillRect(0, 0, 64, 64, Rgba{0, 0, 0, 150});
    writePicture(folder, "Item/DemoStaff.OZJ", staffPicture);
    // The item table's "Iron Axe" stands in the swords' group (type 1), so its model has a sword's name.
    writeItem(folder, "Item/Sword02.bmd", axe(), "DemoAxe", materials(Rgba{236, 240, 248, 255}, 11), Faces::Seen);
    writeProp(folder, "Item/Axe07.bmd", axe(), "DemoAxe", 1, 1, Faces::Seen);
}

} // namespace zq::demodata
