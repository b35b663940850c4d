// The world scene's fixed step: its own 0.04 s tick inside the application's steps, the tick steps and the
// per-call steps in their order, and the scene's own per-tick pieces.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "effects/EffectBridges.hpp"
#include "net/ServerSession.hpp"
#include "scenes/ExitCountdown.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneCamera.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "world/Cloth.hpp"
#include "world/MonsterEffectsTick.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

Vec3 movementPosition(const CharacterMovement& movement)
{
    return {movement.x, movement.y, movement.z};
}

// The action a body plays for the world: its base action while the animation runs, else the current one.
std::int32_t bodyAction(const Hero& body)
{
    return body.currentSpeed() > 0.0f ? body.baseAction() : body.animation().current.action;
}

} // namespace

// Turns the frame step into whole 0.04 s ticks and carries the rest to the next call. The waits
// and the exit countdown run for all of the call's ticks first, then the world's ticks, then
// runPerCallSteps once with the full dt.
void WorldScene::simulate(float dt)
{
    sceneTime += static_cast<double>(dt);
    // Kept before any step changes the fade, so that prepareHero can blend from this value to the
    // new one by the frame's alpha.
    previousHeroFade = heroFade;
    // The tick clock runs on the loading screen too: the waits for the server and the quit's countdown must end
    // wherever the player is; the world's own steps wait for the map.
    tickAccumulator += std::llround(static_cast<double>(dt) * static_cast<double>(kUnitsPerSecond));
    std::int32_t ticks = 0;
    // The time is held in integer units, so whole ticks come off without rounding. With nothing
    // carried over, a dt of 0.1 s gives two ticks and leaves 0.02 s, which runTick reads to place
    // its ticks.
    while (tickAccumulator >= kTickUnits)
    {
        tickAccumulator -= kTickUnits;
        ++ticks;
    }
    for (std::int32_t i = 0; i < ticks; ++i)
    {
        tickLogoutWait();
        tickMapWait();
        tickReentryBlock();
        if (tickExitCountdown(leaving->exitCountdown,
                              [this](int n)
                              {
                                  // The line is stored as well as sent to the chat, because
                                  // prepareLoadingScreen draws it where the chat is not drawn.
                                  leaving->countdownLine = replaceNumber(services.gameData.text(kExitCountdownText), n);
                                  chatWindow.addMessage({}, leaving->countdownLine, ChatKind::Notice);
                              }))
        {
            quitFlag = true;
        }
    }
    // The ticks have already been taken off the accumulator here, so the time spent without a map
    // is not caught up by a burst of world ticks once there is one.
    if (!world)
    {
        return;
    }
    // One clock value serves all ticks of this call, taken at the call's end; inFrameTickTime is
    // what tells the ticks apart.
    const auto clockMs = static_cast<float>(sceneTime * 1000.0);
    // The map is tested again before each tick, since a tick may leave it; the ticks that remain
    // are then dropped.
    for (std::int32_t i = 0; i < ticks && world; ++i)
    {
        runTick(dt, i, ticks, clockMs);
    }
    runPerCallSteps(dt);
}

// Runs one world tick in a fixed order: the map and its creatures, the hero, the characters, the
// interface, the skills and particles, then the sounds. Needs a map on entry. Later steps use what
// earlier ones queued, so moving a step can delay its effects by a tick.
void WorldScene::runTick(float dt, std::int32_t tickIndex, std::int32_t tickCount, float clockMs)
{
    currentClockMs = clockMs;
    // Read before heroStep moves the hero, so steps 3 to 7 work with the place where it stood at
    // the start of the tick.
    const Vec3 heroPosition = movementPosition(heroMovement);

    // 1. Where inside this call's dt the tick falls.
    const float f = std::clamp(static_cast<float>(tickAccumulator) / static_cast<float>(kUnitsPerSecond) / kTickSeconds,
                               0.0f, 1.0f);
    // Counts back from the end of the call: the carried rest first, then the ticks still to come.
    // With dt 0.1 s, two ticks and 0.02 s left over, f is 0.5 and the ticks fall at 0.04 s and
    // 0.08 s.
    const float t = dt - f * kTickSeconds - static_cast<float>(tickCount - tickIndex - 1) * kTickSeconds;
    inFrameTickTime = std::clamp(t, 0.0f, std::max(dt, 0.0f));

    // 2. The camera shake dies down.
    shake.previous = shake.current;
    // A fifth is left after each tick, so a shake of 10 goes to 2 and then 0.4; shake.previous
    // holds the value from before the step.
    shake.current *= 0.2f;

    // 3. The map's own step.
    WorldTickContext context;
    context.heroPosition = heroPosition;
    context.heroAction = heroAction();
    context.time = clockMs;
    context.particles = &particles;
    context.ambientEffects = &ambientEffects;
    context.events = &spawnRequests;
    context.sounds = &worldSounds;
    world->tick(context, engine);
    queueSounds(worldSounds);
    // queueSounds copied the entries, so the list must be emptied or the next tick would queue
    // them again.
    worldSounds.clear();

    // 4. What the map's objects asked for.
    spawnWorldRequests();

    // 5. Ambient creatures and the rain.
    AmbientTickInput ambient;
    ambient.focus = heroPosition;
    ambient.eye = eyePosition(heroPosition);
    ambient.baseAction = heroAction();
    ambient.tile = world->tileAt(heroPosition.x, heroPosition.y);
    ambient.attribute = world->attributeAt(heroPosition.x, heroPosition.y);
    ambient.clockMs = clockMs;
    ambient.ambientEffects = &ambientEffects;
    // The level moves only while the hero's tile allows it and otherwise stays where it is.
    if (ambientCreatures.allowedOnTile(ambient.tile))
    {
        if (world->mapNumber == 10)
        {
            rainTarget = 100;
        }
        // One step a tick towards the target, so going from 0 to 100 takes 100 ticks, or 4 s.
        rainLevel += rainLevel < rainTarget ? 1 : (rainLevel > rainTarget ? -1 : 0);
    }
    ambient.rainLevel = rainLevel;
    ambientCreatures.tick(*world, ambient, engine, pendingSounds);

    // 6-7. The map effects and the event monsters.
    MapEffectsTick mapTick;
    mapTick.heroPosition = heroPosition;
    mapTick.heroAction = heroAction();
    mapTick.timeMs = clockMs;
    mapTick.tickCounter = tickCounter;
    mapTick.attributes = attributeCopy;
    mapEffects.tick(*world, mapTick, engine, pendingSounds);
    eventMonsters.tick(*world, heroPosition, tickCounter, engine, particles, clockMs, pendingSounds);

    // 8-12. The hero's speeds for the characters, then the hero and what hangs on it.
    characters.attackSpeed = services.session.heroStats().attackSpeed;
    characters.magicSpeed = services.session.heroStats().magicSpeed;
    // From here on heroMovement may hold a new place, and the map may be gone. The early return
    // below also skips the tick counter and the playing of the sounds at the end of the tick.
    heroStep();
    if (!world)
    {
        return; // the hero step may leave the map
    }
    groundItemsTick();
    playerVisualsTick();
    townVisualsTick();

    // 13. The monsters' effect step sees the hero where it stands now.
    characters.heroId = services.session.objectIndex();
    // Read again rather than taken from heroPosition, which still holds the place from before
    // heroStep.
    characters.heroPosition = movementPosition(heroMovement);
    monsterEffectsStep();

    // 14. Debris of dying characters.
    if (const auto& deaths = characters.deathEffects.take(); !deaths.empty())
    {
        SkillEffectWorld effects = effectWorld();
        for (const CharacterEffectEntry& entry : deaths)
        {
            skillEffects.spawnDebris(entry, effects);
        }
        queueSounds(effectSounds);
        // Step 22 queues this same list again; without the clearing, the debris sounds would be
        // played twice.
        effectSounds.clear();
    }

    // 15. Shock sparks.
    shockEffectsTick();

    // 16-17. Chat and its countdowns.
    chatWindow.alertSound = whisperBeepOn();
    chatWindow.tick();
    noticeBoard.tick();
    balloons.tick();
    tickChatLine();
    tickMacros();

    // 18. Trade and guild, the event map, the chaos mix, the heartbeat and the damage numbers.
    tradeAndGuildTick();
    eventMapTick();
    animateMixWindow();
    heartbeatTick();
    damageNumbers.tick();

    // 19-21. What the characters queued: sounds, ranged shots, speech.
    queueSounds(characters.sounds.take());
    for (const std::uint16_t id : characters.finishedAttacks.take())
    {
        spawnRangedShot(id);
    }
    for (const SpeechRequest& speech : characters.speechRequests.take())
    {
        // A speaker may be gone by the time its request is handled; its speech is then dropped.
        if (const WorldCharacter* speaker = characters.find(speech.id))
        {
            balloons.say(speech.id, services.gameData.npcName(speaker->type), speaker->statusLevel,
                         services.gameData.text(speech.textId), false);
        }
    }

    // 22. Skills: pending hits, the skill effects, the state effects and the joints.
    pendingHitsTick();
    {
        // One bridge serves the skill effects and, through jointWorld, the joints. The body lookup
        // is added below, so that joints can ask for the action of the hero or a character by its
        // key.
        SkillEffectWorld effects = effectWorld();
        skillEffects.tick(effects);
        queueSounds(effectSounds);
        effectSounds.clear();
        stateEffectsTick(clockMs);
        JointWorld jointBridge = jointWorld(effects);
        jointBridge.action = [this](std::uint16_t key) { return bodyActionOf(key); };
        joints.tick(jointBridge, engine);
    }

    // 23-24. Particles and ambient effects.
    World& map = *world;
    particles.tick([&map](float x, float y) { return map.heightAt(x, y); },
                   [&map](Vec3 position, Vec3 colour, std::int32_t radius) { map.addLight(position, colour, radius); },
                   [this](std::uint16_t key) { return bodyActionOf(key); });
    ambientEffects.tick(ambientEffectsTick(map, clockMs), engine);

    // 25-27. The bodies' item effects, the tick counter and the cloth wind.
    equipmentEffectsTick();
    // Advanced near the end, after steps 6 and 7 have used the old count. The render picks the
    // water's frame by it.
    ++tickCounter;
    clothWind().tick(engine);

    // 28-30. Ambient loops, music and the sounds of the tick.
    ambientSoundTick();
    musicTick();
    // Played in the order they were queued and only now, when all the steps have added theirs. The
    // ambient loops and the music do not pass through this list.
    for (const std::string_view path : pendingSounds)
    {
        services.audio.play(path);
    }
    pendingSounds.clear();
}

// Steps that follow the real length of the call instead of the tick: fades, animations and the sky
// timer. They run once a call, even when no tick was due, and also after a tick that left the map,
// hence the test of world below.
void WorldScene::runPerCallSteps(float dt)
{
    // Back to zero, so that what runs outside the ticks does not see the last tick's time.
    inFrameTickTime = 0.0f;
    if (teleportFadeOut)
    {
        heroFade = std::max(0.0f, heroFade - dt * kFadeSpeed);
    }
    else if (heroDeathState == 0)
    {
        heroFade = std::min(1.0f, heroFade + dt * kFadeSpeed);
    }
    if (hero)
    {
        hero->alpha = heroFade;
    }
    if (world)
    {
        world->animateObjects(dt);
    }
    ambientCreatures.animate(dt);
    eventMonsters.animate(dt);
    mapEffects.animate(dt);
    if (hero)
    {
        // Held buttons and an automatic attack that has an order count alike. Set before the
        // hero's tick, which follows at once.
        hero->longHold = leftHeldOnWorld || rightHeldOnWorld || (autoAttackEnabled() && heroHasAttackOrder());
        hero->tick(dt, engine);
    }
    characters.animate(dt, engine);
    skyTimer += static_cast<double>(dt);
    if (skyTimer >= kSkyRefresh)
    {
        // Starts again from zero and drops the overrun, so the interval is at least kSkyRefresh
        // and can be longer by part of a call.
        skyTimer = 0.0;
        refreshSkyColour();
    }
}

// Carries out what world->tick put into spawnRequests through its context. The kind decides how a,
// b and c are read.
void WorldScene::spawnWorldRequests()
{
    for (const WorldObjectEvent& request : spawnRequests)
    {
        switch (request.kind)
        {
        case 0:
            skillEffects.spawnDungeonStones(request.a, request.b, request.c, engine);
            break;
        case 1:
            skillEffects.spawnLinkedStep(request.a, request.b);
            break;
        case 2:
            spawnShards(skillEffects, request.a, request.b, request.c, engine);
            break;
        case 3:
            joints.spawn(JointKind::Spark, SparkPlain, request.a, request.b, JointLink{}, request.a, 10.0f, engine);
            break;
        default:
            break; // no other kind is spawned
        }
    }
    // The list is filled again by the next tick; left as it is, the same requests would spawn
    // twice.
    spawnRequests.clear();
}

// Spawns the collected particles and joints for one owner: kNoOwner for mount dust, the object's
// id for item effects.
void WorldScene::emitEffectRequests(const EffectRequests& requests, std::uint16_t owner)
{
    spawnOwnedRequests(requests.particles, requests.joints, owner,
                       EffectTargets{skillEffects, particles, joints, engine, currentClockMs});
}

void WorldScene::playerVisualsTick()
{
    const std::int32_t map = world ? world->mapNumber : -1;
    // Visits the hero first, then the characters that have a body and are not dying, so a dying
    // character gets none of the effects below.
    const auto eachBody = [this](auto&& visit)
    {
        if (hero)
        {
            visit(*hero);
        }
        for (const auto& entry : characters.characters)
        {
            if (entry->body && entry->dying == 0)
            {
                visit(*entry->body);
            }
        }
    };

    // 1. Bodies in action 90 glitter all over.
    eachBody(
        [this](Hero& body)
        {
            if (bodyAction(body) != 90)
            {
                return;
            }
            for (const Vec3 point : body.randomBodyPoints(10, {-15.0f, 0.0f, 0.0f}, engine))
            {
                particles.spawn(ParticleType::Fire, point, {}, {1.0f, 1.0f, 1.0f}, 0, 1.0f, currentClockMs, engine,
                                Vec3{});
            }
        });

    // 2. The hero's weapons light the ground.
    if (hero && world && pkLevel < 6)
    {
        const Vec3 at = movementPosition(heroMovement);
        for (const std::int16_t weapon : weaponIndexes)
        {
            if (const std::optional<ItemLight> light = itemLight(weapon))
            {
                world->addLight(at, light->colour, light->radius);
            }
        }
    }

    // 3. Mount dust.
    eachBody(
        [this, map](Hero& body)
        {
            // The request lists are shared by all bodies to reuse their memory. Without the
            // clearing, each body would also emit the requests of those before it.
            equipmentRequests.particles.clear();
            equipmentRequests.joints.clear();
            body.mountEffect(map, engine, equipmentRequests.particles);
            emitEffectRequests(equipmentRequests, kNoOwner);
        });

    // 4. Map 7's bubbles and map 9's sparks on the bodies.
    if (map != 7 && map != 9)
    {
        return;
    }
    eachBody(
        [this, map](Hero& body)
        {
            if (map == 7)
            {
                // True for the first second of every ten: at 20400 ms the remainder is 400 and a
                // bubble rises, at 23400 ms it is 3400 and none does. That makes about 25 bubbles
                // per body, one a tick.
                if (std::fmod(currentClockMs, 10000.0f) < 1000.0f)
                {
                    particles.spawn(ParticleType::Bubble, body.bonePoint(20, {0.0f, 20.0f, -10.0f}), body.angles,
                                    {1.0f, 1.0f, 1.0f}, 0, 1.0f, currentClockMs, engine, Vec3{});
                }
                return;
            }
            for (const std::int32_t bone : {26, 35})
            {
                // A chance of one in four, drawn for each bone separately; with 25 ticks a second
                // and two bones, a body gives about 12 sparks a second.
                if ((engine() & 3u) == 0)
                {
                    ambientEffects.spawn(AmbientEffectType::RainScattered, body.bonePoint(bone, {-15.0f, 0.0f, 0.0f}),
                                         {}, {1.0f, 1.0f, 1.0f}, 0, 1.0f, engine, -1);
                }
            }
        });
}

// Spawns the effects of worn items for the hero and the visible characters. Unlike in
// playerVisualsTick, a character is chosen by its visible flag and not by whether it is dying.
void WorldScene::equipmentEffectsTick()
{
    const std::int32_t map = world ? world->mapNumber : -1;
    if (hero)
    {
        equipmentRequests.particles.clear();
        equipmentRequests.joints.clear();
        hero->emitItemEffects(map, engine, equipmentRequests);
        emitEffectRequests(equipmentRequests, services.session.objectIndex());
    }
    for (const auto& entry : characters.characters)
    {
        if (entry->body && entry->visible)
        {
            equipmentRequests.particles.clear();
            equipmentRequests.joints.clear();
            entry->body->emitItemEffects(map, engine, equipmentRequests);
            emitEffectRequests(equipmentRequests, entry->id);
        }
    }
}

// Draws bolts along the bones of shocked bodies. Each entry of shockEffects holds an object id and
// the ticks left: a count of 3 draws on three ticks and is erased on the fourth. An entry whose
// body cannot be found is erased at once.
void WorldScene::shockEffectsTick()
{
    const std::uint16_t ownId = services.session.objectIndex();
    // A whole number from -20 to 20: the remainder runs from 0 to 40. The cast to signed comes
    // before the subtraction, which in unsigned arithmetic would wrap below zero.
    const auto jitter = [this] { return static_cast<float>(static_cast<std::int32_t>(engine() % 41u) - 20); };
    for (auto it = shockEffects.begin(); it != shockEffects.end();)
    {
        const std::uint16_t id = it->first;
        std::vector<Vec3> pairs;
        Vec3 colour;
        if (id == ownId && hero)
        {
            pairs = hero->bones();
            colour = hero->colour;
        }
        else if (const WorldCharacter* found = characters.find(id))
        {
            pairs = characters.bones(id);
            // Other characters pass on only the blue part of their body's colour, while the hero
            // uses its whole colour.
            colour = {0.0f, 0.0f, found->body ? found->body->colour.z : 0.0f};
        }
        else
        {
            // erase returns the next entry, so the loop goes on without stepping the iterator.
            it = shockEffects.erase(it);
            continue;
        }
        if (pairs.size() < 2 || it->second <= 0)
        {
            it = shockEffects.erase(it);
            continue;
        }
        // The points come in twos, the start and end of a bone. The bound leaves out a last point
        // that has no partner.
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        {
            const Vec3 from = pairs[i] + Vec3{jitter(), jitter(), jitter()};
            const Vec3 to = pairs[i + 1] + Vec3{jitter(), jitter(), jitter()};
            joints.spawn(JointKind::Bolt, BoltArc, from, to, JointLink{}, colour, 20.0f, engine);
        }
        --it->second;
        ++it;
    }
}

// Chooses the loops for the hero's map and tile, then starts or stops every entry of
// kAmbientLoops, so a change of tile or map takes effect on the next tick.
void WorldScene::ambientSoundTick()
{
    const Vec3 at = movementPosition(heroMovement);
    const std::int32_t tile = world ? world->tileAt(at.x, at.y) : 0;
    const std::int32_t map = world ? world->mapNumber : -1;
    bool wind = false;
    bool rain = false;
    std::string_view named;
    switch (map)
    {
    case 0:
        wind = tile != 4;
        // Uses the rain level that step 5 moved earlier in this tick.
        rain = tile != 4 && rainLevel > 0;
        break;
    case 1:
        named = "Sound/aDungeon.wav";
        break;
    case 2:
        wind = tile != 3 && tile < 10;
        break;
    case 3:
        wind = true;
        // Drawn once a tick, so on average the sound starts every 512 ticks, or about 20 s.
        if (engine() % 512u == 0)
        {
            services.audio.play("Sound/aForest.wav");
        }
        break;
    case 4:
        named = "Sound/aTower.wav";
        break;
    case 7:
        named = "Sound/aWater.wav";
        break;
    case 8:
        named = "Sound/desert.wav";
        break;
    case 9:
        rain = true;
        break;
    case 10:
        named = "Sound/aHeaven.wav";
        break;
    default:
        break;
    }
    // This sound is started once rather than looped, so the loop pass below does not stop it when
    // the hero leaves map 3.
    if (map != 3)
    {
        services.audio.stop("Sound/aForest.wav");
    }
    for (const std::string_view loop : kAmbientLoops)
    {
        bool on = loop == named;
        // The first two entries are the wind and the rain and follow the flags; the rest are
        // matched by path. A path set in the switch above must therefore also stand in
        // kAmbientLoops to be heard.
        if (loop == kAmbientLoops[0])
        {
            on = wind;
        }
        else if (loop == kAmbientLoops[1])
        {
            on = rain;
        }
        if (on)
        {
            services.audio.playLoop(loop);
        }
        else
        {
            services.audio.stopLoop(loop);
        }
    }
}

void WorldScene::musicTick()
{
    const std::int32_t cellX = heroMovement.cellX();
    const std::int32_t cellY = heroMovement.cellY();
    const Vec3 at = movementPosition(heroMovement);
    std::int32_t tile = 0;
    bool safe = false;
    if (world)
    {
        tile = world->tileAt(at.x, at.y);
        // Tests the centre of the hero's cell, so cell 12 is read at 1250; the tile above is read
        // at the hero's exact position.
        safe = (world->attributeAt((static_cast<float>(cellX) + 0.5f) * 100.0f,
                                   (static_cast<float>(cellY) + 0.5f) * 100.0f) &
                kCellSafeZone) != 0;
    }
    const MapMusic music = musicForMap(world ? world->mapNumber : -1, safe, tile, cellX, cellY);
    // The stops come before the start. When musicForMap names no track to play, nothing new is
    // started.
    for (const std::string_view track : music.stops())
    {
        services.audio.stopMusic(track);
    }
    if (music.play)
    {
        services.audio.playMusic(*music.play);
    }
}

void WorldScene::refreshSkyColour()
{
    skyColour = currentSkyColour();
    clearColour = {0.0f, 0.0f, 0.0f, 1.0f};
}

Vec3 WorldScene::currentSkyColour() const
{
    const std::int32_t map = world ? world->mapNumber : -1;
    if (seams.localTime)
    {
        return mapSkyColour(services.gameData, map, seams.localTime());
    }
    return mapSkyColour(services.gameData, map);
}

// Gives the eye for any target by moving the stored camera's offset onto it, so the eye keeps its
// distance and direction.
Vec3 WorldScene::eyePosition(Vec3 target) const
{
    if (cameraStep->camera3D.valid)
    {
        return target + (cameraStep->camera3D.eye - cameraStep->camera3D.target);
    }
    // Used until there is a valid camera. For a target at the origin this gives about (707, -707,
    // 850).
    const float yaw = -45.0f * kDegrees;
    return {target.x - std::sin(yaw) * 1000.0f, target.y - std::cos(yaw) * 1000.0f, target.z + 1000.0f - 150.0f};
}

std::int32_t WorldScene::heroAction() const
{
    return hero ? bodyAction(*hero) : 0;
}

// Gives nothing for a key that is neither the hero nor a character with a body, so callers can
// tell a missing body from action 0.
std::optional<std::int32_t> WorldScene::bodyActionOf(std::uint16_t key) const
{
    if (key == services.session.objectIndex() && hero)
    {
        return heroAction();
    }
    const WorldCharacter* found = characters.find(key);
    if (found == nullptr || !found->body)
    {
        return std::nullopt;
    }
    return bodyAction(*found->body);
}

void WorldScene::queueSounds(std::span<const std::string_view> paths)
{
    // Copies the views and not their text, so the paths must stay in memory until runTick plays
    // the queue.
    pendingSounds.insert(pendingSounds.end(), paths.begin(), paths.end());
}

} // namespace zq
