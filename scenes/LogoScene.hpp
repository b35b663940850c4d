// The game role's first scene: the publisher logo and a loading picture for one drawn frame.
#pragma once

#include "core/Scene.hpp"
#include "graphics/UiCanvas.hpp"

namespace zq
{

struct SceneServices;
class Texture;

/// Draws one frame and then hands over to the login scene, whose construction (the login backdrop's
/// loading) runs while that frame stays on screen.
class LogoScene : public Scene
{
public:
    static constexpr const char* kLogoPicture = "Local/Korventlogo.jpg";
    static constexpr const char* kLoadingPicture = "Local/Loading01.jpg";

    explicit LogoScene(SceneServices& services);

    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    /// The login scene once a frame has been rendered; none before.
    std::unique_ptr<Scene> nextScene() override;

    /// The logo has been drawn at least once.
    bool drawn() const { return mDrawn; }

    /// The logo's interface rectangle for a drawable of width x height pixels at the canvas scale: 256 x 195
    /// pixels on whole pixels around the centre, whatever the window size.
    static UiRect logoRect(float width, float height, float scaleX, float scaleY);
    /// The loading picture's: the top right 120 x 60 pixels.
    static UiRect loadingRect(float width, float scaleX, float scaleY);
    /// The part of the loading picture drawn: its outer sixteenth (right and bottom) cut off.
    static UiRect loadingSource(const Texture& texture);

private:
    SceneServices& mServices;
    Texture* mLogoTexture;
    Texture* mLoadingTexture;
    bool mDrawn = false;
};

} // namespace zq
