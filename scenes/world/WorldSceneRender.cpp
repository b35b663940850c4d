// The world scene's frame: prepare collects the loading screen or the 3D scene and the three interface layers
// and uploads them; render draws them layer by layer inside the open pass.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "data/GameData.hpp"
#include "effects/JointChains.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "graphics/gpu/Gpu.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHeroDeath.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ItemModels.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zq
{

namespace
{

/// Below the loading picture (100 to 356).
constexpr float kLoadingLineTop = 372.0f;

double frameClockMs(const FrameInfo& frame, double sceneTime)
{
    return (static_cast<double>(frame.alpha * frame.step) + sceneTime) * 1000.0;
}

/// What the menu's logout says while the server's answer is awaited (`left` ticks of the wait remain): the quit's
/// "Leaving the game...", a way back's "Please wait."; nothing in the wait's first 0.6 s, so that an answer that comes
/// at once flashes nothing, nor once the game counts down, which says so itself.
std::string_view logoutWaitWord(int left, bool quit, bool countingDown, const GameData& data)
{
    if (left <= 0 || countingDown)
    {
        return {};
    }
    // A way back asked while a quit waits gives the quit its own, longer wait.
    const int total =
        quit && left <= WorldScene::kQuitAnswerTicks ? WorldScene::kQuitAnswerTicks : WorldScene::kWayBackAnswerTicks;
    if (total - left < kWaitWordAfterTicks)
    {
        return {};
    }
    return quit ? kLeavingText : std::string_view(data.text(kWaitText));
}

} // namespace

void WorldScene::prepare(const FrameInfo& frame)
{
    UiCanvas& canvas = services.uiCanvas;

    // 1. Empty the renderers of the last frame.
    services.modelRenderer.beginFrame();
    services.effects.clear();
    inventory.particlesLayer2.clear();
    inventory.particlesLayer3.clear();
    overlay->clear();
    canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
    UiMouse mouse = UiMouse::fromFrame(frame, canvas.scaleX, canvas.scaleY);
    mouse.clicked = false;

    // 2. A map change waits for a frame that showed the loading screen.
    if (mapChangePending && loadingScreenDrawn && !world)
    {
        mapChangePending = false;
        changeMap(pendingMapChange);
    }

    if (!world)
    {
        // 3. The loading screen.
        prepareLoadingScreen();
    }
    else
    {
        // 4-5. The 3D scene and interface layer 0.
        prepareWorld(frame, mouse);
        prepareInterfaceLayer0(frame, mouse);
    }

    // 6. Interface layer 0 ends here.
    canvas.batch.markLayer();

    // 7-10. Interface layer 1: window overlays, the pinned chat lines, the windows that show with or without a map;
    // then the game menu, which takes the input over all of them while it is open, and last the message box, which
    // takes all the input while it shows.
    if (world)
    {
        prepareInterfaceLayer1(frame, mouse);
        preparePinnedChatLines();
    }
    prepareMapAndInfo(mouse, world ? interpolationFactor(frame) : 0.0f);
    drawGameMenu(canvas, mouse);
    messageBox.draw(canvas, mouse, sceneTime);
    const ReconnectState& reconnect = services.session.reconnect();
    if (reconnect.running() && leaving->exitCountdown <= 0)
    {
        drawConnectionStatus(canvas, static_cast<int>(reconnect.phase),
                             reconnect.progress(static_cast<std::uint32_t>(frame.time * 1000.0)));
    }

    // 11. Interface layer 2: the cursor.
    canvas.batch.markLayer();
    drawCursor(mouse, frame);

    // 12. The glow of the items shown in windows, over their models.
    if (world)
    {
        RenderView identity;
        identity.viewportWidth = std::max<std::int32_t>(1, static_cast<std::int32_t>(frame.width));
        identity.viewportHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(frame.height));
        services.effects.markLayer();
        addSpriteBillboards(services.effects, inventory.particlesLayer2, identity);
        services.effects.markLayer();
        addSpriteBillboards(services.effects, inventory.particlesLayer3, identity);
    }

    // 13. Upload.
    services.modelRenderer.upload();
    services.effects.upload();
    overlay->upload();
    canvas.upload();
}

void WorldScene::prepareLoadingScreen()
{
    clearColour = {0.0f, 0.0f, 0.0f, 1.0f};
    struct Piece
    {
        float x;
        float width;
    };
    constexpr std::array<Piece, 3> pieces{{{0.0f, 256.0f}, {256.0f, 128.0f}, {384.0f, 256.0f}}};
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        UiRect source{0.0f, 0.0f, pieces[i].width, 256.0f};
        services.uiCanvas.drawImage(loadingTextures[i], pieces[i].x, 100.0f, pieces[i].width, 256.0f, kWhite, source,
                                    0);
    }
    loadingScreenDrawn = true;
    // The chat that counts a quit down is not drawn here: its count (or, while the server's answer is awaited, a
    // word) stands under the picture, so that the quit shows at once. A way back's wait is said there as well.
    std::string_view line =
        logoutWaitWord(leaving->logoutWait, leaving->quitAsked, leaving->exitCountdown > 0, services.gameData);
    if (leaving->quitAsked || leaving->exitCountdown > 0)
    {
        line = leaving->countdownLine.empty() ? kLeavingText : std::string_view(leaving->countdownLine);
    }
    if (!line.empty())
    {
        UiCanvas& canvas = services.uiCanvas;
        canvas.drawText(std::floor(320.0f - canvas.textWidth(line) / 2.0f), kLoadingLineTop, line, kWhite);
    }
}

void WorldScene::prepareWorld(const FrameInfo& frame, const UiMouse& mouse)
{
    (void)mouse;
    const auto& antilag = services.settings.antilag;
    ModelRenderer& renderer = services.modelRenderer;
    BodyRenderer& body = services.bodyRenderer;
    SpriteBatch& effects = services.effects;

    // 4.1 The clock, the camera step and the camera.
    const auto clockMs = static_cast<float>(frameClockMs(frame, sceneTime));
    cameraTick(frame);
    const RenderView view = camera(frame);
    const float t = interpolationFactor(frame);

    // 4.2-4.4 What is in view, the light of the frame and the world objects.
    markWorldObjects(view, t);
    const MapRows lightRows = world->blendLights(t);
    playerModels.hideWings = antilag[kDeleteWings];
    world->dynamicLightsEnabled = !antilag[kDeleteSkills];
    if (!antilag[kDeleteObjects])
    {
        prepareWorldObjects(frame, clockMs);
    }

    // 4.5-4.6 The hero.
    if (hero)
    {
        prepareHero(t, frame.alpha);
        hero->draw(renderer, body, frame.alpha, frame.step, clockMs, 1, boneScratch, &sprites, &jointChains);
    }

    // 4.7-4.11 Creatures, event monsters, map effects and characters, tested against this frame's view.
    rebuildVisibility(view);
    const bool shadows = world->mapNumber != 10 && !antilag[kDeleteShadows];
    ambientCreatures.draw(renderer, body, *world, t, frame.alpha, clockMs, true, shadows, visibilityTest, boneScratch,
                          sprites, effects);
    eventMonsters.draw(renderer, body, *world, t, frame.alpha, clockMs, true, shadows, visibilityTest, boneScratch,
                       sprites);
    mapEffects.setDrawParam(cameraController.extraDistance);
    mapEffects.draw(renderer, body, *world, t, frame.alpha, clockMs, true, shadows, !antilag[kDeleteSkills],
                    !antilag[kDeleteDynamicEffects], visibilityTest, boneScratch, sprites, effects);
    drawCharacters(frame, t, clockMs);

    // 4.12-4.13 Ground items, cloth, guild marks and trails.
    prepareItemModels(view, t, clockMs);
    if (hero)
    {
        hero->drawCloth(effects);
    }
    drawCharacterCloth(t, clockMs);
    prepareGuildMarks();
    if (hero)
    {
        const TrailTextures trails{playerModels.trailTexture(0), playerModels.trailTexture(1),
                                   playerModels.trailTexture(2)};
        hero->drawTrail(effects, frame.alpha, trails);
    }
    characters.drawTrails(effects, frame.alpha);

    // 4.14-4.16 Skill effects, joints and their chains, then the particles.
    if (!antilag[kDeleteSkills])
    {
        skillEffects.draw(renderer, body, *world, t, clockMs, true, boneScratch, effects, sprites);
        joints.draw(
            effects, jointTextures, clockMs, t, [this, t](std::uint16_t key) { return characterPosition(key, t); },
            sprites);
        drawJointChains(effects, jointTextures, clockMs, jointChains);
    }
    jointChains.clear();
    if (antilag[kDeleteStaticEffects])
    {
        sprites.clear();
    }
    if (!antilag[kDeleteDynamicEffects])
    {
        particles.draw(particleTextures, t, sprites);
        ambientEffects.draw(ambientEffectTextures, t, sprites);
    }

    // 4.17-4.19 State effects, the billboards of the frame and the terrain light.
    prepareStateEffects(t, clockMs);
    addSpriteBillboards(effects, sprites, view);
    sprites.clear();
    terrain.setLight(world->blendedLight, lightRows);
    terrain.uploadLight();

    // The opaque bodies that go before the ground (see render): where grass is in view, only those with no blade
    // in front of them.
    if (bodiesBeforeGround && drawsGround() && terrain.drawsGrass(view))
    {
        terrain.visibleGrassBlades(view, grassBlades);
        grassTiles.reset(view.viewportWidth, view.viewportHeight);
        const Matrix4x4 viewProjection = multiply(view.projection, view.view);
        for (const TerrainBlockBounds& blade : grassBlades)
        {
            grassTiles.add(screenBox(viewProjection, static_cast<float>(view.viewportWidth),
                                     static_cast<float>(view.viewportHeight), blade.min, blade.max));
        }
        renderer.limitDepthFirst(0, view, grassTiles);
    }
}

void WorldScene::prepareHero(float t, float frameAlpha)
{
    const std::int32_t map = world->mapNumber;
    Vec3 position = heroMovement.positionAt(t);
    if (heroLift.active)
    {
        position.z += heroLift.previous + (heroLift.target - heroLift.previous) * t;
    }
    hero->position = position;
    hero->angles.x = heroDeath->falling
                         ? heroDeath->fall.previousTilt + (heroDeath->fall.tilt - heroDeath->fall.previousTilt) * t
                         : 0.0f;
    hero->angles.z = heroMovement.angleAt(t);
    hero->alpha = previousHeroFade + (heroFade - previousHeroFade) * frameAlpha;
    hero->lightColour = world->lightAt(position.x, position.y);
    hero->useLightColour = true;
    hero->inWorld = true;
    hero->inSafeZone = heroInSafeZone();
    hero->inDuskhold = map >= 11 && map <= 16;
    hero->onSwimmingMap = map == 7;
    hero->onSkyMap = map == 8 || map == 10;
    hero->redTint = pkLevel >= 6;
    hero->castsShadow = map != 10 && !services.settings.antilag[kDeleteShadows];
    hero->hasGroundHeight = heroLift.active;
    hero->groundHeight = heroLift.active ? world->heightAt(position.x, position.y) : 0.0f;
    const auto state = stateEffects.find(services.session.objectIndex());
    hero->stateEffects = state != stateEffects.end() ? state->second : 0;
}

void WorldScene::prepareInterfaceLayer0(const FrameInfo& frame, UiMouse& mouse)
{
    UiCanvas& canvas = services.uiCanvas;
    const auto clockMs = static_cast<float>(frameClockMs(frame, sceneTime));
    const RenderView view = camera(frame);
    const float t = interpolationFactor(frame);
    const Vec2 mousePoint{mouse.x, mouse.y};

    prepareSelectionLabel(view, t);
    prepareItemLabels(view, t);
    drawSandLayers(clockMs);
    prepareStateLabels(view, t);
    preparePartyHpBars(view, frame.alpha, mouse);
    prepareMonsterHealthLabels(view, t);
    prepareQuestProgress();
    drawMacroTime(frame.alpha);
    // The event's countdown line and, on the castle maps, its clock.
    prepareEventClock(canvas);
    // The view and the factor by reference: two pointers of captures fit the callable's own small buffer.
    const std::pair<const RenderView&, float> anchorView{view, t};
    // The balloons go under the chat's rows, so they give way to them rather than show through their backdrops.
    placeChatWindow();
    chatWindow.topLeftRows(chatRows);
    if (const std::optional<UiRect> list = topLeftListBand())
    {
        chatRows.push_back(*list);
    }
    balloons.draw(
        canvas, [this, &anchorView](std::uint16_t id) { return screenAnchor(id, anchorView.first, anchorView.second); },
        mouse, balloonHero(), tickCounter, chatRows);
    // The centred notices belong to the view: a window opened over the middle of the screen (the vault, a trade)
    // stands over them, as do the boxes and menus of layer 1, and they are centred over the view the side windows
    // leave. Raised over the framed chat panel's rows. The menu's logout says there that it waits for the server,
    // for as long as it waits: the player may play on meanwhile.
    noticeBoard.draw(
        canvas, chatWindow.log.framed, viewWidth(),
        logoutWaitWord(leaving->logoutWait, leaving->quitAsked, leaving->exitCountdown > 0, services.gameData));
    prepareQuestWindows(mouse, frame);
    prepareSocialWindows(mouse, frame);
    inventory.prepare(canvas, mousePoint);
    npcWindow.prepare(canvas, mouse, inventory);
    prepareEventWindows(mouse, frame);
    chaosMix->window.prepare(canvas, mouse, inventory);
    chaosMix->itemBox.prepareFrame(canvas);
    prepareTradeWindow(mouse, frame);
    prepareChatWindow(mouse, t);
    if (!hudHidden())
    {
        makeRoomForMap();
        hudBar.prepareFrame(canvas);
    }
    chatInput.draw(canvas, sceneTime);
    if (!hudHidden())
    {
        hudBar.prepareValues(canvas, services.gameData, hudStatus(), mousePoint);
        drawHotkeyCounts();
        prepareSkillBar(mouse);
    }

    // The models of items inside windows (model layers 2 and 3).
    ModelRenderer& renderer = services.modelRenderer;
    BodyRenderer& body = services.bodyRenderer;
    inventory.itemAspect = (canvas.scaleX * 640.0f) / (canvas.scaleY * 480.0f);
    // The sell confirmation shows the held item itself.
    inventory.drawHeldItem = !(npcWindow.sellConfirmOpen && inventory.hand);
    inventory.prepareItems(renderer, body, mousePoint, clockMs);
    // The quick-use items lie in the bar's slots: with the bar switched off they would float over nothing.
    if (!hudHidden())
    {
        inventory.prepareHotkeyItems(renderer, body, mousePoint, clockMs);
    }
    npcWindow.prepareItems(renderer, body, inventory, mouse, clockMs);
    chaosMix->window.prepareItems(renderer, body, inventory, mouse, clockMs);
    chaosMix->itemBox.prepareItem(renderer, body, inventory, clockMs);
    if (questWindows.dialog.open)
    {
        questWindows.dialog.prepareItems(renderer, body, inventory, questBook->log, questHero(), mouse, clockMs);
    }
    prepareTradeItems(mouse, clockMs);
    prepareArcherItems(clockMs);
    renderer.layer = 0;
}

void WorldScene::prepareInterfaceLayer1(const FrameInfo& frame, UiMouse& mouse)
{
    UiCanvas& canvas = services.uiCanvas;
    const auto clockMs = static_cast<float>(frameClockMs(frame, sceneTime));
    inventory.prepareOverlay(canvas, {mouse.x, mouse.y});
    npcWindow.prepareOverlay(canvas, mouse, inventory, sceneTime);
    chaosMix->window.prepareOverlay(canvas, mouse, inventory, sceneTime);
    chaosMix->itemBox.prepareTexts(canvas, mouse);
    prepareTradeOverlay(mouse, clockMs);
    // A request box that came while an earlier box of the chain holds the input waits unseen under it.
    if (!boxBefore(ModalBox::Request))
    {
        prepareSocialBoxes(mouse);
    }
    prepareEventOverlay(mouse, frame);
}

void WorldScene::render(const FrameInfo& frame)
{
    UiCanvas& canvas = services.uiCanvas;
    const Samplers& samplers = services.samplers;
    const Texture& fallback = services.textureCache.white();
    const auto draw3D = [&](const RenderView& view, int modelLayer, int effectLayer,
                            ModelRenderer::Part part = ModelRenderer::Part::All)
    {
        services.modelRenderer.render(view, samplers, fallback, modelLayer, part);
        services.effects.render(multiply(view.projection, view.view), view.viewportX, view.viewportY,
                                view.viewportWidth, view.viewportHeight, samplers, fallback, effectLayer);
    };
    const auto drawHeight = static_cast<int>(frame.height);

    // 1. Terrain, world models, world sprites and the overlay sprites.
    if (world)
    {
        const RenderView view = camera(frame);
        TerrainDrawParams animation = terrainAnimation(
            world->mapNumber, static_cast<std::int64_t>(frameClockMs(frame, sceneTime)), eventMonsters.mode != 0);
        animation.overlayTexture = waterTextures.frameTexture(tickCounter);
        const bool ground = drawsGround();
        // The opaque bodies go first where no grass blade may stand half transparent in front of them: the ground
        // they hide then fails its depth test before it is shaded. Their stencil marks keep the ground's upper
        // layers and the draws sorted before them off them, and the picture is the same. With grass in view, prepare
        // kept the bodies with a blade in front, and those they may meet, after the ground.
        const bool bodiesFirst = bodiesBeforeGround && ground &&
                                 (!terrain.drawsGrass(view) || services.modelRenderer.depthFirstCount(0) > 0);
        if (bodiesFirst)
        {
            services.modelRenderer.render(view, samplers, fallback, 0, ModelRenderer::Part::DepthFirst);
        }
        if (ground)
        {
            terrain.draw(view, animation, samplers, bodiesFirst);
            // The bodies before the ground and the ground are most of the frame's pixels: a software driver's
            // rasteriser threads start on them while this thread shades the vertices of the rest (shadows,
            // bodies behind grass, items, effects, the interface). The picture is the same.
            if (midFrameFlush)
            {
                gpu::flush();
            }
        }
        draw3D(view, 0, 0, bodiesFirst ? ModelRenderer::Part::Rest : ModelRenderer::Part::All);
        overlay->render(multiply(view.projection, view.view), view.viewportX, view.viewportY, view.viewportWidth,
                        view.viewportHeight, samplers, fallback, -1);
    }
    // 2-6. The interface layers, with the items shown in windows and their glow between them.
    canvas.render(samplers, fallback, 0);
    if (world)
    {
        draw3D(itemPreviewProjection(canvas, drawHeight, false), 2, 1);
    }
    canvas.render(samplers, fallback, 1);
    if (world)
    {
        draw3D(itemPreviewProjection(canvas, drawHeight, true), 3, 2);
    }
    canvas.render(samplers, fallback, 2);
}

bool WorldScene::drawsGround() const
{
    return world && world->mapNumber != 10 && !services.settings.antilag[kDeleteFloor];
}

ClearColor WorldScene::clearColor() const
{
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

bool WorldScene::shouldRender() const
{
    return !(world && warpCountdown > 30);
}

} // namespace zq
