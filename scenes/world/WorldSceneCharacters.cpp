// The least drawing of the characters around the hero, until the characters draw themselves: each visible one
// posed from its animation and drawn plainly with the body renderer (players through their bodies).
#include "app/core/FrameInfo.hpp"
#include "app/core/SceneServices.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "scenes/world/WorldScene.hpp"

namespace zq
{

void WorldScene::drawCharacters(const FrameInfo& frame, float t, float clockMs)
{
    ModelRenderer& renderer = services.modelRenderer;
    BodyRenderer& body = services.bodyRenderer;
    for (const auto& entry : characters.characters)
    {
        WorldCharacter& other = *entry;
        const Vec3 position = other.movement.positionAt(t);
        other.visible = visibilityTest(position);
        if (!other.visible)
        {
            continue;
        }
        if (other.body)
        {
            other.body->position = position;
            other.body->angles.z = other.movement.angleAt(t);
            other.body->inWorld = true;
            other.body->draw(renderer, body, frame.alpha, frame.step, clockMs, 1, boneScratch, &sprites, &jointChains);
            continue;
        }
        if (other.model == nullptr)
        {
            continue;
        }
        const Skeleton& skeleton = other.model->skeleton;
        boneScratch.resize(skeleton.boneCount());
        PoseOptions options;
        options.angles = {0.0f, 0.0f, other.movement.angleAt(t)};
        skeleton.evaluate(other.animation.frameAt(skeleton, frame.alpha), options, boneScratch);
        ModelDraw instance;
        instance.model = other.model;
        instance.paletteBase = renderer.addBonePalette(boneScratch);
        instance.scale = other.modelInfo.scale;
        instance.position = position;
        const Vec3 light = world->lightAt(position.x, position.y);
        instance.colour = {light.x, light.y, light.z};
        instance.lit = true;
        ModelDrawOptions pass;
        pass.alpha = other.alpha;
        body.draw(instance, pass, clockMs);
    }
}

} // namespace zq
