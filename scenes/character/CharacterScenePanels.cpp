// The character scene's panels (create, delete, enter) and their shared slide, the selection and creation
// input, the delete prompt, and the server's answers to creation and deletion.
#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "platform/SecureWipe.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowTexts.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

namespace
{

// Runs the panels as a small state machine: panelPhase says what is sliding, nextPanelPhase what
// may follow once it has slid out, and panelStep moves panelY or panelX to match. The input
// handlers choose phases and send requests to the server; answers come in through creationResult
// and deletionResult, and those that need a message wait until a slide in progress is over. The
// create panel and the creation dialog share panelY, the delete and enter panels share panelX.
// drawPanels shows positions between the last two steps.
constexpr float kSlideIn = 0.6666666f;
constexpr float kSlideOut = 0.5f;
constexpr std::uint32_t kRed = 0xff0000ff;
// This bit and the two below are the controlCode bits that nameColour tests first, so a refused
// character also shows by its colour.
constexpr std::uint8_t kEntryRefusedBit = 0x01;
constexpr std::uint8_t kDeleteRefusedBits = 0x12;

// The appearance of a character the server has just created: nothing worn.
constexpr AppearanceBytes kNewCharacterLook{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};

// Indices into interfaceTextures, between the frame pieces and the cursors that the drawing code
// indexes.
enum PanelTexture : std::size_t
{
    kCreatePanel = 4,
    kCreateButton = 5,
    kDeletePanel = 6,
    kDeleteButton = 7,
    kEnterPanel = 8,
    kEnterButton = 9,
};

// Multiplies the distance left by k for each 0.04 s, whatever the step length, as two half steps
// multiply to the same factor. From -258 towards 4 with kSlideIn, 0.04 s cuts the distance from
// 262 to about 174.7, giving about -170.7. The target is only approached, so callers test a
// threshold short of it.
float slide(float value, float target, float k, float dt)
{
    return std::pow(k, dt * 25.0f) * (value - target) + target;
}

using scenes::grey;

} // namespace

// A negative classLimit falls back to 2, and larger limits are cut to 3: 5 gives 3, 1 stays 1.
int CharacterScene::maxClass() const
{
    return classLimit < 0 ? 2 : std::min(classLimit, 3);
}

// The message box is shared with the delete prompt, so the purpose is set along with the text; a
// leftover kDeleteConfirmation would give the next answer the wrong meaning.
void CharacterScene::showMessage(std::vector<std::string> lines, int purpose, std::uint32_t colour)
{
    messageBox.show(std::move(lines), colour, true);
    messagePurpose = purpose;
}

// >>panel step

void CharacterScene::panelStep(float dt)
{
    // Kept before the move because drawing interpolates from these to the new values.
    panelPrevX = panelX;
    panelPrevY = panelY;
    switch (panelPhase)
    {
    case kCreateIn:
        panelY = slide(panelY, 4.0f, kSlideIn, dt);
        break;
    case kCreateOut:
        panelY = slide(panelY, -258.0f, kSlideOut, dt);
        // 3 units short of the target. From 4, steps of 0.04 s halve the distance of 262 until it
        // is about 2 after seven of them, so the change comes after roughly 0.28 s.
        if (panelY < -255.0f)
        {
            panelPhase = nextPanelPhase;
            services.audio.play(kMoveSound);
        }
        break;
    case kButtonsIn:
        panelX = slide(panelX, -2.0f, kSlideIn, dt);
        break;
    case kButtonsOut:
        panelX = slide(panelX, -202.0f, kSlideOut, dt);
        if (panelX < -199.0f)
        {
            panelPhase = nextPanelPhase;
            services.audio.play(kMoveSound);
            // A refusal that came in while the buttons were moving was held back by deletionResult
            // and is shown now.
            showPendingDeleteResult();
        }
        break;
    case kLeaving:
        panelX = slide(panelX, -202.0f, kSlideOut, dt);
        // The world is entered only when the buttons are out, so the slide started by
        // enterSelected plays to its end first.
        if (panelX <= -200.0f)
        {
            enterWorld = true;
        }
        break;
    case kDialogIn:
        panelY = slide(panelY, 11.0f, kSlideIn, dt);
        break;
    case kDialogOut:
        panelY = slide(panelY, -402.0f, kSlideOut, dt);
        if (panelY >= -399.0f)
        {
            break;
        }
        // An answer is taken up only once the dialog is out. Until then, or with nextPanelPhase
        // still kDialogOut after a request, the phase stays here and waits.
        if (createResult.pending)
        {
            createResult.pending = false;
            createPanelBack();
            const GameData& data = services.gameData;
            // Code 1 brings no message, since creationResult has already placed the character; 2
            // has a text of its own and the other codes share one.
            if (createResult.code == 2)
            {
                showMessage({data.text(396)}, kPlainMessage, kWhite);
            }
            else if (createResult.code != 1)
            {
                showMessage({data.text(394), data.text(395)}, kPlainMessage, kWhite);
            }
        }
        else if (nextPanelPhase == kCreateIn)
        {
            panelPhase = kCreateIn;
        }
        break;
    default:
        break;
    }
}

// >>selection

void CharacterScene::handleSelectionInput(const Input& input, UiMouse& mouse)
{
    const float y = panelY;
    const float x = panelX;
    const GameData& data = services.gameData;

    // 1. Create.
    if (anySlotFree() && mouse.clicked && mouse.within(286.0f, y + 75.0f, 70.0f, 25.0f))
    {
        mouse.clicked = false;
        // Any value but -1 marks creation as under way: drawPanels stops drawing, the labels go,
        // and the platform darkens.
        createSlot = lowestFreeSlot();
        services.audio.play(kClickSound);
        panelPhase = kCreateOut;
        nextPanelPhase = kDialogIn;
        services.audio.play(kMoveSound);
        newCharacterBox.name.setText({});
        return;
    }

    // 2. Delete.
    if (slotOccupied(selectedSlot) && mouse.clicked && mouse.within(x + 128.0f, 148.0f, 70.0f, 19.0f))
    {
        mouse.clicked = false;
        const CharacterListEntry& entry = slots[static_cast<std::size_t>(selectedSlot)]->entry;
        if (entry.level >= deleteLevelLimit)
        {
            showMessage({data.text(399), data.text(400)}, kPlainMessage, kRed);
        }
        else if ((entry.controlCode & kDeleteRefusedBits) != 0)
        {
            showMessage({data.text(417)}, kPlainMessage, kWhite);
        }
        else
        {
            // Nothing is sent yet. The prompt asks for the code, and confirmDeletion acts on the
            // answer.
            messageBox.showPrompt({data.formatText(397, codePageToUtf8(entry.name)), data.text(398)}, kDeleteCodeChars,
                                  kRed);
            messagePurpose = kDeleteConfirmation;
        }
        services.audio.play(kClickSound);
        return;
    }

    // 3. A click on a character selects it; a double click enters with it.
    if (mouse.clicked && hoveredSlot >= 0)
    {
        mouse.clicked = false;
        selectedSlot = hoveredSlot;
        if (mouse.doubleClicked)
        {
            enterSelected();
            return;
        }
        services.audio.play(kClickSound);
        // From kCreateIn or kButtonsIn just the click sounds here; the move sound follows when
        // kButtonsOut ends.
        if (panelPhase != kCreateIn && panelPhase != kButtonsIn)
        {
            services.audio.play(kMoveSound);
        }
        // The buttons slide out and come back in for the new choice. If they are already out, the
        // next panelStep passes straight on to kButtonsIn.
        panelPhase = kButtonsOut;
        nextPanelPhase = kButtonsIn;
        return;
    }

    // 4. Enter or the enter button, with a character chosen.
    if (selectedSlot < 0)
    {
        return;
    }
    if (input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter])
    {
        services.audio.play(kClickSound);
        enterSelected();
    }
    else if (mouse.clicked && mouse.within(441.0f - x, 148.0f, 70.0f, 19.0f))
    {
        mouse.clicked = false;
        services.audio.play(kClickSound);
        enterSelected();
    }
}

// Starts the slide that leads into the world, or explains the refusal. enterWorld is not set here
// but by panelStep when the slide is done.
void CharacterScene::enterSelected()
{
    if (!slotOccupied(selectedSlot))
    {
        return;
    }
    if ((slots[static_cast<std::size_t>(selectedSlot)]->entry.controlCode & kEntryRefusedBit) != 0)
    {
        showMessage({services.gameData.text(434)}, kPlainMessage, kWhite);
        return;
    }
    panelPhase = kLeaving;
    services.audio.play(kMoveSound);
}

// >>creation

void CharacterScene::handleCreateInput(const Input& input, UiMouse& mouse)
{
    const int limit = maxClass();
    // A limit that arrived after the dialog's class was chosen must not let a class past it through.
    newCharacterBox.selectedClass = std::clamp(newCharacterBox.selectedClass, 0, limit);
    const int result = newCharacterBox.handleInput(mouse, input, panelY, limit, services.audio);
    // Compared after handleInput, which may change the class, so the preview's animation restarts
    // on the same step.
    if (newCharacterBox.selectedClass != previewClass)
    {
        previewClass = newCharacterBox.selectedClass;
        previewAnimation.reset(0);
    }
    if (result == NewCharacterBox::kNothing)
    {
        return;
    }
    createSlot = -1;
    // The defaults for cancelling and for a rejected name; an accepted name overrides
    // nextPanelPhase below.
    panelPhase = kDialogOut;
    nextPanelPhase = kCreateIn;
    services.audio.play(kMoveSound);
    if (result != NewCharacterBox::kOk)
    {
        return;
    }

    const GameData& data = services.gameData;
    // Converted first, so the rules judge the same bytes that are sent to the server.
    const std::string name = utf8ToCodePage(newCharacterBox.name.text);
    NameRules rules;
    rules.nameWords = data.filterNames;
    rules.generalWords = data.filterWords;
    rules.firstTextWord = data.text(kTextNameWord1);
    rules.secondTextWord = data.text(kTextNameWord2);
    rules.anyCharactersInNames = data.clientInfo.anyCharactersInNames;
    switch (checkCharacterName(name, rules))
    {
    case kNameAccepted:
        // Naming its own phase parks the dialog off screen until an answer is pending. An older
        // result is dropped first, or it would be taken for the answer to this request.
        nextPanelPhase = kDialogOut;
        createResult.pending = false;
        createWait = kCreateAnswerTicks;
        services.session.createCharacter(name, newCharacterBox.selectedClass);
        break;
    case kNameTooShort:
        showMessage({data.text(kTextNameTooShort)}, kPlainMessage, kWhite);
        break;
    case kNameForbidden:
        showMessage({data.text(kTextNameForbidden), data.text(kTextNameChooseAnother)}, kPlainMessage, kWhite);
        break;
    default:
        showMessage({data.text(kTextNameLettersAndDigits)}, kPlainMessage, kWhite);
        break;
    }
}

// Places a created character at once, but holds the code for panelStep, which reports it when the
// dialog has slid out.
void CharacterScene::creationResult(const SessionEvent& event)
{
    const int code = event.code;
    if (code == 1)
    {
        CharacterListEntry entry;
        entry.slot = event.createSlot;
        entry.name = event.createName;
        entry.level = 1;
        entry.controlCode = 0;
        // The slot and name come from the server's answer, the class from the dialog's selection.
        // It is at most 3, so it fits the low three bits that prepareLabels reads.
        entry.classCode = static_cast<std::uint8_t>(newCharacterBox.selectedClass);
        entry.appearance = kNewCharacterLook;
        placeCharacter(entry.slot, entry, 0.0f);
    }
    // An answer after its wait ran out finds the player told and the panel back: a character it made still takes
    // its slot, but nothing is held for a dialog that waits no more.
    if (std::exchange(createWait, 0) > 0)
    {
        createResult = {code, true};
    }
}

// With all slots taken the panel is not brought back: the idle phase leaves panelY where the last
// slide left it.
void CharacterScene::createPanelBack()
{
    if (anySlotFree())
    {
        panelPhase = kCreateIn;
        services.audio.play(kMoveSound);
    }
    else
    {
        panelPhase = kPanelsIdle;
    }
}

// >>deletion

void CharacterScene::confirmDeletion(int result)
{
    // The typed code confirms the account's owner: it is sent once and then wiped, never kept.
    std::string code = utf8ToCodePage(messageBox.field.text);
    wipeDeleteCode();
    if (result == MessageBox::kOk)
    {
        if (!slotOccupied(selectedSlot))
        {
            platform::secureWipe(code);
            return;
        }
        // The slot is remembered here because the selection is cleared at once, while
        // deletionResult needs it when the answer comes. The slot itself stays filled until then.
        deleteSlot = selectedSlot;
        selectedSlot = -1;
        const CharacterListEntry& entry = slots[static_cast<std::size_t>(deleteSlot)]->entry;
        services.session.deleteCharacter(entry.name, code);
    }
    platform::secureWipe(code);
    panelPhase = kButtonsOut;
    nextPanelPhase = kCreateIn;
    services.audio.play(kMoveSound);
}

void CharacterScene::wipeDeleteCode()
{
    platform::secureWipe(messageBox.field.text);
    // The length is kept apart from the text and must be reset with it, or the field would still
    // count the wiped characters.
    messageBox.field.length = 0;
}

// Empties the slot on code 1 and keeps any other code as a pending result. During kButtonsOut the
// message waits for panelStep; in other phases it is shown immediately.
void CharacterScene::deletionResult(int code)
{
    if (code == 1)
    {
        if (slotOccupied(deleteSlot))
        {
            slots[static_cast<std::size_t>(deleteSlot)].reset();
        }
    }
    else
    {
        deleteResult = {code, true};
    }
    deleteSlot = -1;
    if (panelPhase != kButtonsOut)
    {
        showPendingDeleteResult();
    }
}

void CharacterScene::showPendingDeleteResult()
{
    if (!deleteResult.pending)
    {
        return;
    }
    // Cleared before showing, so one answer gives one message although two places call this.
    deleteResult.pending = false;
    // Code 0 gives text 438, 3 gives 439, and any other code 401.
    const int text = deleteResult.code == 0 ? 438 : deleteResult.code == 3 ? 439 : 401;
    showMessage({services.gameData.text(text)}, kPlainMessage, kWhite);
}

// >>drawing

void CharacterScene::drawPanels(const UiMouse& mouse, float alpha)
{
    if (createSlot != -1)
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    // Between the last two steps: from 0 to -10 with alpha 0.5 this is -5. Highlights follow this
    // drawn place, clicks the step's own.
    const float y = panelPrevY + (panelY - panelPrevY) * alpha;
    const float x = panelPrevX + (panelX - panelPrevX) * alpha;
    const auto picture =
        [&](std::size_t texture, float left, float top, float width, float height, std::uint32_t colour)
    {
        UiRect source{0.0f, 0.0f, width, height};
        canvas.drawImage(interfaceTextures[texture], left, top, width, height, colour, source, 1);
    };

    canvas.clip = true;
    const std::uint32_t createColour = grey(anySlotFree() ? 1.0f : 0.5f);
    picture(kCreatePanel, 221.0f, y, 199.0f, 109.0f, createColour);
    if (mouse.within(286.0f, y + 75.0f, 70.0f, 25.0f))
    {
        picture(kCreateButton, 286.0f, y + 75.0f, 70.0f, 25.0f, createColour);
    }

    const bool selected = slotOccupied(selectedSlot);
    const std::uint32_t buttonsColour = grey(selected ? 1.0f : 0.5f);
    picture(kDeletePanel, x, 116.0f, 205.0f, 88.0f, buttonsColour);
    // Subtracting x makes this panel mirror the delete panel: at x = -2 it stands at 436, at x =
    // -202 at 636, almost off the right edge.
    picture(kEnterPanel, 434.0f - x, 116.0f, 205.0f, 88.0f, buttonsColour);
    if (selected)
    {
        if (mouse.within(x + 128.0f, 148.0f, 70.0f, 19.0f))
        {
            picture(kDeleteButton, x + 128.0f, 148.0f, 70.0f, 19.0f, buttonsColour);
        }
        if (mouse.within(441.0f - x, 148.0f, 70.0f, 19.0f))
        {
            picture(kEnterButton, 441.0f - x, 148.0f, 70.0f, 19.0f, buttonsColour);
        }
    }
    // The flag belongs to the shared canvas, so it is put back for whatever is drawn next.
    canvas.clip = false;
}

} // namespace zq
