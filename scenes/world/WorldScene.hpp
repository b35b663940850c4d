// The world scene: the game role's scene while the player is in the world. It owns the map, the characters,
// the hero's body, every game window, the chat widgets and every effect container, steps the world in ticks of 0.04 s
// and draws it in three interface layers around the 3D view.
//
// Its members, in the order they are built, are its base WorldSceneState (WorldSceneState.hpp). The scene's
// operations are split by concern over several sources:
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
//   WorldSceneHotkeys.cpp    the hot keys and window keys, the window tests, cast pacing, area-skill targets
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

#include "core/Scene.hpp"
#include "scenes/world/WorldSceneState.hpp"

namespace zq
{

struct AcceptBoxResult;
struct ChaosMixContext;
struct FrameInfo;
class Hero;
struct GuildWindowMouseResult;
class Input;
struct ItemUseContext;
struct MapMarker;
struct MoveRequirements;
struct PartyMember;
struct QuestHero;
struct QuestProgressLine;
struct RenderView;
struct RivaruVadiviAction;
struct SocialBoxAnswer;
struct SocialContext;
struct TradeContext;
class UiCanvas;
struct UiMouse;

/// The talk cursor's cell (0 to 5) at a clock in milliseconds: ten cells a second.
int talkCursorFrame(float clockMs);

struct GroundItemDraw;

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

class WorldScene : public Scene, private WorldSceneState
{
public:
    // Public: the scene's operations (the Scene overrides, construction, testState) and what tests, fuzz targets,
    // benchmarks, the demo driver and the character scene call. The scene's other steps, handlers and helpers,
    // which only its own sources call, are private below, grouped by concern in the same order.

    /// The first map's wait, which tests and tools count in.
    using WorldSceneState::kMapAnswerTicks;

    /// One tick in units of 1/600000 s (0.04 s).
    static constexpr std::int64_t kTickUnits = 24000;
    static constexpr float kTickSeconds = 0.04f;
    /// Ticks the menu's quit waits for the server's answer before it counts down without it: the game ends either
    /// way, so a short wait loses nothing.
    static constexpr int kQuitAnswerTicks = 75;
    /// Ticks a way back (to the character list or the server list) waits for the answer before it gives up: the
    /// player stays in the world until then, so a slow server is given longer.
    static constexpr int kWayBackAnswerTicks = 250;
    /// Ticks after the re-entry that follows a reconnect within which a block from the server is that entry's, its
    /// copy from before the loss: the server sends it with the entry itself, so the wait covers only a slow link
    /// or a busy frame.
    static constexpr int kReentryBlockTicks = 125;
    /// The seven ambient loops the scene silences when it ends, also the table the ambient sound step walks.
    static const std::array<std::string_view, 7> kAmbientLoops;

    /// Builds every member and asks the server to enter the world with the chosen character.
    WorldScene(SceneServices& services, const CharacterListEntry& character, WorldSceneSeams seams = {});
    /// Saves the macros (however the scene ends: a window's close or a signal ends the game through here too),
    /// silences the music, the ambient loops and every voice, then destroys the members in reverse order.
    ~WorldScene() override;
    WorldScene(const WorldScene&) = delete;
    WorldScene& operator=(const WorldScene&) = delete;

    /// The scene's members, for tests, fuzz targets, benchmarks and the demo driver; the scene's own files name
    /// them directly.
    WorldSceneState& testState() { return *this; }
    const WorldSceneState& testState() const { return *this; }

    // The operations of a scene.
    void simulate(float dt) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    /// Always black: the sky colour only reaches the terrain and the models as fog.
    ClearColor clearColor() const override;
    /// False only while a map is loaded and the warp countdown is above 30.
    bool shouldRender() const override;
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
    /// The logout answer's choice of where the player goes next, as the answer sets it (tests set it here to
    /// check where nextScene leads).
    void selectNextScene(bool characterSelect, bool serverSelect);

    // The world handed in (a loaded map), for the map-load step and for tests and tools.
    /// Makes the world the scene's map: the terrain mesh, the map's ambient creatures, water, map effects,
    /// the characters' map and the attribute copy. The hero is not placed.
    void adoptWorld(World loaded);
    /// The map's attributes with bit 0x02 on the hero's cell and on the cells the characters occupy.
    void refreshAttributeCopy();
    bool mapLoaded() const { return world.has_value(); }

    // The fixed step (WorldSceneSimulate.cpp).
    void spawnWorldRequests();
    void emitEffectRequests(const EffectRequests& requests, std::uint16_t owner);
    void playerVisualsTick();
    void ambientSoundTick();
    void refreshSkyColour();
    /// The camera eye for a target point: the 3D camera's offset when valid, else (707.1, -707.1, 850).
    Vec3 eyePosition(Vec3 target) const;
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
    bool heroInSafeZone() const;
    /// The visible ground area and the world objects' visible and in-view marks of this frame.
    void markWorldObjects(const RenderView& view, float t);
    void prepareWorldObjects(const FrameInfo& frame, float clockMs);
    /// The interface point above a character, none when it is unknown or behind the camera.
    std::optional<std::pair<float, float>> screenAnchor(std::uint16_t id, const RenderView& view, float t) const;
    /// 640, 450 or 260 interface units: the width of the 3D view beside the open side windows.
    float viewWidth() const;
    bool twoPanelsOpen() const;

    // The skill list, the skill bar and its hot keys (WorldSceneSkillBar.cpp).
    /// Sends the option block with the inventory's quick-use keys and the chat view, once the server has sent
    /// a block of its own.
    void saveSkillBar();
    /// The option block as a save sends it: the stored block with the inventory's quick-use keys and the chat view.
    std::array<std::uint8_t, SkillList::kOptionBlockBytes> optionBlockToSave() const;

    // Skill casting (WorldSceneSkillCasting.cpp).
    /// The cast entry: on a given target, else through the weapon-skill check and the class's casting.
    void useSkill(std::int32_t skill, SkillTarget target);
    /// The hero's own cast animation.
    void playSkillAction(std::int32_t skill);
    /// Skills 24, 51 and 52: the ranged attack action of the caster's weapon in place of the table's.
    void skillActionOverride(std::int32_t skill, std::uint16_t id, std::int32_t& action) const;
    /// Steps until the hit of a skill cast by `source` lands.
    std::int32_t hitDelaySteps(std::int32_t skill, std::uint16_t source) const;
    /// A map of 11 to 16 is loaded.
    bool inEventCastle() const;

    // The party test and the ally teleport the casting calls (WorldSceneNpc.cpp, WorldSceneCamera.cpp).
    /// A party member whose name begins with `name` (code-page bytes).
    bool isPartyMember(const std::string& name) const;
    void castTeleportAlly(std::uint16_t target);

    // prepare and render (WorldSceneRender.cpp).
    void prepareHero(float t, float frameAlpha);

    // The session events (WorldSceneEvents.cpp).
    /// Takes the session's events once the earlier ones are all handled, and dispatches them in order on their
    /// kind until the frame's share of time for them is spent; the rest wait in `eventQueue->backlog`.
    void handleSessionEvents();
    /// The hero's equipment look and weapon indexes from the inventory's equipment slots.
    void refreshHeroLook();

    // The map load and the map change (WorldSceneMap.cpp).
    /// Loads the map into a new world and, on success, makes it the scene's map and empties everything that
    /// belonged to the old one; on failure shows the missing file and keeps the old map.
    bool loadMap(std::int32_t map);
    /// The hero movement's place for the body's tick pose.
    void placeHeroBody();

    // The input step (WorldSceneInput.cpp).
    /// The world ray under the mouse; none when the mouse is outside the 3D view.
    std::optional<WorldRay> mouseRay(const FrameInfo& frame) const;
    /// The terrain cell the mouse ray meets within 6000 units; none without a map or a crossing.
    std::optional<GroundCell> groundCellUnderMouse(const FrameInfo& frame) const;

    // The chat (WorldSceneChat.cpp).
    /// The local chat commands; true when the line goes to the server.
    bool chatCommand(const std::string& line);

    // NPC interaction and the party queries (WorldSceneNpc.cpp).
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
    /// A trade, party or guild chat command; true when the line was one and is consumed.
    bool socialCommand(const std::string& text);
    bool macroCommand(const OutgoingChat& line);
    /// The hero's emote: played when the hero stands free, and its request sent twice then (WorldSceneStatus.cpp).
    void heroAction(std::uint32_t animation, int action);

    // Status events, the war board, level-up and class change (WorldSceneStatus.cpp).
    void drawWarBoard();
    /// The own guild's name (code-page bytes), empty when the hero has none.
    std::string ownGuildName() const;

    // Steps of the tick and the frame that the gameplay pieces own, each in its piece's source.
    void groundItemsTick();
    void townVisualsTick();
    void eventMapTick();
    void heartbeatTick();
    void pendingHitsTick();
    void stateEffectsTick(float clockMs);
    bool autoAttackEnabled() const;
    bool quickMoveToBox(std::int32_t slot);
    void cameraTick(const FrameInfo& frame);
    void prepareItemModels(const RenderView& view, float t, float clockMs);
    void prepareGuildMarks();
    void prepareStateEffects(float t, float clockMs);
    void prepareSelectionLabel(const RenderView& view, float t);
    void preparePartyHpBars(const RenderView& view, float alpha, const UiMouse& mouse);
    void prepareMonsterHealthLabels(const RenderView& view, float t);
    void prepareQuestProgress();
    void drawMacroTime(float alpha);
    void prepareSocialWindows(const UiMouse& mouse, const FrameInfo& frame);
    void prepareEventWindows(const UiMouse& mouse, const FrameInfo& frame);
    HudValues hudStatus() const;
    void prepareSkillBar(const UiMouse& mouse);
    void prepareEventOverlay(const UiMouse& mouse, const FrameInfo& frame);
    void drawCursor(const UiMouse& mouse, const FrameInfo& frame);

    // Guild marks and tags, party bars and the social windows' drawing (WorldSceneSocialDisplay.cpp).
    /// The map list's name for the number, else the game text of the map.
    std::string mapNameOf(std::int32_t map) const;

    // Chat macros (WorldSceneMacros.cpp).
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
    void handleNpcEvent(const SessionEvent& event);
    void handleEventMessage(const SessionEvent& event);
    void clearStateEffects();
    void addStateEffect(std::uint16_t id, std::uint16_t flags);
    void removeStateEffect(std::uint16_t id, std::uint16_t flags);
    void syncStateEffects(std::uint16_t id, std::uint16_t state);
    void closeEventWindowOnEvent();
    void setStandAction();
    bool handleEventMessageBox(UiMouse& mouse, const Input& input);
    void handleAcceptBoxResult(const AcceptBoxResult& result);
    bool answerSocialBox(UiMouse& mouse, const Input& input);
    bool guildTextEntryActive() const;
    bool socialTextEntryActive() const;
    void submitChatLine(const OutgoingChat& line);
    void fireMacro(const Input& input);
    void toggleRepairMode(const Input& input);
    void socialWindowKeys(const Input& input);
    bool handleEventWindowsMouse(UiMouse& mouse, const Input& input);
    bool handleSideWindowMouse(UiMouse& mouse, float wheel);
    /// The interface bar's side pieces give way to the map and the side windows in view, once a frame before it is
    /// drawn.
    void makeRoomForMap();
    /// The character window's texts: the record refilled from the hero, made into texts when it changed.
    const CharacterSheet& characterInfoText();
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
    /// Trade, vault, chaos mix, archer window, shop, event menu, quest dialog, accept box: open or not.
    std::array<bool, 8> openInteractionWindows() const;
    void openAcceptBox();
    void castAreaSkillAt(std::uint16_t id);
    /// The option byte the options window changed; the skill list keeps it in its option block.
    void storeOptionByte(std::uint8_t byte);

    // The hero step and its orders (WorldSceneHero.cpp).
    bool heroBusy() const;
    /// The body kind of the hero (0 to 3), from its body or the character entry.
    std::int32_t heroBodyKind() const;
    /// The hero body's current action, 0 without a body.
    std::int32_t heroCurrentAction() const;

    // The hero's attacks (WorldSceneAttack.cpp).
    bool orderAttack(std::uint16_t id);
    bool attackCharacter(std::uint16_t id);
    void attackStep();
    bool canAttack(std::uint16_t id) const;

    // What the hero control asks of the dying, casting, rest-spot, NPC, event-window and skill-hit pieces.
    void dyingStep();
    void holdCastTick();
    void talkToNpc(std::uint16_t id);
    void closeEventWindows(double time);
    /// The battle rule of who may be attacked; none while no war runs (WorldSceneStatus.cpp).
    std::optional<bool> warAttackRule(const WorldCharacter& target) const;

    // Event NPCs and event windows (WorldSceneEventWindows.cpp).
    /// A game text in the event message box (queued while another modal box is shown); none for a negative id.
    void showEventText(int textId);
    /// Opens the event menu of the first kind of event NPC, else of the second.
    void openEventWindow(bool firstKind);
    /// The four castle values (state, three values): the event clock shows them, a death on a castle map
    /// resets them. The tests read them here.
    const std::array<std::int32_t, 4>& castleState() const;

    // Skill events and hit effects (WorldSceneSkillEvents.cpp).
    float throwAreaEnergyBalls(const WorldCharacter& caster, float angle);

    // State effects and town visuals (WorldSceneStateEffects.cpp).
    /// Replays the visual of a flag the key already holds (0x100, 0x20 and 0x40 only); otherwise adds it.
    void refreshStateEffect(std::uint16_t id, std::uint16_t flag);
    /// Where a marker above a character is drawn: none for a hero without a body or dead, or a character that
    /// is absent or dying.
    std::optional<MarkerAnchor> markerPoint(std::uint16_t id, float t) const;

    // The ground items (WorldSceneGroundItems.cpp, WorldSceneItemModels.cpp).
    /// Picks the item up when it lies within reach and the bag has room for it; else tells and bounces it.
    void pickUpItem(std::uint16_t id);
    /// The order to go and take the hovered item: walks there and picks it up at the path's end, or at once.
    bool walkToItem();
    /// Lights the visible items and the one under the ray; true when an item is hovered.
    bool hoverGroundItem(const WorldRay& ray);
    /// The interface point of a world point, none behind the camera.
    std::optional<Vec2> interfacePoint(Vec3 point, const RenderView& view) const;

private:
    // The scene's own steps, handlers and helpers: only its sources call them.

    static constexpr std::int64_t kUnitsPerSecond = 600000; ///< a second in tick units
    static constexpr float kFadeSpeed = 1.25f;              ///< hero fade per second
    static constexpr double kSkyRefresh = 10.0;             ///< seconds between sky colour refreshes
    static constexpr int kBlankChatLines = 120;             ///< the chat log starts with this many blank lines
    static constexpr std::uint16_t kNoOwner = 0xFFFF;
    /// The eight music tracks the scene silences when it ends.
    static const std::array<std::string_view, 8> kMusicTracks;

    // The fixed step (WorldSceneSimulate.cpp).
    void runTick(float dt, std::int32_t tickIndex, std::int32_t tickCount, float clockMs);
    void runPerCallSteps(float dt);
    void equipmentEffectsTick();
    void shockEffectsTick();
    void musicTick();
    /// The action the hero plays for the world: the base action while the animation runs, else the current.
    std::int32_t heroAction() const;
    /// The action of a character's body by key (the hero's for the own key), none without one.
    std::optional<std::int32_t> bodyActionOf(std::uint16_t key) const;
    Vec3 currentSkyColour() const;

    // Camera, visibility and world objects (WorldSceneView.cpp).
    int heroLevel() const;
    /// The frustum of this frame and the test handed to the creature, event monster, effect and character
    /// drawing.
    void rebuildVisibility(const RenderView& view);
    bool pointVisible(Vec3 point) const;
    /// The top of a character's head: the hero's 120 above his feet, another's its label height; none when unknown.
    std::optional<Vec3> headPoint(std::uint16_t id, float t) const;
    std::optional<Vec3> characterPosition(std::uint16_t id, float t) const;
    /// The options switched the HUD off: its bar, quick-use slots and skill bar are neither drawn nor clicked.
    bool hudHidden() const;

    // The skill list, the skill bar and its hot keys (WorldSceneSkillBar.cpp).
    /// The hero is back in the world: after a reconnect the block this entry brings is still answered with ours.
    void markReentryOptionBlock();
    /// The connection is lost: the keys set since the last save go to the server on re-entry, and the re-entry's
    /// mark waits for the next entry.
    void keepOptionBlockOverLoss();
    /// Counts the re-entry's wait for the server's block down, once a tick; when it runs out a block is the
    /// server's own again.
    void tickReentryBlock();
    /// The row of icons is open, and the player sees it: the bar is shown and has skills.
    bool skillBarRowShown() const;
    void closeSkillBarRow();
    /// The digit keys select the skills bound to them, unless a text field takes the keys or Alt is down with the
    /// digit (held, or down when the digit went down).
    void skillHotkeys(const Input& input);

    // Skill casting (WorldSceneSkillCasting.cpp).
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

    // prepare and render (WorldSceneRender.cpp).
    /// Whether the frame draws the ground: a map with ground, the option that leaves it out off.
    bool drawsGround() const;
    void prepareLoadingScreen();
    void prepareWorld(const FrameInfo& frame, const UiMouse& mouse);
    void prepareInterfaceLayer0(const FrameInfo& frame, UiMouse& mouse);
    void prepareInterfaceLayer1(const FrameInfo& frame, UiMouse& mouse);

    // The session events (WorldSceneEvents.cpp).
    void dispatchSessionEvent(SessionEvent& event);
    /// Kinds 14-18, 39 and 40 with a map loaded.
    void handleCharacterEvent(const SessionEvent& event);
    void handleTeleport(const TeleportRecord& record);
    /// The connection-lost notice in the chat and the message box, once until the session reconnects.
    void showConnectionLost();
    /// The same with other words for the chat line and the box; confirming the box ends the game as well.
    void showConnectionLost(const std::string& line, const std::string& box);
    /// Every request still waiting for its answer stops waiting: at a lost connection, whose answers never come,
    /// and at an entry into the world, where the server starts afresh. The item in the hand goes back.
    void forgetAnswersALostConnectionTook();

    // The map load and the map change (WorldSceneMap.cpp).
    /// The map change of an enter-world event (kind 13): the map, then the hero's body rebuilt and placed, then
    /// the character events that arrived before the map.
    void changeMap(const SessionEvent& event);
    /// The tile under the hero, 0 without a map.
    std::int32_t heroTile() const;

    // The input step (WorldSceneInput.cpp).
    void routeInput(const Input& input, const FrameInfo& frame);
    /// The rows of routeInput's table, a function each.
    struct InputRows;
    /// A box before `box` in the chain holds the input: `box`, drawn later than some of them, waits unseen.
    bool boxBefore(ModalBox box) const { return boxHoldingInput != ModalBox::None && boxHoldingInput < box; }
    /// The views that answer nothing while a box holds the input (the map, the move list, the help, the event timer)
    /// stand aside: they are not drawn, and nothing keeps room for them. The event timer answers beside the event's
    /// own box, and shows there.
    bool viewsStandAside() const { return boxHoldingInput != ModalBox::None; }
    bool eventTimerShown() const;
    /// Hands the points that killed gates and rising coffins left since the last frame to the fragment scatters.
    void scatterBuildingPieces();
    /// The game menu: shown, shown or put away, drawn; its answer to a click on one of its items.
    bool gameMenuShown() const;
    void showGameMenu(bool shown);
    void drawGameMenu(UiCanvas& canvas, const UiMouse& mouse);
    void handleGameMenu(UiMouse& mouse);
    /// The chaos mix window's steps work on these members.
    ChaosMixContext chaosMixContext();
    /// The chaos mix window's queued messages as chat lines.
    void printMixMessages();
    /// Asks the chaos mix window to close and prints its messages.
    void closeMixWindow();
    /// The item message box's steps work on these members.
    ItemUseContext itemUseContext();
    /// The chaos mix window: open; showing a dialog (the group choice, the confirmation or the result).
    bool chaosMixOpen() const;
    bool mixDialogShown() const;
    /// The item message box shows its question or message.
    bool itemBoxShown() const;
    /// A mix waiting for the server's result stops waiting: the connection that would have brought it is gone.
    void stopMixWait();
    /// The sparkles over the mix box, once a tick.
    void animateMixWindow();
    /// An item taken out of the mix box goes back to its place there.
    void returnToMixBox(const HeldItem& item);
    /// Closes the chaos mix window without a word to the server.
    void dropMixWindow();

    // The chat (WorldSceneChat.cpp).
    /// A public line in the code page through the flood guard and the local commands, then to the server.
    void sendChatLine(const std::string& line);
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

    // Status events, the war board, level-up and class change (WorldSceneStatus.cpp).
    /// Sub-kinds 4 to 8, 10 and 11: the guild war's request, start, end, scores, time and sides.
    void warBoardEvent(const ServerNotice& notice);
    /// The opponent of a running war becomes the marked guild of the guild registry.
    void refreshWarBoard();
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

    // Steps of the tick and the frame that the gameplay pieces own, each in its piece's source.
    void setUpSocial();
    void loadQuestKillTable();
    void heroStep();
    void tradeAndGuildTick();
    void spawnRangedShot(std::uint16_t id);
    void monsterEffectsStep();
    bool heroHasAttackOrder() const;
    void drawCharacters(const FrameInfo& frame, float t, float clockMs);
    void drawCharacterCloth(float t, float clockMs);
    void prepareItemLabels(const RenderView& view, float t);
    void drawSandLayers(float clockMs);
    void prepareStateLabels(const RenderView& view, float t);
    void prepareQuestWindows(const UiMouse& mouse, const FrameInfo& frame);
    /// The character window, while open, with the sheet of characterInfoText.
    void prepareCharacterWindow(const UiMouse& mouse);
    void prepareTradeWindow(const UiMouse& mouse, const FrameInfo& frame);
    /// The trade window's item models and its overlay, in their layers of the interface.
    void prepareTradeItems(const UiMouse& mouse, float clockMs);
    void prepareTradeOverlay(const UiMouse& mouse, float clockMs);
    void prepareChatWindow(const UiMouse& mouse, float t);
    void drawHotkeyCounts();
    void prepareArcherItems(float clockMs);
    void preparePinnedChatLines();
    void prepareMapAndInfo(const UiMouse& mouse, float t);
    ChatBalloons::Hero balloonHero() const;

    // Party, guild and trade (WorldSceneSocial.cpp).
    /// An item move's answer while trading: the trade takes it in place of the inventory.
    void tradeItemMoved(const ItemMoveAnswer& answer);
    /// After the windows took an item move's answer: the trade box's item, the item going back to its box and a
    /// trade end that waited for the answer.
    void afterItemMoveAnswer(const ItemMoveAnswer& answer);
    /// A trade end that waited for an item move's answer runs, once no move waits any more.
    void runDeferredTradeEnd();
    /// The hero's name for the hero's key, else the name of that character in view, else empty (UTF-8).
    std::string displayNameOf(std::uint16_t id) const;
    void playWindowSounds();
    /// The windows and services the party, guild and trade adapters work on.
    SocialContext socialContext();
    TradeContext tradeContext();
    /// Whether a trade's window is open; the trade window's step of each tick.
    bool tradeWindowOpen() const;
    void tickTradeWindow();
    /// The party's members the server sent last; none once a lost connection makes them the server's to send again.
    std::span<const PartyMember> partyMembers() const;
    void forgetPartyMembers();
    /// Whether the party window, the guild window or the guild's dialog (the guild master's question or the creation
    /// form) is open; the two windows put away for a window that needs their room.
    bool partyWindowOpen() const;
    bool guildWindowOpen() const;
    bool guildDialogOpen() const;
    void hidePartyAndGuildWindows();
    /// The guild notice's text for the guild window; a page of the open guild window's list up (-1) or down.
    void setGuildNotice(std::string_view text);
    void scrollGuildWindow(std::int32_t pages);
    /// Whether a request box shows; the boxes' drawing in the interface's top layer.
    bool socialBoxShown() const;
    void prepareSocialBoxes(const UiMouse& mouse);
    /// The adapters' queued game texts as system lines, and what they asked the scene to close or forget.
    void applySocialResults();
    void toggleGuildWindow(bool byKey);
    void togglePartyWindow(bool byKey);
    /// What the guild window's buttons asked for; a cancelled dialog answers the guild master and pauses orders.
    void applyGuildResult(const GuildWindowMouseResult& result, SocialContext& context);
    /// The guild master's question or the guild creation form, put away as its Cancel button does.
    void cancelGuildDialog();

    // Guild marks and tags, party bars and the social windows' drawing (WorldSceneSocialDisplay.cpp).
    std::optional<ChatBalloons::GuildTag> guildTagOf(std::uint16_t id) const;
    void drawBalloonGuildMark(UiCanvas& canvas, std::uint16_t id, float x, float y);
    /// Whether a balloon of that speaker shows: the hero with a body, or a visible character in view.
    bool socialFlagOf(std::uint16_t id) const;
    void prepareGuildMark(std::uint16_t id, const Hero& body, float alpha);

    // Chat macros (WorldSceneMacros.cpp).
    /// The ten macros, read from "Macro.txt" at the first call of the scene.
    const MacroTexts& macros();
    /// Empty when the settings folder cannot be had.
    std::string macroPath() const;

    // Handlers of the session events and receivers of the input step, each in the source of its piece.
    void handleQuestStates(const SessionEvent& event);
    void handleQuestProgress(const SessionEvent& event);
    void handleSocialEvent(const SessionEvent& event);
    void handleStatusEvent(const SessionEvent& event);
    void announceCompletedKills();
    void forgetGuildCharacter(std::uint16_t id);
    void forgetOtherGuildCharacters();
    void returnTakenItem();
    void listRestSpots();
    void resetOrdersOnMapChange();
    void resetOrdersOnTeleport();
    void forgetTargetsOnWarp();
    void handleCameraKeys(const Input& input, const FrameInfo& frame);
    void handleToggleKeys(const Input& input);
    void handleOptionsInput(UiMouse& mouse, const Input& input);
    /// Sends what a request box's answer asks for.
    void sendSocialAnswer(const SocialBoxAnswer& answer);
    /// Counts the flood guard down, once a tick.
    void tickChatLine();
    /// The keys the chat line answers besides its letters and Enter: Page Up and Down scroll the chat (or the guild
    /// window's list), Up and Down pick the whisper's name among the recent ones. The input step hands them over in
    /// the order they were typed among the Enters.
    static bool isChatKey(int key);
    void chatKey(int key);
    /// Counts the cooldown between two macros down, once a tick.
    void tickMacros();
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
    /// The character window's mouse while it is open; whether the mouse is over it.
    bool handleCharacterWindowMouse(UiMouse& mouse);
    void refillCharacterInfo();

    // Hot keys and window routing (WorldSceneHotkeys.cpp).
    /// The chat line is open or a social window takes a typed name.
    bool textEntryActive() const;
    bool sideWindowOpen() const;
    /// The first options toggle, then bits 0 and 2 of the option byte.
    std::array<bool, 3> optionToggles() const;
    /// Closes what conflicts with a window about to open (mode 2: the character window; 0: the quest list and
    /// others); false when the vault waits for a move answer or the mix window will not close.
    bool makeRoomFor(int mode);
    void closeNpcLinkedWindows();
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
    void takeWhisperName();
    float boldTextWidthUi(std::string_view text) const;

    // The hero step and its orders (WorldSceneHero.cpp).
    bool executeOrders();
    bool walkToClickedCell();
    void walkAlongPath(const Path& path, std::int32_t targetX, std::int32_t targetY);
    void setMoveAction();
    StanceContext heroStance() const;
    void clearPendingOrders();
    void checkGates();
    bool heroSlowed() const;
    void turnHead();
    void idleTurn();

    // The hero's attacks (WorldSceneAttack.cpp).
    bool heroHasRangedWeapon() const;
    float heroAttackRange() const;
    /// False, with text 251, when the ranged weapon lacks its ammunition; a class-2 hero then takes some from
    /// the bag.
    bool checkAmmunition();
    /// The selected character when it is an attackable player, else 0xFFFF.
    std::uint16_t heroTargetPlayerOrNone() const;

    // What the hero control asks of the dying, casting, rest-spot, NPC, event-window and skill-hit pieces.
    void castPendingSkill(const PendingCast& cast);
    std::int32_t currentSkill() const;
    bool restSpotBlocked() const;
    bool operateRestSpot();
    bool talkToSelected();
    void takeRestPose(const RestSpotInfo& spot);
    void runPendingSkillHit();

    // Event NPCs and event windows (WorldSceneEventWindows.cpp).
    /// Whether a modal box other than the event message box is shown; a new event box then waits behind it.
    bool modalBoxOpen() const;
    bool handleEventTimerMouse(UiMouse& mouse);
    void handleArcherAction(const RivaruVadiviAction& action);
    /// The archer window: open (any page), on its code page, closed with its typed code wiped.
    bool archerWindowOpen() const;
    bool archerCodeEntryOpen() const;
    void clearArcherWindow();
    /// The event menu: open (either kind), closed without a word to the server.
    bool eventMenuOpen() const;
    void closeEventMenu();
    /// The event message box: shown at all, showing a text, showing its score table (an Enter closes the table and
    /// goes no further, where the list and the entry boxes hand their Enter on to the chat line).
    bool eventBoxShown() const;
    bool eventTextShown() const;
    bool eventTableShown() const;
    /// The event's countdown line and, on the castle maps, its clock.
    void prepareEventClock(UiCanvas& canvas);
    /// The options window: shown, opened from the menu, closed under the message box, drawn.
    bool optionsWindowShown() const;
    void openOptionsWindow();
    void closeOptionsWindow();
    void drawOptionsWindow(UiCanvas& canvas, const UiMouse& mouse);
    /// The terrain mesh built again from the map, counted.
    void rebuildTerrain();

    // The accept box (WorldSceneQuests.cpp).
    /// Open at all; showing its confirmation or number pad, which then take the input; showing the confirmation,
    /// which answers Escape itself.
    bool acceptBoxOpen() const;
    bool acceptBoxModal() const;
    bool acceptBoxTakesEscape() const;
    /// The confirmation and the number pad answer the frame's input; their result is acted on.
    void handleAcceptBoxInput(UiMouse& mouse, const Input& input);
    /// Put away without a word to the server.
    void closeAcceptBox();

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
    void fireHit(const PendingHit& hit, const SkillEffectWorld& effects);
    /// A state flag refreshed on a character (the state effects' own call, until they are built).
    void refreshStateFlag(std::uint16_t id, std::uint16_t flag);

    // State effects and town visuals (WorldSceneStateEffects.cpp).
    /// The visuals of flags 0x20, 0x40 and 0x80 at a position.
    void stateVisuals(std::uint16_t id, Vec3 position, std::uint16_t flags);
    /// Four rising bubbles around a point.
    void spawnBubbles(Vec3 position, float clockMs);
    /// The position of the hero or of a present character at the full step.
    std::optional<Vec3> stateEffectPosition(std::uint16_t id) const;

    // The ground items (WorldSceneGroundItems.cpp, WorldSceneItemModels.cpp).
    /// Forgets the pick-up whose answer is awaited: none will come (the hero died and came back on the same map, or
    /// the connection that would have brought it was lost).
    void forgetPickUpRequest();
    /// How far the hero stands from the centre of the item's cell, across the ground: the pick-up's reach.
    float reachDistance(const GroundItem& item) const;
    /// The interface point of a world point with the view's projection times its view already made, for many
    /// points of one frame.
    std::optional<Vec2> interfacePoint(Vec3 point, const Matrix4x4& viewProjection, const RenderView& view) const;
    void drawGroundItem(const GroundItemDraw& draw);
    void addItemSparkles(int type, std::span<const Matrix3x4> bones, Vec3 position, float scale, float clockMs);
    void drawItemLabel(const GroundItem& item, float x, float y);
};

} // namespace zq
