// The character selection scene. For now a least stand-in: it takes the services, clears the screen and keeps
// the character list the session hands over, so that the login road has somewhere to arrive.
#pragma once

#include "app/core/Scene.hpp"
#include "net/CharacterListEntry.hpp"

#include <vector>

namespace zq
{

struct SceneServices;

class CharacterScene : public Scene
{
public:
    explicit CharacterScene(SceneServices& services);

    /// Takes the session's events and keeps the last character list among them.
    void handleInput(const Input& input, const FrameInfo& frame) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    std::unique_ptr<Scene> nextScene() override;

    bool listReceived() const { return mListReceived; }
    const std::vector<CharacterListEntry>& characters() const { return mCharacters; }

private:
    SceneServices& mServices;
    bool mListReceived = false;
    std::vector<CharacterListEntry> mCharacters;
};

} // namespace zq
