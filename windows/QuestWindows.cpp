// The world scene's side of the quest windows.
#include "windows/QuestWindows.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
#include "net/NpcRequests.hpp"
#include "net/QuestStage.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiMouse.hpp"

#include <utility>

namespace zq
{

// Only a pointer to `data` is kept here, so the game data must outlive this object.
QuestWindows::QuestWindows(TextureCache& textures, const GameData& data)
    : gameData(&data), list(textures, data), dialog(textures, data)
{
}

void QuestWindows::toggleList(Audio& audio, const std::function<bool()>& closeOtherSideWindows)
{
    if (dialog.open)
    {
        return;
    }
    if (list.open)
    {
        list.setOpen(false);
        audio.play("Sound/iButtonClick.wav", 1.0f);
        audio.play("Sound/iCreateWindow.wav", 1.0f);
        return;
    }
    // The list is already open while the callback runs, and a refusal closes it again. An empty
    // callback counts as consent.
    list.setOpen(true);
    if (closeOtherSideWindows && !closeOtherSideWindows())
    {
        list.setOpen(false);
    }
}

void QuestWindows::onQuestState(QuestLog& log, std::uint8_t quest, std::uint8_t stateByte, const QuestHero& hero)
{
    // The state is stored before the dialog is opened, so that the dialog starts from the quest
    // and state just reported.
    log.setQuestState(quest, stateByte);
    list.setOpen(false);
    dialog.open = true;
    log.openDialog(hero, gameData->text(QuestDialogWindow::kDefaultAnswerText));
}

void QuestWindows::onProgressList(QuestProgress& progress, std::vector<QuestProgressEntry> entries, QuestLog& log,
                                  const QuestHero& hero)
{
    progress.assign(std::move(entries));
    // The new list answers the pending step, so the button may be used again, whether or not the
    // dialog is open.
    list.requested = false;
    // Only an open kill-quest dialog is restarted, since it may depend on the progress just
    // replaced; other dialogs keep their place.
    if (dialog.open && log.isKillQuest())
    {
        log.openDialog(hero, gameData->text(QuestDialogWindow::kDefaultAnswerText));
    }
}

bool QuestWindows::handleMouse(UiMouse& mouse, float& wheel, QuestLog& log, const QuestHero& hero,
                               ServerSession& session, Audio& audio)
{
    bool overDialog = false;
    // The dialog handles the mouse before the list, so the list sees whatever the dialog left of
    // the click.
    const int result = dialog.handleMouse(mouse, log, hero, audio, overDialog);
    if (result == QuestDialogWindow::kAccept)
    {
        session.send(questAnswerRequest(static_cast<std::uint8_t>(log.currentQuestNumber()), 1));
    }
    else if (result == QuestDialogWindow::kClose)
    {
        session.send(buildCloseNpcDialog());
    }
    const bool overList = list.handleMouse(mouse, wheel, audio);
    // Taking the request also clears it, so one press sends one step and not one per frame.
    if (const std::optional<QuestStepRequest> step = list.takeRequest())
    {
        session.requestQuestStep(step->quest, step->stage);
    }
    return overDialog || overList;
}

} // namespace zq
