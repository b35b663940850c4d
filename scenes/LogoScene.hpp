// The game role's first scene: the logo screen.
#pragma once

#include "app/core/Scene.hpp"

namespace zq
{

struct SceneServices;

class LogoScene : public Scene
{
public:
    explicit LogoScene(SceneServices& services);

    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    std::unique_ptr<Scene> nextScene() override;

    /// The logo has been drawn at least once.
    bool drawn() const { return mDrawn; }

private:
    [[maybe_unused]] SceneServices& mServices; // the scene draws nothing of its own yet
    bool mDrawn = false;
};

} // namespace zq
