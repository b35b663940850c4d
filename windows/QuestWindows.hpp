// What the world scene does with the quest windows, gathered so that the scene makes one call per step: the
// T key, the quest state report and the new progress list, and the windows' input with the requests it
// sends. The scene keeps the quest log, the progress and the other side windows.
#pragma once

#include "windows/QuestDialogWindow.hpp"
#include "windows/QuestListWindow.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class QuestLog;
class QuestProgress;
class ServerSession;
class TextureCache;
struct QuestHero;
struct QuestProgressEntry;
struct UiMouse;

/// The quest list and the quest dialog of the world scene, owned by value.
struct QuestWindows
{
    QuestWindows(TextureCache& textures, const GameData& data);

    /// The T key. Does nothing while the dialog is open. Closing plays the click and the window sound;
    /// opening first asks `closeOtherSideWindows`, and the list stays closed when it gives false.
    void toggleList(Audio& audio, const std::function<bool()>& closeOtherSideWindows);
    /// A quest state report: the quest becomes current with that state, the list closes and the dialog opens
    /// on the quest's dialog. The scene closes the inventory and the character window.
    void onQuestState(QuestLog& log, std::uint8_t quest, std::uint8_t stateByte, const QuestHero& hero);
    /// A new progress list: stored, the step button's latch released, and an open kill-quest dialog started
    /// again.
    void onProgressList(QuestProgress& progress, std::vector<QuestProgressEntry> entries, QuestLog& log,
                        const QuestHero& hero);
    /// The windows' input step: the dialog's accept answers the quest, its close ends the NPC talk, and the
    /// list's step request goes out. True when the mouse is over an open window (keep it from the world). The
    /// list takes the wheel over it (`wheel` becomes 0).
    bool handleMouse(UiMouse& mouse, float& wheel, QuestLog& log, const QuestHero& hero, ServerSession& session,
                     Audio& audio);

    const GameData* gameData = nullptr;
    QuestListWindow list;
    QuestDialogWindow dialog;
};

} // namespace zq
