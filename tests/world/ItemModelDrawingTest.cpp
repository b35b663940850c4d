// Item model drawing on the recording backend: the mesh draws each item becomes, read from the model
// renderer (mesh, shading, blend, colour, texture, uv offset).
#include "world/ItemModelDrawing.hpp"

#include "data/ClientInfo.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using zq::ModelDrawOptions;
using zq::Vec3;

// Compared with the shading numbers recorded by the renderer, so they must stay equal to the
// renderer's own values.
constexpr int kPlain = 0; // shading kinds
constexpr int kChrome = 2;
constexpr int kChrome2 = 3;
constexpr int kShiny = 4;

// The fields of one recorded mesh draw that the tests compare. The order matters: draw() fills it
// by position.
struct Pass
{
    int mesh = 0;
    int shading = 0;
    int blend = 0;
    std::array<float, 4> colour{};
    const zq::Texture* texture = nullptr;
    std::array<float, 2> uv{};
};

// Serves as failure text and also as a quick equality test between two draws. Texture and uv
// offset are left out, so equal strings say nothing about those two, and colours are compared to
// the six decimals of std::to_string.
std::string describe(const std::vector<Pass>& passes)
{
    std::string out;
    for (const Pass& p : passes)
    {
        out += "[mesh " + std::to_string(p.mesh) + " shading " + std::to_string(p.shading) + " blend " +
               std::to_string(p.blend) + " colour " + std::to_string(p.colour[0]) + "," + std::to_string(p.colour[1]) +
               "," + std::to_string(p.colour[2]) + "," + std::to_string(p.colour[3]) + "] ";
    }
    return out;
}

// Alpha is passed separately because most passes expect 1 while some of item 208's are
// translucent.
void expectColour(const Pass& p, Vec3 rgb, float alpha, const std::string& what)
{
    EXPECT_NEAR(p.colour[0], rgb.x, 1e-5f) << what;
    EXPECT_NEAR(p.colour[1], rgb.y, 1e-5f) << what;
    EXPECT_NEAR(p.colour[2], rgb.z, 1e-5f) << what;
    EXPECT_NEAR(p.colour[3], alpha, 1e-5f) << what;
}

class ItemModelDrawingTest : public ::testing::Test
{
protected:
    // Runs one item through drawItemModel and returns its mesh draws in the order they were
    // recorded. The item's base colour and the layer texture come from the fixture, so tests
    // compare against those members.
    std::vector<Pass> draw(const zq::Model* model, zq::ItemRef item, float timeMs = 1000.0f,
                           const ModelDrawOptions& options = ModelDrawOptions{}, const zq::ClientInfo* info = nullptr)
    {
        // Starting a new frame leaves only the draws of this call in items(), so the pass counts
        // hold even when one test draws many times.
        g.renderer->beginFrame();
        zq::ModelDraw instance;
        instance.model = model;
        zq::drawItemModel(*g.body, instance, options, item, colour, timeMs, info, &layer);
        std::vector<Pass> out;
        for (const zq::ModelRenderer::Item& i : g.renderer->items())
        {
            out.push_back(
                {i.draw.meshIndex, i.draw.shading, i.draw.blend, i.draw.colour, i.draw.texture, i.draw.uvOffset});
        }
        return out;
    }

    // Keeps the drawing order and repeats, so a mesh drawn twice by the same kind of pass appears
    // twice in the result.
    static std::vector<int> meshesOf(const std::vector<Pass>& passes, int shading, int blend)
    {
        std::vector<int> meshes;
        for (const Pass& p : passes)
        {
            if (p.shading == shading && p.blend == blend)
            {
                meshes.push_back(p.mesh);
            }
        }
        return meshes;
    }

    // Must come before the models, whose initialisers call g.model() and take the address of own.
    zq::test::DummyGraphics g;
    zq::Texture own = zq::test::plainTexture("own");
    zq::Texture layer = zq::test::plainTexture("layer");
    // With one mesh, each pass over the whole model becomes one entry, which makes passes easy to
    // count. The four-mesh model shows which meshes a pass leaves out.
    std::unique_ptr<zq::Model> single = g.model(1, &own);
    std::unique_ptr<zq::Model> four = g.model(4, &own);
    // Three different channels, so a swapped or unscaled channel shows up in the colour checks.
    Vec3 colour{0.5f, 0.6f, 0.8f};
};

TEST_F(ItemModelDrawingTest, swordTiersByLevel)
{
    const float t = 1000.0f;
    // At 1000 ms this is sin(4) x 0.15 + 0.6, about 0.486. Levels 3 and 5 scale the base colour by
    // it, so red at level 3 is about 0.243.
    const float f = std::sin(t * 0.004f) * 0.15f + 0.6f;
    const Vec3 c = colour;
    const Vec3 orange{1.0f, 0.5f, 0.0f}; // the level colour of swords at strength 1
    struct Expected
    {
        int shading;
        int blend;
        Vec3 colour;
        // Null leaves the texture unchecked for that pass.
        const zq::Texture* texture;
    };
    struct Case
    {
        int level;
        std::vector<Expected> passes;
    };
    // One level per tier. From 7 on the base no longer pulses but is dimmed to 0.8 or 0.9, and
    // layers are added on top. Level 11 is not level 10 plus one pass: its chrome layer moves to
    // the end, so the order is part of the check.
    const Case cases[] = {
        {0, {{kPlain, 0, c, &own}}},
        {3, {{kPlain, 0, {f * c.x, 0.6f * f * c.y, 0.6f * f * c.z}, &own}}},
        {5, {{kPlain, 0, {0.5f * f * c.x, 0.7f * f * c.y, f * c.z}, &own}}},
        {7, {{kPlain, 0, c * 0.8f, &own}, {kChrome, 2, orange, g.chrome()}}},
        {10, {{kPlain, 0, c * 0.9f, &own}, {kChrome, 2, orange, g.chrome()}, {kShiny, 2, orange, nullptr}}},
        {11,
         {{kPlain, 0, c * 0.9f, &own},
          {kChrome2, 2, c * 0.9f, nullptr},
          {kShiny, 2, orange, nullptr},
          {kChrome, 2, orange, g.chrome()}}},
    };
    for (const Case& k : cases)
    {
        const std::vector<Pass> passes = draw(single.get(), {0, k.level, 0}, t);
        // Fatal, because the loop indexes both lists by the same i.
        ASSERT_EQ(passes.size(), k.passes.size()) << "level " << k.level << ": " << describe(passes);
        for (std::size_t i = 0; i < passes.size(); ++i)
        {
            const std::string what = "level " + std::to_string(k.level) + " pass " + std::to_string(i);
            EXPECT_EQ(passes[i].shading, k.passes[i].shading) << what;
            EXPECT_EQ(passes[i].blend, k.passes[i].blend) << what;
            expectColour(passes[i], k.passes[i].colour, 1.0f, what);
            if (k.passes[i].texture != nullptr)
            {
                EXPECT_EQ(passes[i].texture, k.passes[i].texture) << what;
            }
        }
    }
}

TEST_F(ItemModelDrawingTest, gradesAboveElevenDrawAsEleven)
{
    // The item above grade eleven and the same type at exactly eleven. For 1010, level 14 gives 14
    // x 2 - 15 = 13 and level 13 gives 11.
    struct Case
    {
        zq::ItemRef high;
        zq::ItemRef eleven;
    };
    const Case cases[] = {
        {{135, 6, 0}, {135, 5, 0}}, // arrows: grade 13 and 11
        {{1010, 14, 0}, {1010, 13, 0}},
        {{466, 7, 0}, {466, 5, 0}}, // grade 14 and 10: the 576 layer marks grade 11
        {{5, 13, 0}, {5, 11, 0}},
    };
    for (const Case& k : cases)
    {
        const std::vector<Pass> high = draw(four.get(), k.high);
        EXPECT_EQ(meshesOf(high, kChrome2, 2).empty(), false) << k.high.type << ": " << describe(high);
        EXPECT_EQ(meshesOf(high, kShiny, 2).empty(), false) << k.high.type;
        // Item 466 doubles its level, so its grade is even and can never be 11. There is nothing
        // to compare with, and the layers checked above have to be enough.
        if (k.high.type != 466)
        {
            const std::vector<Pass> eleven = draw(four.get(), k.eleven);
            EXPECT_EQ(describe(high), describe(eleven)) << k.high.type;
        }
    }
}

TEST_F(ItemModelDrawingTest, levelLayersLeaveOutTheirHiddenMesh)
{
    struct Case
    {
        int type;
        int level;
        int passHidden; // from the item's glow record
        std::vector<int> secondChrome;
        std::vector<int> layers; // each of the 72 and 68 passes
    };
    // Two sources can hide a mesh. The item's own hidden mesh, such as 1 for item 10, is missing
    // from every level layer. The mesh excluded by the caller, such as 2 for item 71, is missing
    // from the chrome and shiny layers, but the second chrome layer still draws it.
    const Case cases[] = {
        {0, 11, -1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {10, 11, -1, {0, 2, 3}, {0, 2, 3}},
        {166, 11, -1, {0, 1, 3}, {0, 1, 3}},
        {165, 11, -1, {0, 2, 3}, {0, 2, 3}},
        {71, 11, 2, {0, 1, 2, 3}, {0, 1, 3}},
        {31, 11, 2, {0, 1, 2, 3}, {0, 1, 3}},
        {106, 11, 1, {0, 1, 2, 3}, {0, 2, 3}},
        {208, 11, 2, {0, 1, 2, 3}, {0, 1, 3}},
        {10, 7, -1, {}, {0, 2, 3}}, // grade 7: one 68 pass with the same rule
    };
    for (const Case& k : cases)
    {
        ModelDrawOptions pass;
        pass.excludedMesh = k.passHidden;
        const std::vector<Pass> passes = draw(four.get(), {k.type, k.level, 0}, 1000.0f, pass);
        EXPECT_EQ(meshesOf(passes, kChrome2, 2), k.secondChrome) << k.type << ": " << describe(passes);
        EXPECT_EQ(meshesOf(passes, kChrome, 2), k.layers) << k.type << ": " << describe(passes);
        // Grade 7 has no shiny layer, so the list would be empty there and could not match.
        if (k.level == 11)
        {
            EXPECT_EQ(meshesOf(passes, kShiny, 2), k.layers) << k.type;
        }
    }
}

TEST_F(ItemModelDrawingTest, excellentLayerPulsesExceptOnWings)
{
    zq::ClientInfo info;
    info.customWings.push_back({20, 0, 0, 0, 0, 0});
    const float t = 500.0f;
    // At 500 ms k is (sin(1) + 1) / 2, about 0.92, so the layer is about (0.92, 0.28, 0.08). As k
    // falls, red and green fade while blue rises.
    const float k = (std::sin(t * 0.002f) + 1.0f) * 0.5f;

    // Both options are set to prove that the excellent layer ignores them: it draws mesh 1 again
    // and keeps alpha 1.
    ModelDrawOptions pass;
    pass.excludedMesh = 1;
    pass.alpha = 0.5f;
    const std::vector<Pass> sword = draw(four.get(), {0, 0, 0x21}, t, pass);
    // Base without mesh 1, then the layer over every mesh at full alpha.
    ASSERT_EQ(sword.size(), 7u) << describe(sword);
    for (std::size_t i = 3; i < 7; ++i)
    {
        EXPECT_EQ(sword[i].mesh, static_cast<int>(i - 3));
        EXPECT_EQ(sword[i].shading, kPlain);
        EXPECT_EQ(sword[i].blend, 2);
        expectColour(sword[i], {k, 0.3f * k, 1.0f - k}, 1.0f, "excellent layer");
    }
    // At level 0 the base colour does not depend on time, so the difference must come from the
    // excellent layer: k is 0.5 at time 0.
    EXPECT_NE(describe(draw(single.get(), {0, 0, 1}, 0.0f)), describe(draw(single.get(), {0, 0, 1}, 500.0f)));

    struct Case
    {
        int type;
        int excellent;
        std::size_t passes;
    };
    // One pass means the base alone, two mean base plus layer. Value 64 is the first bit above the
    // six that count, while 63 sets all six and still gives wing 384 no layer.
    const Case cases[] = {
        {0, 64, 1},                                // only the low six bits count
        {384, 63, 1},    {387, 1, 1}, {390, 1, 2}, // wings: 390 draws its own two passes
        {20, 1, 1},                                // a custom wing
        {19 + 32, 1, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(draw(single.get(), {c.type, 0, c.excellent}, t, ModelDrawOptions{}, &info).size(), c.passes)
            << c.type;
    }
}

TEST_F(ItemModelDrawingTest, extraPassesOfItem105Item390AndArmour)
{
    std::vector<Pass> passes = draw(single.get(), {105, 0, 0});
    ASSERT_EQ(passes.size(), 2u) << describe(passes);
    // The chrome texture is drawn with plain shading and a fixed colour, and it comes before the
    // base, not on top of it.
    EXPECT_EQ(passes[0].texture, g.chrome());
    EXPECT_EQ(passes[0].shading, kPlain);
    expectColour(passes[0], {0.5f, 0.5f, 1.5f}, 1.0f, "105 first pass");
    EXPECT_EQ(passes[1].texture, &own);
    expectColour(passes[1], colour, 1.0f, "105 base");

    passes = draw(single.get(), {390, 0, 0});
    ASSERT_EQ(passes.size(), 2u) << describe(passes);
    EXPECT_EQ(passes[0].texture, &layer);
    EXPECT_EQ(passes[0].shading, kChrome);
    EXPECT_EQ(passes[0].blend, 2);
    expectColour(passes[0], {0.8f, 0.6f, 1.0f}, 1.0f, "390 layer");
    EXPECT_EQ(passes[1].texture, &own);
    // The base is drawn in white here, not in the item's colour as for 105 above.
    expectColour(passes[1], {1, 1, 1}, 1.0f, "390 base");

    // Both are armour types with different layer tints. The layer looks like that of 390 but uses
    // blend 0, and the base is again white.
    for (const auto& [type, tint] : {std::pair{256 + 15, Vec3{1, 1, 1}}, std::pair{352 + 20, Vec3{0.85f, 0.85f, 1.2f}}})
    {
        passes = draw(single.get(), {type, 0, 0});
        ASSERT_EQ(passes.size(), 2u) << type;
        EXPECT_EQ(passes[0].texture, &layer) << type;
        EXPECT_EQ(passes[0].shading, kChrome) << type;
        EXPECT_EQ(passes[0].blend, 0) << type;
        expectColour(passes[0], tint, 1.0f, "armour layer");
        EXPECT_EQ(passes[1].texture, &own) << type;
        expectColour(passes[1], {1, 1, 1}, 1.0f, "armour base");
    }
    // Index 15 again, as in the first armour case, but in another item group, so the rule depends
    // on the group and not only on the index.
    EXPECT_EQ(draw(single.get(), {224 + 15, 0, 0}).size(), 1u) << "helms are not armour";

    // Level 9 would give an ordinary item a dimmed base and a chrome layer; here the base colour
    // stays unscaled.
    passes = draw(single.get(), {463, 9, 0});
    ASSERT_EQ(passes.size(), 1u) << "item 463 has no level layers";
    expectColour(passes[0], colour, 1.0f, "463");
}

TEST_F(ItemModelDrawingTest, specialItemsDrawMeshByMesh)
{
    const float t = 1234.0f;
    // A colour state left by an earlier draw must not leak into the special passes.
    g.body->setCurrentColour({0, 0, 0}, 0.25f);
    std::vector<Pass> passes = draw(four.get(), {208, 0, 0}, t);
    ASSERT_EQ(passes.size(), 5u) << describe(passes);
    // Mesh 3 is drawn twice, first half transparent and again at the end with the hashed offset,
    // so neither the order nor the count follows the mesh numbers.
    const int meshes[] = {1, 3, 0, 2, 3};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(passes[i].mesh, meshes[i]) << i;
        EXPECT_EQ(passes[i].texture, &own) << i;
    }
    expectColour(passes[0], {1, 1, 1}, 0.8f, "208 mesh 1");
    EXPECT_EQ(passes[0].blend, 1);
    expectColour(passes[1], {1, 1, 1}, 0.5f, "208 mesh 3");
    expectColour(passes[2], {1, 1, 1}, 1.0f, "208 mesh 0");
    EXPECT_EQ(passes[3].blend, 2) << "mesh 2 is its own glow mesh";
    // The offset scrolls with time and wraps at 1: 1234 x 0.0005 = 0.617.
    EXPECT_NEAR(passes[3].uv[0], std::fmod(t * 0.0005f, 1.0f), 1e-6f);
    for (const float offset : passes[4].uv)
    {
        EXPECT_NEAR(offset * 10.0f, std::round(offset * 10.0f), 1e-4f) << "hashed tenths";
    }
    // Entry 4 is the last pass, the one with the hashed offset. Using at() turns a shorter list
    // into an exception instead of a read past the end.
    const auto hashed = [&](float time) { return draw(four.get(), {208, 0, 0}, time).at(4).uv; };
    // 1201 and 1239 both fall in window 30, which runs from 1200 up to 1240.
    EXPECT_EQ(hashed(1201.0f), hashed(1239.0f)) << "the hashed offsets hold for 40 ms";
    bool changes = false;
    // Two windows can hash to the same tenths, so up to nine later ones are tried before the test
    // gives up.
    for (int window = 1; window < 10 && !changes; ++window)
    {
        changes = hashed(1201.0f + 40.0f * static_cast<float>(window)) != hashed(1201.0f);
    }
    EXPECT_TRUE(changes) << "and change in later windows";

    // Lines for meshes the model lacks are left out.
    const std::unique_ptr<zq::Model> two = g.model(2, &own);
    // Of the order 1, 3, 0, 2, 3, only 1 and 0 exist in a model with two meshes, and they keep
    // their relative order.
    passes = draw(two.get(), {208, 0, 0}, t);
    ASSERT_EQ(passes.size(), 2u) << describe(passes);
    EXPECT_EQ(passes[0].mesh, 1);
    EXPECT_EQ(passes[1].mesh, 0);

    // Item 19: a shiny pass, the scrolling chrome glow and the second mesh, all on their own meshes.
    passes = draw(four.get(), {19, 0, 0}, t);
    ASSERT_EQ(passes.size(), 3u) << describe(passes);
    EXPECT_EQ(passes[0].shading, kShiny);
    EXPECT_EQ(passes[1].texture, g.chrome());
    EXPECT_EQ(passes[1].blend, 2);
    // Scrolls along v and more slowly than item 208: 1234 x 0.0001 = 0.1234.
    EXPECT_NEAR(passes[1].uv[1], std::fmod(t * 0.0001f, 1.0f), 1e-6f);
    EXPECT_EQ(passes[2].mesh, 1);

    // Item 31 dims its last layer with a slow pulse; mesh 2 stays out of the whole-model layers.
    passes = draw(four.get(), {31, 0, 0}, t);
    ASSERT_EQ(passes.size(), 5u) << describe(passes);
    // About 0.97 at 1234 ms. The pulse runs from 0 to 1, so this layer fades out completely once
    // per cycle.
    const float k = (std::sin(t * 0.001f) + 1.0f) * 0.5f;
    EXPECT_EQ(passes[4].mesh, 2);
    expectColour(passes[4], {k, k, k}, 1.0f, "31 last layer");
    EXPECT_EQ(passes[3].shading, kChrome);
    EXPECT_EQ(passes[3].texture, g.chrome());
}

TEST_F(ItemModelDrawingTest, nothingWithoutAModel)
{
    // Level 11 with an excellent bit would ask for the most layers, yet a null model must record
    // no draw at all.
    EXPECT_TRUE(draw(nullptr, {0, 11, 1}).empty());
}

} // namespace
