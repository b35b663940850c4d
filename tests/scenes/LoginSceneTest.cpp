// The logo and login scenes on the services of a real application (offscreen video, demo Data): the logo's
// placement and its hand-over, the login camera's band and phases, the title sound and brightness, the flicker
// of the ship lights, the warm-up steps, the hand-over to the character scene, and the password's stars in a
// rendered frame with the system's font and the carried one.
#include "scenes/login/LoginScene.hpp"

#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/OwnFontConfig.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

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

// Where a row's light letters lie in a frame: their first and last pixel rows, and how many separate runs of
// columns they make.
struct Ink
{
    int top = -1;
    int bottom = -1;
    int runs = 0;
};

Ink inkIn(const zq::Image& image, int left, int top, int width, int height)
{
    const auto lit = [&](int x, int y) { return zq::test::at(image, x, y)[0] > 110; };
    Ink ink;
    bool inRun = false;
    for (int x = left; x < left + width; ++x)
    {
        bool column = false;
        for (int y = top; y < top + height; ++y)
        {
            if (lit(x, y))
            {
                column = true;
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        ink.runs += column && !inRun ? 1 : 0;
        inRun = column;
    }
    return ink;
}

// The password's stars read as stars of the field's letters, whatever face the game found: as tall as the
// account's 'x's and on the same rows of their line, one apart from the next. The system's font has its '*' near
// the top of the line and the carried one a small one there, which is what the field showed before.
TEST(LoginFormStarsTest, theStarsAreAsTallAsTheLettersAndCentredOnTheirRowsWithEitherFont)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    struct Case
    {
        const char* name;
        bool carried;
        int width;
        int height;
    };
    const Case cases[] = {
        {"system-font", false, 640, 480},
        {"carried-font", true, 640, 480},
        {"carried-font-large", true, 1920, 1080},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = zq::test::outputFolder() / "login-stars" / c.name;
        // An empty font folder leaves the game its carried font.
        std::optional<zq::test::OwnFontConfig> fonts;
        if (c.carried)
        {
            fonts.emplace(folder / "fontconfig", std::vector<std::string>{});
        }
        zq::testserver::RefusingPort refusing;
        zq::test::ScriptedRunSetup setup;
        setup.folder = folder / "game";
        setup.connectPort = refusing.port();
        setup.config = "[Window]\nWidth=" + std::to_string(c.width) + "\nHeight=" + std::to_string(c.height) +
                       "\nFullscreen=0\n[Graphics]\nVSync=0\nFrameRate=0\n[Sound]\nSoundVolume=0\nMusicVolume=0\n";
        zq::test::ScriptedRun run(setup);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.runUntil([&] { return run.sceneAs<LoginScene>() != nullptr; }));
        zq::LoginInterface& ui = run.sceneAs<LoginScene>()->loginInterface();
        // No server here: the box that says so is put away, and the form raised by hand.
        ASSERT_TRUE(run.runUntil([&] { return ui.messageBox.visible; }));
        ui.messageBox.visible = false;
        ui.quitAfterBox = false;
        ui.state = zq::LoginInterface::kLoginForm;
        ui.accountField.setText("xxxxxx");
        ui.passwordField.setText("pa55word");
        ASSERT_TRUE(run.runUntil([&] { return ui.formY < zq::LoginInterface::kFormShown + 0.5f; }));
        // Risen all the way, so that the rows lie where the test reckons them.
        ui.formY = zq::LoginInterface::kFormShown;
        ui.formPrevY = zq::LoginInterface::kFormShown;
        const zq::Image shot = run.shot();
        ASSERT_EQ(shot.width, c.width);
        zq::test::writePng(folder / "form.png", shot.width, shot.height, shot.pixels);

        const zq::UiCanvas& canvas = run.services().uiCanvas;
        const float top = zq::LoginInterface::kFormShown;
        const auto row = [&](float y, float width)
        {
            const int left = static_cast<int>(std::lround(295.0f * canvas.scaleX));
            const int lineTop = static_cast<int>(std::lround((top + y) * canvas.scaleY));
            const int lineHeight = static_cast<int>(std::lround(canvas.lineHeight() * canvas.scaleY));
            Ink ink = inkIn(shot, left, lineTop, static_cast<int>(std::ceil(width * canvas.scaleX)), lineHeight);
            ink.top -= lineTop;
            ink.bottom -= lineTop;
            return ink;
        };
        const Ink letters = row(50.0f, canvas.textWidth("xxxxxx"));
        const Ink stars = row(72.0f, canvas.starsWidth(8));
        ASSERT_GE(letters.top, 0);
        ASSERT_GE(stars.top, 0);
        EXPECT_EQ(stars.runs, 8) << "one star a character, each apart";
        EXPECT_NEAR(stars.top, letters.top, 1);
        EXPECT_NEAR(stars.bottom, letters.bottom, 1);
    }
}

} // namespace
