// The demo's player body: the kit player skeleton with its helpers, mounts, wings and weapons.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitProps.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace zq::demodata
{

namespace
{

using testkit::BmdSpecBoneAction;

// The bone a guild mark hangs from, and how the demo skeleton places it. The mark hangs 20 along the bone's x, 5
// against its y and 10 below it; turned half about x, the bone puts the mark's middle 195 over the feet, above the
// helm (182), lying flat, so that the camera sees it alike at every heading of the body.
constexpr std::size_t kGuildMarkBone = 26;
constexpr Vec3 kGuildMarkBonePosition{-20.0f, -5.0f, 185.0f};
constexpr Vec3 kGuildMarkBoneTurn{3.1415927f, 0.0f, 0.0f};

// An armour part's picture: its colour with the part's own detail (rivets, plates, seams, laces).
Picture armourPicture(std::size_t part, const std::array<std::uint8_t, 3>& rgb)
{
    const Rgba c{rgb[0], rgb[1], rgb[2], 255};
    Picture p(32, 32, c);
    p.grain(0, 0, 32, 32, 0.08f, static_cast<std::uint32_t>(part) + 21);
    switch (part)
    {
    case 0: // helm: a band with rivets
        p.fillRect(0, 20, 32, 5, shade(c, 0.7f));
        for (float x = 3; x < 32; x += 7)
        {
            p.ellipse(x, 22.5f, 1.5f, 1.5f, shade(c, 1.3f));
        }
        break;
    case 1: // armour: plates edged in gold
        for (float y = 0; y < 32; y += 8)
        {
            p.fillRect(0, y, 32, 1.5f, Rgba{220, 180, 90, 255});
        }
        p.fillRect(15, 0, 2, 32, shade(c, 0.7f));
        break;
    case 2: // pants: seams
        p.fillRect(15, 0, 2, 32, shade(c, 0.6f));
        break;
    case 3: // gloves: stitched cuffs
        p.fillRect(0, 0, 32, 6, shade(c, 0.75f));
        break;
    default: // boots: laces
        for (float y = 4; y < 28; y += 6)
        {
            p.line({12, y}, {20, y + 3}, 1.2f, shade(c, 2.2f));
        }
        break;
    }
    return p;
}

// The leather cap worn on the head (it takes the place of the body kind's head): the head, a dome of leather
// in two steps with a seam and a brim; its picture's quarters are skin, leather, dark leather and stitching.
testkit::BmdSpec leatherCap()
{
    const testkit::KitPropBox boxes[] = {{{-10, -10, 150}, {10, 10, 174}, 0},
                                         {{-12.5f, -12.5f, 170}, {12.5f, 12.5f, 180}, 1},
                                         {{-9.5f, -9.5f, 180}, {9.5f, 9.5f, 186}, 1},
                                         {{-1, -13, 170}, {1, 13, 186.5f}, 3},
                                         {{-14.5f, -14.5f, 168}, {14.5f, 14.5f, 171}, 2}};
    return testkit::kitProp(boxes, "DemoLeatherCap.jpg");
}

Picture leatherCapPicture()
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, Rgba{224, 180, 140, 255});
    p.fillRect(32, 0, 32, 32, Rgba{140, 92, 50, 255});
    p.grain(32, 0, 32, 32, 0.12f, 31);
    p.fillRect(0, 32, 32, 32, Rgba{86, 54, 28, 255});
    p.fillRect(32, 32, 32, 32, Rgba{120, 80, 44, 255});
    for (float y = 34; y < 64; y += 6)
    {
        p.fillRect(46, y, 4, 3, Rgba{230, 210, 170, 255});
    }
    return p;
}

// The town's archer, drawn on the player skeleton as every NPC of its type is: a person in a hooded tunic with a
// bow at the side, as tall as the other NPCs (the boxes below stretched by a tenth up). Every box hangs on the root
// bone and stands as stored, so the player skeleton's actions turn the archer whole and keep it upright.
testkit::BmdSpec archer()
{
    constexpr float kStretch = 1.1f;
    testkit::KitPropBox boxes[] = {
        {{-10, -7, 0}, {-2, 7, 14}, 2},
        {{2, -7, 0}, {10, 7, 14}, 2}, // boots
        {{-9, -5, 14}, {-2, 5, 90}, 2},
        {{2, -5, 14}, {9, 5, 90}, 2}, // legs
        {{-12, -8, 86}, {12, 8, 150}, 1},
        {{-12.5f, -8.5f, 92}, {12.5f, 8.5f, 98}, 2}, // tunic, belt
        {{-19, -5, 96}, {-13, 5, 148}, 1},
        {{13, -5, 96}, {19, 5, 148}, 1}, // arms
        {{-19, -4.5f, 86}, {-13, 4.5f, 96}, 0},
        {{13, -4.5f, 86}, {19, 4.5f, 96}, 0},        // hands
        {{-8, -8, 150}, {8, 8, 172}, 0},             // head
        {{-9.5f, -9.5f, 170}, {9.5f, 9.5f, 180}, 1}, // the hood's top
        {{-10, -9.5f, 152}, {-8, 9.5f, 172}, 1},
        {{8, -9.5f, 152}, {10, 9.5f, 172}, 1}, // and sides
        {{-23, -1.2f, 60}, {-21, 1.2f, 170}, 3},
        {{-21.5f, -0.4f, 66}, {-20.5f, 0.4f, 164}, 0}, // bow, string
    };
    for (testkit::KitPropBox& box : boxes)
    {
        box.low.z *= kStretch;
        box.high.z *= kStretch;
    }
    return testkit::kitProp(boxes, "DemoArcher.jpg");
}

// The archer's picture: skin, green cloth, brown leather and the bow's wood.
Picture archerPicture()
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, Rgba{224, 180, 140, 255});
    p.fillRect(32, 0, 32, 32, Rgba{54, 110, 52, 255});
    p.grain(32, 0, 32, 32, 0.1f, 41);
    p.fillRect(0, 32, 32, 32, Rgba{104, 70, 40, 255});
    p.grain(0, 32, 32, 32, 0.12f, 42);
    p.fillRect(32, 32, 32, 32, Rgba{150, 104, 56, 255});
    return p;
}

void writeGear(const std::filesystem::path& folder, const std::string& relative, int actions, int keys,
               const char* texture)
{
    writeDemoModel(folder, relative, testkit::kitAnimatedModel("KitGear", actions, keys, texture));
}

} // namespace

void writeDemoBodies(const std::filesystem::path& folder)
{
    // The item windows lower the body to show an armour part in its cell, which moves only the root of a
    // position-locked first action.
    testkit::BmdSpec player = testkit::kitPlayer();
    player.actions.at(0).lockPositions = true;
    player.actions.at(0).lockedPositions.assign(static_cast<std::size_t>(player.actions.at(0).keyCount), Vec3{});
    // On the kit skeleton the guild mark's bone sits inside the chest, where the armour hides the mark.
    for (BmdSpecBoneAction& keys : player.bones.at(kGuildMarkBone).actions)
    {
        std::fill(keys.positions.begin(), keys.positions.end(), kGuildMarkBonePosition);
        std::fill(keys.rotations.begin(), keys.rotations.end(), kGuildMarkBoneTurn);
    }
    writeDemoModel(folder, "Player/Player.bmd", player);
    testkit::writeFile((folder / "Player/KitPlayer.OZJ").string(), testkit::solidOzj(8, 200, 170, 140));
    // The skeleton draws nothing itself: a body is its armour parts, one set for each of the four body kinds and
    // for the three evolved kinds (numbered 201 to 203).
    for (std::size_t part = 0; part < kDemoPlayerParts.size(); ++part)
    {
        const DemoPlayerPart& look = kDemoPlayerParts[part];
        for (const char* kind : {"01", "02", "03", "04", "201", "202", "203"})
        {
            writeDemoModel(folder, "Player/" + std::string(look.prefix) + kind + ".bmd",
                           testkit::kitPlayerPart(static_cast<int>(part), std::string(look.picture) + ".jpg"));
        }
        testkit::writeFile((folder / "Player" / (std::string(look.picture) + ".OZJ")).string(),
                           ozjOf(armourPicture(part, look.rgb)));
    }
    // The body's shadow: every part's mesh on the player skeleton, flattened onto the ground when drawn.
    testkit::BmdSpec shadow = testkit::kitPlayerPart(0, "KitPlayer.jpg");
    for (int part = 1; part < static_cast<int>(kDemoPlayerParts.size()); ++part)
    {
        for (testkit::BmdSpecMesh& mesh : testkit::kitPlayerPart(part, "KitPlayer.jpg").meshes)
        {
            shadow.meshes.push_back(std::move(mesh));
        }
    }
    writeDemoModel(folder, "Player/Shadow01.bmd", shadow);
    writeDemoModel(folder, "Skill/Skeleton02.bmd", archer());
    testkit::writeFile((folder / "Skill/DemoArcher.OZJ").string(), ozjOf(archerPicture()));
    // The leather cap of the item table (helm 0).
    writeDemoModel(folder, "Player/HelmMale01.bmd", leatherCap());
    testkit::writeFile((folder / "Player/DemoLeatherCap.OZJ").string(), ozjOf(leatherCapPicture()));
    // The armour sets that bodies wear without the item table naming them: leather (set 1, which the character
    // scene's bodies wear) and steel plate (set 10, which place characters wear).
    constexpr std::array<const char*, 4> kMaleParts{"ArmorMale", "PantMale", "GloveMale", "BootMale"};
    for (const auto& [set, rgb] : {std::pair{"01", std::array<std::uint8_t, 3>{128, 84, 46}},
                                   std::pair{"10", std::array<std::uint8_t, 3>{170, 176, 190}}})
    {
        for (std::size_t part = 1; part < kDemoPlayerParts.size(); ++part)
        {
            const std::string picture = std::string("DemoSet") + set + "_" + std::to_string(part);
            writeDemoModel(folder, "Player/" + std::string(kMaleParts[part - 1]) + set + ".bmd",
                           testkit::kitPlayerPart(static_cast<int>(part), picture + ".jpg"));
            testkit::writeFile((folder / "Player" / (picture + ".OZJ")).string(), ozjOf(armourPicture(part, rgb)));
        }
    }
    writeDemoModel(folder, "Player/HelmMale10.bmd", testkit::kitPlayerPart(0, "DemoSet10_0.jpg"));
    testkit::writeFile((folder / "Player/DemoSet10_0.OZJ").string(), ozjOf(armourPicture(0, {170, 176, 190})));

    writeDemoModel(folder, "Player/Helper01.bmd", testkit::kitCompanion());
    writeGear(folder, "Player/Helper02.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Player/Helper03.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Player/Helper04.bmd", 1, 4, "KitGear.jpg");
    writeGear(folder, "Skill/Rider01.bmd", 8, 4, "KitGear.jpg");
    writeGear(folder, "Skill/Rider02.bmd", 8, 4, "KitGear.jpg");
    writeGear(folder, "Item/Wing01.bmd", 1, 4, "KitGear.jpg");
    writeDemoModel(folder, "Item/Wing07.bmd", testkit::kitWings(2, 4, "KitGear.jpg"));
    writeDemoModel(folder, "Item/Sword01.bmd", testkit::kitSword());
    for (const char* sword :
         {"Item/Sword05.bmd", "Item/Sword08.bmd", "Item/Sword18.bmd", "Item/Sword19.bmd", "Item/Sword32.bmd"})
    {
        writeDemoModel(folder, sword, testkit::kitSword());
    }
    writeDemoHeldWeapons(folder);
    for (const char* picture :
         {"Item/KitGear.OZJ", "Skill/KitGear.OZJ", "Item/KitCompanion0.OZJ", "Item/KitCompanion1.OZJ"})
    {
        testkit::writeFile((folder / picture).string(), testkit::solidOzj(8, 120, 160, 220));
    }
    // The kit sword's blade, guard, grip and pommel.
    Picture blade(32, 32);
    blade.verticalGradient(0, 0, 32, 32, Rgba{236, 240, 248, 255}, Rgba{150, 156, 170, 255});
    blade.fillRect(0, 15, 32, 2, Rgba{110, 116, 130, 255});
    Picture guard(16, 16, Rgba{200, 160, 70, 255});
    guard.grain(0, 0, 16, 16, 0.15f, 11);
    Picture grip(16, 16, Rgba{90, 54, 30, 255});
    for (float y = 1; y < 16; y += 4)
    {
        grip.fillRect(0, y, 16, 1.5f, Rgba{60, 34, 18, 255});
    }
    Picture pommel(16, 16, Rgba{200, 160, 70, 255});
    pommel.ellipse(8, 8, 5, 5, Rgba{180, 30, 40, 255});
    const std::array<const Picture*, 4> swordParts{&blade, &guard, &grip, &pommel};
    for (std::size_t i = 0; i < swordParts.size(); ++i)
    {
        testkit::writeFile((folder / ("Item/KitSword" + std::to_string(i) + ".OZJ")).string(), ozjOf(*swordParts[i]));
    }
}

} // namespace zq::demodata
