// The archer event window: state from the event messages, the button layout, drawing and the mouse.
#include "windows/RivaruVadiviWindow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/ItemStats.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/EventMessages.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/EventMessageBox.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemModels.hpp"
#include "windows/ItemTooltip.hpp"
#include "windows/WindowSounds.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Limits both the entry field and the characters that groupCode shows.
constexpr std::size_t kCodeLength = 12;
// Used for counting the pages of the name list in apply and for choosing the rows in prepare, so
// both follow a change here.
constexpr int kLinesPerPage = 10;
constexpr float kArcherPanelLeft = 450.0f;
constexpr float kArcherPanelWidth = 190.0f;
// Centred in the panel: 450 + (190 - 120) / 2 = 485.
constexpr float kArcherButtonLeft = 485.0f;
constexpr float kArcherButtonWidth = 120.0f;
constexpr float kArcherButtonHeight = 22.0f;
constexpr float kHelpY = 80.0f;
constexpr float kRegisterY = 165.0f;
constexpr float kArrowTop = 375.0f;
constexpr float kArrowSize = 19.0f;
// The two arrows lie evenly about the panel's middle at x 545: the left one covers 505 to 524, the
// right one 566 to 585.
constexpr float kLeftArrowX = 505.0f;
constexpr float kRightArrowX = 566.0f;
constexpr float kCloseX = 475.0f;
constexpr float kCloseY = 395.0f;
constexpr std::uint32_t kText = 0xffd2e6ff;

// Filter for the code field: ASCII digits and letters only. Small letters are let through here
// because handleMouse turns them into capitals.
bool codeCharacter(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

/// Floored mouse in [left, left + w] x [top, top + h], both edges included.
bool hitClosed(const UiMouse& mouse, float left, float top, float w, float h)
{
    return mouse.inside(left, top, w, h);
}

void fullWidthText(UiCanvas& canvas, float y, std::string_view text, const TextStyle& style)
{
    drawLabel(canvas, kArcherPanelLeft, y, text, kArcherPanelWidth, 1, style);
}

// Draws the wrapped text at 15 pixels a line and returns the y below the last one, or the given y
// when there are no lines. The mode 1 buttons are placed by the same 15 pixels, so the two must
// change together.
float textBlock(UiCanvas& canvas, float y, std::string_view text, std::uint32_t colour, bool bold)
{
    const std::vector<std::string> lines = messageLines(text);
    for (const std::string& line : lines)
    {
        fullWidthText(canvas, y, line, {colour, 0, bold});
        y += 15.0f;
    }
    return y;
}

void drawPanelButton(UiCanvas& canvas, const UiMouse& mouse, const RivaruVadiviButton& button, const Texture* art)
{
    const float y = button.y;
    drawImage(canvas, art, kArcherButtonLeft, y, kArcherButtonWidth, kArcherButtonHeight, 0.0f, 0.0f, 0.83203125f, 1.0f,
              button.enabled ? 0xffffffffU : 0xff666666U, 0);
    // Hover draws the same art again, tinted, over the first pass. A disabled button gets no
    // hover, in line with handleMouse ignoring clicks on it.
    if (button.enabled && mouse.inside(kArcherButtonLeft, y, kArcherButtonWidth, kArcherButtonHeight))
    {
        drawImage(canvas, art, kArcherButtonLeft, y, kArcherButtonWidth, kArcherButtonHeight, 0.0f, 0.0f, 0.83203125f,
                  1.0f, 0xff6699cc, 2);
    }
    // The label is centred on y + 11, half of the button's height of 22.
    drawLabel(canvas, kArcherButtonLeft, centredTextTop(canvas, y + 11.0f), button.label, kArcherButtonWidth, 1,
              {button.enabled ? 0xffd2e6ffU : 0xff545c66U, 0, false});
}

// The item shown in the panel: its encoded bytes and the rectangle that serves both for placing
// the model and for the hover test.
struct ItemSpot
{
    ItemBytes bytes;
    UiRect rect;
};

// Only modes 1 and 2 show an item. The model, the type lookup and the tooltip all start from this
// result, so an empty one turns all three off together.
std::optional<ItemSpot> itemSpot(int mode)
{
    if (mode == 1)
    {
        return ItemSpot{{0xD5, 0x00, 0x01, 0x80}, {540.0f, 145.0f, 10.0f, 10.0f}};
    }
    if (mode == 2)
    {
        return ItemSpot{{0xD5, 0x0F, 0x01, 0x80}, {535.0f, 145.0f, 17.0f, 17.0f}};
    }
    return std::nullopt;
}

/// The mouse over the shown item, as its model's hover and its tooltip read it.
bool overSpot(const ItemSpot& spot, const UiMouse& mouse)
{
    return mouse.inside(spot.rect.x, spot.rect.y, spot.rect.width, spot.rect.height);
}

// Must agree with the condition under which prepare draws the arrows, or clicks would land on
// arrows that are not visible.
bool hasPageArrows(const RivaruVadiviState& state)
{
    return (state.mode == 2 || state.mode == 4) && state.pages > 1;
}

} // namespace

// Turns one event message into window state. Mode 0 means closed, 1 to 4 choose the page layout;
// kinds not listed leave everything as it was.
void RivaruVadiviState::apply(const EventNotice& notice)
{
    switch (notice.kind)
    {
    case EventNoticeKind::Named94:
        // The message's value is one below the mode: 0 opens mode 1 and 2 opens mode 3. Values
        // outside 0 to 3 are clamped to the nearest mode.
        mode = std::clamp(notice.value + 1, 1, 4);
        count = notice.value2;
        text = notice.text;
        page = 1;
        // Two pages suit mode 2, where page 1 lists three thresholds and page 2 holds the single
        // one from values[7]. Modes 1 and 3 show no arrows, so the number has no effect there.
        pages = 2;
        // Value 2 is mode 3, the code entry, which must start without the result text of an
        // earlier try; -1 means no result.
        if (notice.value == 2)
        {
            resultText = -1;
        }
        break;
    case EventNoticeKind::Value95:
        count = notice.value2;
        break;
    case EventNoticeKind::Text96:
        text = notice.text;
        break;
    case EventNoticeKind::ValueTable:
        // `values` must be at least as long as the message's table, since the copy checks no
        // bounds. The window reads entries 0 to 3 in mode 1, 4 to 7 as thresholds in mode 2, and 8
        // to 10 as the second number of the mode 2 lines.
        std::copy(notice.values.begin(), notice.values.end(), values.begin());
        break;
    case EventNoticeKind::NameList:
        // A name list opens mode 4 by itself, whatever was shown before, and starts at page 1.
        mode = 4;
        page = 1;
        pages = static_cast<std::int32_t>(notice.names.size() / kLinesPerPage) + 1;
        lines = notice.names;
        break;
    case EventNoticeKind::Signal9704:
        mode = 0;
        break;
    case EventNoticeKind::Value9D:
        // The cast makes negative values large, so one comparison covers both ends: 0 to 3 give
        // texts 911 to 914, and anything else gives 901.
        resultText = static_cast<std::uint32_t>(notice.value) <= 3U ? 911 + notice.value : 901;
        break;
    default:
        break;
    }
}

RivaruVadiviWindow::RivaruVadiviWindow(TextureCache& textures)
    : frame(textures), buttonArt(textures.get("Interface/Message_box.jpg", false)),
      levelBox(textures.get("Interface/Level_box.jpg", false)),
      dividerArt(textures.get("Interface/Trading_line.jpg", false)),
      fieldArt(textures.get("Interface/Item_Money.jpg", false)),
      digitArt(textures.get("Interface/FontTest.tga", false)), arrowArt{textures.get("Interface/back1.jpg", false),
                                                                        textures.get("Interface/back2.jpg", false),
                                                                        textures.get("Interface/back3.jpg", false)},
      codeField(kCodeLength, false, codeCharacter)
{
}

void RivaruVadiviWindow::onEvent(const EventNotice& notice)
{
    // The state goes first because the test below reads the mode that this very message has set.
    state.apply(notice);
    // The typed code is dropped when the entry page opens and when the window is closed by the
    // event, so no old code reappears.
    if ((notice.kind == EventNoticeKind::Named94 && state.mode == 3) || notice.kind == EventNoticeKind::Signal9704)
    {
        codeField.setText("");
    }
}

// Closes the window and drops the typed code without telling the caller through an action; the
// counts and tables stay.
void RivaruVadiviWindow::clearInput()
{
    state.mode = 0;
    codeField.setText("");
}

// Single source of the button layout: prepare draws this list and handleMouse tests clicks against
// it, each building it anew. Both need the same `owned`, or a button could look enabled and not
// react. The first number of each action is the kind that handleMouse returns.
std::vector<RivaruVadiviButton> RivaruVadiviWindow::buttons(const RivaruVadiviState::Owned& owned,
                                                            const GameData& gameData) const
{
    std::vector<RivaruVadiviButton> list;
    const int mode = state.mode;
    if (mode < 1 || mode > 4)
    {
        return list;
    }
    // The help button is present in all four modes.
    list.push_back({kHelpY, gameData.text(218), true, {2, 0, 0, {}}});
    if (mode == 1 || mode == 2)
    {
        // Modes 1 and 2 share the register button; k is 0 or 1 and tells the caller which of the
        // two was meant, matching has0 and has1.
        const int k = mode - 1;
        list.push_back(
            {kRegisterY, gameData.text(mode == 1 ? 886 : 893), mode == 1 ? owned.has0 : owned.has1, {3, k, 0, {}}});
    }
    if (mode == 1)
    {
        // The exchange buttons follow the help text, whose height depends on the language's wrapping.
        const auto n = static_cast<float>(messageLines(gameData.text(887)).size());
        // The help text starts at y 215 with 15 pixels a line, so the first button sits 5 pixels
        // below it: three lines end at 260 and the button starts at 265.
        float y = 15.0f * n + 220.0f;
        for (int i = 0; i < 4; ++i)
        {
            const int value = state.values[static_cast<std::size_t>(i)];
            // Unused thresholds take no room: the buttons below move up, but the action keeps the
            // index i of the table entry and not the row.
            if (value <= 0)
            {
                continue;
            }
            list.push_back({y, formatNumbers(gameData.text(888), {value}), state.count >= value, {4, 0, i, {}}});
            y += 30.0f;
        }
    }
    else if (mode == 2 && state.page == 1)
    {
        float y = 225.0f;
        for (int i = 0; i < 3; ++i)
        {
            const int value = state.values[static_cast<std::size_t>(4 + i)];
            if (value <= 0)
            {
                continue;
            }
            list.push_back({y, formatNumbers(gameData.text(895), {value}), state.count >= value, {4, 1, i, {}}});
            y += 45.0f;
        }
    }
    else if (mode == 2)
    {
        // Without a positive threshold the page's button stays disabled, so that it never looks live and
        // does nothing.
        const int value = state.values[7];
        // Page 2 has two faces: without a stored text it offers the exchange, enabled once the
        // count reaches values[7]; with one it offers action 5, which carries that text.
        if (state.text.empty())
        {
            list.push_back({225.0f,
                            formatNumbers(gameData.text(895), {value}),
                            value >= 1 && state.count >= value,
                            {4, 1, 3, {}}});
        }
        else
        {
            list.push_back({255.0f, gameData.text(899), value >= 1, {5, 0, 0, state.text}});
        }
    }
    else if (mode == 3)
    {
        // An empty field disables the button, so action 6 carries at least one character.
        list.push_back({240.0f, gameData.text(906), !codeField.text.empty(), {6, 0, 0, codeField.text}});
    }
    return list;
}

// Draws the whole panel from the state without changing it: frame and titles, the part belonging
// to the mode, then buttons, arrows and the close button. Later parts lie over earlier ones.
void RivaruVadiviWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const RivaruVadiviState::Owned& owned,
                                 const GameData& gameData, double timeSeconds) const
{
    const int mode = state.mode;
    if (mode == 0)
    {
        return;
    }
    frame.draw(canvas, kArcherPanelLeft, 0.0f, false);
    drawCenteredLabel(canvas, 485.0f, centredTextTop(canvas, 12.0f), 120.0f, gameData.npcName(236), 0xffe6e6e6,
                      0xff141414);
    // Modes 1 to 4 take their titles from texts 243 to 246.
    drawCenteredLabel(canvas, 472.0f, centredTextTop(canvas, 22.0f), 150.0f, gameData.text(242 + mode), 0xffe6e6e6,
                      0xff141414);

    static constexpr std::array<std::array<int, 2>, 4> kHeaders{{{882, 883}, {889, 890}, {904, 905}, {915, 916}}};
    if (mode >= 1 && mode <= 4)
    {
        const auto& header = kHeaders[static_cast<std::size_t>(mode - 1)];
        fullWidthText(canvas, 50.0f, gameData.text(header[0]), {kText, 0, false});
        fullWidthText(canvas, 65.0f, gameData.text(header[1]), {kText, 0, false});
    }

    if (mode == 1 || mode == 2)
    {
        const bool first = mode == 1;
        drawImage(canvas, levelBox, 463.0f, 115.0f, 75.0f, 21.0f, 0.0f, 0.0f, 0.5859375f, 0.65625f, 0xffffffff, 1);
        drawLabel(canvas, 463.0f, centredTextTop(canvas, 125.0f), gameData.text(first ? 884 : 891), 75.0f, 1,
                  {kText, 0, false});
        // The right box is the left one mirrored: the texture starts at its far edge and runs back
        // by a negative width.
        drawImage(canvas, levelBox, 552.0f, 115.0f, 75.0f, 21.0f, 0.5859375f, 0.0f, -0.5859375f, 0.65625f, 0xffffffff,
                  1);
        drawLabel(canvas, 552.0f, centredTextTop(canvas, 125.0f), gameData.text(first ? 885 : 892), 75.0f, 1,
                  {kText, 0, false});
        // The left number is what the hero owns of the item, the right one the count reported by
        // the event. The exchange buttons compare their thresholds with the right one only.
        drawDigits(canvas, digitArt, 504.0f, 145.0f, first ? owned.count0 : owned.count1, 8.0f, 8.0f, 0xffffffff);
        drawDigits(canvas, digitArt, 592.0f, 145.0f, state.count, 8.0f, 8.0f, 0xff0099cc);
        drawImage(canvas, dividerArt, kArcherPanelLeft, 195.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f,
                  0xffffffff, 1);
    }

    if (mode == 1)
    {
        textBlock(canvas, 215.0f, gameData.text(887), kText, false);
    }
    else if (mode == 2 && state.page == 1)
    {
        float y = 215.0f;
        for (int i = 0; i < 3; ++i)
        {
            const auto at = static_cast<std::size_t>(4 + i);
            if (state.values[at] <= 0)
            {
                continue;
            }
            // The second number lies four entries after the threshold: row i = 2 reads values[6]
            // and values[10]. The last argument is the number counted from 1.
            fullWidthText(canvas, y, formatNumbers(gameData.text(894), {state.values[at], state.values[at + 4], i + 1}),
                          {kText, 0, false});
            y += 45.0f;
        }
    }
    else if (mode == 2 && state.text.empty())
    {
        fullWidthText(canvas, 215.0f, formatNumbers(gameData.text(896), {state.values[7]}), {kText, 0, false});
        textBlock(canvas, 265.0f, gameData.text(897), kText, false);
    }
    else if (mode == 2)
    {
        fullWidthText(canvas, 215.0f, gameData.text(898), {kText, 0, false});
        const std::string code = codePageToUtf8(groupCode(state.text));
        // Centres the code by its measured width, floored so that it starts on a whole pixel.
        canvas.drawLargeText(kArcherPanelLeft + std::floor((190.0f - canvas.largeTextWidth(code)) / 2.0f), 225.0f, code,
                             0xff0096d4);
        textBlock(canvas, 295.0f, gameData.text(897), kText, false);
    }
    else if (mode == 3)
    {
        drawImage(canvas, dividerArt, kArcherPanelLeft, 110.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f,
                  0xffffffff, 1);
        fullWidthText(canvas, 130.0f, gameData.text(906), {kText, 0, false});
        fullWidthText(canvas, 145.0f, gameData.text(907), {0xff67bfdf, 0, true});
        for (int i = 0; i < 3; ++i)
        {
            fullWidthText(canvas, 160.0f + 15.0f * static_cast<float>(i), gameData.text(908 + i),
                          {0xff67bfdf, 0, false});
        }
        drawImage(canvas, fieldArt, 485.0f, 210.0f, 120.0f, 18.0f, 0.0f, 0.0f, 0.8828125f, 0.5625f, 0xffffffff, 1);
        codeField.draw(canvas, 490.0f, centredTextTop(canvas, 219.0f), 0xffffffff, true, timeSeconds);
        if (state.resultText >= 0)
        {
            // The sine's sign switches between two colours, a full cycle taking about 0.63 seconds
            // (2 pi / 10).
            const std::uint32_t colour = std::sin(10.0 * timeSeconds) < 0.0 ? 0xff67d2ffU : 0xff3d7e99U;
            float y = 270.0f;
            for (const std::string& line : messageLines(gameData.text(state.resultText)))
            {
                // The black copy one pixel lower is the shadow, so it has to be drawn before the
                // coloured line.
                drawLabel(canvas, kArcherPanelLeft, y + 1.0f, line, kArcherPanelWidth, 1, {0xff000000, 0, true});
                drawLabel(canvas, kArcherPanelLeft, y, line, kArcherPanelWidth, 1, {colour, 0, true});
                y += 15.0f;
            }
        }
    }
    else if (mode == 4)
    {
        drawImage(canvas, dividerArt, kArcherPanelLeft, 110.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f,
                  0xffffffff, 1);
        if (state.lines.empty())
        {
            textBlock(canvas, 216.0f, gameData.text(897), kText, true);
        }
        else
        {
            fullWidthText(canvas, 130.0f, gameData.text(917), {kText, 0, false});
            // Page 2 starts at entry 10 and shows up to entry 19; the loop also stops at the end
            // of the list. The max keeps a page below 1 from becoming a huge unsigned index.
            const std::size_t first = static_cast<std::size_t>(std::max(0, state.page - 1)) * kLinesPerPage;
            float y = 150.0f;
            for (std::size_t i = first; i < state.lines.size() && i < first + kLinesPerPage; ++i)
            {
                // Every other row gets a dark strip, counted from the top of the page so that the
                // first row has one on each page.
                if ((i - first) % 2 == 0)
                {
                    canvas.fillRect(463.0f, y, 164.0f, canvas.largeLineHeight(), 0x80000000);
                }
                const std::string code = codePageToUtf8(groupCode(state.lines[i]));
                canvas.drawLargeText(463.0f + std::floor((164.0f - canvas.largeTextWidth(code)) / 2.0f), y, code,
                                     0xff0096d4);
                y += 20.0f;
            }
        }
    }

    for (const RivaruVadiviButton& button : buttons(owned, gameData))
    {
        drawPanelButton(canvas, mouse, button, buttonArt);
    }

    if ((mode == 2 || mode == 4) && state.pages >= 2)
    {
        // Centred on 384.5, the middle of the arrows: 375 + 19 / 2.
        fullWidthText(canvas, centredTextTop(canvas, 384.5f),
                      std::to_string(state.page) + "/" + std::to_string(state.pages), {0xffffffff, 0, true});
        const auto arrow = [&](float x, bool mirrored)
        {
            const bool over = mouse.inside(x, kArrowTop, kArrowSize, kArrowSize);
            // Three pictures: resting, hovered, and hovered with the button held. Holding the
            // mouse elsewhere leaves the arrow at rest.
            const Texture* art = over ? (mouse.held ? arrowArt[2] : arrowArt[1]) : arrowArt[0];
            // One set of art serves both directions, the right arrow being flipped by the negative
            // texture width.
            drawImage(canvas, art, x, kArrowTop, kArrowSize, kArrowSize, mirrored ? 1.0f : 0.0f, 0.0f,
                      mirrored ? -1.0f : 1.0f, 1.0f, 0xffffffff, 1);
        };
        if (state.page > 1)
        {
            arrow(kLeftArrowX, false);
        }
        if (state.page < state.pages)
        {
            arrow(kRightArrowX, true);
        }
    }

    drawCloseButton(canvas, frame.close, kCloseX, kCloseY, 0xffffffff);
    if (mouse.inside(kCloseX, kCloseY, 24.0f, 24.0f))
    {
        // Drawn last, so the hint lies over the panel and the close button.
        drawBoxedText(canvas, 477.0f, 380.0f, gameData.text(247));
    }
}

void RivaruVadiviWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext,
                                      const UiMouse& mouse, float timeMs) const
{
    const std::optional<ItemSpot> spot = itemSpot(state.mode);
    if (!spot)
    {
        return;
    }
    // The layer is a setting on the shared renderer. It has to be put back to 0 after the item, or
    // models prepared later would land on layer 2 too.
    models.layer = 2;
    prepareItemModel(modelContext, models, body, spot->bytes, {spot->rect, false, overSpot(*spot, mouse), timeMs});
    models.layer = 0;
}

// The type of the shown item while the mouse is over it; empty in modes without an item.
std::optional<int> RivaruVadiviWindow::itemTypeAt(const UiMouse& mouse) const
{
    const std::optional<ItemSpot> spot = itemSpot(state.mode);
    if (!spot || !overSpot(*spot, mouse))
    {
        return std::nullopt;
    }
    return itemTypeOf(spot->bytes);
}

// Draws the item's tooltip in a pass of its own, apart from prepare. Nothing is drawn when the
// mouse is elsewhere or the item tables have no definition, which decodeItem needs as a reference.
void RivaruVadiviWindow::prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, InventoryWindow& tooltipContext) const
{
    const std::optional<ItemSpot> spot = itemSpot(state.mode);
    if (!spot)
    {
        return;
    }
    const UiRect& r = spot->rect;
    const ItemDefinition* definition = tooltipContext.tables.items.find(kArcherEventItem);
    if (!overSpot(*spot, mouse) || definition == nullptr)
    {
        return;
    }
    const GameData* gameData = tooltipContext.gameData;
    // The tooltip context may lack game data; decoding then goes on with a null client info.
    const ItemStats item = decodeItem(spot->bytes, *definition, gameData != nullptr ? &gameData->clientInfo : nullptr);
    const std::vector<TooltipLine> lines =
        itemTooltip(item, tooltipContext.tables, tooltipContext.heroStats, TooltipPrice{});
    // Anchored at the middle of the item's rectangle, cut to a whole pixel: 535 + 17 / 2 = 543.5
    // becomes 543 in mode 2.
    drawTooltipBox(canvas, lines, tooltipContext.tables.items.size(kArcherEventItem).height,
                   std::trunc(r.x + r.width / 2.0f), 145.0f);
}

// One input step: the code field first, then a click is offered in turn to the buttons, the page
// arrows, the close button and the panel itself. Whoever takes it clears `mouse.clicked`, so a
// click has one effect at most. Kind 0 in the result means that nothing was chosen.
RivaruVadiviAction RivaruVadiviWindow::handleMouse(UiMouse& mouse, const Input& input, bool mouseOverHud,
                                                   const RivaruVadiviState::Owned& owned, const GameData& gameData,
                                                   Audio& audio, bool& consumed)
{
    // Runs before the buttons are built, so that a click in the same step finds the button state
    // and the code as just typed.
    if (state.mode == 3)
    {
        codeField.handleInput(input);
        std::string upper = codeField.text;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        // The field is written back only when a small letter was found, so its text is left alone
        // in other steps.
        if (upper != codeField.text)
        {
            codeField.setText(upper);
        }
    }
    // Decided before any click is handled: a click that closes the window still counts as taken,
    // although the mode is 0 afterwards.
    consumed = state.mode != 0 && hitClosed(mouse, kArcherPanelLeft, 0.0f, kArcherPanelWidth, 433.0f);
    RivaruVadiviAction action;
    if (state.mode == 0)
    {
        return action;
    }
    if (mouse.clicked)
    {
        for (const RivaruVadiviButton& button : buttons(owned, gameData))
        {
            // A disabled button does not end the search; its click falls through and is swallowed
            // as a click on the panel.
            if (button.enabled &&
                hitClosed(mouse, kArcherButtonLeft, button.y, kArcherButtonWidth, kArcherButtonHeight))
            {
                mouse.clicked = false;
                action = button.action;
                break;
            }
        }
    }
    // Page turns change the state here; kind 1 only reports them to the caller. The page stays
    // between 1 and `pages`, as each arrow is tested only when there is a page in its direction.
    if (action.kind == 0 && mouse.clicked && hasPageArrows(state))
    {
        if (state.page >= 2 && hitClosed(mouse, kLeftArrowX, kArrowTop, kArrowSize, kArrowSize))
        {
            --state.page;
            action.kind = 1;
            mouse.clicked = false;
        }
        else if (state.page < state.pages && hitClosed(mouse, kRightArrowX, kArrowTop, kArrowSize, kArrowSize))
        {
            ++state.page;
            action.kind = 1;
            mouse.clicked = false;
        }
    }
    if (action.kind == 0 && mouse.clicked)
    {
        if (hitClosed(mouse, kCloseX, kCloseY, 24.0f, 24.0f))
        {
            mouse.clicked = false;
            state.mode = 0;
            action.kind = 7;
        }
        else if (consumed || mouseOverHud)
        {
            mouse.clicked = false;
        }
    }
    if (action.kind == 7)
    {
        codeField.setText("");
    }
    else if (action.kind != 0)
    {
        audio.play(kClickSound);
    }
    return action;
}

std::string groupCode(std::string_view code)
{
    std::string out;
    for (std::size_t i = 0; i < kCodeLength; ++i)
    {
        if (i == 4 || i == 8)
        {
            out += " - ";
        }
        const char c = i < code.size() ? code[i] : '\0';
        if (c == '\0')
        {
            break;
        }
        out += c;
    }
    return out;
}

} // namespace zq
