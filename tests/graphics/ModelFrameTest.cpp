// A rendered frame under the offscreen driver: the demo box, textured, lit, posed with its lid open, fogged,
// with its planar shadow; checked at a few pixels and saved as a PNG for a look.
#include "graphics/BodyRenderer.hpp"
#include "graphics/GameImage.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitCreatures.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitProps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::array<float, 4> kClear{0.3f, 0.45f, 0.3f, 1.0f};
constexpr std::array<float, 4> kFog{0.6f, 0.6f, 0.75f, 0.0f};
constexpr float kFogStart = 100.0f;
constexpr float kFogEnd = 400.0f;

using Rgb = std::array<float, 3>; // 0..255

struct Pixel
{
    int x = 0;
    int y = 0;
    float depth = 0.0f; ///< view-space distance, as the fog sees it
};

Pixel project(const zq::test::FrameCamera& camera, zq::Vec3 p)
{
    const zq::test::Pixel pixel = camera.project(p);
    return {pixel.x, pixel.y, camera.depth(p)};
}

Rgb fogged(Rgb colour, float depth)
{
    const float f = std::clamp((kFogEnd - depth) / (kFogEnd - kFogStart), 0.0f, 1.0f);
    Rgb out{};
    for (std::size_t c = 0; c < 3; ++c)
    {
        out[c] = kFog[c] * 255.0f * (1.0f - f) + colour[c] * f;
    }
    return out;
}

class ModelFrameTest : public ::testing::Test
{
protected:
    zq::test::FrameKit kit{kWidth, kHeight};
};

// The demo box from the demo assets in a fresh Data folder, posed by action 1 at key 4: the lid stands fully open,
// so the front face runs from the bottom front edge up to (y 20, z 80). The kit must have started.
struct OpenBoxStage
{
    explicit OpenBoxStage(zq::test::FrameKit& kit)
        : library(openData(kit), kit.textures()), body(renderer, kit.textures())
    {
        box = library.load(zq::demodata::kDemoBoxModel, "Object1/");
        if (box != nullptr)
        {
            pose.resize(box->skeleton.boneCount());
            box->skeleton.evaluate(zq::ActionFrame{1, 4.0f, false}, zq::PoseOptions{}, pose);
        }
    }

    static const zq::DataFolder& openData(zq::test::FrameKit& kit)
    {
        zq::demodata::writeDemoAssets(kit.root);
        kit.openData(8);
        return kit.data();
    }

    zq::ModelLibrary library;
    zq::ModelRenderer renderer;
    zq::BodyRenderer body;
    const zq::Model* box = nullptr;
    std::vector<zq::Matrix3x4> pose;
};

TEST_F(ModelFrameTest, litTexturedAnimatedBoxWithFogAndShadow)
{
    ASSERT_TRUE(kit.start());
    OpenBoxStage stage(kit);
    const zq::Model* box = stage.box;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->emitters.empty()); // the demo box carries a spark emitter
    zq::ModelRenderer& renderer = stage.renderer;
    zq::BodyRenderer& body = stage.body;
    const std::vector<zq::Matrix3x4>& pose = stage.pose;

    zq::test::FrameCamera camera = kit.camera({-110, -160, 130}, {0, 0, 30}, 1.0f, 10.0f, 1000.0f);
    camera.view.fogColour = kFog;
    camera.view.fogStart = kFogStart;
    camera.view.fogEnd = kFogEnd;

    renderer.beginFrame();
    zq::ModelDraw instance;
    instance.model = box;
    instance.paletteBase = renderer.addBonePalette(pose);
    instance.lit = true;
    instance.lightVector = zq::normalize(zq::Vec3{0, -1, 1});
    body.draw(instance, zq::ModelDrawOptions{}, 0.0f);
    body.drawShadow(instance, -1, -1, 1.0f);
    renderer.upload();

    const std::filesystem::path png = kit.folder / "model-frame.png";
    const std::optional<zq::Image> capture = kit.worldFrame(kClear, camera, &renderer, {}, png);
    ASSERT_TRUE(capture.has_value());
    ASSERT_EQ(capture->width, kWidth);

    const auto at = [&](int x, int y)
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
        return Rgb{static_cast<float>(capture->pixels[i]), static_cast<float>(capture->pixels[i + 1]),
                   static_cast<float>(capture->pixels[i + 2])};
    };
    const auto expectNear = [&](const char* what, Pixel p, Rgb expected, float tolerance)
    {
        ASSERT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << what;
        const Rgb got = at(p.x, p.y);
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got[c], expected[c], tolerance)
                << what << " at " << p.x << "," << p.y << " channel " << c << " (see " << png << ")";
        }
    };
    const Rgb background{kClear[0] * 255.0f, kClear[1] * 255.0f, kClear[2] * 255.0f};

    expectNear("background", {2, 2, 0}, background, 2.0f);

    // Front face at u 0.375, v 0.375: the middle of a light square of the board, lit by the front normal.
    const zq::Vec3 onFront{-5, -5, 30};
    const float intensity = std::max(zq::dot(instance.lightVector, zq::Vec3{0, -1, 0}) * 0.8f + 0.4f, 0.2f);
    const Rgb light{190 * intensity, 140 * intensity, 80 * intensity};
    const Pixel front = project(camera, onFront);
    expectNear("lit, fogged front face", front, fogged(light, front.depth), 16.0f);

    // The open lid lifts the front face above where the closed box ends (its top back edge at y 20, z 40
    // lies lower on the screen): a light square at u 0.625, v 0.69 of the lifted face.
    const Pixel lifted = project(camera, {5, 7.6f, 55.2f});
    expectNear("posed lid", lifted, fogged(light, lifted.depth), 16.0f);

    // The shadow is sheared towards -x beside the box: black under fog.
    const Pixel shadow = project(camera, {-32, 0, 5});
    expectNear("planar shadow", shadow, fogged({0, 0, 0}, shadow.depth), 6.0f);
}

// The shader's variants, without the texture where a draw samples none, without the alpha test where a draw has
// none, with only the view's kind of fog, without the wave, the light or the other shading kinds' paths where a
// draw takes none and, for a mesh whose normals all ride their vertices' bones (the kit goblin's, not the box's), with
// one bone read a vertex, draw the picture of the one shader with all that picks the fog and the kind as it runs, to
// the byte: textured and lit, faded (blended and alpha-tested), chrome of each kind, flat, faded flat, waving, and
// the planar shadows of each, opaque and blended, under linear, exponential and no fog.
TEST_F(ModelFrameTest, shaderVariantsDrawThePictureOfTheFullShader)
{
    ASSERT_TRUE(kit.start());
    zq::demodata::writeDemoModel(kit.root / "Kit", "Goblin.bmd", zq::testkit::kitCreature({}));
    OpenBoxStage stage(kit);
    ASSERT_NE(stage.box, nullptr);
    kit.addFlatArt({{"Kit/KitCreature.jpg", 8, 0xff4080c0u}});
    const zq::Model* goblin = stage.library.load("Kit/Goblin.bmd", "Kit/");
    ASSERT_NE(goblin, nullptr);
    std::vector<zq::Matrix3x4> goblinPose(goblin->skeleton.boneCount());
    goblin->skeleton.evaluate(zq::ActionFrame{2, 2.5f}, zq::PoseOptions{}, goblinPose);
    zq::ModelRenderer& renderer = stage.renderer;
    zq::test::FrameCamera camera = kit.camera({0, -280, 170}, {0, 60, 30}, 1.0f, 10.0f, 2000.0f);

    struct Placed
    {
        float x;
        float y;
        std::int32_t flags;
        float alpha;
        float shadowAlpha;
        bool kitGoblin = false;
    };
    const Placed placed[] = {
        {-120, 0, zq::DrawTextured, 1.0f, 1.0f},
        {-40, 0, zq::DrawTextured, 0.5f, 0.4f},
        {40, 0, zq::DrawFlat, 1.0f, 0.7f},
        {120, 0, zq::DrawFlat, 0.3f, 1.0f},
        {-80, 120, zq::DrawChrome, 1.0f, 0.2f},
        {80, 120, zq::DrawTextured | zq::DrawAdditive, 1.0f, 0.5f},
        {-200, 120, zq::DrawShiny, 1.0f, 1.0f},
        {0, 120, zq::DrawChrome2 | zq::DrawWave, 0.6f, 1.0f},
        {200, 120, zq::DrawTextured | zq::DrawWave, 1.0f, 0.3f},
        {-160, 220, zq::DrawTextured, 1.0f, 1.0f, true},
        {-60, 220, zq::DrawTextured, 0.5f, 0.4f, true},
        {40, 220, zq::DrawFlat, 0.3f, 1.0f, true},
        {140, 220, zq::DrawChrome, 1.0f, 0.5f, true},
        {240, 220, zq::DrawTextured | zq::DrawWave, 1.0f, 1.0f, true},
    };
    renderer.beginFrame();
    for (const Placed& p : placed)
    {
        zq::ModelDraw instance;
        instance.model = p.kitGoblin ? goblin : stage.box;
        instance.paletteBase = renderer.addBonePalette(p.kitGoblin ? goblinPose : stage.pose);
        instance.position = {p.x, p.y, 0};
        instance.lit = true;
        instance.colour = {0.9f, 0.6f, 0.3f};
        instance.lightVector = zq::normalize(zq::Vec3{0.3f, -1, 1});
        zq::ModelDrawOptions options;
        options.flags = p.flags;
        options.alpha = p.alpha;
        stage.body.draw(instance, options, 1234.0f);
        stage.body.drawShadow(instance, -1, -1, p.shadowAlpha);
    }
    renderer.upload();
    // Each combination of texture, alpha test and shared bones, each shading path of the vertex stage, with and
    // without the wave, lit and unlit.
    std::set<std::int32_t> combinations;
    std::set<std::int32_t> shadings;
    std::set<bool> waves;
    std::set<bool> lit;
    for (const zq::ModelRenderer::Item& item : renderer.items())
    {
        const std::int32_t variant = zq::ModelRenderer::shaderVariant(item.draw);
        combinations.insert(variant % zq::ModelRenderer::kWaveVariant);
        shadings.insert(variant / zq::ModelRenderer::kShadingVariantStep);
        waves.insert((variant & zq::ModelRenderer::kWaveVariant) != 0);
        lit.insert((variant & zq::ModelRenderer::kLitVariant) != 0);
    }
    EXPECT_EQ(combinations.size(), 8u);
    EXPECT_EQ(shadings, (std::set<std::int32_t>{zq::ModelRenderer::kPlainShading, 2, 3, 4, 5}));
    EXPECT_EQ(waves.size(), 2u);
    EXPECT_EQ(lit.size(), 2u);

    struct Fog
    {
        const char* name;
        std::array<float, 4> colour; ///< with the density
        float end;
    };
    for (const Fog& fog : {Fog{"linear", kFog, 800.0f}, Fog{"exponential", {0.6f, 0.6f, 0.75f, 0.004f}, 0.0f},
                           Fog{"none", {0.6f, 0.6f, 0.75f, 0.0f}, 0.0f}})
    {
        SCOPED_TRACE(fog.name);
        camera.view.fogColour = fog.colour;
        camera.view.fogStart = kFogStart;
        camera.view.fogEnd = fog.end;
        std::array<std::optional<zq::Image>, 2> frames;
        for (const bool split : {true, false})
        {
            renderer.splitShaders = split;
            frames[split ? 0 : 1] =
                kit.worldFrame(kClear, camera, &renderer, {},
                               kit.folder / (std::string(fog.name) + (split ? "-variants.png" : "-full.png")));
            ASSERT_TRUE(frames[split ? 0 : 1].has_value());
        }
        ASSERT_EQ(frames[0]->pixels.size(), frames[1]->pixels.size());
        std::size_t differing = 0;
        std::size_t drawn = 0;
        const std::array<int, 3> background{static_cast<int>(kClear[0] * 255.0f + 0.5f),
                                            static_cast<int>(kClear[1] * 255.0f + 0.5f),
                                            static_cast<int>(kClear[2] * 255.0f + 0.5f)};
        for (std::size_t i = 0; i < frames[0]->pixels.size(); i += 3)
        {
            bool same = true;
            bool isBackground = true;
            for (std::size_t c = 0; c < 3; ++c)
            {
                same = same && frames[0]->pixels[i + c] == frames[1]->pixels[i + c];
                isBackground = isBackground && std::abs(frames[0]->pixels[i + c] - background[c]) <= 2;
            }
            differing += same ? 0 : 1;
            drawn += isBackground ? 0 : 1;
        }
        EXPECT_EQ(differing, 0u) << "see " << kit.folder;
        EXPECT_GT(drawn, static_cast<std::size_t>(kWidth * kHeight / 10));
    }
}

// A wall facing the camera at view depth 200 in flat red, under each fog rule: the centre pixel's colour.
TEST_F(ModelFrameTest, fogIsLinearExponentialOrNoneAndSkipsAdditiveBlends)
{
    ASSERT_TRUE(kit.start());
    kit.openData(1);
    const zq::Texture white = zq::solidTexture(255, 255, 255, 255);
    zq::BmdModel wall;
    zq::BmdMesh mesh;
    mesh.vertices = {{0, {-500, 200, -500}}, {0, {500, 200, -500}}, {0, {500, 200, 500}}, {0, {-500, 200, 500}}};
    mesh.normals = {{0, {0, -1, 0}, 0}};
    mesh.texCoords = {{0, 0}};
    // Both windings, so that face culling keeps one of them.
    const std::int16_t corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
    for (const auto& c : corners)
    {
        zq::BmdTriangle triangle;
        for (int i = 0; i < 3; ++i)
        {
            triangle.vertex[i] = c[i];
        }
        mesh.triangles.push_back(triangle);
    }
    wall.meshes.push_back(mesh);
    const zq::ModelMesh gpuMesh(wall);
    zq::ModelRenderer renderer;

    struct Case
    {
        const char* name;
        float density;
        float start;
        float end;
        std::int32_t blend;
        Rgb expected;
    };
    const float e = std::exp(-1.0f);
    const Case cases[] = {
        {"linear, halfway", 0.0f, 100.0f, 300.0f, 0, {127.5f, 0, 127.5f}},
        {"linear wins over a density", 0.5f, 100.0f, 300.0f, 0, {127.5f, 0, 127.5f}},
        {"exponential", 0.005f, 0.0f, 0.0f, 0, {255.0f * e, 0, 255.0f * (1.0f - e)}},
        {"none", 0.0f, 0.0f, 0.0f, 0, {255, 0, 0}},
        {"additive is never fogged", 0.0f, 100.0f, 300.0f, 2, {255, 0, 0}},
        {"inverse add is never fogged", 0.0f, 100.0f, 300.0f, 4, {0, 0, 0}}, // red x (1 - red); fogged gives 64, 0, 64
    };
    for (const Case& c : cases)
    {
        renderer.beginFrame();
        const zq::Matrix3x4 identity;
        zq::MeshDraw draw;
        draw.mesh = &gpuMesh;
        draw.paletteBase = renderer.addBonePalette(std::span(&identity, 1));
        draw.shading = static_cast<std::int32_t>(zq::ShadingKind::Flat);
        draw.blend = c.blend;
        draw.colour = {1, 0, 0, 1};
        renderer.submit(draw);
        renderer.upload();

        zq::RenderView view = kit.view({0, 0, 0}, {0, 1, 0}, 1.0f, 10.0f, 1000.0f);
        view.fogColour = {0, 0, 1, c.density};
        view.fogStart = c.start;
        view.fogEnd = c.end;
        const std::optional<zq::Image> capture =
            kit.capture(zq::test::kBlack, [&] { renderer.render(view, kit.samplers(), white, 0); });
        ASSERT_TRUE(capture.has_value()) << c.name;
        const std::size_t at = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 3;
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(capture->pixels[at + channel], c.expected[channel], 2.0f) << c.name << " channel " << channel;
        }
    }
}

} // namespace

// Where a posed draw may show, as the model renderer works it out from the mesh and the bone palette to let bodies
// go before the ground: every pixel the draw covers lies inside its screen box, for the box with its lid open
// (bones turned) moved, scaled, skin-scaled and seen from the side and from above; and the box is not the whole
// screen.
TEST_F(ModelFrameTest, aDrawsScreenBoxHoldsEveryPixelItCovers)
{
    ASSERT_TRUE(kit.start());
    OpenBoxStage stage(kit);
    ASSERT_NE(stage.box, nullptr);
    zq::ModelRenderer& renderer = stage.renderer;
    struct Case
    {
        const char* name;
        zq::Vec3 eye;
        zq::Vec3 position;
        float scale;
        float skinScale;
    };
    for (const Case& c : {Case{"side", {-110, -160, 130}, {0, 0, 0}, 1.0f, 1.0f},
                          Case{"moved-scaled", {-110, -160, 130}, {30, -20, 10}, 0.6f, 1.3f},
                          Case{"above", {20, -40, 400}, {-20, 10, 0}, 1.4f, 0.8f}})
    {
        SCOPED_TRACE(c.name);
        const zq::test::FrameCamera camera = kit.camera(c.eye, {0, 0, 30}, 1.0f, 10.0f, 1000.0f);
        renderer.beginFrame();
        zq::ModelDraw instance;
        instance.model = stage.box;
        instance.paletteBase = renderer.addBonePalette(stage.pose);
        instance.position = c.position;
        instance.scale = c.scale;
        instance.skinScale = c.skinScale;
        stage.body.draw(instance, zq::ModelDrawOptions{}, 0.0f);
        zq::DepthTiles tiles;
        tiles.reset(kWidth, kHeight);
        renderer.limitDepthFirst(0, camera.view, tiles);
        renderer.upload();
        std::vector<zq::ScreenBox> boxes;
        for (const zq::ModelRenderer::Item& item : renderer.items())
        {
            boxes.push_back(renderer.drawBox(item.draw));
            ASSERT_FALSE(boxes.back().whole);
            EXPECT_LT((boxes.back().x1 - boxes.back().x0) * (boxes.back().y1 - boxes.back().y0), kWidth * kHeight / 2);
        }
        ASSERT_FALSE(boxes.empty());

        const std::optional<zq::Image> capture = kit.worldFrame(kClear, camera, &renderer, {});
        ASSERT_TRUE(capture.has_value());
        std::size_t covered = 0;
        std::size_t outside = 0;
        for (int row = 0; row < kHeight; ++row)
        {
            for (int column = 0; column < kWidth; ++column)
            {
                const std::size_t at = (static_cast<std::size_t>(row) * kWidth + static_cast<std::size_t>(column)) * 3;
                bool background = true;
                for (std::size_t ch = 0; ch < 3; ++ch)
                {
                    background = background &&
                                 std::abs(capture->pixels[at + ch] - static_cast<int>(kClear[ch] * 255.0f + 0.5f)) <= 2;
                }
                if (background)
                {
                    continue;
                }
                ++covered;
                // The box counts pixels up from the bottom, the picture's rows down from the top.
                const float x = static_cast<float>(column) + 0.5f;
                const float y = static_cast<float>(kHeight - row) - 0.5f;
                outside += std::none_of(boxes.begin(), boxes.end(),
                                        [x, y](const zq::ScreenBox& b)
                                        { return b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1; })
                               ? 1
                               : 0;
            }
        }
        EXPECT_GT(covered, 500u);
        EXPECT_EQ(outside, 0u);
    }
}

// The model with a reversed copy of every face after its own.
zq::testkit::BmdSpec seenFromInsideToo(zq::testkit::BmdSpec spec)
{
    for (zq::testkit::BmdSpecMesh& mesh : spec.meshes)
    {
        const std::size_t faces = mesh.triangles.size();
        for (std::size_t f = 0; f < faces; ++f)
        {
            zq::testkit::BmdSpecTriangle reversed = mesh.triangles[f];
            const std::size_t n = static_cast<std::size_t>(reversed.corners);
            std::reverse(reversed.vertex.begin(), reversed.vertex.begin() + static_cast<std::ptrdiff_t>(n));
            std::reverse(reversed.normal.begin(), reversed.normal.begin() + static_cast<std::ptrdiff_t>(n));
            std::reverse(reversed.texCoord.begin(), reversed.texCoord.begin() + static_cast<std::ptrdiff_t>(n));
            mesh.triangles.push_back(reversed);
        }
    }
    return spec;
}

// The kit's creatures, props and the hero's armour store each face once, facing out, and creatures and solid props
// leave out the faces their boxes hide; drawn as the world draws monsters (shaded, the eyes glowing, with their
// shadows, a goblin also without the armour its type may leave out), in four actions, from above, from behind and
// low at the side, they make the picture of the same models with every face in both windings but for a few pixels:
// on a box's edge the reversed copy of the face turned away, shaded as that face, took a pixel from the face beside
// it, and a glowing eye seen edge-on added its light once per copy. A face stored the wrong way round or missing
// would cost many more.
TEST_F(ModelFrameTest, leanKitModelsDrawThePictureOfAllTheirFacesInBothWindingsButForAFewEdgePixels)
{
    ASSERT_TRUE(kit.start());
    zq::testkit::KitCreatureShape goblin;
    goblin.armour = true;
    zq::testkit::KitCreatureShape walker;
    walker.glowingEyes = true;
    // A spear's shaft standing in its collar with a turned tip, and a rail lying on a stock.
    const zq::testkit::KitPropBox weapon[] = {
        {{-2.4f, -90, -2.4f}, {2.4f, 30, 2.4f}, 0}, {{-3.8f, -94, -3.8f}, {3.8f, -88, 3.8f}, 1},
        {{-1.2f, -114, -5}, {1.2f, -90, 5}, 1},     {{-1, -124, -3.5f}, {1, -112, 3.5f}, 1, {0, 0.785f, 0}},
        {{-3, 30, -3.5f}, {3, 80, 3.5f}, 0},        {{-1, 40, 3.5f}, {1, 70, 5}, 3}};
    // A tree as the map's are built: a trunk under crowns that overlap it and each other, turned.
    const zq::testkit::KitPropBox tree[] = {{{-5, -5, 0}, {5, 5, 55}, 0},
                                            {{-28, -28, 40}, {28, 28, 60}, 1},
                                            {{-22, -22, 55}, {22, 22, 75}, 3, {0, 0, 0.45f}},
                                            {{-15, -15, 70}, {15, 15, 90}, 1, {0, 0, 0.9f}}};
    // The hero's body: its armour parts, scaled down to the creatures' size below.
    zq::testkit::BmdSpec hero = zq::testkit::kitPlayerPart(0, "KitProp.jpg");
    for (int part = 1; part < zq::testkit::kKitPlayerParts; ++part)
    {
        hero.meshes.push_back(zq::testkit::kitPlayerPart(part, "KitProp.jpg").meshes.at(0));
    }
    for (const bool all : {true, false})
    {
        const std::filesystem::path folder = kit.root / (all ? "All" : "Seen");
        std::filesystem::create_directories(folder);
        goblin.allFaces = all;
        walker.allFaces = all;
        zq::demodata::writeDemoModel(folder, "Goblin.bmd", zq::testkit::kitCreature(goblin));
        zq::demodata::writeDemoModel(folder, "Walker.bmd", zq::testkit::kitCreature(walker));
        zq::demodata::writeDemoModel(
            folder, "Weapon.bmd",
            all ? seenFromInsideToo(zq::testkit::kitProp(weapon, "KitProp.jpg"))
                : zq::testkit::kitProp(weapon, "KitProp.jpg", 1, 1, 1, {}, zq::testkit::KitPropFaces::Seen));
        zq::demodata::writeDemoModel(folder, "Tree.bmd",
                                     all ? seenFromInsideToo(zq::testkit::kitProp(tree, "KitProp.jpg"))
                                         : zq::testkit::kitProp(tree, "KitProp.jpg"));
        zq::demodata::writeDemoModel(folder, "Hero.bmd", all ? seenFromInsideToo(hero) : hero);
    }
    kit.openData(8);
    kit.addFlatArt({{"All/KitCreature.jpg", 8, 0xff4080c0u},
                    {"Seen/KitCreature.jpg", 8, 0xff4080c0u},
                    {"All/KitProp.jpg", 8, 0xff40a0e0u},
                    {"Seen/KitProp.jpg", 8, 0xff40a0e0u}});

    const auto frame = [&](const char* folder, const zq::test::FrameCamera& camera, const std::string& png)
    {
        zq::ModelLibrary library(kit.data(), kit.textures());
        zq::ModelRenderer renderer;
        zq::BodyRenderer body(renderer, kit.textures());
        renderer.beginFrame();
        std::vector<zq::Matrix3x4> pose;
        float x = -150;
        for (const zq::ActionFrame action :
             {zq::ActionFrame{0, 0}, zq::ActionFrame{2, 2.5f}, zq::ActionFrame{3, 3}, zq::ActionFrame{6, 7}})
        {
            struct Placed
            {
                const char* model;
                std::int32_t glowing; ///< the texture number drawn lit up, as a monster type's glow
                std::int32_t leftOut; ///< the mesh the type leaves out
                float scale = 1.0f;
            };
            float y = -90;
            for (const Placed& p :
                 {Placed{"Goblin.bmd", -1, -1}, Placed{"Goblin.bmd", -1, 0}, Placed{"Walker.bmd", 0, -1},
                  Placed{"Weapon.bmd", -1, -1}, Placed{"Tree.bmd", -1, -1}, Placed{"Hero.bmd", -1, -1, 0.4f}})
            {
                const zq::Model* model = library.load(std::string(folder) + p.model, folder);
                if (model == nullptr)
                {
                    ADD_FAILURE() << folder << p.model;
                    return std::optional<zq::Image>{};
                }
                pose.resize(model->skeleton.boneCount());
                model->skeleton.evaluate(action, zq::PoseOptions{}, pose);
                zq::ModelDraw instance;
                instance.model = model;
                instance.paletteBase = renderer.addBonePalette(pose);
                instance.position = {x, y, 0};
                instance.scale = p.scale;
                instance.lit = true;
                instance.lightVector = zq::normalize(zq::Vec3{0.3f, -1, 1});
                zq::ModelDrawOptions options;
                options.highlightMesh = p.glowing;
                options.excludedMesh = p.leftOut;
                body.draw(instance, options, 0.0f);
                body.drawShadow(instance, p.glowing, p.leftOut, 1.0f);
                y += 60;
            }
            x += 100;
        }
        renderer.upload();
        return kit.worldFrame(kClear, camera, &renderer, {}, kit.folder / png);
    };
    struct View
    {
        const char* name;
        zq::Vec3 eye;
    };
    for (const View& view :
         {View{"above", {-100, -380, 420}}, View{"behind", {160, 420, 160}}, View{"low-side", {-450, -60, 30}}})
    {
        const zq::test::FrameCamera camera = kit.camera(view.eye, {0, 0, 40}, 1.0f, 10.0f, 4000.0f);
        const std::optional<zq::Image> all = frame("All/", camera, std::string("kit-all-") + view.name + ".png");
        const std::optional<zq::Image> seen = frame("Seen/", camera, std::string("kit-seen-") + view.name + ".png");
        ASSERT_TRUE(all.has_value() && seen.has_value());
        std::size_t differing = 0;
        for (std::size_t i = 0; i + 3 <= all->pixels.size(); i += 3)
        {
            differing += std::equal(&all->pixels[i], &all->pixels[i] + 3, &seen->pixels[i]) ? 0 : 1;
        }
        EXPECT_LE(differing, 10u) << view.name << ", see " << kit.folder;
    }
}

// Planar shadows over their meshes' corners by position (one vertex per position and bone), and without the fog where
// they lie nearer than its start, draw the picture of the same shadows over the meshes' own vertices with the fog,
// to the byte: the demo monsters (whose boxes on different bones share positions in their bones' spaces), the held
// weapons and the posed box, opaque, blended and lifted, in four actions, some before the fog's start and some
// beyond it, and a row of one monster's shadows across the fog's start, from above, from behind and low at the side;
// with shadows that read more than positions (a textured one and a waving one) drawn over their own vertices and
// fogged either way.
TEST_F(ModelFrameTest, leanShadowsDrawThePictureOfTheirMeshesOwnVerticesUnderTheFog)
{
    ASSERT_TRUE(kit.start());
    zq::demodata::writeDemoMonsters(kit.root);
    zq::demodata::writeDemoBodies(kit.root);
    OpenBoxStage stage(kit);
    ASSERT_NE(stage.box, nullptr);
    std::vector<const zq::Model*> models{stage.box};
    for (const char* path : {"Monster/Monster01.bmd", "Monster/Monster02.bmd", "Monster/Monster08.bmd",
                             "Monster/Monster16.bmd", "Monster/Monster23.bmd", "Monster/Monster33.bmd",
                             "Monster/Monster36.bmd", "Player/Shadow01.bmd", "Item/Axe07.bmd"})
    {
        const std::string name(path);
        models.push_back(stage.library.load(name, name.substr(0, name.find('/') + 1)));
        ASSERT_NE(models.back(), nullptr) << path;
    }
    zq::ModelRenderer& renderer = stage.renderer;
    zq::BodyRenderer& body = stage.body;
    // A picture that differs across each face, so that a corner's texture coordinates show.
    const zq::Texture* board = stage.box->textures.at(0);
    ASSERT_NE(board, nullptr);

    std::vector<zq::Matrix3x4> pose;
    // Submits the frame: every model in each action at its own place, with the body and its shadow.
    const auto submit = [&](bool shadows, zq::Vec3 eye)
    {
        renderer.beginFrame();
        float x = -240;
        for (const zq::ActionFrame action :
             {zq::ActionFrame{0, 0}, zq::ActionFrame{1, 4}, zq::ActionFrame{2, 2.5f}, zq::ActionFrame{3, 3}})
        {
            float y = -200;
            for (std::size_t m = 0; m < models.size(); ++m)
            {
                const zq::Model& model = *models[m];
                pose.resize(model.skeleton.boneCount());
                model.skeleton.evaluate(action, zq::PoseOptions{}, pose);
                zq::ModelDraw instance;
                instance.model = &model;
                instance.paletteBase = renderer.addBonePalette(pose);
                instance.position = {x, y, 10.0f * static_cast<float>(m % 3)};
                instance.scale = m == 0 ? 1.0f : 0.8f;
                instance.lit = true;
                instance.lightVector = zq::normalize(zq::Vec3{0.3f, -1, 1});
                body.draw(instance, zq::ModelDrawOptions{}, 0.0f);
                y += 55;
                if (!shadows)
                {
                    continue;
                }
                const std::size_t kind = (m + static_cast<std::size_t>(x + 240) / 120) % 5;
                if (kind == 3)
                {
                    body.drawLiftedShadow(instance, pose, -20.0f);
                    continue;
                }
                body.drawShadow(instance, -1, kind == 4 ? 0 : -1, kind == 1 ? 0.4f : 1.0f);
                if (kind == 2)
                {
                    // Shadow draws that read texture coordinates or normals.
                    zq::MeshDraw draw;
                    draw.mesh = model.mesh.get();
                    draw.shading = static_cast<std::int32_t>(zq::ShadingKind::Shadow);
                    draw.paletteBase = instance.paletteBase;
                    draw.scale = instance.scale;
                    draw.position = {x + 20, y, 40};
                    draw.colour = {0.2f, 0.1f, 0.1f, 1.0f};
                    draw.texture = board;
                    renderer.submit(draw);
                    draw.texture = nullptr;
                    draw.waveAmplitude = 3.0f;
                    draw.wavePhase = 700.0f;
                    draw.position.y += 25;
                    renderer.submit(draw);
                }
            }
            x += 120;
        }
        if (shadows)
        {
            // A row of one monster's opaque shadows going away from the eye, from before the fog's start to beyond
            // it: runs of one mesh whose first instances are near and the later ones far.
            const zq::Model& model = *models[1];
            pose.resize(model.skeleton.boneCount());
            model.skeleton.evaluate(zq::ActionFrame{0, 0}, zq::PoseOptions{}, pose);
            const zq::Vec3 away = zq::normalize(zq::Vec3{-eye.x, -eye.y, 0.0f});
            for (int i = 0; i < 12; ++i)
            {
                zq::ModelDraw instance;
                instance.model = &model;
                instance.paletteBase = renderer.addBonePalette(pose);
                instance.position = zq::Vec3{eye.x, eye.y, 0.0f} + away * (150.0f + 130.0f * static_cast<float>(i));
                instance.scale = 0.8f;
                body.drawShadow(instance, -1, -1, 1.0f);
            }
        }
        renderer.upload();
    };

    struct View
    {
        const char* name;
        zq::Vec3 eye;
    };
    for (const View& view :
         {View{"above", {-100, -400, 380}}, View{"behind", {150, 560, 200}}, View{"low-side", {-520, 40, 40}}})
    {
        SCOPED_TRACE(view.name);
        zq::test::FrameCamera camera = kit.camera(view.eye, {0, 40, 20}, 1.0f, 10.0f, 4000.0f);
        camera.view.fogColour = kFog;
        camera.view.fogStart = 600.0f;
        camera.view.fogEnd = 1500.0f;
        std::array<std::optional<zq::Image>, 3> frames; // lean, by their own vertices with the fog, without shadows
        for (int i = 0; i < 3; ++i)
        {
            submit(i < 2, view.eye);
            renderer.cornersByPosition = i == 0;
            renderer.unfogNearShadows = i == 0;
            frames[static_cast<std::size_t>(i)] =
                kit.worldFrame(kClear, camera, &renderer, {},
                               kit.folder / (std::string("shadow-") + view.name + "-" + std::to_string(i) + ".png"));
            ASSERT_TRUE(frames[static_cast<std::size_t>(i)].has_value());
        }
        const auto differing = [](const zq::Image& a, const zq::Image& b)
        {
            std::size_t count = 0;
            for (std::size_t i = 0; i + 3 <= a.pixels.size(); i += 3)
            {
                count += std::equal(&a.pixels[i], &a.pixels[i] + 3, &b.pixels[i]) ? 0 : 1;
            }
            return count;
        };
        EXPECT_EQ(differing(*frames[0], *frames[1]), 0u) << "see " << kit.folder;
        EXPECT_GT(differing(*frames[1], *frames[2]), static_cast<std::size_t>(kWidth * kHeight / 100));
    }
}
