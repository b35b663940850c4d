// The characters' part of the frame: every character around the hero drawn through the character set, its
// poses spread over the worker pool, with the scene's view test, scratch lists and the selected character; then
// the cloth and the monsters' sprites from the points of that draw.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"

namespace zq
{

void WorldScene::drawCharacters(const FrameInfo& frame, float t, float clockMs)
{
    if (!characterVisibility)
    {
        characterVisibility = [this](Vec3 point) { return pointVisible(point); };
    }
    const bool shadows = world->mapNumber != 10 && !services.settings.antilag[kDeleteShadows];
    characters.draw(services.modelRenderer, services.bodyRenderer, *world, t, frame.alpha, frame.step, clockMs, true,
                    shadows, characterVisibility, boneScratch, selectedTarget(), &sprites, &jointChains,
                    &services.workerPool);
}

void WorldScene::drawCharacterCloth(float t, float clockMs)
{
    characters.drawCloth(services.effects);
    characters.addMonsterSprites(services.effects, *world, t, clockMs, sprites);
}

} // namespace zq
