// Login scene: title backdrop, camera phases, warm-up and the frame around the login interface.
#include "scenes/login/LoginScene.hpp"

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "ui/NewCharacterBox.hpp"
#include "ui/OptionsWindow.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "world/ParticleTextures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zq
{

// Shows an animated 3D title behind the login interface and loads the character scene's assets in
// small steps meanwhile. The constructor turns the constant tables into models and bodies.
// simulate then advances camera, animations, flicker and interface, while handleInput feeds the
// interface and runs the warm-up. For drawing, prepare must come before render with the same
// frame: it fills and uploads the model, effect and canvas data that render draws. The bone
// scratch and the sprite list are shared by the whole backdrop, and one random engine drives
// flicker, body actions and companion.
bool LoginScene::introSeen = false;

namespace
{

constexpr float kAnimationSpeed = 4.0f;
// Flicker time is counted in whole units, so no fraction is lost between calls: 24000 of 600000
// units per second make one tick of 0.04 s, or 25 ticks a second.
constexpr std::int64_t kTickUnits = 24000;
constexpr std::int64_t kUnitsPerSecond = 600000;
constexpr float kIntroFlagAfter = 0.64f;
constexpr float kPhaseBrightness = 1.5f;
constexpr std::uint32_t kBottomLineColour = 0xff99b2cc;
constexpr std::uint32_t kBottomLineShade = 0x80000000;
// Same spot as the third entry of kBodies, so the two values have to move together.
constexpr Vec3 kCompanionPoint{400.0f, 50.0f, 250.0f};
constexpr std::int32_t kFirstLightBone = 8;

using scenes::axisRotation;
using scenes::radians;

// The table fills this by position, so a reordered field would silently take a neighbour's value
// wherever the types agree, as with position and angles.
struct BackdropEntry
{
    const char* path;
    const char* folder;
    Vec3 position;
    Vec3 angles;
    float scale;
    Vec3 colour;
    std::uint8_t lightFlag;
    std::int32_t scrollingMesh;
    bool textureScroll;
    bool fadeWithIntro;
    bool boneLights;
};

// Each position is used twice by backdropTable, for the ship and for the Logo02 model laid over
// it; a fourth position would add two models.
constexpr std::array<Vec3, 3> kShipPositions{{{-700, 700, 0}, {400, 400, 0}, {-200, -400, 0}}};

std::vector<BackdropEntry> backdropTable()
{
    std::vector<BackdropEntry> table;
    table.push_back({"Logo/Logo01.bmd", "Logo/", {0, -520, 0}, {0, 0, 0}, 0.044f, {1, 1, 1}, 0, 1, true, false, false});
    for (const Vec3& ship : kShipPositions)
    {
        table.push_back(
            {"Object1/Ship01.bmd", "Object1/", ship, {0, 0, 180}, 0.8f, {0.2f, 0.2f, 0.2f}, 1, -1, false, false, true});
        table.push_back({"Logo/Logo02.bmd", "Logo/", ship, {0, 0, 180}, 0.8f, {1, 1, 1}, 1, 0, true, false, false});
    }
    // The black colour here is only a placeholder: fadeWithIntro makes prepareBackdrop overwrite
    // it with the title brightness before the model is drawn.
    table.push_back({"Logo/Logo03.bmd", "Logo/", {0, -600, 480}, {0, 0, 0}, 0.6f, {0, 0, 0}, 0, 1, false, true, false});
    table.push_back(
        {"Logo/Logo04.bmd", "Logo/", {-110, 1600, 50}, {0, 0, 0}, 3.0f, {0.5f, 0.5f, 0.5f}, 1, 0, false, false, false});
    return table;
}

struct BackdropBody
{
    std::int32_t kind;
    Vec3 position;
    std::int32_t actionA;
    std::int32_t actionB;
};

constexpr std::array<BackdropBody, 3> kBodies{{
    {1, {-200, -750, 250}, 101, 111},
    {0, {-240, -770, 250}, 115, 111},
    {2, {400, 50, 250}, 113, 99},
}};

// These follow the nine fixed warm-up steps, so entry 0 is step 9 and entry 10 is step 19. A
// longer or shorter list needs LoginScene::kPreloadSteps changed with it, or entries are skipped
// or the index runs past the end.
constexpr std::array<const char*, 11> kPreloadTextures{
    "Effect/Magic_Circle1.jpg",
    "Logo/New_Character201.tga",
    "Logo/New_Character202.jpg",
    "Logo/Delete01.tga",
    "Logo/Delete02.jpg",
    "Logo/Ok01.tga",
    "Logo/Ok02.jpg",
    "Logo/Interface01.tga",
    "Logo/Interface02.tga",
    "Logo/Interface03.tga",
    "Logo/Interface04.tga",
};

// A uniform draw in [0, 1) from the top 24 bits of the engine's output.
float unitDraw(std::mt19937& random)
{
    // A float holds 24 bits exactly, so the largest draw, 16777215, stays just below 1; converting
    // the full 32 bits could round up to 1.
    return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
}

// Gives a strength from 0.70 to 0.99 in steps of 0.01: an engine output of 45 leaves remainder 15
// and yields 0.85.
float flareDraw(std::mt19937& random)
{
    return static_cast<float>(random() % 30 + 70) * 0.01f;
}

Vec3 boneTranslation(const Matrix3x4& bone)
{
    // The matrix is stored row by row with four values each, so the translation is the last value
    // of each of the three rows.
    return {bone.m[3], bone.m[7], bone.m[11]};
}

} // namespace

// Does one step per call, so that the loading is spread over many frames instead of stalling one.
// The false result past the last step is what tells handleInput to stop.
bool preloadCharacterSceneAsset(SceneServices& services, int index)
{
    if (index < 0 || index >= LoginScene::kPreloadSteps)
    {
        return false;
    }
    if (index == 0)
    {
        services.modelLibrary.load("Logo/Logo05.bmd", "Logo/");
    }
    else if (index <= 4)
    {
        services.modelLibrary.load(numberedModelPath("Logo/Face", static_cast<unsigned>(index)), "Logo/");
    }
    else if (index == 5)
    {
        // The object lives only to the end of this branch, as do those of the next three steps;
        // what lasts is whatever their constructors leave in the shared services.
        ParticleTextures textures(services.textureCache);
    }
    else if (index == 6)
    {
        NewCharacterBox box(services.textureCache, services.gameData);
    }
    else if (index == 7)
    {
        ChatWindow chat(services.textureCache, services.uiCanvas, services.audio, services.gameData);
    }
    else if (index == 8)
    {
        OptionsWindow options(services.textureCache);
    }
    else
    {
        const auto texture = static_cast<std::size_t>(index - 9);
        services.textureCache.get(kPreloadTextures[texture], texture == 0);
    }
    return true;
}

LoginScene::LoginScene(SceneServices& services)
    : mServices(services), mRandom(std::random_device{}()), mCamera(0, introSeen),
      mPlayerModels(&services.modelLibrary, services.textureCache, &services.gameData),
      mFlareTexture(services.textureCache.get("Effect/flare01.jpg", true)),
      mCursorTexture(services.textureCache.get("Interface/Cursor.tga", false)),
      mCursorPushTexture(services.textureCache.get("Interface/CursorPush.tga", false)),
      mLoginInterface(services.textureCache, services.gameData, services.session, services.audio, services.settings)
{
    // The table's order is kept in mBackdropModels and is also the order of drawing and of the
    // flicker draws.
    for (const BackdropEntry& entry : backdropTable())
    {
        LoginBackdropModel model;
        model.model = services.modelLibrary.load(entry.path, entry.folder);
        model.position = entry.position;
        model.angles = entry.angles;
        model.scale = entry.scale;
        model.red = entry.colour.x;
        model.green = entry.colour.y;
        model.blue = entry.colour.z;
        model.lightFlag = entry.lightFlag;
        model.scrollingMesh = entry.scrollingMesh;
        model.animationSpeed = kAnimationSpeed;
        model.textureScroll = entry.textureScroll;
        model.fadeWithIntro = entry.fadeWithIntro;
        model.boneLights = entry.boneLights;
        mBackdropModels.push_back(model);
    }
    for (const BackdropBody& body : kBodies)
    {
        LoginBackdropHero hero;
        // The bodies are built on mPlayerModels, which is declared before mBackdropHeroes and
        // therefore destroyed after them.
        hero.hero = std::make_unique<Hero>(mPlayerModels, body.kind, body.position, Vec3{0, 0, 180}, 0.6f, 0);
        hero.actionA = body.actionA;
        hero.actionB = body.actionB;
        mBackdropHeroes.push_back(std::move(hero));
    }
    const Texture* spark = services.textureCache.get("Effect/Spark02.jpg", true);
    const Model* helper = services.modelLibrary.load("Player/Helper01.bmd", "Item/");
    // Made here and not in the initializer list because it needs the helper model and the spark
    // texture loaded just above.
    mCompanion =
        std::make_unique<CompanionModel>(helper, mFlareTexture, spark, kCompanionPoint, Vec3{0, 0, 180}, mRandom);
    // Taking over the starting phase keeps it from counting as a change; with 0 left in place, a
    // scene starting past the intro would play the title sound on its first simulate call.
    mRememberedPhase = mCamera.state;
    mVersionLine = services.gameData.formatText(456, services.gameData.clientInfo.displayVersion());
    services.audio.playMusic(kTitleMusic);
}

LoginScene::~LoginScene() = default;

// The camera moves first, so the phase checks below see this step's state and timer. The order of
// the random draws is fixed too: flicker, then bodies, then companion.
void LoginScene::simulate(float dt)
{
    mElapsed += dt;
    mCamera.tick(dt);
    if (mCamera.state != mRememberedPhase)
    {
        // The title sound belongs to the intro's first hop; a later login scene starts past the intro and its
        // first hop (from phase 2) stays silent.
        if (mRememberedPhase == 0)
        {
            mServices.audio.play(kTitleSound, 1.0f);
        }
        mRememberedPhase = mCamera.state;
    }
    if (mCamera.state == 1 && mCamera.timer >= kIntroFlagAfter)
    {
        introSeen = true;
    }

    // Rounds the step to whole units. With dt = 0.016 each call adds 9600, so the third call
    // reaches 28800, gives one tick and leaves 4800 for the next.
    mTickAccumulator += std::llrint(static_cast<double>(dt) * static_cast<double>(kUnitsPerSecond));
    std::int64_t ticks = 0;
    if (mTickAccumulator >= kTickUnits)
    {
        ticks = mTickAccumulator / kTickUnits;
        mTickAccumulator -= ticks * kTickUnits;
    }

    for (LoginBackdropModel& model : mBackdropModels)
    {
        if (model.model != nullptr)
        {
            model.animation.advance(model.model->skeleton, dt, model.animationSpeed);
        }
        // The flicker changes once per call, however many ticks it spans.
        if (ticks >= 1 && model.boneLights)
        {
            // Drawn for a model that failed to load as well, so the number of draws does not
            // depend on loading. Two separate statements fix which draw goes to which flare.
            model.flareA = flareDraw(mRandom);
            model.flareB = flareDraw(mRandom);
        }
    }

    // Chance that an action starts within dt, built from 1/128 per 0.04 s. The power makes it
    // independent of the step length: one step of 0.08 s has the same chance as two of 0.04 s. A
    // dt of 0 gives 0, so nothing starts; a full second gives about 0.18.
    const float p = 1.0f - std::pow(0.9921875f, dt * 25.0f);
    for (LoginBackdropHero& body : mBackdropHeroes)
    {
        if (p > unitDraw(mRandom))
        {
            body.hero->startAction(body.actionA);
        }
        // A separate draw, made whether or not the first one hit. When both hit, actionB is
        // started after actionA in the same step.
        if (p > unitDraw(mRandom))
        {
            body.hero->startAction(body.actionB);
        }
        body.hero->tick(dt, mRandom);
    }
    mCompanion->tick(dt, kCompanionPoint, mRandom);
    mLoginInterface.tick(dt);
}

void LoginScene::handleInput(const Input& input, const FrameInfo& frame)
{
    const UiCanvas& canvas = mServices.uiCanvas;
    UiMouse mouse = UiMouse::fromFrame(frame, canvas.scaleX, canvas.scaleY);
    mLoginInterface.handleInput(input, mouse, frame.time);
    // The warm-up waits until the scene has run for a second, then takes one step per call. Steps
    // 0 to 19 load; the call with 20 returns false and sets -1, which ends it for good.
    if (mPreloadIndex >= 0 && mElapsed > 1.0)
    {
        mPreloadIndex = preloadCharacterSceneAsset(mServices, mPreloadIndex) ? mPreloadIndex + 1 : -1;
    }
}

// During phase 0 the brightness grows by 0.05 per second, interpolated between steps: timer 2.0,
// alpha 0.5 and step 0.04 give 2.02 * 0.05 = 0.101. Any other phase uses the fixed 1.5.
float LoginScene::titleBrightness(float alpha, float step) const
{
    if (mCamera.state != 0)
    {
        return kPhaseBrightness;
    }
    return (mCamera.timer + alpha * step) * 25.0f * 0.002f;
}

RenderView LoginScene::cameraView(const FrameInfo& frame) const
{
    RenderView view;
    const auto h = static_cast<double>(frame.height);
    view.viewportX = 0;
    // The band starts a sixth of the way down and covers two thirds of the height: a window 1080
    // high gets y = 180 and height 720.
    view.viewportY = static_cast<std::int32_t>(h * 80.0 / 480.0);
    view.viewportWidth = static_cast<std::int32_t>(frame.width);
    view.viewportHeight = static_cast<std::int32_t>(h * 320.0 / 480.0);

    const Vec3 angles = mCamera.angles(frame.alpha);
    const Vec3 eye = mCamera.eyePosition(frame.alpha);
    // The Y turn is fixed at zero, so only the camera's x and z angles take part. The translation
    // by -eye is multiplied in last, which moves the world to the eye before it is turned.
    Matrix4x4 rotation = multiply(axisRotation({0, 1, 0}, 0.0f), axisRotation({1, 0, 0}, angles.x));
    rotation = multiply(rotation, axisRotation({0, 0, 1}, angles.z));
    view.view = multiply(rotation, translationMatrix(-eye));
    // The height is held to at least 1 so that a minimised window of height 0 does not divide by
    // zero.
    const float aspect =
        static_cast<float>(view.viewportWidth) / static_cast<float>(std::max<std::int32_t>(1, view.viewportHeight));
    view.projection = perspective(radians(SceneCamera::fieldOfView()), aspect, 20.0f, 2800.0f);
    return view;
}

// The lists of the last frame are cleared first and the uploads come last, after backdrop and
// interface have added everything; anything added after an upload would miss this frame.
void LoginScene::prepare(const FrameInfo& frame)
{
    mServices.modelRenderer.beginFrame();
    mServices.effects.clear();
    mSprites.clear();
    const double t = static_cast<double>(frame.alpha) * static_cast<double>(frame.step) + mElapsed;
    const RenderView view = cameraView(frame);
    prepareBackdrop(frame, static_cast<float>(t * 1000.0), view);
    prepareInterface(frame);
    mServices.modelRenderer.upload();
    mServices.effects.upload();
    mServices.uiCanvas.upload();
}

void LoginScene::prepareBackdrop(const FrameInfo& frame, float timeMs, const RenderView& view)
{
    ModelRenderer& renderer = mServices.modelRenderer;
    BodyRenderer& body = mServices.bodyRenderer;
    // Runs from 0 down to nearly -1 every 4 seconds, one full texture width, so the restart does
    // not show on a repeating texture. At 5000 ms the remainder is 1000 and the offset -0.25.
    const float uvScroll = -static_cast<float>(static_cast<std::int64_t>(timeMs) % 4000) * 0.00025f;
    const float brightness = titleBrightness(frame.alpha, frame.step);

    for (LoginBackdropModel& entry : mBackdropModels)
    {
        if (entry.model == nullptr)
        {
            continue;
        }
        if (entry.fadeWithIntro)
        {
            entry.red = brightness;
            entry.green = brightness;
            entry.blue = brightness;
            entry.light = brightness;
        }
        const Skeleton& skeleton = entry.model->skeleton;
        // One buffer serves every model in turn, so the flares below must read their bones before
        // the next pass overwrites it.
        mBoneScratch.resize(skeleton.boneCount());
        PoseOptions pose;
        pose.angles = entry.angles;
        if (entry.animation.blendDuration > 0.0f)
        {
            pose.blendFrom = &entry.animation.blendFrom;
            pose.blendWeight = entry.animation.blendWeight(frame.alpha, frame.step);
        }
        skeleton.evaluate(entry.animation.frameAt(skeleton, frame.alpha), pose, mBoneScratch);

        ModelDraw draw;
        draw.model = entry.model;
        draw.paletteBase = renderer.addBonePalette(mBoneScratch);
        draw.scale = entry.scale;
        draw.position = entry.position;
        draw.colour = {entry.red, entry.green, entry.blue};
        draw.lit = entry.lightFlag != 0;
        // The scrolling mesh glows over the model at the entry's light: the title fades in through both.
        ModelDrawOptions options;
        options.flags = DrawTextured;
        options.alpha = 1.0f;
        options.highlightMesh = entry.scrollingMesh;
        options.highlightBrightness = entry.light;
        options.uvScroll = {entry.textureScroll ? uvScroll : 0.0f, 0.0f};
        body.draw(draw, options, timeMs);

        if (entry.boneLights && mFlareTexture != nullptr)
        {
            for (std::int32_t bone = kFirstLightBone; bone <= kFirstLightBone + 1; ++bone)
            {
                // Bones are visited in rising order, so the first missing one ends the loop; a
                // skeleton of nine bones gets a flare on bone 8 only.
                if (skeleton.boneCount() <= static_cast<std::size_t>(bone))
                {
                    break;
                }
                const float strength = bone == kFirstLightBone ? entry.flareA : entry.flareB;
                Sprite flare;
                flare.texture = mFlareTexture;
                // The angles already went into the pose, so only scale and position are applied
                // here: at scale 0.8 a bone at (100, 0, 0) of the ship at (400, 400, 0) puts its
                // flare at (480, 400, 0).
                flare.position =
                    entry.position + entry.scale * boneTranslation(mBoneScratch[static_cast<std::size_t>(bone)]);
                flare.size = textureSpriteSizeReduced(*mFlareTexture, 1.0f);
                // Green and blue are fixed shares of the strength, which keeps the tint orange
                // while it flickers: 0.8 gives (0.8, 0.4, 0.16).
                flare.r = strength;
                flare.g = strength * 0.5f;
                flare.b = strength * 0.2f;
                flare.alpha = 1.0f;
                flare.blend = 2;
                mSprites.push_back(flare);
            }
        }
    }
    for (LoginBackdropHero& entry : mBackdropHeroes)
    {
        entry.hero->draw(renderer, body, frame.alpha, frame.step, timeMs, 1, mBoneScratch, nullptr, nullptr);
    }
    // The companion is handed the sprite list as well, so the billboards can be built only after
    // this call.
    mCompanion->draw(renderer, body, mSprites, frame.alpha, frame.step, timeMs, true, mBoneScratch);
    addSpriteBillboards(mServices.effects, mSprites, view);
}

void LoginScene::prepareInterface(const FrameInfo& frame)
{
    UiCanvas& canvas = mServices.uiCanvas;
    // Must come before the mouse is converted, since the canvas gets this frame's size here and
    // its scale is read on the next line.
    canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
    UiMouse mouse = UiMouse::fromFrame(frame, canvas.scaleX, canvas.scaleY);
    // Clicks are acted on in handleInput; clearing them here keeps drawing from reacting to the
    // same click again.
    mouse.clicked = false;
    mouse.doubleClicked = false;
    mLoginInterface.draw(canvas, mouse, frame.alpha, frame.time);

    const GameData& data = mServices.gameData;
    const float y = 479.0f - canvas.lineHeight();
    const std::string& left = data.text(454);
    // The two texts meet at x = 335: this one ends there and the next begins there, so a width of
    // 100 starts it at 235.
    canvas.drawText(335.0f - canvas.textWidth(left), y, left, kBottomLineColour, kBottomLineShade);
    canvas.drawText(335.0f, y, data.text(455), kBottomLineColour, kBottomLineShade);
    canvas.drawText(0.0f, y, mVersionLine, kBottomLineColour, kBottomLineShade);

    // Drawn last so that the cursor lies over the interface and the bottom line.
    const Texture* cursor = mouse.held ? mCursorPushTexture : mCursorTexture;
    UiRect whole{};
    canvas.drawImage(cursor, mouse.x - 2.0f, mouse.y - 2.0f, 24.0f, 24.0f, 0xffffffff, whole, 1);
}

// Computes the view again instead of storing it, so the camera must not advance between prepare
// and render, or the billboards would be turned for another view. The interface goes last, over
// the 3D scene.
void LoginScene::render(const FrameInfo& frame)
{
    const RenderView view = cameraView(frame);
    const Texture& white = mServices.textureCache.white();
    mServices.modelRenderer.render(view, mServices.samplers, white, 0);
    mServices.effects.render(multiply(view.projection, view.view), view.viewportX, view.viewportY, view.viewportWidth,
                             view.viewportHeight, mServices.samplers, white, -1);
    mServices.uiCanvas.render(mServices.samplers, white, -1);
}

bool LoginScene::wantsTextInput() const
{
    return mLoginInterface.wantsTextInput();
}

bool LoginScene::quitRequested() const
{
    return mLoginInterface.quit();
}

// Null means stay here. Once the list is requested every call builds another CharacterScene, so
// the caller should keep the first one it gets.
std::unique_ptr<Scene> LoginScene::nextScene()
{
    if (!mLoginInterface.listRequested())
    {
        return nullptr;
    }
    return std::make_unique<CharacterScene>(mServices);
}

} // namespace zq
