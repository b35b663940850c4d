// Launcher scene: the background world behind the interface. Showing a place, the camera, the 25 Hz world
// tick, the world's part of a frame and its draw.
#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "launcher/LauncherClock.hpp"
#include "launcher/LauncherScene.hpp"
#include "net/ViewMessages.hpp"
#include "world/ObjectExtras.hpp"
#include "world/ViewHelpers.hpp"
#include "world/WorldObjectPass.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

using launcherclock::kUnitsPerSecond;
constexpr float kTickSeconds = 0.04f;
// Objects are posed within this much of the eye (plus their own reach), creatures and characters within it.
constexpr float kDrawReach = 4200.0f;
constexpr float kPointRadius = 600.0f;

float planarDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

void LauncherScene::showPlace(unsigned index)
{
    mCurrentPlace = index;
    mParticles.clear();
    mAmbientEffects.clear();
    mCharacters.clear();
    mWanderers.clear();
    mCameraKeys.clear();

    const std::int32_t map = launcherPlaces[index].map;
    mWorld = World::load(mServices.dataFolder, mServices.modelLibrary, mServices.textureCache, map);
    mSkyColour = mSetup.localTime ? mapSkyColour(mServices.gameData, map, mSetup.localTime())
                                  : mapSkyColour(mServices.gameData, map);
    if (!mWorld)
    {
        // The place shows no world for its turn: embers and the dark clear colour.
        mTerrain.resetDrawLists();
        return;
    }

    mTerrain.build(mWorld->terrainSource());
    mCreatures.load(map, mWorld->folderNumber);
    mAttributeCopy.assign(mWorld->attributes.cells.begin(), mWorld->attributes.cells.end());
    mCharacters.mapNumber = map;
    spawnPlaceCharacters();
    mCameraKeys = buildCameraKeys();

    const MapMusic music = musicForMap(map, true, 0, 0, 0);
    for (const std::string_view track : music.stops())
    {
        mServices.audio.stopMusic(track);
    }
    if (music.play)
    {
        mServices.audio.playMusic(*music.play);
    }
}

void LauncherScene::spawnPlaceCharacters()
{
    const std::int32_t map = launcherPlaces[mCurrentPlace].map;
    std::uint16_t id = 1;
    for (const PlaceCharacter& row : placeCharacters)
    {
        if (row.map != map)
        {
            continue;
        }
        ViewportEntry entry;
        entry.kind = kViewportMonster;
        entry.id = id;
        entry.x = static_cast<std::uint8_t>(row.x);
        entry.y = static_cast<std::uint8_t>(row.y);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.direction = static_cast<std::uint8_t>(row.direction);
        entry.type = row.type;
        mCharacters.add(*mWorld, entry, mPathFinder, mAttributeCopy);
        if (row.range > 0)
        {
            mWanderers.push_back({id, row.x, row.y, row.range, static_cast<std::int32_t>(mEngine() % 225u)});
        }
        ++id;
    }
}

std::vector<CameraKey> LauncherScene::buildCameraKeys() const
{
    const LauncherPlace& place = launcherPlaces[mCurrentPlace];
    return mWorld ? zq::buildCameraKeys(place.keys, place.map, *mWorld) : std::vector<CameraKey>{};
}

CameraPose LauncherScene::cameraPose(double time) const
{
    return cameraPoseAt(mCameraKeys, mCurrentPlace, time);
}

RenderView LauncherScene::cameraAt(const FrameInfo& frame) const
{
    const double t = mClock + static_cast<double>(frame.alpha * frame.step);
    const CameraPose pose = groundedPose(cameraPose(t), mWorld ? &*mWorld : nullptr);
    return launcherView(pose, frame.width, frame.height, mSkyColour);
}

void LauncherScene::worldTick()
{
    World& world = *mWorld;

    // 1-2. The map's own step around the point the camera looks at.
    const float fh = world.heightAt(mPose.target.x, mPose.target.y);
    const Vec3 focus{mPose.target.x, mPose.target.y, fh};
    const auto ms = static_cast<float>(mClock * 1000.0);
    WorldTickContext context;
    context.heroPosition = focus;
    context.time = ms;
    context.particles = &mParticles;
    context.ambientEffects = &mAmbientEffects;
    context.events = &mWorldRequests;
    context.sounds = &mSoundQueue;
    world.tick(context, mEngine);
    mWorldRequests.clear();

    // 3. The small life around it.
    AmbientTickInput ambient;
    ambient.focus = focus;
    ambient.eye = mPose.eye;
    ambient.tile = world.tileAt(focus.x, focus.y);
    ambient.attribute = world.attributeAt(focus.x, focus.y);
    ambient.clockMs = ms;
    ambient.ambientEffects = &mAmbientEffects;
    mCreatureSounds.clear();
    mCreatures.tick(world, ambient, mEngine, mCreatureSounds);
    mSoundQueue.insert(mSoundQueue.end(), mCreatureSounds.begin(), mCreatureSounds.end());

    // 4-6. Where the characters stand, the wanderers' walks, then the characters' own step.
    mAttributeCopy.assign(world.attributes.cells.begin(), world.attributes.cells.end());
    mCharacters.markBlockingCells(mAttributeCopy);
    stepWanderers(mWanderers, mAttributeCopy, mEngine,
                  [this, &world](const WalkRecord& order)
                  { mCharacters.handleMove(world, order, mPathFinder, mAttributeCopy); });
    mCharacters.heroId = 0;
    mCharacters.heroPosition = focus;
    mCharacters.tick(world, mPathFinder, mAttributeCopy);

    // 7-8. The monsters' effects (their lights reach the world, nothing else is used here); the characters'
    // sounds join the tick's, their other requests go unused.
    mCharacters.monsterEffectsTick(world, ms, {});
    const std::vector<std::string_view>& characterSounds = mCharacters.sounds.take();
    mSoundQueue.insert(mSoundQueue.end(), characterSounds.begin(), characterSounds.end());
    mCharacters.finishedAttacks.take();
    mCharacters.gatePoints.take();
    mCharacters.gatePointsKind60.take();
    mCharacters.speechRequests.take();
    mCharacters.deathEffects.take();

    // 9-10. Particles and ambient effects.
    mParticles.tick(
        [&world](float x, float y) { return world.heightAt(x, y); },
        [&world](Vec3 position, Vec3 colour, std::int32_t radius) { world.addLight(position, colour, radius); }, {});
    mAmbientEffects.tick(ambientEffectsTick(world, ms), mEngine);

    // 11. The tick's sounds.
    for (const std::string_view sound : mSoundQueue)
    {
        mServices.audio.play(sound);
    }
    mSoundQueue.clear();
}

void LauncherScene::prepareWorld(const FrameInfo& frame)
{
    World& world = *mWorld;
    ModelRenderer& renderer = mServices.modelRenderer;
    BodyRenderer& body = mServices.bodyRenderer;
    SpriteBatch& effects = mServices.effects;

    // 1-3. Time, camera and the fraction of the running tick.
    const float ahead = frame.alpha * frame.step;
    const double t = mClock + static_cast<double>(ahead);
    const auto ms = static_cast<float>(t * 1000.0);
    const RenderView camera = cameraAt(frame);
    mPose = cameraPose(t);
    const float k =
        std::clamp((static_cast<float>(static_cast<double>(mTickAccumulator) / kUnitsPerSecond) + ahead) / kTickSeconds,
                   0.0f, 1.0f);

    // 4-5. What is near enough to pose and what is in view.
    const FrustumPlanes frustum = frustumPlanes(multiply(camera.projection, camera.view));
    const Vec3 eye = groundedPose(mPose, &world).eye;
    for (WorldObject& object : world.objects)
    {
        const float reach = std::max(1.0f, object.scale) * kPointRadius;
        object.active = planarDistance(object.position, eye) < reach + kDrawReach;
        object.visible = object.active && sphereInFrustum(frustum, object.position, reach);
    }

    // 6-7. The light of the frame and the objects.
    const MapRows lightRows = world.blendLights(k);
    prepareWorldObjects(k, frame.alpha, ms);

    // 8-11. Creatures and characters near the eye and in view.
    const auto near = [&frustum, eye](Vec3 point)
    { return planarDistance(point, eye) < kDrawReach && sphereInFrustum(frustum, point, kPointRadius); };
    mCreatures.draw(renderer, body, world, k, frame.alpha, ms, true, true, AmbientCreatures::VisibilityTest(near),
                    mBones, mSprites, effects);
    mCharacters.draw(renderer, body, world, k, frame.alpha, frame.step, ms, true, true, CharacterVisibilityTest(near),
                     mBones, std::nullopt, &mSprites, nullptr, &mServices.workerPool);
    mCharacters.drawCloth(effects);
    mCharacters.addMonsterSprites(effects, world, k, ms, mSprites);

    // 12-13. Particles and ambient effects, turned to face the camera.
    mParticles.draw(mParticleTextures, k, mSprites);
    mAmbientEffects.draw(mAmbientEffectTextures, k, mSprites);
    addSpriteBillboards(effects, mSprites, camera);
    mSprites.clear();

    // 14. The terrain's light of the frame.
    mTerrain.setLight(world.blendedLight, lightRows);
    mTerrain.uploadLight();
}

void LauncherScene::prepareWorldObjects(float tickFactor, float frameAlpha, float clockMs)
{
    WorldObjectFrame pass;
    pass.tickFactor = tickFactor;
    pass.frameAlpha = frameAlpha;
    pass.clockMs = clockMs;
    pass.levelFlag = true; // no hero to measure: the background shows every glow
    pass.drawFlags = DrawTextured;
    pass.unlitLightShare = 0.1f;
    const WorldObjectTargets targets{
        mServices.modelRenderer, mServices.bodyRenderer, mGlowTextures, mBones, mWorldBones, mSprites};
    World& world = *mWorld;
    drawWorldObjects(world, pass, targets,
                     [this, &world, clockMs](BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& options,
                                             const WorldObject& object, std::span<const Matrix3x4> pose)
                     {
                         return drawObjectExtras(
                             mServices.modelRenderer, body, world.mapNumber, object.type, draw, options, pose,
                             draw.position, world.heightAt(draw.position.x, draw.position.y), clockMs, mExtrasBones);
                     });
}

} // namespace zq
