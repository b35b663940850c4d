// A small complete demo Data folder, written by the test kit's writers with our constants.
#pragma once

#include "tools/demodata/DemoGameData.hpp"
#include "tools/demodata/DemoPainter.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/MapWriters.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq::demodata
{

/// An interface picture of the demo: its stored name, its size and the colour of its body (away from its edges,
/// labels and symbols).
struct DemoInterfacePicture
{
    const char* path;
    int width;
    int height;
    std::array<std::uint8_t, 3> rgb;
};
/// One of the interface pictures (window frames and boxes, buttons with their labels, slots, arrows, the chat frame
/// and line, the number pad's keys, the map view's frame, the cursors, the digit strip, the new character box and the
/// HUD: its bar, orbs, gauge, menu buttons and skill icons) as drawn when the Data is written (RGBA, before it is
/// stored); a 1 x 1 clear picture for a name not among them.
Picture demoInterfacePicture(std::string_view path);
/// The colour (red, green, blue) one of them shows at a texel (x right, y down, clamped into the picture), as the
/// game reads it back from its stored file. For checking rendered pictures against the art.
std::array<int, 3> demoInterfaceColour(std::string_view path, float x, float y);
/// Writes them under `folder`.
void writeDemoInterface(const std::filesystem::path& folder);

/// An effect picture of the demo: its stored name, its size and its main colour.
struct DemoEffectPicture
{
    const char* path;
    int width;
    int height;
    std::array<std::uint8_t, 3> rgb;
};
/// Writes the effect pictures beyond the login scene's glows under `folder`: every picture effects, particles,
/// joints, weather, monster and body overlays ask for, painted by code (glows, sparks, flames, smoke, rings, beams,
/// lightning, blood, drops, rain, petals, a skull, robes and skins).
void writeDemoEffects(const std::filesystem::path& folder);

/// A house of the demo town: 7 x 5 cells (along x and y) around its middle cell. Its outer cells are its walls,
/// blocked with 0x04, but for the door in the middle of its front (-y, towards the camera). The door and the
/// cells inside carry the indoor floor, tile 4: while the hero stands on it, the houses' upper walls and roofs
/// (type 125) fade out, and their lower walls (type 121) stay. Behind it (north and west, where it would hide the
/// hero from the camera) a hedge two cells deep (type 127) blocks the cells.
struct DemoHouse
{
    int x;
    int y;
};
inline constexpr std::uint8_t kDemoIndoorTile = 4;
/// The town's houses: north of the square, east of it against the yard's south wall, and at its west edge.
std::span<const DemoHouse> demoHouses();

enum class DemoHousePart
{
    None,
    Wall,
    Door,
    Floor,
    Hedge,
};
/// What the cell (x, y) of the demo map 0 is of a house.
DemoHousePart demoHousePart(int x, int y);

/// The attribute grid of the demo map 0 (65,536 bytes, cell (x, y) at y * 256 + x): the town's safe zone,
/// the yard's and the houses' walls, the hedges behind the houses, the portal's bank, the cells every placed object
/// stands in (those a hero standing there would reach into, but for the gate cells under the portal's pane), the
/// thickets under the trees' crowns (the ground, mostly behind a tree and away from the camera, where its crown would
/// hide a hero) and the hole.
std::vector<std::uint8_t> demoMapAttributes();

/// The object placements of the demo map 0.
std::vector<testkit::MapObjectRecord> demoMapPlacements();

/// A map's falling leaves (an OZT picture): an olive leaf on a clear ground, which their quads drop.
std::vector<std::uint8_t> demoLeafPicture();

/// Writes the demo map 0 under `folder`, with the object models its placements name (under "Object1/", made of
/// boxes with painted pictures): six trees on the hill's foot and three tall ones north of the square (the ground
/// of their thickets in the crowns' dark shade), in town a bonfire, a street light, a candle, a light (a hidden
/// fire), the fountain (type 105, the pivot of the launcher's first camera keys) and a cask behind each NPC's place,
/// the town's houses (each a lower part, an upper part with its roof, over an indoor floor, and a hedge), the portal to
/// the second map between two fire lights with a stone bank behind it, the yard's low stone walls on its south, east
/// and north sides and its west wall as fences with a low gate in its gap, whose fires burn in braziers outside it;
/// and the picture of the map's falling leaves, "World1/leaf01.OZT".
void writeDemoMap(const std::filesystem::path& folder);

/// The player body's models: the player skeleton "Player/Player.bmd" (the kit player, its first action
/// position-locked so that the item windows can lower it under an armour part), the helpers 416 to 419
/// ("Player/Helper01.bmd" to "Player/Helper04.bmd", 416 being a companion creature), the mounts
/// "Skill/Rider01.bmd" (8 actions) and "Skill/Rider02.bmd" (8 actions), the wings 384 ("Item/Wing01.bmd", one
/// action) and 390 ("Item/Wing07.bmd", the kit wings: two actions, the bones its light chains need), and the
/// weapons 0, 4, 7, 17, 18 and 31 (the kit sword, still, as "Item/Sword01.bmd", "Item/Sword05.bmd",
/// "Item/Sword08.bmd", "Item/Sword18.bmd", "Item/Sword19.bmd" and "Item/Sword32.bmd"), 66 ("Item/Mace03.bmd", a mace of
/// three still actions of four keys), 69 ("Item/Mace06.bmd", a spiked mace whose spikes are the glowing mesh 0) and 166
/// ("Item/Staff07.bmd", a staff; one action of four keys each; "Item/Staff09.bmd", the same, is the staff a
/// monster's skill throws), the axes 1 ("Item/Sword02.bmd": the item
/// table's "Iron Axe" stands among the swords) and 38 ("Item/Axe07.bmd"), with their pictures; the armour parts
/// every body kind wears without items, "Player/HelmClass01.bmd" to "Player/BootClass04.bmd" and the evolved kinds
/// "Player/HelmClass201.bmd" to "Player/BootClass203.bmd" (kitPlayerPart, one picture per part, below), the body's
/// shadow "Player/Shadow01.bmd" (all five parts in one model); the leather cap 224 "Player/HelmMale01.bmd" (a head
/// under a cap); and the town's archer, type 236, which the client draws on the player skeleton:
/// "Skill/Skeleton02.bmd", a hooded person with a bow, all of it on the skeleton's root bone.
void writeDemoBodies(const std::filesystem::path& folder);

/// An armour part of the demo's bodies: the model name's stem (numbered 01 to 04 by body kind), its picture
/// under "Player/" and the picture's colour.
struct DemoPlayerPart
{
    const char* prefix;
    const char* picture;
    std::array<std::uint8_t, 3> rgb;
};
/// Helm, armour, pants, gloves and boots, in that order; colours that stand out on the demo ground.
inline constexpr std::array<DemoPlayerPart, 5> kDemoPlayerParts{{{"HelmClass", "KitHelm", {200, 200, 215}},
                                                                 {"ArmorClass", "KitArmour", {40, 80, 210}},
                                                                 {"PantClass", "KitPants", {50, 50, 70}},
                                                                 {"GloveClass", "KitGloves", {210, 170, 60}},
                                                                 {"BootClass", "KitBoots", {40, 30, 25}}}};

/// The item models the ground shows besides the weapons of writeDemoBodies: money "Item/Gold01.bmd" (a coin
/// lying and one standing on it; a pile draws it many times), the spears 96, 103 and 104 "Item/Spear01.bmd",
/// "Item/Spear08.bmd" and "Item/Spear09.bmd", the bow 128 "Item/Bow01.bmd", the crossbows 138 and 141
/// "Item/CrossBow03.bmd" and "Item/CrossBow06.bmd", the crossbow 139 "Item/CrossBow04.bmd" and the bolts 135
/// "Item/Arrows01.bmd" (a quiver) of the launcher's crossbowmen, the shields 192 "Item/Shield01.bmd" and 201
/// "Item/Shield10.bmd", the potions 448 "Item/Potion01.bmd" (red) and 452 "Item/Potion05.bmd" (blue), the jewel 461
/// "Item/Jewel01.bmd", and the display models of view types 1000, 1001 and 1004 to 1011 (gift boxes); each made of
/// boxes with a painted picture. And what shining metal reflects: "Effect/Chrome01.OZJ", "Effect/Chrome02.OZJ" and
/// "Effect/Shiny01.OZJ".
void writeDemoItemModels(const std::filesystem::path& folder);

/// The monsters and NPCs of the demo: kit creatures (kitCreature: a head, a body and limbs on a skeleton of 48
/// bones, seven actions: 0 and 1 standing, 2 walking, 3 and 4 attacking, 5 hit, 6 dying; the head and hand bones
/// where the monster tables look for them) with painted skins, at the paths the character catalog gives their
/// types: "Monster/Monster01.bmd" (a goblin: types 0, 4 and 8, model kind 0, melee; its mesh 0 a helm and shoulder
/// plates, which type 0 leaves out), "Monster/Monster02.bmd" (a hound: types 1 and 5, kind 1; mesh 0 an iron helm and
/// shoulder plates, which type 1 leaves out, mesh 1 the same of leather, which type 5 leaves out),
/// "Monster/Monster08.bmd" (an ogre: type 11, kind 7), "Monster/Monster16.bmd" (a bone walker: type 22, kind 15),
/// "Monster/Monster23.bmd" (an imp archer: type 29, kind 22, a shooter), "Monster/Monster33.bmd" (a cave spider on
/// eight legs: type 150, kind 32), "Monster/Monster36.bmd" (a stone golem: types 47 and 52, kind 35); the bone walker
/// and the golem with glowing eyes as their mesh 0 (the texture number their types' glow lights); the castle gate
/// "Monster/Monster61.bmd" (types 132 to 134, kind 60) and its statue "Monster/Monster62.bmd" (type 131, kind 61),
/// kit posts of one shape; and the NPCs, people in robe or apron: "NPC/ZezoduTrader01.bmd" (231),
/// "NPC/Smith01.bmd" (251) and "NPC/Wizard01.bmd" (254).
void writeDemoMonsters(const std::filesystem::path& folder);

/// Writes the small creatures and hidden props under `folder`: the first town's bird "Object1/Bird01.bmd" and
/// shallow fish "Object1/Fish01.bmd" (boxes, two still actions) with the birds' calls "Sound/aBird1.wav" and
/// "Sound/aBird2.wav", the vale's butterfly "Object1/Butterfly01.bmd" (boxes, two still actions), the arrow a bow
/// shoots "Skill/Arrow01.bmd" (and with a bomb on its head "Skill/ArrowBomb01.bmd"), the pose box
/// "Object1/PoseBox01.bmd" (never drawn), and the event sky's flyer "Monster/Monster32.bmd" (a kit creature with wings,
/// its mouth bone 11, flying in action 7).
void writeDemoCritters(const std::filesystem::path& folder);

/// Writes the skill effects' models under `folder`, boxes textured with the skill pictures of the effect art: the
/// fireball "Skill/Fire01.bmd" (a rock, mesh 0, in flames with a tail along +y, mesh 1), the ice crystals
/// "Skill/Ice01.bmd" (rising out of the ground over the first five keys of its action), the tornado
/// "Skill/Storm01.bmd", the magic circle on the ground "Skill/Circle01.bmd" and the ring of fire round it
/// "Skill/Circle02.bmd", the lightning bolt falling tip first "Skill/Blast01.bmd", the ring of flames
/// "Skill/Inferno01.bmd", the ball of energy "Skill/Magic02.bmd", the poison cloud "Skill/Poison01.bmd" (drops,
/// mesh 0, in glowing puffs, mesh 1), the stones "Skill/Stone01.bmd" and
/// "Skill/Stone02.bmd", the ice splinter "Skill/Ice02.bmd", the smoke streak "Skill/Tail.bmd", the flash on the
/// ground "Skill/Flashing.bmd", the ground quake's pieces "Skill/EarthQuake01.bmd" to "Skill/EarthQuake08.bmd"
/// (glowing cracks; 03 and 06 slabs of rock), the spear of light "Skill/RidingSpear01.bmd" and the piercing shot's
/// flash "Skill/Piercing.bmd" (a spike, mesh 0, and a cross, mesh 1).
void writeDemoSkillModels(const std::filesystem::path& folder);

/// Writes the NPCs built of human parts under `folder`, each a kit person split by its bones: the skeleton (no
/// mesh of its own) at the NPC's path and the parts the character catalog adds to it: "NPC/Man01.bmd" with
/// "NPC/ManHead01.bmd", "ManHead02", "ManUpper01", "ManUpper02" (body, arms and thighs), "ManGloves01",
/// "ManGloves02", "ManBoots01" and "ManBoots02" (the shins); "NPC/Girl01.bmd" with "GirlHead01", "GirlUpper01" and
/// "GirlLower01"; "NPC/Female01.bmd" with "FemaleHead02", "FemaleUpper02", "FemaleLower02" and "FemaleBoots02".
void writeDemoNpcParts(const std::filesystem::path& folder);

/// A picture of the logo, login and character screens: stored name, size and main colour.
struct DemoLoginPicture
{
    const char* path;
    int width;
    int height;
    std::array<std::uint8_t, 3> rgb;
};
/// Writes the logo, the loading banner of a map change (in three pieces), the login interface's pictures, the
/// title's flare and spark, and the character scene's panels, buttons and screen frame (which the login scene warms
/// up) under `folder`, with the title models ("Logo/Logo01.bmd" to "Logo/Logo05.bmd", the ship
/// "Object1/Ship01.bmd" with its light bones 8 and 9), the creation dialog's class pictures ("Logo/Face01.bmd" to
/// "Logo/Face04.bmd" with their portraits) and the title sound "Sound/iTitle.wav".
void writeDemoLogin(const std::filesystem::path& folder);

/// Writes the whole demo Data folder under `folder`.
void writeDemoData(const std::filesystem::path& folder);

/// Where the launcher's pivot object (type 105, the fountain in the town square) stands on the demo map 0, in world
/// units.
inline constexpr float kDemoPivotX = 12750.0f;
inline constexpr float kDemoPivotY = 13050.0f;

/// What the launcher's background world needs beyond the game's demo (after writeDemoMap): the maps 3 (folder
/// World4, a green valley, with its falling leaves) and 2 (World3, a snowfield, with its snowflakes
/// "World3/leaf01.OZT" and the big ones "World3/leaf02.OZJ") without objects; people in robes or trousers for the place
/// characters' NPC models (writeDemoNpcParts for those of parts); the music "Music/Zudir.mp3" and "Music/Zezodu.mp3"
/// and the loop "Sound/aWind.wav".
void writeDemoPlaces(const std::filesystem::path& folder);

/// writeDemoData and writeDemoPlaces: the Data folder of the demo launcher and its game.
void writeDemoLauncherData(const std::filesystem::path& folder);

} // namespace zq::demodata
