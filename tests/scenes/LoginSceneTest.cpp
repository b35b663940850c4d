// The logo and login scenes on the services of a real application (offscreen video, demo Data): the logo's
// placement and its hand-over, the login camera's band and phases, the title sound and brightness, the flicker
// of the ship lights, the warm-up steps and the hand-over to the character scene.
#include "scenes/login/LoginScene.hpp"

#include "app/core/FrameInfo.hpp"
#include "app/core/Input.hpp"
#include "app/core/SceneServices.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{

using zq::FrameInfo;
using zq::LoginScene;
using zq::UiCall;

constexpr const char* kTitleSound = "Sound/iTitle.wav";

FrameInfo frameOf(std::uint32_t width, std::uint32_t height)
{
    FrameInfo frame;
    frame.width = width;
    frame.height = height;
    frame.step = 1.0f / 75.0f;
    return frame;
}

class LoginSceneTest : public ::testing::Test
{
protected:
    LoginSceneTest()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        zq::test::ScriptedRunSetup setup;
        setup.folder =
            zq::test::outputFolder() / "login-scene" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setup.connectPort = refusing.port();
        run = std::make_unique<zq::test::ScriptedRun>(setup);
        run->app().audio().setRecording(true);
        LoginScene::introSeen = false;
    }
    ~LoginSceneTest() override { LoginScene::introSeen = false; }

    zq::SceneServices& services() { return run->services(); }

    int titleSounds()
    {
        int count = 0;
        for (const auto& request : run->app().audio().takeRecorded())
        {
            count += request.path == kTitleSound ? 1 : 0;
        }
        return count;
    }

    // Simulates `seconds` in fixed steps.
    void simulate(LoginScene& scene, float seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds * 75.0f));
        for (int i = 0; i < steps; ++i)
        {
            scene.simulate(1.0f / 75.0f);
        }
    }

    zq::testserver::RefusingPort refusing;
    std::unique_ptr<zq::test::ScriptedRun> run;
};

TEST_F(LoginSceneTest, theLogoKeepsItsPixelSizeOnWholePixelsAndLeavesOnlyAfterItsFirstRender)
{
    // The application's own logo scene: one drawn frame, then the login scene.
    ASSERT_NE(run->sceneAs<zq::LogoScene>(), nullptr);
    ASSERT_TRUE(run->start());
    ASSERT_TRUE(run->frame());
    EXPECT_NE(run->sceneAs<LoginScene>(), nullptr);

    zq::LogoScene logo(services());
    EXPECT_EQ(logo.nextScene(), nullptr);

    // A window narrower than the logo: partly off the left edge, never scaled.
    zq::UiCanvas& canvas = services().uiCanvas;
    canvas.recording = true;
    logo.prepare(frameOf(200, 150));
    const float sx = canvas.scaleX;
    const float sy = canvas.scaleY;
    ASSERT_EQ(canvas.calls.size(), 2u);
    const zq::UiRect r = canvas.calls[0].rect;
    EXPECT_NEAR(r.x * sx, -28.0f, 1e-3f);
    EXPECT_NEAR(r.y * sy, std::floor(75.0f - 97.5f), 1e-3f);
    EXPECT_NEAR(r.width * sx, 256.0f, 1e-3f);
    EXPECT_NEAR(r.height * sy, 195.0f, 1e-3f);
    EXPECT_NEAR(canvas.calls[0].source.width, 256.0f, 1e-3f);
    // The loading picture: the top right 120 x 60 pixels, the picture without its outer sixteenth.
    const UiCall& loading = canvas.calls[1];
    EXPECT_NEAR(loading.rect.x * sx, 80.0f, 1e-3f);
    EXPECT_NEAR(loading.rect.width * sx, 120.0f, 1e-3f);
    EXPECT_NEAR(loading.rect.height * sy, 60.0f, 1e-3f);
    ASSERT_NE(loading.texture, nullptr);
    EXPECT_NEAR(loading.source.width, 0.9375f * static_cast<float>(loading.texture->width), 1e-3f);
    EXPECT_NEAR(loading.source.height, 0.9375f * static_cast<float>(loading.texture->height), 1e-3f);
    canvas.recording = false;

    EXPECT_EQ(logo.nextScene(), nullptr); // prepared, not rendered
}

TEST_F(LoginSceneTest, theFirstLoginSceneRisesOutOfDarknessWithTheTitleSoundAndALaterOneStartsPastIt)
{
    {
        LoginScene first(services());
        EXPECT_EQ(first.camera().state, 0);
        EXPECT_FLOAT_EQ(first.titleBrightness(0.0f, 1.0f / 75.0f), 0.0f);
        simulate(first, 1.5f);
        EXPECT_EQ(titleSounds(), 0);
        EXPECT_LT(first.titleBrightness(0.0f, 1.0f / 75.0f), 0.1f);
        simulate(first, 0.2f);
        EXPECT_EQ(first.camera().state, 1);
        EXPECT_EQ(titleSounds(), 1);
        EXPECT_FLOAT_EQ(first.titleBrightness(0.0f, 1.0f / 75.0f), 1.5f);
        EXPECT_FALSE(LoginScene::introSeen);
        simulate(first, 0.7f);
        EXPECT_TRUE(LoginScene::introSeen);
    }
    LoginScene second(services());
    EXPECT_EQ(second.camera().state, 2);
    EXPECT_FLOAT_EQ(second.titleBrightness(0.0f, 1.0f / 75.0f), 1.5f);
    simulate(second, 7.0f); // past its first hop at 5.12 s
    EXPECT_EQ(second.camera().state, 1);
    EXPECT_EQ(titleSounds(), 0);
}

TEST_F(LoginSceneTest, theCameraFillsTheMiddleBandAndAOnePixelDrawableGivesAnEmptyViewport)
{
    LoginScene scene(services());
    const float fov = 45.0f * std::numbers::pi_v<float> / 180.0f;
    const zq::RenderView full = scene.cameraView(frameOf(640, 480));
    EXPECT_EQ(full.viewportX, 0);
    EXPECT_EQ(full.viewportY, 80);
    EXPECT_EQ(full.viewportWidth, 640);
    EXPECT_EQ(full.viewportHeight, 320);
    EXPECT_EQ(full.projection, zq::perspective(fov, 2.0f, 20.0f, 2800.0f));

    const zq::RenderView thin = scene.cameraView(frameOf(640, 1));
    EXPECT_EQ(thin.viewportY, 0);
    EXPECT_EQ(thin.viewportHeight, 0);
    EXPECT_EQ(thin.projection, zq::perspective(fov, 640.0f, 20.0f, 2800.0f));

    // The view looks from the camera's eye: the eye maps to the view origin.
    const zq::Vec3 eye = scene.camera().eyePosition(0.0f);
    const zq::Matrix4x4& v = full.view;
    for (int row = 0; row < 3; ++row)
    {
        const float at = v.at(row, 0) * eye.x + v.at(row, 1) * eye.y + v.at(row, 2) * eye.z + v.at(row, 3);
        EXPECT_NEAR(at, 0.0f, 1e-2f) << row;
    }
}

TEST_F(LoginSceneTest, aSimulateCallSpanningSeveralTicksRerollsTheShipLightsOnce)
{
    LoginScene scene(services());
    const auto& models = scene.backdropModels();
    ASSERT_EQ(models.size(), 9u);
    for (const std::size_t ship : {1u, 3u, 5u})
    {
        ASSERT_NE(models[ship].model, nullptr);
        ASSERT_TRUE(models[ship].boneLights);
    }
    scene.simulate(0.01f); // no whole tick yet
    EXPECT_FLOAT_EQ(models[1].flareA, 1.0f);

    scene.random().seed(77);
    std::mt19937 expected(77);
    scene.simulate(0.2f); // five ticks
    for (const std::size_t ship : {1u, 3u, 5u})
    {
        const float a = static_cast<float>(expected() % 30 + 70) * 0.01f;
        const float b = static_cast<float>(expected() % 30 + 70) * 0.01f;
        EXPECT_FLOAT_EQ(models[ship].flareA, a) << ship;
        EXPECT_FLOAT_EQ(models[ship].flareB, b) << ship;
    }

    // Each ship draws its two lights at bones 8 and 9 in their strengths' colours.
    FrameInfo frame = frameOf(640, 480);
    scene.prepare(frame);
    int flares = 0;
    for (const zq::Sprite& sprite : scene.sprites())
    {
        if (sprite.blend == 2 && sprite.alpha == 1.0f && std::abs(sprite.g - sprite.r * 0.5f) < 1e-5f &&
            std::abs(sprite.b - sprite.r * 0.2f) < 1e-5f && sprite.r >= 0.7f)
        {
            ++flares;
        }
    }
    EXPECT_EQ(flares, 6);
}

// The fading title (model 8) glows on its scrolling mesh 1 at the entry's light: past the intro both its colour
// and its light are 1.5, so the glow is additive at 1.5 x 1.5.
TEST_F(LoginSceneTest, theScrollingMeshGlowsAtTheEntrysLight)
{
    zq::testkit::BmdSpec title = zq::testkit::kitAnimatedModel("Glow", 1, 4, "KitTitle.jpg");
    title.meshes.at(0).textureNumber = 1;
    zq::testkit::writeFile((run->folder() / "Data" / "Logo" / "Logo03.bmd").string(),
                           zq::testkit::bmdFile(zq::testkit::bmdBody(title), 10));
    LoginScene::introSeen = true;
    LoginScene scene(services());
    const zq::LoginBackdropModel& fading = scene.backdropModels().at(7);
    ASSERT_TRUE(fading.fadeWithIntro);
    ASSERT_NE(fading.model, nullptr);
    scene.prepare(frameOf(640, 480));
    EXPECT_FLOAT_EQ(fading.light, 1.5f);
    int glows = 0;
    for (const zq::ModelRenderer::Item& item : services().modelRenderer.items())
    {
        if (item.draw.position == fading.position)
        {
            ++glows;
            EXPECT_EQ(item.draw.blend, 2);
            EXPECT_FLOAT_EQ(item.draw.colour[0], 1.5f * 1.5f);
            EXPECT_FLOAT_EQ(item.draw.colour[3], 1.0f);
        }
    }
    EXPECT_EQ(glows, 1);
}

TEST_F(LoginSceneTest, theWarmUpRunsOneStepAFrameAfterTheFirstSecondAndStopsAfterStepNineteen)
{
    LoginScene scene(services());
    const zq::Input input;
    const FrameInfo frame = frameOf(640, 480);
    scene.handleInput(input, frame);
    EXPECT_EQ(scene.preloadIndex(), 0); // not before the first second
    simulate(scene, 1.1f);
    const zq::TextureCache& cache = services().textureCache;
    for (int step = 0; step < LoginScene::kPreloadSteps; ++step)
    {
        const std::size_t before = cache.entryCount();
        scene.handleInput(input, frame);
        EXPECT_EQ(scene.preloadIndex(), step + 1);
        if (step == 5 || step == 6 || step == 8)
        {
            EXPECT_GT(cache.entryCount(), before) << step; // the built objects are gone, their textures stay
        }
    }
    scene.handleInput(input, frame);
    EXPECT_EQ(scene.preloadIndex(), -1);
    const std::size_t after = cache.entryCount();
    scene.handleInput(input, frame);
    EXPECT_EQ(scene.preloadIndex(), -1);
    EXPECT_EQ(cache.entryCount(), after);
    EXPECT_FALSE(zq::preloadCharacterSceneAsset(services(), 20));
}

// The list may be back before the input step of the request's frame (a near server answers in less than a frame);
// the login scene must leave it to the character scene.
TEST_F(LoginSceneTest, theCharacterSceneFollowsInTheFrameOfTheListRequestAndGetsAListThatCameAtOnce)
{
    LoginScene scene(services());
    EXPECT_EQ(scene.nextScene(), nullptr);
    scene.loginInterface().state = zq::LoginInterface::kAccepted;
    scene.simulate(1.0f / 75.0f);
    ASSERT_TRUE(scene.loginInterface().listRequested());
    zq::SessionEvent list(zq::SessionEventKind::CharacterList, 0, "");
    list.characters.push_back({0, "Knight", 12, 0, 9, {}});
    services().session.pushEvent(std::move(list));
    const zq::Input input;
    const FrameInfo frame = frameOf(640, 480);
    scene.handleInput(input, frame);
    const std::unique_ptr<zq::Scene> next = scene.nextScene();
    auto* characters = dynamic_cast<zq::CharacterScene*>(next.get());
    ASSERT_NE(characters, nullptr);
    characters->handleInput(input, frame);
    EXPECT_TRUE(characters->listReceived);
    ASSERT_TRUE(characters->slots[0]);
    EXPECT_EQ(characters->slots[0]->entry.name, "Knight");
    EXPECT_TRUE(scene.wantsTextInput() == false);
    scene.loginInterface().state = zq::LoginInterface::kLoginForm;
    EXPECT_TRUE(scene.wantsTextInput());
}

// Once the script is done, the driver's clock follows real time from where it stood (here a stand-in that the
// test advances), and frames no longer step it.
TEST_F(LoginSceneTest, theDriverHandsTheClockToRealTimeWithoutAJump)
{
    ASSERT_TRUE(run->start());
    ASSERT_TRUE(run->frame());
    const std::uint64_t stepped = run->clockNs();
    std::uint64_t real = 5'000'000'000ull;
    run->useRealClock([&] { return real; });
    EXPECT_EQ(run->clockNs(), stepped);
    ASSERT_TRUE(run->frame());
    ASSERT_TRUE(run->frame());
    EXPECT_EQ(run->clockNs(), stepped) << "frames no longer step the clock";
    real += 2'500'000'000ull;
    EXPECT_EQ(run->clockNs(), stepped + 2'500'000'000ull);
    ASSERT_TRUE(run->frame());
    const zq::FrameInfo frame = run->app().frameInfo({640, 480});
    EXPECT_DOUBLE_EQ(frame.time, static_cast<double>(stepped + 2'500'000'000ull) / 1e9);
}

} // namespace
