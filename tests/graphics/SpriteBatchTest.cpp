// The sprite batch on the recording backend: runs, layer marks, the quad cap, pipelines, and billboard geometry.
#include "graphics/SpriteBatch.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using zq::gpu::CompareFunc;
using zq::gpu::CullMode;

// Checks how quads are gathered into runs and turned into draw calls, and how sprites become
// quads. Quads are added to a batch, upload() sends the vertices to the buffer, and render() draws
// the runs of one layer, or of all layers for -1. The helper renderInPass() appends the backend's
// lines to a shared list, while drawsOf() keeps only the draw lines and empties that list
// afterwards. Colour, size and pipeline state tests call free functions and need no pass.
class SpriteBatchTest : public ::testing::Test
{
protected:
    static zq::SpriteQuad quad(const zq::Texture* texture, int blend = 1)
    {
        zq::SpriteQuad q;
        q.texture = texture;
        q.blend = blend;
        return q;
    }

    /// The draw lines recorded while rendering one layer.
    std::vector<std::string> drawsOf(zq::SpriteBatch& batch, int layer)
    {
        // Lines left in the shared list by an earlier direct renderInPass() call would be counted
        // here too, so the list has to be empty on entry.
        renderInPass(batch, 0, 0, 64, 64, layer);
        std::vector<std::string> draws;
        std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(draws),
                     [](const std::string& line) { return line.rfind("draw ", 0) == 0; });
        recorded.clear();
        return draws;
    }

    /// The calls of one render inside a pass, without the pass itself and the pipelines made on first use.
    void renderInPass(zq::SpriteBatch& batch, int x, int y, int width, int height, int layer)
    {
        zq::gpu::Swapchain swapchain;
        swapchain.width = 64;
        swapchain.height = 64;
        context.beginPass(swapchain, {0, 0, 0, 1});
        // Clearing after beginPass() and copying before endPass() keeps the pass's own calls out
        // of the result.
        zq::gpu::clearDummyCalls();
        batch.render(zq::Matrix4x4{}, x, y, width, height, samplers, white, layer);
        // This has to be a copy, since the recorded list is cleared before the loop below reads
        // it.
        const std::vector<std::string> calls = zq::gpu::dummyCalls();
        context.endPass();
        zq::gpu::clearDummyCalls();
        for (const std::string& line : calls)
        {
            // A pipeline is made only when first needed, so keeping these lines would make the
            // result depend on what was rendered before.
            if (line.rfind("makePipeline", 0) != 0)
            {
                recorded.push_back(line);
            }
        }
    }

    std::vector<std::string> recorded;
    // Declared before the samplers and textures, because members are built in order of declaration
    // and destroyed in reverse: the context must exist for as long as they do.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::Samplers samplers{8};
    zq::Texture white = zq::solidTexture(255, 255, 255, 255);
    zq::Texture other = zq::solidTexture(0, 0, 0, 128);
};

TEST_F(SpriteBatchTest, equalNeighboursMergeAndAnyStateChangeStartsARun)
{
    zq::SpriteBatch batch(16, true, "effects");
    batch.add(quad(&white));
    batch.add(quad(&white));
    // Each of these differs from the quad added just before it, in texture, blend, sampler, alpha
    // test or depth writing, so each starts a run of its own.
    zq::SpriteQuad changed[5] = {quad(&other), quad(&white, 2), quad(&white), quad(&white), quad(&white)};
    changed[2].samplerKind = 3;
    changed[3].alphaTest = true;
    changed[4].depthWrite = true;
    for (const zq::SpriteQuad& q : changed)
    {
        batch.add(q);
    }
    // Equal to the last quad, so it joins that run and makes it {6, 2}. With eight quads of four
    // corners, 32 vertices are expected.
    batch.add(changed[4]);
    ASSERT_EQ(batch.runs().size(), 6u);
    std::vector<std::pair<int, int>> ranges;
    for (const auto& run : batch.runs())
    {
        ranges.emplace_back(run.firstQuad, run.quadCount);
    }
    EXPECT_THAT(ranges, ElementsAre(std::pair{0, 2}, std::pair{2, 1}, std::pair{3, 1}, std::pair{4, 1}, std::pair{5, 1},
                                    std::pair{6, 2}));
    EXPECT_EQ(batch.vertices().size(), 32u);
}

TEST_F(SpriteBatchTest, layerMarksSplitRunsAndSelectWhatEachLayerDraws)
{
    zq::SpriteBatch batch(16, false, "interface");
    batch.add(quad(&white));
    // The mark returns the number of the layer it opens; what was added earlier belongs to layer
    // 0.
    EXPECT_EQ(batch.markLayer(), 1);
    batch.add(quad(&white)); // equal state, still a new run after the mark
    batch.add(quad(&white));
    ASSERT_EQ(batch.runs().size(), 2u);
    batch.upload();

    // The numbers are first index, index count and instance count. A quad takes six indices, so
    // layer 1 starts at 6 and its two quads take 12.
    EXPECT_THAT(drawsOf(batch, 0), ElementsAre("draw 0 6 1"));
    EXPECT_THAT(drawsOf(batch, 1), ElementsAre("draw 6 12 1"));
    EXPECT_TRUE(drawsOf(batch, 2).empty());
    // Drawing all layers still gives two draws, as the mark keeps the equal runs apart.
    EXPECT_THAT(drawsOf(batch, -1), ElementsAre("draw 0 6 1", "draw 6 12 1"));

    zq::SpriteBatch unmarked(16, false, "overlay");
    unmarked.add(quad(&white));
    unmarked.add(quad(&other));
    // Without any mark all quads belong to layer 0.
    EXPECT_THAT(drawsOf(unmarked, 0), ElementsAre("draw 0 6 1", "draw 6 6 1"));

    batch.clear();
    EXPECT_TRUE(batch.runs().empty());
    EXPECT_TRUE(batch.layerMarks().empty());
    EXPECT_TRUE(drawsOf(batch, -1).empty());
}

TEST_F(SpriteBatchTest, theQuadPastTheCapacityIsDroppedAndNothingElseChanges)
{
    zq::SpriteBatch batch(16384, true, "effects");
    for (int i = 0; i < 16384; ++i)
    {
        batch.add(quad(&white));
    }
    // Declared with plain auto to take a copy; a reference would compare the vertices with
    // themselves.
    const auto verticesBefore = batch.vertices();
    // Its texture differs from the rest, so if it were not dropped it would show up as a second
    // run.
    batch.add(quad(&other));
    EXPECT_EQ(batch.quadCount(), 16384);
    EXPECT_EQ(batch.vertices(), verticesBefore);
    ASSERT_EQ(batch.runs().size(), 1u);
    EXPECT_EQ(batch.runs()[0].quadCount, 16384);
    // The upload never passes the buffer's size: 16384 quads of 96 bytes.
    zq::gpu::clearDummyCalls();
    batch.upload();
    EXPECT_THAT(zq::gpu::dummyCalls(), ElementsAre("updateBuffer effects 1572864"));
}

TEST_F(SpriteBatchTest, renderSkipsRepeatedPipelineBindingAndUniformApplications)
{
    zq::SpriteBatch batch(16, true, "effects");
    batch.add(quad(&white, 2));
    batch.add(quad(nullptr, 2)); // same pipeline, the fallback texture with its own sampler, textures off
    batch.add(quad(&other, 0));  // another pipeline: everything applied again
    batch.upload();
    renderInPass(batch, 1, 2, 30, 40, -1);
    std::vector<std::string> kinds;
    for (const std::string& line : recorded)
    {
        // Cuts a line at its second space, so "draw 0 6 1" becomes "draw 0" and the checks do not
        // depend on the remaining details.
        kinds.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    }
    // The second quad keeps the pipeline, so only the bindings and uniform block 1 are applied
    // again. The third changes the pipeline, after which uniform block 0 is needed once more. The
    // viewport is set once for the whole render.
    EXPECT_THAT(kinds, ElementsAre("viewport 1", "applyPipeline quads", "applyBindings vb0=effects+0",
                                   "applyUniforms 0", "applyUniforms 1", "draw 0", "applyBindings vb0=effects+0",
                                   "applyUniforms 1", "draw 6", "applyPipeline quads", "applyBindings vb0=effects+0",
                                   "applyUniforms 0", "applyUniforms 1", "draw 12"));
}

// As in the model renderer: the software driver filters the fallback a quad without a texture does not sample, and
// its anisotropic filter costs with the slope of the texture coordinates; those quads take the Pixel sampler.
TEST_F(SpriteBatchTest, quadsWithoutATextureBindTheFallbackWithThePixelSampler)
{
    zq::SpriteBatch batch(16, true, "effects");
    // Texture and sampler kind change in turn, so the four quads form four runs and each one
    // records its own bindings.
    zq::SpriteQuad q = quad(nullptr);
    q.samplerKind = 0;
    batch.add(q);
    q.texture = &other;
    batch.add(q);
    q.samplerKind = 1;
    batch.add(q);
    q.texture = nullptr;
    batch.add(q);
    batch.upload();
    renderInPass(batch, 0, 0, 64, 64, -1);
    std::vector<std::string> bound;
    for (const std::string& line : recorded)
    {
        if (line.starts_with("applyBindings"))
        {
            // Both the fallback and the other texture come from solidTexture() and carry the name
            // "solid", so the sampler name is what tells the cases apart.
            bound.push_back(line.substr(line.find(" view0=")));
        }
    }
    // `other` has no mips and keeps the world kinds it asks for.
    EXPECT_THAT(bound, ElementsAre(" view0=solid smp0=pixel", " view0=solid smp0=world",
                                   " view0=solid smp0=world-clamp", " view0=solid smp0=pixel"));
}

TEST_F(SpriteBatchTest, depthWritingAndCullingFollowTheBatchAndTheBlend)
{
    struct Case
    {
        bool depthBatch;
        int blend;
        bool depthWrite;
        CompareFunc compare;
        bool writes;
        CullMode cull;
    };
    // A batch without depth passes every pixel and writes no depth, even when the quad asks for
    // it. In a depth batch, blend 0 writes depth unasked and culls back faces, while blend 2
    // writes only on request and is seen from both sides.
    const Case cases[] = {
        {true, 0, false, CompareFunc::LessEqual, true, CullMode::Back},
        {true, 2, false, CompareFunc::LessEqual, false, CullMode::None},
        {true, 2, true, CompareFunc::LessEqual, true, CullMode::None},
        {false, 0, true, CompareFunc::Always, false, CullMode::None},
        {false, 1, true, CompareFunc::Always, false, CullMode::None},
    };
    for (const Case& c : cases)
    {
        const zq::SpritePipelineState state = zq::spritePipelineState(c.depthBatch, c.blend, c.depthWrite);
        EXPECT_EQ(state.compare, c.compare) << c.depthBatch << " blend " << c.blend;
        EXPECT_EQ(state.depthWrite, c.writes) << c.depthBatch << " blend " << c.blend << " write " << c.depthWrite;
        EXPECT_EQ(state.cull, c.cull) << c.depthBatch << " blend " << c.blend;
    }
}

TEST_F(SpriteBatchTest, spriteColoursPackClampedChannelsAndAutomaticAlpha)
{
    zq::Texture opaque = zq::solidTexture(1, 2, 3, 255);
    zq::Texture translucent = zq::solidTexture(1, 2, 3, 7);
    struct Case
    {
        const zq::Texture* texture;
        float r, g, b, alpha;
        bool fullAlpha;
        std::uint32_t packed;
    };
    // Channels are scaled by 255 and rounded: 0.5 gives 128 and 0.1 gives 26, while 1.7 and -0.3
    // are clamped to 255 and 0. Alpha -1 means automatic: 255 for an opaque texture or with
    // fullAlpha set, otherwise 128 here, the same as the brightest channel. A given alpha of 0.25
    // is used as it is and becomes 64.
    const Case cases[] = {
        {&opaque, 0.5f, 0.2f, 0.1f, -1.0f, false, zq::packColour(128, 51, 26, 255)},
        {&translucent, 0.5f, 0.2f, 0.1f, -1.0f, false, zq::packColour(128, 51, 26, 128)},
        {&translucent, 0.5f, 0.2f, 0.1f, -1.0f, true, zq::packColour(128, 51, 26, 255)},
        {&translucent, 1.7f, -0.3f, 1.0f, 0.25f, false, zq::packColour(255, 0, 255, 64)},
    };
    for (const Case& c : cases)
    {
        zq::Sprite sprite;
        sprite.texture = c.texture;
        sprite.size = 10.0f;
        sprite.r = c.r;
        sprite.g = c.g;
        sprite.b = c.b;
        sprite.alpha = c.alpha;
        sprite.fullAlpha = c.fullAlpha;
        const zq::SpriteQuad q = zq::spriteQuad(sprite, zq::Matrix4x4{});
        for (const zq::SpriteVertex& v : q.vertices)
        {
            EXPECT_EQ(v.colour, c.packed) << c.r << " " << c.alpha;
        }
    }
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(zq::packColour(1, 2, 3, 4), 0x04030201u);
}

TEST_F(SpriteBatchTest, billboardsFaceTheViewStretchAlongUpAndSkipSpritesWithoutTexture)
{
    // A view whose first row is world y and second row world z: right = (0, 1, 0), up = (0, 0, 1).
    zq::RenderView view;
    // The array is stored column by column, so the first row is made of elements 0, 4 and 8.
    view.view.m = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    zq::Sprite sprite;
    sprite.texture = &white;
    sprite.position = {5, 0, 0};
    sprite.size = 40.0f;
    // Size is the full width along the right axis and stretch the full height along up, so the
    // corners lie 20 and 50 from the centre: corner 0 is at y = -20, z = 50.
    sprite.stretch = 100.0f;
    sprite.uvRect = {0.25f, 0.5f, 0.75f, 1.0f};
    sprite.blend = 1;
    zq::Sprite noTexture = sprite;
    noTexture.texture = nullptr;
    zq::SpriteBatch batch(8, true, "effects");
    // The sprite without a texture comes first, so the single quad left must be the second
    // sprite's.
    const zq::Sprite sprites[] = {noTexture, sprite};
    zq::addSpriteBillboards(batch, sprites, view);
    ASSERT_EQ(batch.quadCount(), 1);
    const auto& v = batch.vertices();
    const auto near = [](const zq::SpriteVertex& a, float x, float y, float z)
    { return std::abs(a.x - x) < 1e-4f && std::abs(a.y - y) < 1e-4f && std::abs(a.z - z) < 1e-4f; };
    EXPECT_TRUE(near(v[0], 5, -20, 50)) << v[0].y << " " << v[0].z;
    EXPECT_TRUE(near(v[1], 5, 20, 50));
    EXPECT_TRUE(near(v[2], 5, 20, -50));
    EXPECT_TRUE(near(v[3], 5, -20, -50));
    // Corners 0 and 2 are opposite, so together they show the whole texture rectangle.
    EXPECT_EQ(std::vector<float>({v[0].u, v[0].v, v[2].u, v[2].v}), std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}));
    const auto& run = batch.runs()[0];
    EXPECT_EQ(run.samplerKind, 1);
    EXPECT_EQ(run.blend, 1);
    EXPECT_TRUE(run.alphaTest);
    EXPECT_FALSE(run.depthWrite);

    // Rotating by 90 degrees turns the right axis into the up axis.
    const zq::SpriteQuad turned = zq::billboardQuad(&white, {}, {1, 0, 0}, {0, 1, 0}, 2.0f, 90.0f, 0xFFFFFFFFu);
    EXPECT_TRUE(near(turned.vertices[1], -2, 2, 0)) << turned.vertices[1].x << " " << turned.vertices[1].y;
    EXPECT_EQ(turned.blend, 2);
    EXPECT_EQ(turned.samplerKind, 1);
}

TEST_F(SpriteBatchTest, spriteSizesComeFromTheNominalWidthRoundedUpToAPowerOfTwo)
{
    // Anything up to 1, negative numbers included, gives 1, and an exact power such as 128 stays
    // as it is.
    const std::pair<int, int> powers[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {128, 128}};
    for (const auto& [n, power] : powers)
    {
        EXPECT_EQ(zq::nextPowerOfTwo(n), power) << n;
    }
    zq::Image picture;
    picture.width = 200;
    picture.height = 1;
    picture.pixels.assign(200 * 4, 255);
    zq::Texture texture(picture, false, false, "game image");
    // A width of 200 rounds up to 256, and half of that is 128; the height of 1 plays no part. The
    // reduced form is nine tenths of the same size.
    EXPECT_FLOAT_EQ(zq::textureSpriteSize(texture, 0.5f), 128.0f);
    EXPECT_FLOAT_EQ(zq::textureSpriteSizeReduced(texture, 0.5f), 0.9f * 128.0f);
    // A texture scale of 2 halves both sizes.
    texture.scale = 2;
    EXPECT_FLOAT_EQ(zq::textureSpriteSize(texture, 0.5f), 64.0f);
    EXPECT_FLOAT_EQ(zq::textureSpriteSizeReduced(texture, 0.5f), 0.9f * 64.0f);
}

} // namespace
