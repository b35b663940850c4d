// The demo Data holds every model the skill effects ask for, with its pictures: each skill cast and each monster
// skill request over the demo Data, stepped until its effects are gone, reports no missing Data file; and each
// effect model drawn under the offscreen driver shows in its colours and its shape.
#include "SkillStepScene.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "world/SkillEffectRequest.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq
{
namespace
{

constexpr std::uint16_t kCaster = 3;
constexpr std::uint16_t kTarget = 4;
constexpr Vec3 kCasterAt{10000.0f, 10000.0f, 0.0f};
constexpr Vec3 kTargetAt{10000.0f, 9700.0f, 0.0f};

/// Steps the effects until none is left (or a long cast's worth of steps have passed).
void runOut(SkillEffects& fx, test::StepScene& scene, const SkillEffectWorld& world)
{
    for (int step = 0; step < 200 && !(fx.active.empty() && fx.pending.empty()); ++step)
    {
        scene.characters[kCaster] = kCasterAt;
        fx.tick(world);
    }
}

TEST(DemoSkillModels, everySkillEffectFindsItsModelsAndPicturesInTheDemoData)
{
    test::DummyGraphics graphics([](const std::filesystem::path& root) { test::copyDemoData(root); });
    ModelLibrary library(*graphics.data, *graphics.cache);
    test::LogCapture log;

    std::vector<std::string> asked; // the effect models loaded, so that the check cannot pass by loading none
    const auto note = [&asked](const SkillEffects& fx)
    {
        for (const std::vector<SkillEffect>* list : {&fx.active, &fx.pending})
            for (const SkillEffect& e : *list)
                if (e.model != nullptr && std::find(asked.begin(), asked.end(), e.model->path) == asked.end())
                    asked.push_back(e.model->path);
    };

    for (std::int32_t skill = 0; skill < 80; ++skill)
    {
        test::StepScene scene;
        scene.characters[kCaster] = kCasterAt;
        scene.characters[kTarget] = kTargetAt;
        scene.facings[kCaster] = 30.0f;
        SkillEffects fx(library, *graphics.cache);
        SkillCast cast;
        cast.skill = skill;
        cast.casterKey = kCaster;
        cast.targetKey = kTarget;
        cast.hasTarget = true;
        cast.cellX = 100;
        cast.cellY = 97;
        SkillEffectWorld world = scene.record();
        world.hasBody = [](std::uint16_t) { return true; }; // the caster shows, so body-bound effects spawn too
        fx.spawnForSkill(cast, world);
        note(fx);
        runOut(fx, scene, world);
    }
    for (std::int32_t kind = 0; kind <= static_cast<std::int32_t>(SkillRequestKind::Particle); ++kind)
    {
        test::StepScene scene;
        scene.characters[kCaster] = kCasterAt;
        scene.characters[kTarget] = kTargetAt;
        SkillEffects fx(library, *graphics.cache);
        SkillEffectRequest request;
        request.kind = static_cast<SkillRequestKind>(kind);
        request.position = kCasterAt + Vec3{0.0f, 0.0f, 100.0f};
        request.colour = Vec3{1.0f, 1.0f, 1.0f};
        request.target = kTarget;
        const SkillEffectWorld world = scene.record();
        fx.spawnCharacterSkill(request, kCaster, world);
        note(fx);
        runOut(fx, scene, world);
    }

    EXPECT_EQ(log.linesWith({"is missing"}), std::vector<std::string>{});
    for (const char* path : {"Skill/Fire01.bmd", "Skill/Ice01.bmd", "Skill/Storm01.bmd", "Skill/Circle01.bmd",
                             "Skill/Circle02.bmd", "Skill/Blast01.bmd", "Skill/Inferno01.bmd"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), path), asked.end()) << path << " was never loaded";
}

enum class Hue
{
    Warm,  ///< red well over blue
    Cold,  ///< blue over red
    Grey,  ///< neither far apart
    Green, ///< green over red and blue
};

/// How many pixels of a frame are lit, how many of those are of a hue, and how wide and high the lit part is
/// (between the 2nd and the 98th hundredth of the lit pixels each way, so that a stray speck does not count).
struct LitPixels
{
    int count = 0;
    int ofHue = 0;
    int wide = 0;
    int high = 0;
};

LitPixels litPixels(const Image& frame, Hue hue)
{
    LitPixels lit;
    std::vector<int> xs;
    std::vector<int> ys;
    for (int y = 0; y < frame.height; ++y)
    {
        for (int x = 0; x < frame.width; ++x)
        {
            const test::Rgb c = test::pixelAt(frame, {x, y});
            if (std::max({c[0], c[1], c[2]}) <= 60)
                continue;
            ++lit.count;
            const int warmth = c[0] - c[2];
            const bool green = c[1] > c[0] + 20 && c[1] > c[2] + 20;
            lit.ofHue += hue == Hue::Warm    ? warmth > 50
                         : hue == Hue::Cold  ? warmth < -20
                         : hue == Hue::Green ? green
                                             : std::abs(warmth) < 60;
            xs.push_back(x);
            ys.push_back(y);
        }
    }
    if (xs.empty())
        return lit;
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const auto spread = [](const std::vector<int>& v) { return v[v.size() * 98 / 100] - v[v.size() * 2 / 100] + 1; };
    lit.wide = spread(xs);
    lit.high = spread(ys);
    return lit;
}

TEST(DemoSkillModels, eachEffectModelShowsInItsColoursAndShape)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    test::copyDemoData(kit.root);
    testkit::writeMapEffectsMaps(kit.root); // map 10: flat ground at height 0
    kit.openData(1);
    TextureCache& textures = kit.textures();
    ModelLibrary library(kit.data(), textures);
    ModelRenderer renderer;
    BodyRenderer body(renderer, textures);
    const std::optional<World> world = World::load(kit.data(), library, textures, 10);
    ASSERT_TRUE(world);

    enum class Shape
    {
        Any,
        Flat, ///< half as wide again as tall, seen from a little above
        Tall, ///< twice as tall as wide
    };
    struct Case
    {
        const char* path;
        SkillEffectKind kind;
        std::int32_t brightMesh; ///< as the casts set it
        Hue hue;
        Shape shape;
    };
    const Case cases[] = {
        {"Skill/Fire01.bmd", SkillEffectKind::FireBall, 1, Hue::Warm, Shape::Any},
        {"Skill/Ice01.bmd", SkillEffectKind::Ice, 0, Hue::Cold, Shape::Any},
        {"Skill/Storm01.bmd", SkillEffectKind::Tornado, 0, Hue::Grey, Shape::Any},
        {"Skill/Circle01.bmd", SkillEffectKind::InnerCircle, 0, Hue::Warm, Shape::Flat},
        {"Skill/Circle02.bmd", SkillEffectKind::OuterCircle, 0, Hue::Warm, Shape::Any},
        {"Skill/Blast01.bmd", SkillEffectKind::FallingBlast, 0, Hue::Cold, Shape::Tall},
        {"Skill/Inferno01.bmd", SkillEffectKind::Inferno, -2, Hue::Warm, Shape::Any},
        {"Skill/Poison01.bmd", SkillEffectKind::Poison, 1, Hue::Green, Shape::Any},
    };
    const Vec3 centre{12800.0f, 12800.0f, 0.0f};
    // Before the effect and a little above it, so that ground effects show their faces too.
    const test::FrameCamera camera =
        kit.camera(centre + Vec3{0, -800, 450}, centre + Vec3{0, 0, 120}, 0.9f, 10.0f, 5000.0f);
    for (const Case& c : cases)
    {
        SkillEffects effects(library, textures);
        Model* model = library.load(c.path, "Skill/");
        ASSERT_NE(model, nullptr) << c.path;
        SkillEffect& e = effects.addEffect(c.kind, model, centre, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, 0);
        e.brightMesh = c.brightMesh;
        e.scale = 1.0f;
        e.life = 10;

        renderer.beginFrame();
        SpriteBatch batch(1024, true, "effects");
        std::vector<Sprite> sprites;
        std::vector<Matrix3x4> scratch;
        effects.draw(renderer, body, *world, 0.0f, 0.0f, true, scratch, batch, sprites);
        renderer.upload();
        const std::string name = std::filesystem::path(c.path).stem().string();
        const std::filesystem::path png = kit.folder / ("skill-model-" + name + ".png");
        const std::optional<Image> frame = kit.worldFrame(test::kBlack, camera, &renderer, {}, png);
        ASSERT_TRUE(frame);

        const LitPixels lit = litPixels(*frame, c.hue);
        EXPECT_GT(lit.count, 400) << c.path << " (see " << png << ")";
        EXPECT_GT(lit.ofHue * 2, lit.count) << c.path << " shows in other colours (see " << png << ")";
        if (c.shape == Shape::Flat)
        {
            EXPECT_GT(lit.wide * 2, lit.high * 3) << c.path << " (see " << png << ")";
        }
        if (c.shape == Shape::Tall)
        {
            EXPECT_GT(lit.high, lit.wide * 2) << c.path << " (see " << png << ")";
        }
    }
}

} // namespace
} // namespace zq
