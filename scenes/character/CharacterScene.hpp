// The character selection scene: up to five characters of the account standing on an arc before a magic-circle
// platform, picked with the mouse; sliding panels to create, delete and enter; the creation dialog with its 3D
// preview; the Escape menu, the options window and the countdown lines of the chat window.
//
// The members are listed in the order they are built. The operations are split over three sources:
//   CharacterScene.cpp        construction, the slots, the fixed step, the session events, input, next scene
//   CharacterScenePanels.cpp  the panels, selection, creation and deletion, and their results
//   CharacterSceneDraw.cpp    camera, picking, prepare, the creation preview and render
#pragma once

#include "core/Math.hpp"
#include "core/Scene.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/SessionEvent.hpp"
#include "scenes/ExitCountdown.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/NewCharacterBox.hpp"
#include "ui/OptionsWindow.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "world/Hero.hpp"
#include "world/ItemEffects.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"
#include "world/PlayerModels.hpp"
#include "world/SceneCamera.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zq
{

struct FrameInfo;
class Input;
struct Model;
struct SceneServices;
class Texture;
struct UiMouse;

/// A character of the list and the body built from it.
struct CharacterSlot
{
    CharacterListEntry entry;
    std::unique_ptr<Hero> body;
};

/// A server answer that waits until the panels have moved out of the way.
struct PendingResult
{
    int code = 0;
    bool pending = false;
};

/// What a test or a tool may fix at construction; the game uses the defaults.
struct CharacterSceneSeams
{
    /// Seeds the scene's engine, the particles' engine and the camera's; empty: the system's random device.
    std::optional<std::uint32_t> seed;
};

/// The view matrix of the title and selection cameras: R_x(angles.x) x R_z(angles.z) x T(-eye), degrees.
Matrix4x4 sceneViewMatrix(Vec3 angles, Vec3 eye);

/// The slot whose box a ray from the camera through the viewport pixel (px, py) enters first; ties keep the
/// lower slot; -1 when it meets none or the pixel lies outside the viewport. `bodies` holds the body
/// positions of the occupied slots. The boxes reach from (x - 60, y - 60, z) to (x + 40, y + 40, z + 120).
int pickSlotAt(const std::array<std::optional<Vec3>, 5>& bodies, float px, float py, const RenderView& view,
               float fieldOfViewDegrees);

class CharacterScene : public Scene
{
public:
    static constexpr int kSlotCount = 5;
    static constexpr std::int64_t kTickUnits = 24000;
    static constexpr std::int64_t kUnitsPerSecond = 600000;
    static constexpr int kBlankChatLines = 120;
    static constexpr int kExitTicks = kExitCountdownTicks;
    static constexpr int kDeleteCodeChars = 7;
    /// Ticks (0.04 s) the scene waits for the character list it was built to receive before it lets the connection
    /// go and says that the server does not answer: 15 s, as long as the login and the loading screen wait.
    static constexpr int kListAnswerTicks = 375;
    /// Ticks a new character waits for the server's answer before the box says that the server does not answer and
    /// the create panel comes back: as long as the list's wait.
    static constexpr int kCreateAnswerTicks = kListAnswerTicks;
    /// The panel phases of the shared slide.
    enum PanelPhase : int
    {
        kPanelsIdle = 0,
        kCreateIn = 1,
        kCreateOut = 2,
        kButtonsIn = 3,
        kButtonsOut = 4,
        kLeaving = 5,
        kDialogIn = 6,
        kDialogOut = 7,
    };
    /// What closing the message box means.
    enum MessagePurpose : int
    {
        kPlainMessage = 0,
        kDeleteConfirmation = 1,
        kConnectionLost = 2,
    };

    /// Builds the members in order, loads the platform, the faces and the pictures, and fills the chat
    /// window with blank lines. The character list comes later as a session event.
    explicit CharacterScene(SceneServices& services, CharacterSceneSeams seams = {});
    /// Wipes a delete code still typed in the prompt.
    ~CharacterScene() override;
    CharacterScene(const CharacterScene&) = delete;
    CharacterScene& operator=(const CharacterScene&) = delete;

    void simulate(float dt) override;
    void handleInput(const Input& input, const FrameInfo& frame) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    /// A prompt in the message box or the creation dialog is up.
    bool wantsTextInput() const override;
    /// The message box, the menu or the options window stands over the scene: it takes the input, and what lies
    /// under it neither lights up nor takes a click.
    bool overlayOpen() const;
    /// The characters and the panels take the mouse: nothing stands over them, and neither a way back nor the quit
    /// waits. Only then do they light up under it.
    bool selectionTakesInput() const;
    /// A wait for the server's answer (the character list, "another server", a new character) has run long enough
    /// to be said on screen. The menu's Quit ends every wait.
    bool waitSaid() const;
    bool quitRequested() const override { return quit; }
    /// The world scene with the chosen character once the panels are out, a new login scene after a lost
    /// connection or a logout, else none; none while the exit countdown runs.
    std::unique_ptr<Scene> nextScene() override;

    // The slots and the fixed step (CharacterScene.cpp).
    /// Puts a character into a slot (0..4; others are ignored), replacing what stood there.
    void placeCharacter(int slot, const CharacterListEntry& entry, float angle);
    void particlesTick();
    /// One tick of the wait for the answer to "another server"; when it runs out, the connection is let go and the
    /// box says that the server does not answer (its OK goes back to the server list, as at a lost connection).
    void tickLogoutWait();
    /// One tick of the wait for the character list; when it runs out, the connection is let go as at an unanswered
    /// "another server".
    void tickListWait();
    /// One tick of the wait for the answer to a creation; when it runs out, the box says that the server does not
    /// answer and the create panel comes back (the connection stays: a late answer still puts its character in).
    void tickCreateWait();
    /// Lets the connection of a server that left a wait unanswered go, and says so in a box whose OK goes back to the
    /// server list.
    void letSilentServerGo();
    /// No answer is awaited any more: the connection went, or its loss was told.
    void endWaits();
    /// An entering not yet handed over to the world is called off: the panels come back in.
    void callOffEntering();
    void handleSessionEvents();
    void handleSessionEvent(const SessionEvent& event);
    void setCharacterList(const std::vector<CharacterListEntry>& list);
    bool slotOccupied(int slot) const;
    bool anySlotFree() const;
    int lowestFreeSlot() const;

    // Panels, creation and deletion (CharacterScenePanels.cpp).
    void panelStep(float dt);
    void handleSelectionInput(const Input& input, UiMouse& mouse);
    void handleCreateInput(const Input& input, UiMouse& mouse);
    void enterSelected();
    void confirmDeletion(int result);
    /// Overwrites the delete prompt's typed code.
    void wipeDeleteCode();
    void creationResult(const SessionEvent& event);
    /// The create panel slides back in while a slot is free; else the panels stay still.
    void createPanelBack();
    void deletionResult(int code);
    void showPendingDeleteResult();
    void showMessage(std::vector<std::string> lines, int purpose, std::uint32_t colour);
    /// 2 until the server gives a limit, then that limit up to 3.
    int maxClass() const;
    void drawPanels(const UiMouse& mouse, float alpha);

    // Camera, picking and drawing (CharacterSceneDraw.cpp).
    RenderView cameraView(const FrameInfo& frame) const;
    /// The slot under the interface mouse, -1 for none.
    int pickSlot(const UiMouse& mouse, const RenderView& camera) const;
    /// The camera of the creation preview for the dialog drawn at y; its depth lies in front of the scene.
    RenderView previewCamera(float dialogY) const;
    void drawPreview(const UiMouse& mouse, float dialogY, const FrameInfo& frame, float timeMs);
    void prepareBodies(const FrameInfo& frame, float timeMs, const RenderView& view);
    void prepareRings(float timeMs);
    void prepareLabels(const RenderView& view);
    void drawFrameArt();
    /// The label colour of a control code.
    static std::uint32_t nameColour(std::uint8_t controlCode);

    // 1. Services, the engine, the camera and the bodies' shared models.
    SceneServices& services;
    CharacterSceneSeams seams;
    std::mt19937 random;
    SceneCamera camera;
    PlayerModels playerModels;
    // 2. The platform and the creation preview.
    const Model* platformModel = nullptr;
    AnimationState platformAnimation;
    std::array<const Model*, 4> faceModels{};
    AnimationState previewAnimation;
    int previewClass = 1;
    // 3. The characters.
    std::array<std::optional<CharacterSlot>, kSlotCount> slots;
    std::vector<Matrix3x4> boneScratch;
    std::vector<Sprite> sprites;
    // 4. Item particles.
    Particles particles;
    ParticleTextures particleTextures;
    EffectRequests emitterScratch;
    std::int64_t tickAccumulator = 0;
    // 5. Pictures: the magic circle and the interface ("Logo/Interface01.tga" .. "Interface/CursorPush.tga").
    const Texture* magicCircleTexture = nullptr;
    std::array<const Texture*, 12> interfaceTextures{};
    // 6. The widgets.
    NewCharacterBox newCharacterBox;
    MessageBox messageBox;
    int messagePurpose = kPlainMessage;
    MenuBox menu;
    OptionsWindow optionsWindow;
    std::array<bool, 3> optionSwitches{};
    ChatWindow chatWindow;
    // 7. State.
    int exitCountdown = 0;
    int logoutWait = 0;              ///< ticks left to wait for the answer to the menu's logout; 0 when none is due
    int listWait = kListAnswerTicks; ///< ticks left to wait for the first character list; 0 once it came
    int createWait = 0;              ///< ticks left to wait for the answer to a creation; 0 when none is due
    bool listReceived = false;
    bool anyBlocked = false;
    int selectedSlot = -1;
    int hoveredSlot = -1;
    int createSlot = -1;
    int deleteSlot = -1;
    PendingResult createResult;
    PendingResult deleteResult;
    int deleteLevelLimit = 220;
    int classLimit = -1;
    int panelPhase = kPanelsIdle;
    int nextPanelPhase = kPanelsIdle;
    float panelY = -100.0f;
    float panelPrevY = -100.0f;
    float panelX = -200.0f;
    float panelPrevX = -200.0f;
    bool backToLogin = false;
    bool enterWorld = false;
    bool quit = false;
    double elapsed = 0.0;

    // Per frame (plain values): whether the preview draws this frame, and with which camera.
    bool previewActive = false;
    RenderView previewView;

private:
    std::uint32_t nextSeed();
};

} // namespace zq
