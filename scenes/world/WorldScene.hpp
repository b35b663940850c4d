// The world scene: the game role's scene while the player is in the world. It owns the map, the characters,
// the hero's body, every game window, the chat widgets and every effect container as plain members, steps the
// world in ticks of 0.04 s and draws it in three interface layers around the 3D view.
//
// The members are listed in the order they are built (and destroyed in reverse). The scene's operations are
// split by concern over several sources:
//   WorldSceneConstruct.cpp  construction, destruction, the world handed in
//   WorldSceneSimulate.cpp   the fixed step and its per-tick pieces (effect requests, player visuals, shocks,
//                            ambient loops and music, sky colour, eye position)
//   WorldSceneView.cpp       camera, visibility marks, the world objects, the screen anchor, the view width
//   WorldSceneRender.cpp     prepare (the 3D part and the three interface layers) and render
//   WorldSceneEvents.cpp     the session-event dispatch, the character events, the teleport, the hero's look
//   WorldSceneMap.cpp        the map load and the map change, the hero's tile and body placement
//   WorldSceneInput.cpp      the input step and its routing, the mouse ray and the ground cell under the mouse
//   WorldSceneQueries.cpp    the title, the quit and tray questions, text input and the next scene
//   WorldSceneSocial.cpp     the social commands, request boxes and events, the social windows' input, the item
//                            returns; WorldSceneSocialDisplay.cpp the guild tags and marks, party bars, social
//                            windows' drawing; WorldSceneMacros.cpp the chat macros
//   WorldSceneCharacters.cpp the characters' part of the frame
//   WorldSceneEffectBridges.cpp the effect bridges' records and the monsters' effect step
//   WorldSceneHotkeys.cpp    the hot keys, the window tests and routing, cast pacing, area-skill targets
//   WorldSceneHero.cpp       the hero step: orders, walking, stance, the idle turn and the gates
//   WorldSceneAttack.cpp     the hero's attacks: ordering, timing, swing and blow sounds, who may be attacked
//   WorldSceneSkillBar.cpp   the skill list's events, the skill bar with its hot keys, its tooltip and saving
//   WorldSceneSkillCasting.cpp  the hero's skill casts: hold to cast, targets, ranges and the skill requests
//   WorldSceneCombat.cpp     damage, death, kill reward and respawn events; the hero's dying step
//   WorldSceneOverlays.cpp   name and health labels, the HUD record, the heartbeat, the sand layers
//   WorldSceneSkillEvents.cpp skill uses around the hero: casters' actions, pending hits and their hit effects
//   WorldSceneGroundItems.cpp the ground items' events, tick, hover and pick-up, the item keys and quick moves
//   WorldSceneItemModels.cpp  the ground items' models, sparkles and name labels
//   WorldSceneChat.cpp       the typed chat line and its commands, the chat events, the chat glue, emotes
//   WorldScenePick.cpp       what lies under the mouse, the cursor, the rest spots
//   WorldSceneNpc.cpp        NPC talk, the NPC answers, closing the NPC window, repair keys, standing up, party
//                            queries
//   WorldSceneCharacterInfo.cpp the character window's sheet from the hero's values, its drawing and mouse
//   WorldSceneStatus.cpp     the status events, the guild war board, level-up and class change, the hero's emote
//                            action, the logout request
//   WorldSceneQuests.cpp     the quest files and events, completion notices, the quest hero, the quest bar, the
//                            map markers, the move context, the side windows' mouse, the accept box's results
//   WorldSceneEventWindows.cpp  the event messages, the event message box, menu, timer and archer windows,
//                            the castle state and the event maps' tick
//   WorldSceneStateEffects.cpp the state-effect table's changes and visuals, the state step, the town visuals
//   WorldSceneCamera.cpp     the camera step and the ally teleport
#pragma once

#include "app/core/Math.hpp"
#include "app/core/Scene.hpp"
#include "app/core/WindowTitle.hpp"
#include "data/EquipmentLook.hpp"
#include "data/GuildRegistry.hpp"
#include "data/ItemPrices.hpp"
#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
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
#include "scenes/world/CharacterInfoText.hpp"
#include "scenes/world/EventBacklog.hpp"
#include "scenes/world/GroundItems.hpp"
#include "scenes/world/GuildWarBoard.hpp"
#include "scenes/world/MacroFile.hpp"
#include "scenes/world/PendingHit.hpp"
#include "scenes/world/SkillCastTypes.hpp"
#include "scenes/world/SkillList.hpp"
#include "scenes/world/StateEffects.hpp"
#include "scenes/world/WorldMouse.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/MapView.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/OptionsWindow.hpp"
#include "ui/chat/ChatBalloons.hpp"
#include "ui/chat/ChatInput.hpp"
#include "ui/chat/ChatRules.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "ui/chat/Notices.hpp"
#include "windows/AcceptBox.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/CharacterWindow.hpp"
#include "windows/EventTimerWindow.hpp"
#include "windows/EventWindows.hpp"
#include "windows/HudBar.hpp"
#include "windows/InfoPanel.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemMessageBox.hpp"
#include "windows/NpcWindow.hpp"
#include "windows/PartyWindow.hpp"
#include "windows/QuestWindows.hpp"
#include "windows/RivaruVadiviWindow.hpp"
#include "windows/SocialBoxes.hpp"
#include "windows/SocialWindows.hpp"
#include "windows/TeleportWindow.hpp"
#include "windows/TradeFlow.hpp"
#include "windows/TradeWindow.hpp"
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

struct FrameInfo;
class Hero;
class Input;
struct QuestProgressLine;
struct RenderView;
struct SceneServices;
class SpriteBatch;
struct UiMouse;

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

/// The 3D camera that the camera step leaves for the frame; invalid until that step runs.
struct Camera3DState
{
    bool valid = false;
    Vec3 eye;
    Vec3 target;
    float pitch = 0.0f; ///< degrees
    float yaw = 0.0f;   ///< degrees
};

/// The lift of the hero between two heights (a teleport's rise), interpolated by the frame.
struct HeroLift
{
    bool active = false;
    float previous = 0.0f;
    float target = 0.0f;
};

/// The talk cursor's cell (0 to 5) at a clock in milliseconds: ten cells a second.
int talkCursorFrame(float clockMs);

/// A skill cast postponed until the hero's walk ends.
struct PendingCast
{
    std::uint16_t target = 0;
    std::int32_t skill = 0;
    bool set = false;
};
struct GroundItemDraw;

/// A ray into the world from the camera eye; the direction has unit length.
struct WorldRay
{
    Vec3 origin;
    Vec3 direction;
};

/// How a damage number shows: the value (-1 a miss), its colour and size.
struct DamageLook
{
    std::int32_t value = 0;
    Vec3 colour;
    float size = 15.0f;
};

/// The damage number's look for a hit over the hero or another character; the hit flag wins over the type
/// flags, and a hit without the flag and without the secondary value is a miss.
DamageLook damageLook(bool overHero, bool hitFlag, std::uint8_t typeFlags, std::uint32_t damage,
                      std::uint16_t secondary);

class WorldScene : public Scene
{
public:
    /// One tick in units of 1/600000 s (0.04 s).
    static constexpr std::int64_t kTickUnits = 24000;
    static constexpr std::int64_t kUnitsPerSecond = 600000;
    static constexpr float kTickSeconds = 0.04f;
    static constexpr float kFadeSpeed = 1.25f;    ///< hero fade per second
    static constexpr double kSkyRefresh = 10.0;   ///< seconds between sky colour refreshes
    static constexpr int kBlankChatLines = 120;   ///< the chat log starts with this many blank lines
    static constexpr int kGroundItemAngles = 100; ///< random angles the ground items draw from
    static constexpr std::uint16_t kNoOwner = 0xFFFF;
    /// Ticks the menu's quit waits for the server's answer before it counts down without it: the game ends either
    /// way, so a short wait loses nothing.
    static constexpr int kQuitAnswerTicks = 75;
    /// Ticks a way back (to the character list or the server list) waits for the answer before it gives up: the
    /// player stays in the world until then, so a slow server is given longer.
    static constexpr int kWayBackAnswerTicks = 250;
    /// Ticks the loading screen waits for the server to put the hero into the world (the answer to the enter-world
    /// request the constructor sends): as long as the login road waits for a silent server's first answer.
    static constexpr int kMapAnswerTicks = 375;
    /// Ticks after the re-entry that follows a reconnect within which a block from the server is that entry's, its
    /// copy from before the loss: the server sends it with the entry itself, so the wait covers only a slow link
    /// or a busy frame.
    static constexpr int kReentryBlockTicks = 125;

    /// The eight music tracks and seven ambient loops the scene silences when it ends; the loops are also the
    /// table the ambient sound step walks.
    static const std::array<std::string_view, 8> kMusicTracks;
    static const std::array<std::string_view, 7> kAmbientLoops;

    /// Builds every member and asks the server to enter the world with the chosen character.
    WorldScene(SceneServices& services, const CharacterListEntry& character, WorldSceneSeams seams = {});
    /// Saves the macros (however the scene ends: a window's close or a signal ends the game through here too),
    /// silences the music, the ambient loops and every voice, then destroys the members in reverse order.
    ~WorldScene() override;
    WorldScene(const WorldScene&) = delete;
    WorldScene& operator=(const WorldScene&) = delete;

    // The operations of a scene.
    void simulate(float dt) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    /// Always black: the sky colour only reaches the terrain and the models as fog.
    ClearColor clearColor() const override;
    /// False only while a map is loaded and the warp countdown is above 30.
    bool shouldRender() const override;
    /// Whether the frame draws the ground: a map with ground, the option that leaves it out off.
    bool drawsGround() const;
    void handleInput(const Input& input, const FrameInfo& frame) override;
    /// True in the world, so that the letters typed right after the Enter that opens the chat line, which come
    /// in the same frame, arrive as text; before the first map only while a field takes typing.
    bool wantsTextInput() const override;
    /// True while the chat line, the NPC window's money field, a social window's text entry, the event message
    /// box's entry mode or the archer's code page takes typing: the keys typed are text, not hot keys.
    bool keyboardTyping() const;
    /// Empty before the first map (the application's default title), else the name, level, ping and rate.
    std::string_view windowTitle(float fps) const override;
    bool quitRequested() const override { return quitFlag; }
    /// The game ends: the skill keys, quick-use items and chat view set in play go to the server unless it has
    /// them already.
    void finishGame() override;
    /// The screenshot's file name as a notice line with the server and the hero.
    void screenshotTaken(const std::string& fileName) override;
    void screenshotFailed(const std::string& fileName, const std::string& reason) override;
    /// The waiting notice, handed out once.
    std::optional<std::string> takeTrayNotice() override;
    /// The character scene after a logout to the character list, else the login scene after a logout to the
    /// server list, else null.
    std::unique_ptr<Scene> nextScene() override;
    /// The logout answer's choice of where the player goes next.
    void selectNextScene(bool characterSelect, bool serverSelect);

    // The world handed in (a loaded map), for the map-load step and for tests and tools.
    /// Makes the world the scene's map: the terrain mesh, the map's ambient creatures, water, map effects,
    /// the characters' map and the attribute copy. The hero is not placed.
    void adoptWorld(World loaded);
    /// The map's attributes with bit 0x02 on the hero's cell and on the cells the characters occupy.
    void refreshAttributeCopy();
    bool mapLoaded() const { return world.has_value(); }

    // The fixed step (WorldSceneSimulate.cpp).
    void runTick(float dt, std::int32_t tickIndex, std::int32_t tickCount, float clockMs);
    void runPerCallSteps(float dt);
    void spawnWorldRequests();
    void emitEffectRequests(const EffectRequests& requests, std::uint16_t owner);
    void playerVisualsTick();
    void equipmentEffectsTick();
    void shockEffectsTick();
    void ambientSoundTick();
    void musicTick();
    void refreshSkyColour();
    /// The camera eye for a target point: the 3D camera's offset when valid, else (707.1, -707.1, 850).
    Vec3 eyePosition(Vec3 target) const;
    /// The action the hero plays for the world: the base action while the animation runs, else the current.
    std::int32_t heroAction() const;
    /// The action of a character's body by key (the hero's for the own key), none without one.
    std::optional<std::int32_t> bodyActionOf(std::uint16_t key) const;
    /// The records through which skill effects and joints call back into the scene; built fresh per use.
    SkillEffectWorld effectWorld();
    JointWorld jointWorld(const SkillEffectWorld& effects);
    /// A sound path queued for the end of the tick; the text must outlive the tick (static texts do).
    void queueSound(std::string_view path) { pendingSounds.push_back(path); }
    /// Queues owned paths through the scene's interned copies, keeping their order.
    void queueSounds(std::span<const std::string_view> paths);
    bool whisperBeepOn() const { return skillList.whisperBeepOn(); }

    // Camera, visibility and world objects (WorldSceneView.cpp).
    RenderView camera(const FrameInfo& frame) const;
    float interpolationFactor(const FrameInfo& frame) const;
    Vec3 heroPositionAt(float t) const { return heroMovement.positionAt(t); }
    int heroLevel() const;
    bool heroInSafeZone() const;
    /// The visible ground area and the world objects' visible and in-view marks of this frame.
    void markWorldObjects(const RenderView& view, float t);
    /// The frustum of this frame and the test handed to the creature, event monster, effect and character
    /// drawing.
    void rebuildVisibility(const RenderView& view);
    bool pointVisible(Vec3 point) const;
    void prepareWorldObjects(const FrameInfo& frame, float clockMs);
    /// The interface point above a character, none when it is unknown or behind the camera.
    std::optional<std::pair<float, float>> screenAnchor(std::uint16_t id, const RenderView& view, float t) const;
    /// The top of a character's head: the hero's 120 above his feet, another's its label height; none when unknown.
    std::optional<Vec3> headPoint(std::uint16_t id, float t) const;
    std::optional<Vec3> characterPosition(std::uint16_t id, float t) const;
    /// 640, 450 or 260 interface units: the width of the 3D view beside the open side windows.
    float viewWidth() const;
    bool twoPanelsOpen() const;
    /// The options switched the HUD off: its bar, quick-use slots and skill bar are neither drawn nor clicked.
    bool hudHidden() const;

    // The skill list, the skill bar and its hot keys (WorldSceneSkillBar.cpp).
    /// The digit keys select the skills bound to them, unless a text field takes the keys or Alt is down with the
    /// digit (held, or down when the digit went down).
    void skillHotkeys(const Input& input);
    /// Sends the option block with the inventory's quick-use keys and the chat view, once the server has sent
    /// a block of its own.
    void saveSkillBar();
    /// The option block as a save sends it: the stored block with the inventory's quick-use keys and the chat view.
    std::array<std::uint8_t, SkillList::kOptionBlockBytes> optionBlockToSave() const;

    // Skill casting (WorldSceneSkillCasting.cpp).
    /// The cast entry: on a given target, else through the weapon-skill check and the class's casting.
    void useSkill(std::int32_t skill, SkillTarget target);
    void castOnTarget(std::int32_t skill, std::uint16_t target);
    void castTargeted(std::int32_t skill, std::uint16_t target);
    void castOnCharacter(std::int32_t skill, std::uint16_t target);
    void meleeSkillHit(std::int32_t skill, std::uint16_t target);
    /// Whether it acted: a melee skill hit in reach, or a walk towards the pick.
    bool castWeaponSkillAt(std::int32_t skill, const SkillPick& pick);
    /// Whether the weapon skills of classes 1 to 3 took the skill.
    bool castWeaponSkill(std::int32_t skill);
    void castSkillClass2(std::int32_t skill);
    void castSkillClass1(std::int32_t skill);
    void castSkillClass0(std::int32_t skill);
    /// The hero's own cast animation.
    void playSkillAction(std::int32_t skill);
    /// Skills 24, 51 and 52: the ranged attack action of the caster's weapon in place of the table's.
    void skillActionOverride(std::int32_t skill, std::uint16_t id, std::int32_t& action) const;
    /// Steps until the hit of a skill cast by `source` lands.
    std::int32_t hitDelaySteps(std::int32_t skill, std::uint16_t source) const;
    /// Whether the character's body (the hero's for the own key) is of kind 2.
    bool isClass2Body(std::uint16_t id) const;
    /// A mana potion from the bag, or game text 474 while items cannot be used.
    void notEnoughMana();
    /// Walks the hero towards the cell (within the skill's range x factor) and keeps the cast for the walk's
    /// end; false without a path.
    bool walkToCast(std::int32_t skill, std::uint16_t target, std::int32_t cellX, std::int32_t cellY, float factor);
    /// The hero stands on its cell facing its heading (request 0x10).
    void sendFacing();
    void faceTowards(float x, float y);
    bool skillInRange(std::int32_t skill, std::int32_t cellX, std::int32_t cellY, float factor) const;
    bool heroSeesCell(std::int32_t cellX, std::int32_t cellY) const;
    /// Where the skill goes: the explicit target, else the selected character, else the ground under the mouse.
    SkillPick skillTargetPick(std::optional<SkillTarget> target) const;
    /// The selected character when it may be attacked, else 0xFFFF.
    std::uint16_t attackTargetOrNone() const;
    /// The mana test (with the not-enough-mana reaction) and, when `withAg`, the silent AG test.
    bool skillCostsMet(std::int32_t skill, bool withAg);
    /// A map of 11 to 16 is loaded.
    bool inEventCastle() const;
    // The party test and the ally teleport the casting calls (WorldSceneNpc.cpp, WorldSceneCamera.cpp).
    bool isPartyMember(const std::string& name) const;
    void castTeleportAlly(std::uint16_t target);

    // prepare and render (WorldSceneRender.cpp).
    void prepareLoadingScreen();
    void prepareWorld(const FrameInfo& frame, const UiMouse& mouse);
    void prepareHero(float t, float frameAlpha);
    void prepareInterfaceLayer0(const FrameInfo& frame, UiMouse& mouse);
    void prepareInterfaceLayer1(const FrameInfo& frame, UiMouse& mouse);

    // The session events (WorldSceneEvents.cpp).
    /// Takes the session's events once the earlier ones are all handled, and dispatches them in order on their
    /// kind until the frame's share of time for them is spent; the rest wait in `eventBacklog`.
    void handleSessionEvents();
    void dispatchSessionEvent(SessionEvent& event);
    /// Kinds 14-18, 39 and 40 with a map loaded.
    void handleCharacterEvent(const SessionEvent& event);
    void handleTeleport(const TeleportRecord& record);
    /// The hero's equipment look and weapon indexes from the inventory's equipment slots.
    void refreshHeroLook();
    /// The connection-lost notice in the chat and the message box, once until the session reconnects.
    void showConnectionLost();
    /// The same with other words for the chat line and the box; confirming the box ends the game as well.
    void showConnectionLost(const std::string& line, const std::string& box);

    // The map load and the map change (WorldSceneMap.cpp).
    /// Loads the map into a new world and, on success, makes it the scene's map and empties everything that
    /// belonged to the old one; on failure shows the missing file and keeps the old map.
    bool loadMap(std::int32_t map);
    /// The map change of an enter-world event (kind 13): the map, then the hero's body rebuilt and placed, then
    /// the character events that arrived before the map.
    void changeMap(const SessionEvent& event);
    /// The tile under the hero, 0 without a map.
    std::int32_t heroTile() const;
    /// The hero movement's place for the body's tick pose.
    void placeHeroBody();

    // The input step (WorldSceneInput.cpp).
    void routeInput(const Input& input, const FrameInfo& frame);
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
    /// The modal chain of the input step: the message box, the event message box, the options, the accept box, the
    /// NPC window's dialogs, the item box, the mix window's dialogs and the request boxes; the one that took the
    /// frame's input, None when none did.
    ModalBox routeModalBoxes(UiMouse& mouse, const Input& input, bool mapLoaded);
    /// A box before `box` in the chain holds the input: `box`, drawn later than some of them, waits unseen.
    bool boxBefore(ModalBox box) const { return boxHoldingInput != ModalBox::None && boxHoldingInput < box; }
    /// Hands the points that killed gates and rising coffins left since the last frame to the fragment scatters.
    void scatterBuildingPieces();
    /// The world ray under the mouse; none when the mouse is outside the 3D view.
    std::optional<WorldRay> mouseRay(const FrameInfo& frame) const;
    /// The terrain cell the mouse ray meets within 6000 units; none without a map or a crossing.
    std::optional<GroundCell> groundCellUnderMouse(const FrameInfo& frame) const;
    /// The game menu's answer to a click on one of its items.
    void handleGameMenu(UiMouse& mouse);
    /// The chaos mix window's steps work on these members.
    ChaosMixContext chaosMixContext();
    /// The chaos mix window's queued messages as chat lines.
    void printMixMessages();
    /// Asks the chaos mix window to close and prints its messages.
    void closeMixWindow();

    // The chat (WorldSceneChat.cpp).
    /// A public line in the code page through the flood guard and the local commands, then to the server.
    void sendChatLine(const std::string& line);
    /// The local chat commands; true when the line goes to the server.
    bool chatCommand(const std::string& line);
    /// The hero's gesture for a public line in the code page.
    void chatLineEmote(const std::string& line);
    // Target selection, the cursor and the rest spots (WorldScenePick.cpp).
    /// The rest spot under the ray, highlighted.
    void selectOperate();
    bool ridingOutsideSafeZone() const;

    // NPC interaction and the party queries (WorldSceneNpc.cpp).
    /// Above type 229, or listed with flag 0 in the game data's talkable list.
    bool npcTalkable(std::int32_t type) const;
    /// A resting character other than the hero stands up; the resting hero takes the stand action.
    void standUp(std::uint16_t id);
    std::span<const PartyMember> partyMembers() const;
    /// A party member whose name begins with `name` (code-page bytes).
    /// The linked character of the party list's row under the point, while a support skill is chosen.
    std::optional<std::uint16_t> partyMemberAt(float x, float y) const;

    // Quests and map markers (WorldSceneQuests.cpp).
    /// The hero as the quest code may ask about it: level, money and two bag queries over slots 12 to 75.
    QuestHero questHero() const;
    /// The progress bar's text and fill for the first open kill condition; none without a kill table.
    std::optional<QuestProgressLine> questBarText() const;
    /// The hero, then every character in list order, at the interpolation factor.
    std::vector<MapMarker> mapMarkersAt(float alpha) const;
    /// What the teleport window checks its destinations against.
    MoveRequirements moveContext() const;

    // What the chat line and the NPC talk ask of the social, macro, quest and status pieces (their own sources).
    /// A quest talk flag of the scene: set, the talk sends no quest state request first.
    bool questTalkFlag() const;
    bool socialCommand(const std::string& text);
    bool macroCommand(const OutgoingChat& line);
    /// The hero's emote: played when the hero stands free, and its request sent twice then (WorldSceneStatus.cpp).
    void heroAction(std::uint32_t animation, int action);

    // Status events, the war board, level-up and class change (WorldSceneStatus.cpp).
    /// Sub-kinds 4 to 8, 10 and 11: the guild war's request, start, end, scores, time and sides.
    void warBoardEvent(const ServerNotice& notice);
    /// The opponent of a running war becomes the marked guild of the guild registry.
    void refreshWarBoard();
    void drawWarBoard();
    /// The rising rings around a character (the hero's for the own key); nothing when it has no position.
    void levelUpBurst(std::uint16_t id, bool secondRing);
    void classChangeEvent(const ServerNotice& notice);
    void speechEvent(const ServerNotice& notice);
    void eventStateEvent(const ServerNotice& notice);
    void pkLevelEvent(const ServerNotice& notice);
    void logoutAnswer(std::uint8_t result);
    /// One tick of the wait for the logout answer; when it runs out, the quit goes on as at the answer and a way
    /// back drops the connection and says that the server does not answer.
    void tickLogoutWait();
    /// One tick of the loading screen's wait for the first map; when it runs out with nothing else said, the
    /// connection is let go and the chat and the box say that the server does not answer (as at a lost connection,
    /// confirming the box ends the game).
    void tickMapWait();
    /// The own guild's name (code-page bytes), empty when the hero has none.
    std::string ownGuildName() const;

    // Steps of the tick and the frame that the gameplay pieces own, each in its piece's source.
    void setUpSocial();
    void loadQuestKillTable();
    void heroStep();
    void groundItemsTick();
    void townVisualsTick();
    void tradeAndGuildTick();
    void eventMapTick();
    void heartbeatTick();
    void spawnRangedShot(std::uint16_t id);
    void pendingHitsTick();
    void stateEffectsTick(float clockMs);
    void monsterEffectsStep();
    bool autoAttackEnabled() const;
    bool heroHasAttackOrder() const;
    bool quickMoveToBox(std::int32_t slot);
    void cameraTick(const FrameInfo& frame);
    void drawCharacters(const FrameInfo& frame, float t, float clockMs);
    void drawCharacterCloth(float t, float clockMs);
    void prepareItemModels(const RenderView& view, float t, float clockMs);
    void prepareGuildMarks();
    void prepareStateEffects(float t, float clockMs);
    void prepareSelectionLabel(const RenderView& view, float t);
    void prepareItemLabels(const RenderView& view, float t);
    void drawSandLayers(float clockMs);
    void prepareStateLabels(const RenderView& view, float t);
    void preparePartyHpBars(const RenderView& view, float alpha, const UiMouse& mouse);
    void prepareMonsterHealthLabels(const RenderView& view, float t);
    void prepareQuestProgress();
    void drawMacroTime(float alpha);
    void prepareQuestWindows(const UiMouse& mouse, const FrameInfo& frame);
    /// The character window, while open, with the sheet of characterInfoText.
    void prepareCharacterWindow(const UiMouse& mouse);
    void prepareSocialWindows(const UiMouse& mouse, const FrameInfo& frame);
    void prepareEventWindows(const UiMouse& mouse, const FrameInfo& frame);
    void prepareTradeWindow(const UiMouse& mouse, const FrameInfo& frame);
    void prepareChatWindow(const UiMouse& mouse, float t);
    HudValues hudStatus() const;
    void drawHotkeyCounts();
    void prepareSkillBar(const UiMouse& mouse);
    void prepareArcherItems(float clockMs);
    void prepareEventOverlay(const UiMouse& mouse, const FrameInfo& frame);
    void preparePinnedChatLines();
    void prepareMapAndInfo(const UiMouse& mouse, float t);
    void drawCursor(const UiMouse& mouse, const FrameInfo& frame);
    ChatBalloons::Hero balloonHero() const;

    // Party, guild and trade (WorldSceneSocial.cpp).
    /// A trade, party or guild chat command; true when the line was one and is consumed.
    /// After the windows took an item move's answer: the trade box's item, the item going back to its box and a
    /// trade end that waited for the answer.
    void afterItemMoveAnswer(const ItemMoveAnswer& answer);
    /// The hero's name for the hero's key, else the name of that character in view, else empty (code page).
    std::string characterName(std::uint16_t id) const;
    void playWindowSounds();
    /// The windows and services the party, guild and trade adapters work on.
    SocialContext socialContext();
    TradeContext tradeContext();
    /// The adapters' queued game texts as system lines, and what they asked the scene to close or forget.
    void applySocialResults();
    void toggleGuildWindow(bool byKey);
    void togglePartyWindow(bool byKey);
    /// What the guild window's buttons asked for; a cancelled dialog answers the guild master and pauses orders.
    void applyGuildResult(const GuildWindow::MouseResult& result, SocialContext& context);
    /// The guild master's question or the guild creation form, put away as its Cancel button does.
    void cancelGuildDialog();

    // Guild marks and tags, party bars and the social windows' drawing (WorldSceneSocialDisplay.cpp).
    std::optional<ChatBalloons::GuildTag> guildTagOf(std::uint16_t id) const;
    void drawBalloonGuildMark(UiCanvas& canvas, std::uint16_t id, float x, float y);
    /// Whether a balloon of that speaker shows: the hero with a body, or a visible character in view.
    bool socialFlagOf(std::uint16_t id) const;
    void prepareGuildMark(std::uint16_t id, const Hero& body, float alpha);
    /// The map list's name for the number, else the game text of the map.
    std::string mapNameOf(std::int32_t map) const;

    // Chat macros (WorldSceneMacros.cpp).
    /// The ten macros, read from "Macro.txt" at the first call of the scene.
    const MacroTexts& macros();
    /// Empty when the settings folder cannot be had.
    std::string macroPath() const;
    /// Writes "Macro.txt" when the macros were read or set in this scene and the file does not hold them as they
    /// stand yet. A failed save is logged; its reason comes back (empty when it was saved or not needed).
    std::string saveMacros();

    // What the social commands and the characters' draw ask of target selection and the war board
    // (WorldScenePick.cpp, WorldSceneStatus.cpp).
    /// The selected character, when one is selected.
    std::optional<std::uint16_t> selectedTarget() const;
    /// The answer of the guild war request box; a refusal clears the board (WorldSceneStatus.cpp).
    void answerWarRequest(bool accept);

    // Handlers of the session events and receivers of the input step, each in the source of its piece.
    void handleChatEvent(const SessionEvent& event);
    void handleCombatEvent(const SessionEvent& event);
    void handleSkillEvent(const SessionEvent& event);
    void handleItemEvent(const SessionEvent& event);
    void handleQuestStates(const SessionEvent& event);
    void handleQuestProgress(const SessionEvent& event);
    void handleNpcEvent(const SessionEvent& event);
    void handleSocialEvent(const SessionEvent& event);
    void handleEventMessage(const SessionEvent& event);
    void handleStatusEvent(const SessionEvent& event);
    void announceCompletedKills();
    void clearStateEffects();
    void addStateEffect(std::uint16_t id, std::uint16_t flags);
    void removeStateEffect(std::uint16_t id, std::uint16_t flags);
    void syncStateEffects(std::uint16_t id, std::uint16_t state);
    void forgetGuildCharacter(std::uint16_t id);
    void forgetOtherGuildCharacters();
    void closeEventWindowOnEvent();
    void returnTakenItem();
    void setStandAction();
    void listRestSpots();
    void resetOrdersOnMapChange();
    void resetOrdersOnTeleport();
    void forgetTargetsOnWarp();
    void handleCameraKeys(const Input& input, const FrameInfo& frame);
    void handleToggleKeys(const Input& input);
    bool handleEventMessageBox(UiMouse& mouse, const Input& input);
    void handleOptionsInput(UiMouse& mouse, const Input& input);
    void handleAcceptBoxResult(const AcceptBoxResult& result);
    bool answerSocialBox(UiMouse& mouse, const Input& input);
    /// Sends what a request box's answer asks for.
    void sendSocialAnswer(const SocialBoxes::Answer& answer);
    bool guildTextEntryActive() const;
    bool socialTextEntryActive() const;
    void submitChatLine(const OutgoingChat& line);
    /// The keys the chat line answers besides its letters and Enter: Page Up and Down scroll the chat (or the guild
    /// window's list), Up and Down pick the whisper's name among the recent ones. The input step hands them over in
    /// the order they were typed among the Enters.
    static bool isChatKey(int key);
    void chatKey(int key);
    void fireMacro(const Input& input);
    /// Anchors the chat window beside the open windows and hides its view buttons with the interface bar.
    void placeChatWindow();
    /// The band at the top left that an open move list or event timer takes, from the screen's edge; none while
    /// both are closed. Chat rows and speech balloons keep out of it.
    std::optional<UiRect> topLeftListBand() const;
    /// Whether the chat window used the click; `overChat` tells whether the pointer is over it.
    bool chatWindowMouse(UiMouse& mouse, const Input& input, bool& overChat);
    bool blockingWindowOpen() const;
    void closeSocialWindows();
    /// At an entry into the world: the windows that showed what the server said before it are emptied or closed
    /// (without requests, which the new connection would not understand), as the server sends what still holds.
    void closeLastEntryWindows();
    void handleWindowKeys(const Input& input);
    void toggleRepairMode(const Input& input);
    void socialWindowKeys(const Input& input);
    bool handleEventWindowsMouse(UiMouse& mouse, const Input& input);
    bool handleSideWindowMouse(UiMouse& mouse, float wheel);
    /// The character window's mouse while it is open; whether the mouse is over it.
    bool handleCharacterWindowMouse(UiMouse& mouse);
    /// The character window's texts: the record refilled from the hero, made into texts when it changed.
    const CharacterSheet& characterInfoText();
    void refillCharacterInfo();
    bool socialWindowsInput(UiMouse& mouse, const Input& input);
    bool quickMoveFromBox(const UiMouse& mouse);
    void itemInput(const Input& input, const FrameInfo& frame);
    void closeNpcWindow();
    void toggleCharacterWindow(int button);
    void toggleSocialWindow(int button);
    /// Whether the skill bar took the mouse.
    bool skillBarInput(UiMouse& mouse, const Input& input);
    void pickUnderMouse(const FrameInfo& frame);
    void requestLogout(int item);

    // Hot keys and window routing (WorldSceneHotkeys.cpp).
    /// The chat line is open or a social window takes a typed name.
    bool textEntryActive() const;
    bool sideWindowOpen() const;
    /// Trade, vault, chaos mix, archer window, shop, event menu, quest dialog, accept box: open or not.
    std::array<bool, 8> openInteractionWindows() const;
    /// The first options toggle, then bits 0 and 2 of the option byte.
    std::array<bool, 3> optionToggles() const;
    /// Closes what conflicts with a window about to open (mode 2: the character window; 0: the quest list and
    /// others); false when the vault waits for a move answer or the mix window will not close.
    bool makeRoomFor(int mode);
    void closeNpcLinkedWindows();
    void openAcceptBox();
    /// Closes the window `action` names (firstFlagIndex of openInteractionWindows); with `flag` the press that
    /// walked is used up.
    void closeInteractionWindow(int action, bool flag, double time);
    /// Escape outside the modal boxes: closes the game menu, else the chat line, else the window that walking
    /// away would close, else the guild master's dialog, and opens the game menu only when none of them is open.
    void escapeKey();
    /// Hides the teleport window, the event timer and the map, except `keep` (0, 1, 2 in that order).
    void closeOtherToggleWindows(int keep);
    /// Lets a cast request through when more than `interval` seconds passed since the last one it let through.
    bool castReady(double interval);
    /// Moves a left-hand melee weapon into an empty right hand; true when the move was sent.
    bool swapWeaponBeforeAttack();
    void castAreaSkillAt(std::uint16_t id);
    void takeWhisperName();
    float boldTextWidthUi(std::string_view text) const;
    /// The option byte the options window changed; the skill list keeps it in its option block.
    void storeOptionByte(std::uint8_t byte);

    // The hero step and its orders (WorldSceneHero.cpp).
    bool executeOrders();
    bool walkToClickedCell();
    void walkAlongPath(const Path& path, std::int32_t targetX, std::int32_t targetY);
    void setMoveAction();
    StanceContext heroStance() const;
    bool heroBusy() const;
    void clearPendingOrders();
    void checkGates();
    /// The body kind of the hero (0 to 3), from its body or the character entry.
    std::int32_t heroBodyKind() const;
    /// The hero body's current action, 0 without a body.
    std::int32_t heroCurrentAction() const;
    bool heroSlowed() const;
    void turnHead();
    void idleTurn();

    // The hero's attacks (WorldSceneAttack.cpp).
    bool orderAttack(std::uint16_t id);
    bool attackCharacter(std::uint16_t id);
    void attackStep();
    bool canAttack(std::uint16_t id) const;
    bool heroHasRangedWeapon() const;
    float heroAttackRange() const;
    /// False, with text 251, when the ranged weapon lacks its ammunition; a class-2 hero then takes some from
    /// the bag.
    bool checkAmmunition();
    /// The selected character when it is an attackable player, else 0xFFFF.
    std::uint16_t heroTargetPlayerOrNone() const;

    // What the hero control asks of the dying, casting, rest-spot, NPC, event-window and skill-hit pieces.
    void dyingStep();
    void holdCastTick();
    void castPendingSkill(const PendingCast& cast);
    std::int32_t currentSkill() const;
    bool restSpotBlocked() const;
    bool operateRestSpot();
    bool talkToSelected();
    void talkToNpc(std::uint16_t id);
    void takeRestPose(const RestSpotInfo& spot);
    void closeEventWindows(double time);
    void runPendingSkillHit();
    /// The battle rule of who may be attacked; none while no war runs (WorldSceneStatus.cpp).
    std::optional<bool> warAttackRule(const WorldCharacter& target) const;

    // Event NPCs and event windows (WorldSceneEventWindows.cpp).
    /// Whether a modal box other than the event message box is shown; a new event box then waits behind it.
    bool modalBoxOpen() const;
    /// A game text in the event message box (queued while another modal box is shown); none for a negative id.
    void showEventText(int textId);
    /// Opens the event menu of the first kind of event NPC, else of the second.
    void openEventWindow(bool firstKind);
    bool handleEventTimerMouse(UiMouse& mouse);
    void handleArcherAction(const RivaruVadiviAction& action);
    /// The bag's event items the archer window counts.
    RivaruVadiviState::Owned archerOwned() const;
    /// The four castle values (state, three values): the event clock shows them, a death on a castle map
    /// resets them.
    const std::array<std::int32_t, 4>& castleState() const { return edgeEventState; }
    /// The terrain mesh built again from the map, counted.
    void rebuildTerrain();

    // Combat events and the dying step (WorldSceneCombat.cpp).
    void onDamage(const HitRecord& hit);
    void onDeath(std::uint16_t id);
    void onKillReward(const ExperienceRecord& reward);
    void onRespawn(const RespawnRecord& respawn);

    // Overlays (WorldSceneOverlays.cpp).
    void prepareNameLabel(const WorldCharacter& shown);
    void prepareTargetLabel(const WorldCharacter& monster);

    // Skill events and hit effects (WorldSceneSkillEvents.cpp).
    /// Kinds 33 and 34: a skill used on a target or at a ground point.
    void handleSkillUse(const SessionEvent& event);
    void onSkillOnTarget(const SkillCastRecord& cast);
    void onSkillAtPoint(const AreaCastRecord& cast);
    void dropPendingHits(std::uint16_t source);
    /// Queues a skill's hit (skills 43 and 47 as two).
    void queuePendingHit(PendingHit hit);
    void flushHitJoint();
    void fillHitLook(SkillCast& record) const;
    float throwAreaEnergyBalls(const WorldCharacter& caster, float angle);
    void fireHit(const PendingHit& hit, const SkillEffectWorld& effects);
    /// A state flag refreshed on a character (the state effects' own call, until they are built).
    void refreshStateFlag(std::uint16_t id, std::uint16_t flag);

    // State effects and town visuals (WorldSceneStateEffects.cpp).
    /// Replays the visual of a flag the key already holds (0x100, 0x20 and 0x40 only); otherwise adds it.
    void refreshStateEffect(std::uint16_t id, std::uint16_t flag);
    /// The visuals of flags 0x20, 0x40 and 0x80 at a position.
    void stateVisuals(std::uint16_t id, Vec3 position, std::uint16_t flags);
    /// Where a marker above a character is drawn: none for a hero without a body or dead, or a character that
    /// is absent or dying.
    std::optional<MarkerAnchor> markerPoint(std::uint16_t id, float t) const;
    /// Four rising bubbles around a point.
    void spawnBubbles(Vec3 position, float clockMs);
    /// The position of the hero or of a present character at the full step.
    std::optional<Vec3> stateEffectPosition(std::uint16_t id) const;
    // The ground items (WorldSceneGroundItems.cpp, WorldSceneItemModels.cpp).
    /// Picks the item up when it lies within reach and the bag has room for it; else tells and bounces it.
    void pickUpItem(std::uint16_t id);
    /// How far the hero stands from the centre of the item's cell, across the ground: the pick-up's reach.
    float reachDistance(const GroundItem& item) const;
    /// The order to go and take the hovered item: walks there and picks it up at the path's end, or at once.
    bool walkToItem();
    /// Lights the visible items and the one under the ray; true when an item is hovered.
    bool hoverGroundItem(const WorldRay& ray);
    /// The interface point of a world point, none behind the camera.
    std::optional<Vec2> interfacePoint(Vec3 point, const RenderView& view) const;
    /// The same with the view's projection times its view already made, for many points of one frame.
    std::optional<Vec2> interfacePoint(Vec3 point, const Matrix4x4& viewProjection, const RenderView& view) const;
    void drawGroundItem(const GroundItemDraw& draw);
    void addItemSparkles(int type, std::span<const Matrix3x4> bones, Vec3 position, float scale, float clockMs);
    void drawItemLabel(const GroundItem& item, float x, float y);

    // 1. The services and the chosen character.
    SceneServices& services;
    CharacterListEntry character;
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
    // 6. Character events that arrived before the map (replayed in order by the map change) with the records
    // they count against constants::kMaxEarlyCharacterRecords, and the path finder.
    std::vector<SessionEvent> queuedAppearances;
    std::size_t queuedAppearanceRecords = 0;
    /// Session events taken but not handled yet (a flood is handled over several frames), oldest first.
    EventBacklog eventBacklog;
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
    std::int32_t chatFloodGuard = 0;
    std::string lastChatLine;
    bool whisperRefusal = false;      ///< while set, incoming whispers are dropped
    mutable std::string heroNameUtf8; ///< rebuilt by balloonHero on every call
    std::int32_t macroCooldown = 0;
    MacroTexts macroTexts;
    bool macrosLoaded = false;
    bool macrosWritten = false; ///< the file was written with the macros as they stand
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
    std::vector<MapMarker> mapMarkers;
    // 16. The skill bar and the pending skill effects.
    const Texture* skillBarTexture = nullptr;
    SkillList skillList;
    /// Set by a reconnect once the server's option block had come: the block the server sends on re-entry is its
    /// copy from before the loss, older than the keys the player set since, so the scene keeps its own and sends
    /// it back in its place.
    bool resendOptionBlock = false;
    /// The option block as the server holds it, as far as the scene knows: the one it sent, or the last save.
    std::optional<std::array<std::uint8_t, SkillList::kOptionBlockBytes>> serverOptionBlock;
    /// Ticks left, once the hero is back in the world after a reconnect, for the option block that entry brings;
    /// the mark above ends when they run out, so that a server that brings none on re-entry has a later block of its
    /// own taken as such.
    int reentryBlockTicks = 0;
    bool skillBarOpen = false;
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
    std::array<std::int32_t, kGroundItemAngles> groundItemAngles{};
    std::vector<SparklePoint> groundSparkles;
    std::optional<std::uint16_t> pickUpRequest; ///< the item whose pick-up answer is awaited
    std::uint16_t hoveredItemId = 0;            ///< the hovered item while groundItemHovered is set
    bool altToggle = false;
    bool altAlone = false; ///< an Alt is down and no other key or click has joined it: its release flips altToggle
    // 23. Character window, information panel, options and the maps.
    CharacterWindow characterWindow;
    CharacterInfo characterInfo; ///< refilled before every use
    CharacterInfoTextCache characterInfoCache;
    InfoPanel infoPanel;
    OptionsWindow optionsWindow;
    MapView miniMap;
    // 24. The quest log and the quest windows.
    QuestLog questLog;
    QuestProgress questProgress;
    QuestWindows questWindows;
    /// The kill-quest table; without `questKillTableLoaded` the scene has none.
    QuestKillTable questKillTable;
    bool questKillTableLoaded = false;
    /// Kill quests whose completion the chat has told, until they leave the completed state.
    std::vector<std::int32_t> announcedQuests;
    // 25. The NPC block; the three windows keep a pointer to the prices.
    ItemPrices itemPrices;
    NpcWindow npcWindow;
    ChaosMixWindow chaosMix;
    ItemMessageBox itemMessageBox;
    // 26. The interaction cursors.
    const Texture* talkCursor = nullptr;
    const Texture* repairCursor = nullptr;
    const Texture* sitCursor = nullptr;
    const Texture* leanCursor = nullptr;
    const Texture* getCursor = nullptr;
    // 27. The social block.
    PartyWindow partyWindow;
    GuildWindow guildWindow;
    TradeWindow tradeWindow;
    SocialBoxes socialBoxes;
    GuildRegistry guildRegistry;
    GuildMarkCache guildMarks;
    SocialWindows socialWindows;
    TradeFlow tradeFlow;
    // 28. The game menu.
    MenuBox gameMenu;
    // 29. Sky, clear colour, sky timer, quit flag, tray notice and the scene time.
    Vec3 skyColour;
    ClearColor clearColour{0.0f, 0.0f, 0.0f, 1.0f};
    double skyTimer = 0.0;
    bool quitFlag = false;
    bool characterSelect = false; ///< the logout answer leads to the character scene
    bool serverSelect = false;    ///< the logout answer leads to the login scene
    bool quitAsked = false;       ///< the menu's quit waits for the server's logout answer
    int exitCountdown = 0;        ///< ticks left before the game ends after that answer; 0 when not counting
    std::string countdownLine;    ///< the countdown's last line in the chat; empty before its first
    int logoutWait = 0;           ///< ticks left to wait for the answer to the menu's logout; 0 when none is due
    /// Ticks left to wait for the first map; 0 once the wait ran out.
    int mapWait = kMapAnswerTicks;
    std::optional<std::string> trayNotice;
    double sceneTime = 0.0;
    /// The game's clock (the frame's time, seconds) of the frame being handled: unlike sceneTime it loses nothing
    /// while a long frame (a map load) drops its steps, so the event timer counts with the servers' clock.
    double frameClock = 0.0;
    // The window title and the values it was made from: made again only when they change.
    mutable std::string titleText;
    mutable WindowTitleInfo titleValues;
    // 30-31. The event windows; their schedule holds the event level ranges.
    EventWindows eventWindows;
    RivaruVadiviWindow archerWindow;
    TeleportWindow teleportWindow;
    EventTimerWindow eventTimer;
    AcceptBox acceptBox;
    // 32. The castle gate.
    CastleGateEffect castleGate;
    // 33. Fireworks, status markers, event monsters, map effects, the map event state and the camera.
    Fireworks fireworks;
    StatusMarkers statusMarkers;
    EventMonsterEffects eventMonsters;
    MapEffects mapEffects;
    std::int32_t mapEventState = 0;
    GuildWarBoard warBoard;
    CameraController cameraController;
    // 34. The camera step's state and the recent whisper senders.
    Camera3DState camera3D;
    double lastCameraTime = -1.0; ///< frame time of the last camera step in seconds; negative before the first
    FootstepTimer footsteps;      ///< the hero's footsteps of the town visuals
    RecentWhisperers recentWhisperers;
    // The hot keys: auto-click, cast pacing and the area casts' serial.
    bool autoclickOn = false;
    bool autoclickLatch = false;
    bool autoclickFiring = false;
    double autoclickLastStep = 0.0; ///< seconds of frame time
    double lastCastTime = 0.0;
    std::uint8_t areaSkillSerial = 0;
    // The hero control: the selection, what the mouse hovers and the five pending orders.
    std::uint16_t selectedCharacter = 0;
    bool characterSelected = false;
    bool groundItemHovered = false;
    bool restSpotHovered = false;
    bool attackPending = false;
    std::uint16_t pendingAttackTarget = 0;
    PendingCast pendingCast;
    bool pickUpPending = false;
    std::uint16_t pendingPickUp = 0;
    bool npcTalkPending = false;
    std::optional<WorldRay> pickRay; ///< the ray of this frame's pick; none outside the 3D view
    bool altHeld = false;            ///< Alt held for the ground items (set by the ground-item input)
    RestSpots restSpots;
    const Texture* dontMoveCursor = nullptr; ///< loaded on first use
    std::int32_t talkedNpcType = -1;         ///< the NPC last talked to; its type decides whether the shop repairs
    std::uint16_t pendingNpcTalk = 0;
    std::optional<RestSpotInfo> pendingRest;
    std::int32_t runCounter = 0;      ///< 0 to 40: the hero runs from 40 on
    std::int32_t idleTurnCounter = 0; ///< ticks standing still
    double lastIdleTime = 0.0;        ///< the scene time of the last tick without a pending click
    bool clickedCellUnwalkable = false;
    // The hero's attack.
    std::int32_t attackMode = 0;  ///< 0 none, 1 melee auto-attack, 2 skill repeat
    std::int32_t attackTicks = 0; ///< 0: no attack animation runs
    float attackProgress = 0.0f;
    float attackProgressStep = 0.0f;
    std::uint16_t attackTarget = 0;
    bool hitPending = false;
    std::int32_t attackCounter = 0;
    // The death state: the dying counter is heroDeathState; the timer, the edge fall and the kill-hit target.
    float deathTimer = 0.0f;
    bool heroFalling = false;
    FallMotion heroFall;
    std::uint16_t killHitTarget = 0;
    bool killHitPending = false;
    /// The castle event's state {0 none, else the event's state + 1; three values}; a death on an edge map
    /// resets it, and the event clock follows it.
    std::array<std::int32_t, 4> edgeEventState{0, -1, -1, -1};
    /// How often the terrain mesh was built again after the map changed its cells.
    std::int32_t terrainRebuilds = 0;
    // The skill hits waiting for their moment, in arrival order.
    std::vector<PendingHit> pendingHits;
    std::vector<PendingHit> firedHits; ///< the hits of the running step, kept so that a step allocates nothing

    // Per-frame state of the view (not built in the member order above: plain values).
    FrustumPlanes frustum{};
    Vec3 frameHeroPosition; ///< the hero's current position, for the distance tests of the frame
    std::function<bool(const Vec3&)> visibilityTest;
    std::vector<std::string_view> worldSounds;  ///< the world tick's sounds
    std::vector<std::string_view> effectSounds; ///< the skill effects' sounds
    // The view test in the characters' form, and the castle gates' shadow poses.
    CharacterVisibilityTest characterVisibility;
    std::vector<Matrix3x4> objectExtrasScratch;

private:
    std::uint32_t nextSeed();
    Vec3 currentSkyColour() const;
};

} // namespace zq
