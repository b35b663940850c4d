// The quest NPC's dialog in the right panel: the NPC and the quest at the top, the dialog text and the
// player's answers, and by the quest log's mode the requirements with their item models and the accept
// button (mode 1) or the money row (mode 3). The dialog itself lives in the quest log.
#pragma once

#include <optional>

namespace zq
{

class Audio;
class BodyRenderer;
class GameData;
class InventoryWindow;
class ModelRenderer;
class QuestLog;
class Texture;
class TextureCache;
class UiCanvas;
struct QuestHero;
struct QuestKillTable;
struct UiMouse;

/// Owned by the world scene by value; the scene sets `open` and `killTable`. Main thread only.
class QuestDialogWindow
{
public:
    /// What `handleMouse` tells the scene (an answer gives the quest log's answer state, one of these).
    static constexpr int kNothing = 0;
    static constexpr int kAccept = 1;
    static constexpr int kClose = 2;
    /// The game text of the default answer that the quest log shows.
    static constexpr int kDefaultAnswerText = 609;

    QuestDialogWindow(TextureCache& textures, const GameData& data);

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const QuestLog& log, const QuestHero& hero) const;
    /// Queues the required items' models on layer 2 in mode 1.
    void prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext, const QuestLog& log,
                      const QuestHero& hero, const UiMouse& mouse, float timeMs) const;
    /// The type of the required item whose model lies under the mouse (mode 1), as prepareItems shows them.
    std::optional<int> itemTypeAt(const UiMouse& mouse, const QuestLog& log, const QuestHero& hero) const;
    /// 0 nothing, 1 accept, 2 close; an answer click gives the answer's state. overPanel: the mouse is over the
    /// open panel, so the world must not take the click even when it is left.
    int handleMouse(UiMouse& mouse, QuestLog& log, const QuestHero& hero, Audio& audio, bool& overPanel);

    const GameData* gameData = nullptr;
    const QuestKillTable* killTable = nullptr;
    const Texture* backTop = nullptr;
    const Texture* backBottom = nullptr;
    const Texture* line = nullptr;
    const Texture* button = nullptr;
    const Texture* moneyBar = nullptr;
    const Texture* close = nullptr;
    bool open = false;
};

} // namespace zq
