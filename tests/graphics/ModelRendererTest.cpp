// The model renderer on the recording backend: what is submitted, in which order, with which pipelines.
#include "graphics/ModelRenderer.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelMesh.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"
#include "tests/graphics/ModelTestModels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using zq::MeshDraw;
using zq::ModelRenderer;

zq::Texture labelledTexture(const char* label)
{
    zq::Image image;
    image.width = 2;
    image.height = 2;
    image.pixels.assign(16, 255);
    return zq::Texture(image, true, false, label);
}

class ModelRendererTest : public ::testing::Test
{
protected:
    MeshDraw draw(std::int32_t meshIndex, std::int32_t blend = 0, std::int32_t paletteBase = 0) const
    {
        MeshDraw d;
        d.mesh = &mesh;
        d.meshIndex = meshIndex;
        d.blend = blend;
        d.paletteBase = paletteBase;
        return d;
    }

    /// The graphics-layer calls of rendering one layer inside a pass.
    std::vector<std::string> renderCalls(std::int32_t layer, ModelRenderer::Part part = ModelRenderer::Part::All)
    {
        zq::gpu::clearDummyCalls();
        zq::gpu::Swapchain swapchain;
        swapchain.width = 64;
        swapchain.height = 64;
        context.beginPass(swapchain, {0, 0, 0, 1});
        zq::RenderView view;
        view.viewportWidth = 64;
        view.viewportHeight = 64;
        renderer.render(view, samplers, fallback, layer, part);
        context.endPass();
        std::vector<std::string> calls = zq::gpu::dummyCalls();
        calls.erase(calls.begin());     // beginPass
        calls.resize(calls.size() - 2); // endPass, commit
        return calls;
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::Samplers samplers{4};
    zq::Texture fallback = labelledTexture("white");
    zq::Texture textureA = labelledTexture("texture A");
    zq::Texture textureB = labelledTexture("texture B");
    zq::ModelMesh mesh{zq::testing::triangleModel(66)};
    ModelRenderer renderer;
};

TEST_F(ModelRendererTest, firstOpaqueDrawsOfEachMeshAreSortedAndEverythingElseKeepsItsOrder)
{
    std::vector<MeshDraw> draws;
    MeshDraw d = draw(1); // 0: instance P, base pass of mesh 1: sortable
    d.texture = &textureA;
    draws.push_back(d);
    d.blend = 2; // 1: its additive glow pass
    draws.push_back(d);
    draws.push_back(draw(0)); // 2: opaque, but after a blended draw of P
    d = draw(0, 0, 3);        // 3: instance Q, sortable
    d.texture = &textureB;
    draws.push_back(d);
    draws.push_back(d);              // 4: second opaque pass over the same mesh of Q
    draws.push_back(draw(63, 0, 3)); // 5: sortable
    draws.push_back(draw(64, 0, 3)); // 6: shares the bit of mesh 63
    d = draw(2, 1, 3);               // 7: shadow with alpha: kept in order
    d.shading = 5;
    d.depthWrite = false;
    draws.push_back(d);
    d.blend = 0; // 8: opaque shadow without depth writes: sortable, sorted first
    draws.push_back(d);
    draws.push_back(draw(0, 0, 6)); // 9: instance R, no texture: before textured draws of its mesh
    d = draw(0, 0, 9);              // 10: instance S, sampler 1 after sampler 0
    d.samplerKind = 1;
    draws.push_back(d);
    for (const MeshDraw& each : draws)
    {
        renderer.submit(each);
    }
    renderer.upload();
    EXPECT_THAT(renderer.drawingOrder(), ElementsAre(8, 9, 10, 3, 0, 5, 1, 2, 4, 6, 7));
    // The instance buffer follows the drawing order.
    ASSERT_EQ(renderer.drawingInstances().size(), 11u);
    EXPECT_EQ(renderer.drawingInstances()[3].drawSkin[0], 3.0f);
    EXPECT_EQ(renderer.drawingInstances()[6].color, (std::array<float, 4>{1, 1, 1, 1}));
}

// The draws of one mesh go together, meshes in the order they were made, not by where the heap put them: where
// equal depths of two meshes meet, the later one wins, and that must not move with an allocation elsewhere.
TEST_F(ModelRendererTest, meshesAreSortedInTheOrderTheyWereMadeWhateverTheirAddresses)
{
    std::array<std::optional<zq::ModelMesh>, 2> meshes; // the second slot's made first, at the higher address
    meshes[1].emplace(zq::testing::triangleModel(2));
    meshes[0].emplace(zq::testing::triangleModel(2));
    for (int i = 0; i < 4; ++i)
    {
        MeshDraw d = draw(0, 0, 3 * i);
        d.mesh = &*meshes[static_cast<std::size_t>(i % 2)];
        renderer.submit(d);
    }
    renderer.upload();
    EXPECT_THAT(renderer.drawingOrder(), ElementsAre(1, 3, 0, 2));
}

TEST_F(ModelRendererTest, layersDrawTheirOwnItemsAsInstancedRuns)
{
    renderer.submit(draw(0)); // item 0, layer 0
    renderer.layer = 2;
    MeshDraw onWindow = draw(1, 0, 12);
    onWindow.texture = &textureA;
    renderer.submit(onWindow); // item 1, layer 2
    renderer.layer = 0;
    renderer.submit(draw(0, 0, 3)); // item 2, layer 0: same mesh as item 0, other instance
    renderer.layer = 2;
    MeshDraw glow = draw(1, 2, 15);
    glow.texture = &textureB;
    glow.depthWrite = true; // additive never writes depth
    renderer.submit(glow);  // item 3, layer 2
    renderer.layer = 0;
    MeshDraw textured = draw(0, 0, 6);
    textured.texture = &textureA;
    renderer.submit(textured); // item 4, layer 0
    renderer.upload();

    EXPECT_THAT(renderer.drawingOrder(), ElementsAre(0, 2, 4, 1, 3));
    EXPECT_THAT(renderCalls(0),
                ElementsAre("viewport 0 0 64 64", "makeShader model", "makePipeline model", "applyPipeline model",
                            "applyBindings vb0=model vertices+0 vb1=model instances+0 ib=model indices+0 view0=white "
                            "view1=bone palette smp0=pixel",
                            "applyUniforms 0 128", "applyUniforms 1 32", "draw 0 3 2",
                            // The textured draw takes the shader that samples its texture.
                            "makeShader model", "makePipeline model", "applyPipeline model",
                            "applyBindings vb0=model vertices+0 vb1=model instances+256 ib=model indices+0 "
                            "view0=texture A view1=bone palette smp0=world",
                            "applyUniforms 0 128", "applyUniforms 1 32", "draw 0 3 1"));
    EXPECT_THAT(renderCalls(2),
                ElementsAre("viewport 0 0 64 64", "applyPipeline model",
                            "applyBindings vb0=model vertices+0 vb1=model instances+384 ib=model indices+0 "
                            "view0=texture A view1=bone palette smp0=world",
                            "applyUniforms 0 128", "applyUniforms 1 32", "draw 3 3 1", "makePipeline model",
                            "applyPipeline model",
                            "applyBindings vb0=model vertices+0 vb1=model instances+512 ib=model indices+0 "
                            "view0=texture B view1=bone palette smp0=world",
                            "applyUniforms 0 128", "applyUniforms 1 32", "draw 3 3 1"));
    EXPECT_TRUE(renderCalls(1).empty());
    // Pipelines are made once per key: opaque with depth writes untextured (1) and textured, and additive without
    // depth writes, textured; the test mesh's normals ride their vertices' bones.
    EXPECT_THAT(renderCalls(0), ::testing::Not(::testing::Contains("makePipeline model")));
    constexpr std::int32_t texturedKey = ModelRenderer::kVariantKeyStep * ModelRenderer::kTexturedVariant;
    constexpr std::int32_t sharedKey =
        ModelRenderer::kVariantKeyStep *
        (ModelRenderer::kSharedBonesVariant + ModelRenderer::kShadingVariantStep * ModelRenderer::kPlainShading);
    EXPECT_EQ(ModelRenderer::pipelineKey(renderer.items()[0].draw), 1 + sharedKey);
    EXPECT_EQ(ModelRenderer::pipelineKey(renderer.items()[1].draw), 1 + texturedKey + sharedKey);
    EXPECT_EQ(ModelRenderer::pipelineKey(renderer.items()[3].draw), 4 + texturedKey + sharedKey);
    EXPECT_EQ(renderer.pipelineCount(), 3u);
}

// The software driver filters the bound texture also where the shader's branch does not sample it, and its
// anisotropic filter walks every texel under a pixel: a flattened shadow with the World sampler on the fallback
// took up to a second a frame. Draws without a texture bind the fallback with the plain Pixel sampler.
TEST_F(ModelRendererTest, drawsWithoutATextureBindTheFallbackWithThePixelSampler)
{
    struct Case
    {
        const char* name;
        const zq::Texture* texture;
        std::int32_t samplerKind;
        std::int32_t shading;
        const char* bound;
    };
    const Case cases[] = {
        {"shadow", nullptr, 0, 5, "view0=white view1=bone palette smp0=pixel"},
        {"flat, clamped kind", nullptr, 1, 1, "view0=white view1=bone palette smp0=pixel"},
        {"textured", &textureA, 0, 0, "view0=texture A view1=bone palette smp0=world"},
        {"textured, clamped kind", &textureB, 1, 2, "view0=texture B view1=bone palette smp0=world-clamp"},
    };
    for (const Case& c : cases)
    {
        renderer.beginFrame();
        MeshDraw d = draw(0);
        d.texture = c.texture;
        d.samplerKind = c.samplerKind;
        d.shading = c.shading;
        renderer.submit(d);
        renderer.upload();
        const std::vector<std::string> calls = renderCalls(0);
        const auto bindings = std::find_if(calls.begin(), calls.end(),
                                           [](const std::string& call) { return call.starts_with("applyBindings"); });
        ASSERT_NE(bindings, calls.end()) << c.name;
        EXPECT_THAT(*bindings, ::testing::EndsWith(c.bound)) << c.name;
        zq::gpu::commit();
    }
}

// The sorted opaque draws that write depth can go first, marking the stencil; the rest then draws the opaque shadow
// sorted before them (where the stencil is unmarked) and the blended draws after them, in their order.
TEST_F(ModelRendererTest, depthFirstDrawsGoAloneAndTheRestLeavesThemOut)
{
    MeshDraw shadow = draw(0, 0, 3); // item 0: opaque shadow, no depth writes: sorted first
    shadow.shading = static_cast<std::int32_t>(zq::ShadingKind::Shadow);
    shadow.depthWrite = false;
    renderer.submit(shadow);
    renderer.submit(draw(1, 0, 6)); // item 1: opaque body
    renderer.submit(draw(1, 1, 6)); // item 2: its blended pass
    renderer.submit(draw(2, 0, 9)); // item 3: another opaque body
    renderer.upload();
    ASSERT_THAT(renderer.drawingOrder(), ElementsAre(0, 1, 3, 2));
    ASSERT_EQ(renderer.layerRanges().size(), 1u);
    EXPECT_EQ(renderer.layerRanges()[0].depthFirst, 1);
    EXPECT_EQ(renderer.layerRanges()[0].depthFirstEnd, 3);

    const auto draws = [](const std::vector<std::string>& calls)
    {
        std::vector<std::string> out;
        for (const std::string& call : calls)
        {
            if (call.starts_with("draw ") || call.starts_with("applyBindings"))
            {
                const std::size_t at = call.find("instances+");
                out.push_back(call.starts_with("draw ") ? call : call.substr(at, call.find(' ', at) - at));
            }
        }
        return out;
    };
    EXPECT_THAT(draws(renderCalls(0, ModelRenderer::Part::DepthFirst)),
                ElementsAre("instances+128", "draw 3 3 1", "instances+256", "draw 6 3 1"));
    const std::vector<std::string> rest = renderCalls(0, ModelRenderer::Part::Rest);
    // The shadow reads only positions: it draws its mesh's corners by position.
    const std::string shadowDraw = "draw " + std::to_string(mesh.ranges[0].positionFirstIndex) + " 3 1";
    EXPECT_THAT(draws(rest), ElementsAre("instances+0", shadowDraw, "instances+384", "draw 3 3 1"));
    // The marking bodies and the shadow kept off the marks have pipelines of their own; the blended pass its usual
    // one.
    EXPECT_EQ(renderer.pipelineCount(), 3u);
}

TEST_F(ModelRendererTest, requestsWithoutGeometryAreDropped)
{
    zq::BmdModel model = zq::testing::triangleModel(1);
    model.meshes.push_back(zq::testing::triangleMesh("empty.jpg", true));
    const zq::ModelMesh withEmpty(model);
    const zq::ModelMesh noVertices(zq::BmdModel{});
    MeshDraw d = draw(0);
    d.mesh = nullptr;
    renderer.submit(d);
    d.mesh = &noVertices;
    renderer.submit(d);
    d.mesh = &withEmpty;
    d.meshIndex = 1;
    renderer.submit(d);
    d.meshIndex = 2;
    renderer.submit(d);
    d.meshIndex = 0;
    renderer.submit(d);
    EXPECT_EQ(renderer.items().size(), 1u);
}

TEST_F(ModelRendererTest, bonePaletteFillsUpAndUploadsWholeRows)
{
    std::vector<zq::Matrix3x4> big(43690); // 131070 texels: the most that fits
    std::vector<zq::Matrix3x4> one(1);
    EXPECT_EQ(renderer.addBonePalette(one), 0);
    EXPECT_EQ(renderer.addBonePalette(one), 3);
    renderer.beginFrame();
    EXPECT_EQ(renderer.addBonePalette(big), 0);
    EXPECT_EQ(renderer.paletteTexelCount(), 131070);
    EXPECT_EQ(renderer.addBonePalette(one), 0);
    EXPECT_EQ(renderer.paletteTexelCount(), 131070);
    renderer.upload();
    EXPECT_EQ(renderer.uploadedPaletteRows(), 128);
    zq::gpu::commit(); // one palette update per frame

    renderer.beginFrame();
    std::vector<zq::Matrix3x4> pose(500);
    EXPECT_EQ(renderer.addBonePalette(pose), 0);
    renderer.upload();
    EXPECT_EQ(renderer.uploadedPaletteRows(), 2);
    zq::gpu::commit();

    renderer.beginFrame();
    zq::gpu::clearDummyCalls();
    renderer.upload();
    EXPECT_EQ(renderer.uploadedPaletteRows(), 1);
    EXPECT_THAT(zq::gpu::dummyCalls(), ElementsAre("updateImage bone palette levels 1"));
}

TEST_F(ModelRendererTest, instanceBufferGrowsByDoublingAndKeepsItsCapacity)
{
    const auto frame = [this](int count)
    {
        renderer.beginFrame();
        zq::gpu::clearDummyCalls();
        for (int i = 0; i < count; ++i)
        {
            renderer.submit(draw(0, 0, i));
        }
        renderer.upload();
        std::vector<std::string> made;
        for (const std::string& call : zq::gpu::dummyCalls())
        {
            if (call.starts_with("makeBuffer") || call.starts_with("destroyBuffer"))
            {
                made.push_back(call);
            }
        }
        zq::gpu::commit();
        return made;
    };
    EXPECT_THAT(frame(10), ElementsAre("makeBuffer model instances vertex stream 524288"));
    EXPECT_EQ(renderer.instanceCapacity(), 4096);
    EXPECT_THAT(frame(5000),
                ElementsAre("destroyBuffer model instances", "makeBuffer model instances vertex stream 1048576"));
    EXPECT_EQ(renderer.instanceCapacity(), 8192);
    EXPECT_TRUE(frame(8192).empty());
    EXPECT_EQ(frame(20000).size(), 2u);
    EXPECT_EQ(renderer.instanceCapacity(), 32768);
    EXPECT_TRUE(frame(3).empty());
}

TEST(ModelInstanceTest, recordCarriesShadingLightTextureAndFogSwitches)
{
    const zq::Texture* someTexture = reinterpret_cast<const zq::Texture*>(16);
    struct Case
    {
        const char* name;
        std::int32_t shading;
        std::int32_t blend;
        bool lit;
        bool texture;
        bool alphaTest;
        float shadingOut, litOut, alphaTestOut, texturedOut, foggedOut;
    };
    const Case cases[] = {
        {"lit plain textured", 0, 0, true, true, false, 0, 1, 0, 1, 1},
        {"flat never samples", 1, 0, true, true, false, 1, 0, 0, 0, 1},
        {"chrome, alpha test", 2, 1, false, true, true, 2, 0, 0.25f, 1, 1},
        {"additive is not fogged", 0, 2, false, false, false, 0, 0, 0, 0, 0},
        {"inverse add is not fogged", 4, 4, false, true, false, 4, 0, 0, 1, 0},
        {"shadow", 5, 0, true, false, false, 5, 0, 0, 0, 1},
        {"unknown kind draws as plain, unlit", 7, 0, true, true, false, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        MeshDraw d;
        d.shading = c.shading;
        d.blend = c.blend;
        d.lit = c.lit;
        d.texture = c.texture ? someTexture : nullptr;
        d.alphaTest = c.alphaTest;
        d.position = {1, 2, 3};
        d.scale = 2;
        d.paletteBase = 30;
        d.skinScale = 1.5f;
        d.uvOffset = {0.25f, 0.5f};
        const zq::ModelInstance i = ModelRenderer::makeInstance(d);
        EXPECT_EQ(i.shading[0], c.shadingOut) << c.name;
        EXPECT_EQ(i.lightVector[3], c.litOut) << c.name;
        EXPECT_EQ(i.flags[0], c.alphaTestOut) << c.name;
        EXPECT_EQ(i.flags[1], c.texturedOut) << c.name;
        EXPECT_EQ(i.flags[2], c.foggedOut) << c.name;
        EXPECT_EQ(i.origin, (std::array<float, 4>{1, 2, 3, 2})) << c.name;
        EXPECT_EQ(i.drawSkin, (std::array<float, 4>{30, 1.5f, 0, 0})) << c.name;
        EXPECT_EQ(i.shading[1], 0.25f) << c.name;
    }

    const struct
    {
        std::int32_t blend;
        bool depthWrite;
        bool effective;
    } depth[] = {{0, true, true},  {0, false, false}, {1, true, true},  {2, true, false},
                 {3, true, false}, {5, false, true},  {6, true, false}, {7, true, false}};
    for (const auto& c : depth)
    {
        EXPECT_EQ(ModelRenderer::effectiveDepthWrite(c.blend, c.depthWrite), c.effective) << c.blend;
    }
}

} // namespace
