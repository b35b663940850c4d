// The world scene's side of the event windows.
#include "windows/EventWindows.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "net/EventMessages.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowSounds.hpp"

#include <vector>

namespace zq
{

namespace
{

// Turns event messages and the player's input into changes of the event windows, and hands back
// what the scene must do itself. onEvent passes each notice to the schedule, the message box or
// the clock. handleMenu sends the entry request, and an Answer90 or Answer9A notice closes the
// menu in onEvent. Texts share one message box, which is told of modalBoxOpen so that a new one
// can wait; handleBox later brings up the waiting one.
constexpr const char* kEventLoop = "Sound/iDuskhold.wav";

EventTableRow rowOf(const NamedScore& score)
{
    return {score.name, static_cast<std::int32_t>(score.score1), static_cast<std::int32_t>(score.score2),
            static_cast<std::int32_t>(score.score3)};
}

void showGameText(EventMessageBox& box, const GameData& gameData, int textId, bool defer)
{
    // A negative id stands for no message, so nothing is looked up or shown.
    if (textId >= 0)
    {
        box.showText(gameData.text(textId), defer);
    }
}

} // namespace

int eventMessageTextId(int a, int b)
{
    if (a == 1)
    {
        return 643 + (b != 0 ? 1 : 0);
    }
    if (a == 2)
    {
        return 850 + (b != 0 ? 1 : 0);
    }
    return -1;
}

EventWindows::EventWindows(TextureCache& textures) : dialog(textures), menu(textures) {}

EventNoticeOutcome EventWindows::onEvent(const EventNotice& notice, const GameData& gameData, double timeSeconds,
                                         bool modalBoxOpen, ServerSession& session, Audio& audio)
{
    EventNoticeOutcome outcome;
    EventMessageBox& box = dialog.box;
    switch (notice.kind)
    {
    case EventNoticeKind::Schedule:
    case EventNoticeKind::ScheduleLong:
        schedule.update(notice);
        break;
    case EventNoticeKind::Answer90:
    case EventNoticeKind::Answer9A:
        // Menu and NPC dialog are closed and the inventory flagged whatever the answer's value is;
        // the value just picks the text, and a negative id shows none.
        menu.mode = 0;
        outcome.closeInventory = true;
        outcome.clearArcherText = true;
        session.closeNpcDialog();
        audio.play(kClickSound);
        audio.play(kWindowSound);
        showGameText(box, gameData,
                     notice.kind == EventNoticeKind::Answer90 ? eventEntryTextA(notice.value)
                                                              : eventEntryTextB(notice.value),
                     modalBoxOpen);
        break;
    case EventNoticeKind::Answer91:
    {
        const int textId = eventMessageTextId(notice.value, notice.value2);
        if (textId >= 0)
        {
            // value2 serves twice: whether it is zero picks the text, and the number itself is
            // formatted into it. A notice {2, 5} shows text 851 with 5.
            box.showText(formatNumbers(gameData.text(textId), {notice.value2}), modalBoxOpen);
        }
        break;
    }
    case EventNoticeKind::Answer92:
        clock.start(static_cast<std::uint32_t>(notice.value), timeSeconds);
        break;
    case EventNoticeKind::Ranking:
    {
        std::vector<EventTableRow> rows;
        rows.reserve(notice.scores.size());
        for (const NamedScore& score : notice.scores)
        {
            rows.push_back(rowOf(score));
        }
        box.showTable(notice.value, rows, modalBoxOpen);
        break;
    }
    case EventNoticeKind::OwnScore:
        // Without a score there is no row to show, and front() on an empty list is undefined.
        if (!notice.scores.empty())
        {
            box.showEntry(notice.value, rowOf(notice.scores.front()), modalBoxOpen);
        }
        break;
    case EventNoticeKind::State:
        switch (notice.state)
        {
        case 0:
        case 1:
        case 4:
            // The clock's state is one above the notice's (0 to 1, 1 to 2, 4 to 5), which keeps
            // clock state 0 for the reset in case 2.
            clock.state = notice.state == 0 ? 1 : notice.state + 1;
            clock.secondsLeft = notice.stateValues.value1;
            clock.countA = notice.stateValues.value2;
            clock.countB = notice.stateValues.value3;
            outcome.markCharacter = true;
            if (notice.state == 0)
            {
                outcome.eventStarted = true;
                // State 2 stops this loop by the same path, so both calls must use kEventLoop.
                audio.playLoop(kEventLoop);
            }
            break;
        case 2:
            clock.state = 0;
            clock.secondsLeft = -1;
            clock.countA = -1;
            clock.countB = -1;
            audio.stopLoop(kEventLoop);
            break;
        case 3:
            outcome.startGateEffect = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return outcome;
}

bool EventWindows::handleBox(UiMouse& mouse, bool enterPressed, bool escapePressed, bool modalBoxOpen, Audio& audio,
                             EventMessageBoxResult& result)
{
    EventMessageBox& box = dialog.box;
    // This comes before the mode test, so that a box which has just come up takes this step's
    // input already.
    box.popQueued(modalBoxOpen);
    // Cleared before the early return, so that the caller does not read a choice left from an
    // earlier step.
    result = {};
    if (box.mode == EventMessageBox::kClosed)
    {
        return false;
    }
    result = box.handleMouse(mouse.x, mouse.y, mouse.clicked, enterPressed);
    if (result.closed)
    {
        audio.play(kClickSound);
    }
    if (escapePressed)
    {
        audio.play(kClickSound);
    }
    // The click stays pending: the caller gives the event timer its turn, then consumes it (the box is modal).
    return true;
}

void EventWindows::openMenu(int kind, Audio& audio)
{
    menu.mode = kind == 1 ? 1 : 2;
    audio.play(kClickSound);
    audio.play(kWindowSound);
}

EventMenuOutcome EventWindows::handleMenu(UiMouse& mouse, const EventMenuContext& context, const GameData& gameData,
                                          bool modalBoxOpen, ServerSession& session, Audio& audio)
{
    EventMenuOutcome outcome;
    // Taken before handleMouse runs, so that case 3 goes by the menu the choice was made in even
    // if the mode changes meanwhile.
    const int kind = menu.mode;
    outcome.action = menu.handleMouse(mouse, schedule, context, outcome.consumed);
    const EventMenuAction& action = outcome.action;
    switch (action.kind)
    {
    case 1:
        menu.mode = 0;
        outcome.closeInventory = true;
        session.closeNpcDialog();
        audio.play(kClickSound);
        audio.play(kWindowSound);
        showGameText(dialog.box, gameData, action.textId, modalBoxOpen);
        break;
    case 2:
        // Unlike case 1, this shows the text without closing the menu or the NPC dialog here.
        showGameText(dialog.box, gameData, action.textId, modalBoxOpen);
        break;
    case 3:
        // The ticket's slot first, then the level byte of the bracket.
        if (kind == 1)
        {
            session.requestEventEntry90(static_cast<std::uint8_t>(action.slot & 0xFF),
                                        eventTicketLevelAlt(action.bracket));
        }
        else
        {
            session.requestEventEntry9A(static_cast<std::uint8_t>(action.slot & 0xFF),
                                        eventTicketLevel(action.bracket));
        }
        break;
    default:
        break;
    }
    return outcome;
}

} // namespace zq
