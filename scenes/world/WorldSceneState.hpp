// The world scene's state: every member of the scene, in the order they are built (and destroyed in reverse),
// with the types they need. The scene derives from it; its own files name the members directly, tests, fuzz
// targets, benchmarks and the demo driver through WorldScene::testState().
#pragma once

#include "core/Math.hpp"
#include "core/Scene.hpp"
#include "core/WindowTitle.hpp"
#include "data/EquipmentLook.hpp"
#include "data/GuildRegistry.hpp"
#include "data/ItemPrices.hpp"
#include "data/RestSpots.hpp"
#include "effects/CastleGateEffect.hpp"
#include "effects/DamageNumbers.hpp"
#include "effects/EventMonsterEffects.hpp"
#include "effects/Fireworks.hpp"
#include "effects/Joints.hpp"
#include "effects/MapEffects.hpp"
#include "effects/SkillEffectWorld.hpp"
#include "effects/SkillEffects.hpp"
#include "effects/StatusMarkers.hpp"
#include "effects/WaterTextures.hpp"
#include "graphics/ScreenBox.hpp"
#include "graphics/Sprite.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/SessionEvent.hpp"
#include "scenes/world/GroundItems.hpp"
#include "scenes/world/MacroFile.hpp"
#include "scenes/world/PendingHit.hpp"
#include "scenes/world/SkillCastTypes.hpp"
#include "scenes/world/SkillList.hpp"
#include "scenes/world/StateEffects.hpp"
#include "scenes/world/WorldMouse.hpp"
#include "ui/MessageBox.hpp"
#include "ui/chat/ChatBalloons.hpp"
#include "ui/chat/ChatInput.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "ui/chat/Notices.hpp"
#include "windows/CharacterWindow.hpp"
#include "windows/HudBar.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/NpcWindow.hpp"
#include "windows/QuestWindows.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/AmbientEffectTextures.hpp"
#include "world/AmbientEffects.hpp"
#include "world/CameraController.hpp"
#include "world/CharacterMovement.hpp"
#include "world/FallMotion.hpp"
#include "world/ItemEffects.hpp"
#include "world/JointChain.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/TerrainRenderer.hpp"
#include "world/ViewHelpers.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zq
{

class Hero;
struct SceneServices;
class SpriteBatch;

/// What a test or a tool may fix at construction; the game uses the defaults.
struct WorldSceneSeams
{
    /// Seeds the scene's engine, the particle container's own engine, the characters' engine and the grass
    /// phases of each map the scene takes, in that order; empty: the system's random device.
    std::optional<std::uint32_t> seed;
    /// The local time of day the sky colour is taken at; empty: the computer's clock.
    std::function<std::tm()> localTime;
    /// The folder "Macro.txt" lives in, ending in a separator; empty: the settings folder of the program.
    std::optional<std::string> settingsFolder;
    /// The clock in nanoseconds that a frame's share for session events is measured on; empty: the monotonic
    /// clock.
    std::function<std::uint64_t()> eventClock;
};

/// The lift of the hero between two heights (a teleport's rise), interpolated by the frame.
struct HeroLift
{
    bool active = false;
    float previous = 0.0f;
    float target = 0.0f;
};

/// A skill cast postponed until the hero's walk ends.
struct PendingCast
{
    std::uint16_t target = 0;
    std::int32_t skill = 0;
    bool set = false;
};

/// A ray into the world from the camera eye; the direction has unit length.
struct WorldRay
{
    Vec3 origin;
    Vec3 direction;
};

/// The world scene's members. Built by the scene's constructor before its own steps, destroyed after its
/// destructor's.
struct WorldSceneState
{
    /// Ticks the loading screen waits for the server to put the hero into the world (the answer to the enter-world
    /// request the constructor sends): as long as the login road waits for a silent server's first answer.
    static constexpr int kMapAnswerTicks = 375;
    /// The boxes of the input step's modal chain, in its order: the first that applies takes the whole input.
    enum class ModalBox
    {
        None,
        Message,
        Event,
        Options,
        Accept,
        NpcDialog,
        Item,
        MixDialog,
        Request,
    };

    /// Builds every member in order (steps 1 to 18 of the scene's construction).
    WorldSceneState(SceneServices& services, const CharacterListEntry& character, WorldSceneSeams seams);
    ~WorldSceneState();
    WorldSceneState(const WorldSceneState&) = delete;
    WorldSceneState& operator=(const WorldSceneState&) = delete;

    /// The next value of a fixed seed, else one from the system's random device.
    std::uint32_t nextSeed();

    // 1. The services and the chosen character.
    SceneServices& services;
    CharacterListEntry character;
    /// The character's name in UTF-8 for the screen, converted once here: `character.name` stays in the code page,
    /// which the server speaks and compares, and does not change while the scene lives.
    std::string heroDisplayName;
    WorldSceneSeams seams;
    // 2. The scene's engine.
    std::mt19937 engine;
    // 3. Player models, terrain and the map (a map counts as loaded while the optional holds a world).
    PlayerModels playerModels;
    TerrainRenderer terrain;
    /// On: the opaque bodies are drawn before the ground where that gives the same picture; off: after it, as the
    /// frame test's reference.
    bool bodiesBeforeGround = true;
    /// On: the driver is handed the frame's commands once the ground is drawn, so that a driver rasterising on
    /// threads of its own works on them while this thread issues the rest; off: the whole frame goes at present.
    bool midFrameFlush = true;
    /// The frame's grass blades in view and the nearest depth of them on screen: bodies with a blade in front stay
    /// after the ground.
    std::vector<TerrainBlockBounds> grassBlades;
    DepthTiles grassTiles;
    std::optional<World> world;
    // 4. The own hero: the body (from the first map load on) and its movement.
    std::unique_ptr<Hero> hero;
    CharacterMovement heroMovement;
    // 5. The characters around the hero.
    WorldCharacters characters;
    // 6. The session events' queue and the path finder.
    /// The character events that arrived before the map with the records they count, and the session events taken
    /// but not handled yet (WorldSceneEventQueue.hpp).
    struct EventQueueState;
    std::unique_ptr<EventQueueState> eventQueue;
    PathFinder pathFinder;
    // 7. The hero state block.
    std::vector<std::uint8_t> attributeCopy; ///< the map's attributes with 0x02 on occupied cells
    float interfaceMouseX = 320.0f;
    float interfaceMouseY = 180.0f;
    float inFrameTickTime = 0.0f;
    float currentClockMs = 0.0f; ///< the clock of the running simulate call, in milliseconds
    std::int32_t orderCounter = 0;
    std::int32_t orderDelay = 6;
    std::int32_t pkLevel = 3;
    float heroFade = 1.0f;
    float previousHeroFade = 1.0f;
    std::int32_t warpCountdown = 0;
    // 8. The chat widgets.
    ChatWindow chatWindow;
    ChatInput chatInput;
    NoticeBoard noticeBoard;
    ChatBalloons balloons;
    std::vector<UiRect> chatRows; ///< the chat's rows at the top left, which the balloons keep clear of, each frame
    // 9. Chat and macro countdowns, the macros, the pending map change and the loading-screen flag.
    /// The chat line's flood guard, last line, whisper refusal and recent whisper senders (WorldSceneChat.hpp).
    struct ChatLineState;
    std::unique_ptr<ChatLineState> chatLine;
    /// The chat macros' texts, their file's state and the cooldown between two (WorldSceneMacros.hpp).
    struct MacroState;
    std::unique_ptr<MacroState> chatMacros;
    SessionEvent pendingMapChange;
    bool mapChangePending = false;
    bool loadingScreenDrawn = false;
    /// Set by the lost notice and a failed map load: no more notices, and early character events are dropped.
    bool connectionLost = false;
    /// Set while the session reconnects: the next notice shows again and the next map change clears the lost
    /// flag.
    bool connectionRearmed = false;
    // 10. The tick accumulator in units of 1/600000 s.
    std::int64_t tickAccumulator = 0;
    // 11. The bone scratch list of every model drawn in prepare.
    std::vector<Matrix3x4> boneScratch;
    std::vector<Matrix3x4> worldBoneScratch; ///< the same poses placed in the world, for glow sprites
    // 12. Particles, glow textures, ambient creatures, water and ambient effects.
    Particles particles;
    ParticleTextures particleTextures;
    ObjectGlowTextures objectGlowTextures;
    AmbientCreatures ambientCreatures;
    WaterTextures waterTextures;
    AmbientEffects ambientEffects;
    AmbientEffectTextures ambientEffectTextures;
    // 13. The world's spawn requests, the sand layers, the sprite list, the pending sounds and the rain.
    std::vector<WorldObjectEvent> spawnRequests;
    const Texture* sandTexture1 = nullptr;
    const Texture* sandTexture2 = nullptr;
    std::vector<Sprite> sprites;
    std::vector<std::string_view> pendingSounds; ///< static texts or the scene's interned copies
    std::int32_t rainLevel = 0;
    std::int32_t rainTarget = 0;
    // 14. The hero's interaction and combat state.
    std::int32_t heroDeathState = 0; ///< non-zero while the hero is dead
    EquipmentLook heroLook;
    std::array<std::int16_t, 2> weaponIndexes{-1, -1};
    HeroLift heroLift;
    bool actionLock = false;      ///< the hero's attack, talk or skill action runs: move echoes are ignored
    bool enteredGateZero = false; ///< the first gate-check flag
    bool standingInGate = false;  ///< the second gate-check flag
    double lastTeleportTime = 0.0;
    DamageNumbers damageNumbers;
    // 15. The overlay batch, two pictures, the HUD bar, the mouse and the window state.
    std::unique_ptr<SpriteBatch> overlay;
    const Texture* fontTestTexture = nullptr;
    const Texture* attackCursor = nullptr;
    HudBar hudBar;
    bool leftHeldOnWorld = false;
    bool rightHeldOnWorld = false;
    bool leftClickOnWorld = false; ///< a left click on the world that the hero step has not taken yet
    bool rightClickOnWorld = false;
    bool pointerOverInterface = false;
    bool wheelTaken = false;       ///< a window took this frame's wheel: the camera does not zoom with it
    bool worldStepReached = false; ///< the input routing got as far as the world this frame
    bool acceptBoxPressLatch = false;
    bool ctrlHeld = false;
    bool shiftHeld = false;
    /// The chat line had the keyboard at some point of this frame (open when it began, or opened or sent by its
    /// Enter): the frame's letters were typed for it and are no hot keys.
    bool chatLineHadKeys = false;
    /// The box of the modal chain that took this frame's input: the views and the later boxes that would stand over
    /// it are not drawn.
    ModalBox boxHoldingInput = ModalBox::None;
    std::optional<GroundCell> mouseCell; ///< the ground cell under the mouse
    WorldMouseLatches mouseLatches;
    std::array<bool, 3> optionSwitches{}; ///< the options window's three scene toggles
    // 16. The skill bar and the pending skill effects.
    const Texture* skillBarTexture = nullptr;
    SkillList skillList;
    /// The open row of icons and the option block's way through a reconnect (WorldSceneSkillBar.hpp).
    struct SkillBarState;
    std::unique_ptr<SkillBarState> skillBar;
    double holdStartTime = 0.0;    ///< scene time when the skill button was last seen released
    bool teleportInFlight = false; ///< a teleport request awaits its answer
    bool teleportFadeOut = false;  ///< the hero fades out: its own teleport's skill event came
    // 17. State effects and shock effects by character id.
    StateEffectTable stateEffects;
    std::unordered_map<std::uint16_t, std::int32_t> shockEffects; ///< ticks left
    // 18. Joints, the joint-chain list and the equipment effect requests.
    Joints joints;
    JointTextures jointTextures;
    std::vector<JointChain> jointChains;
    EffectRequests equipmentRequests;
    // 19. Skill effects, the camera shake and the tick counter.
    SkillEffects skillEffects;
    CameraShake shake;
    std::int32_t tickCounter = 0;
    // 20. The loading pictures, two cursors and the modal message box.
    std::array<const Texture*, 3> loadingTextures{};
    const Texture* cursor = nullptr;
    const Texture* cursorPushed = nullptr;
    MessageBox messageBox;
    // 21. The inventory window.
    InventoryWindow inventory;
    // 22. The ground items and their random angles, the tick's sparkle points, the pick-up waiting for its
    // answer, the order to walk to an item, the hovered item and the Alt keys that show every label.
    GroundItems groundItems;
    /// The random angles, the sparkle points, the awaited pick-up, the hovered item and the Alt keys
    /// (WorldSceneGroundItems.hpp).
    struct GroundItemState;
    std::unique_ptr<GroundItemState> groundItemState;
    // 23. Character window, information panel, options and the maps.
    CharacterWindow characterWindow;
    /// The hero's values for the character window and the texts made from them (WorldSceneCharacterInfo.hpp).
    struct CharacterSheetState;
    std::unique_ptr<CharacterSheetState> characterSheet;
    /// The item table or hero profile beside the windows (WorldSceneInfoPanel.hpp).
    struct InfoPanelState;
    std::unique_ptr<InfoPanelState> infoPanel;
    /// The options window (WorldSceneOptionsWindow.hpp).
    struct OptionsWindowState;
    std::unique_ptr<OptionsWindowState> optionsWindow;
    /// The map view and its markers (WorldSceneMapWindow.hpp).
    struct MapWindowState;
    std::unique_ptr<MapWindowState> mapWindow;
    // 24. The quest log and the quest windows.
    /// The quests with their states and the running quests' progress (WorldSceneQuestBook.hpp).
    struct QuestBookState;
    std::unique_ptr<QuestBookState> questBook;
    QuestWindows questWindows;
    /// The kill-quest table and the kill quests whose completion the chat has told (WorldSceneQuests.hpp).
    struct KillQuestState;
    std::unique_ptr<KillQuestState> killQuests;
    // 25. The NPC block; the three windows keep a pointer to the prices.
    ItemPrices itemPrices;
    NpcWindow npcWindow;
    /// The chaos mix window and the item message box (WorldSceneChaosMix.hpp).
    struct ChaosMixState;
    std::unique_ptr<ChaosMixState> chaosMix;
    // 26. The interaction cursors.
    const Texture* talkCursor = nullptr;
    const Texture* repairCursor = nullptr;
    const Texture* sitCursor = nullptr;
    const Texture* leanCursor = nullptr;
    const Texture* getCursor = nullptr;
    // 27. The social block.
    /// The party window (WorldScenePartyWindow.hpp).
    struct PartyWindowState;
    std::unique_ptr<PartyWindowState> partyWindow;
    /// The guild window (WorldSceneGuildWindow.hpp).
    struct GuildWindowState;
    std::unique_ptr<GuildWindowState> guildWindow;
    /// The trade window (WorldSceneTradeWindow.hpp).
    struct TradeWindowState;
    std::unique_ptr<TradeWindowState> tradeWindow;
    GuildRegistry guildRegistry;
    /// The request boxes, the guild marks' pictures and the party, guild and trade flows (WorldSceneSocial.hpp).
    struct SocialState;
    std::unique_ptr<SocialState> socialFlows;
    // 28. The game menu.
    /// The column Escape opens (WorldSceneGameMenu.hpp).
    struct GameMenuState;
    std::unique_ptr<GameMenuState> gameMenu;
    // 29. Sky, clear colour, sky timer, quit flag, the ways out, tray notice and the scene time.
    Vec3 skyColour;
    ClearColor clearColour{0.0f, 0.0f, 0.0f, 1.0f};
    double skyTimer = 0.0;
    bool quitFlag = false;
    /// Where the logout's answer leads, the quit's wait and countdown, the logout's wait and the wait for the first
    /// map (WorldSceneLeave.hpp).
    struct LeaveState;
    std::unique_ptr<LeaveState> leaving;
    std::optional<std::string> trayNotice;
    double sceneTime = 0.0;
    /// The game's clock (the frame's time, seconds) of the frame being handled: unlike sceneTime it loses nothing
    /// while a long frame (a map load) drops its steps, so the event timer counts with the servers' clock.
    double frameClock = 0.0;
    // The window title and the values it was made from: made again only when they change.
    mutable std::string titleText;
    mutable WindowTitleInfo titleValues;
    // 30-31. The event windows; their schedule holds the event level ranges.
    /// The event menu, message box, schedule and clock (WorldSceneEventWindowState.hpp).
    struct EventWindowState;
    std::unique_ptr<EventWindowState> eventWindows;
    /// The archer event's window (WorldSceneArcherWindow.hpp).
    struct ArcherWindowState;
    std::unique_ptr<ArcherWindowState> archerWindow;
    /// The move list and the event timer at the top left (WorldSceneCornerWindows.hpp).
    struct CornerWindowState;
    std::unique_ptr<CornerWindowState> cornerWindows;
    /// The NPC service panel with its check box, confirmation and number pad (WorldSceneAcceptBox.hpp).
    struct AcceptBoxState;
    std::unique_ptr<AcceptBoxState> acceptBox;
    // 32. The castle gate.
    CastleGateEffect castleGate;
    // 33. Fireworks, status markers, event monsters, map effects, the map events and the camera.
    Fireworks fireworks;
    StatusMarkers statusMarkers;
    EventMonsterEffects eventMonsters;
    MapEffects mapEffects;
    /// The map's event state, the castle event's values on the edge maps and the guild war board
    /// (WorldSceneEventMaps.hpp).
    struct EventMapState;
    std::unique_ptr<EventMapState> eventMaps;
    CameraController cameraController;
    // 34. The camera step's state.
    /// The 3D camera the step leaves for the frame and the frame time it last ran at (WorldSceneCamera.hpp).
    struct CameraStepState;
    std::unique_ptr<CameraStepState> cameraStep;
    FootstepTimer footsteps; ///< the hero's footsteps of the town visuals
    /// The hot keys: auto-click, cast pacing and the area casts' serial (WorldSceneHotkeys.hpp).
    struct HotKeyState;
    std::unique_ptr<HotKeyState> hotKeys;
    // The hero control: the selection, what the mouse hovers and the five pending orders.
    std::uint16_t selectedCharacter = 0;
    bool characterSelected = false;
    bool groundItemHovered = false;
    bool restSpotHovered = false;
    /// The attack, cast, pick-up, talk and rest waiting for the walk, the run and idle counters and the last click's
    /// unwalkable cell (WorldSceneHeroOrders.hpp).
    struct HeroOrderState;
    std::unique_ptr<HeroOrderState> heroOrders;
    std::optional<WorldRay> pickRay; ///< the ray of this frame's pick; none outside the 3D view
    RestSpots restSpots;
    const Texture* dontMoveCursor = nullptr; ///< loaded on first use
    std::int32_t talkedNpcType = -1;         ///< the NPC last talked to; its type decides whether the shop repairs
    /// The hero's attack: its mode and the running attack's animation, target and hit (WorldSceneAttack.hpp).
    struct AttackState;
    std::unique_ptr<AttackState> heroAttack;
    /// The death state, whose dying counter is heroDeathState: the timer and the edge fall (WorldSceneHeroDeath.hpp).
    struct DeathState;
    std::unique_ptr<DeathState> heroDeath;
    /// The kill-hit target and the skill hits waiting for their moment, in arrival order (WorldSceneSkillHits.hpp).
    struct SkillHitState;
    std::unique_ptr<SkillHitState> skillHits;
    /// How often the terrain mesh was built again after the map changed its cells.
    std::int32_t terrainRebuilds = 0;

    // Per-frame state of the view (not built in the member order above: plain values).
    FrustumPlanes frustum{};
    Vec3 frameHeroPosition; ///< the hero's current position, for the distance tests of the frame
    std::function<bool(const Vec3&)> visibilityTest;
    std::vector<std::string_view> worldSounds;  ///< the world tick's sounds
    std::vector<std::string_view> effectSounds; ///< the skill effects' sounds
    // The view test in the characters' form, and the castle gates' shadow poses.
    CharacterVisibilityTest characterVisibility;
    std::vector<Matrix3x4> objectExtrasScratch;
};

} // namespace zq
