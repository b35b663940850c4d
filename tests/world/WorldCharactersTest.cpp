// The world characters over the demo Data's kit player body: adding and replacing from view entries, the appear
// effects, catalog rows read through the field map, lookups, setters, blocking cells, stances, move and position
// orders with their movement step, and a monster that walks round the demo map's yard wall.
#include "world/WorldCharacters.hpp"

#include "core/Constants.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ActionRequests.hpp"
#include "net/ViewMessages.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Members are built in declaration order, so the graphics and its cache exist before the model
// library, the player models and the characters that take them. GoogleTest makes a fresh fixture
// for each test, so the list, the queued sounds, the grid and the catalog start over each time.
class WorldCharactersTest : public ::testing::Test
{
protected:
    // A fixed seed makes whatever is drawn from this generator repeat from run to run.
    WorldCharactersTest() { characters.rng.seed(7); }

    // From here on the catalog answers every lookup with this one row, whatever type is asked for.
    // The row is copied into the lambda, so changing the caller's variable afterwards has no
    // effect. Characters already added keep what they took from the earlier row, which lets a test
    // mix rows by calling this between adds.
    void useRow(const CharacterModelInfo& row)
    {
        characters.catalog = [row](int, const ClientInfo&, int) { return row; };
    }

    // Giving the same cell as position and target makes a character that stands; a different
    // target makes it start walking as soon as it is added.
    static ViewportEntry monster(std::uint16_t id, int type, int x, int y, int targetX, int targetY,
                                 bool created = false)
    {
        ViewportEntry entry;
        entry.kind = kViewportMonster;
        entry.id = id;
        entry.type = type;
        entry.created = created ? 1 : 0;
        // Cells travel as single bytes, so coordinates must lie in 0 to 255 or they wrap here.
        entry.x = static_cast<std::uint8_t>(x);
        entry.y = static_cast<std::uint8_t>(y);
        entry.targetX = static_cast<std::uint8_t>(targetX);
        entry.targetY = static_cast<std::uint8_t>(targetY);
        entry.direction = 3;
        return entry;
    }

    // Starts from a monster entry of type 0 whose target is its own cell, so the player stands
    // still, then overwrites the kind, name and look.
    static ViewportEntry player(std::uint16_t id, std::string name, std::uint8_t classByte, int x = 20, int y = 20)
    {
        ViewportEntry entry = monster(id, 0, x, y, x, y);
        entry.kind = kViewportPlayer;
        entry.name = std::move(name);
        // Nothing worn: no hand items, armour index 31, no wings, no helper.
        entry.look = {classByte, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
        return entry;
    }

    void add(const ViewportEntry& entry) { characters.add(world, entry, finder, grid); }

    // The list holds pointers, so a reference from here survives later adds that grow the list. It
    // does not survive adding the same id again, because that puts a new object in the slot. A bad
    // index throws instead of reading past the end.
    WorldCharacter& at(std::size_t index) { return *characters.characters.at(index); }

    DummyGraphics g{[](const std::filesystem::path& root) { demodata::writeDemoBodies(root); }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    WorldCharacters characters{&library, &models, nullptr, g.cache.get()};
    World world;
    PathFinder finder;
    // One byte for each cell of a 256 by 256 map, indexed y * 256 + x. All zero means no cell
    // carries the blocked flag, so walks run straight unless a test swaps the grid.
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(65536, 0);
};

TEST_F(WorldCharactersTest, AddReplacesInPlaceAndReleasesTheOldParts)
{
    add(player(5, "First", 0));
    add(monster(6, 0, 30, 30, 30, 30));
    ASSERT_NE(at(0).body, nullptr);
    // Kept for an address comparison alone; it must not be read after the next add replaces the
    // character.
    const WorldCharacter* first = &at(0);

    // The same id comes back as another kind. The slot in the list stays, but nothing of the
    // player may leak into the monster: the body and the name both have to be gone.
    add(monster(5, 0, 40, 41, 40, 41));
    ASSERT_EQ(characters.characters.size(), 2U);
    EXPECT_NE(&at(0), first);
    EXPECT_EQ(at(0).id, 5);
    EXPECT_EQ(at(0).kind, CharacterMonster);
    EXPECT_EQ(at(0).body, nullptr);
    EXPECT_TRUE(at(0).name.empty());
    EXPECT_EQ(at(0).movement.targetCellX, 40);
    EXPECT_EQ(at(1).id, 6);

    characters.remove(5);
    ASSERT_EQ(characters.characters.size(), 1U);
    EXPECT_EQ(at(0).id, 6);
    // Removing an id that is not in the list changes nothing.
    characters.remove(99);
    EXPECT_EQ(characters.characters.size(), 1U);
}

// A flood of new ids keeps the list at its bound: the oldest that was out of view at the last draw goes first,
// then (with every one in view) the oldest of all; a re-sent id still replaces in place and pushes nobody out.
TEST_F(WorldCharactersTest, NewIdsBeyondTheBoundPushOutTheOldestUnseenFirst)
{
    constexpr std::size_t full = constants::kMaxWorldCharacters;
    for (std::size_t i = 0; i < full; ++i)
    {
        // Ids follow the index, so index 0 is id 100 and the characters left out of view are 101,
        // 103, 105 and so on.
        add(monster(static_cast<std::uint16_t>(100 + i), 0, 30, 30, 30, 30));
        at(i).visible = i % 2 == 0; // the odd ones were out of view at the last draw
    }
    // The list is full here, yet id 100 is already in it, so this replaces slot 0 and must not
    // count as a new arrival.
    add(monster(100, 0, 31, 31, 31, 31));
    EXPECT_EQ(characters.characters.size(), full);
    EXPECT_EQ(at(0).id, 100);
    // Without this the replaced character could count as the oldest unseen one, and 100 would be
    // pushed out below instead of 101.
    at(0).visible = true; // drawn again since

    // Each new id costs one old one: 9000 pushes out 101 and 9001 pushes out 103. The visible 100
    // survives although it is older than both, and 105 would be next.
    add(monster(9000, 0, 30, 30, 30, 30));
    add(monster(9001, 0, 30, 30, 30, 30));
    ASSERT_EQ(characters.characters.size(), full);
    EXPECT_EQ(characters.find(101), nullptr);
    EXPECT_EQ(characters.find(103), nullptr);
    EXPECT_NE(characters.find(100), nullptr);
    EXPECT_NE(characters.find(105), nullptr);
    EXPECT_EQ(characters.characters.back()->id, 9001);

    // With nobody out of view the choice falls back to plain age, so the front of the list, id
    // 100, goes. As 101 left earlier, 102 moves up to the front.
    for (auto& character : characters.characters)
    {
        character->visible = true;
    }
    add(monster(9002, 0, 30, 30, 30, 30));
    ASSERT_EQ(characters.characters.size(), full);
    EXPECT_EQ(characters.find(100), nullptr);
    EXPECT_EQ(at(0).id, 102);
    EXPECT_EQ(characters.characters.back()->id, 9002);
}

// A cell is 100 units wide and characters stand at its centre: cell 20 gives 20 * 100 + 50 = 2050
// and cell 21 gives 2150.
TEST_F(WorldCharactersTest, PlacesOnTheEntryCellAndWalksOnlyWhenTheTargetDiffers)
{
    add(monster(1, 0, 20, 21, 20, 21));
    add(monster(2, 0, 20, 21, 24, 21));
    const WorldCharacter& still = at(0);
    EXPECT_FLOAT_EQ(still.movement.x, 2050.0f);
    EXPECT_FLOAT_EQ(still.movement.y, 2150.0f);
    EXPECT_FLOAT_EQ(still.movement.heading, directionToAngle(3));
    EXPECT_FALSE(still.movement.following);
    EXPECT_TRUE(at(1).movement.following);
    EXPECT_EQ(at(1).targetX, 24);
    // The path counts the starting cell too: 20, 21, 22, 23 and 24 make five.
    EXPECT_EQ(at(1).movement.pathCount, 5);
}

TEST_F(WorldCharactersTest, NewCharactersFadeInAndReSentOnesShowAtOnce)
{
    CharacterModelInfo row;
    // This factor is the alpha the monster ends up with, so a half-transparent row shows whether
    // the fade aims at the row's value or at 1.
    row.factor2 = 0.5f;
    useRow(row);
    add(monster(1, 0, 20, 20, 20, 20, true));
    EXPECT_EQ(at(0).alpha, 0.0f);
    EXPECT_EQ(at(0).previousAlpha, 0.0f);
    EXPECT_EQ(at(0).targetAlpha, 0.5f);
    // An entry that is not newly created skips the fade. The previous alpha must jump along with
    // the current one, or a value blended between the two would still show a fade.
    add(monster(1, 0, 20, 20, 20, 20, false));
    EXPECT_EQ(at(0).alpha, 0.5f);
    EXPECT_EQ(at(0).previousAlpha, 0.5f);

    // The catalog still returns the row with 0.5, but a player shows at 1.0, so that factor is not
    // applied to players.
    add(player(2, "Newcomer", 0));
    EXPECT_EQ(at(1).alpha, 1.0f);
    ViewportEntry arriving = player(2, "Newcomer", 0);
    arriving.created = 1;
    add(arriving);
    EXPECT_EQ(at(1).alpha, 0.0f);
    // Neither monster type 0 nor a player queues an appear sound, whether newly created or sent
    // again.
    EXPECT_TRUE(characters.sounds.take().empty());
}

TEST_F(WorldCharactersTest, AppearEffects)
{
    struct Case
    {
        int type;
        int category;
        float alpha;
        const char* sound;
        int timer;
    };
    // The first six cases are decided by type with category 0, the next two by category alone with
    // types that have no effect of their own. The last two match no special case and so fade in
    // from alpha 0.
    for (const Case c : {
             Case{21, 0, 1.0f, "Sound/mAssassin1.wav", 0},
             Case{44, 0, 1.0f, "Sound/mBullAttack1.wav", 0},
             Case{53, 0, 1.0f, nullptr, 60},
             Case{54, 0, 1.0f, nullptr, 60},
             Case{85, 0, 1.0f, "Sound/mOrcCapAttack1.wav", 0},
             Case{126, 0, 1.0f, "Sound/mOrcCapAttack1.wav", 0},
             Case{300, 2, 1.0f, nullptr, 0},
             Case{301, 3, 1.0f, nullptr, 0},
             Case{7, 0, 0.0f, nullptr, 0},
             Case{302, 1, 0.0f, nullptr, 0},
         })
    {
        CharacterModelInfo row;
        row.kind = c.category;
        useRow(row);
        // Every pass reuses id 1, so the add replaces the character and slot 0 is always the
        // current case.
        add(monster(1, c.type, 20, 20, 20, 20, true));
        const WorldCharacter& added = at(0);
        EXPECT_EQ(added.alpha, c.alpha) << c.type;
        EXPECT_EQ(added.effectState.appearTimer, c.timer) << c.type;
        // Taking the sounds also empties the queue. The silent cases that follow a sounding one
        // depend on that, since they expect nothing left over.
        const std::vector<std::string_view>& sounds = characters.sounds.take();
        if (c.sound == nullptr)
        {
            EXPECT_TRUE(sounds.empty()) << c.type;
        }
        else
        {
            EXPECT_EQ(sounds, std::vector<std::string_view>{c.sound}) << c.type;
        }
        const AppearEffect effect = monsterAppearEffect(c.type, row);
        EXPECT_EQ(effect.fadeIn, c.alpha == 0.0f);
        // No action (-1) goes with a fade and with types 85 and 126, which just make a sound.
        // Otherwise category 0 plays action 1 and the other categories play 129: type 21 gives 1,
        // type 300 gives 129 and type 7 gives -1.
        EXPECT_EQ(effect.action, c.alpha == 0.0f || c.type == 85 || c.type == 126 ? -1 : c.category == 0 ? 1 : 129);
    }
    // A human-body character plays its appear action on its body.
    CharacterModelInfo human;
    human.kind = 2;
    useRow(human);
    add(monster(1, 300, 20, 20, 20, 20, true));
    ASSERT_NE(at(0).body, nullptr);
    EXPECT_EQ(at(0).body->animation().current.action, 129);
}

TEST_F(WorldCharactersTest, HostileTypeAndRestingPlayers)
{
    // The helper sets no state nibble, so level 6 comes from type 34 itself. Type 35 below takes
    // its level 2 from the entry.
    add(monster(1, 34, 20, 20, 20, 20));
    EXPECT_EQ(at(0).statusLevel, 6);
    ViewportEntry other = monster(2, 35, 20, 20, 20, 20);
    other.stateNibble = 2;
    add(other);
    EXPECT_EQ(at(1).statusLevel, 2);

    // Rest state 2 in the class byte: the male resting pose, the female one for body kind 2.
    add(player(3, "Sitter", 0x02));
    ASSERT_NE(at(2).body, nullptr);
    EXPECT_EQ(at(2).body->animation().current.action, 133);
    // The bit 0x40 selects body kind 2 and the low 0x02 is the same rest state as above, so the
    // body alone changes the pose from 133 to 135.
    add(player(4, "Sitter2", 0x40 | 0x02));
    EXPECT_EQ(at(3).body->bodyKind(), 2);
    EXPECT_EQ(at(3).body->animation().current.action, 135);
    add(player(5, "Stander", 0x00));
    EXPECT_EQ(at(4).body->animation().current.action, 1);
    // Class byte 0xF0: body kind capped at 3, evolved.
    add(player(6, "Evolved", 0xF0));
    EXPECT_EQ(at(5).body->bodyKind(), 3);
    EXPECT_EQ(at(5).body->evolved(), 1);
}

TEST_F(WorldCharactersTest, CatalogRowsReadThroughTheFieldMap)
{
    CharacterModelInfo fast;
    // The row's first factor is the distance covered per movement step, checked below as the
    // length between the previous and the current position after one step.
    fast.factor1 = 20.0f;
    fast.option1 = 4;
    fast.option2 = 0.25f;
    useRow(fast);
    add(monster(1, 3, 20, 20, 30, 20));
    WorldCharacter& walker = at(0);
    EXPECT_EQ(walker.effectState.glowKind, 4);
    EXPECT_EQ(walker.effectState.glowScale, 0.25f);
    ASSERT_TRUE(walker.movement.following);
    characters.stepAllMovement(world, finder, grid);
    const float dx = walker.movement.x - walker.movement.previousX;
    const float dy = walker.movement.y - walker.movement.previousY;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 20.0f, 1e-3f);

    CharacterModelInfo npc;
    npc.kind = 1;
    // Two different numbers, so that mixing up the fields would show: the first is the item in the
    // right hand, the second the bone used for both hands. The left hand stays empty, which is
    // type -1.
    npc.value1 = 5;
    npc.value2 = 7;
    useRow(npc);
    add(monster(2, 240, 20, 20, 20, 20));
    const HeldWeapons& held = at(1).heldWeapons;
    EXPECT_EQ(held.right.type, 5);
    EXPECT_EQ(held.right.level, 0);
    EXPECT_EQ(held.left.type, -1);
    EXPECT_EQ(held.rightBone, 7);
    EXPECT_EQ(held.leftBone, 7);

    // Category 0 takes the monster tables' items and bones, never the row's held item.
    CharacterModelInfo plain;
    plain.value1 = 5;
    useRow(plain);
    add(monster(3, 1, 20, 20, 20, 20));
    EXPECT_NE(at(2).heldWeapons.right.type, 5);

    // The default catalog: a numbered monster model that is not in the Data folder leaves the model null.
    characters.catalog = characterModel;
    add(monster(4, 0, 20, 20, 20, 20));
    EXPECT_EQ(at(3).category(), 0);
    EXPECT_EQ(at(3).model, nullptr);
    EXPECT_TRUE(characters.bones(4).empty());
}

// The third argument is an id let through although its kind would normally be skipped, and the
// results come in list order.
TEST_F(WorldCharactersTest, FindInRadiusSkipsNpcsAndTrapsAndStopsAtTheLimit)
{
    CharacterModelInfo plain;
    useRow(plain);
    add(monster(1, 1, 20, 20, 20, 20));
    add(monster(2, 100, 20, 20, 20, 20)); // trap
    add(monster(3, 110, 20, 20, 20, 20)); // trap
    CharacterModelInfo npc;
    npc.isNpc = true;
    useRow(npc);
    add(monster(4, 240, 20, 20, 20, 20));
    useRow(plain);
    add(player(5, "Near", 0));
    add(monster(6, 2, 21, 20, 21, 20));
    add(monster(7, 2, 25, 20, 25, 20)); // too far
    add(monster(8, 2, 20, 20, 20, 20));
    for (const auto& character : characters.characters)
    {
        character->visible = true;
    }
    // Id 8 stands right on the centre, so being dead or dying is the one reason for it to be left
    // out.
    at(7).dying = 1;
    // The centre of cell 20, 20. Id 6 is one cell away at 100 units and inside the radius of 150,
    // while id 7 is five cells away at 500.
    const Vec3 centre{2050.0f, 2050.0f, 0.0f};

    // No character has id 0xFFFF, so nobody gets the exemption and the player is skipped along
    // with the traps and the NPC.
    EXPECT_EQ(characters.findInRadius(centre, 150.0f, 0xFFFF, 10), (std::vector<std::uint16_t>{1, 6}));
    EXPECT_EQ(characters.findInRadius(centre, 150.0f, 5, 10), (std::vector<std::uint16_t>{1, 5, 6}));
    EXPECT_EQ(characters.findInRadius(centre, 150.0f, 4, 10), (std::vector<std::uint16_t>{1, 4, 6}));
    // The search ends once two are found, so id 6 is never reached although it qualifies.
    EXPECT_EQ(characters.findInRadius(centre, 150.0f, 5, 2), (std::vector<std::uint16_t>{1, 5}));
    EXPECT_TRUE(characters.findInRadius(centre, 150.0f, 5, 0).empty());
    at(0).visible = false;
    EXPECT_EQ(characters.findInRadius(centre, 150.0f, 0xFFFF, 10), (std::vector<std::uint16_t>{6}));

    // With id 1 out of view the answer is id 2, a trap: this lookup does not apply the trap rule
    // of findInRadius.
    EXPECT_EQ(characters.firstInRadius(centre, 150.0f, 6), std::optional<std::uint16_t>(2));
    EXPECT_EQ(characters.firstInRadius({0.0f, 0.0f, 0.0f}, 150.0f, 0xFFFF), std::nullopt);
}

TEST_F(WorldCharactersTest, FindByNameComparesBytes)
{
    // The name ends in the single byte 0xE9. The same letter in UTF-8 is the two bytes 0xC3 0xA9,
    // which must not match, and neither must a different case.
    add(player(1, "Caf\xe9", 0));
    ViewportEntry summon = monster(2, 1, 20, 20, 20, 20);
    // The summon carries the same name and comes earlier in the list, so the lookup has to pass
    // over it to reach the player.
    summon.kind = kViewportSummon;
    summon.name = "Owner";
    add(summon);
    add(player(3, "Owner", 0));
    characters.setStatusLevel(3, 7);
    characters.setStatusLevel(2, 9); // not a player: unchanged

    EXPECT_EQ(characters.findByName("Caf\xe9")->id, 1);
    EXPECT_EQ(characters.findByName("caf\xe9"), std::nullopt);
    EXPECT_EQ(characters.findByName("Caf\xc3\xa9"), std::nullopt);
    const std::optional<NameMatch> owner = characters.findByName("Owner");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->id, 3);
    EXPECT_EQ(owner->statusLevel, 7);
    EXPECT_EQ(characters.find(2)->statusLevel, 0);
}

TEST_F(WorldCharactersTest, LabelAnchorAndSetters)
{
    add(player(1, "Body", 0));
    add(monster(2, 1, 30, 30, 30, 30));
    WorldCharacter& body = at(0);
    // The anchor blends the previous and current positions by the given fraction: 1000 + 0.25 *
    // (1100 - 1000) = 1025.
    body.movement.previousX = 1000.0f;
    body.movement.x = 1100.0f;
    const std::optional<LabelAnchor> label = characters.labelAnchor(1, 0.25f);
    ASSERT_TRUE(label);
    EXPECT_FLOAT_EQ(label->position.x, 1025.0f);
    EXPECT_EQ(label->height, 120.0f);
    EXPECT_EQ(characters.labelAnchor(2, 0.0f)->height, 150.0f);
    EXPECT_EQ(characters.labelAnchor(9, 0.0f), std::nullopt);

    characters.setStateEffects(1, 0x0102);
    EXPECT_EQ(body.body->stateEffects, 0x0102);
    characters.setBodyEffect(1, 1);
    EXPECT_TRUE(body.body->wearsCape);
    characters.setMarked(1, 42);
    EXPECT_EQ(body.body->carriedQuestWeapon, 42);
    // An unknown id is ignored, and the mark of character 1 must stay as it was.
    characters.setMarked(9, 43);
    EXPECT_EQ(body.body->carriedQuestWeapon, 42);
    characters.setHeading(2, 123.0f);
    EXPECT_EQ(at(1).movement.heading, 123.0f);
    // A dying character keeps its heading, so the second order has no effect.
    at(1).dying = 1;
    characters.setHeading(2, 12.0f);
    EXPECT_EQ(at(1).movement.heading, 123.0f);

    AppearanceBytes bytes{};
    bytes.fill(0xFF);
    characters.setEquipmentLook(1, bytes);
    // The expected look comes from the decoder itself, so this checks that the setter applies the
    // decoded bytes without repeating their layout.
    const EquipmentLook decoded = decodeEquipmentLook(bytes, nullptr);
    EXPECT_EQ(body.body->equipment, decoded);
}

TEST_F(WorldCharactersTest, RebuildBodyKeepsPlacementLookAndStateEffects)
{
    add(player(1, "Shifter", 0x20));
    WorldCharacter& character = at(0);
    // Values set by hand on the first body. Each rebuild below starts from the result of the one
    // before, so they have to be carried over five times in a row.
    character.body->equipment.helm = {3, 7, 0};
    character.body->position = {1.0f, 2.0f, 3.0f};
    characters.setStateEffects(1, 0x0004);
    const Hero* old = character.body.get();

    struct Case
    {
        std::uint8_t flags;
        int kind;
        int evolved;
    };
    // The low three bits give the body kind, capped at 3, and 0x08 means evolved: 0x0D is 8 + 5,
    // so kind 5 becomes 3 and the body is evolved. This is not the layout of the class byte in a
    // player entry, where kind 2 is 0x40.
    for (const Case c : {Case{4, 3, 0}, Case{0x07, 3, 0}, Case{0x0D, 3, 1}, Case{0x02, 2, 0}, Case{0x08, 0, 1}})
    {
        characters.rebuildBody(1, c.flags);
        ASSERT_NE(character.body, nullptr);
        EXPECT_EQ(character.body->bodyKind(), c.kind) << int{c.flags};
        EXPECT_EQ(character.body->evolved(), c.evolved) << int{c.flags};
        EXPECT_EQ(character.body->equipment.helm.type, 3);
        EXPECT_EQ(character.body->position.y, 2.0f);
        EXPECT_EQ(character.body->stateEffects, 0x0004);
    }
    EXPECT_NE(character.body.get(), old);
}

TEST_F(WorldCharactersTest, MarkBlockingCellsMarksTargetCells)
{
    add(monster(1, 1, 20, 20, 22, 20)); // walks: marks where it is heading
    add(monster(2, 1, 30, 30, 30, 30));
    add(monster(3, 100, 40, 40, 40, 40)); // trap
    add(monster(4, 110, 41, 40, 41, 40)); // trap
    // Types 99 and 111 sit just outside the two trap types 100 and 110, so they must block like
    // ordinary monsters.
    add(monster(5, 99, 42, 40, 42, 40));
    add(monster(6, 111, 43, 40, 43, 40));
    add(player(7, "Dead", 0, 50, 50));
    at(6).dying = 3;
    ASSERT_TRUE(at(0).movement.following);
    // One step gets the first monster going, so that its next cell differs from the one it stands
    // on.
    characters.stepAllMovement(world, finder, grid);

    // Every cell starts with another flag set, so a mark must be added to it and not written over
    // it: 0x01 | 0x02 = 0x03.
    std::vector<std::uint8_t> marks(65536, 0x01);
    characters.markBlockingCells(marks);
    const auto cell = [&](int x, int y) { return marks[static_cast<std::size_t>(y * 256 + x)]; };
    // The mark lies one cell ahead of the walker, and the cell it is leaving stays free.
    EXPECT_EQ(cell(21, 20), 0x03);
    EXPECT_EQ(cell(20, 20), 0x01);
    EXPECT_EQ(cell(30, 30), 0x03);
    EXPECT_EQ(cell(40, 40), 0x01);
    EXPECT_EQ(cell(41, 40), 0x01);
    EXPECT_EQ(cell(42, 40), 0x03);
    EXPECT_EQ(cell(43, 40), 0x03);
    EXPECT_EQ(cell(50, 50), 0x01);

    std::vector<std::uint8_t> small(100, 0);
    characters.markBlockingCells(small); // too small a grid is left alone
    EXPECT_EQ(small, std::vector<std::uint8_t>(100, 0));
}

TEST_F(WorldCharactersTest, StanceOfABodyAndOfASkeletonCharacter)
{
    world.mapNumber = 12;
    add(player(1, "Lady", 0x40));
    WorldCharacter& lady = at(0);
    // Item type 0 is a real item; an empty hand is -1.
    lady.body->equipment.rightHand = {0, 0, 0};
    lady.body->equipment.wingsType = 384;
    StanceContext stance = characters.stanceOf(world, lady);
    EXPECT_TRUE(stance.female);
    EXPECT_TRUE(stance.duskhold);
    EXPECT_FALSE(stance.safeZone);
    EXPECT_FALSE(stance.flyingMap);
    EXPECT_EQ(stance.look.rightHand.type, 0);
    EXPECT_EQ(stance.look.wingsType, 384);

    // Category 3 has no player body to read equipment from. The stance takes the two held weapons
    // instead and must report helm, wings and helper as empty.
    CharacterModelInfo skeleton;
    skeleton.kind = 3;
    useRow(skeleton);
    add(monster(2, 14, 20, 20, 20, 20));
    WorldCharacter& bones = at(1);
    bones.heldWeapons.right = {0, 0, 0};
    bones.heldWeapons.left = {1, 0, 0};
    world.mapNumber = 8;
    stance = characters.stanceOf(world, bones);
    EXPECT_FALSE(stance.female);
    EXPECT_TRUE(stance.flyingMap);
    EXPECT_EQ(stance.look.rightHand.type, 0);
    EXPECT_EQ(stance.look.leftHand.type, 1);
    EXPECT_EQ(stance.look.helm.type, -1);
    EXPECT_EQ(stance.look.wingsType, -1);
    EXPECT_EQ(stance.look.helperType, -1);

    // Standing picks the stance's action for the skeleton character: a sword held, not two-handed.
    characters.stand(world, bones);
    EXPECT_EQ(bones.standAction, 3);
    EXPECT_EQ(bones.animation.current.action, 3);
    characters.startMoveAnimation(world, bones);
    EXPECT_EQ(bones.animation.current.action, 15);

    // Its bones come from the player skeleton, placed where it stands.
    const std::vector<Vec3> points = characters.bones(2);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.size() % 2, 0U);
    // The exact spot depends on the pose, so the wide tolerance just proves that the points were
    // moved to the character and not left around the origin.
    EXPECT_NEAR(points[0].x, 2050.0f, 500.0f);
    EXPECT_TRUE(characters.bones(77).empty());
}

TEST_F(WorldCharactersTest, ArrivalFacesTheOrderAndStepsOnce)
{
    add(monster(1, 1, 20, 20, 20, 20));
    WorldCharacter& walker = at(0);
    characters.handleMove(world, WalkRecord{1, 22, 20, 5}, finder, grid);
    EXPECT_EQ(walker.targetX, 22);
    EXPECT_EQ(walker.direction, 5);
    ASSERT_TRUE(walker.movement.following);
    int ticks = 0;
    // The tick limit turns a walk that never ends into a failed check instead of a hang.
    while (walker.movement.following && ticks < 100)
    {
        characters.stepAllMovement(world, finder, grid);
        ++ticks;
    }
    ASSERT_LT(ticks, 100);
    EXPECT_EQ(walker.movement.heading, directionToAngle(5));
    const float radians = directionToAngle(5) * 3.14159265f / 180.0f;
    // The walker does not end on the centre of cell 22, 20. It first turns to the ordered
    // direction and then takes a last step of 10 units that way, with x following the sine and y
    // the negative cosine.
    EXPECT_NEAR(walker.movement.x, 2250.0f + 10.0f * std::sin(radians), 1e-3f);
    EXPECT_NEAR(walker.movement.y, 2050.0f - 10.0f * std::cos(radians), 1e-3f);
    // Standing now, on its target cell: no new walk starts.
    characters.stepAllMovement(world, finder, grid);
    EXPECT_FALSE(walker.movement.following);
    EXPECT_EQ(walker.movement.targetCellX, 22);

    // Orders for unknown or dying characters change nothing.
    characters.handleMove(world, WalkRecord{9, 30, 30, 1}, finder, grid);
    walker.dying = 1;
    characters.handleMove(world, WalkRecord{1, 30, 30, 1}, finder, grid);
    EXPECT_EQ(walker.targetX, 22);
    // A position order reaches a dying character too.
    characters.slideTo(PositionRecord{1, 24, 21});
    EXPECT_EQ(walker.targetX, 24);
    EXPECT_EQ(walker.movement.slideSteps, 16);
    EXPECT_FLOAT_EQ(walker.movement.slideFactor, 0.2f);
}

TEST_F(WorldCharactersTest, KindFiftyTwoSlidesOnMoveOrders)
{
    CharacterModelInfo slider;
    // The row's monster index decides this, not the entry's type, which is 60 here on purpose.
    slider.monsterIndex = 52;
    useRow(slider);
    add(monster(1, 60, 20, 20, 20, 20));
    WorldCharacter& character = at(0);
    characters.handleMove(world, WalkRecord{1, 20, 25, 1}, finder, grid);
    EXPECT_FALSE(character.movement.following);
    EXPECT_EQ(character.movement.slideSteps, 16);
    EXPECT_FLOAT_EQ(character.movement.slideFactor, 0.07f);
    EXPECT_EQ(character.movement.heading, facingAngle(2050.0f, 2050.0f, 2000.0f, 2500.0f)); // the cell's corner
    // The slide lasts exactly 16 steps and walking must not begin during any of them.
    for (int i = 0; i < 16; ++i)
    {
        characters.stepAllMovement(world, finder, grid);
        EXPECT_FALSE(character.movement.following);
    }
    EXPECT_EQ(character.movement.slideSteps, 0);
    // The slide starts at 2050 and need not end exactly on the target, so the range asks just for
    // most of the way without overshooting the centre at 2550.
    EXPECT_GT(character.movement.y, 2300.0f);
    EXPECT_LT(character.movement.y, 2550.0f);
    // A position order uses the same slow factor for this kind, where other characters get 0.2.
    characters.slideTo(PositionRecord{1, 21, 20});
    EXPECT_FLOAT_EQ(character.movement.slideFactor, 0.07f);
}

TEST_F(WorldCharactersTest, AnAppearTimerBlocksWalking)
{
    add(monster(1, 53, 20, 20, 20, 20, true));
    WorldCharacter& character = at(0);
    ASSERT_EQ(character.effectState.appearTimer, 60);
    characters.handleMove(world, WalkRecord{1, 25, 20, 1}, finder, grid);
    // The order is remembered while the timer runs. Once it is zero, the next movement step sees
    // that the target differs from the current cell and starts the walk without a new order.
    EXPECT_EQ(character.targetX, 25);
    EXPECT_FALSE(character.movement.following);
    characters.stepAllMovement(world, finder, grid);
    EXPECT_FALSE(character.movement.following);
    character.effectState.appearTimer = 0;
    characters.stepAllMovement(world, finder, grid);
    EXPECT_TRUE(character.movement.following);

    // Type 11 never starts a walk of its own.
    add(monster(2, 11, 30, 30, 30, 30));
    at(1).targetX = 33;
    characters.stepAllMovement(world, finder, grid);
    EXPECT_FALSE(at(1).movement.following);
}

TEST_F(WorldCharactersTest, HitSpinTurnsFiveHundredFiftyDegrees)
{
    add(monster(1, 1, 20, 20, 20, 20));
    WorldCharacter& character = at(0);
    character.movement.heading = 0.0f;
    // Each step turns by ten degrees for every tick left: 100, 90 and so on down to 10, which adds
    // up to 550, or 190 after one full turn is taken off.
    character.hitTicks = 10;
    characters.stepAllMovement(world, finder, grid);
    EXPECT_FLOAT_EQ(character.movement.heading, 100.0f);
    // Nine steps finish the spin, and the three extra ones prove that the heading then rests.
    for (int i = 0; i < 12; ++i)
    {
        characters.stepAllMovement(world, finder, grid);
    }
    EXPECT_EQ(character.hitTicks, 0);
    EXPECT_NEAR(character.movement.heading, 190.0f, 1e-3f);
}

TEST_F(WorldCharactersTest, PlayersRunAfterFortyTicksWithReadyBoots)
{
    add(player(1, "Runner", 0));
    WorldCharacter& runner = at(0);
    runner.body->equipment.boots = {20, 5, 0};
    // The target is 40 cells away, or 4000 units. Even at the running step of 15 units, 50 ticks
    // cover no more than 750, so the runner is still on its way when the loop ends.
    characters.handleMove(world, WalkRecord{1, 60, 20, 3}, finder, grid);
    ASSERT_TRUE(runner.movement.following);
    for (int i = 0; i < 50 && runner.movement.following; ++i)
    {
        characters.stepAllMovement(world, finder, grid);
    }
    // The counter stops at 40 although 50 steps were taken.
    EXPECT_EQ(runner.walkTicks, 40);
    EXPECT_EQ(runner.body->storedBaseAction(), 22); // unarmed run
    const float dx = runner.movement.x - runner.movement.previousX;
    // The path runs along x, so the change in x is the whole step.
    EXPECT_NEAR(dx, 15.0f, 1e-3f);
}

TEST_F(WorldCharactersTest, AMonsterWalksRoundTheYardWallAndArrives)
{
    using Layout = demodata::DemoMapLayout;
    grid = demodata::demoMapAttributes();
    characters.catalog = characterModel;
    // South of the yard, outside its wall; the goal lies inside, reached only through the west gate.
    const int startX = 150;
    const int startY = Layout::yardHigh + 3;
    const int goalX = 150;
    const int goalY = 152;
    add(monster(1, 1, startX, startY, goalX, goalY));
    WorldCharacter& walker = at(0);
    bool passedGate = false;
    int ticks = 0;
    for (; ticks < 3000; ++ticks)
    {
        characters.stepAllMovement(world, finder, grid);
        const int cellX = walker.movement.cellX();
        const int cellY = walker.movement.cellY();
        // Checked after every tick, so cutting a corner through the wall fails at once and names
        // the cell.
        ASSERT_EQ(grid[static_cast<std::size_t>(cellY * 256 + cellX)] & kCellBlocked, 0)
            << "inside a wall at " << cellX << ", " << cellY;
        // The gate counts as passed on the wall's west column within one cell of the gate's row.
        // The flag keeps its value once set.
        passedGate = passedGate || (cellX == Layout::yardLow && std::abs(cellY - Layout::gate) <= 1);
        // Standing still is not enough, because a walk may pause short of the goal; the cell it
        // last headed for must be the goal too.
        if (!walker.movement.following && walker.movement.targetCellX == goalX && walker.movement.targetCellY == goalY)
        {
            break;
        }
    }
    ASSERT_LT(ticks, 3000);
    EXPECT_TRUE(passedGate);
    // The margin of 15 leaves room for the last short step in the facing direction, which moves
    // the walker off the exact centre.
    EXPECT_NEAR(walker.movement.x, goalX * 100.0f + 50.0f, 15.0f);
    EXPECT_NEAR(walker.movement.y, goalY * 100.0f + 50.0f, 15.0f);
}

} // namespace
} // namespace zq::test
