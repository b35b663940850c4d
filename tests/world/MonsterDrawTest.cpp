// Monster body and overlay passes on the recording backend, read back from the model renderer: which meshes
// each model kind and type draws, in which tint, texture, shading, blend and inflation.
#include "world/MonsterDraw.hpp"

#include "data/CharacterModels.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/ObjectGlow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Written out as numbers because the recorded draws carry plain integers. They must match the
// renderer's own values, or the comparisons below test the wrong shading.
constexpr int kPlain = 0; // shading kinds
constexpr int kChrome = 2;
constexpr int kChrome2 = 3;
constexpr int kShiny = 4;
constexpr int kAdditive = 2; // blend number

// A flat copy of what one recorded draw shows. passes() fills it by position, so the order of the
// fields must stay in step with the list there. Alpha is left out; the test that needs it reads
// the renderer's items directly.
struct Pass
{
    int mesh = 0;
    int shading = 0;
    int blend = 0;
    Vec3 colour;
    const Texture* texture = nullptr;
    float inflation = 1.0f;
    float wave = 0.0f;
    std::array<float, 2> uv{};
};

// Turns a list into text for failure messages, so one failed check shows the whole sequence of
// draws and not just the pass that was wrong.
std::string describe(const std::vector<Pass>& passes)
{
    std::string out;
    for (const Pass& p : passes)
    {
        out += "[mesh " + std::to_string(p.mesh) + " shading " + std::to_string(p.shading) + " blend " +
               std::to_string(p.blend) + " colour " + std::to_string(p.colour.x) + "," + std::to_string(p.colour.y) +
               "," + std::to_string(p.colour.z) + " x" + std::to_string(p.inflation) + "] ";
    }
    return out;
}

// Every component must be within 0.0001, tight enough to tell a tint with a small brightness
// change from the plain light.
bool near(Vec3 a, Vec3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// Base for the tests below. A test makes a context, runs it through body() or overlays(), which
// record into a new frame, and gets the draws back as Pass values in the order they were made.
class MonsterDrawTest : public ::testing::Test
{
protected:
    MonsterDrawTest()
    {
        for (std::size_t i = 0; i < MonsterEffectTextures::kCount; ++i)
        {
            // The slots keep pointers to these textures. A deque leaves its elements in place when
            // it grows at the end, while a vector could move them and leave the earlier slots
            // dangling.
            effect.push_back(plainTexture(("effect" + std::to_string(i)).c_str()));
            textures.textures[i] = &effect.back();
        }
        info.kind = 0;
    }

    /// A context of model kind m (category 0) and type, light (0.5, 0.5, 0.5), alpha 1.
    MonsterDrawContext context(int m, int type = 1)
    {
        // The context points at the fixture's info and glow and does not copy them. A second call
        // therefore changes the kind seen by a context made earlier, so each one should be used
        // before the next is made.
        info.monsterIndex = m;
        MonsterDrawContext c;
        c.type = type;
        c.typeRecord = &info;
        c.effect = &glow;
        c.time = 1000.0f;
        c.light = light;
        return c;
    }

    // Copies the values out, so a list stays valid after the next beginFrame. The order is the
    // draw order, and the tests rely on it when they pick passes by index.
    std::vector<Pass> passes()
    {
        std::vector<Pass> out;
        for (const ModelRenderer::Item& item : g.renderer->items())
        {
            const MeshDraw& d = item.draw;
            out.push_back({d.meshIndex,
                           d.shading,
                           d.blend,
                           {d.colour[0], d.colour[1], d.colour[2]},
                           d.texture,
                           d.skinScale,
                           d.waveAmplitude,
                           d.uvOffset});
        }
        return out;
    }

    std::vector<Pass> body(const Model& model, const MonsterDrawContext& c)
    {
        // Drops the passes of the previous call; without it the lists would grow from case to
        // case.
        g.renderer->beginFrame();
        ModelDraw instance;
        instance.model = &model;
        instance.colour = {9.0f, 9.0f, 9.0f}; // never drawn: every pass sets its own tint
        drawMonsterModel(*g.body, instance, c, textures);
        return passes();
    }

    // Records only the overlay passes, without the body. A null extraModel, the default, is handed
    // on as a null pointer and not as an empty draw.
    std::vector<Pass> overlays(const Model& model, const MonsterDrawContext& c, const Model* extraModel = nullptr)
    {
        g.renderer->beginFrame();
        ModelDraw instance;
        instance.model = &model;
        ModelDraw extra;
        extra.model = extraModel;
        drawMonsterOverlays(*g.body, instance, extraModel != nullptr ? &extra : nullptr, c, textures);
        return passes();
    }

    static std::vector<int> meshes(const std::vector<Pass>& list)
    {
        std::vector<int> out;
        for (const Pass& p : list)
        {
            out.push_back(p.mesh);
        }
        return out;
    }

    // Comparing with this pointer shows which effect texture a pass used, since every slot has a
    // texture of its own.
    const Texture* slot(MonsterEffectTexture which) const { return textures.textures[which]; }

    // The members are built in this order: the two models need both g and own, so those must stay
    // above them.
    DummyGraphics g;
    Texture own = plainTexture("own");
    std::deque<Texture> effect;
    MonsterEffectTextures textures;
    CharacterModelInfo info;
    ObjectGlow glow;
    Vec3 light{0.5f, 0.5f, 0.5f};
    std::unique_ptr<Model> three = g.model(3, &own);
    std::unique_ptr<Model> six = g.model(6, &own);
};

TEST_F(MonsterDrawTest, BaseTintsBySpecialModelsAndMaps)
{
    struct Case
    {
        int m;
        int map;
        int type;
        Vec3 tint;
    };
    // The rows come in pairs that differ in one value. Kind 31 is tinted on map 10 but not on 9,
    // kind 18 the other way round, and kind 27 turns blue for type 67 but not for 68. Kind 0 shows
    // the plain light of 0.5.
    const Case cases[] = {
        {0, 0, 1, {0.5f, 0.5f, 0.5f}},   {55, 0, 1, {0.6f, 0.6f, 0.6f}},  {31, 10, 1, {0.02f, 0.05f, 0.15f}},
        {31, 9, 1, {0.5f, 0.5f, 0.5f}},  {18, 9, 1, {0.0f, 0.3f, 1.0f}},  {18, 10, 1, {0.5f, 0.5f, 0.5f}},
        {27, 0, 67, {0.0f, 0.0f, 1.0f}}, {27, 0, 68, {0.5f, 0.5f, 0.5f}},
    };
    // All three meshes must take the tint with plain shading and their own texture: a special tint
    // changes the colour and nothing else.
    for (const Case& c : cases)
    {
        MonsterDrawContext ctx = context(c.m, c.type);
        ctx.map = c.map;
        const std::vector<Pass> list = body(*three, ctx);
        ASSERT_EQ(meshes(list), (std::vector<int>{0, 1, 2})) << c.m << " " << describe(list);
        for (const Pass& p : list)
        {
            EXPECT_TRUE(near(p.colour, c.tint)) << "kind " << c.m << " map " << c.map << " " << describe(list);
            EXPECT_EQ(p.shading, kPlain);
            EXPECT_EQ(p.texture, &own);
        }
    }
}

// Kind 26 has a fixed pair of layers. The state tint, the bright pass and the type 232 glow are
// all switched on here, and none of them may add a pass or change a colour.
TEST_F(MonsterDrawTest, KindTwentySixIgnoresTheStateTintAndTheCommonExtras)
{
    MonsterDrawContext ctx = context(26, 232);
    ctx.hasStateTint = true;
    ctx.stateTint = {0.3f, 1.0f, 0.5f};
    ctx.brightAll = true;
    const std::vector<Pass> list = body(*three, ctx);
    ASSERT_EQ(meshes(list), (std::vector<int>{0, 1, 2, 0, 1, 2})) << describe(list);
    // Index i is the chrome layer and i + 3 the same mesh again in the second layer, which shows
    // its own texture at full white.
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(near(list[i].colour, {0.4f, 0.6f, 1.0f})) << describe(list);
        EXPECT_EQ(list[i].texture, g.chrome());
        EXPECT_TRUE(near(list[i + 3].colour, {1.0f, 1.0f, 1.0f})) << describe(list);
        EXPECT_EQ(list[i + 3].texture, &own);
    }

    // Any other kind with the same context: the state tint, then the bright pass and the glow of type 232.
    const std::vector<Pass> other = body(*three, context(0, 232));
    EXPECT_EQ(meshes(other), (std::vector<int>{0, 1, 2, 0})) << describe(other);
    ctx = context(0, 232);
    ctx.hasStateTint = true;
    ctx.stateTint = {0.3f, 1.0f, 0.5f};
    ctx.brightAll = true;
    const std::vector<Pass> tinted = body(*three, ctx);
    // Seven passes: three for the body, three for the bright pass and one glow on mesh 0. The run
    // before it had neither tint nor bright pass and stopped at four.
    ASSERT_EQ(meshes(tinted), (std::vector<int>{0, 1, 2, 0, 1, 2, 0})) << describe(tinted);
    EXPECT_TRUE(near(tinted[0].colour, {0.3f, 1.0f, 0.5f})) << describe(tinted);
    EXPECT_EQ(tinted[3].blend, kAdditive) << "the bright pass lights every mesh";
    EXPECT_EQ(tinted[6].blend, kAdditive) << "types 232 and 233 glow on mesh 0";
}

TEST_F(MonsterDrawTest, GateKindsHideWhileAppearingOrBreaking)
{
    struct Case
    {
        int m;
        int age;
        int action;
        std::size_t passes;
    };
    // Kind 60 stays hidden up to age 24 and shows from 25, unless its action is 6. Kind 61 hides
    // only for action 6, whatever its age. Kind 0 draws even then, so the rule belongs to these
    // two kinds.
    const Case cases[] = {
        {60, 0, 0, 0}, {60, 24, 0, 0}, {60, 25, 6, 0}, {60, 25, 0, 9},
        {61, 0, 6, 0}, {61, 0, 0, 3},  {61, 30, 6, 0}, {0, 0, 6, 3},
    };
    for (const Case& c : cases)
    {
        // The context only points at the glow, so the age set here reaches the draw.
        glow.age = c.age;
        MonsterDrawContext ctx = context(c.m);
        ctx.action = c.action;
        ctx.brightAll = true; // nothing at all means no common extra pass either
        const std::vector<Pass> list = body(*three, ctx);
        // The bright pass adds one draw for each of the three meshes, so 9 becomes 12 and 3
        // becomes 6. A hidden gate must stay at 0, with no bright pass left floating.
        const std::size_t expected = c.passes == 0 ? 0 : c.passes + 3;
        EXPECT_EQ(list.size(), expected) << "kind " << c.m << " age " << c.age << " action " << c.action;
    }
    glow.age = 25;
    const std::vector<Pass> gate = body(*three, context(60));
    // Three layers of three meshes: the base at 0 to 2, additive chrome from 3 and the shiny layer
    // from 6.
    ASSERT_EQ(gate.size(), 9u);
    EXPECT_EQ(gate[3].shading, kChrome);
    EXPECT_EQ(gate[3].blend, kAdditive);
    EXPECT_EQ(gate[6].shading, kShiny);
    EXPECT_TRUE(near(gate[6].colour, {0.3f, 0.3f, 1.0f}));
}

TEST_F(MonsterDrawTest, KindFortyTwoOfTypeFiftyNineDrawsMeshByMesh)
{
    // On a six-mesh model only meshes 0, 1 and 2 are drawn, the last one twice; meshes 3 to 5 must
    // stay out.
    const std::vector<Pass> list = body(*six, context(42, 59));
    ASSERT_EQ(meshes(list), (std::vector<int>{0, 1, 2, 2})) << describe(list);
    for (const Pass& p : list)
    {
        EXPECT_EQ(p.blend, kAdditive) << describe(list);
        EXPECT_EQ(p.shading, kPlain);
        // Meshes 0 and 1 are let through because their brightness moves with time; the others must
        // show exactly the light.
        EXPECT_TRUE(near(p.colour, light) || p.mesh < 2) << "only the glow meshes brighten " << describe(list);
    }
    EXPECT_EQ(list[0].texture, slot(MonsterTextureBv02));
    EXPECT_EQ(list[1].texture, slot(MonsterTextureBv01));
    EXPECT_EQ(list[2].texture, &own);
    // At the context's time of 1000 the sine's argument is 2, so the factor is about 1.0091 and
    // the expected red 0.5045. Plain 0.5 would miss the tolerance of 0.0001, so a missing pulse is
    // noticed.
    const float brightness = 1.0f + 0.01f * std::sin(2.0f);
    EXPECT_NEAR(list[0].colour.x, 0.5f * brightness, 1e-4f) << "mesh 0 is the glow mesh";

    EXPECT_EQ(meshes(body(*six, context(42, 60))), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "other types: whole";
}

TEST_F(MonsterDrawTest, TheStateTintReplacesTheLightInTheTablePasses)
{
    const Vec3 tint{0.3f, 0.5f, 1.0f};
    // These kinds build their passes in different ways, but none of them may fall back to the
    // context's light once a state tint is set.
    for (const int m : {0, 51, 53, 62})
    {
        MonsterDrawContext ctx = context(m);
        ctx.hasStateTint = true;
        ctx.stateTint = tint;
        const std::vector<Pass> list = body(*three, ctx);
        ASSERT_FALSE(list.empty()) << m;
        int tinted = 0;
        for (const Pass& p : list)
        {
            EXPECT_FALSE(near(p.colour, light)) << "kind " << m << " " << describe(list);
            tinted += near(p.colour, tint) ? 1 : 0;
        }
        // Kind 53 has two passes of fixed tints; the others carry the state tint throughout.
        EXPECT_EQ(tinted, m == 53 ? 0 : static_cast<int>(list.size())) << "kind " << m << " " << describe(list);
    }

    // Kind 51: the body without mesh 1, then mesh 1 waving twice, at half and at full alpha.
    MonsterDrawContext ctx = context(51);
    ctx.alpha = 0.8f;
    g.renderer->beginFrame();
    const std::vector<Pass> waving = body(*three, ctx);
    ASSERT_EQ(meshes(waving), (std::vector<int>{0, 2, 1, 1})) << describe(waving);
    EXPECT_EQ(waving[2].wave, BodyRenderer::kWaveAmplitude);
    // Read from the renderer because Pass has no alpha; its items still belong to the last body()
    // call. The first wave is a fixed 0.5 and not half of the context's 0.8, which would be 0.4.
    EXPECT_NEAR(g.renderer->items()[2].draw.colour[3], 0.5f, 1e-5f);
    EXPECT_NEAR(g.renderer->items()[3].draw.colour[3], 0.8f, 1e-5f);
}

TEST_F(MonsterDrawTest, CommonExtraPassesOfKindThirtySeven)
{
    // The mesh numbered 6 lends its texture to mesh 0's glow.
    Texture sixth = plainTexture("sixth");
    std::unique_ptr<Model> model = g.model(4, &own);
    // The texture is found by the number stored in the mesh and not by its place in the list: the
    // mesh at index 2 carries the number 6. Both arrays must be changed at the same index.
    model->bmd.meshes[2].textureNumber = 6;
    model->textures[2] = &sixth;
    MonsterDrawContext ctx = context(37);
    ctx.time = 1234.0f;
    const std::vector<Pass> list = body(*model, ctx);
    // The body's four meshes come first, then the glow on mesh 0 with the borrowed texture and a
    // chrome pass on mesh 3.
    ASSERT_EQ(meshes(list), (std::vector<int>{0, 1, 2, 3, 0, 3})) << describe(list);
    EXPECT_EQ(list[4].texture, &sixth);
    EXPECT_EQ(list[5].shading, kChrome);
    EXPECT_EQ(list[5].blend, kAdditive);
    // Time 1234 divided by 100 is 12.34, and only the fraction is left, negated. Whole turns are
    // dropped, so the offset stays small however long the game runs.
    EXPECT_NEAR(list[5].uv[1], -0.34f, 1e-5f);
}

TEST_F(MonsterDrawTest, OverlayPassesByType)
{
    struct Expected
    {
        int shading;
        Vec3 colour;
        // Null means that the texture is not checked, not that the pass must have none.
        const Texture* texture;
    };
    struct Case
    {
        int type;
        bool kindFlag;
        std::vector<Expected> passes;
    };
    const Vec3 orange{1.0f, 0.5f, 0.0f};
    // Type 1 has no overlay of its own, but with kindFlag set it gets the same two passes as type
    // 43. Type 59 takes half the orange, which is (0.5, 0.25, 0).
    const Case cases[] = {
        {1, false, {}},
        {43, false, {{kShiny, orange, nullptr}, {kChrome, orange, g.chrome()}}},
        {1, true, {{kShiny, orange, nullptr}, {kChrome, orange, g.chrome()}}},
        {59, false, {{kChrome, orange * 0.5f, g.chrome()}}},
        {53, false, {{kShiny, orange, slot(MonsterTextureShiny)}}},
        {73, false, {{kChrome, {0.2f, 0.2f, 0.8f}, g.chrome()}, {kChrome2, {1.0f, 1.0f, 1.0f}, nullptr}}},
        {75, false, {{kChrome, {1.0f, 0.1f, 0.1f}, g.chrome()}}},
    };
    // With a single mesh, each overlay layer gives exactly one pass, so a list index is also the
    // layer's index.
    std::unique_ptr<Model> one = g.model(1, &own);
    for (const Case& c : cases)
    {
        MonsterDrawContext ctx = context(0, c.type);
        ctx.kindFlag = c.kindFlag;
        const std::vector<Pass> list = overlays(*one, ctx);
        ASSERT_EQ(list.size(), c.passes.size()) << "type " << c.type << " " << describe(list);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].shading, c.passes[i].shading) << "type " << c.type << " pass " << i;
            EXPECT_EQ(list[i].blend, kAdditive) << "type " << c.type << " pass " << i;
            EXPECT_TRUE(near(list[i].colour, c.passes[i].colour)) << "type " << c.type << " " << describe(list);
            if (c.passes[i].texture != nullptr)
            {
                EXPECT_EQ(list[i].texture, c.passes[i].texture) << "type " << c.type << " pass " << i;
            }
        }
    }
}

// The same type on kind 0 covers all six meshes, so the gaps come from kind 54 and not from type
// 53.
TEST_F(MonsterDrawTest, KindFiftyFourOverlaysSkipMeshesZeroThreeAndFour)
{
    const std::vector<Pass> list = overlays(*six, context(54, 53));
    EXPECT_EQ(meshes(list), (std::vector<int>{1, 2, 5})) << describe(list);
    EXPECT_EQ(meshes(overlays(*six, context(0, 53))), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MonsterDrawTest, TypeSeventySevenAuraCopiesGrowThenTheExtraModelShines)
{
    std::unique_ptr<Model> extra = g.model(1, &own);
    MonsterDrawContext ctx = context(0, 77);
    ctx.time = 2500.0f;
    const std::vector<Pass> list = overlays(*three, ctx, extra.get());
    // Three chrome passes, three copies at inflation 1.2, three at 1.4 and two on the extra model
    // make eleven.
    ASSERT_EQ(list.size(), 11u) << describe(list);
    // Moves between 0 and 1 with time. At 2500 the sine of 2.5 is about 0.598, so k is about 0.799
    // and the chrome tint is scaled by 0.7 x 0.799 + 0.3 = 0.859.
    const float k = (1.0f + std::sin(2.5f)) * 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list[static_cast<std::size_t>(i)].shading, kChrome);
        EXPECT_TRUE(near(list[static_cast<std::size_t>(i)].colour, Vec3{1.0f, 0.5f, 0.0f} * (0.7f * k + 0.3f)))
            << describe(list);
        EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(i)].inflation, 1.0f);
        EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(3 + i)].inflation, 1.2f);
        EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(6 + i)].inflation, 1.4f);
    }
    // The aura's glow mesh 0 takes the brightness (2 - k) x 0.3 over the grey tint.
    EXPECT_TRUE(near(list[3].colour, Vec3{0.6f, 0.6f, 0.6f} * ((2.0f - k) * 0.3f))) << describe(list);
    EXPECT_EQ(list[9].texture, g.chrome());
    EXPECT_EQ(list[9].blend, kAdditive);
    EXPECT_TRUE(near(list[10].colour, {0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(list[10].texture, &own);

    // With a state tint the aura takes it; without the extra model only the body's nine passes remain.
    ctx.hasStateTint = true;
    ctx.stateTint = {0.3f, 1.0f, 0.5f};
    const std::vector<Pass> tinted = overlays(*three, ctx);
    ASSERT_EQ(tinted.size(), 9u);
    // The brightness factor stays the same and only the grey base is replaced, so the state tint
    // still pulses with time.
    EXPECT_TRUE(near(tinted[3].colour, ctx.stateTint * ((2.0f - k) * 0.3f))) << describe(tinted);
}

} // namespace
} // namespace zq::test
