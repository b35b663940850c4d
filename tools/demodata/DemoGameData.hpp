// The demo's game tables and the files that carry them (client information, key files, texts, items, skills, gates,
// NPC names, quests), its sounds and its box model: the part of the demo Data that needs nothing beyond the test
// kit's writers, so that the data tests link it without the graphics library.
#pragma once

#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/QuestFiles.hpp"
#include "data/QuestKillTable.hpp"
#include "data/SimpleModulusKeys.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zq::demodata
{

/// The connect server of the published demo (the demo servers listen there); only the release names it.
inline constexpr const char* kDemoConnectHost = "127.0.0.1";
inline constexpr std::uint16_t kDemoConnectPort = 24405;
/// The port the demo Data that tests, fuzz targets, benchmarks and galleries write names instead: nothing
/// listens there, so none of them ever reaches, and takes the place of, a demo game running on the machine.
inline constexpr std::uint16_t kUnservedConnectPort = 1;

/// The full key set behind the demo "Enc1.dat": the client enciphers with it, a server deciphers with it.
SimpleModulusKeys demoClientToServerKeys();
/// The full key set behind the demo "Dec2.dat": a server enciphers with it, the client deciphers with it.
SimpleModulusKeys demoServerToClientKeys();
/// The demo client information, naming the connect server at 127.0.0.1 and `connectPort`.
ClientInfo demoClientInfo(std::uint16_t connectPort = kUnservedConnectPort);
/// Writes "Local/ClientInfo.bmd" under `folder`: the demo client information with that connect port.
void writeDemoClientInfo(const std::filesystem::path& folder, std::uint16_t connectPort);

/// Writes `spec` as a model file of version 10 (the body in the clear) at `relative` under `folder`.
void writeDemoModel(const std::filesystem::path& folder, const std::string& relative, const testkit::BmdSpec& spec);

/// The English text table: a text for every number the client asks for, empty elsewhere.
std::vector<std::string> demoTexts();

/// The names of the demo's monsters and NPCs by character type.
std::vector<NpcName> demoNpcNames();

/// The client information's entry of the second map the gates lead to (map 3, the green valley).
MapInfo secondMapInfo();
/// The item table ("Local/item.bmd"): weapons, a shield, a cap, potions, a jewel and money.
std::vector<ItemDefinition> demoItems();
/// The skill table ("Local/skill.bmd").
std::vector<SkillDefinition> demoSkills();
/// The gate table ("Gate.bmd"): gate 1 in town leads to gate 2 on the second map (3), gate 3 there back to
/// gate 4 in town.
std::vector<GateDefinition> demoGates();

/// Adds to the item table the goods the town's NPCs deal in: the Chaos Stone (399) and the Spirit Shard (470)
/// of the alchemist's mix, the Event Ticket (467) and the Archer Token (469).
void addDemoNpcItems(std::vector<ItemDefinition>& items);
/// The NPC type of the elder who gives the quests; the quests carry it, and their dialog is headed by its name.
inline constexpr int kDemoQuestGiverType = 241;
/// What the elder's quests ask and pay. The quest dialog's money row shows what a quest asks (the item quest's coins,
/// which the servers take when it begins); what each pays, its own texts say, and the servers pay that.
inline constexpr std::uint32_t kDemoItemQuestLevel = 2;
inline constexpr std::uint32_t kDemoItemQuestPrice = 100;
inline constexpr std::uint32_t kDemoItemQuestReward = 300;
inline constexpr std::uint32_t kDemoKillQuestExperience = 2500;
inline constexpr std::uint32_t kDemoTalkQuestReward = 200;
/// A town NPC's place: its type, its cell and the server's direction code it faces.
struct DemoNpcPlace
{
    std::uint8_t type;
    int x;
    int y;
    std::uint8_t direction;
};
/// Where the town's NPCs stand, the smith who keeps the shop first, then the vault keeper, the alchemist, the elder who
/// gives the quests, the herald, the archer, the gatekeeper and the guild master; the servers place them there. The
/// cell behind each (north-west of it, away from the camera), where its body would hide a hero, holds a cask that
/// closes it, so that a hero who walks up to talk stops where the camera sees him. Seen from where a new hero enters,
/// they stand far enough apart on the screen that each name shows over its own NPC, on no other's body and not just
/// over another's head, and those in view stand there whole, above the interface's bar (the guild master and the
/// gatekeeper below the hero's right); the archer, who speaks unasked, stands in that view, at its right, where its
/// balloon has room and stays clear of the chat's rows at the top left.
inline constexpr std::array<DemoNpcPlace, 8> kDemoTownNpcs{{{251, 128, 122, 1},
                                                            {240, 127, 127, 3},
                                                            {238, 124, 122, 3},
                                                            {kDemoQuestGiverType, 129, 120, 5},
                                                            {235, 123, 125, 3},
                                                            {236, 133, 132, 4},
                                                            {245, 136, 125, 5},
                                                            {254, 134, 124, 5}}};
/// The names of the town's NPCs besides the smith, the vault keeper and the sage: the herald (235), the archer
/// (236), the alchemist (238), the elder who gives the quests (241) and the gatekeeper (245).
std::vector<NpcName> demoTownNpcNames();
/// Writes the models of those goods: "Item/Jewel15.bmd" (the stone), "Item/Jewel22.bmd" (the shard),
/// "Item/Devil02.bmd" (the ticket) and "Item/ConChip00.bmd" (the token), each with a picture of one colour.
void writeDemoNpcItemModels(const std::filesystem::path& folder);
/// Puts into the text table what the town's NPCs say (the archer's chatter, 700 to 704) and the words of their
/// windows the rest of the table lacks.
void addDemoNpcTexts(std::vector<std::string>& texts);

/// Writes the game-data files (client information, key files, English text table, filters, gates, items,
/// skills, NPC names) under `folder`, creating it. Throws std::runtime_error when a file cannot be written.
void writeDemoGameData(const std::filesystem::path& folder);

/// Writes the interface sounds (short tones) and the first town's two music tracks (MP3 streams of silence,
/// since the test kit has no MP3 encoder) under `folder`.
void writeDemoSounds(const std::filesystem::path& folder);

/// The demo's animated model: a box of two bones (base and lid) with two actions (0 rest, 1 the lid opening
/// and closing), its texture named "Box.jpg", stored with a scrambled body.
inline constexpr const char* kDemoBoxModel = "Object1/Object01.bmd";
/// The box's picture (an OZJ) and an interface picture with alpha (an OZT) that "Interface/TextureScale.txt"
/// declares as stored at twice its drawn size.
inline constexpr const char* kDemoBoxPicture = "Object1/Box.OZJ";
inline constexpr const char* kDemoLogoPicture = "Interface/Logo.OZT";

/// The box's particle effects: one spark emitter over the lid, drawing "Spark.jpg" from the box's folder.
inline constexpr const char* kDemoBoxEffects = "Object1/Object01.zqeffects.json";
inline constexpr const char* kDemoSparkPicture = "Object1/Spark.OZJ";

/// Writes the demo pictures, the texture scale list, the box model and its effects file under `folder`.
void writeDemoAssets(const std::filesystem::path& folder);

/// The demo map 0 (folder World1): grass and ground tiles, a hill, a walled yard with a gate, a town square
/// that is a safe zone, a hole without ground and a few object placements.
struct DemoMapLayout
{
    /// The yard's walls run along x = yardLow and x = yardHigh and along y = yardLow and y = yardHigh
    /// (cells blocked with 0x04); the west wall has a gate of three free cells at y = gate - 1 .. gate + 1.
    static constexpr int yardLow = 140;
    static constexpr int yardHigh = 160;
    static constexpr int gate = 150;
    /// The town square: cells x and y in townLow..townHigh carry the safe-zone bit 0x01.
    static constexpr int townLow = 115;
    static constexpr int townHigh = 135;
    /// The hole: cells x and y in holeLow..holeHigh carry 0x0C (no ground, blocked).
    static constexpr int holeLow = 90;
    static constexpr int holeHigh = 93;
    /// The gate to the second map: this cell and its neighbours along y, under the pane of a portal that stands
    /// along y at the square's far edge, away from the NPCs, between two fire lights. Its stone bank closes the cells
    /// behind it, where the portal would hide a hero from the camera, and its pillars' cells are closed.
    static constexpr int valeGateX = 124;
    static constexpr int valeGateY = 134;
    /// The hill's top cell and its radius in cells.
    static constexpr int hillX = 64;
    static constexpr int hillY = 190;
    static constexpr int hillRadius = 30;
};

/// The demo quests: quest 0 asks for a Short Sword (from level 2, for 100 coins), quest 1 is a kill quest, quest 2
/// is done by hearing the elder out.
std::vector<QuestDefinition> demoQuests();
/// The English dialogs of the demo quests.
std::vector<QuestDialogEntry> demoDialogs();
/// The English kill-quest table (quest 1).
QuestKillTable demoQuestKills();
/// Writes "Local/Quest.bmd", "Local/Dialog_Eng.bmd" and "Local/QuestKill_Eng.bmd" under `folder`.
void writeDemoQuests(const std::filesystem::path& folder);

} // namespace zq::demodata
