// The quest dialog: frame, requirement rows and item models, accept button, money row, dialog lines and
// answers, and the mouse.
#include "windows/QuestDialogWindow.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/QuestKillTable.hpp"
#include "data/QuestLog.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemModels.hpp"
#include "windows/QuestTexts.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

namespace
{

// Draws the quest dialog afresh from the quest log and the hero on each call, and turns clicks
// into the codes the scene acts on. prepare lays out the panel and its texts, prepareItems adds
// the item models, and itemTypeAt and handleMouse test the mouse against the same constants and
// helpers, so a layout change should go through those shared values. Of the window's own fields
// handleMouse changes just the open flag, which a closing answer or the close button clears. A
// click it acts on is cleared in the mouse, so later handlers do not see it.
constexpr std::uint32_t kMet = 0xff67bfdf;
// Colours are packed as alpha, blue, green, red from the high byte to the low one, so this value
// is red.
constexpr std::uint32_t kOpen = 0xff1e1eff;
constexpr std::uint32_t kDialogColour = 0xffd2e6ff;
constexpr float kDialogPanelLeft = 450.0f;
constexpr float kDialogPanelRight = 640.0f;
constexpr float kDialogPanelBottom = 433.0f;
constexpr float kDialogRowLeft = 510.0f;
constexpr float kDialogFirstRow = 240.0f;
constexpr float kDialogRowStep = 25.0f;
constexpr float kDialogButtonLeft = 485.0f;
constexpr float kDialogButtonTop = 355.0f;
constexpr float kDialogButtonWidth = 120.0f;
constexpr float kDialogButtonHeight = 24.0f;
constexpr float kDialogCloseLeft = 475.0f;
constexpr float kDialogCloseTop = 395.0f;
constexpr float kDialogCloseSize = 24.0f;
constexpr float kBlockCentre = 129.0f;
constexpr float kAnswerRow = 18.0f;
constexpr float kLowAnswersTop = 250.0f;
constexpr float kItemLeft = 480.0f;
constexpr float kItemTop = 235.0f;
constexpr float kItemSize = 20.0f;
constexpr int kModeRequirements = 1;
constexpr int kModeMoney = 3;
constexpr std::string_view kOpenSound = "Sound/iCreateWindow.wav";

// The top of the answers: right below the lines in mode 1, else at a fixed row.
float answersTop(const QuestLog& log)
{
    // The lines start at 129 - 9 * (n + m) and take 18 each, so they end at 129 + 9 * (n - m).
    // With 3 lines and 2 answers the lines stand at 84, 102 and 120 and the answers begin at 138.
    // prepare and handleMouse both take the top from here, which keeps drawing and clicking
    // aligned.
    const auto n = static_cast<float>(log.textLines().size());
    const auto m = static_cast<float>(log.answerLines().size());
    return log.questState() == kModeRequirements ? kBlockCentre + 9.0f * (n - m) : kLowAnswersTop;
}

/// Where the dialog shows the model of the row'th item it asks for.
UiRect requiredItemRect(std::size_t row)
{
    // Row 0 starts at 235 and row 2 at 285. The boxes are 20 high on a step of 25, which leaves a
    // gap of 5 between two models.
    return {kItemLeft, kItemTop + kDialogRowStep * static_cast<float>(row), kItemSize, kItemSize};
}

/// The packed form of an item type at level 0, as the dialog shows what it asks for.
ItemBytes requiredItemBytes(const QuestItemNeed& need)
{
    // The low eight bits go into the first byte and bit 8 becomes the 0x80 flag of the fourth, so
    // type 0x1a3 gives a3, 0, 0, 80 in hex. Higher bits of the type are not carried.
    return {static_cast<std::uint8_t>(need.itemType & 0xff), 0, 0,
            static_cast<std::uint8_t>((need.itemType & 0x100) != 0 ? 0x80 : 0)};
}

// Darkens a colour by scaling its three colour channels while the alpha byte stays as it was. The
// factor must lie in 0 to 1, because a larger one could push a channel past 255 and into its
// neighbour.
std::uint32_t scaled(std::uint32_t colour, float a)
{
    // The product is cut down to a whole number before it is shifted back: a channel of 255 at 0.3
    // becomes 76.
    const auto channel = [&](int shift)
    { return static_cast<std::uint32_t>(static_cast<float>((colour >> shift) & 0xff) * a) << shift; };
    return (colour & 0xff000000u) | channel(16) | channel(8) | channel(0);
}

} // namespace

// The textures are looked up once here and kept as pointers, as is the game data, so the data
// object has to outlive the window.
QuestDialogWindow::QuestDialogWindow(TextureCache& textures, const GameData& data)
    : gameData(&data), backTop(textures.get("Interface/Item_Back01.jpg", false)),
      backBottom(textures.get("Interface/Item_Back02.jpg", false)),
      line(textures.get("Interface/Trading_line.jpg", false)), button(textures.get("Interface/Message_box.jpg", false)),
      moneyBar(textures.get("Interface/Item_Money.jpg", false)), close(textures.get("Interface/exit_01.jpg", false))
{
}

void QuestDialogWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const QuestLog& log,
                                const QuestHero& hero) const
{
    if (!open)
    {
        return;
    }
    // The two backgrounds meet at 256 and end at 256 + 177 = 433, the panel bottom that
    // handleMouse tests. The texture fractions cut out the used part: 0.7421875 is 190 / 256.
    drawImage(canvas, backTop, kDialogPanelLeft, 0.0f, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, kWhite, 0);
    drawImage(canvas, backBottom, kDialogPanelLeft, 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, kWhite,
              0);
    drawImage(canvas, line, kDialogPanelLeft, 225.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f, kWhite, 1);

    const int mode = log.questState();
    if (mode == kModeRequirements)
    {
        drawImage(canvas, line, kDialogPanelLeft, 325.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f, kWhite, 1);
        float y = kDialogFirstRow;
        // Stays true when no row is drawn, so a quest without requirements shows a bright accept
        // button.
        bool allMet = true;
        std::uint32_t lastColour = kDialogColour;
        // Draws one requirement and moves y down for the next, so kill targets and items share one
        // running column. It also gathers what the button below needs: whether all rows so far are
        // met, and the colour of the latest one.
        const auto row = [&](const std::string& text, bool met)
        {
            lastColour = met ? kMet : kOpen;
            allMet = allMet && met;
            drawLabel(canvas, kDialogRowLeft, y, text, 0.0f, 0, TextStyle{lastColour, 0, true});
            y += kDialogRowStep;
        };
        if (log.isKillQuest() && killTable != nullptr)
        {
            // The names go on as a bare pointer without a length, so a table with fewer than
            // kQuestKillNameCount entries is passed as null instead of being read past its end.
            const std::string* texts =
                killTable->names.size() >= kQuestKillNameCount ? killTable->names.data() : nullptr;
            for (const QuestCondition& condition : log.killTargets())
            {
                row(questConditionText(*gameData, texts, condition, condition.currentValue(hero)),
                    condition.isMet(hero));
            }
        }
        // A requirement of the quest file is one item of a type and level, and no quest message adds a count to
        // it: the row names the item with its level.
        for (const QuestItemNeed& need : log.requiredItems(hero))
        {
            row(itemName(*gameData, need.itemType, need.level), !need.missing);
        }
        // Full brightness when all is met, 0.3 otherwise, and 0.4 while the mouse is held on the
        // button in either case. This is display only: handleMouse returns kAccept without looking
        // at the requirements.
        float a = allMet ? 1.0f : 0.3f;
        if (mouse.held && mouse.within(kDialogButtonLeft, kDialogButtonTop, kDialogButtonWidth, kDialogButtonHeight))
        {
            a = 0.4f;
        }
        drawImage(canvas, button, kDialogButtonLeft, kDialogButtonTop, kDialogButtonWidth, kDialogButtonHeight, 0.0f,
                  0.0f, 0.83203125f, 1.0f, scaled(kWhite, a), 1);
        const std::string& accept = gameData->text(699);
        // The label is centred by hand on 545, the middle of the button (485 + 60). Flooring the
        // half width keeps the position whole: a width of 41 starts the text at 525.
        const float w = measureText(canvas, accept, false);
        drawLabel(canvas, 545.0f - std::floor(w / 2.0f), 360.0f, accept, 0.0f, 0,
                  TextStyle{scaled(allMet ? kDialogColour : lastColour, a), 0, false});
    }
    else if (mode == kModeMoney && (!log.isKillQuest() || log.requiredMoney() > 0))
    {
        // An ordinary quest shows this row even for an amount of zero; a kill quest gets here only
        // when it asks for money.
        drawImage(canvas, moneyBar, 500.0f, 367.7f, 113.0f, 18.0f, 0.0f, 0.0f, 0.8828125f, 0.5625f, kWhite, 1);
        drawLabel(canvas, 470.0f, 370.0f, gameData->text(198), 0.0f, 0, TextStyle{0xff96dcff, 0xff282828, false});
        const Rgb rgb = moneyColor(log.requiredMoney());
        // The channels are put together by hand because the packed form wants blue above green and
        // red in the lowest byte.
        const std::uint32_t colour =
            0xff000000u | (static_cast<std::uint32_t>(rgb.b) << 16) | (static_cast<std::uint32_t>(rgb.g) << 8) | rgb.r;
        drawLabel(canvas, 510.0f, 370.0f, withThousands(log.requiredMoney()), 0.0f, 0,
                  TextStyle{colour, 0xff282828, false});
    }

    drawCloseButton(canvas, close, kDialogCloseLeft, kDialogCloseTop, kWhite);
    // The hover test uses the same rectangle as the click test in handleMouse, so the hint appears
    // exactly where a click closes the dialog.
    if (mouse.within(kDialogCloseLeft, kDialogCloseTop, kDialogCloseSize, kDialogCloseSize))
    {
        drawHoverText(canvas, kDialogCloseLeft, 382.0f, gameData->text(225));
    }

    // With neither a current quest nor a kill quest there is no NPC name or title to show, but the
    // dialog lines below are still drawn.
    if (log.currentQuest() != nullptr || log.isKillQuest())
    {
        drawLabel(canvas, 485.0f, 12.0f, gameData->npcName(log.questNumber()), 120.0f, 1,
                  TextStyle{0xfff0ff96, 0, false});
        drawLabel(canvas, 472.0f, 22.0f, log.currentQuestTitle(), 150.0f, 1, TextStyle{0xffffdcc8, 0, false});
    }

    const std::vector<std::string>& lines = log.textLines();
    const std::vector<std::string>& answers = log.answerLines();
    const auto n = static_cast<float>(lines.size());
    const auto m = static_cast<float>(answers.size());
    // The block is placed by the total of lines and answers, so it moves up by 9 for each one
    // added. This start is used in each mode, even where the answers stand at the fixed row.
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const float w = measureText(canvas, lines[i], false);
        drawLabel(canvas, 550.0f - std::floor(w / 2.0f),
                  kBlockCentre - 9.0f * (n + m) + kAnswerRow * static_cast<float>(i), lines[i], 0.0f, 0,
                  TextStyle{kDialogColour, 0, false});
    }
    const float top = answersTop(log);
    // Rounding goes toward zero, as in handleMouse's integer division, so both pick the same row.
    // With the top at 250, a mouse at 291 gives 41 / 18, row 2; a point less than 18 above the top
    // still counts as row 0.
    const auto hovered = static_cast<int>(std::trunc((std::floor(mouse.y) - top) / kAnswerRow));
    const bool nearColumn = std::fabs(556.0f - std::floor(mouse.x)) <= 106.0f;
    for (std::size_t j = 0; j < answers.size(); ++j)
    {
        const float w = measureText(canvas, answers[j], true);
        const bool lit = static_cast<int>(j) == hovered && nearColumn;
        drawLabel(canvas, 550.0f - std::floor(w / 2.0f), top + kAnswerRow * static_cast<float>(j), answers[j], 0.0f, 0,
                  TextStyle{lit ? 0xff0000ffu : kMet, 0, true});
    }
}

void QuestDialogWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext,
                                     const QuestLog& log, const QuestHero& hero, const UiMouse& mouse,
                                     float timeMs) const
{
    if (!open || log.questState() != kModeRequirements)
    {
        return;
    }
    // The layer is state of the shared renderer and outlasts this call, so it is put back to 0
    // after the loop. An early return added in between would leave later models on layer 2.
    models.layer = 2;
    const std::vector<QuestItemNeed> needs = log.requiredItems(hero);
    for (std::size_t row = 0; row < needs.size(); ++row)
    {
        const UiRect rect = requiredItemRect(row);
        // While modelContext.hand is set, no required item reacts to the mouse.
        const bool hovered = !modelContext.hand && mouse.inside(rect.x, rect.y, rect.width, rect.height);
        prepareItemModel(modelContext, models, body, requiredItemBytes(needs[row]),
                         ItemModelOptions{rect, false, hovered, timeMs});
    }
    models.layer = 0;
}

std::optional<int> QuestDialogWindow::itemTypeAt(const UiMouse& mouse, const QuestLog& log, const QuestHero& hero) const
{
    if (!open || log.questState() != kModeRequirements)
    {
        return std::nullopt;
    }
    const std::vector<QuestItemNeed> needs = log.requiredItems(hero);
    for (std::size_t row = 0; row < needs.size(); ++row)
    {
        const UiRect rect = requiredItemRect(row);
        if (mouse.inside(rect.x, rect.y, rect.width, rect.height))
        {
            // The type is read back from the same packed bytes that prepareItems draws, so the
            // answer matches the model on screen. A mouse in the gap between two boxes falls
            // through to nullopt.
            return itemTypeOf(requiredItemBytes(needs[row]));
        }
    }
    return std::nullopt;
}

int QuestDialogWindow::handleMouse(UiMouse& mouse, QuestLog& log, const QuestHero& hero, Audio& audio, bool& overPanel)
{
    overPanel = false;
    if (!open)
    {
        return kNothing;
    }
    // Set before the click test, so the caller learns that the mouse is over the panel in frames
    // without a click too.
    overPanel = mouse.within(kDialogPanelLeft, 0.0f, kDialogPanelRight - kDialogPanelLeft, kDialogPanelBottom);
    if (!mouse.clicked)
    {
        return kNothing;
    }
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    const float top = answersTop(log);
    const auto m = static_cast<int>(log.answerLines().size());
    const auto d = static_cast<int>(std::trunc(fy - top));
    // Answers are tested before the buttons and win where they overlap: six answers from 250 reach
    // down to 358, past the accept button's top at 355. There is no lower bound on d, so a click
    // in this column above the answers comes in here as well.
    if (fy >= 0.0f && d < static_cast<int>(kAnswerRow) * m && std::fabs(566.0f - fx) <= 106.0f)
    {
        mouse.clicked = false;
        const int index = d / static_cast<int>(kAnswerRow);
        // A click 18 or more above the first answer gives a negative index. It has already been
        // consumed and must not reach answerState.
        if (index < 0)
        {
            return kNothing;
        }
        // The log is not const here: it picks the outcome of the answer, and that outcome is
        // passed on as this method's result. Only kClose is also acted on here; the rest is for
        // the caller.
        const int result = log.answerState(index, hero, gameData->text(kDefaultAnswerText));
        audio.play(kOpenSound, 1.0f);
        if (result == kClose)
        {
            open = false;
        }
        return result;
    }
    if (mouse.within(kDialogButtonLeft, kDialogButtonTop, kDialogButtonWidth, kDialogButtonHeight))
    {
        mouse.clicked = false;
        // In the money mode the money row lies partly over this area, so the click is used up
        // without accepting anything.
        if (log.questState() == kModeMoney)
        {
            return kNothing;
        }
        audio.play(kOpenSound, 1.0f);
        return kAccept;
    }
    if (mouse.within(kDialogCloseLeft, kDialogCloseTop, kDialogCloseSize, kDialogCloseSize))
    {
        mouse.clicked = false;
        open = false;
        // The same code as an answer that ends the dialog, so the caller needs one path for both.
        return kClose;
    }
    return kNothing;
}

} // namespace zq
