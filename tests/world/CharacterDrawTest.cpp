// The characters' frame on the recording backend with the kit monster and the demo Data's kit bodies: what is
// drawn and what is skipped, shadows, selection outlines, held items and the items some types carry, the
// special world objects' extra passes, the monster sprites, and picking under a ray.
#include "data/ItemModels.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/SpriteBatch.hpp"
#include "net/ViewMessages.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "tools/testkit/KitHero.hpp"
#include "world/ObjectExtras.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace zq::test
{
namespace
{

// Builds a small flat world in a fixture, adds characters with known cells and model records, and
// reads back the mesh draws that one frame queues on the recording renderer. A typical test goes
// useModel, add, changes to the returned character, draw, then drawsOf for the model of interest.
// World, characters and renderer are shared within a test, so table-driven tests clear the
// characters before each row. Expected colours and positions follow from the fixture's constant
// terrain light of 0.5, height 0 and cells 100 units wide.
constexpr const char* kMonsterPath = "Monster/KitMonster.bmd";
constexpr int kFlat = 1; // shading kinds
constexpr int kChrome = 2;
constexpr int kShadow = 5;

void expectNear(Vec3 a, Vec3 b, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Drops the fourth component, which the shadow tests read directly as the shadow's strength.
Vec3 rgb(const MeshDraw& draw)
{
    return {draw.colour[0], draw.colour[1], draw.colour[2]};
}

// Puts the model files on disk that the tests load by path: the demo bodies, the monster and three
// item models. The item paths come from itemModel, so they match what the character code looks up
// by item number.
void writeCharacterData(const std::filesystem::path& root)
{
    demodata::writeDemoBodies(root);
    writeFile(root / kMonsterPath, testkit::bmdFile(testkit::bmdBody(testkit::kitMonster()), 10));
    // These are the items that types 132, 133 and 134 carry in TypesCarryTheirItemOnBoneOne; a
    // type added to that table needs its item here too unless the demo bodies supply it.
    for (const int item : {170, 19, 146})
    {
        const ModelPath path = itemModel(item, nullptr);
        writeFile(root / path.path,
                  testkit::bmdFile(testkit::bmdBody(testkit::kitAnimatedModel("Special", 2, 4, "Special.jpg")), 10));
    }
}

class CharacterDrawTest : public ::testing::Test
{
protected:
    // Runs after all members exist. The four world layers hold 256 x 256 = 65536 cells addressed
    // as y * 256 + x, so cell (20, 20) is index 5140, and the fixed seed keeps random choices the
    // same from run to run.
    CharacterDrawTest()
    {
        characters.rng.seed(5);
        world.blendedLight.assign(65536, Vec3{0.5f, 0.5f, 0.5f});
        world.heights.assign(65536, 0.0f);
        world.attributes.cells.assign(65536, 0);
        world.layers.layer1.assign(65536, 0);
        useModel(0, 5);
    }

    /// Every type gets the kit monster: category, model kind, NPC flag and scale as given.
    void useModel(int category, int kind, bool npc = false, float scale = 1.0f)
    {
        CharacterModelInfo row;
        row.kind = category;
        row.monsterIndex = kind;
        row.path = kMonsterPath;
        row.textureFolder = "Monster/";
        row.isNpc = npc;
        row.scale = scale;
        // The lambda holds its own copy of the row and ignores its arguments, so every type
        // resolves to this one record until useModel is called again. Call it before add for the
        // characters that should have it.
        characters.catalog = [row](int, const ClientInfo&, int) { return row; };
    }

    // Sends a character through the same entry that a view message fills, then settles it so that
    // one draw gives exact numbers. Cells must fit a byte, and the centre of cell 20 lies at (20 +
    // 0.5) * 100 = 2050. Tests may change the returned character before drawing.
    WorldCharacter& add(std::uint16_t id, int type, int x = 20, int y = 20, int kind = kViewportMonster)
    {
        ViewportEntry entry;
        entry.kind = kind;
        entry.id = id;
        entry.type = static_cast<std::uint16_t>(type);
        entry.x = static_cast<std::uint8_t>(x);
        entry.y = static_cast<std::uint8_t>(y);
        // Target equal to position means the character has nowhere to walk, so it stays on its
        // cell.
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.direction = 1; // heading 0
        if (kind == kViewportPlayer)
        {
            entry.name = "Someone";
            entry.look = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
        }
        characters.add(world, entry, finder, grid);
        WorldCharacter& character = *characters.find(id);
        // Current and previous alpha must both be 1, or the interpolated alpha could leave the
        // character partly faded and upset the colour and shadow checks.
        character.alpha = character.previousAlpha = 1.0f;
        // Empties both hands so that item draws come only from weapons a test puts there itself.
        character.heldWeapons.right = {};
        character.heldWeapons.left = {};
        // Makes the previous position equal the current one, so interpolation between the two
        // gives the cell centre at any frame factor.
        character.movement.savePrevious();
        return character;
    }

    // Draws one frame at frame factor 1, where interpolated values equal the current ones. An
    // empty visibility test rejects nobody, and without a selected id no outline is drawn.
    void draw(std::optional<std::uint16_t> selected = std::nullopt, bool shadows = false,
              const CharacterVisibilityTest& visible = {})
    {
        // Starts a new frame so that items() holds only this call's draws; the sprite list is
        // emptied for the same reason.
        g.renderer->beginFrame();
        sprites.clear();
        characters.draw(*g.renderer, *g.body, world, 1.0f, 1.0f, 0.04f, 1000.0f, true, shadows, visible, poseBuffer,
                        selected, &sprites, nullptr, nullptr);
    }

    /// The frame's mesh draws of one model, in order.
    std::vector<MeshDraw> drawsOf(const Model* model) const
    {
        std::vector<MeshDraw> out;
        for (const ModelRenderer::Item& item : g.renderer->items())
        {
            // Draws are matched by the mesh pointer, so a copy of a model counts as a different
            // model, and a null model gives an empty list.
            if (model != nullptr && item.draw.mesh == model->mesh.get())
            {
                out.push_back(item.draw);
            }
        }
        return out;
    }

    const Model* monster() { return library.load(kMonsterPath, "Monster/"); }

    // Members are built in the order declared and destroyed in reverse: the library needs the data
    // and cache in g, the player models need the library, and the characters need both. Reordering
    // them would hand out references to objects not yet built.
    DummyGraphics g{writeCharacterData};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    WorldCharacters characters{&library, &models, nullptr, g.cache.get()};
    World world;
    PathFinder finder;
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(65536, 0);
    std::vector<Matrix3x4> poseBuffer;
    std::vector<Sprite> sprites;
};

TEST_F(CharacterDrawTest, FadedOutOrRejectedCharactersAreNeitherDrawnNorVisible)
{
    WorldCharacter& shown = add(1, 5, 20, 20);
    WorldCharacter& faded = add(2, 5, 30, 20);
    WorldCharacter& away = add(3, 5, 40, 20);
    faded.alpha = faded.previousAlpha = 0.009f;
    // Cells 20, 30 and 40 lie at x 2050, 3050 and 4050, so this limit rejects only the third
    // character, while the second passes it and is dropped for its alpha alone.
    const auto test = [](Vec3 p) { return p.x < 3500.0f; };
    draw(std::nullopt, false, test);
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(faded.visible);
    EXPECT_FALSE(away.visible);
    ASSERT_EQ(characters.drawList.size(), 1u);
    EXPECT_EQ(characters.drawList[0].character, &shown);
    const std::vector<MeshDraw> draws = drawsOf(monster());
    ASSERT_EQ(draws.size(), 3u) << "the kit monster's three meshes, once";
    for (const MeshDraw& d : draws)
    {
        expectNear(d.position, {2050.0f, 2050.0f, 0.0f}, "the shown monster");
        // The terrain light gives 0.5 of this, and the colour vector the remaining 0.2.
        expectNear(rgb(d), {0.7f, 0.7f, 0.7f}, "colour kind 0's vector plus the terrain light");
    }

    faded.alpha = 0.02f; // interpolated by the frame factor 1: drawn again
    draw(std::nullopt, false, test);
    EXPECT_TRUE(faded.visible);
    EXPECT_EQ(characters.drawList.size(), 2u);
}

TEST_F(CharacterDrawTest, ShadowsFollowAlphaTheRecordAndTheMap)
{
    struct Case
    {
        bool shadows;
        float alpha;
        bool casts;
        int map;
        int type;
        std::vector<int> meshes;
        float strength;
    };
    // Alpha 0.3 still casts and 0.29 does not, so the limit is inclusive. Type 232 leaves mesh 2
    // out of its shadow. The strength in rows without meshes is never compared, because no shadow
    // draw reaches the check.
    const Case cases[] = {
        {true, 1.0f, true, 0, 5, {0, 1, 2}, 1.0f}, {true, 0.3f, true, 7, 5, {0, 1, 2}, 0.2f},
        {true, 1.0f, true, 0, 232, {0, 1}, 1.0f},  {true, 0.29f, true, 0, 5, {}, 0.0f},
        {false, 1.0f, true, 0, 5, {}, 0.0f},       {true, 1.0f, false, 0, 5, {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        characters.clear();
        world.mapNumber = c.map;
        WorldCharacter& one = add(1, c.type);
        one.alpha = one.previousAlpha = c.alpha;
        // Set after add, which fills modelInfo from the catalogue; this overrides the record's
        // shadow flag for this one character.
        one.modelInfo.flag2 = c.casts;
        draw(std::nullopt, c.shadows);
        std::vector<int> meshes;
        for (const MeshDraw& d : drawsOf(monster()))
        {
            if (d.shading == kShadow)
            {
                meshes.push_back(d.meshIndex);
                EXPECT_FLOAT_EQ(d.colour[3], c.strength);
            }
        }
        EXPECT_EQ(meshes, c.meshes) << "map " << c.map << " type " << c.type << " alpha " << c.alpha;
    }

    // A body falling off a ledge casts its shadow on the ground below it.
    characters.clear();
    world.mapNumber = 0;
    WorldCharacter& falling = add(1, 5);
    // Both heights are set so that interpolation cannot pull the body down from 300; the terrain
    // under it stays at 0.
    falling.movement.z = falling.movement.previousZ = 300.0f;
    falling.dying = 1;
    falling.fall.valid = true;
    draw(std::nullopt, true);
    const std::vector<MeshDraw> draws = drawsOf(monster());
    ASSERT_FALSE(draws.empty());
    // Shadows are queued ahead of the body, so the first draw is the shadow on the ground and the
    // last one is the body in the air.
    EXPECT_EQ(draws[0].shading, kShadow);
    EXPECT_FLOAT_EQ(draws[0].position.z, 0.0f);
    EXPECT_FLOAT_EQ(draws.back().position.z, 300.0f);
}

TEST_F(CharacterDrawTest, SelectionOutlinesAreGreenForNpcsAndRedForMonsters)
{
    struct Case
    {
        bool npc;
        int kind;
        float scale;
        Vec3 first;
        Vec3 second;
        float inflation1;
        float inflation2;
    };
    // The kind 5 monster rows fit 1 + 0.1 / scale and 1 + 0.04 / scale with the scale held at 0.01
    // or more: 0.8 gives 1.125 and 1.05, while 0.001 gives 1 + 0.1 / 0.01 = 11 and 1 + 0.04 / 0.01
    // = 5. The NPC and the kind 32 monster expect 1.2 and 1.08 instead.
    const Case cases[] = {
        {true, 5, 0.8f, {0.02f, 0.1f, 0.0f}, {0.16f, 0.7f, 0.0f}, 1.2f, 1.08f},
        {false, 5, 0.8f, {0.1f, 0.01f, 0.0f}, {0.7f, 0.07f, 0.0f}, 1.125f, 1.05f},
        {false, 32, 0.8f, {0.1f, 0.01f, 0.0f}, {0.7f, 0.07f, 0.0f}, 1.2f, 1.08f},
        {false, 5, 0.001f, {0.1f, 0.01f, 0.0f}, {0.7f, 0.07f, 0.0f}, 11.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        characters.clear();
        useModel(0, c.kind, c.npc, c.scale);
        add(1, 5);
        add(2, 5, 30, 20);
        draw(1);
        const std::vector<MeshDraw> draws = drawsOf(monster());
        // Three meshes in each of two outline passes for character 1 give 6, and two bodies of
        // three meshes give 6 more. The outlines come before every body, including the unselected
        // one, so the bodies are drawn over them.
        ASSERT_EQ(draws.size(), 12u) << "two outline passes, then both bodies";
        for (std::size_t i = 0; i < 6; ++i)
        {
            // The first pass is the wider and dimmer one, the second is tighter and brighter,
            // which makes the edge fade outwards.
            const bool first = i < 3;
            EXPECT_EQ(draws[i].shading, kFlat);
            EXPECT_EQ(draws[i].blend, 2);
            expectNear(rgb(draws[i]), first ? c.first : c.second, "outline colour", 1e-5f);
            EXPECT_FLOAT_EQ(draws[i].skinScale, first ? c.inflation1 : c.inflation2) << c.kind << " " << c.scale;
        }
        for (std::size_t i = 6; i < 12; ++i)
        {
            EXPECT_FLOAT_EQ(draws[i].skinScale, 1.0f);
        }
    }
    // The two characters of the last row are still in the list, so two bodies of three meshes
    // remain.
    draw(std::nullopt);
    EXPECT_EQ(drawsOf(monster()).size(), 6u) << "no outline without a selection";
}

TEST_F(CharacterDrawTest, StateBitsTintTheBodyAndTheExtraModels)
{
    Model* extra = library.load("Item/Sword01.bmd", "Item/");
    ASSERT_NE(extra, nullptr);
    struct Case
    {
        std::uint16_t bits;
        Vec3 body;
        Vec3 parts;
    };
    // With both bits set the body and the extra models part ways: blue is 0.8 on the body but 1.0
    // on the parts. With one bit or none they share a colour.
    for (const Case& c :
         {Case{0x0, {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}}, Case{0x1, {0.3f, 1.0f, 0.5f}, {0.3f, 1.0f, 0.5f}},
          Case{0x3, {0.3f, 1.0f, 0.8f}, {0.3f, 1.0f, 1.0f}}, Case{0x2, {0.3f, 0.5f, 1.0f}, {0.3f, 0.5f, 1.0f}}})
    {
        characters.clear();
        WorldCharacter& one = add(1, 5);
        one.extraModels = {extra};
        one.stateEffects = c.bits;
        draw();
        const std::vector<MeshDraw> body = drawsOf(monster());
        ASSERT_GE(body.size(), 3u);
        expectNear(rgb(body[0]), c.body, "body tint " + std::to_string(c.bits), 1e-5f);
        const std::vector<MeshDraw> parts = drawsOf(extra);
        // The exact count holds for all four bit patterns, so the extra models get no second pass
        // even when bit 0x2 doubles the body's draws.
        ASSERT_EQ(parts.size(), extra->bmd.meshes.size());
        for (const MeshDraw& part : parts)
        {
            expectNear(rgb(part), c.parts, "extra model tint " + std::to_string(c.bits), 1e-5f);
        }
        EXPECT_EQ(body.size(), (c.bits & 0x2u) != 0 ? 6u : 3u) << "bit 0x2 brightens every mesh";
    }
}

TEST_F(CharacterDrawTest, ClothCopiesAndColouredNpcBodiesReplaceThePlainBody)
{
    // A swinging mesh cloth draws the body through its model copy once its cloth exists.
    WorldCharacter& swinging = add(1, 89);
    ASSERT_NE(swinging.cloth, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        // The model copy does not exist straight after add; the cloth has to be ticked before the
        // draw can use it.
        characters.tick(world, finder, grid);
    }
    draw();
    ASSERT_NE(swinging.cloth->clothModel(), nullptr);
    EXPECT_EQ(drawsOf(swinging.cloth->clothModel()).size(), 3u);
    // The copy has its own mesh pointer, so any draw found under the original model would mean the
    // body was drawn twice.
    EXPECT_TRUE(drawsOf(monster()).empty());

    // A skeleton-bodied NPC on map 0 with a colour kind is drawn like an item of that level in the terrain light;
    // elsewhere, or of colour kind 0, as a monster in the entry colour.
    struct Case
    {
        int map;
        int colourKind;
        Vec3 colour;
    };
    // The middle row shows that body colours are not clamped at zero: green and blue go down to
    // -0.1.
    for (const Case& c :
         {Case{0, 2, {0.5f, 0.5f, 0.5f}}, Case{1, 2, {0.7f, -0.1f, -0.1f}}, Case{0, 0, {0.7f, 0.7f, 0.7f}}})
    {
        characters.clear();
        world.mapNumber = c.map;
        useModel(3, 0, true);
        WorldCharacter& npc = add(2, 250);
        // Overrides the record for this NPC only, as useModel does not set the colour kind.
        npc.modelInfo.effectKind = c.colourKind;
        draw();
        const std::vector<MeshDraw> draws = drawsOf(monster());
        ASSERT_EQ(draws.size(), 3u) << "map " << c.map;
        expectNear(rgb(draws[0]), c.colour, "map " + std::to_string(c.map), 1e-5f);
    }
}

TEST_F(CharacterDrawTest, HeldItemsHideInTheTownsSafeZoneButNotInACastles)
{
    const Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);
    // Only cell (20, 20) is a safe zone, so a row's x decides it: 20 stands inside, 30 outside.
    world.attributes.cells[20 * 256 + 20] = kCellSafeZone;
    struct Case
    {
        int map;
        int type;
        int status;
        int x;
        bool drawn;
        Vec3 colour;
    };
    const Case cases[] = {
        {0, 5, 3, 20, false, {}},
        {0, 5, 3, 30, true, {0.7f, 0.7f, 0.7f}},
        {12, 5, 3, 20, true, {0.7f, 0.7f, 0.7f}},
        {14, 86, 3, 20, true, {0.5f, 0.1f, 0.1f}},
        {16, 86, 3, 30, true, {1.0f, 0.1f, 0.1f}},
        {4, 5, 6, 30, true, {1.0f, 0.1f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        characters.clear();
        world.mapNumber = c.map;
        WorldCharacter& one = add(1, c.type, c.x, 20);
        // Item number 0 in the right hand is the sword looked up above. The left hand stays empty,
        // so a drawn sword adds its meshes exactly once.
        one.heldWeapons.right = {0, 0, 0};
        one.statusLevel = c.status;
        draw();
        const std::vector<MeshDraw> items = drawsOf(sword);
        ASSERT_EQ(items.size(), c.drawn ? sword->bmd.meshes.size() : 0u) << "map " << c.map << " cell x " << c.x;
        for (const MeshDraw& item : items)
        {
            expectNear(rgb(item), c.colour, "item colour on map " + std::to_string(c.map), 1e-5f);
        }
    }
}

TEST_F(CharacterDrawTest, TypesCarryTheirItemOnBoneOne)
{
    struct Case
    {
        int type;
        int item;
        float scale;
        Vec3 offset; // the kit bone 1 turns (x, y, z) into (z, x, y) above its origin at height 100
    };
    const Case cases[] = {
        {132, 170, 0.7f, {120.0f, 0.0f, 180.0f}},
        {133, 19, 0.7f, {120.0f, 0.0f, 180.0f}},
        {134, 146, 0.9f, {80.0f, 0.0f, 210.0f}},
    };
    // A character scale of 0.5 tells apart what is scaled: the item keeps its own 0.7 or 0.9,
    // while its offset from the character is halved. Type 132 therefore lands at (2050 + 60, 2050,
    // 90).
    useModel(0, 5, false, 0.5f);
    for (const Case& c : cases)
    {
        characters.clear();
        add(1, c.type);
        draw();
        const Model* model = models.itemModel(c.item);
        ASSERT_NE(model, nullptr);
        const std::vector<MeshDraw> draws = drawsOf(model);
        ASSERT_FALSE(draws.empty()) << c.type;
        EXPECT_FLOAT_EQ(draws[0].scale, c.scale) << c.type;
        expectNear(draws[0].position, Vec3{2050.0f, 2050.0f, 0.0f} + c.offset * 0.5f, "type " + std::to_string(c.type));
    }
    characters.clear();
    add(1, 135);
    draw();
    for (const int item : {170, 19, 146})
    {
        EXPECT_TRUE(drawsOf(models.itemModel(item)).empty()) << "type 135 carries nothing";
    }
}

TEST_F(CharacterDrawTest, BodiesTakeTheirDrawInputsFromTheCharacter)
{
    world.mapNumber = 13;
    world.attributes.cells[20 * 256 + 20] = kCellSafeZone;
    WorldCharacter& man = add(1, 0, 20, 20, kViewportPlayer);
    ASSERT_NE(man.body, nullptr);
    man.statusLevel = 6;
    man.tilt = 10.0f;
    // The character is both selected and drawn with shadows on, and the map, cell and status were
    // set beforehand, so each flag checked below has a cause to be true.
    draw(1, true);
    const Hero& body = *man.body;
    EXPECT_TRUE(body.highlighted);
    EXPECT_TRUE(body.redTint);
    EXPECT_TRUE(body.inSafeZone);
    EXPECT_TRUE(body.inDuskhold);
    EXPECT_TRUE(body.castsShadow);
    EXPECT_TRUE(body.inWorld);
    EXPECT_FLOAT_EQ(body.angles.x, 10.0f);
    expectNear(body.position, {2050.0f, 2050.0f, 0.0f}, "body position");
    expectNear(body.colour, {0.1f, 0.1f, 0.1f}, "status 6 darkens");
    // The flag has to be down again after the frame; if it stayed up, a prepared pose would have
    // been left unused.
    EXPECT_FALSE(body.drawPoseReady()) << "the pose computed in phase 2 was drawn";
}

TEST_F(CharacterDrawTest, SpecialObjectsDrawTheirExtraPasses)
{
    Texture own = plainTexture("own");
    const std::unique_ptr<Model> object = g.model(3, &own);
    const std::vector<Matrix3x4> pose(1, rotationFromAngles({}));
    std::vector<Matrix3x4> scratch;
    struct Case
    {
        int map;
        int type;
        bool handled;
        std::vector<int> shadings; // per item
        int firstFlatOrTextured;   // the chrome coat's flags, 0 for none
    };
    // Three leading 1s are a flat coat over the three meshes, followed by the object itself. Types
    // 19 and 20 get a textured coat, also of shading 0, so only the texture check tells it from
    // the object. The last two rows show that type and map must both match, and that an unhandled
    // object queues nothing.
    const Case cases[] = {
        {4, 3, true, {1, 1, 1, 0, 0, 0}, 1},
        {4, 4, true, {1, 1, 1, 0, 0, 0}, 1},
        {4, 19, true, {0, 0, 0, 0, 0, 0}, 2},
        {4, 20, true, {0, 0, 0, 0, 0, 0}, 2},
        {4, 23, true, {0, 0, 0}, 0},
        {8, 81, true, {0, 0, 0, 2}, 0},
        {12, 28, true, {0, 0, 0, 5}, 0},
        {16, 29, true, {0, 0, 0, 5}, 0},
        {4, 5, false, {}, 0},
        {10, 28, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        // The frame has to be started before the bone palette is added, since the draw refers to
        // the palette by its base within this frame.
        g.renderer->beginFrame();
        ModelDraw instance;
        instance.model = object.get();
        instance.paletteBase = g.renderer->addBonePalette(pose);
        instance.position = {500.0f, 600.0f, 80.0f};
        ModelDrawOptions options;
        options.highlightMesh = 1;
        const bool handled = drawObjectExtras(*g.renderer, *g.body, c.map, c.type, instance, options, pose,
                                              instance.position, 20.0f, 1000.0f, scratch);
        EXPECT_EQ(handled, c.handled) << c.map << "/" << c.type;
        std::vector<int> shadings;
        for (const ModelRenderer::Item& item : g.renderer->items())
        {
            shadings.push_back(item.draw.shading);
        }
        EXPECT_EQ(shadings, c.shadings) << c.map << "/" << c.type;
        if (c.firstFlatOrTextured == 2) // a flat pass samples no texture
        {
            EXPECT_EQ(g.renderer->items()[0].draw.texture, g.chrome()) << c.type;
        }
        if (c.map == 8)
        {
            const MeshDraw& shine = g.renderer->items().back().draw;
            EXPECT_EQ(shine.meshIndex, 0);
            EXPECT_EQ(shine.shading, kChrome);
            EXPECT_EQ(shine.blend, 2);
        }
        if (c.map == 12)
        {
            // The gate's shadow leaves out mesh 2 and the mesh numbered like the glow mesh, and lies on the ground.
            const MeshDraw& shadow = g.renderer->items().back().draw;
            EXPECT_EQ(shadow.meshIndex, 0);
            // The instance floats at height 80 while the ground height passed in is 20; the shadow
            // takes the ground height and keeps x and y.
            expectNear(shadow.position, {500.0f, 600.0f, 20.0f}, "gate shadow");
            // The shadow is posed with bones of its own, so it cannot share the palette of the
            // upright object.
            EXPECT_NE(shadow.paletteBase, instance.paletteBase);
            EXPECT_FLOAT_EQ(shadow.colour[3], 1.0f);
        }
    }
}

TEST_F(CharacterDrawTest, GroundCirclesOfTypes232And233FromAlphaPointThreeAndNeverOnMapTen)
{
    SpriteBatch batch(1000, true, "test");
    struct Case
    {
        int type;
        float alpha;
        int map;
        int quads;
    };
    for (const Case& c : {Case{232, 0.3f, 0, 49}, Case{233, 1.0f, 0, 49}, Case{232, 0.29f, 0, 0},
                          Case{233, 1.0f, 10, 0}, Case{231, 1.0f, 0, 0}})
    {
        characters.clear();
        world.mapNumber = c.map;
        WorldCharacter& one = add(1, c.type, 125, 125);
        one.alpha = c.alpha;
        // No frame is drawn in this test, and drawing is what normally sets this flag, so it is
        // raised by hand.
        one.visible = true;
        batch.clear();
        characters.addMonsterSprites(batch, world, 0.5f, 1000.0f, sprites);
        EXPECT_EQ(batch.quadCount(), c.quads) << c.type << " " << c.alpha << " map " << c.map;
    }
    // The last row left a type 231 character with alpha 1. As type 232 on map 0 it would get its
    // 49 quads, so the zero below can only come from the visible flag.
    characters.characters.front()->type = 232;
    characters.characters.front()->visible = false;
    world.mapNumber = 0;
    batch.clear();
    characters.addMonsterSprites(batch, world, 0.5f, 1000.0f, sprites);
    EXPECT_EQ(batch.quadCount(), 0) << "only visible characters";
}

TEST_F(CharacterDrawTest, PickingTakesTheNearestBoxOfTheClass)
{
    // Nothing is drawn before picking, so pick depends neither on the draw list nor on the visible
    // flag. The two stand at x 2050 and 2150 on the same line, so the ray's direction decides
    // which is nearer.
    add(1, 5, 20, 20);
    add(2, 5, 21, 20);
    const Vec3 east{1.0f, 0.0f, 0.0f};
    const Vec3 west{-1.0f, 0.0f, 0.0f};
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 0, world, 0), std::optional<std::uint16_t>{1});
    EXPECT_EQ(characters.pick({2700.0f, 2050.0f, 100.0f}, west, 0, world, 0), std::optional<std::uint16_t>{2});
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 200.0f}, east, 0, world, 0), std::nullopt) << "above the boxes";
    EXPECT_EQ(characters.pick({2050.0f, 2050.0f, 100.0f}, {0.0f, 0.0f, 1.0f}, 0, world, 0),
              std::optional<std::uint16_t>{1})
        << "a ray starting inside a box along an axis it does not move on";
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 1, world, 0), std::nullopt) << "monsters are class 0";
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, west, 0, world, 0), std::nullopt) << "behind the origin";

    // Never a dying character, one faded to 0, or a trap.
    for (const auto& change :
         std::vector<std::function<void(WorldCharacter&)>>{[](WorldCharacter& c) { c.dying = 1; },
                                                           [](WorldCharacter& c) { c.alpha = 0.0f; },
                                                           [](WorldCharacter& c) { c.type = 100; }})
    {
        // Each change touches one field of the nearer character, so the pick falls through to
        // number 2 behind it; the fields are then restored for the next change.
        WorldCharacter& first = *characters.find(1);
        change(first);
        EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 0, world, 0), std::optional<std::uint16_t>{2});
        first.dying = 0;
        first.alpha = 1.0f;
        first.type = 5;
    }

    // Tile 4 of map 0 and tile 3 of map 2 hide their characters from a hero on another tile.
    world.layers.layer1[20 * 256 + 20] = 4;
    // Only character 1 stands on the marked cell. On map 0 a hero on tile 0 picks number 2 past
    // it, but one on tile 4 picks number 1; on maps 1 and 2 tile 4 hides nobody.
    for (const auto& [map, heroTile, picked] :
         {std::tuple{0, 0, 2}, std::tuple{0, 4, 1}, std::tuple{1, 0, 1}, std::tuple{2, 0, 1}})
    {
        world.mapNumber = map;
        EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 0, world, heroTile),
                  std::optional<std::uint16_t>(static_cast<std::uint16_t>(picked)))
            << "map " << map << " hero tile " << heroTile;
    }
    world.layers.layer1[20 * 256 + 20] = 3;
    world.mapNumber = 2;
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 0, world, 0), std::optional<std::uint16_t>{2});
    // The cell keeps tile 3, which hides nobody on map 0, so character 1 can be picked again in
    // the checks that follow.
    world.mapNumber = 0;

    // NPCs are class 2, players class 1 with the body's smaller box.
    useModel(0, 5, true);
    add(3, 5, 40, 20);
    // The ray runs down the y axis at x 4050, where only the NPC stands; the same ray asked for
    // class 0 finds nothing.
    EXPECT_EQ(characters.pick({4050.0f, 3000.0f, 100.0f}, {0.0f, -1.0f, 0.0f}, 2, world, 0),
              std::optional<std::uint16_t>{3});
    EXPECT_EQ(characters.pick({4050.0f, 3000.0f, 100.0f}, {0.0f, -1.0f, 0.0f}, 0, world, 0), std::nullopt);
    add(4, 0, 60, 20, kViewportPlayer);
    EXPECT_EQ(characters.pick({6050.0f, 1000.0f, 115.0f}, {0.0f, 1.0f, 0.0f}, 1, world, 0),
              std::optional<std::uint16_t>{4});
    EXPECT_EQ(characters.pick({6050.0f, 1000.0f, 125.0f}, {0.0f, 1.0f, 0.0f}, 1, world, 0), std::nullopt)
        << "a body's box ends at 120";

    // On equal distance the earlier character in the list stays.
    useModel(0, 5);
    // Character 9 shares the cell and box of character 1, so a later candidate must be strictly
    // nearer to replace the one already found.
    add(9, 5, 20, 20);
    EXPECT_EQ(characters.pick({1500.0f, 2050.0f, 100.0f}, east, 0, world, 0), std::optional<std::uint16_t>{1});
}

} // namespace
} // namespace zq::test
