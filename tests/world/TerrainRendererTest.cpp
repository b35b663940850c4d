// The terrain renderer on the recording graphics backend: which quads the build makes for holes, layers,
// alphas, water, the underwater overlay and grass; the batch order; the light bytes; the animation phases;
// and the draw's state changes and uniforms.
#include "world/TerrainRenderer.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using zq::TerrainPass;

std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y * 256 + x);
}

std::size_t countCalls(std::string_view prefix)
{
    const auto& calls = zq::gpu::dummyCalls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

// Straight down from `height` above cell (cx, cy) at ground level 0: with the vertical field of view of
// 2 atan(0.5), the ground seen reaches height / 200 cells up and down and `aspect` times that left and right.
zq::RenderView lookingDown(float cx, float cy, float height, float aspect)
{
    zq::RenderView view;
    const zq::Vec3 target{cx * 100.0f, cy * 100.0f, 0.0f};
    view.view = zq::lookAt(target + zq::Vec3{0.0f, 0.0f, height}, target, {0.0f, 1.0f, 0.0f});
    view.projection = zq::perspective(2.0f * std::atan(0.5f), aspect, 20.0f, 2.0f * height);
    view.viewportWidth = static_cast<std::int32_t>(200 * aspect);
    view.viewportHeight = 200;
    return view;
}

// The whole map from high above its middle.
zq::RenderView wholeMap()
{
    return lookingDown(128.0f, 128.0f, 30000.0f, 1.0f);
}

class TerrainRendererTest : public ::testing::Test
{
protected:
    TerrainRendererTest()
    {
        heights.assign(65536, 0.0f);
        layer1.assign(65536, 0);
        layer2.assign(65536, 0);
        alpha.assign(65536, 0);
        attributes.assign(65536, 0);
        phases.assign(256, 0.0f);
        for (int i = 0; i < 16; ++i)
        {
            // Widths 32, 64, 128, 256 in turn: each slot repeats at its own rate.
            tiles.push_back(texture(32 << (i % 4), 32 << (i % 4)));
        }
        grass = texture(32, 64);
    }

    std::unique_ptr<zq::Texture> texture(int width, int height)
    {
        zq::Image image{
            width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200)};
        return std::make_unique<zq::Texture>(image, false, true, "test tile");
    }

    zq::TerrainSource source() const
    {
        zq::TerrainSource s;
        s.heights = heights;
        s.layer1 = layer1;
        s.layer2 = layer2;
        s.alpha = alpha;
        s.attributes = attributes;
        for (std::size_t i = 0; i < 16; ++i)
        {
            s.tileTextures[i] = tiles[i].get();
        }
        s.grassPhases = phases;
        return s;
    }

    static const zq::TerrainBatch* find(const zq::TerrainMesh& mesh, TerrainPass pass, const zq::Texture* texture,
                                        const zq::Texture* blendTexture = nullptr)
    {
        for (const zq::TerrainBatch& batch : mesh.batches)
        {
            if (batch.pass == pass && batch.texture == texture && batch.blendTexture == blendTexture)
            {
                return &batch;
            }
        }
        return nullptr;
    }

    // The distinct vertices a batch draws, in index order.
    static std::vector<zq::TerrainVertex> verticesOf(const zq::TerrainMesh& mesh, const zq::TerrainBatch& batch)
    {
        std::vector<zq::TerrainVertex> out;
        std::set<std::uint32_t> seen;
        for (std::int32_t i = 0; i < batch.indexCount; ++i)
        {
            const std::uint32_t v = mesh.indices[static_cast<std::size_t>(batch.firstIndex + i)];
            if (seen.insert(v).second)
            {
                out.push_back(mesh.vertices[v]);
            }
        }
        return out;
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::vector<float> heights;
    std::vector<std::uint8_t> layer1;
    std::vector<std::uint8_t> layer2;
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> attributes;
    std::vector<float> phases;
    std::vector<std::unique_ptr<zq::Texture>> tiles;
    std::unique_ptr<zq::Texture> grass;
};

TEST_F(TerrainRendererTest, holesAndTheLastRowAndColumnGetNoQuads)
{
    attributes[cell(10, 20)] = 0x08;
    attributes[cell(11, 20)] = 0x0C;
    const zq::TerrainMesh mesh = zq::buildTerrainMesh(source());
    ASSERT_EQ(mesh.batches.size(), 1u);
    EXPECT_EQ(mesh.batches[0].pass, TerrainPass::Base);
    EXPECT_EQ(mesh.batches[0].texture, tiles[0].get());
    EXPECT_EQ(mesh.batches[0].indexCount, 6 * (255 * 255 - 2));
    float maxX = 0.0f;
    float maxY = 0.0f;
    for (const zq::TerrainVertex& v : mesh.vertices)
    {
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
        // No quad starts at the hole's corner: its first vertex would sit at (1000, 2000) as corner 0.
    }
    EXPECT_EQ(maxX, 25500.0f);
    EXPECT_EQ(maxY, 25500.0f);
    for (std::size_t q = 0; q < mesh.vertices.size(); q += 4)
    {
        const zq::TerrainVertex& first = mesh.vertices[q];
        EXPECT_FALSE(first.cellY == 20.0f && (first.cellX == 10.0f || first.cellX == 11.0f)) << q;
    }
}

TEST_F(TerrainRendererTest, fullyLayerTwoCellsDrawOnceWithTheLayerTwoTextureAndNoGrass)
{
    std::fill(layer2.begin(), layer2.end(), 3);
    std::fill(alpha.begin(), alpha.end(), 255);
    zq::TerrainSource s = source();
    s.grassTextures[0] = grass.get();
    const zq::TerrainMesh mesh = zq::buildTerrainMesh(s);
    ASSERT_EQ(mesh.batches.size(), 1u);
    EXPECT_EQ(mesh.batches[0].pass, TerrainPass::Base);
    EXPECT_EQ(mesh.batches[0].texture, tiles[3].get());
    EXPECT_EQ(mesh.batches[0].indexCount, 6 * 255 * 255);
    EXPECT_EQ(mesh.vertices.size(), 4u * 255 * 255);
}

TEST_F(TerrainRendererTest, waterScrollsInTheBaseAndInTheBlendWhenBothLayersAreWater)
{
    struct Case
    {
        const char* name;
        std::uint8_t l2;
        const zq::Texture* blendTexture;
        float blendMode;
        float mixedMode; // of the one quad that draws both
    };
    const Case cases[] = {
        {"ground over water", 3, tiles[3].get(), 0.0f, 4.0f},
        {"water over water", 5, tiles[5].get(), 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(layer1.begin(), layer1.end(), 5);
        std::fill(layer2.begin(), layer2.end(), c.l2);
        std::fill(alpha.begin(), alpha.end(), 128);

        const zq::TerrainMesh mixed = zq::buildTerrainMesh(source());
        ASSERT_EQ(mixed.batches.size(), 2u);
        const zq::TerrainBatch* both = find(mixed, TerrainPass::Mixed, tiles[5].get(), c.blendTexture);
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->indexCount, 6 * 255 * 255);
        // Every vertex is one of the Mixed quads'.
        EXPECT_TRUE(std::all_of(mixed.vertices.begin(), mixed.vertices.end(),
                                [&c](const zq::TerrainVertex& v)
                                { return v.mode == c.mixedMode && std::abs(v.alpha - 128.0f / 255.0f) < 1e-6f; }));
        // The back faces: layer 2 over the same indices.
        const zq::TerrainBatch& back = mixed.batches[1];
        EXPECT_EQ(back.pass, TerrainPass::MixedBack);
        EXPECT_EQ(back.texture, c.blendTexture);
        EXPECT_EQ(std::tie(back.firstIndex, back.indexCount, back.firstRange, back.rangeCount),
                  std::tie(both->firstIndex, both->indexCount, both->firstRange, both->rangeCount));

        const zq::TerrainMesh mesh = zq::buildTerrainMesh(source(), false, true);
        const zq::TerrainBatch* base = find(mesh, TerrainPass::Base, tiles[5].get());
        const zq::TerrainBatch* blend = find(mesh, TerrainPass::Blend, c.blendTexture);
        ASSERT_NE(base, nullptr);
        ASSERT_NE(blend, nullptr);
        EXPECT_EQ(mesh.batches.size(), 2u);
        for (const zq::TerrainVertex& v : verticesOf(mesh, *base))
        {
            ASSERT_EQ(v.mode, 1.0f);
            ASSERT_EQ(v.alpha, 1.0f);
        }
        for (const zq::TerrainVertex& v : verticesOf(mesh, *blend))
        {
            ASSERT_EQ(v.mode, c.blendMode);
            ASSERT_NEAR(v.alpha, 128.0f / 255.0f, 1e-6f);
        }
    }
}

TEST_F(TerrainRendererTest, underwaterMapsGetTheOverlayInsteadOfTheBlendAndNoGrass)
{
    std::fill(layer2.begin(), layer2.end(), 5);
    std::fill(alpha.begin(), alpha.end(), 0);
    alpha[cell(40, 40)] = 255; // touches the four cells around corner (40, 40)
    zq::TerrainSource s = source();
    s.underwater = true; // the world leaves grass textures out on this map
    const zq::TerrainMesh mesh = zq::buildTerrainMesh(s);
    const zq::TerrainBatch* overlay = find(mesh, TerrainPass::Overlay, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->indexCount, 6 * 4);
    EXPECT_EQ(find(mesh, TerrainPass::Blend, tiles[5].get()), nullptr);
    const std::vector<zq::TerrainVertex> corners = verticesOf(mesh, *overlay);
    for (const zq::TerrainVertex& v : corners)
    {
        EXPECT_EQ(v.mode, 3.0f);
        EXPECT_EQ(v.alpha, v.cellX == 40.0f && v.cellY == 40.0f ? 1.0f : 0.0f);
    }

    // Elsewhere the same cells blend layer 2 over layer 1, in two passes or in one. The two cells whose bright
    // corner lies off their diagonal (0-2) keep only the half that holds it: the other half is below the cut-off
    // at every corner, and in one pass it is plain ground.
    s.underwater = false;
    for (const auto& [keepClear, twoPasses] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}})
    {
        SCOPED_TRACE(std::string(keepClear ? "every triangle" : "clear triangles left out") +
                     (twoPasses ? ", two passes" : ", one pass"));
        const zq::TerrainMesh dry = zq::buildTerrainMesh(s, keepClear, twoPasses);
        EXPECT_EQ(find(dry, TerrainPass::Overlay, nullptr), nullptr);
        const zq::TerrainBatch* blend = twoPasses ? find(dry, TerrainPass::Blend, tiles[5].get())
                                                  : find(dry, TerrainPass::Mixed, tiles[0].get(), tiles[5].get());
        ASSERT_NE(blend, nullptr);
        EXPECT_EQ(blend->indexCount, keepClear ? 6 * 4 : 6 * 2 + 3 * 2);
        // Every ground triangle is in the base pass or in the one that mixes.
        const zq::TerrainBatch* ground = find(dry, TerrainPass::Base, tiles[0].get());
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->indexCount + (twoPasses ? 0 : blend->indexCount), 6 * 255 * 255);
        // Every triangle kept holds the bright corner.
        for (std::int32_t i = blend->firstIndex; !keepClear && i < blend->firstIndex + blend->indexCount; i += 3)
        {
            float brightest = 0.0f;
            for (std::int32_t c = 0; c < 3; ++c)
            {
                brightest = std::max(brightest, dry.vertices[dry.indices[static_cast<std::size_t>(i + c)]].alpha);
            }
            EXPECT_EQ(brightest, 1.0f) << "triangle at index " << i;
        }
    }
}

TEST_F(TerrainRendererTest, grassBladesStandTwiceThePaddedTextureHeight)
{
    heights[cell(7, 9)] = 10.0f;
    heights[cell(8, 10)] = 30.0f;
    phases[9] = 0.5f;
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        grass->scale = scale;
        zq::TerrainSource s = source();
        s.grassTextures[0] = grass.get();
        const zq::TerrainMesh mesh = zq::buildTerrainMesh(s);
        const zq::TerrainBatch* blades = find(mesh, TerrainPass::Grass, grass.get());
        ASSERT_NE(blades, nullptr);
        EXPECT_EQ(blades->indexCount, 6 * 255 * 255);
        // The blade of cell (7, 9): its first vertex is the top on the cell's corner, leaning 50 units to -x.
        const float tall = 64.0f * 2.0f / static_cast<float>(scale);
        bool seen = false;
        for (std::size_t i = 0; i + 3 < mesh.vertices.size(); i += 4)
        {
            const zq::TerrainVertex& top = mesh.vertices[i];
            if (top.mode == 2.0f && top.cellX == 7.0f && top.cellY == 9.0f)
            {
                seen = true;
                EXPECT_EQ(top.x, 650.0f);
                EXPECT_EQ(top.y, 900.0f);
                EXPECT_EQ(top.z, 10.0f + tall);
                EXPECT_EQ(top.u, 7 * 0.25f + 0.5f);
                const zq::TerrainVertex& top2 = mesh.vertices[i + 1];
                EXPECT_EQ(top2.x, 750.0f);
                EXPECT_EQ(top2.z, 30.0f + tall);
                EXPECT_EQ((std::array{top2.cellX, top2.cellY}), (std::array{8.0f, 9.0f}));
                EXPECT_EQ(mesh.vertices[i + 2].z, 30.0f);
                EXPECT_EQ(mesh.vertices[i + 2].mode, 0.0f);
                EXPECT_EQ(mesh.vertices[i + 3].v, 1.0f);
            }
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(TerrainRendererTest, batchesRunInPassThenTextureOrderWithContiguousIndices)
{
    // The left half grass tiles with blades, the right half rock blended with ground.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            layer1[cell(x, y)] = x < 128 ? 1 : 7;
            layer2[cell(x, y)] = 2;
            alpha[cell(x, y)] = x < 128 ? 0 : 100;
        }
    }
    zq::TerrainSource s = source();
    s.grassTextures[1] = grass.get();
    const std::less<const zq::Texture*> before;
    for (const bool twoPasses : {true, false})
    {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        const zq::TerrainMesh mesh = zq::buildTerrainMesh(s, false, twoPasses);
        ASSERT_GE(mesh.batches.size(), 4u);
        std::int32_t next = 0;
        std::vector<const zq::TerrainBatch*> mixed;
        std::size_t backFaces = 0;
        for (std::size_t i = 0; i < mesh.batches.size(); ++i)
        {
            const zq::TerrainBatch& b = mesh.batches[i];
            if (b.pass == TerrainPass::MixedBack)
            {
                // The back faces of the Mixed batches, in their order, over their indices.
                ASSERT_LT(backFaces, mixed.size());
                const zq::TerrainBatch& front = *mixed[backFaces++];
                EXPECT_EQ(b.texture, front.blendTexture);
                EXPECT_EQ(std::tie(b.firstIndex, b.indexCount, b.firstRange, b.rangeCount),
                          std::tie(front.firstIndex, front.indexCount, front.firstRange, front.rangeCount));
                continue;
            }
            if (b.pass == TerrainPass::Mixed)
            {
                mixed.push_back(&b);
            }
            EXPECT_EQ(b.firstIndex, next);
            next += b.indexCount;
            if (i > 0 && mesh.batches[i - 1].pass != TerrainPass::MixedBack)
            {
                const zq::TerrainBatch& a = mesh.batches[i - 1];
                EXPECT_TRUE(a.pass < b.pass ||
                            (a.pass == b.pass && (before(a.texture, b.texture) ||
                                                  (a.texture == b.texture && before(a.blendTexture, b.blendTexture)))));
            }
        }
        EXPECT_EQ(backFaces, mixed.size());
        EXPECT_EQ(static_cast<std::size_t>(next), mesh.indices.size());
        EXPECT_EQ(find(mesh, TerrainPass::Grass, grass.get())->indexCount, 6 * 127 * 255);
        if (twoPasses)
        {
            // Cells 0..126 are plain layer 1; cell 127 touches the blended column 128, like cells 128..254.
            EXPECT_EQ(find(mesh, TerrainPass::Base, tiles[1].get())->indexCount, 6 * 128 * 255);
            EXPECT_EQ(find(mesh, TerrainPass::Base, tiles[7].get())->indexCount, 6 * 127 * 255);
            EXPECT_EQ(find(mesh, TerrainPass::Blend, tiles[2].get())->indexCount, 6 * 128 * 255);
        }
        else
        {
            EXPECT_EQ(find(mesh, TerrainPass::Base, tiles[1].get())->indexCount, 6 * 127 * 255);
            EXPECT_EQ(find(mesh, TerrainPass::Base, tiles[7].get()), nullptr);
            EXPECT_EQ(find(mesh, TerrainPass::Mixed, tiles[1].get(), tiles[2].get())->indexCount, 6 * 255);
            EXPECT_EQ(find(mesh, TerrainPass::Mixed, tiles[7].get(), tiles[2].get())->indexCount, 6 * 127 * 255);
            EXPECT_EQ(find(mesh, TerrainPass::Blend, tiles[2].get()), nullptr);
        }
    }
}

TEST_F(TerrainRendererTest, missingTexturesAndEmptyMapsMakeNothing)
{
    zq::TerrainSource s = source();
    s.tileTextures[0] = nullptr;
    EXPECT_TRUE(zq::buildTerrainMesh(s).batches.empty());

    std::fill(attributes.begin(), attributes.end(), 0x08);
    zq::TerrainRenderer renderer;
    zq::gpu::clearDummyCalls();
    renderer.build(source());
    EXPECT_TRUE(renderer.batches().empty());
    EXPECT_EQ(countCalls("makeBuffer"), 0u);
    renderer.uploadLight();
    EXPECT_EQ(countCalls("updateImage"), 0u);

    // A source without grids (an empty world) builds nothing either.
    EXPECT_TRUE(zq::buildTerrainMesh(zq::TerrainSource{}).vertices.empty());
}

TEST_F(TerrainRendererTest, lightBytesAreClampedRoundedAndKeepAnOpaqueFourthByte)
{
    zq::TerrainRenderer renderer;
    ASSERT_EQ(renderer.lightBytes().size(), 262144u);
    EXPECT_TRUE(std::all_of(renderer.lightBytes().begin(), renderer.lightBytes().end(),
                            [](std::uint8_t b) { return b == 255; }));
    std::vector<zq::Vec3> colours(65536, zq::Vec3{0.5f, -0.2f, 1.5f});
    colours[1] = {0.0f, 1.0f, std::nanf("")};
    renderer.setLight(colours);
    const auto bytes = renderer.lightBytes();
    EXPECT_EQ((std::array{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::array<std::uint8_t, 4>{128, 0, 255, 255}));
    EXPECT_EQ((std::array{bytes[4], bytes[5], bytes[6], bytes[7]}), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    // More colours than texels: the rest is ignored; fewer: the rest stays.
    renderer.setLight(std::vector<zq::Vec3>(70000, zq::Vec3{}));
    renderer.setLight(std::vector<zq::Vec3>(1, zq::Vec3{1, 1, 1}));
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[4], 0);

    // The upload waits for a build.
    zq::gpu::clearDummyCalls();
    renderer.uploadLight();
    EXPECT_EQ(countCalls("updateImage"), 0u);
    renderer.build(source());
    renderer.uploadLight();
    EXPECT_EQ(countCalls("updateImage terrain light"), 1u);
}

// Only light bytes that changed go up, as one run of rows from the first changed row to the last; nothing when the
// frame's light gives the bytes the image already holds.
TEST_F(TerrainRendererTest, theLightUploadCarriesTheChangedRowsOnly)
{
    zq::TerrainRenderer renderer;
    renderer.build(source());
    std::vector<zq::Vec3> colours(65536, zq::Vec3{0.5f, 0.5f, 0.5f});
    zq::MapRows rowTen;
    rowTen.set(10);
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::size_t, float>> redChanges; // cell, new red
        zq::MapRows written;
        std::string upload; // the update's line; empty for none
    };
    const Case cases[] = {
        {"the first upload sends every row: the image held nothing",
         {},
         zq::MapRows().set(),
         "updateImage terrain light levels 1"},
        {"the same light again", {}, zq::MapRows().set(), ""},
        {"cells in rows 10 and 12",
         {{cell(5, 10), 0.9f}, {cell(255, 12), 0.1f}},
         zq::MapRows().set(),
         "updateImage terrain light levels 1 rows 10+3"},
        {"a cell changed outside the rows written waits", {{cell(0, 200), 0.2f}}, rowTen, ""},
        {"until its row is written", {}, zq::MapRows().set(), "updateImage terrain light levels 1 rows 200+1"},
        {"a change smaller than half a step keeps the byte", {{cell(3, 40), 0.5001f}}, zq::MapRows().set(), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto& [changed, red] : c.redChanges)
        {
            colours[changed].x = red;
        }
        renderer.setLight(colours, c.written);
        zq::gpu::clearDummyCalls();
        renderer.uploadLight();
        zq::gpu::commit();
        const auto& calls = zq::gpu::dummyCalls();
        const auto upload = std::find_if(calls.begin(), calls.end(),
                                         [](const std::string& call) { return call.starts_with("updateImage"); });
        EXPECT_EQ(upload == calls.end() ? std::string() : *upload, c.upload);
    }
}

TEST(TerrainAnimationTest, phasesFollowTheMapClockAndFlag)
{
    struct Case
    {
        std::int32_t map;
        std::int64_t clock;
        bool flag;
        float scroll;
        float wind;
        float frequency;
    };
    const Case cases[] = {
        {8, 50000, false, 10000 * 0.000025f, 50000 * 0.002f, 50.0f},
        {0, 50000, false, 10000 * 0.00005f, 50000 * 0.002f, 5.0f},
        {0, 50000, true, 10000 * 0.00005f, 14000 * 0.01f, 5.0f},
        {8, 800000, true, 0.0f, 8000 * 0.01f, 50.0f},
        {3, 800000, false, 0.0f, 80000 * 0.002f, 5.0f},
    };
    for (const Case& c : cases)
    {
        const zq::TerrainDrawParams p = zq::terrainAnimation(c.map, c.clock, c.flag);
        EXPECT_FLOAT_EQ(p.scrollPhase, c.scroll) << c.map << " " << c.clock;
        EXPECT_FLOAT_EQ(p.windPhase, c.wind) << c.map << " " << c.clock;
        EXPECT_EQ(p.windFrequency, c.frequency);
        EXPECT_EQ(p.overlayTexture, nullptr);
    }
}

TEST_F(TerrainRendererTest, uniformsScaleTexturesAndCarryTheViewsFog)
{
    zq::RenderView view;
    view.view = zq::translationMatrix({1, 2, 3});
    view.projection = zq::perspective(0.7f, 1.5f, 20.0f, 5000.0f);
    view.fogColour = {0.1f, 0.2f, 0.3f, 0.4f};
    view.fogStart = 2000;
    view.fogEnd = 2700;
    zq::TerrainDrawParams params{0.25f, 3.0f, 5.0f, nullptr};

    tiles[0]->scale = 2; // 32 pixels at scale 2: 16 padded
    const zq::TerrainVertexParams base = zq::terrainVertexParams(TerrainPass::Base, *tiles[3], view, params);
    EXPECT_EQ(base.textureParams, (std::array{64.0f / 256.0f, 64.0f / 256.0f, 0.25f, 0.0f}));
    EXPECT_EQ(base.wind, (std::array{3.0f, 5.0f, 10.0f, 0.002f}));
    EXPECT_EQ(base.view, view.view.m);
    EXPECT_EQ(base.viewProjection, zq::multiply(view.projection, view.view).m);
    EXPECT_EQ(zq::terrainVertexParams(TerrainPass::Blend, *tiles[0], view, params).textureParams[0], 4.0f);
    EXPECT_EQ(zq::terrainVertexParams(TerrainPass::Overlay, *tiles[0], view, params).textureParams[0], 1.0f);
    EXPECT_EQ(zq::terrainVertexParams(TerrainPass::Overlay, *tiles[1], view, params).textureParams[1], 0.25f);
    EXPECT_EQ(zq::terrainVertexParams(TerrainPass::Grass, *tiles[3], view, params).textureParams[0], 1.0f);
    // A Mixed batch scales each of its tiles by its own width.
    const zq::TerrainVertexParams mixed =
        zq::terrainVertexParams(TerrainPass::Mixed, *tiles[3], view, params, tiles[0].get());
    EXPECT_EQ(mixed.textureParams, base.textureParams);
    EXPECT_EQ(mixed.blendTextureParams, (std::array{4.0f, 4.0f, 0.0f, 0.0f}));

    for (const TerrainPass pass : {TerrainPass::Base, TerrainPass::Mixed, TerrainPass::MixedBack, TerrainPass::Blend,
                                   TerrainPass::Overlay, TerrainPass::Grass})
    {
        const zq::TerrainFragmentParams f = zq::terrainFragmentParams(pass, view);
        EXPECT_EQ(f.fog, view.fogColour);
        EXPECT_EQ(f.fogRange, (std::array{2000.0f, 2700.0f, 0.0f, 0.0f}));
        EXPECT_EQ(f.layerFog, (std::array{f.fog[0], f.fog[1], f.fog[2], 1.0f}));
        const bool cut = pass != TerrainPass::Base && pass != TerrainPass::Overlay;
        EXPECT_EQ(f.flags[0], cut ? 0.25f : 0.0f);
    }
}

TEST_F(TerrainRendererTest, drawChangesStateOnlyWhenSomethingChanged)
{
    // Base quads of slots 0 and 1 (same width 32: the same vertex uniforms), base of slot 2 (width 128), a
    // blend of slot 2, and grass.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            layer1[cell(x, y)] = static_cast<std::uint8_t>(x < 100 ? 0 : x < 200 ? 4 : 2);
            layer2[cell(x, y)] = 2;
            alpha[cell(x, y)] = x >= 200 ? 90 : 0;
        }
    }
    zq::TerrainSource s = source();
    s.grassTextures[0] = grass.get();
    zq::TerrainRenderer renderer;
    renderer.build(s, false, true);
    const std::vector<zq::TerrainBatch> batches = renderer.batches();
    ASSERT_EQ(batches.size(), 5u); // base 0, 2, 4; blend 2; grass

    const zq::Samplers samplers(1);
    zq::RenderView view = wholeMap();
    view.viewportX = 3;
    view.viewportWidth = 320;
    view.viewportHeight = 200;
    zq::gpu::clearDummyCalls();
    zq::gpu::beginPass({{}, {320, 200}, "test"});
    renderer.draw(view, {}, samplers);
    zq::gpu::endPass();
    zq::gpu::commit();
    const auto& calls = zq::gpu::dummyCalls();
    EXPECT_EQ(countCalls("viewport 3 0 320 200"), 1u);
    EXPECT_EQ(countCalls("applyPipeline terrain"), 3u); // base, blend, grass
    EXPECT_EQ(countCalls("applyBindings"), 5u);         // a texture per batch
    EXPECT_EQ(countCalls("draw "), 5u);
    // Vertex uniforms: with each base texture whose width differs from the one before (slots 0 and 4 are 32
    // wide, slot 2 is 128), then with the fresh pipelines of blend and grass; fragment uniforms only with a
    // new pipeline. The base batches run in texture address order.
    std::less<const zq::Texture*> before;
    const zq::Texture* wide = tiles[2].get();
    const bool wideInMiddle = before(tiles[0].get(), wide) == before(wide, tiles[4].get());
    EXPECT_EQ(countCalls("applyUniforms 0 176"), wideInMiddle ? 5u : 4u);
    EXPECT_EQ(countCalls("applyUniforms 1 64"), 3u);
    for (const zq::TerrainBatch& b : batches)
    {
        const std::string draw = "draw " + std::to_string(b.firstIndex) + " " + std::to_string(b.indexCount) + " 1";
        EXPECT_NE(std::find(calls.begin(), calls.end(), draw), calls.end()) << draw;
    }

    // Without batches nothing is drawn.
    renderer.resetDrawLists();
    zq::gpu::clearDummyCalls();
    zq::gpu::beginPass({{}, {320, 200}, "test"});
    renderer.draw(view, {}, samplers);
    zq::gpu::endPass();
    EXPECT_EQ(countCalls("viewport"), 0u);
    EXPECT_EQ(countCalls("draw"), 0u);
}

// One pass draws both tiles of a blended cell, a second its back faces with tile layer 2 alone: from under the
// ground, where they show; from above, where the driver would cull every one of them, that pass is left out.
TEST_F(TerrainRendererTest, mixedQuadsBindBothTilesAndDrawTheirBackFacesWithLayerTwo)
{
    std::fill(layer1.begin(), layer1.end(), 4);
    std::fill(layer2.begin(), layer2.end(), 6);
    std::fill(alpha.begin(), alpha.end(), 128);
    zq::TerrainSource s = source();
    const zq::Texture under(zq::Image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 90)}, false, true, "under");
    const zq::Texture over(zq::Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 90)}, false, true, "over");
    s.tileTextures[4] = &under;
    s.tileTextures[6] = &over;
    zq::TerrainRenderer renderer;
    renderer.build(s);
    ASSERT_EQ(renderer.batches().size(), 2u);
    const zq::TerrainBatch both = renderer.batches()[0];
    EXPECT_EQ(both.pass, TerrainPass::Mixed);

    const zq::Samplers samplers(1);
    std::vector<std::string> bindings;
    std::vector<std::string> draws;
    const auto drawFrom = [&](const zq::RenderView& view)
    {
        zq::gpu::clearDummyCalls();
        zq::gpu::beginPass({{}, {200, 200}, "test"});
        renderer.draw(view, {}, samplers);
        zq::gpu::endPass();
        zq::gpu::commit();
        bindings.clear();
        draws.clear();
        for (const std::string& call : zq::gpu::dummyCalls())
        {
            if (call.starts_with("applyBindings"))
            {
                bindings.push_back(call);
            }
            if (call.starts_with("draw "))
            {
                draws.push_back(call);
            }
        }
    };
    const std::string whole = "draw " + std::to_string(both.firstIndex) + " " + std::to_string(both.indexCount) + " 1";

    zq::RenderView below = wholeMap();
    below.view = zq::lookAt({12800.0f, 12800.0f, -30000.0f}, {12800.0f, 12800.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    drawFrom(below);
    EXPECT_EQ(countCalls("applyPipeline terrain"), 2u);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_NE(bindings[0].find(" view0=under view1=terrain light view2=over smp0="), std::string::npos) << bindings[0];
    EXPECT_NE(bindings[0].find(" smp1="), std::string::npos) << bindings[0];
    EXPECT_NE(bindings[1].find(" view0=over view1=terrain light smp0="), std::string::npos) << bindings[1];
    EXPECT_EQ(bindings[1].find(" smp1="), std::string::npos) << bindings[1];
    EXPECT_EQ(draws, (std::vector<std::string>{whole, whole}));
    // Each draw with its own tiles' scales.
    EXPECT_EQ(countCalls("applyUniforms 0 176"), 2u);

    drawFrom(wholeMap());
    EXPECT_EQ(countCalls("applyPipeline terrain"), 1u);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_NE(bindings[0].find(" view0=under view1=terrain light view2=over smp0="), std::string::npos) << bindings[0];
    EXPECT_EQ(draws, (std::vector<std::string>{whole}));

    // Without the block test, the back faces are drawn from above too.
    renderer.setBlockTest(false);
    drawFrom(wholeMap());
    EXPECT_EQ(draws, (std::vector<std::string>{whole, whole}));

    // A ramp rising 2 units a unit along x, seen from inside it: the eye lies above the far blocks it looks at,
    // but below their planes, so it sees their back faces.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            heights[cell(x, y)] = 200.0f * static_cast<float>(x);
        }
    }
    zq::TerrainSource ramp = source();
    ramp.tileTextures[4] = &under;
    ramp.tileTextures[6] = &over;
    zq::TerrainRenderer inside;
    inside.build(ramp);
    zq::RenderView intoTheRamp = wholeMap();
    intoTheRamp.view = zq::lookAt({12800.0f, 12800.0f, 10000.0f}, {800.0f, 12800.0f, 1600.0f}, {0.0f, 0.0f, 1.0f});
    intoTheRamp.projection = zq::perspective(1.0f, 1.0f, 20.0f, 40000.0f);
    zq::gpu::clearDummyCalls();
    zq::gpu::beginPass({{}, {200, 200}, "test"});
    inside.draw(intoTheRamp, {}, samplers);
    zq::gpu::endPass();
    EXPECT_EQ(countCalls("applyPipeline terrain"), 2u);
}

TEST_F(TerrainRendererTest, theOverlayPassDrawsOnlyWithTheFramesTexture)
{
    std::fill(layer2.begin(), layer2.end(), 5);
    std::fill(alpha.begin(), alpha.end(), 128);
    zq::TerrainSource s = source();
    s.underwater = true;
    zq::TerrainRenderer renderer;
    renderer.build(s);
    ASSERT_EQ(renderer.batches().size(), 2u); // base of layer 1, the overlay
    const zq::Samplers samplers(1);
    const zq::RenderView view = wholeMap();
    for (const bool withOverlay : {false, true})
    {
        zq::gpu::clearDummyCalls();
        zq::gpu::beginPass({{}, {64, 64}, "test"});
        zq::TerrainDrawParams params;
        params.overlayTexture = withOverlay ? tiles[9].get() : nullptr;
        renderer.draw(view, params, samplers);
        zq::gpu::endPass();
        zq::gpu::commit();
        EXPECT_EQ(countCalls("draw "), withOverlay ? 2u : 1u);
    }
}

TEST_F(TerrainRendererTest, eachBatchKeepsTheRowOrderWithOneRangePerBlockOfSixteenCells)
{
    // Ground everywhere, grass east of column 200, a hole: batches of their own with blocks of their own.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            layer1[cell(x, y)] = x < 200 ? 0 : 1;
        }
    }
    attributes[cell(20, 30)] = 0x08;
    zq::TerrainSource s = source();
    s.grassTextures[1] = grass.get();
    const zq::TerrainMesh mesh = zq::buildTerrainMesh(s);
    ASSERT_EQ(mesh.batches.size(), 3u);
    ASSERT_EQ(mesh.blocks.size(), 4096u);
    ASSERT_EQ(mesh.groups.size(), 256u);
    for (const zq::TerrainBatch& batch : mesh.batches)
    {
        std::int32_t next = batch.firstIndex;
        std::int32_t lastBlock = -1;
        int lastCell = -1;
        for (std::int32_t r = batch.firstRange; r < batch.firstRange + batch.rangeCount; ++r)
        {
            const zq::TerrainBlockRange& range = mesh.ranges[static_cast<std::size_t>(r)];
            EXPECT_EQ(range.firstIndex, next);
            EXPECT_GT(range.block, lastBlock);
            next += range.indexCount;
            lastBlock = range.block;
            // Every quad of the range lies in a cell of its block, in the cells' row order, inside the block's box
            // and its group's box.
            const zq::TerrainBlockBounds& box = mesh.blocks[static_cast<std::size_t>(range.block)];
            const zq::TerrainBlockBounds& group =
                mesh.groups[static_cast<std::size_t>(range.block / 256 * 16 + range.block % 16)];
            for (std::int32_t i = range.firstIndex; i < range.firstIndex + range.indexCount; ++i)
            {
                const zq::TerrainVertex& v = mesh.vertices[mesh.indices[static_cast<std::size_t>(i)]];
                for (const zq::TerrainBlockBounds* b : {&box, &group})
                {
                    ASSERT_TRUE(v.x >= b->min.x && v.x <= b->max.x && v.y >= b->min.y && v.y <= b->max.y &&
                                v.z >= b->min.z && v.z <= b->max.z)
                        << v.x << "," << v.y << "," << v.z;
                }
                if (i % 6 == 0)
                {
                    // Vertex 2 of every quad takes the light of cell (x + 1, y + 1).
                    const zq::TerrainVertex& far = mesh.vertices[mesh.indices[static_cast<std::size_t>(i + 2)]];
                    const int cx = static_cast<int>(far.cellX) - 1;
                    const int cy = static_cast<int>(far.cellY) - 1;
                    ASSERT_EQ(cy * 16 + cx / 16, range.block) << cx << "," << cy;
                    ASSERT_GT(cy * 256 + cx, lastCell);
                    lastCell = cy * 256 + cx;
                }
            }
        }
        EXPECT_EQ(next, batch.firstIndex + batch.indexCount);
    }
    // The hole's block has one quad less than its neighbour.
    const zq::TerrainBatch* ground = find(mesh, TerrainPass::Base, tiles[0].get());
    ASSERT_NE(ground, nullptr);
    const auto first = mesh.ranges.begin() + ground->firstRange;
    const auto holeBlock = std::find_if(first, first + ground->rangeCount,
                                        [](const zq::TerrainBlockRange& r) { return r.block == 30 * 16 + 1; });
    ASSERT_NE(holeBlock, first + ground->rangeCount);
    EXPECT_EQ(holeBlock->indexCount, 6 * 15);
    EXPECT_EQ((holeBlock - 1)->indexCount, 6 * 16);
    // The box of the last block of row 0 holds its blades, which lean 50 units to -x, stand 128 high and sway
    // along y.
    const zq::TerrainBlockBounds& eastEdge = mesh.blocks[15];
    EXPECT_LE(eastEdge.min.x, 24000.0f - 50.0f);
    EXPECT_GE(eastEdge.max.z, 128.0f);
    EXPECT_LE(eastEdge.min.y, -10.0f);
}

TEST_F(TerrainRendererTest, onlyTheBlocksInViewAreDrawnWithNeighboursMerged)
{
    // Ground (slot 0) west of column 200; east of it ground of slot 1 with grass, never in the views below.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            layer1[cell(x, y)] = x < 200 ? 0 : 1;
        }
    }
    zq::TerrainSource s = source();
    s.grassTextures[1] = grass.get();
    zq::TerrainRenderer renderer;
    renderer.build(s);
    ASSERT_EQ(renderer.batches().size(), 3u);
    const auto ground = std::find_if(renderer.batches().begin(), renderer.batches().end(),
                                     [this](const zq::TerrainBatch& b) { return b.texture == tiles[0].get(); });
    ASSERT_NE(ground, renderer.batches().end());
    const zq::Samplers samplers(1);

    // Slot 0 has 200 cells a row: 1200 indices, 96 for each block of 16 cells. The views see whole cells only
    // (their edges lie in the middle of cells).
    const auto draws = [first = ground->firstIndex](int firstRow, int lastRow, int firstBlock, int blocks)
    {
        std::vector<std::string> out;
        for (int row = firstRow; row <= lastRow; ++row)
        {
            out.push_back("draw " + std::to_string(first + row * 1200 + firstBlock * 96) + " " +
                          std::to_string(blocks * 96) + " 1");
        }
        return out;
    };
    struct Case
    {
        const char* name;
        zq::RenderView view;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"cells 83..93 of rows 115..125: block 5 of each row", lookingDown(88.5f, 120.5f, 1000.0f, 1.0f),
         draws(115, 125, 5, 1)},
        {"cells 68..108: blocks 4 to 6 of each row in one draw", lookingDown(88.5f, 120.5f, 1000.0f, 4.0f),
         draws(115, 125, 4, 3)},
        {"cells 91..101 of rows 107..117: blocks 5 and 6", lookingDown(96.5f, 112.5f, 1000.0f, 1.0f),
         draws(107, 117, 5, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zq::gpu::clearDummyCalls();
        zq::gpu::beginPass({{}, {200, 200}, "test"});
        renderer.draw(c.view, {}, samplers);
        zq::gpu::endPass();
        zq::gpu::commit();
        std::vector<std::string> made;
        for (const std::string& call : zq::gpu::dummyCalls())
        {
            if (call.starts_with("draw "))
            {
                made.push_back(call);
            }
        }
        EXPECT_EQ(made, c.draws);
        // The batches out of view change no state.
        EXPECT_EQ(countCalls("applyPipeline terrain"), 1u);
        EXPECT_EQ(countCalls("applyBindings"), 1u);
    }

    // Without the block test every batch is one draw of its whole range.
    renderer.setBlockTest(false);
    zq::gpu::clearDummyCalls();
    zq::gpu::beginPass({{}, {200, 200}, "test"});
    renderer.draw(lookingDown(88.5f, 120.5f, 1000.0f, 1.0f), {}, samplers);
    zq::gpu::endPass();
    zq::gpu::commit();
    EXPECT_EQ(countCalls("draw "), 3u);
    for (const zq::TerrainBatch& b : renderer.batches())
    {
        const std::string draw = "draw " + std::to_string(b.firstIndex) + " " + std::to_string(b.indexCount) + " 1";
        EXPECT_EQ(countCalls(draw), 1u) << draw;
    }
}

} // namespace
