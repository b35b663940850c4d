// The game role's login scene: a slowly moving 3D title backdrop behind the login interface, the title
// music, and the warm-up of the character scene's assets.
#pragma once

#include "core/Math.hpp"
#include "core/Scene.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "world/CompanionModel.hpp"
#include "world/Hero.hpp"
#include "world/PlayerModels.hpp"
#include "world/SceneCamera.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zq
{

struct Model;
struct SceneServices;
class Texture;

/// One static or animated title model; a model that failed to load is null and skipped.
struct LoginBackdropModel
{
    const Model* model = nullptr;
    Vec3 position;
    Vec3 angles; ///< degrees
    float scale = 1.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    std::uint8_t lightFlag = 1;
    std::int32_t scrollingMesh = -1;
    /// Kept for the renderer; this renderer lights by the draw's colour alone.
    float light = 1.0f;
    float animationSpeed = 0.0f;
    AnimationState animation;
    float flareA = 1.0f;
    float flareB = 1.0f;
    bool textureScroll = false;
    bool fadeWithIntro = false;
    bool boneLights = false;
};

/// One of the three player bodies of the backdrop.
struct LoginBackdropHero
{
    std::unique_ptr<Hero> hero;
    std::int32_t actionA = 0;
    std::int32_t actionB = 0;
};

/// One warm-up step of the character scene's assets; false (nothing done) for index 20 and above.
bool preloadCharacterSceneAsset(SceneServices& services, int index);

class LoginScene : public Scene
{
public:
    static constexpr int kPreloadSteps = 20;
    static constexpr const char* kTitleSound = "Sound/iTitle.wav";
    static constexpr const char* kTitleMusic = "Music/RaVarad.mp3";

    /// Loads the backdrop (it may block while models and textures load) and starts the connection to the
    /// connect server through the login interface.
    explicit LoginScene(SceneServices& services);
    ~LoginScene() override;

    void simulate(float dt) override;
    void handleInput(const Input& input, const FrameInfo& frame) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    bool wantsTextInput() const override;
    bool quitRequested() const override;
    /// The character scene once the interface has asked for the character list.
    std::unique_ptr<Scene> nextScene() override;

    /// The camera of a frame: the middle band of the window.
    RenderView cameraView(const FrameInfo& frame) const;
    void prepareBackdrop(const FrameInfo& frame, float timeMs, const RenderView& view);
    void prepareInterface(const FrameInfo& frame);

    /// Set once the intro's first camera hop has played for 0.64 s; later login scenes start without it.
    static bool introSeen;

    LoginInterface& loginInterface() { return mLoginInterface; }
    /// The scene's engine: the flicker draws come first in each simulate call, so tests can predict them.
    std::mt19937& random() { return mRandom; }
    const SceneCamera& camera() const { return mCamera; }
    const std::vector<LoginBackdropModel>& backdropModels() const { return mBackdropModels; }
    const std::vector<Sprite>& sprites() const { return mSprites; }
    double elapsed() const { return mElapsed; }
    int preloadIndex() const { return mPreloadIndex; }
    /// The title brightness of the frame at interpolation factor alpha.
    float titleBrightness(float alpha, float step) const;

private:
    SceneServices& mServices;
    std::mt19937 mRandom;
    SceneCamera mCamera;
    PlayerModels mPlayerModels;
    std::vector<LoginBackdropModel> mBackdropModels;
    std::vector<LoginBackdropHero> mBackdropHeroes;
    std::unique_ptr<CompanionModel> mCompanion;
    std::vector<Matrix3x4> mBoneScratch;
    std::vector<Sprite> mSprites;
    std::int64_t mTickAccumulator = 0;
    const Texture* mFlareTexture = nullptr;
    const Texture* mCursorTexture = nullptr;
    const Texture* mCursorPushTexture = nullptr;
    std::string mVersionLine;
    LoginInterface mLoginInterface;
    double mElapsed = 0.0;
    int mRememberedPhase = 0;
    int mPreloadIndex = 0;
};

} // namespace zq
