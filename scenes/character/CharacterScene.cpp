// Character scene stand-in.
#include "scenes/character/CharacterScene.hpp"

#include "app/core/SceneServices.hpp"
#include "net/ServerSession.hpp"

namespace zq
{

CharacterScene::CharacterScene(SceneServices& services) : mServices(services) {}

void CharacterScene::handleInput(const Input& /*input*/, const FrameInfo& /*frame*/)
{
    for (SessionEvent& event : mServices.session.takeEvents())
    {
        if (event.kind == SessionEventKind::CharacterList)
        {
            mCharacters = std::move(event.characters);
            mListReceived = true;
        }
    }
}

void CharacterScene::prepare(const FrameInfo& /*frame*/) {}

void CharacterScene::render(const FrameInfo& /*frame*/) {}

std::unique_ptr<Scene> CharacterScene::nextScene()
{
    return nullptr;
}

} // namespace zq
