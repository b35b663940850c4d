// Logo scene.
#include "scenes/LogoScene.hpp"

namespace zq
{

LogoScene::LogoScene(SceneServices& services) : mServices(services) {}

void LogoScene::prepare(const FrameInfo& /*frame*/) {}

void LogoScene::render(const FrameInfo& /*frame*/)
{
    mDrawn = true;
}

std::unique_ptr<Scene> LogoScene::nextScene()
{
    // Stays until the login scene exists to hand over to.
    return nullptr;
}

} // namespace zq
