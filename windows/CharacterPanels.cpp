// The scene's side of the character panels: F1 and "/" item lines, and the accept box's opening and answers.
#include "windows/CharacterPanels.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "data/ItemDefinitions.hpp"
#include "data/ItemStats.hpp"
#include "net/NpcMessages.hpp"
#include "net/ServerSession.hpp"
#include "windows/AcceptBox.hpp"
#include "windows/InfoPanel.hpp"

namespace zq
{

namespace
{

constexpr int kAcceptWindowKind = 5;

} // namespace

bool stepInfoPanel(InfoPanel& panel, const Input& input, Audio& audio)
{
    if (!input.pressed[keys::function(1)])
    {
        return false;
    }
    panel.cycle();
    audio.play("Sound/iButtonClick.wav", 1.0f);
    return true;
}

bool openItemTable(InfoPanel& panel, std::string_view chatLine, const GameData& data, Audio& audio)
{
    const std::optional<int> type = findItemByCommand(chatLine, ItemDefinitions(data.items));
    if (!type)
    {
        return false;
    }
    panel.state = 3;
    panel.itemType = *type;
    audio.play("Sound/iButtonClick.wav", 1.0f);
    return true;
}

bool opensAcceptBox(const NpcEvent& event)
{
    return event.kind == NpcEventKind::WindowOpened && event.value == kAcceptWindowKind;
}

AcceptBoxOutcome applyAcceptBoxResult(const AcceptBoxResult& result, ServerSession& session)
{
    AcceptBoxOutcome outcome;
    if (result.kind == 1)
    {
        session.closeNpcDialog();
        outcome.closeSideWindows = true;
        outcome.closeInventory = true;
    }
    else if (result.kind == 2)
    {
        // The server expects the talk to end before the number arrives; the caller sends the number once it
        // has closed the side windows (which may end a shop talk as well).
        session.closeNpcDialog();
        outcome.closeSideWindows = true;
        outcome.number = result.number;
    }
    return outcome;
}

} // namespace zq
