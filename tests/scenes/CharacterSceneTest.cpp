// The character scene over the demo Data on the recording backend, with a recording canvas, audio and session
// and seeded engines: the slots and their arc, picking, the session events, the menu and the countdown, the
// panels, selection and entering, deletion, creation and their answers, and what prepare draws.
#include "scenes/character/CharacterScene.hpp"

#include "core/FixedStep.hpp"
#include "core/Input.hpp"
#include "net/NoticeMessages.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/login/LoginScene.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/testserver/TestServer.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;

// One input frame at 75 frames a second. Three of these steps make 0.04 s, the length of one scene
// tick, so a single simulate(kStep) need not move the scene's counters on.
constexpr float kStep = 1.0f / 75.0f;
const std::string kClick = "Sound/iButtonClick.wav";
const std::string kMove = "Sound/iButtonMove.wav";

// Builds one list entry. The ten appearance bytes are the same for each character made here, so
// where the tests expect different bodies, the difference comes from the class code. The name is
// taken by value and moved into the entry.
CharacterListEntry character(std::uint8_t slot, std::string name, std::uint16_t level = 10, std::uint8_t classCode = 0,
                             std::uint8_t controlCode = 0)
{
    CharacterListEntry entry;
    entry.slot = slot;
    entry.name = std::move(name);
    entry.level = level;
    entry.classCode = classCode;
    entry.controlCode = controlCode;
    entry.appearance = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
    return entry;
}

// Wraps the entries as a character list event with code 0 and no text. Order, repeated slots and
// slot numbers past the scene's five go in unchanged, so it is the scene that has to sort them
// out.
SessionEvent listEvent(std::vector<CharacterListEntry> characters)
{
    SessionEvent event(Kind::CharacterList, 0, "");
    event.characters = std::move(characters);
    return event;
}

// Holds a scene over recorded services and drives it by hand. A test queues events with push(),
// runs one input step with step(), press(), type() or click(), passes time with ticks() or
// settle(), and then reads the scene's own fields or what sounds(), requests() and draw()
// recorded. Nothing advances by itself: without a settle() a panel stays where its slide began.
class CharacterSceneTest : public ::testing::Test
{
protected:
    CharacterSceneTest()
    {
        // Texts 380 and 397 need a place for a value, which the tests read back filled in, such as
        // "Leaving in 5" and "Delete Gone?". The other texts are expected in the form "Text 402".
        // Both are set before build(), so the first scene already finds them.
        kit.gameData.texts[380] = "Leaving in %d";
        kit.gameData.texts[397] = "Delete %s?";
        build();
    }

    // A new scene, as the login and the world build it right after they ask for the list.
    void build()
    {
        // Destroys the old scene before the new one is made. Assigning straight from make_unique
        // would construct the new scene while the old one still lived on the same services.
        scene.reset();
        CharacterSceneSeams seams;
        // A fixed seed gives the scene's random choices the same course in each run.
        seams.seed = 11;
        scene = std::make_unique<CharacterScene>(kit.services, seams);
        // Drops the sounds and requests recorded up to here, those of the scene's construction
        // included, so that a test's first sounds() or requests() starts from nothing.
        kit.audio.takeRecorded();
        kit.session.takeRecordedRequests();
    }

    // Scene ticks of 0.04 s each.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Hands over a whole tick in one call, so count is exactly the number of ticks by
            // which waits and countdowns move on. No input step runs in between: a test that wants
            // an event or a click taken has to call step() itself.
            scene->simulate(0.04f);
        }
    }

    // Puts the event in the session's queue. The tests run a step() before they look for its
    // effect, and several events may be queued ahead of one step, as the notice test does.
    void push(SessionEvent event) { kit.session.pushEvent(std::move(event)); }
    // The code carries whatever the kind needs: the result of a deletion, as in CharacterDeleted
    // with 1, or a limit, as in NoticeDD with 150.
    void push(Kind kind, int code = 0) { push(SessionEvent(kind, code, "")); }

    // One input step with the mouse at (x, y) in interface units (one pixel each at 640 x 480).
    void step(float x = 10.0f, float y = 10.0f, bool click = false, bool doubleClick = false)
    {
        // A click is pressed and held in the same frame, and the next step without one lets the
        // button go again. The default place (10, 10) lies away from the characters, the panels
        // and the menu's buttons that the tests click.
        FrameInfo frame = kit.frame();
        frame.mouseX = x;
        frame.mouseY = y;
        frame.leftPressed = click ? 1 : 0;
        frame.leftHeld = click ? 1 : 0;
        frame.doubleClick = doubleClick ? 1 : 0;
        // The scene reads the input before beginFrame moves it on to the next frame. press() and
        // type() fill the input before they call step(), so with the two calls the other way round
        // their key or text could be gone before the scene saw it.
        scene->handleInput(input, frame);
        input.beginFrame();
    }
    void click(float x, float y) { step(x, y, true); }
    void press(int key)
    {
        input.pressed[static_cast<std::size_t>(key)] = true;
        step();
    }
    void type(std::string text)
    {
        input.text = std::move(text);
        step();
    }

    // Simulate calls of one frame step each, long enough for every slide to arrive.
    void settle(int calls = 150)
    {
        // 150 calls of 1/75 s are 2 s, or 50 scene ticks. A wait or countdown under way runs on by
        // the same amount, which is why the tests that measure a wait to the tick use ticks() once
        // it has begun.
        for (int i = 0; i < calls; ++i)
        {
            scene->simulate(kStep);
        }
    }

    // The first list with these characters, its panel settled.
    void withList(std::vector<CharacterListEntry> characters)
    {
        // The step takes the list and the settle lets the create panel reach its resting place, if
        // a slot is free. The later clicks at (300, 84) rely on that, since the button moves with
        // its panel.
        push(listEvent(std::move(characters)));
        step();
        settle();
    }

    // A character selected and the delete and enter panels back in.
    void selectSlot(int slot)
    {
        // The slot must hold a character, because bodyPoint reads its body, and nothing may lie
        // over the scene to take the click. A failed ASSERT leaves only this helper; the calling
        // test still goes on.
        const auto [x, y] = bodyPoint(slot);
        click(x, y);
        settle();
        ASSERT_EQ(scene->selectedSlot, slot);
        ASSERT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
    }

    // The middle of a slot's pick box on screen, in interface units.
    std::pair<float, float> bodyPoint(int slot) const
    {
        // The pick box reaches from 60 left to 40 right of the body in x and from 0 to 120 above
        // it in z. Its middle is therefore at (-60 + 40) / 2 = -10 and 120 / 2 = 60 from the
        // body's position, not at the position itself.
        const Vec3 p = scene->slots[static_cast<std::size_t>(slot)]->body->position + Vec3{-10.0f, -10.0f, 60.0f};
        const RenderView view = scene->cameraView(kit.frame());
        // The view is applied first and the projection second, so the product turns a world point
        // into clip space in one step. The loop below multiplies its four rows by the point with w
        // = 1.
        const Matrix4x4 m = multiply(view.projection, view.view);
        float clip[4] = {};
        for (int r = 0; r < 4; ++r)
        {
            clip[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
        }
        // Dividing by w gives -1 to 1 across the view, which is then stretched to pixels. Across,
        // 0 becomes 0.5 x 640 = 320. Upward, y is turned over because the screen counts downward:
        // 0.5 becomes (0.5 - 0.25) x 480 = 120. The point has to lie in front of the camera, or w
        // is not positive.
        return {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.viewportWidth),
                (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(view.viewportHeight)};
    }

    // Takes the recorded requests out of the audio, so a second call returns just what was played
    // since. Tests also call it for that effect alone, to forget earlier sounds before the action
    // they check. Requests of other kinds than Play are dropped along with the rest.
    std::vector<std::string> sounds()
    {
        std::vector<std::string> paths;
        for (const Audio::SoundRequest& request : kit.audio.takeRecorded())
        {
            if (request.kind == Audio::SoundRequest::Kind::Play)
            {
                paths.push_back(request.path);
            }
        }
        return paths;
    }

    // Empties the session's record as sounds() empties the audio's, and keeps only the bytes of
    // each request. A test that needs the encrypt flag has to read the session's record directly,
    // before this is called.
    std::vector<std::vector<std::uint8_t>> requests()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (auto& request : kit.session.takeRecordedRequests())
        {
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    // The speakerless lines of the chat window, oldest first.
    std::vector<std::string> chatLines() const
    {
        // Entries whose text is empty are left out, and the rest keep the order of the log's
        // history.
        std::vector<std::string> lines;
        for (const ChatLog::HistoryEntry& entry : scene->chatWindow.log.history)
        {
            if (!entry.text.empty())
            {
                lines.push_back(entry.text);
            }
        }
        return lines;
    }

    const std::vector<std::string>& boxLines() const { return scene->messageBox.lines; }

    // Draws one whole frame in the order the scene needs: prepare before the pass begins, then
    // render inside it. The 640 x 480 target makes one interface unit one pixel. Tests read the
    // canvas calls as those of the latest draw, so expectations about one picture must come before
    // the next draw().
    void draw(float mouseX = 10.0f, float mouseY = 10.0f)
    {
        FrameInfo frame = kit.frame();
        frame.mouseX = mouseX;
        frame.mouseY = mouseY;
        kit.canvas.recording = true;
        scene->prepare(frame);
        gpu::Swapchain chain;
        chain.width = 640;
        chain.height = 480;
        kit.context.beginPass(chain, scene->clearColor());
        scene->render(frame);
        kit.context.endPass();
    }

    // Finds images by the address of their texture and returns copies in the order they were
    // drawn. That order matters to callers that tell a piece from its mirror image; an empty
    // result means that the texture was not drawn.
    std::vector<UiCall> imagesOf(const Texture* texture) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : kit.canvas.calls)
        {
            if (call.kind == UiCall::Kind::Image && call.texture == texture)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    // Returns the first text call that matches exactly, or null. The pointer leads into the
    // canvas's own record, so it has to be used before the next draw() fills that record again.
    const UiCall* textCall(const std::string& text) const
    {
        for (const UiCall& call : kit.canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && call.text == text)
            {
                return &call;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the scene goes first and the kit, whose services
    // it uses, last. Moving the scene above the kit would leave it standing on destroyed services
    // for a moment.
    SceneKit kit{false};
    Input input;
    std::unique_ptr<CharacterScene> scene;
};

// >>slots

TEST_F(CharacterSceneTest, theListStandsOnAnArcWithLaterEntriesWinningAndSlotsPastFourIgnored)
{
    EXPECT_FALSE(scene->listReceived);
    // Slot 2 comes twice with different names and class codes, and slots 5 and 9 do not exist. The
    // entry for slot 9 also has control code 0x10, which would set anyBlocked if the scene read
    // the flags before it checked the slot.
    push(listEvent({character(0, "Zero", 1, 0), character(1, "One", 2, 1), character(2, "Early", 3, 2),
                    character(3, "Three", 4, 3), character(2, "Late", 5, 9), character(5, "Beyond", 6, 0),
                    character(9, "Far", 6, 0, 0x10)}));
    step();
    ASSERT_TRUE(scene->listReceived);
    EXPECT_FALSE(scene->anyBlocked) << "an ignored entry blocks nothing";

    struct Expected
    {
        int slot;
        Vec3 position;
        float angle;
        int bodyKind;
        int evolved;
        float scale;
        const char* name;
    };
    // Positions step by 100 in x, and from slot 1 on by 50 in y. The angle is (slot - 1) x 15, so
    // slot 0 stands at -15 and slot 3 at 30. Class code 9 is 8 + 1 and gives body kind 1, evolved,
    // for the later of slot 2's two entries.
    const Expected expected[] = {
        {0, {0, 0, 0}, -15.0f, 0, 0, 0.9f, "Zero"},
        {1, {100, 0, 0}, 0.0f, 1, 0, 0.9f, "One"},
        {2, {200, 50, 0}, 15.0f, 1, 1, 0.9f, "Late"},
        {3, {300, 100, 0}, 30.0f, 3, 0, 0.95f, "Three"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.slot);
        ASSERT_TRUE(scene->slotOccupied(e.slot));
        const CharacterSlot& slot = *scene->slots[static_cast<std::size_t>(e.slot)];
        EXPECT_EQ(slot.entry.name, e.name);
        EXPECT_EQ(slot.body->position.x, e.position.x);
        EXPECT_EQ(slot.body->position.y, e.position.y);
        EXPECT_FLOAT_EQ(slot.body->angles.z, e.angle);
        EXPECT_EQ(slot.body->bodyKind(), e.bodyKind);
        EXPECT_EQ(slot.body->evolved(), e.evolved);
        EXPECT_FLOAT_EQ(slot.body->scale(), e.scale);
        EXPECT_GE(slot.body->storedBaseAction(), 0) << "it stands in its stance";
    }
    // Slot 4 stays free because the entries for 5 and 9 were not moved into it. That free slot is
    // what brings the create panel in.
    EXPECT_FALSE(scene->slotOccupied(4));

    // The first list with a free slot brings in the create panel.
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
    EXPECT_EQ(sounds(), std::vector<std::string>{kMove});
    settle();
    EXPECT_NEAR(scene->panelY, 4.0f, 0.01f);

    // A later list refills the slots but keeps the selection and the panels; a kind 2 body scales 0.88.
    scene->selectedSlot = 1;
    // Slots 0, 2 and 3 are not in this list and have to become empty, while slot 1 gets a new
    // character under the same selection. Slot 4 continues the arc: (4 - 1) x 50 = 150 in y.
    push(listEvent({character(4, "Four", 7, 2, 0x10), character(1, "Again")}));
    step();
    EXPECT_FALSE(scene->slotOccupied(0));
    EXPECT_EQ(scene->slots[1]->entry.name, "Again");
    EXPECT_FLOAT_EQ(scene->slots[4]->body->scale(), 0.88f);
    EXPECT_FLOAT_EQ(scene->slots[4]->body->position.y, 150.0f);
    EXPECT_TRUE(scene->anyBlocked);
    EXPECT_EQ(scene->selectedSlot, 1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(CharacterSceneTest, aFullFirstListLeavesThePanelsStillAndTheCreatePanelDimAndDead)
{
    // With five characters no slot is free, so the first list gives the create panel no reason to
    // slide in.
    withList({character(0, "A"), character(1, "B"), character(2, "C"), character(3, "D"), character(4, "E")});
    EXPECT_EQ(scene->panelPhase, CharacterScene::kPanelsIdle);
    EXPECT_TRUE(sounds().empty());

    // Brought into view, the panel is drawn at half brightness and its button does nothing.
    scene->panelY = scene->panelPrevY = 4.0f;
    // Both panel heights were set by hand, the present and the previous, because the panel never
    // slid in here and the drawn place must not lie between two values. The mouse is on the create
    // button, inside the panel's 199 x 109 area at (221, 4).
    draw(300.0f, 84.0f);
    const auto panel = imagesOf(scene->interfaceTextures[4]);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].rect, (UiRect{221, 4, 199, 109}));
    EXPECT_EQ(panel[0].colour, 0xff808080u);
    const auto button = imagesOf(scene->interfaceTextures[5]);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].colour, 0xff808080u);
    click(300.0f, 84.0f);
    // -1 means that no slot is being created. The click was on the button's place, so it is the
    // full list that kept the dialog shut.
    EXPECT_EQ(scene->createSlot, -1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kPanelsIdle);
    EXPECT_TRUE(requests().empty());
}

// >>picking

TEST(CharacterScenePicking, theBoxEnteredFirstWinsAndTiesKeepTheLowerSlot)
{
    // A camera on the floor plane looking along +y from y = -1000 at height 60.
    RenderView view;
    view.viewportWidth = 640;
    view.viewportHeight = 480;
    // The camera is set so that the ray through the middle pixel (320, 240) runs straight along +y
    // at x = 0 and z = 60. Box edges can then be tested one unit to either side without any
    // trigonometry.
    view.view = sceneViewMatrix({-90.0f, 0.0f, 0.0f}, {0.0f, -1000.0f, 60.0f});
    // The 45 degrees here must match the 45 handed to pickSlotAt below, and 640 / 480 the
    // viewport; otherwise the picking ray and the projection would describe different cameras.
    view.projection = perspective(45.0f * 3.14159265f / 180.0f, 640.0f / 480.0f, 20.0f, 2800.0f);
    using Bodies = std::array<std::optional<Vec3>, 5>;
    struct Case
    {
        const char* what;
        Bodies bodies;
        float px;
        float py;
        int expected;
    };
    // Slots left out of a row hold no body. In the first row the body at y = 0 is nearer the
    // camera at y = -1000 than the one at y = 200, so slot 3 beats slot 1. A body at x = 500 has a
    // box from 440 to 540, which a ray at x = 0 without any sideways motion cannot enter. The
    // viewport's pixels end at 639, so px = 640 is outside.
    const Case cases[] = {
        {"the nearer body in the higher slot",
         {std::nullopt, Vec3{0, 200, 0}, std::nullopt, Vec3{0, 0, 0}},
         320,
         240,
         3},
        {"two bodies in one place",
         {std::nullopt, std::nullopt, Vec3{0, 0, 0}, std::nullopt, Vec3{0, 0, 0}},
         320,
         240,
         2},
        {"parallel to a slab the eye lies outside", {Vec3{500, 0, 0}}, 320, 240, -1},
        {"nothing under the mouse", {Vec3{0, 0, 0}}, 20, 20, -1},
        {"outside the viewport", {Vec3{0, 0, 0}}, 640, 240, -1},
        {"no bodies", {}, 320, 240, -1},
        // The eye's ray runs at height 60 along x = 0: the box spans z from the body to 120 above it and x
        // from 60 left of it to 40 right of it.
        {"the box top 61 high", {Vec3{0, 0, -59}}, 320, 240, 0},
        {"the box top 59 high", {Vec3{0, 0, -61}}, 320, 240, -1},
        {"the box bottom 59 high", {Vec3{0, 0, 59}}, 320, 240, 0},
        {"the box bottom 61 high", {Vec3{0, 0, 61}}, 320, 240, -1},
        {"the box's left side 1 left of the ray", {Vec3{59, 0, 0}}, 320, 240, 0},
        {"the box's left side 1 right of the ray", {Vec3{61, 0, 0}}, 320, 240, -1},
        {"the box's right side 1 right of the ray", {Vec3{-39, 0, 0}}, 320, 240, 0},
        {"the box's right side 1 left of the ray", {Vec3{-41, 0, 0}}, 320, 240, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(pickSlotAt(c.bodies, c.px, c.py, view, 45.0f), c.expected) << c.what;
    }
    // The eye inside a box enters it at distance 0.
    const Bodies around{Vec3{0, 300, 0}, Vec3{0, -1000, 0}};
    // The eye at (0, -1000, 60) lies in the box of slot 1, while the box of slot 0 is about 1300
    // ahead. The lower slot number decides ties only, so it does not help slot 0 here.
    EXPECT_EQ(pickSlotAt(around, 320, 240, view, 45.0f), 1);
}

// Checks two opposite calculations against each other: bodyPoint takes a point of the box to the
// screen through the matrices, and pickSlot goes from the screen back to a box. A change to the
// camera that reaches just one of them shows up here.
TEST_F(CharacterSceneTest, theSceneCameraShowsEveryCharacterWhereItsPickBoxIs)
{
    withList({character(0, "A"), character(1, "B"), character(2, "C"), character(3, "D"), character(4, "E")});
    const RenderView view = scene->cameraView(kit.frame());
    EXPECT_EQ(view.viewportX, 0);
    EXPECT_EQ(view.viewportWidth, 640);
    EXPECT_EQ(view.viewportHeight, 480);
    for (int slot = 0; slot < 5; ++slot)
    {
        // A slot without a body yields (0, 0), which fails the on-screen check below with its slot
        // number instead of reading an empty slot.
        const auto [x, y] = scene->slots[static_cast<std::size_t>(slot)] ? bodyPoint(slot) : std::pair{0.0f, 0.0f};
        EXPECT_TRUE(x > 0.0f && x < 640.0f && y > 0.0f && y < 480.0f) << slot << ": " << x << "," << y;
        UiMouse mouse;
        mouse.x = x;
        mouse.y = y;
        EXPECT_EQ(scene->pickSlot(mouse, view), slot);
    }
    // The bottom left corner is on screen but over no character, which must give -1 and not the
    // nearest slot.
    UiMouse corner;
    corner.x = 5.0f;
    corner.y = 470.0f;
    EXPECT_EQ(scene->pickSlot(corner, view), -1);
}

// >>session events, menu and countdown

TEST_F(CharacterSceneTest, aLostConnectionShowsText402AndItsOkLeadsToANewLoginScene)
{
    for (const Kind lost : {Kind::GameServerFailed, Kind::ConnectionLost})
    {
        SCOPED_TRACE(static_cast<int>(lost));
        // Both rounds use the same scene, and the first ends with the flag set. Without this reset
        // the second round could find its way back to the login already open.
        scene->backToLogin = false;
        push(lost);
        step();
        ASSERT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(boxLines(), std::vector<std::string>{"Text 402"});
        EXPECT_EQ(scene->messagePurpose, CharacterScene::kConnectionLost);
        // The loss alone does not change the scene. The player has to close the box first, and it
        // is the box's purpose that turns its OK into the way back.
        EXPECT_EQ(scene->nextScene(), nullptr);
        press(keys::kReturn);
        EXPECT_FALSE(scene->messageBox.visible);
        EXPECT_EQ(scene->messagePurpose, CharacterScene::kPlainMessage);
        EXPECT_TRUE(scene->backToLogin);
    }
    const std::unique_ptr<Scene> next = scene->nextScene();
    EXPECT_NE(dynamic_cast<LoginScene*>(next.get()), nullptr);
}

// A loss told after Enter, while the panels slide out or once they are out but before the hand-over, keeps the
// player here with its box: the world would wait for a server that is gone and then blame its silence.
TEST_F(CharacterSceneTest, aLossToldBeforeTheHandOverCallsTheEnteringOff)
{
    for (const bool panelsOut : {false, true})
    {
        SCOPED_TRACE(panelsOut ? "the panels out" : "the panels sliding out");
        // Each round ends on the way to the login, so the next one needs a scene of its own.
        build();
        withList({character(0, "Alpha")});
        selectSlot(0);
        press(keys::kReturn);
        ASSERT_EQ(scene->panelPhase, CharacterScene::kLeaving);
        if (panelsOut)
        {
            // Two seconds are enough for the panels to leave the view, which sets enterWorld. No
            // nextScene() is asked for here, so the hand-over has not yet taken place when the
            // loss arrives.
            settle();
            ASSERT_TRUE(scene->enterWorld);
        }
        push(Kind::ConnectionLost);
        step();
        // Gives an entering that was merely paused the time to finish. The expectations below
        // therefore show that it was called off: the buttons are back in and enterWorld stays
        // false.
        settle();
        EXPECT_FALSE(scene->enterWorld);
        EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
        EXPECT_EQ(scene->nextScene(), nullptr);
        ASSERT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(scene->messagePurpose, CharacterScene::kConnectionLost);
        press(keys::kReturn);
        EXPECT_NE(dynamic_cast<LoginScene*>(scene->nextScene().get()), nullptr);
    }
}

TEST_F(CharacterSceneTest, noticesLimitsAndTheLogoutAnswerAreTakenAndOtherEventsIgnored)
{
    SessionEvent notice(Kind::Notice, 0, "");
    notice.noticeType = 1;
    // The server's text has one byte, 0xE9, for the accented letter, and the chat is expected to
    // hold the same letter as Unicode text. The space after E9 also ends the escape, which would
    // otherwise swallow following hex digits.
    notice.noticeText = "caf\xE9 opens";
    push(notice);
    SessionEvent quiet = notice;
    quiet.noticeType = 0;
    quiet.noticeText = "not for the chat";
    push(quiet);
    // Both limits come as plain codes. maxClass() does not simply repeat the class limit: a limit
    // of 4 gives 3, the highest class the dialog offers, while a limit of 1 further down gives 1.
    push(Kind::NoticeDD, 150);
    push(Kind::NoticeDE, 4);
    SessionEvent otherClose(Kind::ServerNotice, 0, "");
    // The same kind of notice serves for several closings and byteA tells them apart. With 0 it
    // must not move the scene; the copy made below with 2 is the answer to "another server" and
    // leads back to the login.
    otherClose.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
    otherClose.serverNotice.byteA = 0;
    push(otherClose);
    push(Kind::LoginResult, 1);
    step();
    EXPECT_EQ(chatLines(), std::vector<std::string>{"caf\u00e9 opens"});
    EXPECT_EQ(scene->deleteLevelLimit, 150);
    EXPECT_EQ(scene->classLimit, 4);
    EXPECT_EQ(scene->maxClass(), 3);
    EXPECT_FALSE(scene->backToLogin);
    EXPECT_FALSE(scene->messageBox.visible);

    SessionEvent logout = otherClose;
    logout.serverNotice.byteA = 2;
    push(logout);
    step();
    EXPECT_TRUE(scene->backToLogin);
}

TEST_F(CharacterSceneTest, menu382SendsLogoutType2AndTheAnswerLeadsBackToLogin)
{
    // The logout goes out only with a game connection.
    testserver::TestServer game(testserver::Role::GameServer);
    kit.session.connectToGameServer({"127.0.0.1", game.port()});
    withList({character(0, "Hero")});
    press(keys::kEscape);
    EXPECT_TRUE(scene->menu.visible);
    // The order is that of the buttons from top to bottom, 30 units apart. The tests click them at
    // x = 300 and y = 65 for quit (381), 95 for another server (382), 125 for options (385) and
    // 155 for back (384).
    EXPECT_EQ(scene->menu.items, (std::vector<int>{381, 382, 385, 384}));
    sounds();
    click(300.0f, 95.0f); // the second button
    EXPECT_FALSE(scene->menu.visible);
    EXPECT_EQ(sounds(), std::vector<std::string>{kClick});
    // Read straight from the session because requests() would keep the bytes and lose the encrypt
    // flag, which is checked below.
    const auto sent = kit.session.takeRecordedRequests();
    ASSERT_EQ(sent.size(), 1u);
    // The second byte is the length of the whole frame, here 5, and the last one is the logout
    // type 2. The answer brings the same 2 back in byteA.
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0xC1, 0x05, 0xF1, 0x02, 0x02}));
    EXPECT_TRUE(sent[0].encrypt);
    EXPECT_FALSE(scene->backToLogin) << "the answer decides";
    EXPECT_EQ(scene->nextScene(), nullptr);

    SessionEvent answer(Kind::ServerNotice, 0, "");
    answer.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
    answer.serverNotice.byteA = 2;
    push(answer);
    step();
    EXPECT_TRUE(scene->backToLogin);
    EXPECT_NE(dynamic_cast<LoginScene*>(scene->nextScene().get()), nullptr);
}

// A server that keeps the connection open and never answers "another server": after as long as the world's ways
// back wait, the connection is let go and the box says that the server does not answer; its OK goes back to the
// server list as the lost connection's does. An answer or a loss within the wait ends the wait.
TEST_F(CharacterSceneTest, anotherServerThatTheServerNeverAnswersIsLetGoWithAWord)
{
    enum class During
    {
        Nothing,
        Answer,
        Lost,
    };
    const struct
    {
        const char* what;
        During during;                ///< what comes on the wait's last tick but one
        std::vector<std::string> box; ///< what the box says; empty: no box
    } cases[] = {
        {"unanswered", During::Nothing, {std::string(kSilentServerText)}},
        {"answered late", During::Answer, {}},
        {"lost late", During::Lost, {"Text 402"}},
    };
    withList({character(0, "Hero")});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene->backToLogin = false;
        // Each round gets its own server and connection, since the round before ends with the
        // connection let go. The server lives to the end of the round, so the session is not cut
        // off from its side in the middle of the wait.
        testserver::TestServer game(testserver::Role::GameServer);
        kit.session.connectToGameServer({"127.0.0.1", game.port()});
        press(keys::kEscape);
        click(300.0f, 95.0f); // 382: another server
        // Checks that the logout went out, and empties the record for the next round at the same
        // time.
        ASSERT_EQ(requests().size(), 1u);
        // Runs kWayBackAnswerTicks - 2 ticks, so two remain when the event of this round arrives.
        // The three ticks after the step then go one past the end of the wait, where a wait that
        // the event had not ended would show its box.
        for (int tick = 1; tick < WorldScene::kWayBackAnswerTicks - 1; ++tick)
        {
            scene->simulate(0.04f);
        }
        ASSERT_FALSE(scene->messageBox.visible) << "still waiting";
        ASSERT_TRUE(kit.session.hasGameServer());
        if (c.during == During::Answer)
        {
            SessionEvent answer(Kind::ServerNotice, 0, "");
            answer.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
            answer.serverNotice.byteA = 2;
            push(answer);
        }
        else if (c.during == During::Lost)
        {
            push(Kind::ConnectionLost);
        }
        step();
        for (int tick = 0; tick < 3; ++tick)
        {
            scene->simulate(0.04f);
        }
        EXPECT_EQ(scene->messageBox.visible, !c.box.empty());
        if (!c.box.empty())
        {
            EXPECT_EQ(boxLines(), c.box);
            EXPECT_EQ(scene->messagePurpose, CharacterScene::kConnectionLost);
            EXPECT_FALSE(scene->backToLogin);
            press(keys::kReturn);
        }
        // The three rounds reach the same end by different ways: the time-out lets the connection
        // go itself, the answer leads straight back, and the loss does so through the box's OK.
        EXPECT_FALSE(kit.session.hasGameServer());
        EXPECT_TRUE(scene->backToLogin) << "back to the server list";
        EXPECT_EQ(scene->logoutWait, 0);
    }
}

// The list the scene was built to receive never comes: after 15 s the connection is let go and the box says that the
// server does not answer, its OK going back to the server list. Whatever comes or is chosen before then ends the wait
// in its own way.
TEST_F(CharacterSceneTest, aCharacterListThatNeverComesIsLetGoWithAWord)
{
    enum class During
    {
        Nothing,
        List,
        Lost,
        AnotherServer,
        Quit,
    };
    const struct
    {
        const char* what;
        During during;                ///< what comes on the wait's last tick but one
        std::vector<std::string> box; ///< what the box says; empty: no box
        // Read after the wait would have ended but before a box is closed. That is why the lost
        // connection still counts as kept here and is checked again after the OK.
        bool connected;               ///< the game connection is kept
    } cases[] = {
        {"never sent", During::Nothing, {std::string(kSilentServerText)}, false},
        {"sent late", During::List, {}, true},
        {"lost late", During::Lost, {"Text 402"}, true},
        {"another server asked late: its own wait runs on", During::AnotherServer, {}, true},
        {"quit asked late", During::Quit, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testserver::TestServer game(testserver::Role::GameServer);
        kit.session.connectToGameServer({"127.0.0.1", game.port()});
        // The wait for the list begins with the scene, so the scene is built after the connection
        // stands and the ticks below count from zero.
        build();
        // Leaves two ticks of the wait. After the step with this round's event one tick follows,
        // at which nothing may be said yet, and then two more, which take the count one past the
        // end.
        ticks(CharacterScene::kListAnswerTicks - 2);
        step();
        ASSERT_FALSE(scene->messageBox.visible) << "still waiting";
        ASSERT_TRUE(kit.session.hasGameServer());
        switch (c.during)
        {
        case During::Nothing:
            break;
        case During::List:
            push(listEvent({character(0, "Hero")}));
            break;
        case During::Lost:
            push(Kind::ConnectionLost);
            break;
        // Asking for another server ends the wait for the list but starts one of its own, which
        // has barely begun when the list's would have run out. So no box shows and the connection
        // stays.
        case During::AnotherServer:
            press(keys::kEscape);
            click(300.0f, 95.0f);
            break;
        // Quitting lets the connection go at once, without a box, so the list's wait has nothing
        // left to report.
        case During::Quit:
            press(keys::kEscape);
            click(300.0f, 65.0f);
            break;
        }
        step();
        ticks(1);
        if (c.during == During::Nothing)
        {
            EXPECT_FALSE(scene->messageBox.visible) << "not before the 15 s are out";
        }
        ticks(2);
        EXPECT_EQ(scene->messageBox.visible, !c.box.empty());
        EXPECT_EQ(kit.session.hasGameServer(), c.connected);
        EXPECT_EQ(scene->listWait, 0);
        if (!c.box.empty())
        {
            EXPECT_EQ(boxLines(), c.box);
            EXPECT_EQ(scene->nextScene(), nullptr) << "the box first";
            press(keys::kReturn);
            EXPECT_FALSE(kit.session.hasGameServer());
            EXPECT_NE(dynamic_cast<LoginScene*>(scene->nextScene().get()), nullptr) << "back to the server list";
        }
        // Two of the rounds can leave the connection open, and some have sent requests. Both are
        // put away here so that the next round's connection and its record start afresh.
        kit.session.disconnect();
        requests();
    }
}

// The list's wait counts the scene's 0.04 s ticks, however many of them a frame holds: at 75, 25 or 13 frames a second
// (one input step after the fixed steps of each frame, as the main loop runs them) it ends once 15 s have been
// simulated, in the frame that reaches them.
TEST_F(CharacterSceneTest, theListsWaitEndsAfter15SecondsOfTicksAtEveryFrameRate)
{
    // 15 s are 1125 steps of 1/75 s. The step is a float and not exactly 1/75, so the quotient is
    // rounded to the nearest whole number and not cut off, which could give 1124.
    const int stepsIn15Seconds = static_cast<int>(std::lround(15.0 / static_cast<double>(kStep)));
    // The rates give one step a frame, three steps a frame, and at 13 frames a second an uneven 5
    // or 6, since 75 / 13 is about 5.77. In the last case the ends of frames and ticks do not fall
    // together regularly.
    for (const double framesPerSecond : {75.0, 25.0, 13.0})
    {
        SCOPED_TRACE(framesPerSecond);
        build();
        FixedStep clock(static_cast<double>(kStep), 10);
        int steps = 0;
        int frames = 0;
        // The second condition stops the loop after 30 s of simulated time, so a box that does not
        // come makes the test fail instead of running on without end.
        while (!scene->messageBox.visible && steps < 2 * stepsIn15Seconds)
        {
            // Checked before each further frame: if 1125 steps have run and there is still no box,
            // the scene has let the frame pass that should have shown it.
            ASSERT_LT(steps, stepsIn15Seconds) << "not before 15 s";
            // The clock turns the frame's length into whole steps and keeps the remainder for the
            // next frame, so the number of steps can differ from frame to frame.
            for (int n = clock.advance(1.0 / framesPerSecond); n > 0; --n, ++steps)
            {
                scene->simulate(kStep);
            }
            step();
            ++frames;
        }
        ASSERT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(boxLines(), std::vector<std::string>{std::string(kSilentServerText)});
        EXPECT_GE(steps, stepsIn15Seconds);
        // The count may pass 1125 by less than the steps one frame can hold, because the box is
        // looked for only after a whole frame. The next line says the same in frames: their total
        // time is 15 s to within one frame, plus a little for rounding.
        EXPECT_LT(steps - clock.maxSteps, stepsIn15Seconds) << "in the frame that reaches 15 s";
        EXPECT_NEAR(static_cast<double>(frames) / framesPerSecond, 15.0, 1.0 / framesPerSecond + 1e-9);
    }
}

// "Another server" waits for its answer: a character clicked, Enter, a double click or the create button do nothing
// meanwhile, and an entering that had begun is called off, so that the way back is not replaced by the world's.
TEST_F(CharacterSceneTest, whileAnotherServerWaitsNoCharacterIsChosenOrEntered)
{
    testserver::TestServer game(testserver::Role::GameServer);
    kit.session.connectToGameServer({"127.0.0.1", game.port()});
    withList({character(0, "Alpha"), character(1, "Bravo")});
    selectSlot(0);
    press(keys::kReturn);
    // The entering is driven as far as it goes without a nextScene(), the last moment at which
    // asking for another server can still call it off.
    settle();
    ASSERT_TRUE(scene->enterWorld) << "the panels are out: this frame's hand-over would enter";
    press(keys::kEscape);
    click(300.0f, 95.0f); // 382: another server
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_FALSE(scene->enterWorld);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
    settle();

    const auto [x, y] = bodyPoint(1);
    // From here each way into the world or the dialog is tried in turn: a click on the other
    // character, Enter, a double click, and the create button. The settle afterwards gives a slide
    // that had wrongly begun the time to show.
    click(x, y);
    press(keys::kReturn);
    step(x, y, true, true);
    click(300.0f, 84.0f);
    settle();
    EXPECT_EQ(scene->selectedSlot, 0);
    EXPECT_EQ(scene->createSlot, -1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
    EXPECT_FALSE(scene->enterWorld);
    EXPECT_EQ(scene->nextScene(), nullptr);
    EXPECT_TRUE(requests().empty());

    SessionEvent answer(Kind::ServerNotice, 0, "");
    answer.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
    answer.serverNotice.byteA = 2;
    push(answer);
    // The tries above must not have disturbed the wait itself: the answer still leads to the
    // login.
    step();
    EXPECT_NE(dynamic_cast<LoginScene*>(scene->nextScene().get()), nullptr);
}

// The menu stays the player's while "another server" waits: its Quit is taken, lets the connection go and counts down,
// and the way back's wait then says nothing.
TEST_F(CharacterSceneTest, theMenusQuitIsTakenWhileAnotherServerWaits)
{
    testserver::TestServer game(testserver::Role::GameServer);
    kit.session.connectToGameServer({"127.0.0.1", game.port()});
    withList({character(0, "Alpha")});
    press(keys::kEscape);
    click(300.0f, 95.0f); // 382: another server
    ASSERT_EQ(requests().size(), 1u);
    ASSERT_GT(scene->logoutWait, 0);
    press(keys::kEscape);
    ASSERT_TRUE(scene->menu.visible);
    click(300.0f, 65.0f); // 381: quit
    EXPECT_FALSE(scene->menu.visible);
    EXPECT_EQ(scene->exitCountdown, CharacterScene::kExitTicks);
    EXPECT_FALSE(kit.session.hasGameServer());
    std::vector<int> quitAfter;
    // Runs for the full length of the way back's wait, well past the end of the countdown, so that
    // a wait the quit had left running would put up its box within the loop. quitAfter collects
    // the ticks with a request to quit, and its first entry is the moment the countdown ended.
    for (int tick = 1; tick <= WorldScene::kWayBackAnswerTicks; ++tick)
    {
        scene->simulate(0.04f);
        if (scene->quitRequested())
        {
            quitAfter.push_back(tick);
        }
    }
    ASSERT_FALSE(quitAfter.empty());
    EXPECT_EQ(quitAfter.front(), CharacterScene::kExitTicks);
    EXPECT_FALSE(scene->messageBox.visible);
}

TEST_F(CharacterSceneTest, escapeWithTheOptionsWindowOpenOnlyClosesIt)
{
    // No list has been sent in this test: the menu and the options window work while the
    // characters are still awaited.
    press(keys::kEscape);
    click(300.0f, 125.0f); // 385: options
    EXPECT_TRUE(scene->optionsWindow.visible);
    EXPECT_FALSE(scene->menu.visible);
    sounds();
    press(keys::kEscape);
    EXPECT_FALSE(scene->optionsWindow.visible);
    EXPECT_FALSE(scene->menu.visible);
    // The key that closes the window makes the button's sound too, and the menu must not open on
    // the same press. It takes a second Escape to bring the menu up.
    EXPECT_EQ(sounds(), std::vector<std::string>{kClick});
    press(keys::kEscape);
    EXPECT_TRUE(scene->menu.visible);
    click(300.0f, 155.0f); // 384: back
    EXPECT_FALSE(scene->menu.visible);
    EXPECT_TRUE(requests().empty());
}

TEST_F(CharacterSceneTest, quittingCountsDownInTheChatWindowAndHoldsTheSceneUntilItQuits)
{
    withList({character(0, "Hero")});
    press(keys::kEscape);
    click(300.0f, 65.0f); // 381: quit
    EXPECT_EQ(scene->exitCountdown, CharacterScene::kExitTicks);
    EXPECT_FALSE(scene->messageBox.visible);
    // The menu's logout does nothing while the countdown runs.
    press(keys::kEscape);
    click(300.0f, 95.0f);
    EXPECT_TRUE(requests().empty());

    scene->backToLogin = true;
    std::vector<int> quitAfter;
    // The way back was just opened by hand, so without the countdown nextScene() would give a
    // login scene. Fifty ticks of 0.04 s are 2 s in all, and the five chat lines come within them,
    // so the numbers in the text count steps of the countdown and not seconds.
    for (int tick = 1; tick <= 50; ++tick)
    {
        scene->simulate(0.04f);
        EXPECT_EQ(scene->nextScene(), nullptr);
        if (scene->quitRequested())
        {
            quitAfter.push_back(tick);
        }
    }
    EXPECT_EQ(chatLines(), (std::vector<std::string>{"Leaving in 5", "Leaving in 4", "Leaving in 3", "Leaving in 2",
                                                     "Leaving in 1"}));
    EXPECT_FALSE(scene->messageBox.visible);
    ASSERT_FALSE(quitAfter.empty());
    EXPECT_EQ(quitAfter.front(), 50);
}

// >>selection and entering

TEST_F(CharacterSceneTest, aClickSelectsAndSlidesTheButtonsOutAndBackInAndEnterLeavesForTheWorld)
{
    withList({character(0, "Alpha"), character(2, "Bravo", 30, 1)});
    sounds();
    const auto [x, y] = bodyPoint(2);
    // A step without a click only moves the mouse, which lights the character up but leaves the
    // selection alone.
    step(x, y);
    EXPECT_EQ(scene->hoveredSlot, 2);
    click(x, y);
    EXPECT_EQ(scene->selectedSlot, 2);
    // A selection first sends the buttons out and notes in nextPanelPhase that they are to come
    // back in for the new character. The move sound belongs to the way in, so it is heard only
    // after the settle.
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsOut);
    EXPECT_EQ(scene->nextPanelPhase, CharacterScene::kButtonsIn);
    EXPECT_EQ(sounds(), std::vector<std::string>{kClick}) << "no move sound from phase 1";
    settle();
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
    EXPECT_NEAR(scene->panelX, -2.0f, 0.01f);
    EXPECT_EQ(sounds(), std::vector<std::string>{kMove});

    // A second selection from phase 3 is silent on the move too; the enter button then leaves.
    click(x, y);
    EXPECT_EQ(sounds(), std::vector<std::string>{kClick});
    settle();
    sounds();
    // The enter button, at its place once the buttons are in. A click before the settle above
    // would miss it.
    click(470.0f, 155.0f);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kLeaving);
    EXPECT_EQ(sounds(), (std::vector<std::string>{kClick, kMove}));
    EXPECT_EQ(scene->nextScene(), nullptr) << "the panels slide out first";
    settle();
    EXPECT_TRUE(scene->enterWorld);
    EXPECT_LE(scene->panelX, -200.0f);
    // Clears the record so that the one request found below is known to come from nextScene(),
    // which builds the world and asks the server for the character.
    requests();
    const std::unique_ptr<Scene> world = scene->nextScene();
    auto* worldScene = dynamic_cast<WorldScene*>(world.get());
    ASSERT_NE(worldScene, nullptr);
    EXPECT_EQ(worldScene->testState().character.name, "Bravo");
    EXPECT_EQ(worldScene->testState().character.level, 30);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // Compares the frame's start only: its length 0x0E, or 14 bytes, and the two bytes that name
    // the request. The name of the chosen character is checked through the world's state above.
    EXPECT_EQ(std::vector<std::uint8_t>(sent[0].begin(), sent[0].begin() + 4),
              (std::vector<std::uint8_t>{0xC1, 0x0E, 0xF3, 0x03}));
}

TEST_F(CharacterSceneTest, aDoubleClickSelectsAndEntersInOneStepAndEnterNeedsASelection)
{
    withList({character(0, "Alpha"), character(1, "Bravo")});
    // No character is selected yet, so the key has nothing to enter with.
    press(keys::kReturn);
    EXPECT_NE(scene->panelPhase, CharacterScene::kLeaving);
    sounds();
    const auto [x, y] = bodyPoint(1);
    // The frame has the press and the double click at once, as it would on the second press. The
    // scene has to select first and then enter with that new selection, all in this one step, and
    // the leaving replaces the slide that a selection alone starts.
    step(x, y, true, true);
    EXPECT_EQ(scene->selectedSlot, 1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kLeaving);
    EXPECT_EQ(sounds(), std::vector<std::string>{kMove});
    settle();
    EXPECT_TRUE(scene->enterWorld);

    // With a selection Enter enters.
    scene->enterWorld = false;
    scene->panelPhase = CharacterScene::kButtonsIn;
    press(keys::kReturn);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kLeaving);
}

TEST_F(CharacterSceneTest, controlCodeBit1RefusesEntryWithText434)
{
    withList({character(0, "Locked", 10, 0, 0x01)});
    // A blocked character can still be selected; the refusal comes with the attempt to enter.
    selectSlot(0);
    sounds();
    press(keys::kReturn);
    EXPECT_EQ(sounds(), std::vector<std::string>{kClick}) << "the key's click, no move";
    EXPECT_TRUE(scene->messageBox.visible);
    EXPECT_EQ(boxLines(), std::vector<std::string>{"Text 434"});
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsIn);
    settle();
    EXPECT_FALSE(scene->enterWorld);
    EXPECT_EQ(scene->nextScene(), nullptr);
}

// >>deletion

TEST_F(CharacterSceneTest, deletionRefusalsAtTheLevelLimitAndForControlBits)
{
    // Queued ahead of the list and taken in the same step, so the limit is known before the first
    // deletion is tried.
    push(Kind::NoticeDD, 150);
    withList({character(0, "Veteran", 150), character(1, "Young", 149), character(2, "Marked", 5, 0, 0x02),
              character(3, "Flagged", 5, 0, 0x10)});
    struct Case
    {
        int slot;
        std::vector<std::string> lines;
        std::uint32_t colour;
    };
    // The limit is inclusive: level 150 is refused at a limit of 150, and 149 at the end of the
    // test is allowed. Control codes 0x02 and 0x10 each refuse by themselves at level 5, with a
    // text and a colour of their own.
    const Case cases[] = {
        {0, {"Text 399", "Text 400"}, 0xff0000ffu},
        {2, {"Text 417"}, 0xffffffffu},
        {3, {"Text 417"}, 0xffffffffu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        selectSlot(c.slot);
        sounds();
        // The delete button, which is in place because selectSlot has waited for the buttons to
        // come in.
        click(150.0f, 155.0f);
        EXPECT_TRUE(scene->messageBox.visible);
        EXPECT_FALSE(scene->messageBox.prompt);
        EXPECT_EQ(boxLines(), c.lines);
        EXPECT_EQ(scene->messageBox.color, c.colour);
        EXPECT_EQ(scene->messagePurpose, CharacterScene::kPlainMessage);
        EXPECT_EQ(sounds(), std::vector<std::string>{kClick});
        press(keys::kReturn);
        EXPECT_FALSE(scene->messageBox.visible);
        EXPECT_TRUE(scene->slotOccupied(c.slot));
    }
    EXPECT_TRUE(requests().empty());
    selectSlot(1);
    click(150.0f, 155.0f);
    EXPECT_TRUE(scene->messageBox.prompt) << "one level below the limit may be deleted";
}

TEST_F(CharacterSceneTest, thePromptSendsTheTypedCodeAndTheResultEmptiesTheSlot)
{
    withList({character(0, "Keep"), character(3, "Gone")});
    selectSlot(3);
    click(150.0f, 155.0f);
    ASSERT_TRUE(scene->messageBox.prompt);
    EXPECT_EQ(boxLines(), (std::vector<std::string>{"Delete Gone?", "Text 398"}));
    EXPECT_EQ(scene->messageBox.color, 0xff0000ffu);
    EXPECT_TRUE(scene->messageBox.field.masked);
    EXPECT_EQ(scene->messageBox.field.maxChars, 7u);
    EXPECT_EQ(scene->messagePurpose, CharacterScene::kDeleteConfirmation);
    EXPECT_TRUE(scene->wantsTextInput());
    // Eight characters are typed into a field that holds seven, so the last is dropped and not the
    // first.
    type("12345678");
    EXPECT_EQ(scene->messageBox.field.text, "1234567");
    sounds();
    click(330.0f, 105.0f); // the prompt's OK
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_EQ(scene->deleteSlot, 3);
    EXPECT_EQ(scene->selectedSlot, -1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsOut);
    EXPECT_EQ(scene->nextPanelPhase, CharacterScene::kCreateIn);
    EXPECT_EQ(sounds(), (std::vector<std::string>{kClick, kMove}));
    // The code has to be wiped when the prompt closes, since the box and its field are used again
    // for other messages and prompts. Text and length are both checked, so that neither is left
    // over.
    EXPECT_TRUE(scene->messageBox.field.text.empty()) << "the code is not kept";
    EXPECT_EQ(scene->messageBox.field.length, 0u);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // Four bytes of head, ten for the name and ten for the code make 24, or 0x18. "Gone" is filled
    // up with six zeros and the seven digits with three, so the code starts at the same place
    // whatever the length of the name.
    std::vector<std::uint8_t> expected{0xC1, 0x18, 0xF3, 0x02, 'G', 'o', 'n', 'e', 0,   0, 0, 0,
                                       0,    0,    '1',  '2',  '3', '4', '5', '6', '7', 0, 0, 0};
    EXPECT_EQ(sent[0], expected);

    // The answer has a result code but no slot. The scene finds the character through deleteSlot,
    // which it kept when the request went out and clears here.
    push(Kind::CharacterDeleted, 1);
    step();
    EXPECT_FALSE(scene->slotOccupied(3));
    EXPECT_TRUE(scene->slotOccupied(0));
    EXPECT_EQ(scene->deleteSlot, -1);
    settle();
    EXPECT_FALSE(scene->messageBox.visible) << "success says nothing";
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
}

TEST_F(CharacterSceneTest, refusedDeletionsShowTheirTextOnceThePanelsAreOut)
{
    withList({character(0, "Keep")});
    // Code 1 is success. Of the others, 0 and 3 have texts of their own, and 2 and 7 stand for the
    // rest, which share text 401.
    const std::pair<int, const char*> results[] = {{0, "Text 438"}, {3, "Text 439"}, {2, "Text 401"}, {7, "Text 401"}};
    for (const auto& [code, text] : results)
    {
        SCOPED_TRACE(code);
        selectSlot(0);
        click(150.0f, 155.0f);
        click(330.0f, 105.0f); // the prompt's OK with an empty code
        ASSERT_EQ(scene->panelPhase, CharacterScene::kButtonsOut);
        // Answers while the buttons are still sliding out. The refusal is held until that slide is
        // over, which is what the settle below waits for.
        push(Kind::CharacterDeleted, code);
        step();
        EXPECT_FALSE(scene->messageBox.visible) << "held while phase 4 runs";
        settle();
        EXPECT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(boxLines(), std::vector<std::string>{text});
        EXPECT_TRUE(scene->slotOccupied(0));
        press(keys::kReturn);
    }
    // Outside phase 4 the refusal shows at once; Cancel on the prompt sends nothing.
    push(Kind::CharacterDeleted, 0);
    step();
    EXPECT_TRUE(scene->messageBox.visible);
    press(keys::kReturn);
    selectSlot(0);
    click(150.0f, 155.0f);
    requests();
    // Escape serves as the prompt's Cancel. The buttons go out as after an OK, but the selection
    // stays and nothing is sent.
    press(keys::kEscape);
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kButtonsOut);
    EXPECT_EQ(scene->selectedSlot, 0);
    EXPECT_TRUE(requests().empty());
}

// >>creation

TEST_F(CharacterSceneTest, theCreateButtonOpensTheDialogForTheLowestFreeSlotWithTheServersClassLimit)
{
    // Slot 1 is free between two taken ones, so the lowest free slot differs from the first one
    // after the last character. The name put into the dialog below must be gone when it opens.
    withList({character(0, "A"), character(2, "C")});
    scene->newCharacterBox.name.setText("old");
    sounds();
    click(300.0f, 84.0f);
    EXPECT_EQ(scene->createSlot, 1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateOut);
    EXPECT_EQ(scene->nextPanelPhase, CharacterScene::kDialogIn);
    EXPECT_TRUE(scene->newCharacterBox.name.text.empty());
    EXPECT_TRUE(scene->wantsTextInput());
    EXPECT_EQ(sounds(), (std::vector<std::string>{kClick, kMove}));
    settle();
    EXPECT_EQ(scene->panelPhase, CharacterScene::kDialogIn);
    EXPECT_NEAR(scene->panelY, 11.0f, 0.01f);

    // Without a limit the arrows stop at class 2; from a limit of 4 on at class 3.
    const float arrowY = scene->panelY + 196.0f + 5.0f;
    // The arrow is reached through the panel's height, since the dialog moves with it: at rest 11
    // + 196 + 5 = 212. Four clicks are more than there are classes to pass, so the loops test
    // where the arrow stops.
    for (int i = 0; i < 4; ++i)
    {
        click(390.0f, arrowY);
    }
    EXPECT_EQ(scene->newCharacterBox.selectedClass, 2);
    EXPECT_EQ(scene->previewClass, 2);
    push(Kind::NoticeDE, 4);
    step();
    for (int i = 0; i < 4; ++i)
    {
        click(390.0f, arrowY);
    }
    EXPECT_EQ(scene->newCharacterBox.selectedClass, 3);
    // A lower limit arriving later pulls the class back within it.
    push(Kind::NoticeDE, 1);
    step();
    // The class was 3 when the limit of 1 arrived. The preview has to follow in the same step, or
    // it would show a class that can no longer be chosen.
    EXPECT_EQ(scene->newCharacterBox.selectedClass, 1);
    EXPECT_EQ(scene->previewClass, 1);
}

TEST_F(CharacterSceneTest, namesAreCheckedAndEachRefusalClosesTheDialogWithItsText)
{
    withList({character(0, "A")});
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
    };
    // Three letters are too few. The next two contain words kept for the staff, one of them in the
    // middle of the name, and share a pair of texts. The last is long enough, so its underscore is
    // what gets it refused.
    const Case cases[] = {
        {"abc", {"Text 390"}},
        {"xAdminx", {"Text 392", "Text 393"}},
        {"[GM]boss", {"Text 392", "Text 393"}},
        {"ab_cd", {"Text 391"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        click(300.0f, 84.0f);
        settle();
        ASSERT_EQ(scene->createSlot, 1);
        type(c.name);
        press(keys::kReturn);
        EXPECT_EQ(scene->createSlot, -1);
        EXPECT_EQ(scene->panelPhase, CharacterScene::kDialogOut);
        EXPECT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(boxLines(), c.lines);
        // The names are checked before the request is made, so a refused one costs the server
        // nothing and starts no wait.
        EXPECT_TRUE(requests().empty());
        press(keys::kReturn);
        // The first settle covers the dialog's way out and the turn to the create panel, and the
        // second lets that panel come to rest so that the next round's click meets the button.
        settle();
        EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn) << "the create panel returns";
        settle();
    }
    // Cancel closes without creating.
    click(300.0f, 84.0f);
    settle();
    // Cancel, 5 units inside the button's top edge: with the dialog at rest this is 11 + 349 + 5 =
    // 365.
    click(240.0f, scene->panelY + 349.0f + 5.0f);
    EXPECT_EQ(scene->createSlot, -1);
    EXPECT_EQ(scene->nextPanelPhase, CharacterScene::kCreateIn);
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_TRUE(requests().empty());
}

TEST_F(CharacterSceneTest, enterInTheDialogCreatesNeverEntersAndTheNewCharacterStandsAtAngle0)
{
    withList({character(0, "Alpha"), character(1, "Bravo")});
    // A character is selected on purpose. Enter would take it into the world if the open dialog
    // did not claim the key first.
    selectSlot(1);
    click(300.0f, 84.0f);
    settle();
    const float arrowY = scene->panelY + 196.0f + 5.0f;
    click(390.0f, arrowY); // class 2
    type("Caster9");
    press(keys::kReturn);
    EXPECT_EQ(scene->createSlot, -1);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kDialogOut);
    EXPECT_EQ(scene->nextPanelPhase, CharacterScene::kDialogOut) << "the dialog waits for the answer";
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // Four bytes of head, ten for the name and one for the class make 15, or 0x0F. The seven
    // letters of the name are filled up with three zeros, and class 2 goes out in the upper four
    // bits: 2 x 16 = 0x20.
    EXPECT_EQ(sent[0],
              (std::vector<std::uint8_t>{0xC1, 0x0F, 0xF3, 0x01, 'C', 'a', 's', 't', 'e', 'r', '9', 0, 0, 0, 0x20}));
    settle();
    EXPECT_EQ(scene->panelPhase, CharacterScene::kDialogOut);
    EXPECT_FALSE(scene->enterWorld);

    // The answer gives the name and the slot, but the test puts no class into it. The class code 2
    // expected below is the one chosen in the dialog, which the scene has to remember beyond its
    // closing.
    SessionEvent created(Kind::CharacterCreated, 1, "");
    created.createResult = 1;
    created.createName = "Caster9";
    created.createSlot = 2;
    push(created);
    step();
    ASSERT_TRUE(scene->slotOccupied(2));
    const CharacterSlot& slot = *scene->slots[2];
    EXPECT_EQ(slot.entry.name, "Caster9");
    EXPECT_EQ(slot.entry.level, 1);
    EXPECT_EQ(slot.entry.classCode, 2);
    EXPECT_EQ(slot.entry.controlCode, 0);
    EXPECT_FLOAT_EQ(slot.body->angles.z, 0.0f) << "not the list's (slot - 1) x 15";
    EXPECT_EQ(slot.body->bodyKind(), 2);
    sounds();
    settle();
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
    EXPECT_EQ(sounds(), std::vector<std::string>{kMove});
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_FALSE(scene->enterWorld);
    EXPECT_EQ(scene->nextScene(), nullptr);
    // Answered in time, the creation waits no more: its 15 s pass without a word.
    ticks(CharacterScene::kCreateAnswerTicks + 5);
    // An answer has to clear the wait, or a success long past would be followed by a box about a
    // silent server.
    EXPECT_FALSE(scene->messageBox.visible);
}

TEST_F(CharacterSceneTest, refusedCreationsShowTheirTextsOnceTheDialogIsOut)
{
    withList({character(0, "A"), character(1, "B"), character(2, "C"), character(3, "D")});
    // Code 2 has a text of its own; 0 and 5 stand for the remaining refusals and share two lines.
    // Slot 4 is the one free slot and must still be free after each.
    const std::pair<int, std::vector<std::string>> results[] = {
        {2, {"Text 396"}}, {0, {"Text 394", "Text 395"}}, {5, {"Text 394", "Text 395"}}};
    for (const auto& [code, lines] : results)
    {
        SCOPED_TRACE(code);
        click(300.0f, 84.0f);
        settle();
        type("Valid1");
        press(keys::kReturn);
        SessionEvent refused(Kind::CharacterCreated, code, "");
        refused.createName = "Valid1";
        refused.createSlot = 4;
        push(refused);
        step();
        EXPECT_FALSE(scene->messageBox.visible);
        settle();
        EXPECT_TRUE(scene->messageBox.visible);
        EXPECT_EQ(boxLines(), lines);
        EXPECT_FALSE(scene->slotOccupied(4));
        EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
        press(keys::kReturn);
        settle();
    }
    // The fifth character fills the list: the panels stay still after the answer.
    click(300.0f, 84.0f);
    settle();
    type("Valid1");
    press(keys::kReturn);
    SessionEvent created(Kind::CharacterCreated, 1, "");
    created.createName = "Valid1";
    created.createSlot = 4;
    push(created);
    step();
    sounds();
    settle();
    // With slot 4 filled there is nothing left to create, so the dialog leaves and no create panel
    // follows it; the silence confirms that no slide began.
    EXPECT_EQ(scene->panelPhase, CharacterScene::kPanelsIdle);
    EXPECT_TRUE(sounds().empty());
}

// A new character the server leaves unanswered: after 15 s the box says that the server does not answer and the create
// panel comes back, the connection kept. A late answer still puts a character it made into its slot but holds nothing
// for a later dialog; a delete prompt open when the wait runs out stays until it is closed.
TEST_F(CharacterSceneTest, aNewCharacterTheServerNeverAnswersIsSaidAndTheCreatePanelComesBack)
{
    testserver::TestServer game(testserver::Role::GameServer);
    kit.session.connectToGameServer({"127.0.0.1", game.port()});
    withList({character(0, "A")});
    // Opens the dialog, sends a name and stops right after the request, so that ticks() can count
    // the wait from its start. A failed ASSERT ends the lambda only, not the test around it.
    const auto create = [&](const std::string& name)
    {
        click(300.0f, 84.0f);
        settle();
        type(name);
        press(keys::kReturn);
        ASSERT_EQ(scene->panelPhase, CharacterScene::kDialogOut);
        ASSERT_EQ(requests().size(), 1u);
    };
    create("Valid1");
    // One tick short of the limit. The single tick after it has to bring the box, the panel and
    // the move sound together.
    ticks(CharacterScene::kCreateAnswerTicks - 1);
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kDialogOut) << "still waiting out of view";
    sounds();
    ticks(1);
    ASSERT_TRUE(scene->messageBox.visible);
    EXPECT_EQ(boxLines(), std::vector<std::string>{std::string(kSilentServerText)});
    EXPECT_EQ(scene->messagePurpose, CharacterScene::kPlainMessage);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
    EXPECT_EQ(sounds(), std::vector<std::string>{kMove});
    // Unlike the wait for the list or for another server, this one keeps the connection: the
    // player can go on with the characters already there, so the box is a plain message without a
    // way back.
    EXPECT_TRUE(kit.session.hasGameServer());
    press(keys::kReturn);
    EXPECT_FALSE(scene->backToLogin);
    settle();
    EXPECT_NEAR(scene->panelY, 4.0f, 0.01f);

    // A late refusal shows nothing, now or after a later dialog's Cancel; a late success takes its slot.
    SessionEvent refused(Kind::CharacterCreated, 2, "");
    refused.createName = "Valid1";
    refused.createSlot = 1;
    push(refused);
    step();
    click(300.0f, 84.0f);
    settle();
    // Cancel closes the dialog by the same slide that releases a refusal held for it. A late
    // refusal kept by mistake would show up after this settle.
    click(240.0f, scene->panelY + 349.0f + 5.0f); // Cancel
    settle();
    EXPECT_FALSE(scene->messageBox.visible);
    EXPECT_EQ(scene->panelPhase, CharacterScene::kCreateIn);
    SessionEvent created(Kind::CharacterCreated, 1, "");
    created.createName = "Valid1";
    created.createSlot = 1;
    push(created);
    step();
    settle();
    EXPECT_TRUE(scene->slotOccupied(1));
    EXPECT_FALSE(scene->messageBox.visible);

    // The wait runs out under an open delete prompt: the prompt and its code stay; the word follows its Cancel.
    selectSlot(0);
    create("Valid2");
    // The delete button can be used while the creation waits, because the dialog is out of view
    // and the selected character's buttons are still in.
    click(150.0f, 155.0f); // delete
    ASSERT_TRUE(scene->messageBox.prompt);
    type("123");
    ticks(CharacterScene::kCreateAnswerTicks + 5);
    EXPECT_TRUE(scene->messageBox.prompt);
    EXPECT_EQ(scene->messageBox.field.text, "123");
    EXPECT_EQ(scene->messagePurpose, CharacterScene::kDeleteConfirmation);
    press(keys::kEscape);
    // The word is put off and not lost: with the prompt closed, a single tick is enough to show
    // it. Had it replaced the prompt, the half-typed code and the purpose of the OK would have
    // changed under the player's hands.
    ticks(1);
    EXPECT_TRUE(scene->messageBox.visible);
    EXPECT_EQ(boxLines(), std::vector<std::string>{std::string(kSilentServerText)});
    EXPECT_TRUE(requests().empty());
    press(keys::kReturn);
    settle();

    // The creation's wait runs out while "another server" waits: the way back speaks for itself, when its own wait
    // runs out, and the creation says nothing meanwhile.
    create("Valid3");
    // Ticks between the request for the character and the one for another server. The two waits
    // then end at different times, and the checks can tell which of them speaks.
    constexpr int kAskedAfter = 200;
    ticks(kAskedAfter);
    press(keys::kEscape);
    click(300.0f, 95.0f); // 382: another server
    ASSERT_EQ(requests().size(), 1u);
    // Together with the 200 ticks already run this is 5 past the end of the creation's wait, while
    // the way back's still has time left.
    ticks(CharacterScene::kCreateAnswerTicks - kAskedAfter + 5);
    EXPECT_FALSE(scene->messageBox.visible) << "the creation's time-out is not said";
    // Since the way back was asked for, this brings the count to kWayBackAnswerTicks - 5: the 200
    // and the length of the creation's wait cancel out, and 5 - 10 remains. The ten ticks that
    // follow reach 5 past the end.
    ticks(kAskedAfter + WorldScene::kWayBackAnswerTicks - CharacterScene::kCreateAnswerTicks - 10);
    EXPECT_FALSE(scene->messageBox.visible);
    ticks(10);
    ASSERT_TRUE(scene->messageBox.visible);
    EXPECT_EQ(boxLines(), std::vector<std::string>{std::string(kSilentServerText)});
    EXPECT_EQ(scene->messagePurpose, CharacterScene::kConnectionLost);
}

// >>drawing

TEST_F(CharacterSceneTest, labelsAreColouredByTheControlCodeWithClassAndLevelBelow)
{
    // Each character has one control code of its own, so each colour can be traced to one value.
    // Slot 1 also has class code 9, whose label text is 25 and not the 21 of class 1.
    withList({character(0, "Plain", 12, 0, 0x00), character(1, "Gm", 3, 9, 0x01), character(2, "Twelve", 4, 1, 0x10),
              character(3, "Twenty", 5, 2, 0x20), character(4, "Eight", 6, 3, 0x08)});
    draw();
    struct Case
    {
        const char* name;
        std::uint32_t colour;
        const char* second;
    };
    const Case cases[] = {
        {"Plain", 0xffffc8b4u, "Text 20 12"}, {"Gm", 0xff00dcffu, "Text 25 3"},    {"Twelve", 0xffe6e600u, "Text 21 4"},
        {"Twenty", 0xff5050ffu, "Text 22 5"}, {"Eight", 0xffff8c46u, "Text 23 6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UiCall* name = textCall(c.name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->face, UiCall::Face::Bold);
        EXPECT_EQ(name->colour, c.colour);
        EXPECT_EQ(name->background, 0x80000000u);
        const UiCall* second = textCall(c.second);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->colour, 0xffffffffu);
        // The two lines have different widths, so their left edges differ; it is their middles
        // that must agree, to within half a pixel for rounding.
        EXPECT_NEAR(name->rect.x + name->rect.width / 2.0f, second->rect.x + second->rect.width / 2.0f, 0.5f);
        EXPECT_LT(name->rect.y, second->rect.y);
    }
    // Bit 0x10 somewhere: the two blocked-account lines.
    for (const auto& [text, y] : {std::pair{"Text 436", 330.0f}, std::pair{"Text 437", 348.0f}})
    {
        const UiCall* line = textCall(text);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->rect.y, y);
        EXPECT_NEAR(line->rect.x + line->rect.width / 2.0f, 320.0f, 0.5f);
        EXPECT_EQ(line->colour, 0xff000000u);
        EXPECT_EQ(line->background, 0x80ffff00u);
    }
    // No labels while the dialog is open.
    scene->createSlot = 0;
    // Setting createSlot is enough to count as an open dialog for the labels; no slide is needed
    // for this check.
    draw();
    EXPECT_EQ(textCall("Plain"), nullptr);
}

TEST_F(CharacterSceneTest, theFrameArtIsMirroredAndTheRingsCircleTheSelectedCharacter)
{
    // Draws before a list has come: the frame is there already, but no rings and no labels.
    draw();
    EXPECT_EQ(kit.effects.quadCount(), 0) << "nothing of the list before it comes";
    EXPECT_EQ(textCall("Plain"), nullptr);
    struct Piece
    {
        std::size_t texture;
        UiRect place;
        UiRect mirror;
    };
    // The mirror image stands at 640 - x - width: 640 - 320 - 256 = 64 for the first piece, and
    // 640 - 576 - 64 = 0 for the second. Its source starts at the right edge and has a negative
    // width, which turns the picture round without a second texture.
    const Piece pieces[] = {
        {0, {320, 0, 256, 86}, {64, 0, 256, 86}},
        {1, {576, 0, 64, 256}, {0, 0, 64, 256}},
        {2, {576, 256, 64, 224}, {0, 256, 64, 224}},
        {3, {320, 448, 256, 32}, {64, 448, 256, 32}},
    };
    for (const Piece& p : pieces)
    {
        SCOPED_TRACE(p.texture);
        const auto calls = imagesOf(scene->interfaceTextures[p.texture]);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].rect, p.place);
        EXPECT_EQ(calls[0].source, (UiRect{0, 0, p.place.width, p.place.height}));
        EXPECT_EQ(calls[1].rect, p.mirror);
        EXPECT_EQ(calls[1].source, (UiRect{p.place.width, 0, -p.place.width, p.place.height}));
        EXPECT_EQ(calls[1].blend, 1);
    }

    withList({character(0, "Plain"), character(3, "Ringed")});
    draw();
    // Counted with the same characters and no selection, so the difference below belongs to the
    // rings alone.
    const int before = kit.effects.quadCount();
    scene->selectedSlot = 3;
    draw();
    EXPECT_EQ(kit.effects.quadCount() - before, 24) << "two rings of twelve quads";
    const std::vector<SpriteVertex>& vertices = kit.effects.vertices();
    const Vec3 centre = scene->slots[3]->body->position;
    int inner = 0;
    for (const SpriteVertex& v : vertices)
    {
        const float r = std::hypot(v.x - centre.x, v.y - centre.y);
        // Counts the white corners 35 from the character's middle at its own height. Both rings
        // start at that radius and each of their 24 quads has two corners on it, which makes 48.
        if (std::abs(r - 35.0f) < 0.01f && v.z == centre.z && v.colour == 0xffffffffu)
        {
            ++inner;
        }
    }
    EXPECT_EQ(inner, 48);
}

TEST_F(CharacterSceneTest, theDialogAndItsPreviewDrawInFrontOnlyWhileTheDialogIsOnScreen)
{
    withList({character(0, "A")});
    click(300.0f, 84.0f);
    settle();
    draw();
    ASSERT_TRUE(scene->previewActive);
    const auto upper = imagesOf(scene->newCharacterBox.upperPanel);
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_NEAR(upper[0].rect.y, 11.0f, 0.01f);
    EXPECT_TRUE(imagesOf(scene->interfaceTextures[4]).empty()) << "no panels while creating";

    const RenderView& preview = scene->previewView;
    EXPECT_EQ(preview.viewportX, 285);
    EXPECT_EQ(preview.viewportWidth, 74);
    EXPECT_EQ(preview.viewportY, static_cast<int>(scene->panelY + 90.0f));
    // The usual depth terms for near 20 and far 2800, multiplied by 0.001. The preview's depths
    // thus run from 0 to 0.001 and not to 1, which puts it in front of nearly all the scene's
    // depths without clearing them. The tested rows must be scaled alike, or the squeeze would
    // change with distance.
    EXPECT_FLOAT_EQ(preview.projection.at(2, 2), 0.001f * 2800.0f / (20.0f - 2800.0f));
    EXPECT_FLOAT_EQ(preview.projection.at(2, 3), 0.001f * 20.0f * 2800.0f / (20.0f - 2800.0f));
    const auto& ranges = kit.renderer.layerRanges();
    EXPECT_TRUE(
        std::any_of(ranges.begin(), ranges.end(), [](const auto& r) { return r.layer == 1 && r.end > r.first; }));

    // Off screen above: neither the dialog nor the preview.
    scene->panelY = scene->panelPrevY = -5.0f;
    // At -5 the dialog counts as out of view although createSlot is still set, so it is the height
    // that decides about drawing it.
    draw();
    EXPECT_FALSE(scene->previewActive);
    EXPECT_TRUE(imagesOf(scene->newCharacterBox.upperPanel).empty());
}

// Every wait of the way in is said on screen once it has run 0.6 s: "Please wait." where the login says it, until the
// answer comes; nothing while the game counts down to its end.
TEST_F(CharacterSceneTest, aWaitForTheServerIsSaidOnScreenUntilItsAnswer)
{
    testserver::TestServer game(testserver::Role::GameServer);
    kit.session.connectToGameServer({"127.0.0.1", game.port()});
    // Draws a new frame for each question, since the word depends on the state at that moment, and
    // checks its place and background whenever it is there.
    const auto said = [&]
    {
        draw();
        const UiCall* word = textCall("Text 471");
        if (word != nullptr)
        {
            EXPECT_FLOAT_EQ(word->rect.y, 208.0f);
            EXPECT_EQ(word->background, 0x80000000u);
        }
        return word != nullptr;
    };
    const auto answerAnotherServer = [&]
    {
        SessionEvent answer(Kind::ServerNotice, 0, "");
        answer.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
        answer.serverNotice.byteA = 2;
        push(answer);
        step();
    };
    const auto answerCreation = [&]
    {
        SessionEvent created(Kind::CharacterCreated, 1, "");
        created.createName = "Valid1";
        created.createSlot = 1;
        push(created);
        step();
    };
    const auto askAnotherServer = [&]
    {
        press(keys::kEscape);
        click(300.0f, 95.0f);
    };
    const auto askCreation = [&]
    {
        click(300.0f, 84.0f);
        settle();
        type("Valid1");
        press(keys::kReturn);
    };
    // Each wait is given by what starts it and what ends it. The list's has nothing to start it,
    // because it begins with the scene itself.
    const struct
    {
        const char* what;
        std::function<void()> ask;
        std::function<void()> answer;
    } waits[] = {
        {"the character list", [] {}, [&] { withList({character(0, "A")}); }},
        {"another server", askAnotherServer, answerAnotherServer},
        {"a new character", askCreation, answerCreation},
    };
    for (const auto& wait : waits)
    {
        SCOPED_TRACE(wait.what);
        build();
        // Compares addresses to recognise the first row. That round must go without a list, whose
        // arrival would end the wait it is about.
        if (&wait != &waits[0])
        {
            withList({character(0, "A")});
        }
        wait.ask();
        ticks(kWaitWordAfterTicks - 1);
        EXPECT_FALSE(said()) << "an answer at once flashes nothing";
        ticks(1);
        EXPECT_TRUE(said());
        // Another 4 s, still short of the 15 s after which the word would give way to the box.
        ticks(100);
        EXPECT_TRUE(said());
        wait.answer();
        EXPECT_FALSE(said());
        requests();
    }

    // A quit under way: the wait is not said.
    build();
    ticks(kWaitWordAfterTicks);
    ASSERT_TRUE(said());
    press(keys::kEscape);
    click(300.0f, 65.0f); // 381: quit
    EXPECT_FALSE(said());
}

// What stands over the scene (the menu, the options window, a box) takes its input and hides what lies under it: no
// character lights up under the mouse, nor the create button, and a click between the menu's buttons creates nothing.
// The same while "another server" or the quit waits, when the characters and the panels take no click either.
TEST_F(CharacterSceneTest, whatStandsOverTheSceneTakesItsInputAndLightsNothingUnderIt)
{
    withList({character(0, "Alpha")});
    const auto [bodyX, bodyY] = bodyPoint(0);
    // Read below as the button's lit picture: it has to be drawn with the mouse on it and nothing
    // over the panel, and to be absent in the other five cases.
    const Texture* createButton = scene->interfaceTextures[5];
    enum class Over
    {
        Nothing,
        Menu,
        Options,
        Box,
        AnotherServerWaits,
        QuitWaits,
    };
    for (const Over over :
         {Over::Nothing, Over::Menu, Over::Options, Over::Box, Over::AnotherServerWaits, Over::QuitWaits})
    {
        SCOPED_TRACE(static_cast<int>(over));
        // Each round sets all five states, so none is carried over from the round before. They are
        // set directly, without the clicks and sounds of the usual way there.
        scene->menu.visible = over == Over::Menu;
        scene->optionsWindow.visible = over == Over::Options;
        scene->messageBox.visible = over == Over::Box;
        scene->logoutWait = over == Over::AnotherServerWaits ? WorldScene::kWayBackAnswerTicks : 0;
        scene->exitCountdown = over == Over::QuitWaits ? CharacterScene::kExitTicks : 0;
        // The two waits do not count as something lying over the scene, yet they keep the
        // characters and the button dark all the same, as the checks below show.
        EXPECT_EQ(scene->overlayOpen(), over == Over::Menu || over == Over::Options || over == Over::Box);
        step(bodyX, bodyY);
        EXPECT_EQ(scene->hoveredSlot, over == Over::Nothing ? 0 : -1);
        draw(bodyX, bodyY);
        // The canvas is read after this second draw, so the button's picture is judged with the
        // mouse on the button.
        draw(320.0f, 86.0f); // the create button, between the menu's first two buttons
        EXPECT_EQ(imagesOf(createButton).empty(), over != Over::Nothing);
    }
    scene->logoutWait = 0;
    scene->exitCountdown = 0;
    scene->messageBox.visible = false;
    scene->optionsWindow.visible = false;
    scene->menu.visible = true;
    // At y = 86 the click falls between the buttons the other tests reach at 65 and 95. It must be
    // swallowed by the menu, which stays open, and not fall through to the create button beneath.
    click(320.0f, 86.0f);
    EXPECT_EQ(scene->createSlot, -1);
    EXPECT_TRUE(scene->menu.visible);
    scene->menu.visible = false;
    click(320.0f, 86.0f);
    EXPECT_EQ(scene->createSlot, 1) << "the same click with nothing over the panel";
}

} // namespace
} // namespace zq::test
