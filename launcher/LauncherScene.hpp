// The launcher role's only scene.
#pragma once

#include "app/core/Scene.hpp"

namespace zq
{

struct SceneServices;

class LauncherScene : public Scene
{
public:
    explicit LauncherScene(SceneServices& services);

    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    ClearColor clearColor() const override;
    std::string windowTitle(float fps) const override;
    std::unique_ptr<Scene> nextScene() override;
    std::optional<std::pair<float, float>> dragArea() const override;

private:
    [[maybe_unused]] SceneServices& mServices; // the scene draws nothing of its own yet
};

} // namespace zq
