// The demo Data's effect art: every picture the effects, particles, joints, beams, glows, weather, monster and body
// overlays ask for is there, and every model the bodies, the first town's creatures and the event sky load (the
// caches report none missing); a flame and a burst drawn by the particles under the offscreen driver show their
// art, not the white stand-in.
#include "effects/EventMonsterEffects.hpp"
#include "effects/Fireworks.hpp"
#include "effects/Joints.hpp"
#include "effects/MapBeams.hpp"
#include "effects/MapEffects.hpp"
#include "effects/SkillEffects.hpp"
#include "effects/StatusMarkers.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/FrameKit.hpp"
#include "tests/support/LogCapture.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/AmbientEffectTextures.hpp"
#include "world/MonsterEffectTextures.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using zq::ParticleType;
using zq::Vec3;
using zq::test::Pixel;
using zq::test::Rgb;

TEST(DemoEffectsFrameTest, nothingTheEffectsAndCreaturesAskForIsMissingAndAFlameAndABurstShowTheirArt)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    zq::test::copyDemoData(kit.root);
    kit.openData(4);
    zq::TextureCache& cache = kit.textures();
    zq::ModelLibrary library(kit.data(), cache);
    zq::ModelRenderer renderer;

    zq::test::LogCapture log;
    const zq::ParticleTextures particleTextures(cache);
    const zq::JointTextures jointTextures(cache);
    const zq::MapBeamTextures beamTextures(cache);
    const zq::ObjectGlowTextures glowTextures(cache);
    const zq::MonsterEffectTextures monsterTextures(cache);
    const zq::AmbientEffectTextures ambientTextures(cache);
    const zq::PlayerModels players(&library, cache, nullptr);
    const zq::BodyRenderer body(renderer, cache);
    const zq::SkillEffects skills(library, cache);
    const zq::StatusMarkers markers(cache);
    const zq::Fireworks fireworks(cache);
    const zq::MapEffects mapEffects(library, cache);
    const zq::EventMonsterEffects eventSky(library, cache);
    zq::AmbientCreatures creatures(kit.data(), library, cache);
    creatures.load(0, 1);
    EXPECT_EQ(log.linesWith({"is missing"}), std::vector<std::string>{});

    // A flame on the left and a burst on the right, in front of a camera looking along +y.
    const zq::test::FrameCamera camera = kit.camera({0, -400, 0}, {0, 0, 0}, 0.9f, 10.0f, 2000.0f);
    const Vec3 fire{-90, 0, 0};
    const Vec3 burst{90, 0, 0};
    zq::Particles particles(3);
    std::mt19937 engine(5);
    ASSERT_NE(particles.spawn(ParticleType::Fire, fire, {}, Vec3{1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    ASSERT_NE(particles.spawn(ParticleType::Explosion, burst, {}, Vec3{1, 1, 1}, 0, 0.5f, 0.0f, engine, {}), nullptr);
    std::vector<zq::Sprite> sprites;
    particles.draw(particleTextures, 1.0f, sprites);
    zq::SpriteBatch batch(1024, true, "effects");
    zq::addSpriteBillboards(batch, sprites, camera.view);
    batch.upload();
    const std::filesystem::path png = kit.folder / "demo-flame-and-burst.png";
    const std::optional<zq::Image> image = kit.worldFrame(zq::test::kBlack, camera, nullptr, {&batch}, png);
    ASSERT_TRUE(image.has_value());

    // The pixels around a point: how many are lit and how many of those warm (red well over blue).
    struct Count
    {
        int lit = 0;
        int warm = 0;
    };
    const auto around = [&](Vec3 point, int reach)
    {
        Count count;
        const Pixel centre = camera.project(point);
        for (int y = centre.y - reach; y <= centre.y + reach; ++y)
        {
            for (int x = centre.x - reach; x <= centre.x + reach; ++x)
            {
                const Rgb c = zq::test::pixelAt(*image, {std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1)});
                count.lit += c[0] > 60 ? 1 : 0;
                count.warm += c[0] > 60 && c[0] > c[2] + 50 && c[0] > c[1] ? 1 : 0;
            }
        }
        return count;
    };
    const Count flame = around(fire, 20);
    EXPECT_GT(flame.lit, 100) << "(see " << png << ")";
    EXPECT_GT(flame.warm * 10, flame.lit * 7) << "a flame is orange, not white (see " << png << ")";
    const Count fireball = around(burst, 20);
    EXPECT_GT(fireball.lit, 20) << "(see " << png << ")";
    EXPECT_GT(fireball.warm * 10, fireball.lit * 7) << "a burst of fire is orange (see " << png << ")";
}

} // namespace
