// The demo's monsters and NPCs: kit creatures with painted skins at the paths the character catalog gives their
// types, and the castle gate and its statue as kit posts.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitCreatures.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitMonsterPosts.hpp"

#include <array>
#include <string>

namespace zq::demodata
{

namespace
{

using FaceKind = CreatureFace;

Picture creatureSkin(Rgba skin, Rgba cloth, Rgba dark, Rgba eyes, FaceKind face, std::uint32_t seed)
{
    Picture p(128, 128);
    p.fillRect(0, 0, 64, 64, skin);
    p.grain(0, 0, 64, 64, 0.12f, seed);
    p.fillRect(64, 0, 64, 64, skin);
    p.grain(64, 0, 64, 64, 0.08f, seed + 1);
    p.fillRect(0, 64, 64, 64, cloth);
    p.grain(0, 64, 64, 64, 0.15f, seed + 2);
    for (float y = 70; y < 128; y += 14)
    {
        p.fillRect(0, y, 64, 2, shade(cloth, 0.6f));
    }
    p.fillRect(0, 64, 64, 4, shade(cloth, 0.5f));
    p.fillRect(64, 64, 64, 64, dark);
    p.grain(64, 64, 64, 64, 0.1f, seed + 3);

    // The face quarter: 64 x 64 from (64, 0), read upright.
    const float cx = 96.0f;
    switch (face)
    {
    case FaceKind::Monster:
        for (const float side : {-1.0f, 1.0f})
        {
            const std::array<Point, 3> eye{{{cx + side * 6, 24}, {cx + side * 20, 17}, {cx + side * 17, 28}}};
            p.polygon(eye, eyes);
            p.line({cx + side * 4, 15}, {cx + side * 22, 10}, 3, shade(skin, 0.45f));
        }
        p.fillRect(cx - 14, 42, 28, 6, Rgba{40, 10, 10, 255});
        for (const float x : {cx - 11.0f, cx + 7.0f})
        {
            const std::array<Point, 3> fang{{{x, 42}, {x + 4, 42}, {x + 2, 52}}};
            p.polygon(fang, Rgba{245, 240, 220, 255});
        }
        break;
    case FaceKind::Skull:
        for (const float side : {-1.0f, 1.0f})
        {
            p.ellipse(cx + side * 11, 24, 8, 9, Rgba{20, 16, 18, 255});
            p.ellipse(cx + side * 11, 25, 3, 3, eyes);
        }
        p.polygon(std::array<Point, 3>{{{cx, 32}, {cx - 4, 40}, {cx + 4, 40}}}, Rgba{30, 26, 28, 255});
        for (float x = cx - 14; x < cx + 14; x += 5)
        {
            p.fillRect(x, 46, 4, 7, Rgba{235, 230, 215, 255});
            p.fillRect(x + 4, 46, 1, 7, Rgba{40, 36, 34, 255});
        }
        break;
    case FaceKind::Person:
    case FaceKind::Bearded:
        for (const float side : {-1.0f, 1.0f})
        {
            p.ellipse(cx + side * 11, 26, 5, 3.5f, Rgba{250, 250, 245, 255});
            p.ellipse(cx + side * 11, 26, 2.5f, 2.5f, eyes);
            p.fillRect(cx + side * 11 - 6, 18, 12, 2.5f, shade(skin, 0.5f));
        }
        p.fillRect(cx - 2, 29, 4, 9, shade(skin, 0.8f));
        p.fillRect(cx - 8, 44, 16, 3, Rgba{140, 60, 60, 255});
        p.fillRect(64, 0, 64, 8, shade(cloth, 0.9f));
        if (face == FaceKind::Bearded)
        {
            p.polygon(std::array<Point, 5>{{{cx - 22, 36}, {cx + 22, 36}, {cx + 16, 62}, {cx, 64}, {cx - 16, 62}}},
                      Rgba{120, 80, 50, 255});
            p.fillRect(cx - 8, 43, 16, 3, Rgba{90, 40, 40, 255});
        }
        break;
    case FaceKind::Crawler:
        for (int i = 0; i < 6; ++i)
        {
            const float x = cx - 15 + 6 * static_cast<float>(i);
            p.ellipse(x, i % 2 == 0 ? 20 : 26, 3, 3, eyes);
        }
        for (const float side : {-1.0f, 1.0f})
        {
            p.line({cx + side * 6, 40}, {cx + side * 12, 58}, 4, Rgba{30, 20, 30, 255});
        }
        break;
    case FaceKind::Stone:
        for (const float side : {-1.0f, 1.0f})
        {
            p.fillRect(cx + side * 12 - 7, 22, 14, 5, eyes);
        }
        p.line({cx - 20, 8}, {cx - 6, 34}, 2, shade(skin, 0.5f));
        p.line({cx + 18, 40}, {cx + 4, 60}, 2, shade(skin, 0.5f));
        p.fillRect(cx - 12, 46, 24, 4, shade(skin, 0.4f));
        break;
    }
    return p;
}

struct DemoCreature
{
    const char* path;
    const char* texture; // the skin's stem, in the model's folder
    testkit::KitCreatureShape shape;
    CreatureLook look;
};

testkit::KitCreatureShape biped(float leg, float body, float width, float depth, float head, float arm, float armT,
                                float legT, int headBone, int right, int left)
{
    testkit::KitCreatureShape s;
    s.legLength = leg;
    s.bodyLength = body;
    s.bodyWidth = width;
    s.bodyDepth = depth;
    s.headSize = head;
    s.armLength = arm;
    s.armThickness = armT;
    s.legThickness = legT;
    s.headBone = headBone;
    s.rightHandBone = right;
    s.leftHandBone = left;
    return s;
}

// A person: an NPC about 200 units tall, as high as the client raises the name over a character that is not a player
// (a player's head ends where his name begins), so that the name stands just over its head; `robe` is how far a robe
// reaches below the hips on legs of 74 units, and reaches as far down the longer legs.
testkit::KitCreatureShape person(float robe, testkit::KitCreatureSkin limbs = testkit::KitCreatureSkin::Skin)
{
    constexpr float kLeg = 98.0f;
    testkit::KitCreatureShape s = biped(kLeg, 76, 36, 22, 28, 78, 9, 11, 20, 42, 33);
    s.robe = robe * kLeg / 74.0f;
    s.limbSkin = limbs;
    return s;
}

testkit::KitCreatureShape crawler()
{
    testkit::KitCreatureShape s;
    s.legPairs = 4;
    s.legLength = 34;
    s.bodyLength = 70;
    s.bodyWidth = 36;
    s.bodyDepth = 30;
    s.headSize = 22;
    s.armLength = 60;
    s.legThickness = 6;
    s.bodySkin = testkit::KitCreatureSkin::Skin;
    s.limbSkin = testkit::KitCreatureSkin::Skin;
    s.headBone = 6;
    return s;
}

// Types whose glow lights the model's texture number 0 (the bone walker's and the stone golem's) get their eyes as
// that mesh, so that the eyes glow and not the whole body, which drawn lit up over the grass looks washed out white.
testkit::KitCreatureShape glowingEyes(testkit::KitCreatureShape shape)
{
    shape.glowingEyes = true;
    shape.eyeTexel = {0.845f, 0.195f}; // the right eye of the skull's and the stone face's
    return shape;
}

// Each monster kind with its own shape and size; the head and hand bones are the ones the monster tables name
// for the model kind at that path.
std::vector<DemoCreature> demoCreatures()
{
    // The goblins: type 0 leaves out mesh 0, the helm and shoulder plates that types 4 and 8 wear.
    testkit::KitCreatureShape goblin = biped(40, 38, 30, 18, 26, 38, 8, 10, 20, 42, 33);
    goblin.armour = true;
    return {
        {"Monster/Monster01.bmd",
         "Goblin",
         goblin,
         // The helm and plates in weathered iron: the camera looks down on them, and near black they hid the goblin.
         {{96, 142, 62, 255}, {112, 80, 48, 255}, {118, 112, 100, 255}, {255, 210, 40, 255}, FaceKind::Monster}},
        {"Monster/Monster08.bmd",
         "Ogre",
         biped(64, 60, 52, 30, 30, 62, 14, 18, 20, 42, 33),
         {{150, 122, 100, 255}, {92, 62, 40, 255}, {50, 36, 30, 255}, {230, 60, 40, 255}, FaceKind::Monster}},
        {"Monster/Monster16.bmd",
         "BoneWalker",
         glowingEyes(biped(70, 50, 30, 14, 22, 60, 6, 7, 19, 30, 39)),
         {{222, 216, 196, 255}, {78, 76, 90, 255}, {32, 30, 36, 255}, {255, 80, 40, 255}, FaceKind::Skull}},
        {"Monster/Monster23.bmd",
         "ImpArcher",
         biped(42, 36, 28, 16, 24, 36, 7, 9, 6, 25, 16),
         {{176, 64, 52, 255}, {52, 72, 42, 255}, {40, 28, 26, 255}, {255, 240, 120, 255}, FaceKind::Monster}},
        {"Monster/Monster33.bmd",
         "CaveSpider",
         crawler(),
         {{62, 44, 74, 255}, {80, 56, 90, 255}, {30, 22, 36, 255}, {220, 40, 40, 255}, FaceKind::Crawler}},
        {"Monster/Monster36.bmd",
         "StoneGolem",
         glowingEyes(biped(60, 70, 60, 34, 28, 70, 18, 22, 19, 30, 39)),
         {{132, 130, 124, 255}, {84, 110, 62, 255}, {70, 68, 66, 255}, {120, 220, 255, 255}, FaceKind::Stone}},
        {"NPC/ZezoduTrader01.bmd",
         "Trader",
         person(52),
         {{228, 192, 160, 255}, {50, 90, 160, 255}, {60, 44, 30, 255}, {60, 110, 60, 255}, FaceKind::Person}},
        {"NPC/Smith01.bmd",
         "Smith",
         person(0, testkit::KitCreatureSkin::Skin),
         {{212, 170, 136, 255}, {96, 64, 40, 255}, {40, 34, 30, 255}, {70, 50, 30, 255}, FaceKind::Bearded}},
        {"NPC/Wizard01.bmd",
         "Sage",
         person(70),
         {{232, 200, 176, 255}, {110, 60, 150, 255}, {50, 36, 60, 255}, {70, 90, 160, 255}, FaceKind::Bearded}},
    };
}

std::string folderOf(const char* path)
{
    const std::string p(path);
    return p.substr(0, p.find('/') + 1);
}

} // namespace

testkit::KitCreatureShape personShape(float robe)
{
    return person(robe);
}

void writeCreature(const std::filesystem::path& folder, const char* path, const char* texture,
                   testkit::KitCreatureShape shape, const CreatureLook& look, std::uint32_t seed)
{
    shape.textureName = std::string(texture) + ".jpg";
    writeDemoModel(folder, path, testkit::kitCreature(shape));
    const Picture skin = creatureSkin(look.skin, look.cloth, look.dark, look.eyes, look.face, seed);
    // Painted at twice the size it is stored at: the face's lines come out smooth.
    testkit::writeFile((folder / (folderOf(path) + texture + ".OZJ")).string(), ozjOf(skin.halved()));
}

namespace
{

// The hounds of types 1 and 5 share a model whose type leaves out one of two armours: mesh 0 of iron (the warlord,
// type 5, wears it) and mesh 1 of leather (the raider, type 1), each a helm with shoulder plates; the body is mesh 2.
void writeHounds(const std::filesystem::path& folder)
{
    testkit::KitCreatureShape hound = biped(48, 44, 34, 20, 26, 44, 9, 11, 5, 19, 14);
    hound.armour = true;
    const CreatureLook leather{
        {150, 118, 84, 255}, {120, 44, 36, 255}, {84, 58, 36, 255}, {250, 190, 60, 255}, FaceKind::Monster};
    writeCreature(folder, "Monster/Monster02.bmd", "Hound", hound, leather, 330);
    CreatureLook iron = leather;
    iron.dark = {150, 156, 168, 255};
    testkit::writeFile((folder / "Monster/HoundIron.OZJ").string(),
                       ozjOf(creatureSkin(iron.skin, iron.cloth, iron.dark, iron.eyes, iron.face, 330).halved()));

    hound.textureName = "Hound.jpg";
    testkit::BmdSpec spec = testkit::kitCreature(hound);
    testkit::BmdSpecMesh ironArmour = spec.meshes.front();
    ironArmour.textureName = "HoundIron.jpg";
    spec.meshes.front().textureNumber = 1;
    spec.meshes.back().textureNumber = 2;
    spec.meshes.insert(spec.meshes.begin(), std::move(ironArmour));
    writeDemoModel(folder, "Monster/Monster02.bmd", spec);
}

} // namespace

void writeDemoMonsters(const std::filesystem::path& folder)
{
    std::uint32_t seed = 300;
    for (const DemoCreature& c : demoCreatures())
    {
        writeCreature(folder, c.path, c.texture, c.shape, c.look, seed++);
    }
    writeHounds(folder);
    // The castle gate and its statue share one shape, so that their bone-vertex points differ by the gate offset
    // alone: a post of dark oak with iron bands, and one of stone.
    for (const char* path : {"Monster/Monster61.bmd", "Monster/Monster62.bmd"})
    {
        writeDemoModel(folder, path, testkit::kitMonsterPost(200.0f, "KitMonsterPost.jpg"));
    }
    Picture gate(32, 32, Rgba{96, 66, 40, 255});
    gate.grain(0, 0, 32, 32, 0.2f, 77);
    for (const float y : {6.0f, 22.0f})
    {
        gate.fillRect(0, y, 32, 3, Rgba{60, 60, 66, 255});
    }
    testkit::writeFile((folder / "Monster/KitMonsterPost.OZJ").string(), ozjOf(gate));
    testkit::writeFile((folder / "NPC/KitMonsterPost.OZJ").string(), testkit::solidOzj(8, 90, 120, 150));
}

} // namespace zq::demodata
