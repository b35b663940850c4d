// The event menu window and schedule: bracket rows, ticket look-up and the entry choice.
#include "windows/EventMenuWindow.hpp"

#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/Inventory.hpp"
#include "data/TextWrap.hpp"
#include "graphics/TextureCache.hpp"
#include "net/EventMessages.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zq
{

namespace
{

// Turns a schedule of level brackets into a left-hand menu and turns a click on one of its rows
// into an action for the caller. Notices fill the schedule; drawing and the mouse step both read
// it, along with the hero's context, so they need the same values to agree on which rows react.
// They also share the row geometry, through the top functions and overRow. The window changes
// nothing but the click flag: the mode is set from outside, and the returned action names the
// text, bracket or slot to use. The bag searches find the ticket for that action.
constexpr float kMenuPanelLeft = 260.0f;
constexpr float kMenuRowLeft = 285.0f;
constexpr float kRowRight = 425.0f;
// The test is a plain less-than, so a maximum of 10000 is still printed while 10001 and the
// default 99999 are not.
constexpr std::int32_t kOpenEnded = 10001;

// The first kind's rows: 35 units high, 45 apart from y 210; the second kind's: 33 high, 40 apart from 170.
float firstKindTop(int row)
{
    return 210.0f + 45.0f * static_cast<float>(row);
}

float secondKindTop(int row)
{
    return 170.0f + 40.0f * static_cast<float>(row);
}

// Left and top edges count, right and bottom edges do not. First-kind row 1 takes y from 255 to
// just below 290, and the gap from there to 300 belongs to no row.
bool overRow(float x, float y, float top, float height)
{
    return x >= kMenuRowLeft && x < kRowRight && y >= top && y < top + height;
}

// The texts must hold their placeholders in the order row number, minimum, maximum, since values
// are filled in by position. The default last row of the first kind, 250 to 99999, passes only 4
// and 250 to the open text.
std::string bracketLabel(const GameData& gameData, int closedText, int openText, int row, const LevelBracket& bracket)
{
    if (bracket.max < kOpenEnded)
    {
        const std::array<std::int32_t, 3> values{row + 1, bracket.min, bracket.max};
        return fillDecimalPlaceholders(gameData.text(closedText), values);
    }
    const std::array<std::int32_t, 2> values{row + 1, bracket.min};
    return fillDecimalPlaceholders(gameData.text(openText), values);
}

void drawFirstKind(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const EventSchedule& schedule,
                   const EventMenuContext& context, const Texture* rowArt)
{
    for (int i = 0; i < 4; ++i)
    {
        const float y = firstKindTop(i);
        // The hero's level plays no part here: a row he cannot enter lights up too, because a
        // click on it still answers with a text.
        const bool lit = overRow(mouse.x, mouse.y, y, 35.0f) && !context.holdingItem;
        drawImage(canvas, rowArt, kMenuRowLeft, y, 140.0f, 35.0f, 0.0f, 0.0f, 0.83203125f, 1.0f,
                  lit ? kWhite : 0xffb2cce6, 1);
        drawLabel(canvas, 297.0f, y + 12.0f,
                  bracketLabel(gameData, 645, 646, i, schedule.brackets[static_cast<std::size_t>(i)]), 116.0f, 1,
                  TextStyle{0xc41432ff, 0, true});
    }
    drawWindowTitle(canvas, kMenuPanelLeft, 0.0f, gameData.text(39));
    for (int j = 0; j < 6; ++j)
    {
        drawLabel(canvas, 290.0f, 80.0f + 20.0f * static_cast<float>(j), gameData.text(670 + j), 130.0f, 1,
                  TextStyle{kWhite, 0, false});
    }
}

void drawSecondKind(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const EventSchedule& schedule,
                    const EventMenuContext& context, const Texture* rowArt)
{
    for (int i = 0; i < 6; ++i)
    {
        const float y = secondKindTop(i);
        std::uint32_t colour = 0xff806666;
        // Rows outside the hero's level stay dark even under the mouse, matching handleMouse,
        // which ignores clicks on them.
        if (schedule.fits(i, context.level, context.classThree))
        {
            colour = overRow(mouse.x, mouse.y, y, 33.0f) && !context.holdingItem ? kWhite : 0xffe6b2b2;
        }
        drawImage(canvas, rowArt, kMenuRowLeft, y, 140.0f, 33.0f, 0.0f, 0.0f, 0.83203125f, 1.0f, colour, 1);
        drawLabel(canvas, 295.0f, y + 12.0f,
                  bracketLabel(gameData, 847, 848, i, schedule.classBracket(i, context.classThree)), 120.0f, 1,
                  TextStyle{0xdcffdcbe, 0, true});
    }
    drawWindowTitle(canvas, kMenuPanelLeft, 0.0f, gameData.text(846));
    // The wrap works on code-page text, so each finished line has to be turned back into UTF-8
    // before it is drawn.
    const std::vector<std::string> lines = wrapTextByCharacters(utf8ToCodePage(gameData.text(832)), 7, 26);
    for (std::size_t j = 0; j < lines.size(); ++j)
    {
        drawLabel(canvas, 290.0f, 64.0f + 20.0f * static_cast<float>(j), codePageToUtf8(lines[j]), 130.0f, 1,
                  TextStyle{kWhite, 0, false});
    }
}

} // namespace

void EventSchedule::update(const EventNotice& notice)
{
    const auto take = [&](std::span<LevelBracket> rows)
    {
        // The shorter of message and table sets the count, so surplus pairs are dropped instead of
        // written past the array.
        const std::size_t n = std::min(notice.pairs.size(), rows.size());
        for (std::size_t i = 0; i < n; ++i)
        {
            rows[i] = {static_cast<std::int32_t>(notice.pairs[i].first),
                       static_cast<std::int32_t>(notice.pairs[i].second)};
        }
    };
    if (notice.kind == EventNoticeKind::Schedule)
    {
        take(brackets);
    }
    else if (notice.kind == EventNoticeKind::ScheduleLong)
    {
        take(classBrackets);
    }
}

const LevelBracket& EventSchedule::classBracket(int row, bool classThree) const
{
    // The row is clamped before the class offset is added, so a bad row cannot reach into the
    // other class's half. Row 2 with classThree gives index 8, by default levels 111 to 160.
    const int r = std::clamp(row, 0, 5) + (classThree ? 6 : 0);
    return classBrackets[static_cast<std::size_t>(r)];
}

bool EventSchedule::fits(int row, int level, bool classThree) const
{
    const LevelBracket& bracket = classBracket(row, classThree);
    return bracket.min <= level && level <= bracket.max;
}

int EventSchedule::compare(int row, int level) const
{
    const LevelBracket& bracket = brackets[static_cast<std::size_t>(std::clamp(row, 0, 3))];
    // With the default brackets, level 180 gives 1 for row 1 (100 to 179), 0 for row 2 and 2 for
    // row 3.
    if (level > bracket.max)
    {
        return 1;
    }
    return level < bracket.min ? 2 : 0;
}

EventMenuWindow::EventMenuWindow(TextureCache& textures)
    : frame(textures), rowArt(textures.get("Interface/Message_box.jpg", false))
{
}

void EventMenuWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData,
                              const EventSchedule& schedule, const EventMenuContext& context) const
{
    if (mode == 0)
    {
        return;
    }
    frame.draw(canvas, kMenuPanelLeft, 0.0f, false);
    // Any mode other than 0 and 1 counts as the second kind, here and in handleMouse.
    if (mode == 1)
    {
        drawFirstKind(canvas, mouse, gameData, schedule, context, rowArt);
    }
    else
    {
        drawSecondKind(canvas, mouse, gameData, schedule, context, rowArt);
    }
}

EventMenuAction EventMenuWindow::handleMouse(UiMouse& mouse, const EventSchedule& schedule,
                                             const EventMenuContext& context, bool& consumed) const
{
    // The panel and row edges are whole numbers, so the floored position hits the same row as the
    // unfloored one used for drawing.
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    consumed = false;
    if (mode == 0 || x < kMenuPanelLeft || x >= 450.0f || y < 0.0f || y >= 433.0f)
    {
        return {};
    }
    consumed = true;
    // The click is taken before the next test, so it is used up even with an item in the hand. The
    // inventory dereferences below rely on that test's null check.
    const bool clicked = std::exchange(mouse.clicked, false);
    if (!clicked || context.holdingItem || context.inventory == nullptr)
    {
        return {};
    }
    if (mode == 1)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (!overRow(x, y, firstKindTop(i), 35.0f))
            {
                continue;
            }
            // The level is checked before the ticket, so a hero outside the bracket gets the level
            // text (686 above, 687 below) whether or not he carries a ticket.
            const int c = schedule.compare(i, context.level);
            if (c != 0)
            {
                return {1, c == 1 ? 686 : 687, 0, 0};
            }
            // A level-0 ticket goes before one of the bracket's level.
            std::optional<int> ticket = findBagItem(*context.inventory, kFirstTicket, 0);
            if (!ticket)
            {
                // Ticket levels count from 1 while rows count from 0: row 2 looks for a level-3
                // ticket, yet the action still carries bracket 2.
                ticket = findBagItem(*context.inventory, kFirstTicket, i + 1);
            }
            return ticket ? EventMenuAction{3, -1, i, *ticket} : EventMenuAction{2, 677, 0, 0};
        }
        return {};
    }
    for (int i = 0; i < 6; ++i)
    {
        // Unlike the first kind, a row that does not fit is passed over without a text.
        if (!schedule.fits(i, context.level, context.classThree) || !overRow(x, y, secondKindTop(i), 33.0f))
        {
            continue;
        }
        const std::optional<int> ticket = findBagItem(*context.inventory, kSecondTicket, i + 1);
        return ticket ? EventMenuAction{3, -1, i + 1, *ticket} : EventMenuAction{2, 854, 0, 0};
    }
    return {};
}

std::optional<int> findBagItem(const Inventory& inventory, int itemIndex, int level)
{
    for (int column = Inventory::kBagColumns - 1; column >= 0; --column)
    {
        for (int row = Inventory::kBagRows - 1; row >= 0; --row)
        {
            // Slots are numbered row by row, so going up a column steps back by kBagColumns each
            // time.
            const int slot = Inventory::kFirstBagSlot + column + Inventory::kBagColumns * row;
            const ItemStats* item = inventory.item(slot);
            if (item != nullptr && item->type == itemIndex && (level == -1 || item->level == level))
            {
                return slot;
            }
        }
    }
    return std::nullopt;
}

int countBagItems(const Inventory& inventory, int itemIndex, int level,
                  const std::function<int(int index, int level)>& stacks)
{
    int count = 0;
    for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
    {
        const ItemStats* item = inventory.item(slot);
        if (item == nullptr || item->type != itemIndex || (level != -1 && item->level != level))
        {
            continue;
        }
        // An empty stacks function is tested first, as calling it would throw; each item then
        // counts as 1. A stacking item with durability 5 and a single one that does not stack add
        // up to 6.
        count += stacks && stacks(item->type, item->level) != 0 ? item->durability : 1;
    }
    return count;
}

int eventEntryTextA(int code)
{
    constexpr std::array<int, 5> kTexts{677, 678, 686, 687, 679};
    // Codes start at 1, hence the shift by one. Code 1 gives 677, the text the menu itself shows
    // when the first kind's ticket is missing.
    return code >= 1 && code <= 5 ? kTexts[static_cast<std::size_t>(code - 1)] : -1;
}

int eventEntryTextB(int code)
{
    constexpr std::array<int, 5> kTexts{854, 852, 686, 687, 853};
    return code >= 1 && code <= 5 ? kTexts[static_cast<std::size_t>(code - 1)] : -1;
}

std::uint8_t eventTicketLevel(int bracket)
{
    return static_cast<std::uint8_t>(bracket & 0xFF);
}

std::uint8_t eventTicketLevelAlt(int bracket)
{
    // Brackets 0 to 3 become 12 to 15, apart from the 1 to 6 that the second kind sends.
    return static_cast<std::uint8_t>((bracket + 12) & 0xFF);
}

std::string fillDecimalPlaceholders(std::string text, std::span<const std::int32_t> values)
{
    std::size_t from = 0;
    for (const std::int32_t value : values)
    {
        const std::size_t at = text.find("%d", from);
        if (at == std::string::npos)
        {
            break;
        }
        const std::string digits = std::to_string(value);
        text.replace(at, 2, digits);
        // Searching on from behind the written digits keeps values and placeholders in step. For
        // "%d-%d" with 10 and 99, the search resumes at 2, finds the next placeholder at 3 and
        // yields "10-99".
        from = at + digits.size();
    }
    return text;
}

} // namespace zq
