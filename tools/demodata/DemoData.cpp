// A small complete demo Data folder, written by the test kit's writers with our constants.
#include "tools/demodata/DemoData.hpp"

#include "app/core/Constants.hpp"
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

void write(const std::filesystem::path& folder, const char* relative, std::span<const std::uint8_t> bytes)
{
    testkit::writeFile((folder / relative).string(), bytes);
}

// English texts: numbered placeholders, with the few the demo's name rules need.
std::vector<std::string> demoTexts()
{
    std::vector<std::string> texts(kTextCount);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        texts[i] = "Text " + std::to_string(i);
    }
    texts[457] = "[GM]"; // forbidden in names: the marker of game masters
    texts[458] = "[CM]"; // forbidden in names: the marker of community managers
    // The emote keywords: a word in asterisks per gesture group and row, so that plain chat plays no emote.
    constexpr std::array<std::pair<int, const char*>, 18> kEmoteGroups{{
        {270, "greet"},
        {278, "bye"},
        {281, "clap"},
        {287, "cheer"},
        {292, "bow"},
        {296, "wave"},
        {303, "sweat"},
        {306, "cry"},
        {310, "sigh"},
        {312, "smile"},
        {317, "nod"},
        {322, "shrug"},
        {326, "dance"},
        {330, "point"},
        {335, "salute"},
        {339, "think"},
        {342, "angry"},
        {344, "sit"},
    }};
    constexpr int kLastEmoteText = 347;
    for (std::size_t g = 0; g < kEmoteGroups.size(); ++g)
    {
        const int end = g + 1 < kEmoteGroups.size() ? kEmoteGroups[g + 1].first : kLastEmoteText + 1;
        for (int id = kEmoteGroups[g].first; id < end; ++id)
        {
            texts[static_cast<std::size_t>(id)] =
                "*" + std::string(kEmoteGroups[g].second) + std::to_string(id - kEmoteGroups[g].first + 1) + "*";
        }
    }
    return texts;
}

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

std::vector<ItemDefinition> demoItems()
{
    std::vector<ItemDefinition> items(kItemCount);
    items[0] = item("Short Sword", 1, 3, 1, 100);
    items[1] = item("Iron Axe", 2, 3, 4, 250);
    items[3 * 32 + 0] = item("Light Spear", 1, 4, 3, 200);
    items[4 * 32 + 0] = item("Hunting Bow", 2, 4, 2, 180);
    items[6 * 32 + 0] = item("Round Shield", 2, 2, 1, 120);
    items[7 * 32 + 0] = item("Leather Cap", 2, 2, 1, 60);
    items[14 * 32 + 0] = item("Small Healing Potion", 1, 1, 0, 20);
    items[14 * 32 + 3] = item("Small Mana Potion", 1, 1, 0, 20);
    items[14 * 32 + 13] = item("Sun Stone", 1, 1, 0, 0);
    items[14 * 32 + 15] = item("Zen", 1, 1, 0, 0);
    return items;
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
    skills[49] = {"Ground Quake", 0, 40, 15, 15, 2, 0};
    skills[51] = {"Frost Arrow", 0, 20, 10, 5, 6, 0};
    skills[52] = {"Piercing Shot", 0, 20, 10, 5, 6, 0};
    return skills;
}

std::vector<GateDefinition> demoGates()
{
    std::vector<GateDefinition> gates(kGateCount);
    // Gate 1 on map 0 leads to gate 2 on map 1, and back through gate 3 to gate 4.
    gates[1] = {1, 0, 120, 120, 122, 122, 2, 0, 10};
    gates[2] = {2, 1, 60, 60, 60, 60, 0, 0, 0};
    gates[3] = {1, 1, 50, 50, 52, 52, 4, 0, 0};
    gates[4] = {2, 0, 130, 130, 130, 130, 0, 0, 0};
    return gates;
}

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

// Sizes as the game's art has them; colours far enough apart to tell each picture on a captured frame.
constexpr DemoInterfacePicture kInterfacePictures[] = {
    {"Interface/Item_Back01.OZJ", 190, 256, {64, 48, 32}},
    {"Interface/Item_Back02.OZJ", 190, 177, {48, 40, 56}},
    {"Interface/Trading_line.OZJ", 190, 10, {176, 144, 64}},
    {"Interface/exit_01.OZJ", 24, 24, {144, 32, 32}},
    {"Interface/exit_02.OZJ", 24, 24, {224, 64, 64}},
    {"Interface/Message_box.OZJ", 213, 64, {32, 48, 96}},
    {"Interface/ok.OZJ", 70, 21, {48, 128, 48}},
    {"Interface/ok2.OZJ", 70, 21, {96, 200, 96}},
    {"Interface/cancel.OZJ", 70, 21, {128, 48, 48}},
    {"Interface/cancel2.OZJ", 70, 21, {200, 96, 96}},
    {"Interface/dialogue1.OZJ", 133, 29, {40, 56, 72}},
    {"Interface/dialogue2.OZJ", 133, 29, {56, 40, 72}},
    {"Interface/dialogue2_1.OZJ", 15, 16, {232, 200, 72}},
    {"Interface/back1.OZJ", 22, 22, {200, 120, 40}},
    {"Interface/back2.OZJ", 22, 22, {240, 170, 60}},
    {"Interface/back3.OZJ", 22, 22, {120, 60, 20}},
    {"Interface/MiniMap.OZT", 151, 173, {90, 70, 50}},
    {"Interface/FontTest.OZT", 128, 16, {240, 240, 240}},
    {"Interface/CursorSitDown.OZT", 32, 32, {255, 255, 255}},
    {"Interface/Level_box.OZJ", 75, 21, {70, 50, 90}},
    {"Interface/level_01.OZJ", 24, 24, {150, 150, 40}},
    {"Interface/level_02.OZJ", 24, 24, {220, 220, 80}},
    {"Interface/Skill.OZJ", 256, 256, {96, 176, 224}},
    {"Logo/New_Character01.OZT", 213, 256, {60, 80, 60}},
    {"Logo/New_Character02.OZT", 213, 119, {80, 60, 60}},
    {"Logo/New_Character001.OZJ", 20, 19, {230, 110, 30}},
    {"Logo/New_Character002.OZJ", 20, 19, {30, 110, 230}},
    {"Logo/New_Character_Cancel.OZJ", 72, 21, {200, 80, 80}},
    {"Logo/New_Character_Ok.OZJ", 72, 21, {80, 200, 80}},
    {"Interface/Message_box1.OZJ", 213, 40, {40, 88, 64}},
    {"Interface/Message_box2.OZJ", 213, 5, {184, 160, 112}},
    {"Interface/Menu01_new.OZJ", 256, 48, {72, 64, 40}},
    {"Interface/Menu02.OZJ", 128, 48, {64, 72, 40}},
    {"Interface/Menu03_new.OZJ", 256, 48, {40, 64, 72}},
    {"Interface/Menu04.OZT", 128, 64, {96, 84, 56}},
    {"Interface/Menu_Red.OZJ", 53, 48, {208, 24, 24}},
    {"Interface/Menu_Green.OZJ", 53, 48, {24, 208, 24}},
    {"Interface/Menu_Blue.OZJ", 53, 48, {24, 48, 208}},
    {"Interface/Menu03_new_AG.OZJ", 15, 36, {216, 168, 24}},
    {"Interface/Menu_Party.OZJ", 24, 24, {160, 96, 160}},
    {"Interface/Menu_Character.OZJ", 24, 24, {96, 160, 160}},
    {"Interface/Menu_Inventory.OZJ", 24, 24, {160, 160, 96}},
    {"Interface/Guild.OZJ", 52, 18, {112, 112, 176}},
};

} // namespace

std::span<const DemoInterfacePicture> demoInterfacePictures()
{
    return kInterfacePictures;
}

void writeDemoInterface(const std::filesystem::path& folder)
{
    for (const DemoInterfacePicture& picture : kInterfacePictures)
    {
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
        for (int i = 0; i < picture.width * picture.height; ++i)
        {
            rgb.insert(rgb.end(), picture.rgb.begin(), picture.rgb.end());
        }
        if (std::string_view(picture.path).ends_with(".OZT"))
        {
            // Pictures the game keeps with alpha: opaque here.
            std::vector<std::uint8_t> rgba;
            rgba.reserve(rgb.size() / 3 * 4);
            for (std::size_t i = 0; i < rgb.size(); i += 3)
            {
                rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
            }
            write(folder, picture.path, testkit::oztFromRgba(picture.width, picture.height, 32, rgba));
            continue;
        }
        write(folder, picture.path, testkit::ozjFromRgb(picture.width, picture.height, rgb, 95));
    }
}

SimpleModulusKeys demoClientToServerKeys()
{
    return testkit::generateKeySet(kClientToServerSeed);
}

SimpleModulusKeys demoServerToClientKeys()
{
    return testkit::generateKeySet(kServerToClientSeed);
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
    town.name = "Demo Town";
    town.mapViewMode = 1;
    town.hasMapView = true;
    MapInfo field;
    field.mapNumber = 1;
    field.name = "Demo Field";
    field.mapViewMode = 2;
    field.hasMapView = true;
    info.maps = {town, field};
    info.skyColours = {{0, {120, 160, 220}, {20, 24, 48}}, {1, {140, 180, 200}, {16, 20, 40}}};
    return info;
}

void writeDemoClientInfo(const std::filesystem::path& folder, std::uint16_t connectPort)
{
    write(folder, "Local/ClientInfo.bmd", testkit::clientInfoFile(demoClientInfo(connectPort)));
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
    const std::string npcNames =
        testkit::npcNamesText({{226, "Trainer Ola"}, {229, "Merchant Brin"}, {240, "Guard Tove"}});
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

void writeDemoData(const std::filesystem::path& folder)
{
    writeDemoGameData(folder);
    writeDemoSounds(folder);
    writeDemoAssets(folder);
    writeDemoInterface(folder);
    writeDemoQuests(folder);
    writeDemoMap(folder);
    writeDemoBodies(folder);
    writeDemoItemModels(folder);
    writeDemoMonsters(folder);
    writeDemoLogin(folder);
}

} // namespace zq::demodata
