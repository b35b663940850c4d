// The quest list: lines of the shown progress entry, wrapping, drawing, scroll bar and step button.
#include "windows/QuestListWindow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/QuestKillTable.hpp"
#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
#include "data/TextFormat.hpp"
#include "data/TextWrap.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/QuestTexts.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace zq
{

namespace
{

// Shows the active quest's progress as a scrollable list and lets the player ask for its next
// step. prepare has buildLines make the logical lines, wrapLines break them to the column width,
// and then draws the visible page and the step button. It also records the line count, scroll
// position, shown quest, stage and readiness, and handleMouse works from those records alone, so
// it reacts to what was last drawn and needs prepare to run first. A click on the step button
// leaves a request in the window, which takeRequest hands over once.
constexpr float kListPanelLeft = 450.0f;
constexpr float kListPanelRight = 640.0f;
constexpr float kListPanelBottom = 433.0f;
constexpr float kTextLeft = 476.0f;
constexpr float kListFirstRow = 56.0f;
constexpr float kRowHeight = 12.0f;
constexpr float kListTrackTop = 71.0f;
constexpr float kListTrackBottom = 345.0f;
constexpr float kMinThumb = 10.0f;
constexpr float kBarLeft = 614.0f;
constexpr float kBarRight = 627.0f;
constexpr float kWrapRight = 620.0f;
// Leaves 4 units between the text and the scroll bar at 614.
constexpr float kWrapRightWithBar = 610.0f;
constexpr float kListButtonLeft = 515.0f;
constexpr float kListButtonTop = 395.0f;
constexpr float kListButtonWidth = 110.0f;
constexpr float kListButtonHeight = 24.0f;
constexpr float kListCloseLeft = 475.0f;
constexpr float kListCloseTop = 395.0f;
constexpr float kListCloseSize = 24.0f;
constexpr int kWheelLines = 3;

// Names are the rows in large text. wrapLines measures by this test and prepare draws by it, so
// both have to agree or names would break at the wrong width.
bool isName(std::int32_t kind)
{
    return kind == QuestListWindow::kStartedName || kind == QuestListWindow::kWaitingName;
}

// Colours are packed with blue above green and red lowest, so an open condition is red. Messages
// and descriptions take the default grey.
std::uint32_t kindColour(std::int32_t kind)
{
    switch (kind)
    {
    case QuestListWindow::kStartedName:
        return 0xffd2e6ff;
    case QuestListWindow::kWaitingName:
        return 0xff828282;
    case QuestListWindow::kConditionMet:
    case QuestListWindow::kReward:
        return 0xff67bfdf;
    case QuestListWindow::kConditionOpen:
        return 0xff1e1eff;
    default:
        return 0xffc8c8c8;
    }
}

// Sets text, kind and title; prefix and continued keep the defaults of Line, as only reward lines
// need them.
QuestListWindow::Line plainLine(std::string text, std::int32_t kind, bool title = false)
{
    QuestListWindow::Line line;
    line.text = std::move(text);
    line.kind = kind;
    line.title = title;
    return line;
}

// Expects a value from 0 to 1, since more would spill into the next channel. 0.3 gives 76, that is
// 0xff4c4c4c.
std::uint32_t greyOf(float a)
{
    const auto c = static_cast<std::uint32_t>(255.0f * a);
    return 0xff000000u | (c << 16) | (c << 8) | c;
}

} // namespace

// Tells which step the entry is at and whether the hero may take it. Stage 0 looks at the
// conditions that are not kill targets and stage 1 at the kills; at other stages ready keeps its
// initial value.
QuestStage questStageOf(const QuestProgressEntry& entry, const QuestHero& hero)
{
    QuestStage result;
    result.stage = entry.stage();
    if (result.stage == 0)
    {
        // Kill targets count as passed here, so an entry with unfinished kills but its other
        // conditions met is ready. An entry without conditions is ready too.
        result.ready = std::all_of(entry.conditions.begin(), entry.conditions.end(),
                                   [&](const QuestCondition& c) { return c.killTarget == 1 || c.isMet(hero); });
    }
    else if (result.stage == 1)
    {
        result.ready = entry.allKillsMet(hero);
    }
    return result;
}

QuestListWindow::QuestListWindow(TextureCache& textures, const GameData& data)
    : gameData(&data), backTop(textures.get("Interface/Item_Back01.jpg", false)),
      backBottom(textures.get("Interface/Item_Back02.jpg", false)),
      line(textures.get("Interface/Trading_line.jpg", false)), close(textures.get("Interface/exit_01.jpg", false)),
      button(textures.get("Interface/Message_box.jpg", false)),
      arrow(textures.get("Interface/nis_btnarrow.jpg", false)), track(textures.get("Interface/nis_back.jpg", false)),
      thumbArt(textures.get("Interface/nis_bar.jpg", false))
{
}

// Each call ends a running drag, but the scroll position is reset only on the change from closed
// to open, so asking for an open window again keeps the place. The reset itself waits for prepare.
void QuestListWindow::setOpen(bool wanted)
{
    dragging = false;
    if (wanted && !open)
    {
        resetScroll = true;
    }
    open = wanted;
}

// Makes the unwrapped lines in display order: name, description, a gap, conditions, rewards. It
// needs no canvas and changes no window state; widths are left to wrapLines.
std::vector<QuestListWindow::Line> QuestListWindow::buildLines(const GameData& data, const QuestProgress& progress,
                                                               const QuestKillTable& killTable, const QuestLog& log,
                                                               const QuestHero& hero)
{
    // A table with too few names is passed on as null, because the lookups get no length to check
    // against.
    const std::string* texts = killTable.names.size() >= kQuestKillNameCount ? killTable.names.data() : nullptr;
    std::vector<Line> lines;
    const QuestProgressEntry* entry = progress.activeEntry();
    if (entry == nullptr)
    {
        // Without an active entry the list is a single message, and the step count decides which
        // of the two it is.
        const int id = progress.stepSummary().count >= 1 ? questText::kNothingShown : questText::kNothingActive;
        lines.push_back(plainLine(copyStringAt(texts, id), kMessage));
        return lines;
    }
    const QuestKillEntry* record = killTable.find(entry->quest);
    std::string name = log.questName(entry->quest);
    // An entry in state 0 gets its name in the waiting colour, a message and its own description
    // text. It returns before the conditions and rewards, so those appear only for other states.
    if (entry->state == 0)
    {
        lines.push_back(plainLine(std::move(name), kWaitingName, true));
        lines.push_back(plainLine(copyStringAt(texts, questText::kNotStarted), kMessage));
        if (record != nullptr && !record->texts[4].empty())
        {
            lines.push_back(plainLine(codePageToUtf8(record->texts[4]), kDescription));
        }
        return lines;
    }
    lines.push_back(plainLine(std::move(name), kStartedName, true));
    if (record != nullptr && !record->texts[0].empty())
    {
        lines.push_back(plainLine(codePageToUtf8(record->texts[0]), kDescription));
    }
    lines.push_back(plainLine({}, kSpacer));
    for (const QuestCondition& condition : entry->conditions)
    {
        const bool target = condition.killTarget == 1;
        // Kill targets are listed in any state that gets this far, the other conditions only in
        // state 1. Those others also get a prefix in front of their text.
        if (!target && entry->state != 1)
        {
            continue;
        }
        std::string text = questConditionText(data, texts, condition, condition.currentValue(hero));
        if (!target)
        {
            text = copyStringAt(texts, questText::kConditionPrefix) + " " + text;
        }
        lines.push_back(plainLine(std::move(text), condition.isMet(hero) ? kConditionMet : kConditionOpen));
    }
    const std::string prefix = copyStringAt(texts, questText::kRewardPrefix);
    bool first = true;
    for (std::string& reward : questRewardLines(data, texts, entry->extras))
    {
        // Each reward carries the prefix text, but all after the first are marked as continued.
        // prepare then draws the prefix once and indents the rest by its width.
        lines.push_back(Line{std::move(reward), kReward, false, prefix, !first});
        first = false;
    }
    return lines;
}

// Breaks each line to the room between the text's left edge and the given right edge. Kind, title
// and prefix are copied to each piece, so prepare can draw a row without knowing which line it
// came from.
std::vector<QuestListWindow::Line> QuestListWindow::wrapLines(const UiCanvas& canvas, const std::vector<Line>& lines,
                                                              float right)
{
    std::vector<Line> wrapped;
    for (const Line& source : lines)
    {
        const bool large = isName(source.kind);
        // Large text is wider than normal text, so each line is measured in the size it will be
        // drawn in.
        const auto measure = [&canvas, large](std::string_view text)
        { return large ? canvas.largeTextWidth(text) : canvas.textWidth(text); };
        // The prefix is measured with its trailing space, just as prepare does when it indents the
        // text. Without this, prefixed rows would run past the right edge. A line without prefix
        // has 620 - 476 = 144 units of room.
        const float prefixWidth = source.prefix.empty() ? 0.0f : measure(source.prefix + " ");
        const std::vector<std::string> pieces = wrapQuestText(source.text, right - kTextLeft - prefixWidth, measure);
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            // Pieces after the first count as continued, so a long first reward does not show its
            // prefix again.
            wrapped.push_back(Line{pieces[i], source.kind, source.title, source.prefix, source.continued || i > 0});
            // A piece of large text needs more height than one row of 12, so an empty row follows
            // it. These rows count toward the page and the scroll range.
            if (large)
            {
                wrapped.push_back(plainLine({}, kSpacer));
            }
        }
    }
    return wrapped;
}

void QuestListWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const QuestProgress& progress,
                              const QuestKillTable* killTable, const QuestLog& log, const QuestHero& hero)
{
    if (!open)
    {
        return;
    }
    drawImage(canvas, backTop, kListPanelLeft, 0.0f, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, kWhite, 0);
    drawImage(canvas, backBottom, kListPanelLeft, 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, kWhite,
              0);
    for (const float y : {32.0f, 365.0f})
    {
        drawImage(canvas, line, kListPanelLeft, y, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f, kWhite, 1);
    }
    drawCloseButton(canvas, close, kListCloseLeft, kListCloseTop, kWhite);
    if (mouse.within(kListCloseLeft, kListCloseTop, kListCloseSize, kListCloseSize))
    {
        drawHoverText(canvas, kListCloseLeft, 382.0f, gameData->text(225));
    }

    // Cleared before the early returns below, so a frame without a step button leaves stage -1 and
    // handleMouse ignores clicks where the button would be.
    shownQuest = -1;
    shownStage = -1;
    ready = false;
    if (killTable == nullptr)
    {
        // With no lines the scroll bar is off in handleMouse as well.
        lineCount = 0;
        return;
    }
    const std::string* texts = killTable->names.size() >= kQuestKillNameCount ? killTable->names.data() : nullptr;

    const QuestStepSummary summary = progress.stepSummary();
    // Position 0 means there is no step to number. The views point at temporary strings that live
    // until the end of this statement, so formatStrings must be done with them by then.
    const std::string title = summary.position == 0 ? copyStringAt(texts, questText::kNoStepTitle)
                                                    : formatStrings(copyStringAt(texts, questText::kStepTitle),
                                                                    {std::string_view(std::to_string(summary.position)),
                                                                     std::string_view(std::to_string(summary.count))});
    drawLabel(canvas, kListPanelLeft, 14.0f, title, 190.0f, 1, TextStyle{kWhite, 0, true});

    const std::vector<Line> source = buildLines(*gameData, progress, *killTable, log, hero);
    // The text is wrapped at the full width first, because the need for a bar is known only from
    // the result. If it exceeds a page, the unwrapped source is wrapped again 10 units narrower to
    // make room for the bar.
    std::vector<Line> lines = wrapLines(canvas, source, kWrapRight);
    if (static_cast<int>(lines.size()) > kVisibleLines)
    {
        lines = wrapLines(canvas, source, kWrapRightWithBar);
    }
    lineCount = static_cast<int>(lines.size());
    // Done here rather than in setOpen, so the flag survives frames that returned earlier for lack
    // of a kill table.
    if (resetScroll)
    {
        scrollOffset = 0;
        resetScroll = false;
    }
    // Clamped on each draw, since the list can get shorter between frames and the old offset would
    // then point past its end.
    scrollOffset = clampScroll(scrollOffset, lineCount, kVisibleLines);

    if (lineCount > kVisibleLines)
    {
        const ScrollThumb thumb =
            scrollThumb(scrollOffset, lineCount, kVisibleLines, kListTrackTop, kListTrackBottom, kMinThumb);
        drawImage(canvas, arrow, kBarLeft, 56.0f, 13.0f, 13.0f, 0.0f, 0.0f, 0.8125f, 0.8125f, kWhite, 1);
        // The same arrow picture turned over: a height of -13 from 360 covers 347 to 360, the
        // range handleMouse takes for the lower arrow.
        drawImage(canvas, arrow, kBarLeft, 360.0f, 13.0f, -13.0f, 0.0f, 0.0f, 0.8125f, 0.8125f, kWhite, 1);
        drawImage(canvas, track, kBarLeft, kListTrackTop, 13.0f, kListTrackBottom - kListTrackTop, 0.0f, 0.0f, 0.8125f,
                  0.8125f, kWhite, 0);
        drawImage(canvas, thumbArt, kBarLeft + 1.0f, thumb.top, 11.0f, thumb.length, 0.0f, 0.0f, 0.6875f, 0.6875f,
                  kWhite, 0);
    }

    const int last = std::min(scrollOffset + kVisibleLines, lineCount);
    for (int i = scrollOffset; i < last; ++i)
    {
        const Line& row = lines[static_cast<std::size_t>(i)];
        const float y = kListFirstRow + kRowHeight * static_cast<float>(i - scrollOffset);
        if (isName(row.kind))
        {
            canvas.drawLargeText(kTextLeft, y, row.text, kindColour(row.kind));
            continue;
        }
        float x = kTextLeft;
        if (!row.prefix.empty())
        {
            if (!row.continued)
            {
                drawLabel(canvas, kTextLeft, y, row.prefix, 0.0f, 0, TextStyle{0xffffdcc8, 0, false});
            }
            // The indent applies to continued rows too, so they line up under the first one
            // although their prefix is not drawn.
            x = kTextLeft + measureText(canvas, row.prefix + " ", false);
        }
        drawLabel(canvas, x, y, row.text, 0.0f, 0, TextStyle{kindColour(row.kind), 0, false});
    }

    const QuestProgressEntry* entry = progress.activeEntry();
    if (entry == nullptr)
    {
        return;
    }
    const QuestStage stage = questStageOf(*entry, hero);
    // Recorded for handleMouse, which gets neither the progress nor the hero. The request it makes
    // is therefore for the quest and stage shown here.
    shownStage = stage.stage;
    shownQuest = entry->quest;
    ready = stage.ready;
    // A negative stage has no step to ask for, so no button is drawn, and handleMouse rejects it
    // by the same sign.
    if (stage.stage < 0)
    {
        return;
    }
    float a = 1.0f;
    // The button stays dim after a request as well, until requested is cleared. The pressed look
    // applies only to a button that can be used.
    if (!ready || requested)
    {
        a = 0.3f;
    }
    else if (mouse.held && mouse.within(kListButtonLeft, kListButtonTop, kListButtonWidth, kListButtonHeight))
    {
        a = 0.4f;
    }
    drawImage(canvas, button, kListButtonLeft, kListButtonTop, kListButtonWidth, kListButtonHeight, 0.0f, 0.0f,
              0.83203125f, 1.0f, greyOf(a), 1);
    // The label never drops below 0.6, so it stays readable on a dim button. At 0.3 and 0.4 alike
    // its channels are 126, 138 and 153.
    const float m = std::max(0.6f, a);
    const std::uint32_t labelColour = 0xff000000u | (static_cast<std::uint32_t>(210.0f * m) << 16) |
                                      (static_cast<std::uint32_t>(230.0f * m) << 8) |
                                      static_cast<std::uint32_t>(255.0f * m);
    const std::string label = copyStringAt(texts, stage.stage == 1 ? questText::kStepButton1 : questText::kStepButton0);
    drawLabel(canvas, kListButtonLeft, centredTextTop(canvas, 407.0f), label, kListButtonWidth, 1,
              TextStyle{labelColour, 0, true});
}

// Returns true when the window takes the mouse. The order matters: a running drag comes first,
// then the close button, the step button, the wheel and the scroll bar, and at the end what is
// left of the click is swallowed.
bool QuestListWindow::handleMouse(UiMouse& mouse, float& wheel, Audio& audio)
{
    if (!open)
    {
        dragging = false;
        return false;
    }
    // Worked out from the stored offset and line count with the same arguments as in prepare, so
    // it matches the thumb on screen.
    const ScrollThumb thumb =
        scrollThumb(scrollOffset, lineCount, kVisibleLines, kListTrackTop, kListTrackBottom, kMinThumb);
    if (dragging)
    {
        // A drag goes on while the button is held, even if the mouse leaves the panel, which is
        // why this comes before the panel test. Once released, or when the list fits one page, the
        // drag ends and the frame is handled normally.
        if (mouse.held && lineCount > kVisibleLines)
        {
            scrollOffset = scrollFromThumb(std::floor(mouse.y) - dragOffset, lineCount, kVisibleLines, kListTrackTop,
                                           kListTrackBottom, thumb.length);
            mouse.clicked = false;
            return true;
        }
        dragging = false;
    }
    const bool over = mouse.within(kListPanelLeft, 0.0f, kListPanelRight - kListPanelLeft, kListPanelBottom);
    if (mouse.clicked && mouse.within(kListCloseLeft, kListCloseTop, kListCloseSize, kListCloseSize))
    {
        mouse.clicked = false;
        open = false;
        dragging = false;
        audio.play(kClickSound, 1.0f);
        // The close button lies within the panel, so this gives true although the window is now
        // closed, and the click does not reach the world.
        return over;
    }
    if (!over)
    {
        // Outside the panel both click and wheel are left untouched for others.
        return false;
    }
    // The wheel over the window is the list's, also when it has no more lines than a page.
    const float listWheel = std::exchange(wheel, 0.0f);
    if (mouse.clicked && shownStage >= 0 &&
        mouse.within(kListButtonLeft, kListButtonTop, kListButtonWidth, kListButtonHeight))
    {
        // Consumed even when the button is dim, so a click on it has no other effect.
        mouse.clicked = false;
        if (ready && !requested)
        {
            // Only one request can be made while requested is set. takeRequest does not clear that
            // flag, so fetching the request does not by itself enable the button again.
            request = QuestStepRequest{static_cast<std::uint32_t>(shownQuest), static_cast<std::uint8_t>(shownStage)};
            requested = true;
            audio.play(kClickSound, 1.0f);
        }
    }
    if (lineCount > kVisibleLines)
    {
        const auto scrollTo = [this](int offset) { scrollOffset = clampScroll(offset, lineCount, kVisibleLines); };
        if (listWheel != 0.0f)
        {
            // A positive wheel value scrolls up: 1.0 moves three lines toward the start. The value
            // is cut to whole steps first, so 0.5 moves nothing.
            scrollTo(scrollOffset - static_cast<int>(std::trunc(listWheel)) * kWheelLines);
        }
        if (mouse.clicked && mouse.x >= kBarLeft && mouse.x < kBarRight)
        {
            const float y = mouse.y;
            // The arrows cover 13 units each at the ends of the bar and move one line. Between
            // them, the thumb starts a drag, and the track above or below it moves a whole page.
            if (y >= 56.0f && y < 69.0f)
            {
                mouse.clicked = false;
                scrollTo(scrollOffset - 1);
                audio.play(kClickSound, 1.0f);
            }
            else if (y >= 347.0f && y < 360.0f)
            {
                mouse.clicked = false;
                scrollTo(scrollOffset + 1);
                audio.play(kClickSound, 1.0f);
            }
            else if (y >= thumb.top && y < thumb.top + thumb.length)
            {
                dragging = true;
                // Remembers where the thumb was gripped so it does not jump to the mouse. Gripped
                // at 108.6 with its top at 100, the offset is 8, and a mouse at 130 then asks for
                // a top of 122.
                dragOffset = std::floor(y) - thumb.top;
            }
            else if (y >= kListTrackTop && y < thumb.top)
            {
                mouse.clicked = false;
                scrollTo(scrollOffset - kVisibleLines);
            }
            else if (y >= thumb.top + thumb.length && y < kListTrackBottom)
            {
                mouse.clicked = false;
                scrollTo(scrollOffset + kVisibleLines);
            }
        }
    }
    // A click on an empty part of the panel ends here too, as does the one that starts a drag.
    mouse.clicked = false;
    return true;
}

// Hands over the pending request and empties the slot, so a request is delivered once. A call with
// nothing pending returns an empty optional.
std::optional<QuestStepRequest> QuestListWindow::takeRequest()
{
    std::optional<QuestStepRequest> taken = request;
    request.reset();
    return taken;
}

} // namespace zq
