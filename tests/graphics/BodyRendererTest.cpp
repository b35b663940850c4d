// The body renderer's pass table: which draws one instance becomes, with which texture, shading, blend and
// colour, and how the carried colour state and the planar shadow behave.
#include "graphics/BodyRenderer.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/ModelTestModels.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

using zq::BodyRenderer;
using zq::MeshDraw;
using zq::ModelDraw;
using zq::ModelDrawOptions;

// Drives the body renderer with a made-up model whose meshes each stand for one drawing rule, and
// inspects the draws it queues in the model renderer instead of pixels. The fixture writes small
// effect textures to a scratch folder, then builds cache, renderer, model and body on top of them.
// A test calls draw, drawMesh or drawShadow and reads items(); beginFrame empties that queue
// between steps. It does not reset the colour, which lives on from call to call, so the steps of
// the colour test depend on their order.
zq::Texture plainTexture(bool alpha, const char* label)
{
    zq::Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = {255, 255, 255, static_cast<std::uint8_t>(alpha ? 128 : 255)};
    return zq::Texture(image, false, alpha, label);
}

// Sets the flags directly instead of deriving them from the name. An empty string also makes
// flagsValid false, as for a texture name without a valid suffix.
zq::BmdMesh flagged(const char* name, std::int16_t textureNumber, const char* flags, bool empty = false)
{
    zq::BmdMesh mesh = zq::testing::triangleMesh(name, empty);
    mesh.textureNumber = textureNumber;
    const std::string f = flags;
    mesh.flagsValid = !f.empty();
    mesh.flagR = f.find('R') != std::string::npos;
    mesh.flagH = f.find('H') != std::string::npos;
    mesh.flagS = f.find('S') != std::string::npos;
    mesh.flagN = f.find('N') != std::string::npos;
    return mesh;
}

// Meshes: 0 plain, 1 skin, 2 hidden, 3 R, 4 H, 5 N, 6 S with an alpha texture, 7 without triangles.
zq::BmdModel bodyModel()
{
    zq::BmdModel model = zq::testing::triangleModel(0);
    // The texture number of each mesh equals its index. The R mesh that highlights itself and the
    // shadow's skip by texture number rely on that.
    model.meshes = {flagged("body.jpg", 0, ""),    flagged("skin_01.jpg", 1, ""),   flagged("hid.jpg", 2, ""),
                    flagged("glow_R.jpg", 3, "R"), flagged("cape_H.jpg", 4, "H"),   flagged("gem_N.jpg", 5, "N"),
                    flagged("belt_S.jpg", 6, "S"), flagged("none.jpg", 7, "", true)};
    return model;
}

class BodyRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path root = zq::test::scratchFolder();
        std::filesystem::create_directories(root / "Effect");
        // The files lie on disk as .OZJ, while the cache is asked for them further down by .jpg
        // names.
        for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
        {
            const std::vector<std::uint8_t> rgb(4 * 4 * 3, 180);
            const std::vector<std::uint8_t> file = zq::testkit::ozjFromRgb(4, 4, rgb);
            std::ofstream(root / "Effect" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        data = std::make_unique<zq::DataFolder>(root);
        cache = std::make_unique<zq::TextureCache>(*data);
        renderer = std::make_unique<zq::ModelRenderer>();
        model = std::make_unique<zq::Model>("Body.bmd", bodyModel());
        model->textureKinds = {zq::MeshTextureKind::Normal, zq::MeshTextureKind::Skin,   zq::MeshTextureKind::Hidden,
                               zq::MeshTextureKind::Normal, zq::MeshTextureKind::Normal, zq::MeshTextureKind::Normal,
                               zq::MeshTextureKind::Normal, zq::MeshTextureKind::Normal};
        // One entry per mesh, in the same order as textureKinds. The skin mesh has no texture of
        // its own and takes instance.skinTexture; mesh 6 alone gets the texture with alpha, which
        // switches its textured pass to blending.
        model->textures = {&own, nullptr, nullptr, &own, &own, &own, &withAlpha, &own};
        body = std::make_unique<BodyRenderer>(*renderer, *cache);
        // Taken from the same cache that body was given, so the tests can tell which texture a
        // draw uses by comparing pointers.
        chrome1 = cache->get("Effect/Chrome01.jpg", true);
        chrome2 = cache->get("Effect/Chrome02.jpg", true);
        shiny = cache->get("Effect/Shiny01.jpg", true);
        instance.model = model.get();
        instance.colour = {0.5f, 0.6f, 0.8f};
        instance.skinTexture = &skin;
        instance.paletteBase = 9;
    }

    // Refers to the renderer's live queue, so a reference to one of its draws must not be used
    // after beginFrame or after further draws, which may move the elements.
    const std::vector<zq::ModelRenderer::Item>& items() const { return renderer->items(); }

    // Declared ahead of the textures and the renderers, so it is built before them and destroyed
    // after them.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::Texture own = plainTexture(false, "own");
    zq::Texture withAlpha = plainTexture(true, "alpha");
    zq::Texture skin = plainTexture(false, "skin");
    zq::Texture option = plainTexture(false, "option");
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::TextureCache> cache;
    std::unique_ptr<zq::ModelRenderer> renderer;
    std::unique_ptr<zq::Model> model;
    std::unique_ptr<BodyRenderer> body;
    const zq::Texture* chrome1 = nullptr;
    const zq::Texture* chrome2 = nullptr;
    const zq::Texture* shiny = nullptr;
    ModelDraw instance;
};

enum class Tex
{
    None,
    Own,
    Alpha,
    Skin,
    Chrome1,
    Chrome2,
    Shiny,
    Option,
};

TEST_F(BodyRendererTest, passTableOfOneMesh)
{
    struct Case
    {
        const char* name;
        std::int32_t mesh;
        // Bits as the table uses them: 0x1 flat, 0x2 textured, 0x4 chrome, 0x8 shiny, 0x10
        // multiply, 0x40 additive, 0x80 darken, 0x200 second chrome. They combine, so 0x42 is a
        // textured additive pass.
        std::int32_t flags;
        float alpha;
        bool drawn;
        std::int32_t shading = 0;
        std::int32_t blend = 0;
        bool alphaTest = false;
        Tex texture = Tex::None;
        std::int32_t sampler = 0;
    };
    // Rows with several bits fix which one wins. 0x6 is drawn as chrome, not textured; 0x94 holds
    // chrome, multiply and darken and ends in blend 3, darken; flat additive at alpha 0.5 falls
    // back to blend 1. The nextafter row takes the closest float below 0.99, so the limit itself
    // has to count as opaque. Alpha testing goes with blend 1 and no other.
    const Case cases[] = {
        {"textured", 0, 0x2, 1.0f, true, 0, 0, false, Tex::Own},
        {"textured at 0.995 is opaque", 0, 0x2, 0.995f, true, 0, 0, false, Tex::Own},
        {"textured at exactly 0.99 is opaque", 0, 0x2, 0.99f, true, 0, 0, false, Tex::Own},
        {"textured just below 0.99 blends", 0, 0x2, std::nextafter(0.99f, 0.0f), true, 0, 1, true, Tex::Own},
        {"textured at 0.98 blends with alpha test", 0, 0x2, 0.98f, true, 0, 1, true, Tex::Own},
        {"texture with alpha", 6, 0x2, 1.0f, true, 0, 1, true, Tex::Alpha},
        {"textured additive", 0, 0x42, 1.0f, true, 0, 2, false, Tex::Own},
        {"textured darken", 0, 0x82, 0.5f, true, 0, 3, false, Tex::Own},
        {"skin mesh takes the skin texture", 1, 0x2, 1.0f, true, 0, 0, false, Tex::Skin},
        {"flat", 0, 0x1, 1.0f, true, 1, 0, false, Tex::None},
        {"flat below 1", 0, 0x41, 0.5f, true, 1, 1, true, Tex::None},
        {"flat additive", 0, 0x41, 1.0f, true, 1, 2, false, Tex::None},
        {"chrome", 0, 0x6, 1.0f, true, 2, 0, false, Tex::Chrome1, 0},
        {"second chrome", 0, 0x200, 1.0f, true, 3, 0, false, Tex::Chrome2, 1},
        {"shiny", 0, 0x8, 1.0f, true, 4, 0, false, Tex::Shiny, 1},
        {"shiny multiplied", 0, 0x18, 1.0f, true, 4, 5, false, Tex::Shiny, 1},
        {"chrome darkened beats multiply", 0, 0x94, 1.0f, true, 2, 3, false, Tex::Chrome1, 0},
        {"chrome below 1", 0, 0x4, 0.5f, true, 2, 1, true, Tex::Chrome1, 0},
        {"chrome additive", 0, 0x44, 1.0f, true, 2, 2, false, Tex::Chrome1, 0},
        {"chrome skips N meshes", 5, 0x4, 1.0f, false},
        {"additive alone on an opaque texture", 0, 0x40, 1.0f, true, 1, 2, false, Tex::None},
        {"additive alone on a texture with alpha", 6, 0x40, 1.0f, false},
        {"no pass bit", 0, 0x0, 1.0f, false},
        {"hidden mesh, even flat", 2, 0x1, 1.0f, false},
        {"mesh without triangles", 7, 0x2, 1.0f, false},
        {"mesh out of range", 8, 0x2, 1.0f, false},
    };
    const auto expected = [this](Tex t) -> const zq::Texture*
    {
        switch (t)
        {
        case Tex::Own:
            return &own;
        case Tex::Alpha:
            return &withAlpha;
        case Tex::Skin:
            return &skin;
        case Tex::Chrome1:
            return chrome1;
        case Tex::Chrome2:
            return chrome2;
        case Tex::Shiny:
            return shiny;
        case Tex::Option:
            return &option;
        default:
            return nullptr;
        }
    };
    for (const Case& c : cases)
    {
        // Empties the queue so that the count belongs to this row alone. The instance is shared by
        // the rows, and its colour is left unchecked here.
        renderer->beginFrame();
        ModelDrawOptions options;
        options.flags = c.flags;
        options.alpha = c.alpha;
        body->drawMesh(instance, c.mesh, options, 0.0f);
        ASSERT_EQ(items().size(), c.drawn ? 1u : 0u) << c.name;
        if (!c.drawn)
        {
            continue;
        }
        const MeshDraw& d = items()[0].draw;
        EXPECT_EQ(d.meshIndex, c.mesh) << c.name;
        EXPECT_EQ(d.shading, c.shading) << c.name;
        EXPECT_EQ(d.blend, c.blend) << c.name;
        EXPECT_EQ(d.alphaTest, c.alphaTest) << c.name;
        EXPECT_EQ(d.texture, expected(c.texture)) << c.name;
        EXPECT_EQ(d.samplerKind, c.sampler) << c.name;
        EXPECT_TRUE(d.depthWrite) << c.name;
        EXPECT_EQ(d.paletteBase, 9) << c.name;
    }

    renderer->beginFrame();
    instance.hideSkin = true;
    body->drawMesh(instance, 1, ModelDrawOptions{0x1}, 0.0f);
    EXPECT_TRUE(items().empty());
    ModelDrawOptions replaced;
    replaced.texture = &option;
    // No beginFrame is needed before this call, because the hidden skin mesh queued nothing. The
    // default flags must contain a pass bit, or no draw would appear.
    body->drawMesh(instance, 0, replaced, 0.0f);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].draw.texture, &option);
}

TEST_F(BodyRendererTest, chromeMovesWithTimeAndRepeats)
{
    // Returns the chrome values as a copy, since the next call empties the queue they are read
    // from.
    const auto chromeAt = [this](std::int32_t flags, float time)
    {
        renderer->beginFrame();
        body->drawMesh(instance, 0, ModelDrawOptions{flags}, time);
        return items().at(0).draw.chrome;
    };
    // The expected values follow from dropping the fraction and taking the rest modulo 10000:
    // 12345.7 gives 2345, then 0.2345 and twice that, 0.469. Hence 22345.0 has to match exactly,
    // although its fraction differs.
    const std::array<float, 3> first = chromeAt(0x4, 12345.7f);
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    EXPECT_FLOAT_EQ(first[1], 0.2345f);
    EXPECT_FLOAT_EQ(first[2], 0.469f);
    EXPECT_EQ(chromeAt(0x4, 22345.0f), first);
    // Times 5100 and 10100 both leave 100 modulo 5000, so the second chrome has to give identical
    // values for them, half the distance after which the first one is shown to repeat.
    const std::array<float, 3> second = chromeAt(0x200, 5100.0f);
    EXPECT_FLOAT_EQ(second[0], 0.8f);
    EXPECT_FLOAT_EQ(second[1], -0.752f);
    EXPECT_FLOAT_EQ(second[2], -1.128f);
    EXPECT_EQ(chromeAt(0x200, 10100.0f), second);
    EXPECT_EQ(chromeAt(0x8, 777.0f), (std::array<float, 3>{0.5f, 0.2f, 0.0f}));

    renderer->beginFrame();
    body->drawMesh(instance, 0, ModelDrawOptions{0x402}, 300.0f);
    EXPECT_EQ(items().at(0).draw.wavePhase, 300.0f);
    EXPECT_EQ(items().at(0).draw.waveAmplitude, 28.0f);
}

TEST_F(BodyRendererTest, drawSkipsFlaggedMeshesAndHighlightsWithItsColour)
{
    ModelDrawOptions options;
    options.flags = 0x2;
    // -2 highlights each mesh that is drawn instead of a single one. The colour is the instance's
    // times the brightness, 0.6 x 2 = 1.2, not clamped to 1, and its alpha is 1 despite
    // options.alpha.
    options.highlightMesh = -2;
    options.highlightBrightness = 2.0f;
    options.alpha = 0.5f;
    options.excludedMesh = 6;
    body->draw(instance, options, 0.0f);
    // Hidden (2), H (4), excluded (6) and empty (7) meshes are left out.
    ASSERT_EQ(items().size(), 4u);
    const std::int32_t meshes[] = {0, 1, 3, 5};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const MeshDraw& d = items()[i].draw;
        EXPECT_EQ(d.meshIndex, meshes[i]);
        EXPECT_EQ(d.blend, 2);
        EXPECT_FALSE(d.lit);
        EXPECT_EQ(d.colour, (std::array<float, 4>{1.0f, 1.2f, 1.6f, 1.0f}));
    }
    EXPECT_EQ(items()[1].draw.texture, &skin);

    // An R mesh highlights itself when its texture number equals its index, and takes the uv scroll.
    renderer->beginFrame();
    options = {};
    options.uvScroll = {0.25f, 0.5f};
    body->draw(instance, options, 0.0f);
    // Nothing is excluded this time, so the queue holds meshes 0, 1, 3, 5 and 6: position 2 is the
    // R mesh and position 4 the S mesh.
    const MeshDraw& glow = items().at(2).draw;
    EXPECT_EQ(glow.meshIndex, 3);
    EXPECT_EQ(glow.blend, 2);
    EXPECT_EQ(glow.uvOffset, (std::array<float, 2>{0.25f, 0.5f}));
    EXPECT_EQ(items().at(4).draw.meshIndex, 6); // S mesh
    EXPECT_EQ(items().at(4).draw.uvOffset, (std::array<float, 2>{0.25f, 0.5f}));
    EXPECT_EQ(items().at(0).draw.uvOffset, (std::array<float, 2>{0.0f, 0.0f}));
}

TEST_F(BodyRendererTest, colourStateCarriesFromMeshToMeshAndCallToCall)
{
    // Unlit draw: meshes after a highlighted one take the highlight colour at alpha 1.
    ModelDrawOptions options;
    options.highlightMesh = 0;
    options.highlightBrightness = 2.0f;
    options.alpha = 0.5f;
    body->draw(instance, options, 0.0f);
    ASSERT_GE(items().size(), 3u);
    EXPECT_EQ(items()[0].draw.colour, (std::array<float, 4>{1.0f, 1.2f, 1.6f, 1.0f}));
    EXPECT_EQ(items()[0].draw.blend, 2);
    // Two sources meet in this draw: the colour and its alpha of 1 are carried over from mesh 0,
    // while blend 1 is chosen from options.alpha, 0.5.
    EXPECT_EQ(items()[1].draw.colour, (std::array<float, 4>{1.0f, 1.2f, 1.6f, 1.0f}));
    EXPECT_EQ(items()[1].draw.blend, 1); // textured below alpha 1

    // Lit draw: its own colour with the pass alpha, lit; the special mesh is unlit in the draw's colour.
    renderer->beginFrame();
    instance.lit = true;
    instance.specialMesh = 5;
    instance.lightVector = {0, 0, 1};
    options = {};
    options.alpha = 0.5f;
    options.uvScroll = {0.5f, 0.0f};
    body->draw(instance, options, 0.0f);
    const MeshDraw& plain = items().at(0).draw;
    EXPECT_TRUE(plain.lit);
    EXPECT_EQ(plain.colour, (std::array<float, 4>{0.5f, 0.6f, 0.8f, 0.5f}));
    EXPECT_EQ(plain.lightVector, (zq::Vec3{0, 0, 1}));
    // Position 3 is mesh 5, as the hidden mesh 2 and the H mesh 4 are skipped.
    const MeshDraw& special = items().at(3).draw;
    EXPECT_EQ(special.meshIndex, 5);
    EXPECT_FALSE(special.lit);
    // The highlight pass of the R mesh before it left the carried alpha at 1.
    EXPECT_EQ(special.colour, (std::array<float, 4>{0.5f, 0.6f, 0.8f, 1.0f}));
    EXPECT_EQ(special.uvOffset, (std::array<float, 2>{0.5f, 0.0f}));

    // Additive chrome below alpha 1 scales the caller's colour; the next call sees the scaled colour.
    renderer->beginFrame();
    instance.lit = false;
    instance.specialMesh = -1;
    options = {};
    options.flags = 0x44;
    options.alpha = 0.5f;
    // Writes the result back into instance.colour: 0.5 x 0.5 = 0.25 here and 0.125 after the
    // second call. Whoever draws the same instance repeatedly has to restore the colour, or it
    // darkens with each such pass.
    body->drawMesh(instance, 0, options, 0.0f);
    EXPECT_EQ(instance.colour, (std::array<float, 3>{0.25f, 0.3f, 0.4f}));
    body->drawMesh(instance, 0, options, 0.0f);
    EXPECT_EQ(instance.colour, (std::array<float, 3>{0.125f, 0.15f, 0.2f}));
    EXPECT_EQ(items().at(1).draw.colour, (std::array<float, 4>{0.125f, 0.15f, 0.2f, 0.5f}));

    // A lit draw's additive glow pass takes what an earlier call left.
    renderer->beginFrame();
    instance.lit = true;
    // Relies on the block before it: the options set no alpha, yet 0.5 is expected, left over from
    // the last chrome pass. The glow stays unlit even though the instance is lit.
    body->drawMesh(instance, 0, ModelDrawOptions{0x40}, 0.0f);
    EXPECT_EQ(items().at(0).draw.colour, (std::array<float, 4>{0.125f, 0.15f, 0.2f, 0.5f}));
    EXPECT_FALSE(items().at(0).draw.lit);
}

TEST_F(BodyRendererTest, shadowCoversEveryMeshWithTrianglesButTheSkippedOnes)
{
    instance.position = {100, 200, 0};
    instance.scale = 1.5f;
    body->drawShadow(instance, 3, 0, 1.0f);
    // Mesh 0 skipped by index, 3 by texture number, 7 has no triangles; hidden and H meshes cast shadows.
    std::vector<std::int32_t> meshes;
    for (const auto& item : items())
    {
        const MeshDraw& d = item.draw;
        meshes.push_back(d.meshIndex);
        EXPECT_EQ(d.shading, 5);
        EXPECT_EQ(d.blend, 0);
        // Unlike the passes in the table above, a shadow must leave the depth buffer unwritten.
        EXPECT_FALSE(d.depthWrite);
        EXPECT_FALSE(d.lit);
        EXPECT_EQ(d.texture, nullptr);
        EXPECT_EQ(d.colour, (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(d.position, (zq::Vec3{100, 200, 0}));
        EXPECT_EQ(d.scale, 1.5f);
    }
    EXPECT_EQ(meshes, (std::vector<std::int32_t>{1, 2, 4, 5, 6}));
    renderer->beginFrame();
    // -1 for both skips nothing, so seven of the eight meshes remain, without the one that has no
    // triangles. Alpha 0.4 also moves the shadow from blend 0 to blend 1.
    body->drawShadow(instance, -1, -1, 0.4f);
    EXPECT_EQ(items().size(), 7u);
    EXPECT_EQ(items()[0].draw.blend, 1);
    EXPECT_EQ(items()[0].draw.colour[3], 0.4f);
}

} // namespace
