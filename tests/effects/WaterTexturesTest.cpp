/*
 * Checks how the animated water texture is chosen and put on a model: load() takes a map number,
 * waterMesh() finds the mesh by its texture name, and bind() draws the model with the current
 * frame on that mesh. Map 7 gives a loop of 32 frames; after load(8) the frame lookups give null
 * and bind() refuses. The mesh found for a model is remembered until the next load(), so load()
 * must come first, and again after mesh names change. The rig's meshes share one plain texture,
 * which tells an ordinary mesh from one that got a frame.
 */
#include "effects/WaterTextures.hpp"

#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitAmbient.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zq
{
namespace
{

struct WaterRig
{
    WaterRig()
        : graphics([](const std::filesystem::path& root) { testkit::writeAmbientKit(root); }), water(*graphics.cache)
    {
    }

    /// A model whose meshes carry the given texture names.
    std::unique_ptr<Model> model(std::initializer_list<const char*> names)
    {
        // One mesh is made per name, all pointing at the rig's meshTexture, so a model must not be
        // used after its rig is gone.
        auto made = graphics.model(static_cast<int>(names.size()), &meshTexture);
        std::size_t i = 0;
        for (const char* name : names)
        {
            made->bmd.meshes[i++].textureName = name;
        }
        return made;
    }

    // Declared before water, which is constructed from this object's cache.
    test::DummyGraphics graphics;
    WaterTextures water;
    Texture meshTexture = test::plainTexture("mesh");
};

TEST(WaterTextures, FramesLoopOnTheWaterMapOnly)
{
    WaterRig rig;
    EXPECT_EQ(rig.water.frameTexture(0), nullptr); // before any load

    rig.water.load(7);
    std::set<const Texture*> frames;
    for (int n = 0; n < 32; ++n)
    {
        ASSERT_NE(rig.water.frameTexture(n), nullptr);
        frames.insert(rig.water.frameTexture(n));
    }
    // The set drops duplicates, so 32 entries mean that no two frames share a texture.
    EXPECT_EQ(frames.size(), 32u);
    EXPECT_EQ(rig.water.frameTexture(1), rig.graphics.cache->get("Object8/wt01.jpg", true));
    EXPECT_EQ(rig.water.frameTexture(33), rig.water.frameTexture(1));
    EXPECT_EQ(rig.water.frameTexture(-31), rig.water.frameTexture(1));

    rig.water.load(8);
    EXPECT_EQ(rig.water.frameTexture(33), nullptr);
    EXPECT_EQ(rig.water.frameTexture(-31), nullptr);
}

TEST(WaterTextures, Wrap32StaysWithinTheLoop)
{
    // The % operator keeps the sign of a negative number, so -1 % 32 is -1; the loop needs 31
    // there. Likewise -33 has to land on 31.
    const std::pair<int, int> cases[] = {{0, 0}, {31, 31}, {32, 0}, {33, 1}, {-1, 31}, {-31, 1}, {-32, 0}, {-33, 31}};
    for (const auto& [in, out] : cases)
    {
        EXPECT_EQ(wrap32(in), out) << in;
    }
}

TEST(WaterTextures, OnlyAnExactWaterNameMarksTheWaterMesh)
{
    WaterRig rig;
    rig.water.load(7);
    // The comparison ignores case and the first match wins, hence mesh 1 and not 2.
    auto capitals = rig.model({"stone.jpg", "WT00.JPG", "wt00.jpg"});
    // A name that merely starts with the water name does not count.
    auto longer = rig.model({"wt00.jpg2", "wt00.jpgx"});
    auto otherFrame = rig.model({"wt01.jpg"});
    EXPECT_EQ(rig.water.waterMesh(*capitals), 1);
    EXPECT_EQ(rig.water.waterMesh(*longer), -1);
    EXPECT_EQ(rig.water.waterMesh(*otherFrame), -1);
}

TEST(WaterTextures, BindPutsTheFrameOnTheWaterMeshOnly)
{
    WaterRig rig;
    rig.water.load(7);
    auto pond = rig.model({"rock.jpg", "WT00.JPG", "rim.jpg"});
    ModelDraw draw;
    draw.model = pond.get();
    ModelDrawOptions options;
    // Leaves out the rim, so the three meshes give two draw items.
    options.excludedMesh = 2;

    rig.graphics.renderer->beginFrame();
    // Frame number 65 wraps to 1, as 65 - 64 = 1.
    ASSERT_TRUE(rig.water.bind(*rig.graphics.body, draw, options, 65, 0.0f));
    const auto& items = rig.graphics.renderer->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].draw.texture, &rig.meshTexture);
    EXPECT_EQ(items[1].draw.texture, rig.water.frameTexture(1));

    // A model without water draws nothing and is left to the ordinary path.
    auto rock = rig.model({"rock.jpg"});
    draw.model = rock.get();
    EXPECT_FALSE(rig.water.bind(*rig.graphics.body, draw, options, 0, 0.0f));
    draw.model = nullptr;
    EXPECT_FALSE(rig.water.bind(*rig.graphics.body, draw, options, 0, 0.0f));
    EXPECT_EQ(rig.graphics.renderer->items().size(), 2u);

    // After leaving the water map nothing is bound.
    rig.water.load(8);
    draw.model = pond.get();
    EXPECT_FALSE(rig.water.bind(*rig.graphics.body, draw, options, 0, 0.0f));
    EXPECT_EQ(rig.graphics.renderer->items().size(), 2u);
}

TEST(WaterTextures, ModelsAreSearchedOncePerLoad)
{
    WaterRig rig;
    rig.water.load(7);
    auto pond = rig.model({"wt00.jpg"});
    EXPECT_EQ(rig.water.waterMesh(*pond), 0);
    // A later change of the mesh names is not seen until the next load: the answer comes from the cache.
    pond->bmd.meshes[0].textureName = "rock.jpg";
    EXPECT_EQ(rig.water.waterMesh(*pond), 0);
    EXPECT_EQ(rig.water.cachedModels(), 1u);
    rig.water.load(7);
    // Loading the same map again also empties the cache, so the renamed mesh is searched anew and
    // no water is found.
    EXPECT_EQ(rig.water.cachedModels(), 0u);
    EXPECT_EQ(rig.water.waterMesh(*pond), -1);
}

TEST(WaterTextures, TheKitPondTakesTheFrameOnItsWaterMesh)
{
    WaterRig rig;
    ModelLibrary models(*rig.graphics.data, *rig.graphics.cache);
    const Model* pond = models.load("Object8/Pond.bmd", "Object8/");
    ASSERT_NE(pond, nullptr);
    rig.water.load(7);
    EXPECT_EQ(rig.water.waterMesh(*pond), 0);
    ModelDraw draw;
    draw.model = pond;
    rig.graphics.renderer->beginFrame();
    // Frame number 40 wraps to 8, the wt08 texture expected below.
    ASSERT_TRUE(rig.water.bind(*rig.graphics.body, draw, ModelDrawOptions{}, 40, 0.0f));
    ASSERT_EQ(rig.graphics.renderer->items().size(), 1u);
    EXPECT_EQ(rig.graphics.renderer->items()[0].draw.texture, rig.graphics.cache->get("Object8/wt08.jpg", true));
}

} // namespace
} // namespace zq
