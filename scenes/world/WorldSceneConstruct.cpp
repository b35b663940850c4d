// The world scene's construction (its members in order and the steps around them), its destruction, and the
// loaded world handed in.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/Model.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneCamera.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneCharacterInfo.hpp"
#include "scenes/world/WorldSceneChat.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneGroundItems.hpp"
#include "scenes/world/WorldSceneGuildWindow.hpp"
#include "scenes/world/WorldSceneHeroDeath.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneHotkeys.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "scenes/world/WorldSceneQuests.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"

#include <exception>
#include <random>
#include <vector>

namespace zq
{

namespace
{

using scenes::systemSeed;

} // namespace

const std::array<std::string_view, 8> WorldScene::kMusicTracks{
    "Music/Pub.mp3",   "Music/RaVarad.mp3", "Music/Church.mp3", "Music/Zezodu.mp3",
    "Music/Zudir.mp3", "Music/Dungeon.mp3", "Music/Radaza.mp3", "Music/Vuderu.mp3",
};

const std::array<std::string_view, 7> WorldScene::kAmbientLoops{
    "Sound/aWind.wav",  "Sound/aRain.wav",  "Sound/aDungeon.wav", "Sound/aTower.wav",
    "Sound/aWater.wav", "Sound/desert.wav", "Sound/aHeaven.wav",
};

// Steps 1 to 18: the members in their declared order.
WorldSceneState::WorldSceneState(SceneServices& sceneServices, const CharacterListEntry& chosen,
                                 WorldSceneSeams sceneSeams)
    : services(sceneServices), character(chosen), heroDisplayName(codePageToUtf8(chosen.name)),
      seams(std::move(sceneSeams)), engine(nextSeed()),
      playerModels(&services.modelLibrary, services.textureCache, &services.gameData),
      characters(&services.modelLibrary, &playerModels, &services.gameData, &services.textureCache),
      eventQueue(std::make_unique<EventQueueState>()),
      chatWindow(services.textureCache, services.uiCanvas, services.audio, services.gameData),
      chatInput(services.textureCache), chatLine(std::make_unique<ChatLineState>()),
      chatMacros(std::make_unique<MacroState>()), particles(nextSeed()), particleTextures(services.textureCache),
      objectGlowTextures(services.textureCache),
      ambientCreatures(services.dataFolder, services.modelLibrary, services.textureCache),
      waterTextures(services.textureCache), ambientEffectTextures(services.textureCache),
      sandTexture1(services.textureCache.get("Object9/sand01.jpg", true)),
      sandTexture2(services.textureCache.get("Object9/sand02.jpg", true)),
      fontTestTexture(services.textureCache.get("Interface/FontTest.tga", false)),
      attackCursor(services.textureCache.get("Interface/CursorAttack.tga", false)), hudBar(services.textureCache),
      skillBarTexture(services.textureCache.get("Interface/Skill.jpg", false)),
      skillBar(std::make_unique<SkillBarState>()), jointTextures(services.textureCache),
      skillEffects(services.modelLibrary, services.textureCache),
      cursor(services.textureCache.get("Interface/Cursor.tga", false)),
      cursorPushed(services.textureCache.get("Interface/CursorPush.tga", false)), messageBox(services.textureCache),
      inventory(services.textureCache, services.gameData, playerModels, services.modelLibrary),
      groundItemState(std::make_unique<GroundItemState>()), characterWindow(services.textureCache, services.gameData),
      characterSheet(std::make_unique<CharacterSheetState>()), infoPanel(std::make_unique<InfoPanelState>()),
      optionsWindow(std::make_unique<OptionsWindowState>(services.textureCache)),
      mapWindow(std::make_unique<MapWindowState>(services.textureCache)), questBook(std::make_unique<QuestBookState>()),
      questWindows(services.textureCache, services.gameData), killQuests(std::make_unique<KillQuestState>()),
      npcWindow(services.textureCache, services.gameData, itemPrices),
      chaosMix(std::make_unique<ChaosMixState>(services.textureCache, services.gameData, itemPrices)),
      talkCursor(services.textureCache.get("Interface/CursorTalk.tga", false)),
      repairCursor(services.textureCache.get("Interface/CursorRepair.tga", false)),
      sitCursor(services.textureCache.get("Interface/CursorSitDown.tga", false)),
      leanCursor(services.textureCache.get("Interface/CursorLeanAgainst.tga", false)),
      getCursor(services.textureCache.get("Interface/CursorGet.tga", false)),
      partyWindow(std::make_unique<PartyWindowState>(services.textureCache)),
      guildWindow(std::make_unique<GuildWindowState>(services.textureCache)),
      tradeWindow(std::make_unique<TradeWindowState>(services.textureCache, services.gameData)),
      socialFlows(std::make_unique<SocialState>(services.textureCache)),
      gameMenu(std::make_unique<GameMenuState>(
          services.textureCache,
          std::vector<int>{kMenuQuit, kMenuOtherServer, kMenuOtherCharacter, kMenuOptions, kMenuBack})),
      leaving(std::make_unique<LeaveState>()), eventWindows(std::make_unique<EventWindowState>(services.textureCache)),
      archerWindow(std::make_unique<ArcherWindowState>(services.textureCache)),
      cornerWindows(std::make_unique<CornerWindowState>()),
      acceptBox(std::make_unique<AcceptBoxState>(services.textureCache, services.gameData)),
      fireworks(services.textureCache), statusMarkers(services.textureCache),
      eventMonsters(services.modelLibrary, services.textureCache),
      mapEffects(services.modelLibrary, services.textureCache), eventMaps(std::make_unique<EventMapState>()),
      cameraStep(std::make_unique<CameraStepState>()), hotKeys(std::make_unique<HotKeyState>()),
      heroOrders(std::make_unique<HeroOrderState>()), heroAttack(std::make_unique<AttackState>()),
      heroDeath(std::make_unique<DeathState>()), skillHits(std::make_unique<SkillHitState>())
{
}

WorldSceneState::~WorldSceneState() = default;

// The state builds the members (steps 1 to 18); the body runs steps 15 and 19 to 27.
WorldScene::WorldScene(SceneServices& sceneServices, const CharacterListEntry& chosen, WorldSceneSeams sceneSeams)
    : WorldSceneState(sceneServices, chosen, std::move(sceneSeams))
{
    heroMovement.slideFactor = 0.2f;
    skillEffects.gameData = &services.gameData;

    // 19. The inventory's prices and its quick move into an open box.
    inventory.shopPrices = &itemPrices;
    inventory.rightClickHook = [this](std::int32_t slot) { return quickMoveToBox(slot); };

    // 20. The scene's own overlay batch (damage numbers and the like drawn over the world without depth).
    overlay = std::make_unique<SpriteBatch>(1024, false, "overlay");

    // The sound lists of a tick keep their room, so that a bird's call or a skill's sound allocates nothing.
    for (std::vector<std::string_view>* sounds : {&pendingSounds, &worldSounds, &effectSounds})
    {
        sounds->reserve(64);
    }

    // 21. The loading strip.
    loadingTextures = {services.textureCache.get("Local/Loading01.jpg", false),
                       services.textureCache.get("Local/Loading02.jpg", false),
                       services.textureCache.get("Local/Loading03.jpg", false)};

    // 22. Enter the world with the chosen character.
    services.session.selectCharacter(character.name);

    // 23. The two-handed test the characters' stances share with the hero's.
    characters.isTwoHanded = [&data = services.gameData](int type)
    {
        const ItemDefinition* definition = data.item(type);
        return definition != nullptr && definition->flag;
    };

    // 24. The ground items' random angles.
    for (std::int32_t& angle : groundItemState->angles)
    {
        angle = static_cast<std::int32_t>(engine() % 360u);
    }

    // A fixed seed fixes the characters' draws too (the engine and the particles took the first two values).
    if (seams.seed)
    {
        characters.rng.seed(nextSeed());
    }

    // 25. The social callbacks and the kill-quest table.
    setUpSocial();
    loadQuestKillTable();

    // 26. The default camera turn.
    cameraController.setYaw(-45.0f);

    // 27. The chat log starts with blank lines.
    for (int i = 0; i < kBlankChatLines; ++i)
    {
        chatWindow.addMessage({}, {}, ChatKind::Whisper); // the kind no view hides
    }
}

WorldScene::~WorldScene()
{
    // What the player typed is kept on every orderly way out, not only the game menu's.
    try
    {
        saveMacros();
    }
    catch (const std::exception&)
    {
        // Out of memory while the scene goes: the macros of this session are lost, nothing else is.
    }
    Audio& audio = services.audio;
    for (std::string_view track : kMusicTracks)
    {
        audio.stopMusic(track);
    }
    for (std::string_view loop : kAmbientLoops)
    {
        audio.stopLoop(loop);
    }
    audio.stopAll();
}

std::uint32_t WorldSceneState::nextSeed()
{
    // The engine is seeded first and the particles second; a fixed seed gives both from one value.
    if (seams.seed)
    {
        return (*seams.seed)++;
    }
    return systemSeed();
}

void WorldScene::adoptWorld(World loaded)
{
    world.emplace(std::move(loaded));
    if (seams.seed)
    {
        world->setGrassPhases(nextSeed());
    }
    const std::int32_t map = world->mapNumber;
    terrain.build(world->terrainSource());
    ambientCreatures.load(map, world->folderNumber);
    // Their calls come at random: decoded now, the first one reads no file in the middle of play.
    for (const char* sound : AmbientCreatures::sounds())
    {
        services.audio.preload(sound);
    }
    waterTextures.load(map);
    mapEffects.setWorld(*world);
    characters.mapNumber = map;
    characters.folderNumber = world->folderNumber;
    inventory.mapNumber = map;
    refreshAttributeCopy();
}

void WorldScene::refreshAttributeCopy()
{
    if (!world)
    {
        attributeCopy.clear();
        return;
    }
    attributeCopy.assign(world->attributes.cells.begin(), world->attributes.cells.end());
    const std::int32_t x = heroMovement.targetCellX;
    const std::int32_t y = heroMovement.targetCellY;
    if (x >= 0 && x < 256 && y >= 0 && y < 256 && attributeCopy.size() == 65536)
    {
        attributeCopy[static_cast<std::size_t>(y * 256 + x)] |= 0x02;
    }
    characters.markBlockingCells(attributeCopy);
}

} // namespace zq
