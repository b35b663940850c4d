// The chat window.
#include "ui/chat/ChatWindow.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"
#include "ui/chat/ChatInput.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

namespace
{

// Runs the chat window on top of ChatLog: it feeds messages in, turns mouse input into scrolling,
// resizing and whisper targets, and draws the rows, panel, buttons and pinned lines. handleInput
// stores the mouse position, press and drag state, which tick reads to repeat held scroll controls
// and to fade the buttons. Drawing also produces state for input: drawFrame stores the scroll
// bar's geometry for trackAt, and drawPinnedLines stores the widths pickPinned tests. Hit areas
// and drawn positions are computed separately from the same anchor, so a change to one has to be
// made in the other.
constexpr std::uint32_t kNameColour = 0xffefdccd;
using uistyle::kTextColour;
using uistyle::kWhite;
constexpr int kPanelWidth = 268;
constexpr int kRowHeight = 13;
constexpr int kPinnedCount = 6;
// Entry 119 is the newest, so the pinned rows are entries 114 to 119, with the newest in the
// lowest row.
constexpr std::size_t kFirstPinned = ChatLog::kHistorySize - kPinnedCount;
constexpr int kRepeatAfter = 15;
constexpr int kButtonTextId = 750;
constexpr int kFilterTitleId = 754;
constexpr int kFilterCommandId = 753;
const char* const kClickSound = "Sound/iButtonClick.wav";
const char* const kAlertSound = "Sound/iWhisper.wav";

// The upper bound is excluded, so areas that share an edge cannot both take the mouse, and an area
// of zero width takes nothing.
bool within(int value, int low, int high)
{
    return value >= low && value < high;
}

int floorOf(float value)
{
    return static_cast<int>(std::floor(value));
}

std::uint8_t unitByte(float value)
{
    // In double precision: 0.7 gives 178 (0xb2), not the 179 of a float product that lands on 178.5.
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(std::clamp(value, 0.0f, 1.0f)) * 255.0));
}

} // namespace

ChatLineColours chatLineColours(ChatKind kind, std::uint32_t defaultText, bool framed)
{
    ChatLineColours colours{defaultText, 0x96000000}; // normal chat's, and a cast number's past the kinds
    switch (kind)
    {
    case ChatKind::Whisper:
        colours = {0xff000000, 0x9632c8ff};
        break;
    case ChatKind::Notice:
        colours = {0xffff9664, 0x96000000};
        break;
    case ChatKind::System:
        colours = {0xff001eff, 0x96000000};
        break;
    case ChatKind::Party:
        colours = {0xff000000, 0x96ffc800};
        break;
    case ChatKind::Guild:
        colours = {0xff000000, 0xc896ff00};
        break;
    case ChatKind::Normal:
        break;
    }
    // The framed panel paints its own dark fill, so black backdrops become fully transparent
    // there, while the coloured ones of whisper, party and guild lines stay.
    if (framed && (colours.background & 0x00ffffffu) == 0)
    {
        colours.background = 0;
    }
    return colours;
}

// Opacity goes into the top byte and the same grey into the three below it: v 1.0 with a 0.6 gives
// 0x99ffffff.
std::uint32_t greyColour(float v, float a)
{
    const std::uint32_t grey = unitByte(v);
    return (static_cast<std::uint32_t>(unitByte(a)) << 24) | (grey << 16) | (grey << 8) | grey;
}

ChatWindow::ChatWindow(TextureCache& textures, const UiCanvas& canvasIn, Audio& audioIn, const GameData& gameDataIn)
    : canvas(canvasIn), audio(audioIn), gameData(gameDataIn), topBar(textures.get("Interface/Message_box2.jpg", false)),
      sideFrame(textures.get("Interface/nis_vframe.jpg", false)), thumb(textures.get("Interface/nis_bar.jpg", false)),
      track(textures.get("Interface/nis_back.jpg", false)), arrow(textures.get("Interface/nis_btnarrow.jpg", false)),
      resizeGrip(textures.get("Interface/nis_rsframe.tga", false)),
      chatButton(textures.get("Interface/nis_btnchat.jpg", false)),
      sizeButton(textures.get("Interface/nis_btnsize.jpg", false)),
      alphaButton(textures.get("Interface/nis_btnalpha.jpg", false))
{
}

ChatTextWidth ChatWindow::width() const
{
    // The returned function holds a pointer to the canvas and not to this window, so it stays
    // usable for as long as the canvas exists.
    const UiCanvas* measuring = &canvas;
    return ChatTextWidth{[measuring](std::string_view text) { return measuring->textWidth(text); }};
}

void ChatWindow::click()
{
    audio.play(kClickSound, 1.0f);
}

void ChatWindow::addMessage(std::string name, std::string text, ChatKind kind)
{
    if (log.add(name, text, kind, width(), alertSound))
    {
        audio.play(kAlertSound, 1.0f);
    }
}

void ChatWindow::filterCommand(std::string_view line)
{
    const std::string& command = gameData.text(kFilterCommandId);
    // The command word from the game texts is tested for emptiness first, since an empty one would
    // be a prefix of any line and turn all chat into filter commands. substr stops at the end of a
    // short line, so no length check is needed.
    const bool isFilter =
        (!command.empty() && line.substr(0, command.size()) == command) || line.substr(0, 7) == "/filter";
    if (!isFilter)
    {
        return;
    }
    if (const std::optional<int> report = log.setFilter(line))
    {
        addMessage({}, gameData.text(*report), ChatKind::Notice);
    }
}

void ChatWindow::place(bool atLeftEdge)
{
    if (log.framed)
    {
        // The value 0 doubles as a flag: drawing and hit tests pass anchorX == 0 to visibleRows as
        // its compact argument.
        anchorX = atLeftEdge ? 0 : 186;
        anchorY = 420;
    }
    else
    {
        // Rows are drawn 10 to the right of the anchor, so -10 puts them at the screen's left
        // edge. Slot 0 then starts at 81 - 16 = 65 and slot 5 at 0, so six rows reach exactly to
        // the top.
        anchorX = -10;
        anchorY = 81;
    }
}

void ChatWindow::scroll(int pages)
{
    log.scroll(pages * log.visibleLines);
}

void ChatWindow::cycleHeight()
{
    log.cycleLines();
    click();
}

void ChatWindow::toggleNormalChat()
{
    log.toggleShowNormal();
    click();
}

// Gives -1 for the upper arrow, 1 for the lower and 0 for neither, which callers pass straight to
// log.scroll, where negative means older lines. It relies on frameHeight being current, so
// handleInput refreshes that first.
int ChatWindow::arrowAt() const
{
    if (!log.framed || !within(mouseX, anchorX + 247, anchorX + 260))
    {
        return 0;
    }
    const int top = anchorY - frameHeight;
    if (within(mouseY, top + 8, top + 21))
    {
        return -1;
    }
    if (within(mouseY, anchorY - 21, anchorY - 8))
    {
        return 1;
    }
    return 0;
}

// Gives 2 on the thumb, -1 on the track above it, 1 below it and 0 elsewhere or when the shown
// lines do not fill a page. The geometry is what drawFrame stored last, or the thumb position a
// running drag has set.
int ChatWindow::trackAt() const
{
    if (!log.framed || log.shownCount() < log.visibleLines || !within(mouseX, anchorX + 249, anchorX + 262))
    {
        return 0;
    }
    const int thumbStart = floorOf(thumbTop);
    if (within(mouseY, thumbStart, thumbStart + floorOf(thumbHeight)))
    {
        return 2;
    }
    const int trackStart = floorOf(trackTop);
    if (within(mouseY, trackStart, trackStart + floorOf(thumbTop - trackTop)))
    {
        return -1;
    }
    const int belowStart = floorOf(thumbTop + thumbHeight);
    if (within(mouseY, belowStart, belowStart + floorOf(trackBottom - thumbTop - thumbHeight)))
    {
        return 1;
    }
    return 0;
}

void ChatWindow::keepPage()
{
    const int shown = log.shownCount();
    // Pulls the view back so that a taller page is still filled: with 40 shown lines, an offset of
    // 35 and 30 visible lines, only 5 would remain, so the offset becomes 10. With less than a
    // page of lines the offset is left alone.
    if (shown >= log.visibleLines && shown - log.scrollOffset < log.visibleLines)
    {
        log.scrollOffset = shown - log.visibleLines;
    }
}

bool ChatWindow::overControlsNow(bool rightHeld, ChatInput& chatInput)
{
    // The selection is the one hoverNames made in the previous handleInput call, so this has to
    // run before it is cleared below. The row is looked up by serial because its index changes as
    // messages arrive, and it may have left the log.
    if (selectedSerial != 0 && rightHeld)
    {
        const auto line = std::find_if(log.lines.begin(), log.lines.end(),
                                       [&](const ChatLine& stored) { return stored.serial == selectedSerial; });
        if (line != log.lines.end())
        {
            chatInput.setWhisperTarget(line->name);
        }
    }
    selectedSerial = 0;
    if (buttonsHidden)
    {
        showButtons = false;
    }
    else if (within(mouseX, 160, 480) && within(mouseY, 436, 486))
    {
        showButtons = true;
    }
    else if (mouseY < 416)
    {
        showButtons = false;
    }
    // The scroll column belongs to the framed panel; in the unframed view nothing is drawn there and it takes
    // no clicks.
    const bool overColumn = log.framed && within(mouseX, anchorX + 238, anchorX + 271) &&
                            within(mouseY, anchorY - frameHeight - 4, anchorY - 6);
    const bool overButtons = showButtons && within(mouseX, 295, 349) && within(mouseY, 417, 433);
    return overColumn || overButtons;
}

void ChatWindow::pressControls(UiMouse& mouse, const ChatBalloons::Hero& hero)
{
    // Tests the panel's full width, but the method is called only while the mouse is over the
    // controls, which narrows the grip to the scroll column. Setting dragState also stops further
    // calls until the drag ends, so the click sounds once.
    if (log.framed && within(mouseX, anchorX, anchorX + kPanelWidth) &&
        within(mouseY, anchorY - frameHeight, anchorY - frameHeight + 8))
    {
        dragState = 1;
        click();
    }
    if (showButtons && !hero.chatOpen && within(mouseY, 417, 433))
    {
        bool pressed = true;
        if (within(mouseX, 295, 311))
        {
            log.toggleShowNormal();
        }
        else if (within(mouseX, 313, 329))
        {
            log.cycleLines();
        }
        else if (within(mouseX, 331, 347))
        {
            log.stepAlpha();
        }
        else
        {
            pressed = false;
        }
        if (pressed)
        {
            click();
            // Ends the press at once; otherwise a held mouse would step the button again on each
            // handleInput call.
            pressing = false;
            mouse.clicked = false;
        }
    }
}

void ChatWindow::hoverNames(const ChatBalloons::Hero& hero)
{
    if (!hero.chatOpen || !hero.inSafeZone)
    {
        return;
    }
    for (const ChatPageRow& row : log.visibleRows(anchorX == 0))
    {
        const ChatLine& line = log.lines[row.row];
        const int left = anchorX + 10;
        const int top = anchorY - kRowHeight * row.slot - 16;
        // Only the name is a target, without the ": " or the message, and the hero's own name is
        // skipped because it is no one to whisper to.
        if (rowShown(left, top) && within(mouseX, left, left + floorOf(canvas.textWidth(line.name))) &&
            within(mouseY, top, top + 13) && line.name != hero.name)
        {
            // Read by drawLine for the blinking and by the next overControlsNow call, which sets
            // the whisper target if the right button is held.
            selectedSerial = line.serial;
        }
    }
}

bool ChatWindow::pinnedShown(int index) const
{
    const ChatLog::HistoryEntry& entry = log.history[kFirstPinned + static_cast<std::size_t>(index)];
    return !entry.text.empty() && !(entry.kind == ChatKind::Normal && !log.showNormal) &&
           rowShown(0, kRowHeight * index);
}

bool ChatWindow::rowShown(int left, int top) const
{
    if (!listBand)
    {
        return true;
    }
    const UiRect& band = *listBand;
    const auto x = static_cast<float>(left);
    const auto y = static_cast<float>(top);
    // Compares the row's left edge with the band's right edge, whatever the row's width. For a
    // band from y 0 to 26, a row at 13 is hidden and one at 26 is shown, provided it starts left
    // of the band's right edge.
    return !(x < band.x + band.width && y < band.y + band.height && y + static_cast<float>(kRowHeight) > band.y);
}

bool ChatWindow::pickPinned(bool rightPressed, const ChatBalloons::Hero& hero, ChatInput& chatInput)
{
    if (!rightPressed || !hero.chatOpen || !hero.inSafeZone)
    {
        return false;
    }
    for (int i = 0; i < kPinnedCount; ++i)
    {
        const std::size_t index = kFirstPinned + static_cast<std::size_t>(i);
        const ChatLog::HistoryEntry& entry = log.history[index];
        // The widths come from drawPinnedLines and start at 0, so a line cannot be picked before
        // it has been drawn. They span the whole line, so unlike in the list the message text can
        // be clicked as well.
        if (pinnedShown(i) && within(mouseX, 0, floorOf(log.historyWidths[index])) &&
            within(mouseY, kRowHeight * i, kRowHeight * i + kRowHeight) && entry.name != hero.name)
        {
            chatInput.setWhisperTarget(entry.name);
            click();
            return true;
        }
    }
    return false;
}

ChatWindowInput ChatWindow::handleInput(UiMouse& mouse, bool rightHeld, bool rightPressed,
                                        const ChatBalloons::Hero& hero, ChatInput& chatInput)
{
    // pressing lasts from the click until the button is up, wherever the mouse goes meanwhile,
    // unless a window button ends it sooner.
    if (mouse.clicked)
    {
        pressing = true;
    }
    if (!mouse.held)
    {
        pressing = false;
    }
    mouseX = floorOf(mouse.x);
    mouseY = floorOf(mouse.y);
    if (log.framed)
    {
        // The view may have changed since the last draw, and the hit tests below measure from the
        // panel's top.
        frameHeight = panelHeight();
    }
    ChatWindowInput result;

    overControls = overControlsNow(rightHeld, chatInput);
    if (overControls)
    {
        if (pressing && dragState == 0)
        {
            pressControls(mouse, hero);
            const int arrowZone = arrowAt();
            // The first step happens at once; the counter then blocks more steps here and hands
            // the repeating over to tick. It returns to 0 when the mouse is over the controls
            // without pressing, or during a drag.
            if (arrowZone != 0 && arrowRepeat == 0)
            {
                log.scroll(arrowZone);
                click();
                arrowRepeat = 1;
            }
            const int trackZone = trackAt();
            if (trackZone == 2)
            {
                dragState = 2;
                // Remembers where on the thumb it was grabbed, so it does not jump to the mouse:
                // grabbed at 310 with its top at 300.5, the offset is 9.5, and moving to 330 puts
                // the top at 320.5.
                dragOffset = static_cast<float>(mouseY) - thumbTop;
            }
            else if (trackZone != 0 && pageRepeat == 0)
            {
                log.scroll(trackZone * log.visibleLines);
                pageRepeat = 1;
            }
        }
        else
        {
            arrowRepeat = 0;
            pageRepeat = 0;
        }
        // Being over the controls is enough, pressed or not, so the caller learns that the mouse
        // belongs to the chat.
        result.consumed = true;
    }

    if (dragState == 1)
    {
        if (pressing)
        {
            result.consumed = true;
            // The inverse of the panel height, 40 units per three rows plus 10: with the anchor at
            // 420 and the mouse at 175, 250 / 40 is 6, giving 18 rows and a panel top at 170. The
            // clamp also covers a mouse dragged below the anchor.
            log.visibleLines = std::clamp(3 * ((anchorY - mouseY + 5) / 40), 3, 30);
            keepPage();
        }
        else
        {
            dragState = 0;
        }
    }
    else if (dragState == 2)
    {
        if (pressing)
        {
            result.consumed = true;
            // Computed afresh from the mouse and the grab offset, so rounding to whole lines in
            // drawFrame does not add up over the drag.
            thumbTop = static_cast<float>(mouseY) - dragOffset;
            log.scrollOffset =
                log.scrollForThumb(ChatScrollBar{trackTop, trackBottom, thumbTop, thumbHeight}, thumbTop);
        }
        else
        {
            dragState = 0;
        }
    }

    // Comes after the drags so that names are tested against the rows as they now stand, and after
    // overControlsNow, which clears the selection set here.
    hoverNames(hero);
    result.picked = pickPinned(rightPressed, hero, chatInput);
    if (result.consumed)
    {
        // Takes the click away from whoever reads the same mouse state next.
        mouse.clicked = false;
    }
    return result;
}

void ChatWindow::tick()
{
    log.tick(width());
    // Saved before the fade step so that draw can blend between the two tick values; a full fade
    // takes five ticks.
    previousButtonAlpha = buttonAlpha;
    // Kept on whole fifths within 0..1, so that float steps never leave a sliver for an extra tick of fade.
    const auto fadeStep = [](float value, float step)
    { return std::clamp(std::round((value + step) * 5.0f) / 5.0f, 0.0f, 1.0f); };
    if (showButtons && buttonAlpha < 1.0f)
    {
        buttonAlpha = fadeStep(buttonAlpha, 0.2f);
    }
    else if (!showButtons && buttonAlpha > 0.0f)
    {
        buttonAlpha = fadeStep(buttonAlpha, -0.2f);
    }
    ++blinkA;
    ++blinkB;
    // Works from the mouse position and press state that the last handleInput call left behind.
    if (!overControls || !pressing || dragState != 0)
    {
        return;
    }
    if (const int arrowZone = arrowAt(); arrowZone != 0)
    {
        // Pressing sets the counter to 1 and fifteen ticks raise it to 16; from the sixteenth tick
        // on the view moves one line per tick for as long as the press lasts.
        if (arrowRepeat > kRepeatAfter)
        {
            log.scroll(arrowZone);
        }
        else if (arrowRepeat > 0)
        {
            ++arrowRepeat;
        }
    }
    // Paging stops once the thumb arrives under the mouse, as the zone is then 2; the next
    // handleInput call turns the held press into a thumb drag.
    if (const int trackZone = trackAt(); trackZone == -1 || trackZone == 1)
    {
        if (pageRepeat > kRepeatAfter)
        {
            log.scroll(trackZone * log.visibleLines);
        }
        else if (pageRepeat > 0)
        {
            ++pageRepeat;
        }
    }
}

void ChatWindow::draw(UiCanvas& target, const UiMouse& mouse, const ChatBalloons::Hero& hero, float t)
{
    // Drawn first so that the panel lies behind the rows.
    if (log.framed)
    {
        drawFrame(target, mouse);
    }
    if (const std::string words = log.filterList(); !words.empty() && rowShown(anchorX + 10, anchorY))
    {
        drawBoldText(target, static_cast<float>(anchorX + 10), static_cast<float>(anchorY),
                     gameData.text(kFilterTitleId) + ": " + words, kTextColour, log.framed ? 0 : 0x96000000);
    }
    for (const ChatPageRow& row : log.visibleRows(anchorX == 0))
    {
        if (rowShown(anchorX + 10, anchorY - kRowHeight * row.slot - 16))
        {
            drawLine(target, log.lines[row.row], row.slot);
        }
    }
    drawButtons(target, mouse, hero, t);
}

void ChatWindow::drawLine(UiCanvas& target, const ChatLine& line, int slot)
{
    float x = static_cast<float>(anchorX + 10);
    const auto y = static_cast<float>(anchorY - kRowHeight * slot - 16);
    if (!line.name.empty())
    {
        ChatLineColours colours = chatLineColours(line.kind, kNameColour, log.framed);
        // Swaps the name's colours for three ticks out of six; the message beside it keeps its
        // own.
        if (line.serial == selectedSerial && blinkA % 6 < 3)
        {
            std::swap(colours.text, colours.background);
        }
        const std::string speaker = line.name + ": ";
        target.drawText(x, y, speaker, colours.text, colours.background);
        // Rounded down so that the message starts on a whole unit. topLeftRows repeats this sum
        // and has to change with it.
        x += std::floor(target.textWidth(speaker));
    }
    const ChatLineColours colours = chatLineColours(line.kind, kTextColour, log.framed);
    target.drawText(x, y, line.text, colours.text, colours.background);
}

void ChatWindow::drawFrame(UiCanvas& target, const UiMouse& mouse)
{
    const int rowsOfThree = log.visibleLines / 3;
    // Six lines make 40 * 2 + 10 = 90 units, thirty make 410. Whole groups of three are assumed,
    // as the resize drag and the view button produce them.
    frameHeight = 40 * rowsOfThree + 10;
    const auto left = static_cast<float>(anchorX);
    const auto right = static_cast<float>(anchorX + kPanelWidth);
    const auto top = static_cast<float>(anchorY - frameHeight);
    const auto bottom = static_cast<float>(anchorY);

    // alpha is how much shows through: 0.4 gives a fill of 0x99000000, while 0.8 leaves 0.2 and no
    // fill at all. The extra 12 units of height reach behind the filter words, which start at the
    // anchor.
    if (const float opacity = 1.0f - log.alpha; opacity > 0.25f)
    {
        target.fillRect(left, top, static_cast<float>(kPanelWidth), static_cast<float>(frameHeight + 12),
                        static_cast<std::uint32_t>(unitByte(opacity)) << 24);
    }
    drawImage(target, topBar, left, top, static_cast<float>(kPanelWidth), 5.0f, 0.0f, 0.0f, 0.83203125f, 0.625f, kWhite,
              0);
    const auto sidePair = [&](float y)
    {
        drawImage(target, sideFrame, left, y, 5.0f, 40.0f, 0.0f, 0.0f, 0.625f, 0.625f, kWhite, 0);
        drawImage(target, sideFrame, right - 5.0f, y, 5.0f, 40.0f, 0.0f, 0.0f, 0.625f, 0.625f, kWhite, 0);
    };
    for (int i = 0; i < rowsOfThree; ++i)
    {
        sidePair(top + 5.0f + 40.0f * static_cast<float>(i));
    }
    // One more piece, moved up by 22, covers the remainder below the groups. With six lines and
    // the anchor at 420 the pieces start at 335 and 375 and this one at 393, ending at 433, just
    // past the fill.
    sidePair(top + 5.0f + 40.0f * static_cast<float>(rowsOfThree) - 22.0f);

    const int arrowZone = arrowAt();
    drawButton(target, arrow, arrowZone == -1 && dragState != 2, mouse.held, right - 21.0f, top + 8.0f, 13.0f, 13.0f,
               0.6f, false);
    drawButton(target, arrow, arrowZone == 1 && dragState != 2, mouse.held, right - 21.0f, bottom - 4.0f, 13.0f, 13.0f,
               0.6f, true);

    const ChatScrollBar bar = log.scrollBar(anchorY, frameHeight);
    // Kept in members because trackAt and the thumb drag need the geometry between draws. This
    // also replaces the free position of a dragged thumb with the one that matches the scroll
    // offset.
    trackTop = bar.trackTop;
    trackBottom = bar.trackBottom;
    thumbTop = bar.thumbTop;
    thumbHeight = bar.thumbHeight;
    const std::uint32_t barColour = greyColour(1.0f, 0.6f);
    drawImage(target, track, right - 21.0f, trackTop, 13.0f, trackBottom - trackTop, 0.0f, 0.0f, 0.8125f, 0.8125f,
              barColour, 1);
    // With less than a page the thumb fills the track, in line with trackAt, which then reports
    // nothing to grab.
    if (log.shownCount() < log.visibleLines)
    {
        drawImage(target, thumb, right - 20.0f, trackTop, 11.0f, trackBottom - trackTop, 0.0f, 0.0f, 0.6875f, 0.6875f,
                  barColour, 1);
    }
    else
    {
        drawImage(target, thumb, right - 20.0f, thumbTop, 11.0f, thumbHeight, 0.0f, 0.0f, 0.6875f, 0.6875f, barColour,
                  1);
    }
    drawImage(target, resizeGrip, right - 28.0f, top - 4.0f, 22.0f, 12.0f, 0.0f, 0.0f, 0.6875f, 0.75f,
              dragState == 1 ? 0xffb2b2b2 : kWhite, 1);
}

void ChatWindow::drawButton(UiCanvas& target, const Texture* texture, bool pressedLook, bool held, float x, float y,
                            float w, float h, float alpha, bool flipped)
{
    const float height = flipped ? -h : h;
    // The pressed look moves the image by one unit, darkens it and samples one texel less of the
    // 16, so a width of 13 reads up to 0.75 and not 0.8125. A flipped button passes a negative
    // height and starts one texel in, at 0.0625.
    if (pressedLook && held)
    {
        drawImage(target, texture, x + 1.0f, y + 1.0f, w, height, 0.0f, flipped ? 0.0625f : 0.0f, (w - 1.0f) / 16.0f,
                  (h - 1.0f) / 16.0f, greyColour(0.8f, alpha), 1);
    }
    else
    {
        drawImage(target, texture, x, y, w, height, 0.0f, 0.0f, w / 16.0f, h / 16.0f, greyColour(1.0f, alpha), 1);
    }
}

void ChatWindow::drawButtons(UiCanvas& target, const UiMouse& mouse, const ChatBalloons::Hero& hero, float t)
{
    // Blends the last two tick values by t, so 0.4 and 0.6 at t 0.5 draw at 0.5 and the fade looks
    // smooth between ticks.
    const float c = previousButtonAlpha + (buttonAlpha - previousButtonAlpha) * t;
    if (c <= 0.0f || hero.chatOpen || buttonsHidden)
    {
        return;
    }
    const int mx = floorOf(mouse.x);
    const int my = floorOf(mouse.y);
    const std::array<const Texture*, 3> images{chatButton, sizeButton, alphaButton};
    int hovered = -1;
    for (int i = 0; i < 3; ++i)
    {
        const int x = 295 + 18 * i;
        const bool over = hovered < 0 && within(mx, x, x + 16) && within(my, 417, 433);
        if (over)
        {
            hovered = i;
        }
        // While normal chat is hidden its button stays shifted and dimmed, whether or not the
        // mouse is on it, to show that the setting is off.
        if (i == 0 && !log.showNormal)
        {
            drawImage(target, chatButton, 296.0f, 418.0f, 16.0f, 16.0f, 0.0f, 0.0f, 0.9375f, 0.9375f,
                      greyColour(0.7f, c), 1);
        }
        else
        {
            drawButton(target, images[static_cast<std::size_t>(i)], over, mouse.held, static_cast<float>(x), 417.0f,
                       16.0f, 16.0f, c, false);
        }
    }
    if (hovered >= 0)
    {
        // The three hover texts have consecutive ids from 750, in the order of the images array.
        drawHoverText(target, static_cast<float>(279 + 18 * hovered), 407.0f, gameData.text(kButtonTextId + hovered));
    }
}

// Lists the rectangles of the text in the screen's top left corner: the pinned lines when the view
// is framed, since the list is elsewhere then, and the list with its filter words when it is not.
// The sizes repeat what drawLine, draw and drawPinnedLines put on screen, so texts and offsets
// have to stay the same in both.
void ChatWindow::topLeftRows(std::vector<UiRect>& rows) const
{
    // A row's backdrop is as tall as the face's line, which may pass the row pitch.
    const float height = std::max(static_cast<float>(kRowHeight), canvas.lineHeight());
    rows.clear();
    if (log.framed)
    {
        for (int i = 0; i < kPinnedCount; ++i)
        {
            if (pinnedShown(i))
            {
                const ChatLog::HistoryEntry& entry = log.history[kFirstPinned + static_cast<std::size_t>(i)];
                rows.push_back(
                    {0.0f, static_cast<float>(kRowHeight * i), canvas.textWidth(pinnedLineText(entry)), height});
            }
        }
        return;
    }
    const auto left = static_cast<float>(anchorX + 10);
    for (const ChatPageRow& row : log.visibleRows(anchorX == 0))
    {
        const auto top = static_cast<float>(anchorY - kRowHeight * row.slot - 16);
        if (!rowShown(anchorX + 10, static_cast<int>(top)))
        {
            continue;
        }
        const ChatLine& line = log.lines[row.row];
        const float speaker = line.name.empty() ? 0.0f : std::floor(canvas.textWidth(line.name + ": "));
        rows.push_back({left, top, speaker + canvas.textWidth(line.text), height});
    }
    if (const std::string words = log.filterList(); !words.empty() && rowShown(anchorX + 10, anchorY))
    {
        // Measured with the bold width because draw uses bold text for this line; the plain width
        // would not fit it.
        rows.push_back({left, static_cast<float>(anchorY),
                        canvas.boldTextWidth(gameData.text(kFilterTitleId) + ": " + words), height});
    }
}

void ChatWindow::drawPinnedLines(UiCanvas& target, const ChatBalloons::Hero& hero)
{
    for (int i = 0; i < kPinnedCount; ++i)
    {
        if (!pinnedShown(i))
        {
            continue;
        }
        const std::size_t index = kFirstPinned + static_cast<std::size_t>(i);
        const ChatLog::HistoryEntry& entry = log.history[index];
        // Asks for the unframed colours in both views, because these lines lie outside the panel
        // and need their dark backdrop.
        ChatLineColours colours = chatLineColours(entry.kind, kTextColour, false);
        const std::string text = pinnedLineText(entry);
        const float textWidth = target.textWidth(text);
        // Stored for pickPinned, which has no drawn text of its own to measure.
        log.historyWidths[index] = textWidth;
        const int top = kRowHeight * i;
        // The same conditions as in pickPinned, apart from the right press, so a line blinks when
        // a right click would choose its speaker.
        if (within(mouseX, 0, floorOf(textWidth)) && within(mouseY, top, top + kRowHeight) && hero.chatOpen &&
            hero.inSafeZone && entry.name != hero.name && blinkB % 6 < 3)
        {
            std::swap(colours.text, colours.background);
        }
        target.drawText(0.0f, static_cast<float>(top), text, colours.text, colours.background);
    }
}

} // namespace zq
