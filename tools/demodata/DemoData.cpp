// A small complete demo Data folder, written by the test kit's writers with our constants.
#include "tools/demodata/DemoData.hpp"

#include "app/core/Constants.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testkit/GameDataWriters.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <string>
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
    items[4 * 32 + 0] = item("Hunting Bow", 2, 4, 2, 180);
    items[6 * 32 + 0] = item("Round Shield", 2, 2, 1, 120);
    items[7 * 32 + 0] = item("Leather Cap", 2, 2, 1, 60);
    items[14 * 32 + 0] = item("Small Healing Potion", 1, 1, 0, 20);
    items[14 * 32 + 3] = item("Small Mana Potion", 1, 1, 0, 20);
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

} // namespace

SimpleModulusKeys demoClientToServerKeys()
{
    return testkit::generateKeySet(kClientToServerSeed);
}

SimpleModulusKeys demoServerToClientKeys()
{
    return testkit::generateKeySet(kServerToClientSeed);
}

ClientInfo demoClientInfo()
{
    ClientInfo info;
    info.keyText = "DemoStreamKeyText";
    info.connectHost = kDemoConnectHost;
    info.connectPort = kDemoConnectPort;
    info.serial = "DemoSerial000001";
    info.version = "1.02.05";
    info.windowTitle = "Demo Realm";
    info.reconnectTimeLimitMs = 30000;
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
    info.maps = {town, field};
    info.skyColours = {{0, {120, 160, 220}, {20, 24, 48}}, {1, {140, 180, 200}, {16, 20, 40}}};
    return info;
}

void writeDemoGameData(const std::filesystem::path& folder)
{
    write(folder, "Local/ClientInfo.bmd", testkit::clientInfoFile(demoClientInfo()));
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

void writeDemoData(const std::filesystem::path& folder)
{
    writeDemoGameData(folder);
    writeDemoSounds(folder);
}

} // namespace zq::demodata
