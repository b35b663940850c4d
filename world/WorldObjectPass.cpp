// The shared pass over a world's objects.
#include "world/WorldObjectPass.hpp"

#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/World.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Poses and submits the visible objects of a world in a single pass. Angles and position follow
// the tick factor, while fade and animation frame follow the frame factor. Each pose is evaluated
// into scratch lists that the next object overwrites, so glow sprites and palette must take what
// they need within the same iteration. The hook gets the first chance to draw, and the plain draw
// follows if it declines.
float shortArc(float previous, float current, float t)
{
    return lerpDegrees(previous, current, t);
}

} // namespace

Vec3 shortArcAngles(Vec3 previous, Vec3 current, float t)
{
    return {shortArc(previous.x, current.x, t), shortArc(previous.y, current.y, t), shortArc(previous.z, current.z, t)};
}

void drawWorldObjects(World& world, const WorldObjectFrame& frame, const WorldObjectTargets& targets,
                      const WorldObjectDrawHook& hook)
{
    world.prepareObjects(frame.clockMs);
    const float t = frame.tickFactor;
    for (const WorldObject& object : world.objects)
    {
        if (!object.visible || object.model == nullptr)
        {
            continue;
        }
        const bool glow = objectHasGlow(world.mapNumber, object.type);
        const bool spritesOnly = object.hiddenMesh == -2;
        // A hidden mesh of -2 leaves only the glow to show, so without one the pose would be
        // wasted work.
        if (spritesOnly && !glow)
        {
            continue;
        }
        const float alpha = object.previousFade + (object.fade - object.previousFade) * frame.frameAlpha;
        if (alpha < 0.01f)
        {
            continue;
        }

        const Skeleton& skeleton = object.model->skeleton;
        targets.pose.resize(skeleton.boneCount());
        PoseOptions options;
        options.angles = shortArcAngles(object.previousAngles, object.angles, t);
        const Vec3 position = lerp(object.previousPosition, object.position, t);
        skeleton.evaluate(object.animation.frameAt(skeleton, frame.frameAlpha), options, targets.pose);

        if (glow)
        {
            targets.worldPose.assign(targets.pose.begin(), targets.pose.end());
            for (Matrix3x4& m : targets.worldPose)
            {
                // Scaling covers the translation column too and must precede the move: a bone at
                // 10 with scale 2 and position 500 ends at 520.
                for (float& v : m.m)
                {
                    v *= object.scale;
                }
                m.at(0, 3) += position.x;
                m.at(1, 3) += position.y;
                m.at(2, 3) += position.z;
            }
            addObjectGlowSprites(world.mapNumber, object, targets.worldPose, t, frame.clockMs, frame.levelFlag,
                                 targets.glowTextures, targets.sprites);
        }
        if (spritesOnly)
        {
            continue;
        }

        ModelDraw instance;
        instance.model = object.model;
        // The palette takes the unscaled pose, because scale and position travel in the instance;
        // using worldPose here would apply them twice.
        instance.paletteBase = targets.renderer.addBonePalette(targets.pose);
        instance.scale = object.scale;
        instance.position = position;
        const Vec3 light = world.lightAt(position.x, position.y);
        const Vec3 colour = object.glowColour + (object.fullLight ? light : light * frame.unlitLightShare);
        instance.colour = {colour.x, colour.y, colour.z};
        instance.lit = true;
        instance.specialMesh = object.scrollMesh;
        ModelDrawOptions pass;
        pass.flags = frame.drawFlags;
        pass.alpha = alpha;
        pass.highlightMesh = object.brightMesh;
        pass.highlightBrightness = object.brightness;
        pass.uvScroll = {object.scrollU, object.scrollV};
        pass.excludedMesh = object.hiddenMesh;
        // The hook receives the instance by mutable reference, so changes it makes before
        // answering false carry over into the plain draw.
        if (hook && hook(targets.body, instance, pass, object, targets.pose))
        {
            continue;
        }
        targets.body.draw(instance, pass, frame.clockMs);
    }
}

} // namespace zq
