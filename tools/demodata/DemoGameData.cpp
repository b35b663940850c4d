// The demo's game tables and the files that carry them, its sounds and its box model, written by the test kit's
// writers with our constants.
#include "tools/demodata/DemoGameData.hpp"

#include "core/Constants.hpp"
#include "tools/demodata/DemoFiles.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testkit/GameDataWriters.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq::demodata
{

namespace
{

constexpr std::uint32_t kClientToServerSeed = 0x5EED0001u;
constexpr std::uint32_t kServerToClientSeed = 0x5EED0002u;

using demofiles::write;

ItemDefinition item(const char* name, std::uint8_t width, std::uint8_t height, std::uint8_t level, std::uint32_t money)
{
    ItemDefinition definition;
    definition.name = name;
    definition.width = width;
    definition.height = height;
    definition.dropLevel = level;
    definition.levelRequirement = level;
    definition.durability = 20;
    definition.money = money;
    definition.classRequirements = {1, 1, 1, 1};
    return definition;
}

} // namespace

std::vector<ItemDefinition> demoItems()
{
    std::vector<ItemDefinition> items(kItemCount);
    items[0] = item("Short Sword", 1, 3, 1, 100);
    items[1] = item("Iron Axe", 2, 3, 4, 250);
    items[17] = item("Long Sword", 1, 4, 12, 900);
    items[18] = item("Broad Sword", 2, 4, 18, 1400);
    items[31] = item("Rune Blade", 2, 4, 30, 4000);
    items[2 * 32 + 2] = item("War Hammer", 2, 3, 15, 1100);
    items[2 * 32 + 5] = item("Morning Star", 2, 3, 22, 1800);
    items[3 * 32 + 0] = item("Light Spear", 1, 4, 3, 200);
    items[4 * 32 + 0] = item("Hunting Bow", 2, 4, 2, 180);
    items[5 * 32 + 6] = item("Oak Staff", 1, 4, 10, 700);
    items[6 * 32 + 0] = item("Round Shield", 2, 2, 1, 120);
    items[7 * 32 + 0] = item("Leather Cap", 2, 2, 1, 60);
    // The defence stat: what the tooltip, the character window and the monsters' blows go by.
    items[6 * 32 + 0].stats[3] = 4;
    items[7 * 32 + 0].stats[3] = 2;
    // Potions are priced by their value byte, not by money: the game's price rule then counts a stack's units
    // (6 x 6 x 10 / 12 = 30 coins a potion, a third of it when sold).
    items[14 * 32 + 0] = item("Small Healing Potion", 1, 1, 0, 0);
    items[14 * 32 + 4] = item("Small Mana Potion", 1, 1, 0, 0);
    items[14 * 32 + 0].value = 6;
    items[14 * 32 + 4].value = 6;
    items[14 * 32 + 13] = item("Sun Stone", 1, 1, 0, 0);
    items[14 * 32 + 15] = item("Coins", 1, 1, 0, 0);
    addDemoNpcItems(items);
    return items;
}

std::vector<NpcName> demoNpcNames()
{
    std::vector<NpcName> names{
        {0, "Goblin"},          {1, "Hound Raider"},  {4, "Goblin Scout"},       {5, "Hound Warlord"},
        {8, "Goblin Brute"},    {11, "Ogre"},         {22, "Bone Walker"},       {29, "Imp Archer"},
        {47, "Stone Golem"},    {52, "Moss Golem"},   {131, "Gate Statue"},      {132, "Castle Gate"},
        {133, "Castle Gate"},   {134, "Castle Gate"}, {150, "Cave Spider"},      {226, "Trainer Ola"},
        {229, "Merchant Brin"}, {231, "Trader Mira"}, {240, "Vaultkeeper Tove"}, {251, "Smith Haldor"},
        {254, "Master Elwin"}};
    const std::vector<NpcName> town = demoTownNpcNames();
    names.insert(names.end(), town.begin(), town.end());
    return names;
}

std::vector<SkillDefinition> demoSkills()
{
    std::vector<SkillDefinition> skills(kSkillCount);
    skills[1] = {"Fire Bolt", 0, 20, 10, 0, 6, 0};
    skills[2] = {"Ice Lance", 0, 28, 14, 0, 6, 0};
    skills[19] = {"Heavy Strike", 0, 15, 9, 5, 3, 0};
    skills[24] = {"Triple Shot", 0, 12, 8, 4, 6, 0};
    skills[6] = {"Blink", 0, 0, 30, 0, 6, 0};
    skills[16] = {"Soul Ward", 0, 0, 70, 0, 6, 0};
    skills[18] = {"Shield Wall", 0, 0, 10, 0, 0, 0};
    skills[26] = {"Mending Light", 0, 0, 20, 0, 6, 0};
    skills[27] = {"Guarding Light", 0, 0, 30, 0, 6, 0};
    skills[28] = {"Rallying Light", 0, 0, 40, 0, 6, 0};
    skills[41] = {"Whirling Blade", 0, 25, 10, 10, 2, 0};
    skills[43] = {"Piercing Rush", 0, 30, 12, 15, 4, 0};
    skills[47] = {"Lance Charge", 0, 40, 15, 10, 3, 0};
    skills[48] = {"Inner Fire", 0, 0, 20, 10, 0, 0};
    skills[49] = {"Ground Quake", 0, 40, 15, 15, 2, 0};
    skills[51] = {"Frost Arrow", 0, 20, 10, 5, 6, 0};
    skills[52] = {"Piercing Shot", 0, 20, 10, 5, 6, 0};
    return skills;
}

std::vector<GateDefinition> demoGates()
{
    std::vector<GateDefinition> gates(kGateCount);
    // Gate 1 in town leads to gate 2 on the second map (3), and back through gate 3 to gate 4. The town's gate is
    // the three cells under the portal's pane, which stands along y: a walk past the arch's sides stays in town.
    constexpr int x = DemoMapLayout::valeGateX;
    constexpr int y = DemoMapLayout::valeGateY;
    gates[1] = {1, 0, x, y - 1, x, y + 1, 2, 0, 0};
    gates[2] = {2, 3, 60, 60, 60, 60, 0, 0, 0};
    gates[3] = {1, 3, 50, 50, 52, 52, 4, 0, 0};
    gates[4] = {2, 0, 130, 130, 130, 130, 0, 0, 0};
    return gates;
}

namespace
{

// A 40-unit box on its base bone; the lid's four top corners ride on the lid bone, which sits on the top
// edge at y = 20 and turns about x.
testkit::BmdSpec demoBox()
{
    testkit::BmdSpec spec;
    spec.name = "Box";
    testkit::BmdSpecMesh mesh;
    mesh.textureName = "Box.jpg";
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) != 0 ? 20.0f : -20.0f;
        const float y = (i & 2) != 0 ? 20.0f : -20.0f;
        const bool top = (i & 4) != 0;
        // Top corners are stored in the lid bone's space (its origin is the hinge at y = 20, z = 40).
        mesh.vertices.push_back(
            {static_cast<std::int16_t>(top ? 1 : 0), top ? Vec3{x, y - 20.0f, 0.0f} : Vec3{x, y, 0.0f}});
    }
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int n = 0; n < 6; ++n)
    {
        mesh.normals.push_back({static_cast<std::int16_t>(n == 1 ? 1 : 0), normals[n], 0});
    }
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Quads: bottom, top, front, back, left, right.
    const std::int16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f)
    {
        testkit::BmdSpecTriangle quad;
        quad.corners = 4;
        for (int c = 0; c < 4; ++c)
        {
            quad.vertex[static_cast<std::size_t>(c)] = faces[f][c];
            quad.normal[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(f);
            quad.texCoord[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c);
        }
        mesh.triangles.push_back(quad);
    }
    spec.meshes = {mesh};

    spec.actions = {{1, false, {}}, {9, false, {}}};
    testkit::BmdSpecBone base;
    base.name = "Base";
    base.parent = -1;
    base.actions = {{{Vec3{}}, {Vec3{}}}, {std::vector<Vec3>(9), std::vector<Vec3>(9)}};
    testkit::BmdSpecBone lid;
    lid.name = "Lid";
    lid.parent = 0;
    lid.actions = {{{Vec3{0, 20, 40}}, {Vec3{}}}, {std::vector<Vec3>(9, Vec3{0, 20, 40}), {}}};
    // Opens to 90 degrees over four keys and closes again.
    for (int k = 0; k < 9; ++k)
    {
        const float open = static_cast<float>(k <= 4 ? k : 8 - k) / 4.0f;
        lid.actions[1].rotations.push_back(Vec3{-1.5707964f * open, 0, 0});
    }
    spec.bones = {base, lid};
    return spec;
}

// A 32x32 board of two wood tones in 8-pixel squares.
std::vector<std::uint8_t> boxPicture()
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(light ? 190 : 120), static_cast<std::uint8_t>(light ? 140 : 80),
                        static_cast<std::uint8_t>(light ? 80 : 40)});
        }
    }
    return testkit::ozjFromRgb(32, 32, rgb, 90);
}

// A 16x16 round spark, white in the middle fading to black, for additive drawing.
std::vector<std::uint8_t> sparkPicture()
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const float dx = static_cast<float>(x) - 7.5f;
            const float dy = static_cast<float>(y) - 7.5f;
            const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(255.0f * glow), static_cast<std::uint8_t>(220.0f * glow),
                                   static_cast<std::uint8_t>(120.0f * glow)});
        }
    }
    return testkit::ozjFromRgb(16, 16, rgb, 90);
}

// Sparks rising from the open lid: yellow to red, fading out, growing.
constexpr const char* kBoxEffects = R"({
  "version": 1,
  "emitters": [
    {
      "texture": "Spark.jpg",
      "position": [0, 0, 10],
      "bone": 1,
      "blending": 2,
      "rate": 12,
      "lifespan": 1.2,
      "lifespanVariation": 0.3,
      "speed": 60,
      "speedVariation": 0.4,
      "horizontalRange": 0.6,
      "verticalRange": 0.4,
      "gravity": -40,
      "areaLength": 20,
      "areaWidth": 20,
      "color": [{"time": 0, "value": [1, 0.9, 0.4]}, {"time": 1, "value": [1, 0.3, 0.1]}],
      "alpha": [{"time": 0, "value": 1}, {"time": 1, "value": 0}],
      "scale": [{"time": 0, "value": [6, 6]}, {"time": 1, "value": [12, 12]}]
    }
  ]
}
)";

// A 64x32 gold bar that fades out towards its ends.
std::vector<std::uint8_t> logoPicture()
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const int fromEdge = x < 32 ? x : 63 - x;
            rgba.insert(rgba.end(), {230, 190, 60, static_cast<std::uint8_t>(fromEdge * 8)});
        }
    }
    return testkit::oztFromRgba(64, 32, 32, rgba);
}

} // namespace

SimpleModulusKeys demoClientToServerKeys()
{
    return testkit::generateKeySet(kClientToServerSeed);
}

SimpleModulusKeys demoServerToClientKeys()
{
    return testkit::generateKeySet(kServerToClientSeed);
}

MapInfo secondMapInfo()
{
    MapInfo vale;
    vale.mapNumber = 3;
    vale.name = "Vale";
    // The large turned map, where the town has the corner mini-map.
    vale.mapViewMode = 2;
    vale.hasMapView = true;
    return vale;
}

ClientInfo demoClientInfo(std::uint16_t connectPort)
{
    ClientInfo info;
    info.keyText = "DemoStreamKeyText";
    info.connectHost = kDemoConnectHost;
    info.connectPort = connectPort;
    info.serial = "DemoSerial000001";
    info.version = "1.02.05";
    info.windowTitle = "Demo Realm";
    // The first attempt comes 30 s after a loss and each failed one is retried 30 s later: this lets three
    // attempts happen before the reconnect gives up.
    info.reconnectTimeLimitMs = 120000;
    info.npcNameFlags = 1;
    info.teleportWindowEnabled = true;

    MapInfo town;
    town.mapNumber = 0;
    town.name = "Town";
    town.mapViewMode = 1;
    town.hasMapView = true;
    MapInfo field;
    field.mapNumber = 1;
    field.name = "Field";
    field.mapViewMode = 2;
    field.hasMapView = true;
    info.maps = {town, field, secondMapInfo()};
    info.skyColours = {{0, {120, 160, 220}, {20, 24, 48}}, {1, {140, 180, 200}, {16, 20, 40}}};
    // The lines an item's luck and option bits bring: luck's on any item, the option's by the item's group
    // (extra damage on weapons, magic on staffs, block on shields, defence on armour), per option level.
    info.optionRules = {{1, 64, 5, -1, -1, -1, 1, -1, -1},
                        {2, 60, 4, 0, 159, -1, -1, 1, -1},
                        {2, 61, 4, 160, 191, -1, -1, 1, -1},
                        {2, 63, 5, 192, 223, -1, -1, 1, -1},
                        {2, 62, 4, 224, 383, -1, -1, 1, -1}};
    return info;
}

void writeDemoClientInfo(const std::filesystem::path& folder, std::uint16_t connectPort)
{
    write(folder, "Local/ClientInfo.bmd", testkit::clientInfoFile(demoClientInfo(connectPort)));
}

void writeDemoModel(const std::filesystem::path& folder, const std::string& relative, const testkit::BmdSpec& spec)
{
    testkit::writeFile((folder / relative).string(), testkit::bmdFile(testkit::bmdBody(spec), 10));
}

void writeDemoGameData(const std::filesystem::path& folder)
{
    writeDemoClientInfo(folder, kUnservedConnectPort);
    write(folder, "Enc1.dat", testkit::encryptionKeyFile(demoClientToServerKeys()));
    write(folder, "Dec2.dat", testkit::decryptionKeyFile(demoServerToClientKeys()));
    write(folder, "Local/Text_Eng.bmd", testkit::textTableFile(demoTexts()));
    write(folder, "Local/Filter.bmd", testkit::wordListFile({"rude", "crude"}, constants::kFilterChecksum));
    write(folder, "Local/FilterName.bmd",
          testkit::wordListFile({"Admin", "Moderator"}, constants::kFilterNameChecksum));
    write(folder, "Gate.bmd", testkit::gatesFile(demoGates()));
    write(folder, "Local/item.bmd", testkit::itemsFile(demoItems()));
    write(folder, "Local/skill.bmd", testkit::skillsFile(demoSkills()));
    const std::string npcNames = testkit::npcNamesText(demoNpcNames());
    write(folder, "Local/NPCName(kor).txt",
          std::span(reinterpret_cast<const std::uint8_t*>(npcNames.data()), npcNames.size()));
}

void writeDemoSounds(const std::filesystem::path& folder)
{
    write(folder, "Sound/iButtonClick.wav", testkit::toneWav(1200.0, 0.05, 9000, 3.0));
    write(folder, "Sound/iButtonMove.wav", testkit::toneWav(1800.0, 0.03, 4000, 2.0));
    write(folder, "Sound/iButtonError.wav", testkit::toneWav(220.0, 0.2, 8000, 1.0));
    write(folder, "Sound/iCreateWindow.wav", testkit::toneWav(660.0, 0.12, 7000, 2.0));
    write(folder, "Sound/pGetItem.wav", testkit::toneWav(990.0, 0.15, 8000, 2.0));
    write(folder, "Music/Pub.mp3", testkit::silentMp3(200));
    write(folder, "Music/RaVarad.mp3", testkit::silentMp3(200));
}

void writeDemoAssets(const std::filesystem::path& folder)
{
    write(folder, kDemoBoxModel, testkit::bmdFile(testkit::bmdBody(demoBox()), 12));
    write(folder, kDemoBoxPicture, boxPicture());
    write(folder, kDemoLogoPicture, logoPicture());
    write(folder, kDemoSparkPicture, sparkPicture());
    const std::string_view effects = kBoxEffects;
    write(folder, kDemoBoxEffects, std::span(reinterpret_cast<const std::uint8_t*>(effects.data()), effects.size()));
    const std::string scales = "Logo.ozt 2\r\n";
    write(folder, "Interface/TextureScale.txt",
          std::span(reinterpret_cast<const std::uint8_t*>(scales.data()), scales.size()));
}

} // namespace zq::demodata
