// Monster cloth on the kit monster and the recording backend: which types wear which cloth and when there is
// no holder, the extra model that carries the narrow streamer, the mesh cloth's model copy and its palette,
// resets, breaks, the grid quads, and the character tick driving the holder.
#include "world/MonsterCloth.hpp"

#include "graphics/ModelLibrary.hpp"
#include "graphics/SpriteBatch.hpp"
#include "net/ViewMessages.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/Cloth.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zq::test
{
namespace
{

// Used to write the file, to load it and as the catalog row's path, so the three can't drift
// apart.
constexpr const char* kMonsterPath = "Monster/KitMonster.bmd";

// Compares each component on its own, so a failure names the axis that is off. Callers working
// with positions in the hundreds or thousands pass a wider tolerance, as float precision shrinks
// with size.
void expectNear(Vec3 a, Vec3 b, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Fills the data folder before any library reads it. Leaving out Monster57.bmd is the one
// difference between the two settings, and it alone decides whether type 77 can get a holder.
void writeKitMonsters(const std::filesystem::path& root, bool withExtra)
{
    writeFile(root / kMonsterPath, testkit::bmdFile(testkit::bmdBody(testkit::kitMonster()), 10));
    // The same 90 bones but only meshes 0 and 1, so there is no mesh 2 for a mesh cloth to take
    // over.
    writeFile(root / "Monster/KitMonster2Meshes.bmd",
              testkit::bmdFile(testkit::bmdBody(testkit::kitMonster(90, 2)), 10));
    if (withExtra)
    {
        writeFile(root / "Monster/Monster57.bmd", testkit::bmdFile(testkit::bmdBody(testkit::kitMonster57()), 10));
    }
}

// Shared setup for the holder tests. The members are built in order: the library refers to the
// data and cache inside g, and the monster is loaded from the library, so g must stay first and be
// destroyed last.
class MonsterClothTest : public ::testing::Test
{
protected:
    // The wind is shared between tests, so it is reset on the way in and on the way out; otherwise
    // the cloth positions would depend on which test ran before.
    MonsterClothTest() { clothWind().reset(); }
    ~MonsterClothTest() override { clothWind().reset(); }

    // Poses a model at its default action frame, turned by the facing. The result carries neither
    // position nor scale: those go separately into the ClothFrame or prepareDraw, and the facing
    // given there must match this one.
    std::vector<Matrix3x4> poseOf(const Model& model, float facing = 0.0f) const
    {
        std::vector<Matrix3x4> pose(model.skeleton.boneCount());
        PoseOptions options;
        options.angles = {0.0f, 0.0f, facing};
        model.skeleton.evaluate(ActionFrame{}, options, pose);
        return pose;
    }

    DummyGraphics g{[](const std::filesystem::path& root) { writeKitMonsters(root, true); }};
    ModelLibrary library{*g.data, *g.cache};
    const Model* monster = library.load(kMonsterPath, "Monster/");
};

TEST_F(MonsterClothTest, KindsByTypeAndTheCasesWithoutAHolder)
{
    // Kind 0 means no cloth. The types of kind 5 are single values and not a range: 89 has it
    // while 90 does not, and 136 has it while 137 does not.
    for (const auto& [type, kind] :
         {std::pair{55, 1}, std::pair{71, 2}, std::pair{74, 3}, std::pair{77, 4}, std::pair{89, 5}, std::pair{95, 5},
          std::pair{112, 5}, std::pair{118, 5}, std::pair{124, 5}, std::pair{130, 5}, std::pair{136, 5},
          std::pair{0, 0}, std::pair{56, 0}, std::pair{90, 0}, std::pair{137, 0}})
    {
        EXPECT_EQ(monsterClothKind(type), kind) << type;
    }
    ASSERT_NE(monster, nullptr);
    // Three separate reasons for a null holder: a type without cloth, no model at all, and a type
    // that needs an extra model but has no library to load it from.
    EXPECT_EQ(MonsterCloth::create(56, monster, &library), nullptr);
    EXPECT_EQ(MonsterCloth::create(55, nullptr, &library), nullptr);
    EXPECT_EQ(MonsterCloth::create(77, monster, nullptr), nullptr);
    const Model* twoMeshes = library.load("Monster/KitMonster2Meshes.bmd", "Monster/");
    ASSERT_NE(twoMeshes, nullptr);
    // A mesh cloth takes over mesh 2, which a two-mesh model lacks, so creation fails here and not
    // later while drawing.
    EXPECT_EQ(MonsterCloth::create(89, twoMeshes, &library), nullptr);
    EXPECT_NE(MonsterCloth::create(55, twoMeshes, &library), nullptr) << "grid cloths need no mesh";

    const std::unique_ptr<MonsterCloth> streamer = MonsterCloth::create(77, monster, &library);
    ASSERT_NE(streamer, nullptr);
    EXPECT_EQ(streamer->kind(), 4);
    EXPECT_EQ(streamer->model(), monster);
    // Compared by pointer: loading the same path again must give the very model that the holder
    // keeps.
    EXPECT_EQ(streamer->extraModel(), library.load("Monster/Monster57.bmd", "Monster/"));
    EXPECT_EQ(streamer->clothModelCopy(), nullptr);
    EXPECT_EQ(streamer->cloth(), nullptr) << "built by the first tick";
    // The starting value before any draw; a later prepareDraw takes over the smooth setting from
    // its options.
    EXPECT_TRUE(streamer->smoothKeys());
}

// Uses its own data folder because the fixture always writes the extra model. Type 74 still
// succeeds on the same monster, so the null for 77 comes from the missing file and not from the
// setup.
TEST(MonsterClothDataTest, TypeSeventySevenWithoutItsExtraModelHasNone)
{
    DummyGraphics bare{[](const std::filesystem::path& root) { writeKitMonsters(root, false); }};
    ModelLibrary noExtra(*bare.data, *bare.cache);
    const Model* monster = noExtra.load(kMonsterPath, "Monster/");
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(MonsterCloth::create(77, monster, &noExtra), nullptr);
    EXPECT_NE(MonsterCloth::create(74, monster, &noExtra), nullptr);
}

TEST_F(MonsterClothTest, TheCopysVertexBonesMustFitSixteenBits)
{
    // 90 bones: mesh 2 may have up to 32678 vertices (the last one on bone 32767).
    for (const auto& [vertices, made] : {std::pair{32678, true}, std::pair{32679, false}})
    {
        // The change is made on a copy, so the library's monster keeps its own sheet for other
        // users of the model.
        BmdModel parsed = monster->bmd;
        parsed.meshes[2].vertices.assign(static_cast<std::size_t>(vertices), BmdVertex{0, {}});
        parsed.meshes[2].triangles.clear();
        const Model big("Monster/Big.bmd", parsed);
        const std::unique_ptr<MonsterCloth> holder = MonsterCloth::create(89, &big, &library);
        EXPECT_EQ(holder != nullptr, made) << vertices;
        if (holder)
        {
            EXPECT_EQ(holder->clothModelCopy()->bmd.meshes[2].vertices.back().bone, 32767);
        }
    }
}

TEST_F(MonsterClothTest, TheClothModelCopyBindsMeshTwoToBonesPastTheModels)
{
    // Calls the builder directly with mesh index 2, without a holder, so the copy can be checked
    // field by field.
    const std::unique_ptr<Model> copy = makeClothModel(*monster, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->path, monster->path);
    EXPECT_EQ(copy->textures, monster->textures);
    EXPECT_EQ(copy->textureKinds, monster->textureKinds);
    EXPECT_TRUE(copy->emitters.empty());
    // The skeleton does not grow. The extra bones exist only in the palette that prepareDraw
    // builds, so the copy can't be drawn with a plain pose.
    EXPECT_EQ(copy->skeleton.boneCount(), monster->skeleton.boneCount());
    EXPECT_NE(copy->mesh.get(), monster->mesh.get()) << "its own GPU geometry";
    ASSERT_EQ(copy->bmd.meshes.size(), 3u);
    for (std::size_t m = 0; m < 2; ++m)
    {
        ASSERT_EQ(copy->bmd.meshes[m].vertices.size(), monster->bmd.meshes[m].vertices.size());
        for (std::size_t v = 0; v < copy->bmd.meshes[m].vertices.size(); ++v)
        {
            EXPECT_EQ(copy->bmd.meshes[m].vertices[v].bone, monster->bmd.meshes[m].vertices[v].bone);
            EXPECT_EQ(copy->bmd.meshes[m].vertices[v].position, monster->bmd.meshes[m].vertices[v].position);
        }
    }
    const std::vector<BmdVertex>& sheet = copy->bmd.meshes[2].vertices;
    ASSERT_EQ(sheet.size(), 20u);
    for (std::size_t v = 0; v < sheet.size(); ++v)
    {
        // Vertex 0 sits on bone 90 and vertex 19 on bone 109. With the position at zero, the
        // translation of that one bone decides where the vertex is drawn; any leftover position
        // would shift it off its cloth point.
        EXPECT_EQ(sheet[v].bone, static_cast<std::int16_t>(90 + v));
        EXPECT_EQ(sheet[v].position, Vec3{});
    }
    EXPECT_EQ(monster->bmd.meshes[2].vertices[0].bone, 18) << "the source is untouched";
}

TEST_F(MonsterClothTest, ThePaletteIsThePoseThenOnePointPerVertex)
{
    const std::unique_ptr<MonsterCloth> holder = MonsterCloth::create(89, monster, &library);
    ASSERT_NE(holder, nullptr);
    // The pose and the options carry the same facing of 30, as does each tick. If they differed,
    // the pinned points would be worked out for another direction than the one drawn.
    const std::vector<Matrix3x4> pose = poseOf(*monster, 30.0f);
    PoseOptions options;
    options.angles = {0.0f, 0.0f, 30.0f};
    // Drawing before the first tick is allowed. It leaves the palette empty and the cloth model
    // null, which tells the caller to draw the monster's own model.
    holder->prepareDraw(pose, ActionFrame{}, options, 1.0f, {}, 0.5f);
    EXPECT_TRUE(holder->palette().empty());
    EXPECT_EQ(holder->clothModel(), nullptr) << "no cloth before the first tick";

    const Vec3 position{1000, 2000, 50};
    // The same holder goes through both scales. Zero is the edge case, since the palette has to
    // undo the scale and can't divide by it.
    for (const float scale : {1.2f, 0.0f})
    {
        SCOPED_TRACE(scale);
        for (int t = 0; t < 5; ++t)
        {
            holder->tick(monster->skeleton, ActionFrame{}, 30.0f, scale, position, false);
        }
        ASSERT_NE(holder->cloth(), nullptr);
        EXPECT_TRUE(holder->cloth()->meshBased());
        EXPECT_EQ(holder->tickPose().size(), 90u);
        holder->prepareDraw(pose, ActionFrame{}, options, scale, position, 0.5f);
        EXPECT_EQ(holder->clothModel(), holder->clothModelCopy());
        const std::vector<Vec3>& points = holder->drawPoints();
        const std::vector<Matrix3x4>& palette = holder->palette();
        ASSERT_EQ(points.size(), 20u);
        // The 90 pose matrices come first and the 20 point matrices after them, 110 in all. This
        // order is what makes bone 90 + v in the copy find point v.
        ASSERT_EQ(palette.size(), pose.size() + points.size());
        for (std::size_t b = 0; b < pose.size(); ++b)
        {
            EXPECT_EQ(palette[b], pose[b]);
        }
        const float k = scale != 0.0f ? scale : 1.0f;
        for (std::size_t v = 0; v < points.size(); ++v)
        {
            const Matrix3x4& m = palette[pose.size() + v];
            EXPECT_EQ(rotate(m, {1, 2, 3}), (Vec3{1, 2, 3})) << "identity rotation";
            // Where the renderer puts the copy's vertex v with this palette (scale 0 keeps the point's offset).
            const Vec3 drawn = position + k * transformPoint(m, {});
            expectNear(drawn, points[v], "vertex on its cloth point", 1e-2f);
        }
        // If all the points had collapsed into one, the checks above would still pass, so two far
        // vertices must also lie apart.
        EXPECT_GT(length(points[19] - points[0]), 1.0f);
    }
    // Pinned points follow bone 18 of the drawn pose.
    holder->prepareDraw(pose, ActionFrame{}, options, 1.0f, position, 0.5f);
    // The rest position comes from the source monster, because the copy's sheet vertices are all
    // zero. Drawing recomputes the pinned points from the pose it is given.
    const Vec3 pinned =
        Cloth::bonePoint(ClothFrame{pose.data(), static_cast<std::int32_t>(pose.size()), 1.0f, position, 30.0f}, 18,
                         monster->bmd.meshes[2].vertices[0].position);
    expectNear(holder->drawPoints()[0], pinned, "pinned vertex on bone 18", 1e-2f);

    options.smooth = false;
    holder->prepareDraw(pose, ActionFrame{}, options, 1.0f, position, 0.5f);
    EXPECT_FALSE(holder->smoothKeys());
}

TEST_F(MonsterClothTest, TheNarrowStreamerHangsOnTheExtraModelsBones)
{
    const std::unique_ptr<MonsterCloth> holder = MonsterCloth::create(77, monster, &library);
    ASSERT_NE(holder, nullptr);
    const Vec3 position{500, 500, 0};
    // The monster's skeleton is passed in as usual, but the holder poses the extra model instead.
    // The 20 bones checked below can't come from the monster, which has 90.
    holder->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position, false);
    ASSERT_NE(holder->cloth(), nullptr);
    EXPECT_EQ(holder->tickPose().size(), 20u) << "posed on the extra model's skeleton";
    const Cloth& cloth = *holder->cloth();
    EXPECT_EQ(cloth.settings().bone, 10);

    // Bone 10 of the extra model sits at (40, 0, 140); the monster's at (0, 0, 110).
    const Model& extra = *holder->extraModel();
    const std::vector<Matrix3x4> extraPose = poseOf(extra);
    // Holds only a pointer to the pose data, so extraPose must live and keep its size as long as
    // this frame is used.
    const ClothFrame extraFrame{extraPose.data(), 20, 1.0f, position, 0.0f};
    // The pins are the first row of the grid, so a column number is also the index of its point.
    for (std::int32_t column = 0; column < cloth.settings().columns; ++column)
    {
        const auto i = static_cast<std::size_t>(column);
        ASSERT_TRUE(cloth.pinned()[i]);
        expectNear(cloth.positions()[i], Cloth::bonePoint(extraFrame, 10, cloth.pinLocalPoint(column)),
                   "pin on the extra model's bone 10", 1e-2f);
    }
    // Bone 10 of the extra model puts this pin at x = 540; on the monster's own bone 10 it would
    // be at 500, so the wrong skeleton shows at once.
    EXPECT_NEAR(cloth.positions()[2].x, position.x + 40.0f, 1e-2f) << "the middle pin";

    const std::vector<Matrix3x4> pose = poseOf(*monster);
    // Only the monster's pose is passed in; prepareDraw has to work out the extra model's pose
    // itself, and the two must agree exactly.
    holder->prepareDraw(pose, ActionFrame{}, PoseOptions{}, 1.0f, position, 1.0f);
    EXPECT_EQ(holder->extraPose(), extraPose);
    ASSERT_EQ(holder->drawPoints().size(), cloth.pointCount());
    expectNear(holder->drawPoints()[0], Cloth::bonePoint(extraFrame, 10, cloth.pinLocalPoint(0)),
               "drawn on the extra pose", 1e-2f);
    EXPECT_TRUE(holder->palette().empty()) << "grid cloths have no palette";
    EXPECT_EQ(holder->clothModel(), nullptr);
}

TEST_F(MonsterClothTest, ResetsRebuildEveryTickAndABreakRebuildsOnTheNext)
{
    const Vec3 position{300, 300, 0};
    // The lambda returns the points by value, so they survive the short-lived holder. They are the
    // reference for a cloth that is exactly one tick old at this position.
    const auto firstTick = [&]
    {
        const std::unique_ptr<MonsterCloth> fresh = MonsterCloth::create(55, monster, &library);
        fresh->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position, false);
        return fresh->cloth()->positions();
    };
    const std::vector<Vec3> hanging = firstTick();

    const std::unique_ptr<MonsterCloth> cape = MonsterCloth::create(55, monster, &library);
    for (int t = 0; t < 10; ++t)
    {
        cape->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position, false);
    }
    EXPECT_NE(cape->cloth()->positions(), hanging) << "a living monster's cape moves on";
    for (int t = 0; t < 3; ++t)
    {
        cape->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position, true);
        // Compared without tolerance: a rebuild must give the same floats as a new holder, so
        // nothing of the ten earlier ticks may remain.
        EXPECT_EQ(cape->cloth()->positions(), hanging) << "a sinking body's cape restarts every tick";
    }

    // A jump of the carrier stretches the hard springs past twenty times their rest: the cloth breaks.
    cape->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position + Vec3{0, 0, 100000}, false);
    // The break drops the cloth in the same tick, so callers must expect null straight after
    // ticking.
    EXPECT_EQ(cape->cloth(), nullptr);
    cape->prepareDraw(poseOf(*monster), ActionFrame{}, PoseOptions{}, 1.0f, position, 0.5f);
    // The old points must go as well, or the torn cloth would still be drawn.
    EXPECT_TRUE(cape->drawPoints().empty());
    // The reset flag is false here: a missing cloth is enough for the next tick to build a new
    // one.
    cape->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, position, false);
    ASSERT_NE(cape->cloth(), nullptr);
    EXPECT_EQ(cape->cloth()->positions(), hanging);
}

TEST_F(MonsterClothTest, WarmTicksAndDrawPreparationsAllocateNothing)
{
    const std::vector<Matrix3x4> pose = poseOf(*monster);
    // One type for each way of working: a grid on the monster's bones, a grid on the extra model's
    // bones, and the mesh cloth with its palette.
    for (const int type : {55, 77, 89})
    {
        const std::unique_ptr<MonsterCloth> holder = MonsterCloth::create(type, monster, &library);
        const auto step = [&]
        {
            holder->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, {}, false);
            holder->prepareDraw(pose, ActionFrame{}, PoseOptions{}, 1.0f, {}, 0.5f);
        };
        // The first steps may allocate, since they build the cloth and size the buffers.
        // Everything after them has to reuse that memory.
        step();
        step();
        const std::size_t before = allocationsOnThisThread();
        for (int t = 0; t < 10; ++t)
        {
            step();
        }
        EXPECT_EQ(allocationsOnThisThread(), before) << type;
        // A cloth that broke on the way would make the last step cheap and the count meaningless,
        // so it must still exist.
        EXPECT_NE(holder->cloth(), nullptr);
    }
}

TEST_F(MonsterClothTest, GridQuadsOnlyForGridCloths)
{
    const PlayerModels models(nullptr, *g.cache, nullptr);
    SpriteBatch batch(4096, true, "effects");
    const std::vector<Matrix3x4> pose = poseOf(*monster);
    // Expected quads are 162 for type 55, 112 for type 71 and none for the mesh cloth, which is
    // drawn as a model instead.
    for (const auto& [type, quads] : {std::pair{55, 2u * 81u}, std::pair{71, 2u * 56u}, std::pair{89, 0u}})
    {
        // The batch is shared by the three cases and adds up quads until cleared.
        batch.clear();
        const std::unique_ptr<MonsterCloth> holder = MonsterCloth::create(type, monster, &library);
        holder->drawGrid(batch, models);
        EXPECT_EQ(batch.quadCount(), 0u) << "nothing before the first tick";
        holder->tick(monster->skeleton, ActionFrame{}, 0.0f, 1.0f, {}, false);
        holder->prepareDraw(pose, ActionFrame{}, PoseOptions{}, 1.0f, {}, 1.0f);
        holder->drawGrid(batch, models);
        EXPECT_EQ(batch.quadCount(), quads) << type;
    }
}

TEST_F(MonsterClothTest, TheCharacterTickDrivesTheCloth)
{
    // The library is passed this time, unlike in the grid test, as the characters load their
    // models through it.
    PlayerModels models(&library, *g.cache, nullptr);
    WorldCharacters characters(&library, &models, nullptr, g.cache.get());
    CharacterModelInfo row;
    row.kind = 0;
    row.monsterIndex = 90;
    row.path = kMonsterPath;
    row.textureFolder = "Monster/";
    // Every type gets the same kit monster, and the lambda holds its own copy of the row. The
    // entry's type therefore only decides which cloth is worn.
    characters.catalog = [row](int, const ClientInfo&, int) { return row; };
    World world;
    PathFinder finder;
    // 65536 cells, one byte each, all zero. The entry's target equals its own cell, so the monster
    // has nowhere to walk.
    std::vector<std::uint8_t> grid(65536, 0);

    ViewportEntry entry;
    entry.kind = kViewportMonster;
    entry.id = 7;
    entry.type = 55;
    entry.x = 20;
    entry.y = 20;
    entry.targetX = 20;
    entry.targetY = 20;
    characters.add(world, entry, finder, grid);
    WorldCharacter& cape = *characters.find(7);
    // The holder is made when the character is added, but its cloth only appears with the first
    // character tick below.
    ASSERT_NE(cape.cloth, nullptr);
    EXPECT_EQ(cape.cloth->kind(), 1);
    characters.tick(world, finder, grid);
    ASSERT_NE(cape.cloth->cloth(), nullptr);
    EXPECT_EQ(cape.cloth->tickPose().size(), 90u);

    // Only the id and the type change, so the missing holder must come from type 56.
    entry.id = 8;
    entry.type = 56;
    characters.add(world, entry, finder, grid);
    EXPECT_EQ(characters.find(8)->cloth, nullptr);
}

} // namespace
} // namespace zq::test
