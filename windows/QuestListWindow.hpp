// The quest list in the right panel: the hero's current quest from the server's progress list with its
// description, conditions and rewards, wrapped and scrollable, and the step button that asks the server to
// take the quest on once its conditions are met.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class QuestLog;
class QuestProgress;
class Texture;
class TextureCache;
class UiCanvas;
struct QuestHero;
struct QuestKillTable;
struct QuestProgressEntry;
struct UiMouse;

/// The step the player asked for; the world scene sends it.
struct QuestStepRequest
{
    std::uint32_t quest = 0;
    std::uint8_t stage = 0; ///< 0 or 1

    friend bool operator==(const QuestStepRequest&, const QuestStepRequest&) = default;
};

/// {stage, ready} of a progress entry: stage 0 (state 1) is ready when every condition that is no kill
/// target is met, stage 1 (state 2) when every kill target is; other states give -1, not ready.
struct QuestStage
{
    int stage = -1;
    bool ready = false;
};
QuestStage questStageOf(const QuestProgressEntry& entry, const QuestHero& hero);

/// Owned by the world scene by value; owns no quest data, its lines are built anew every frame. The scene
/// clears `requested` when the next progress list arrives. Main thread only.
class QuestListWindow
{
public:
    static constexpr int kVisibleLines = 25;

    /// Line kinds.
    enum Kind : std::int32_t
    {
        kStartedName = 0,
        kWaitingName = 1,
        kMessage = 2,
        kDescription = 3,
        kConditionMet = 4,
        kConditionOpen = 5,
        kReward = 6,
        kSpacer = 7,
    };

    struct Line
    {
        std::string text; ///< UTF-8
        std::int32_t kind = kMessage;
        bool title = false;
        std::string prefix;     ///< a caption drawn before the text
        bool continued = false; ///< prefix not drawn, text indented by its width

        friend bool operator==(const Line&, const Line&) = default;
    };

    QuestListWindow(TextureCache& textures, const GameData& data);

    /// Ends a thumb drag; opening a closed window starts it at the top.
    void setOpen(bool open);
    /// Draws the window. `killTable` is null when the kill-quest file did not load.
    void prepare(UiCanvas& canvas, const UiMouse& mouse, const QuestProgress& progress, const QuestKillTable* killTable,
                 const QuestLog& log, const QuestHero& hero);
    /// True when the window took the mouse (the world below must not act on it). The wheel over the window is
    /// taken (`wheel` becomes 0) and scrolls a list longer than a page.
    bool handleMouse(UiMouse& mouse, float& wheel, Audio& audio);
    /// The pending step request, cleared.
    std::optional<QuestStepRequest> takeRequest();

    /// The unwrapped lines of the shown entry.
    static std::vector<Line> buildLines(const GameData& data, const QuestProgress& progress,
                                        const QuestKillTable& killTable, const QuestLog& log, const QuestHero& hero);
    /// The lines wrapped so that their text ends before `right`; a name line is followed by a spacer row.
    static std::vector<Line> wrapLines(const UiCanvas& canvas, const std::vector<Line>& lines, float right);

    const GameData* gameData = nullptr;
    const Texture* backTop = nullptr;
    const Texture* backBottom = nullptr;
    const Texture* line = nullptr;
    const Texture* close = nullptr;
    const Texture* button = nullptr;
    const Texture* arrow = nullptr;
    const Texture* track = nullptr;
    const Texture* thumbArt = nullptr;
    bool open = false;
    bool dragging = false;
    float dragOffset = 0.0f;
    bool requested = false;
    std::optional<QuestStepRequest> request;
    int scrollOffset = 0;
    int lineCount = 0;
    bool resetScroll = false;
    int shownQuest = -1;
    int shownStage = -1;
    bool ready = false;
};

} // namespace zq
