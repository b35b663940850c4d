// Logo scene.
#include "scenes/LogoScene.hpp"

#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "scenes/login/LoginScene.hpp"

#include <cmath>

namespace zq
{

namespace
{
// Draws one picture in the middle of the frame and one in its top right corner, then hands over to
// the login scene. Places are worked out in whole pixels and divided by the canvas scale just
// before drawing. The canvas is filled and uploaded in prepare and drawn in render, which also
// sets the flag that nextScene waits for.
constexpr float kLogoWidth = 256.0f;
constexpr float kLogoHeight = 195.0f;
constexpr float kLoadingWidth = 120.0f;
constexpr float kLoadingHeight = 60.0f;
// The part of the loading picture that is drawn, from its top left corner: 128 by 64 would give
// 120 by 60.
constexpr float kLoadingShare = 0.9375f;

// A pixel rectangle in interface units, with the far edges converted on their own so that the drawn size
// stays whole pixels.
UiRect pixelsToInterface(float x, float y, float width, float height, float scaleX, float scaleY)
{
    return {x / scaleX, y / scaleY, (x + width) / scaleX - x / scaleX, (y + height) / scaleY - y / scaleY};
}
} // namespace

LogoScene::LogoScene(SceneServices& services)
    : mServices(services), mLogoTexture(services.textureCache.get(kLogoPicture, false)),
      mLoadingTexture(services.textureCache.get(kLoadingPicture, false))
{
}

UiRect LogoScene::logoRect(float width, float height, float scaleX, float scaleY)
{
    // Rounds down to a whole pixel: a width of 1025 gives 384.5, so the picture starts at 384.
    const float x = std::floor(width * 0.5f - kLogoWidth / 2.0f);
    const float y = std::floor(height * 0.5f - kLogoHeight / 2.0f);
    return pixelsToInterface(x, y, kLogoWidth, kLogoHeight, scaleX, scaleY);
}

UiRect LogoScene::loadingRect(float width, float scaleX, float scaleY)
{
    return pixelsToInterface(width - kLoadingWidth, 0.0f, kLoadingWidth, kLoadingHeight, scaleX, scaleY);
}

UiRect LogoScene::loadingSource(const Texture& texture)
{
    // A scale below 1 counts as 1, which also keeps the divisions below from dividing by zero.
    // With a scale of 2, a texture 256 wide counts as 128, and 120 of that is drawn.
    const std::int32_t scale = texture.scale < 1 ? 1 : texture.scale;
    return {0.0f, 0.0f, kLoadingShare * static_cast<float>(texture.width / scale),
            kLoadingShare * static_cast<float>(texture.height / scale)};
}

void LogoScene::prepare(const FrameInfo& frame)
{
    UiCanvas& canvas = mServices.uiCanvas;
    canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
    const auto w = static_cast<float>(frame.width);
    const auto h = static_cast<float>(frame.height);

    const UiRect logo = logoRect(w, h, canvas.scaleX, canvas.scaleY);
    UiRect logoSource{0.0f, 0.0f, kLogoWidth, kLogoHeight};
    canvas.drawImage(mLogoTexture, logo.x, logo.y, logo.width, logo.height, 0xffffffff, logoSource, 0);

    const UiRect loading = loadingRect(w, canvas.scaleX, canvas.scaleY);
    UiRect loadingPart = loadingSource(*mLoadingTexture);
    canvas.drawImage(mLoadingTexture, loading.x, loading.y, loading.width, loading.height, 0xffffffff, loadingPart, 0);
    canvas.upload();
}

void LogoScene::render(const FrameInfo& /*frame*/)
{
    mServices.uiCanvas.render(mServices.samplers, mServices.textureCache.white(), -1);
    // Set after the draw call, so the scene cannot end before its pictures were drawn once.
    mDrawn = true;
}

std::unique_ptr<Scene> LogoScene::nextScene()
{
    if (!mDrawn)
    {
        return nullptr;
    }
    // Each call from here on builds a new login scene, as the flag is not cleared.
    return std::make_unique<LoginScene>(mServices);
}

} // namespace zq
