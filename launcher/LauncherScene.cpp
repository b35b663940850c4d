// Launcher scene.
#include "launcher/LauncherScene.hpp"

#include "platform/ProgramNames.hpp"

namespace zq
{

namespace
{

// The top band of the borderless window moves it, except where the window's own buttons sit at its right.
constexpr float kDragTop = 0.0625f;
constexpr float kDragRight = 0.075f;

} // namespace

LauncherScene::LauncherScene(SceneServices& services) : mServices(services) {}

void LauncherScene::prepare(const FrameInfo& /*frame*/) {}

void LauncherScene::render(const FrameInfo& /*frame*/) {}

ClearColor LauncherScene::clearColor() const
{
    return {13.0f / 255.0f, 15.0f / 255.0f, 22.0f / 255.0f, 1.0f};
}

std::string LauncherScene::windowTitle(float /*fps*/) const
{
    return std::string(platform::kProgramTitle);
}

std::unique_ptr<Scene> LauncherScene::nextScene()
{
    // The launcher starts the game as a separate process; it never switches scene.
    return nullptr;
}

std::optional<std::pair<float, float>> LauncherScene::dragArea() const
{
    return std::pair{kDragTop, kDragRight};
}

} // namespace zq
