// The guild panel and the guild dialog: state, mouse and drawing.
#include "windows/GuildWindow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/GuildRegistry.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Keeps and draws the guild panel with its scrolled member list, and the dialog with the name
// field and the 8 by 8 mark editor. setMembers fills the list; scrollBar, visibleRows and row turn
// scrollOffset into places on the screen, and input and drawing both go through them. scrollOffset
// counts the members hidden after the lowest row, so 0 shows the end of the list. handleMouse does
// not carry out removal, closing, OK or Cancel but reports them in result. Dialog and panel have
// separate open flags, and the dialog is handled and drawn first.
constexpr float kGuildTrackTop = 78.0f;
constexpr float kGuildTrackBottom = 370.0f;
constexpr float kTrackHeight = kGuildTrackBottom - kGuildTrackTop;

} // namespace

std::pair<std::string, std::string> splitInTwoLines(std::string_view text)
{
    constexpr std::size_t kOneLine = 14;
    const std::size_t n = text.size();
    if (n <= kOneLine)
    {
        return {std::string(text), std::string()};
    }
    std::size_t cut = n / 2 + 2;
    // The first space within two places of the middle wins and stays at the head of the second
    // line. Without one the cut is at n / 2 + 2: a text of 20 is searched from 8 to 12 and else
    // breaks at 12. As n is at least 15 here, the range stays inside the text.
    for (std::size_t p = n / 2 - 2; p <= n / 2 + 2; ++p)
    {
        if (text[p] == ' ')
        {
            cut = p;
            break;
        }
    }
    return {std::string(text.substr(0, cut)), std::string(text.substr(cut))};
}

GuildWindow::GuildWindow(TextureCache& textures)
    : frame(textures), markCellFrame(textures.get("Interface/InventoryBox2.jpg", false)),
      fieldBack(textures.get("Interface/Item_Money.jpg", false)), okButton(textures.get("Interface/ok.jpg", false)),
      okButtonHover(textures.get("Interface/ok2.jpg", false)),
      cancelButton(textures.get("Interface/cancel.jpg", false)),
      cancelButtonHover(textures.get("Interface/cancel2.jpg", false)),
      scrollArrow(textures.get("Interface/nis_btnarrow.jpg", false)),
      scrollTrack(textures.get("Interface/nis_back.jpg", false)),
      scrollThumb(textures.get("Interface/nis_bar.jpg", false))
{
}

void GuildWindow::setMembers(std::vector<GuildMember> list, std::uint32_t guildScore, std::string_view heroName)
{
    score = guildScore;
    // Counted before the move takes the contents out of list.
    memberCount = static_cast<std::int32_t>(list.size());
    members = std::move(list);
    // The first member is taken as the master, so the order of the list matters.
    heroIsMaster = !members.empty() && members.front().name == heroName;
    draggingThumb = false;
    // The largest offset puts member 0 on the top row: with 30 members it is 6, and the rows show
    // members 0 to 23.
    scrollOffset = std::max(0, listSize() - kPageRows);
}

const GuildMember* GuildWindow::member(std::int32_t index) const
{
    if (index < 0 || index >= listSize())
    {
        return nullptr;
    }
    // The pointer holds only until setMembers replaces the list.
    return &members[static_cast<std::size_t>(index)];
}

void GuildWindow::clampOffset(std::int32_t offset)
{
    // A list no longer than a page has 0 as its single offset.
    scrollOffset = std::clamp(offset, 0, std::max(0, listSize() - kPageRows));
}

void GuildWindow::scroll(std::int32_t pages)
{
    // A positive count moves towards the first members, as a larger offset hides more of the
    // list's end.
    clampOffset(scrollOffset + kPageRows * pages);
}

void GuildWindow::setNoticeLines(std::string_view text)
{
    // Split before the conversion: in UTF-8 a character may take several bytes, and the cut could
    // fall inside one.
    const auto [first, second] = splitInTwoLines(text);
    notice = {codePageToUtf8(first), codePageToUtf8(second)};
}

void GuildWindow::openDialog(std::int32_t kind)
{
    dialogOpen = true;
    dialogKind = kind;
    // Just the name starts empty; the painted mark and the selected colour are kept.
    if (kind == 1)
    {
        nameField.setText("");
    }
}

void GuildWindow::closeDialog()
{
    dialogOpen = false;
    dialogKind = 0;
    nameField.setText("");
}

void GuildWindow::handleKeys(const Input& input)
{
    if (dialogOpen && dialogKind == 1)
    {
        nameField.handleInput(input);
    }
}

GuildWindow::ScrollBar GuildWindow::scrollBar() const
{
    const int n = listSize();
    // An empty list would divide by zero below, so it gets a thumb that fills the track.
    if (n == 0)
    {
        return ScrollBar{kGuildTrackBottom - kTrackHeight, kTrackHeight};
    }
    const float share = static_cast<float>(kPageRows) / static_cast<float>(n);
    const float h = std::max(10.0f, kTrackHeight * std::min(1.0f, share));
    // Offsets are measured from the bottom of the track. With 48 members the thumb is 146 high;
    // offset 0 puts its top at 224 and offset 24 at 78, the track's top. The minimum height of 10
    // leaves something to grip when the list is long.
    const float t = kGuildTrackBottom - kTrackHeight * (static_cast<float>(scrollOffset) / static_cast<float>(n)) - h;
    return ScrollBar{t, h};
}

std::int32_t GuildWindow::visibleRows() const
{
    return std::max(0, std::min(kPageRows, listSize() - scrollOffset));
}

std::pair<float, std::int32_t> GuildWindow::row(std::int32_t i) const
{
    const int n = listSize();
    // Row i counts upwards from the lowest one. A short list is pushed up so that member 0 still
    // stands at y 72: with 5 members, row 0 is member 4 at y 124 and row 4 is member 0 at y 72.
    const int step = n > kPageRows ? i : kPageRows - n + i;
    return {371.0f - 13.0f * static_cast<float>(step), n - scrollOffset - i - 1};
}

bool GuildWindow::mayRemove(std::int32_t index, std::string_view heroName) const
{
    // The index is not checked and must come from a visible row. The master may remove anyone,
    // others just themselves.
    return heroIsMaster || members[static_cast<std::size_t>(index)].name == heroName;
}

bool GuildWindow::handleMouse(UiMouse& mouse, bool rightHeld, float& wheel, std::string_view heroName,
                              MouseResult& result, Audio& audio)
{
    // The fields of result are set but not cleared here, so the caller must pass a fresh one.
    // Buttons clear mouse.clicked when they take it, which keeps the tests further down from
    // answering the same click.
    bool used = false;
    const bool overPanel = mouse.withinFloored(450, 0, 190, 433);
    if (dialogOpen)
    {
        used = overPanel;
        if (dialogKind == 1)
        {
            for (int r = 0; r < 8; ++r)
            {
                for (int c = 0; c < 8; ++c)
                {
                    if (mouse.withinFloored(500.0f + 15.0f * c, 100.0f + 15.0f * r, 15, 15))
                    {
                        std::uint8_t& cell = mark[static_cast<std::size_t>(8 * r + c)];
                        // A tap pressed and let go within one frame is never seen held, but paints its cell.
                        if (mouse.held || mouse.clicked)
                        {
                            cell = static_cast<std::uint8_t>(selectedColour);
                        }
                        // Tested after the left button, so that erasing wins when both are down.
                        if (rightHeld)
                        {
                            cell = 0;
                        }
                    }
                }
            }
            for (int r = 0; r < 2; ++r)
            {
                for (int c = 0; c < 8; ++c)
                {
                    if (mouse.clicked && mouse.withinFloored(465.0f + 20.0f * c, 260.0f + 20.0f * r, 20, 20))
                    {
                        mouse.clicked = false;
                        audio.play(kClickSound, 1.0f);
                        // The palette is two rows of eight: the third cell of the second row gives
                        // 8 + 2 = 10. Colour 0 is the empty cell, so painting with it erases.
                        selectedColour = 8 * r + c;
                    }
                }
            }
        }
        if (mouse.clicked && mouse.withinFloored(470, 350, 70, 21))
        {
            mouse.clicked = false;
            // dialogOpen stays set; closing the dialog is left to the caller.
            result.okPressed = true;
            audio.play(kClickSound, 1.0f);
        }
        if (mouse.clicked && mouse.withinFloored(550, 350, 70, 21))
        {
            mouse.clicked = false;
            result.cancelPressed = true;
        }
    }
    if (!open)
    {
        // Otherwise a drag could go on when the panel is opened again with the button down.
        draggingThumb = false;
        return used;
    }
    const int n = listSize();
    const int maxOffset = std::max(0, n - kPageRows);
    if (draggingThumb && !mouse.held)
    {
        draggingThumb = false;
    }
    if (draggingThumb)
    {
        // A drag keeps the mouse even after the pointer has left the panel.
        used = true;
        const ScrollBar bar = scrollBar();
        // The wanted top of the thumb: the pointer less the distance at which it was gripped.
        const float y = std::floor(mouse.y) - dragOffset;
        if (y < kGuildTrackTop)
        {
            scrollOffset = maxOffset;
        }
        else if (y > kGuildTrackBottom - bar.thumbHeight)
        {
            scrollOffset = 0;
        }
        else
        {
            // Clamped to 0..n, not to the page maximum: inside the track it never passes n - 24.
            const float share = (kGuildTrackBottom - y - bar.thumbHeight + 0.5f) / kTrackHeight * static_cast<float>(n);
            // This reverses the sum in scrollBar, with half a pixel added so that truncation does
            // not land one row short. With 48 members and a thumb of 146, y 100 gives 124.5 / 292
            // * 48 = 20.47, so the offset is 20.
            scrollOffset = std::clamp(static_cast<int>(std::trunc(share)), 0, n);
        }
    }
    if (memberCount > 0 && mouse.withinFloored(460, 57, 170, 330))
    {
        if (wheel != 0.0f)
        {
            clampOffset(scrollOffset - 3 * static_cast<int>(std::trunc(wheel)));
            // Zeroed so that whatever reads the wheel after this call does not scroll as well.
            wheel = 0.0f;
        }
        if (mouse.clicked)
        {
            for (int i = 0; i < visibleRows(); ++i)
            {
                const auto [y, index] = row(i);
                // Clearing the click on a hit keeps the remaining rows from matching. The list
                // itself is not touched here.
                if (mouse.clicked && mayRemove(index, heroName) && mouse.withinFloored(598, y, 12, 10))
                {
                    mouse.clicked = false;
                    audio.play(kClickSound, 1.0f);
                    result.member = index;
                    result.removeRequested = true;
                }
            }
        }
        if (mouse.clicked && mouse.withinFloored(609, 65, 13, 13))
        {
            mouse.clicked = false;
            clampOffset(scrollOffset - 1);
            audio.play(kClickSound, 1.0f);
        }
        if (mouse.clicked && mouse.withinFloored(609, 366, 13, 13))
        {
            mouse.clicked = false;
            clampOffset(scrollOffset + 1);
            audio.play(kClickSound, 1.0f);
        }
        // The same limit as in prepareList, so that the bar answers only when it is drawn.
        if (n >= kPageRows && mouse.clicked)
        {
            const ScrollBar bar = scrollBar();
            if (mouse.withinFloored(611, bar.thumbTop, 13, bar.thumbHeight))
            {
                mouse.clicked = false;
                draggingThumb = true;
                // Without this distance the thumb's top would jump to the pointer as soon as the
                // drag begins.
                dragOffset = std::floor(mouse.y) - bar.thumbTop;
            }
            else if (mouse.withinFloored(611, kGuildTrackTop, 13, bar.thumbTop - kGuildTrackTop))
            {
                mouse.clicked = false;
                clampOffset(scrollOffset - kPageRows);
            }
            else if (mouse.withinFloored(611, bar.thumbTop + bar.thumbHeight, 13,
                                         kGuildTrackBottom - bar.thumbTop - bar.thumbHeight))
            {
                mouse.clicked = false;
                clampOffset(scrollOffset + kPageRows);
            }
        }
        used = true;
    }
    else if (overPanel)
    {
        used = true;
    }
    if (mouse.clicked && mouse.withinFloored(475, 395, 24, 24))
    {
        mouse.clicked = false;
        result.closeRequested = true;
    }
    return used;
}

void GuildWindow::prepare(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, const GuildRegistry& registry,
                          GuildMarkCache& marks, std::int32_t guildIndex, std::string_view heroName, double time) const
{
    // Drawn first, so that the panel, which stands in the same place, comes on top when both are
    // open.
    if (dialogOpen)
    {
        prepareDialog(canvas, data, mouse, marks, time);
    }
    if (!open)
    {
        return;
    }
    frame.draw(canvas, 450, 0, false);
    std::string title = data.text(180);
    // The range is tested before slot() is called; outside it the title stays text 180.
    if (guildIndex >= 0 && guildIndex < GuildRegistry::kSlotCount)
    {
        title = codePageToUtf8(registry.slot(guildIndex).name) + " (Score:" + std::to_string(score) + ")";
    }
    drawWindowTitle(canvas, 450, 0, title);
    if (memberCount == 0)
    {
        canvas.drawText(470, 50, data.text(185), kHelpColour, 0);
        canvas.drawText(470, 65, data.text(186), kHelpColour, 0);
        canvas.drawText(470, 80, data.text(187), kHelpColour, 0);
    }
    for (std::size_t k = 0; k < notice.size(); ++k)
    {
        if (!notice[k].empty())
        {
            // Centred on x 545, the middle of the 190 wide panel. Half the width is floored to
            // start on a whole pixel: a width of 101 starts at 495.
            const float x = 545.0f - std::floor(canvas.textWidth(notice[k]) / 2.0f);
            canvas.drawText(x, 44.0f + 14.0f * static_cast<float>(k), notice[k], 0xffc8ff64, 0x80000000);
        }
    }
    if (memberCount > 0)
    {
        prepareList(canvas, data, mouse, registry, marks, guildIndex, heroName);
    }
    drawCloseButton(canvas, frame.close, 475, 395, kWhite);
    if (mouse.withinFloored(475, 395, 24, 24))
    {
        drawBoxedText(canvas, 475, 382, data.text(220));
    }
}

void GuildWindow::prepareList(UiCanvas& canvas, const GameData& data, const UiMouse& mouse,
                              const GuildRegistry& registry, GuildMarkCache& marks, std::int32_t guildIndex,
                              std::string_view heroName) const
{
    if (listSize() >= kPageRows)
    {
        const ScrollBar bar = scrollBar();
        drawImage(canvas, scrollArrow, 611, 65, 13, 13, 0, 0, 0.8125f, 0.8125f, kWhite, 1);
        // The negative height turns the same arrow image over for the lower end.
        drawImage(canvas, scrollArrow, 611, 383, 13, -13, 0, 0, 0.8125f, 0.8125f, kWhite, 1);
        drawImage(canvas, scrollTrack, 611, kGuildTrackTop, 13, kTrackHeight, 0, 0, 0.8125f, 0.8125f, kWhite, 0);
        drawImage(canvas, scrollThumb, 612, bar.thumbTop, 11, bar.thumbHeight, 0, 0, 0.6875f, 0.6875f, kWhite, 0);
    }
    for (int i = 0; i < visibleRows(); ++i)
    {
        const auto [y, index] = row(i);
        const GuildMember& m = members[static_cast<std::size_t>(index)];
        // 0xff stands for an offline member; other values are server numbers counted from 0, hence
        // the + 1 below.
        const bool online = m.server != 0xff;
        const std::string name = codePageToUtf8(m.name);
        if (index == 0)
        {
            // The guild's mark goes beside member 0 alone. If there is no texture the place stays
            // empty and the name keeps its indent.
            if (const Texture* markTexture = marks.get(registry, guildIndex, 1))
            {
                drawImage(canvas, markTexture, 468, y, 8, 8, 0, 0, 0, 0, kWhite, 1);
            }
            drawBoldText(canvas, 481, y, name, online ? 0xffffffffu : 0xc4c4c4ffu, 0xff962828);
        }
        else
        {
            drawBoldText(canvas, 468, y, name, online ? 0xffffe6d2u : 0xc4c4c4d2u, 0);
        }
        if (online)
        {
            drawBoldText(canvas, 570, y, "(" + std::to_string(m.server + 1) + ")", 0xff00c4ff, 0);
        }
        if (mayRemove(index, heroName))
        {
            drawImage(canvas, frame.close, 595, y - 1, 13, 11, 0, 0, 0.75f, 0.75f, kWhite, 1);
            if (mouse.withinFloored(595, y - 1, 13, 11))
            {
                if (mouse.held)
                {
                    drawImage(canvas, frame.closeHighlighted, 595, y - 1, 13, 11, 0, 0, 0.75f, 0.75f, kWhite, 1);
                }
                // On the hero's own row the button leaves the guild, whoever leads it.
                drawBoxedText(canvas, 575, y - 1, data.text(m.name == heroName ? 188 : 189));
            }
        }
    }
}

void GuildWindow::drawMarkCell(UiCanvas& canvas, GuildMarkCache& marks, float x, float y, float size, int colour) const
{
    // The frame reaches one pixel past the cell on each side, so a cell of 13 at x 501 fills the
    // 15 wide square from x 500 that handleMouse tests. Positions and sizes must change in both
    // places.
    drawImage(canvas, markCellFrame, x - 1, y - 1, size + 2, size + 2, 0, 0, size / 32.0f, size / 30.0f, kWhite, 1);
    if (colour == 0)
    {
        drawImage(canvas, marks.emptyMark(), x, y, size, size, 0, 0, 0, 0, kWhite, 1);
    }
    else
    {
        canvas.fillRect(x, y, size, size, guildMarkColor(colour, true));
    }
}

void GuildWindow::prepareDialog(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, GuildMarkCache& marks,
                                double time) const
{
    frame.draw(canvas, 450, 0, false);
    drawWindowTitle(canvas, 450, 0, data.text(180));
    // Kind 0 shows a text, kind 1 the name and mark editor; any other kind gets just the frame and
    // the two buttons.
    if (dialogKind == 0)
    {
        drawBoldText(canvas, 470, 50, data.text(181), kHelpColour, 0);
    }
    else if (dialogKind == 1)
    {
        drawImage(canvas, fieldBack, 505, 60, 113, 18, 0, 0, 0.8828125f, 0.5625f, kWhite, 1);
        drawBoldText(canvas, 467, 62, data.text(182), kHelpColour, 0);
        nameField.draw(canvas, 510, 62, kHelpColour, true, time);
        for (int r = 0; r < 8; ++r)
        {
            for (int c = 0; c < 8; ++c)
            {
                drawMarkCell(canvas, marks, 501.0f + 15.0f * c, 101.0f + 15.0f * r, 13,
                             mark[static_cast<std::size_t>(8 * r + c)]);
            }
        }
        for (int k = 0; k < 16; ++k)
        {
            drawMarkCell(canvas, marks, 466.0f + 20.0f * (k % 8), 261.0f + 20.0f * (k / 8), 18, k);
        }
        // The larger cell previews the colour that the left button paints with.
        drawMarkCell(canvas, marks, 466, 231, 23, selectedColour);
        canvas.drawText(500, 230, data.text(183), kHelpColour, 0);
        canvas.drawText(500, 245, data.text(184), kHelpColour, 0);
    }
    // Both button rectangles repeat the ones in handleMouse, so they have to be moved together.
    drawImage(canvas, mouse.withinFloored(470, 350, 70, 21) ? okButtonHover : okButton, 470, 350, 70, 21, 0, 0, 0, 0,
              kWhite, 1);
    drawImage(canvas, mouse.withinFloored(550, 350, 70, 21) ? cancelButtonHover : cancelButton, 550, 350, 70, 21, 0, 0,
              0, 0, kWhite, 1);
}

} // namespace zq
