// The chaos mix window: groups, the box and its items, the mix request, sparkles, results and the scene's side.
#include "windows/ChaosMixWindow.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ItemMessages.hpp"
#include "net/NpcMessages.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "windows/EventMessageBox.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemBoxCells.hpp"
#include "windows/ItemModels.hpp"
#include "windows/ItemTooltip.hpp"
#include "windows/WindowDrawing.hpp"
#include "windows/WindowRanges.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

namespace zq
{

namespace
{

// Runs the mixing window: the player picks a group, lays items in a grid, and confirms a mix that
// the server then decides. handleMouse recognises the box's contents on each call, and drawing and
// the confirmation rely on that result. dialog says which box is on top (0 none, 1 group choice, 2
// confirmation, 3 result text), while state is 0 when idle, 1 while waiting for the server and 2
// or more after an answer. The functions at the end pass server events and input to the window and
// then drain its queued text ids into the chat, so a new entry point that can queue a message
// needs the same drain.
constexpr std::array<std::string_view, ChaosMixWindow::kTextureCount> kMixTexturePaths{
    "Interface/Item_box.jpg",     "Interface/InventoryBox2.jpg",
    "Interface/mix_button1.jpg",  "Interface/mix_button2.jpg",
    "Interface/Message_box.jpg",  "Interface/Message_box1.jpg",
    "Interface/Message_box2.jpg", "Interface/ok.jpg",
    "Interface/ok2.jpg",          "Interface/cancel.jpg",
    "Interface/cancel2.jpg",      "Interface/FontTest.tga",
    "Effect/Shiny01.jpg",         "Effect/Shiny02.jpg",
    "Effect/flare01.jpg",
};

constexpr std::uint32_t kTextBackground = 0x80282828;
// The grid's origin is shared by hit tests, cell drawing, item models, counts, sparkles and
// tooltips, so moving the box here keeps them aligned.
constexpr float kMixBoxLeft = 275.0f;
constexpr float kMixBoxTop = 110.0f;
constexpr int kMixColumns = ItemGrid32::kColumns;
constexpr int kRows = ItemGrid32::kRows;
// The button's corner serves both its picture and overMixButton, which uses the same 44 by 32
// size.
constexpr float kButtonX = 335.0f;
constexpr float kButtonY = 300.0f;
// The state keeps growing after the result animation; it stops well before it could overflow.
constexpr int kStateLimit = std::numeric_limits<int>::max() - 4;

bool inClosed(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool overMixButton(const UiMouse& mouse)
{
    return inHalfOpen(mouse.x, kButtonX, kButtonX + 44.0f) && inHalfOpen(mouse.y, kButtonY, kButtonY + 32.0f);
}

// The floored mouse in a rectangle, both edges included.
bool flooredIn(const UiMouse& mouse, float left, float top, float right, float bottom)
{
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    // Flooring with both edges included makes an area one unit wider than the difference: 245 to
    // 395 accepts x from 245.0 up to just below 396.0.
    return inClosed(x, left, right) && inClosed(y, top, bottom);
}

void drawCentredBold(UiCanvas& canvas, float y, std::string_view text, std::uint32_t colour)
{
    // Centres on x 320 and floors the start, so a width of 101 begins at 269 and not 269.5.
    drawBoldText(canvas, std::floor(320.0f - boldTextWidth(canvas, text) / 2.0f), y, text, colour, 0);
}

} // namespace

// The window keeps pointers to the game data and prices, and the box is given a span over
// data.items. Both objects must outlive the window, and the item list must not be reallocated
// meanwhile.
ChaosMixWindow::ChaosMixWindow(TextureCache& textureCache, const GameData& data, const ItemPrices& itemPrices)
    : gameData(&data), prices(&itemPrices), frame(textureCache),
      box(ItemDefinitions(std::span<const ItemDefinition>(data.items)), &data)
{
    textures.reserve(kTextureCount);
    for (const std::string_view path : kMixTexturePaths)
    {
        // The drawing code picks textures by number, so the order of the path table matters: 11
        // holds the digits, and 12 to 14 the sparkles.
        textures.push_back(textureCache.get(path, false));
    }
}

void ChaosMixWindow::open()
{
    isOpen = true;
    // Ends any animation left from an earlier mix, since close leaves state as it was.
    state = 0;
    box.clear();
    // The group choice comes first: while dialog is not 0, slotUnder and freePlace give nothing.
    dialog = 1;
}

void ChaosMixWindow::close()
{
    isOpen = false;
    box.clear();
    recognition = ChaosMixRecognition{};
    // Forgetting the announced kind makes the next opening send its selection again, even for the
    // same mix.
    announcedKind = 0;
    mixValue1 = 0;
    mixValue2 = 0;
    dialog = 0;
}

bool ChaosMixWindow::requestClose(const InventoryWindow& inventory, ServerSession& session)
{
    // An item in the box or in the hand blocks closing. The request alone leaves the window open;
    // it closes when the MixClosed event arrives.
    if (box.isEmpty() && !inventory.hand)
    {
        session.closeChaosMix();
        return true;
    }
    queue(593, false);
    return false;
}

void ChaosMixWindow::setMixInfo(std::int32_t value1, std::uint32_t value2)
{
    // The values stay until the recognised kind changes, an item move is answered or the window
    // closes.
    mixValue1 = value1;
    mixValue2 = value2;
}

void ChaosMixWindow::onItemMoved(int destKind, int destSlot, const ItemBytes& bytes)
{
    // Whatever the answer, the next frame announces the box's mix again.
    announcedKind = 0;
    mixValue1 = 0;
    mixValue2 = 0;
    // Moves to other places still reset the announcement above, but the bytes enter the box only
    // if it was the destination and the window is open.
    if (destKind == static_cast<int>(ItemBoxKind::ChaosMixBox) && isOpen)
    {
        box.put(destSlot, bytes);
    }
}

void ChaosMixWindow::onMixResult(int code, const ItemBytes& bytes, Audio& audio)
{
    switch (code)
    {
    case 1:
        // Skipping past 1 ends the wait and starts the sparkle countdown in animate.
        state = 2;
        box.clear();
        // The ingredients are gone by now, so the result can take slot 0 of the empty box.
        box.put(0, bytes);
        audio.play("Sound/eMix.wav", 1.0f);
        audio.play("Sound/eGem.wav", 1.0f);
        queue(595, true);
        break;
    case 2:
    case 11:
        // Back to idle with the box untouched, so the player can change the items and try again.
        state = 0;
        queue(596, false);
        break;
    case 4:
    case 9:
        // Game texts are UTF-8: wrapped in the code page so that no character is cut.
        resultLines = messageLines(gameData->text(code == 4 ? 649 : 689));
        dialog = 3;
        state = 2;
        break;
    default:
        // An unlisted code still ends the wait; leaving state at 1 would keep the box locked.
        state = 2;
        break;
    }
}

void ChaosMixWindow::onMixFailed(std::span<const InventorySlot> records, Audio& audio)
{
    state = 2;
    queue(594, false);
    audio.play("Sound/eMix.wav", 1.0f);
    audio.play("Sound/eBreak.wav", 1.0f);
    // The box is rebuilt from the server's records, so items missing from them disappear and the
    // rest go to the slots the server names.
    box.clear();
    for (const InventorySlot& record : records)
    {
        box.put(record.slot, record.item);
    }
}

bool ChaosMixWindow::isMixing() const
{
    // State 1 lasts from the confirmed request until a result or failure arrives.
    return isOpen && state == 1;
}

std::optional<int> ChaosMixWindow::cellAt(const UiMouse& mouse, bool wantOwner) const
{
    const float x = std::floor(mouse.x) - kMixBoxLeft;
    const float y = std::floor(mouse.y) - kMixBoxTop;
    // Tested before the casts, which cut towards zero: an offset of -1 would otherwise become
    // column 0 and a click just left of the box would hit it.
    if (x < 0.0f || y < 0.0f)
    {
        return std::nullopt;
    }
    const auto column = static_cast<int>(x / kCell);
    const auto row = static_cast<int>(y / kCell);
    if (column > kMixColumns - 1 || row > kRows - 1)
    {
        return std::nullopt;
    }
    if (wantOwner)
    {
        // An item may cover several cells, so this gives the slot of the item lying over the cell,
        // or nothing for a free one.
        return box.ownerAt(column, row);
    }
    // Slots run row by row, the same order the drawing code undoes with % and / by the column
    // count.
    return column + kMixColumns * row;
}

bool ChaosMixWindow::groupRowHit(const UiMouse& mouse, int row)
{
    // The rows start at 180 and 265. drawDialog uses the same numbers for the buttons, so change
    // them together.
    const float top = 180.0f + 85.0f * static_cast<float>(row);
    return flooredIn(mouse, 245.0f, top, 395.0f, top + 35.0f);
}

std::optional<int> ChaosMixWindow::slotUnder(const UiMouse& mouse) const
{
    // Nothing can be reached while the server mixes or a dialog covers the box. States above 1 are
    // allowed, which leaves a finished result reachable.
    if (!isOpen || state == 1 || dialog != 0)
    {
        return std::nullopt;
    }
    return cellAt(mouse, true);
}

std::optional<std::array<float, 2>> ChaosMixWindow::freePlace(int itemIndex) const
{
    if (!isOpen || state == 1 || dialog != 0)
    {
        return std::nullopt;
    }
    // The centre is counted from the box's origin and so is a screen position; an item that fits
    // nowhere gives no place.
    const std::optional<Vec2> centre = box.freePlaceCentre(itemIndex, Vec2{kMixBoxLeft, kMixBoxTop});
    if (!centre)
    {
        return std::nullopt;
    }
    return std::array<float, 2>{centre->x, centre->y};
}

void ChaosMixWindow::takeBack(const HeldItem& item)
{
    // An item that came from elsewhere is ignored, as is one returned after the window closed.
    if (item.sourceKind == ItemBoxKind::ChaosMixBox && isOpen)
    {
        box.put(item.sourceSlot, item.bytes);
    }
}

void ChaosMixWindow::pickUp(int slot, InventoryWindow& inventory, Audio& audio)
{
    const ItemBytes* bytes = box.slotBytes(slot);
    // An empty slot or a full hand leaves everything as it is.
    if (bytes == nullptr || inventory.hand)
    {
        return;
    }
    // The hand must get the item first: bytes points at the slot's data, which take then removes.
    inventory.hold(*bytes, ItemBoxKind::ChaosMixBox, slot, audio);
    box.take(slot);
}

std::vector<ChaosMixMessage> ChaosMixWindow::takeMessages()
{
    // The exchange leaves an empty queue behind, so each message is handed out once.
    return std::exchange(messages, {});
}

void ChaosMixWindow::queue(std::uint32_t textId, bool notice)
{
    messages.push_back(ChaosMixMessage{textId, notice});
}

// Input --------------------------------------------------------------------------------------------------------

bool ChaosMixWindow::handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio)
{
    if (!isOpen)
    {
        return false;
    }
    // Recognised anew on every call, so the text, the button and the request follow the box
    // without the code that moves items having to tell them.
    recognition = recogniseChaosMix(box, box.items, *prices, box.clientInfo());
    recognition.kind = chaosMixForMode(recognition.kind, mode);
    // The selection is sent when the kind changes and not on every frame. Resetting announcedKind
    // to 0 in onItemMoved forces it to be sent again for the same mix.
    if (recognition.kind != announcedKind)
    {
        announcedKind = recognition.kind;
        // The shown values belong to the previous kind, so they go to 0 until setMixInfo brings
        // new ones.
        mixValue1 = 0;
        mixValue2 = 0;
        if (isMixableKind(recognition.kind))
        {
            session.selectChaosMix(static_cast<std::uint32_t>(recognition.kind));
        }
    }

    const bool inside = overBoxPanel(mouse);
    // The steps below don't test mouse.clicked themselves, so they depend on this return to end
    // the frames that have no click to handle.
    if (idleBoxClick(mouse, inventory, inside))
    {
        return inside;
    }

    // The button works in state 0 alone, so a second mix can't be started while one is running or
    // after its result.
    if (state == 0 && overMixButton(mouse))
    {
        mouse.clicked = false;
        const int kind = recognition.kind;
        // Kinds -2 and -8 share one message and 0 has its own; any other kind that can't be mixed
        // gives just the click sound.
        if (kind == -2 || kind == -8)
        {
            queue(600, false);
        }
        else if (kind == 0)
        {
            queue(580, false);
        }
        else if (isMixableKind(kind))
        {
            const ItemSize size = chaosMixResultSize(recognition);
            // Room in the bag is checked before asking, using the size of the expected result, so
            // a mix isn't confirmed with nowhere to put what it makes.
            if (!inventory.inventory.hasFreeArea(size.width, size.height))
            {
                queue(581, false);
            }
            else if (!inventory.hand)
            {
                // With an item in the hand the question doesn't open, and no message is queued.
                dialog = 2;
            }
        }
        audio.play(kClickSound, 1.0f);
        return true;
    }

    if (inHalfOpen(mouse.x, 475.0f, 499.0f) && inHalfOpen(mouse.y, 395.0f, 419.0f))
    {
        mouse.clicked = false;
        // The request may be refused with a message, but the click is used up either way.
        requestClose(inventory, session);
        audio.play(kClickSound, 1.0f);
        return true;
    }

    if (inventory.hand)
    {
        // A click outside the panel is left unused, so the caller can offer it to another window
        // while the item stays in the hand.
        if (!inside)
        {
            return false;
        }
        // drop is told whether the box is idle, the same condition that prepare passes for the
        // footprint.
        cells().drop(mouse, inventory, ItemBoxKind::ChaosMixBox, state == 0, session, audio);
        return true;
    }

    // Items can be taken in every state except 1, which is how the player lifts a finished result
    // out.
    if (state != 1)
    {
        if (const std::optional<int> slot = cellAt(mouse, true))
        {
            mouse.clicked = false;
            pickUp(*slot, inventory, audio);
            return true;
        }
    }
    // Clicks on bare parts of the panel are swallowed so that they don't reach what lies behind
    // it.
    if (inside)
    {
        mouse.clicked = false;
    }
    return inside;
}

void ChaosMixWindow::handleDialogInput(UiMouse& mouse, const Input& input, ServerSession& session, Audio& audio)
{
    const bool clicked = mouse.clicked;
    // The click is kept in a local and cleared at once, so a click beside the buttons is also
    // stopped by the dialog.
    mouse.clicked = false;
    const bool enter = input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter];
    const bool escape = input.pressed[keys::kEscape];
    switch (dialog)
    {
    case 1:
        // Escape sounds a click but doesn't leave the choice, because the window needs a group
        // before it can be used.
        if (escape)
        {
            audio.play(kClickSound, 1.0f);
        }
        if (clicked)
        {
            for (int row = 0; row < 2; ++row)
            {
                if (groupRowHit(mouse, row))
                {
                    // The row number becomes the mode: 0 or 1, which filters the recognised kind
                    // and selects title 735 or 736.
                    mode = row;
                    dialog = 0;
                    break;
                }
            }
        }
        break;
    case 2:
    {
        const bool ok = clicked && flooredIn(mouse, 234.0f, 190.0f, 304.0f, 211.0f);
        // Escape counts as Cancel here, while Enter does nothing. If OK is clicked in the same
        // frame, the mix still starts.
        const bool cancel = (clicked && flooredIn(mouse, 333.0f, 190.0f, 403.0f, 211.0f)) || escape;
        if (ok || cancel)
        {
            dialog = 0;
            audio.play(kClickSound, 1.0f);
        }
        if (ok)
        {
            // Locks the box before the request goes out; it stays locked until onMixResult or
            // onMixFailed moves state on.
            state = 1;
            // The kind is the one handleMouse last recognised. Dialog 2 opens for mixable kinds
            // alone.
            session.startChaosMix(static_cast<std::uint8_t>(recognition.kind));
        }
        break;
    }
    case 3:
        // The result text closes with OK or Enter; Escape just sounds a click.
        if ((clicked && flooredIn(mouse, 284.0f, 200.0f, 354.0f, 221.0f)) || enter)
        {
            dialog = 0;
            audio.play(kClickSound, 1.0f);
        }
        else if (escape)
        {
            audio.play(kClickSound, 1.0f);
        }
        break;
    default:
        break;
    }
}

void ChaosMixWindow::animate(std::mt19937& engine)
{
    if (!isOpen)
    {
        return;
    }
    // New random values are drawn on each call while waiting and during the first part of the
    // result animation, up to state 50.
    if (state >= 1 && state <= 50)
    {
        for (Sparkle& sparkle : sparkles)
        {
            // Setting bit 2 on a number from 0 to 3 gives 4 to 7, so green lies between 0.4 and
            // 0.7.
            sparkle.green = static_cast<float>((engine() & 3u) | 4u) * 0.1f;
            // Red runs from 0.6 to 1.1; the drawing code limits it to 1.
            sparkle.red = static_cast<float>(engine() % 6u + 6u) * 0.1f;
            sparkle.size = static_cast<float>(engine() % 10u + 5u);
            // The offset from the cell's corner is a whole number from 0 to 19.
            sparkle.dx = static_cast<float>(engine() % 20u);
            sparkle.dy = static_cast<float>(engine() % 20u);
        }
    }
    // States 0 and 1 stay put. From 2 the count goes 6, 10 and so on to 50, then 54, so the
    // sparkles show for 13 steps after an answer.
    if (state > 1 && state < kStateLimit)
    {
        state += 4;
    }
}

// Drawing ------------------------------------------------------------------------------------------------------

ItemBoxCells<4> ChaosMixWindow::cells() const
{
    return {box, kMixBoxLeft, kMixBoxTop};
}

void ChaosMixWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory)
{
    if (!isOpen)
    {
        return;
    }
    frame.draw(canvas, 260.0f, 0.0f, false);
    // Nothing lights while the server mixes; a held item shows its footprint unless the hand waits for an answer.
    const bool lit = state != 1;
    const HeldItem* held = lit && inventory.hand && !inventory.waiting ? &*inventory.hand : nullptr;
    // A hovered item lights up when the hand is empty; with an item in the hand the footprint is
    // shown instead.
    const std::optional<int> hovered = lit && !inventory.hand ? cellAt(mouse, true) : std::nullopt;
    cells().draw(canvas, cells().kinds(mouse, held, state == 0, hovered), textures[0], textures[1]);
    drawWindowTitle(canvas, 260.0f, 0.0f, gameData->text(735 + mode));
    // After an answer the recognised mix, the rules and the button no longer apply, so just the
    // frame, cells and title are drawn.
    if (state > 1)
    {
        return;
    }

    const int kind = recognition.kind;
    // Red for kinds below 1, which can't be mixed as they stand, and yellow for the others; the
    // low byte of a colour is its red.
    drawBoldText(canvas, 280.0f, 50.0f, gameData->text(chaosMixText(kind)), kind < 1 ? 0xff3030ffu : 0xff30ffffu,
                 kTextBackground);
    const std::string first = std::to_string(mixValue1);
    // The second value is unsigned and has its own conversion, so large amounts don't turn
    // negative.
    const std::string second = toDecimal(mixValue2);
    drawBoldText(canvas, 280.0f, 70.0f, formatStrings(gameData->text(584), {first}), 0xffffe6d2, kTextBackground);
    drawBoldText(canvas, 280.0f, 90.0f, formatStrings(gameData->text(585), {second}), 0xffffe6d2, kTextBackground);

    constexpr std::uint32_t kRuleColour = 0xff1432ff;
    drawBoldText(canvas, 280.0f, 210.0f, gameData->text(586), kRuleColour, kTextBackground);
    drawBoldText(canvas, 280.0f, 225.0f, gameData->text(587), kRuleColour, kTextBackground);
    std::vector<int> rules;
    // The recognised kind decides before the group does. In mode 0 the other kinds have no extra
    // lines, and the list stays empty.
    if (kind == 3 || kind == 4)
    {
        rules = {606, 607, 608};
    }
    else if (kind == 5 || kind == 6)
    {
        rules = {610, 611};
    }
    else if (mode == 1)
    {
        rules = {588, 589, 590};
    }
    for (std::size_t i = 0; i < rules.size(); ++i)
    {
        // Lines are 15 apart, so three of them start at 240, 255 and 270 and stay above the button
        // at 300.
        drawBoldText(canvas, 280.0f, 240.0f + 15.0f * static_cast<float>(i), gameData->text(rules[i]), kRuleColour,
                     kTextBackground);
    }

    drawImage(canvas, textures[2], kButtonX, kButtonY, 44.0f, 32.0f, 0.0f, 0.0f, 0.6875f, 1.0f, kWhite, 1);
    // The pressed picture goes over the normal one while the mouse is held on the button.
    if (mouse.held && overMixButton(mouse))
    {
        drawImage(canvas, textures[3], kButtonX, kButtonY, 44.0f, 32.0f, 0.0f, 0.0f, 0.6875f, 1.0f, kWhite, 1);
    }
}

void ChaosMixWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory,
                                  const UiMouse& mouse, float timeMs)
{
    if (!isOpen)
    {
        return;
    }
    models.layer = 2;
    prepareBoxItemModels(inventory, models, body, box, kMixBoxLeft, kMixBoxTop, mouse, timeMs);
    // The layer is a setting on the shared renderer, so it is put back to 0 for the models
    // prepared afterwards.
    models.layer = 0;
}

void ChaosMixWindow::prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory,
                                    double timeSeconds)
{
    if (!isOpen)
    {
        return;
    }
    for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
    {
        const ItemStats* item = box.slots[static_cast<std::size_t>(slot)].present ? box.item(slot) : nullptr;
        // A count of 0 or 1 is not written out.
        if (item == nullptr || item->durability <= 1)
        {
            continue;
        }
        // For stackable items durability holds the number of units. Types 448 to 456 show it even
        // if the price table gives no stack value.
        if ((item->type >= 448 && item->type <= 456) || prices->stackValue(item->type, item->level) != 0)
        {
            drawDigits(canvas, textures[11], kMixBoxLeft + kCell * static_cast<float>(slot % kMixColumns) + 13.0f,
                       kMixBoxTop + kCell * static_cast<float>(slot / kMixColumns), item->durability, 9.0f, 10.0f,
                       0xffb2e6ff);
        }
    }

    if (state >= 1 && state <= 50)
    {
        // The angle runs from 0 to 2000 degrees every 100 ms: 25 ms into a cycle gives 500, the
        // same as 140. The remainder is taken in double, so a long running time doesn't make the
        // spin jerky.
        const auto spin = static_cast<float>(std::fmod(timeSeconds * 1000.0, 100.0) * 20.0);
        for (int cell = 0; cell < ItemGrid32::kSlotCount; ++cell)
        {
            const int column = cell % kMixColumns;
            const int row = cell / kMixColumns;
            // Sparkles appear on each cell an item covers, not just its first, and every cell has
            // its own random set.
            if (!box.ownerAt(column, row))
            {
                continue;
            }
            const Sparkle& s = sparkles[static_cast<std::size_t>(cell)];
            const auto channel = [](float value)
            { return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
            const std::uint32_t colour = 0xff000000u | (0x33u << 16) | (channel(s.green) << 8) | channel(s.red);
            const float cx = kMixBoxLeft + kCell * static_cast<float>(column) + s.dx;
            const float cy = kMixBoxTop + kCell * static_cast<float>(row) + s.dy;
            // Four layers share one centre and colour: a still and a spinning quad at the base
            // size, a spinning one three times as large and a still one six times as large.
            drawRotatedQuad(canvas, textures[12], cx, cy, s.size, 0.0f, colour);
            drawRotatedQuad(canvas, textures[12], cx, cy, s.size, spin, colour);
            drawRotatedQuad(canvas, textures[13], cx, cy, 3.0f * s.size, spin, colour);
            drawRotatedQuad(canvas, textures[14], cx, cy, 6.0f * s.size, 0.0f, colour);
        }
    }

    // No tooltip while an item is held or a dialog is open, as it would cover them.
    if (!inventory.hand && dialog == 0)
    {
        if (const std::optional<int> slot = cellAt(mouse, true))
        {
            if (const ItemStats* item = box.item(*slot))
            {
                const ItemSize size = box.items.size(item->type);
                const std::vector<TooltipLine> lines =
                    itemTooltip(*item, inventory.tables, inventory.heroStats, TooltipPrice{});
                // The box hangs from the middle of the item's top edge, at 10 units for each cell
                // of width: an item two cells wide gives 20.
                drawTooltipBox(canvas, lines, size.height,
                               kMixBoxLeft + kCell * static_cast<float>(*slot % kMixColumns) +
                                   10.0f * static_cast<float>(size.width),
                               kMixBoxTop + kCell * static_cast<float>(*slot / kMixColumns));
            }
        }
    }

    if (state < 2 && overMixButton(mouse))
    {
        drawBoxedText(canvas, kButtonX, 287.0f, gameData->text(591));
    }
    // Comes last so that the dialog lies over the counts, sparkles and labels.
    drawDialog(canvas, mouse);
}

void ChaosMixWindow::drawDialog(UiCanvas& canvas, const UiMouse& mouse) const
{
    switch (dialog)
    {
    case 1:
        // Five rows from 120 give a box that ends at 330.
        drawMessageBoxFrame(canvas, textures[6], textures[5], 120.0f, 5);
        drawCentredBold(canvas, 135.0f, gameData->text(734), 0xff0080ff);
        for (int i = 0; i < 2; ++i)
        {
            const float top = 180.0f + 85.0f * static_cast<float>(i);
            drawImage(canvas, textures[4], 245.0f, top, 150.0f, 35.0f, 0.0f, 0.0f, 0.83203125f, 1.0f,
                      groupRowHit(mouse, i) ? kWhite : 0xffb3b3b3u, 1);
            drawCentredBold(canvas, 192.0f + 85.0f * static_cast<float>(i), gameData->text(735 + i), 0xfffff0c8);
        }
        canvas.drawText(248.0f, 150.0f, gameData->text(872), kWhite);
        canvas.drawText(248.0f, 160.0f, gameData->text(873), kWhite);
        canvas.drawText(248.0f, 240.0f, gameData->text(870), kWhite);
        canvas.drawText(248.0f, 250.0f, gameData->text(871), kWhite);
        break;
    case 2:
    {
        drawMessageBoxFrame(canvas, textures[6], textures[5], 100.0f, 3);
        drawCentredBold(canvas, 110.0f, gameData->text(chaosMixText(recognition.kind)), 0xff00ffff);
        drawCentredBold(canvas, 144.0f, gameData->text(539), 0xffffe6e6);
        // The same rectangles as in handleDialogInput, so the button that lights up is the one a
        // click would press.
        const bool overOk = flooredIn(mouse, 234.0f, 190.0f, 304.0f, 211.0f);
        const bool overCancel = flooredIn(mouse, 333.0f, 190.0f, 403.0f, 211.0f);
        drawMessageButton(canvas, overOk ? textures[8] : textures[7], 234.0f, 190.0f);
        drawMessageButton(canvas, overCancel ? textures[10] : textures[9], 333.0f, 190.0f);
        break;
    }
    case 3:
    {
        drawMessageBoxFrame(canvas, textures[6], textures[5], 60.0f, 4);
        // At most seven lines fit; further ones are not drawn.
        const auto n = static_cast<int>(std::min<std::size_t>(resultLines.size(), 7));
        for (int k = 0; k < n; ++k)
        {
            const std::string& line = resultLines[static_cast<std::size_t>(k)];
            // Each missing line moves the start down by 9, half the line step, which keeps the
            // block centred: seven lines run from 76 to 184 and three from 112 to 148, both with
            // their middle at 130.
            const float y = 76.0f + 9.0f * static_cast<float>(7 - n) + 18.0f * static_cast<float>(k);
            canvas.drawText(std::floor(320.0f - canvas.textWidth(line) / 2.0f), y, line, kWhite);
        }
        const bool overOk = flooredIn(mouse, 284.0f, 200.0f, 354.0f, 221.0f);
        drawMessageButton(canvas, overOk ? textures[8] : textures[7], 284.0f, 200.0f);
        break;
    }
    default:
        break;
    }
}

void drawRotatedQuad(UiCanvas& canvas, const Texture* texture, float cx, float cy, float side, float angleDegrees,
                     std::uint32_t colour)
{
    const float h = side / 2.0f;
    const float a = angleDegrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const std::array<Vec2, 4> offsets{Vec2{-h, -h}, Vec2{h, -h}, Vec2{h, h}, Vec2{-h, h}};
    std::array<Vec2, 4> corners{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
    {
        const float u = offsets[i].x;
        const float v = offsets[i].y;
        // Turns the corner about the centre. Screen y grows downwards, so a positive angle turns
        // anticlockwise: at 90 degrees the top left corner moves to the bottom left.
        corners[i] = Vec2{cx + u * c + v * s, cy - u * s + v * c};
    }
    // The texture coordinates keep the order of the unrotated corners, so the picture turns with
    // the quad.
    const std::array<Vec2, 4> uvs{Vec2{0.0f, 0.0f}, Vec2{1.0f, 0.0f}, Vec2{1.0f, 1.0f}, Vec2{0.0f, 1.0f}};
    canvas.drawQuad(texture, corners, uvs, colour, 2, false);
}

void drawMessageBoxFrame(UiCanvas& canvas, const Texture* strip, const Texture* row, float top, int rows)
{
    constexpr float kU = 0.83203125f;
    constexpr float kV = 0.625f;
    drawImage(canvas, strip, 213.0f, top, 213.0f, 5.0f, 0.0f, 0.0f, kU, kV, kWhite, 1);
    for (int k = 0; k < rows; ++k)
    {
        drawImage(canvas, row, 213.0f, top + 5.0f + 40.0f * static_cast<float>(k), 213.0f, 40.0f, 0.0f, 0.0f, kU, kV,
                  kWhite, 1);
    }
    // The closing strip follows the last row, which makes the frame 10 + 40 * rows high: three
    // rows from 100 end at 230.
    drawImage(canvas, strip, 213.0f, top + 5.0f + 40.0f * static_cast<float>(rows), 213.0f, 5.0f, 0.0f, 0.0f, kU, kV,
              kWhite, 1);
}

// The world scene's side ---------------------------------------------------------------------------------------

bool applyChaosMixEvent(const NpcEvent& event, ChaosMixContext& context)
{
    ChaosMixWindow& window = context.window;
    InventoryWindow& inventory = context.inventory;
    switch (event.kind)
    {
    case NpcEventKind::WindowOpened:
        // Returning false leaves an opening with another value to other handlers, and nothing has
        // been changed by then.
        if (event.value != 3)
        {
            return false;
        }
        window.open();
        // Set before the inventory opens, and back to 0 when the mix closes.
        inventory.otherWindow = 4;
        inventory.open(context.audio, false);
        context.audio.play(kClickSound, 1.0f);
        context.audio.play(kWindowSound, 1.0f);
        return true;
    case NpcEventKind::ItemList:
        if (event.value != 3)
        {
            return false;
        }
        // The event counts as handled even if the window has closed meanwhile; a late answer must
        // not refill the box.
        if (window.isOpen)
        {
            window.onMixFailed(event.items, context.audio);
            drainChaosMixMessages(context);
        }
        return true;
    case NpcEventKind::MixResult:
        if (window.isOpen)
        {
            window.onMixResult(event.value, event.itemByteArray(), context.audio);
            drainChaosMixMessages(context);
        }
        return true;
    case NpcEventKind::MixClosed:
        if (window.isOpen)
        {
            window.close();
            // Only an item taken from the box goes with it; one from the bag is still the hero's.
            if (inventory.hand && inventory.hand->sourceKind == ItemBoxKind::ChaosMixBox)
            {
                inventory.forgetHeldItem();
            }
            else if (inventory.hand)
            {
                inventory.returnHeldItem();
                // The server has ended the mix, so the hand stops waiting for an answer as well.
                inventory.waiting = false;
            }
            inventory.otherWindow = 0;
            inventory.close();
            context.audio.play(kClickSound, 1.0f);
            context.audio.play(kWindowSound, 1.0f);
        }
        return true;
    case NpcEventKind::MixValues:
        window.setMixInfo(event.value2, static_cast<std::uint32_t>(event.amount));
        return true;
    default:
        return false;
    }
}

void onChaosMixItemMoved(const ItemMoveAnswer& answer, ChaosMixContext& context)
{
    // The move is applied to the box first; a returned item goes back to its old slot afterwards.
    context.window.onItemMoved(answer.destination, answer.slot, answer.item);
    InventoryWindow& inventory = context.inventory;
    // An item from another source is left in place for whoever handles that source.
    if (inventory.itemToReturn && inventory.itemToReturn->sourceKind == ItemBoxKind::ChaosMixBox)
    {
        context.window.takeBack(*inventory.takeItemToReturn());
    }
}

bool handleChaosMixDialogs(UiMouse& mouse, const Input& input, ChaosMixContext& context)
{
    ChaosMixWindow& window = context.window;
    if (!window.isOpen || window.dialog == 0)
    {
        return false;
    }
    // Saved beforehand because handleDialogInput clears it. The click that closes a dialog must
    // still be reported as used, or it would act on what lies below in the same frame.
    const bool clicked = mouse.clicked;
    window.handleDialogInput(mouse, input, context.session, context.audio);
    drainChaosMixMessages(context);
    return window.dialog != 0 || clicked;
}

bool handleChaosMixMouse(UiMouse& mouse, ChaosMixContext& context)
{
    // Refreshed before the mouse step, so during that step the inventory holds the state from the
    // start of the call.
    context.inventory.chaosMixing = context.window.isMixing();
    const bool used = context.window.handleMouse(mouse, context.inventory, context.session, context.audio);
    drainChaosMixMessages(context);
    return used;
}

bool requestChaosMixClose(ChaosMixContext& context)
{
    const bool sent = context.window.requestClose(context.inventory, context.session);
    // Drained on both outcomes, since it is the refusal that queues a message.
    drainChaosMixMessages(context);
    return sent;
}

void drainChaosMixMessages(ChaosMixContext& context)
{
    // takeMessages empties the queue before the loop starts, so nothing added to the chat here can
    // disturb the list being read.
    for (const ChaosMixMessage& message : context.window.takeMessages())
    {
        context.chat.addMessage("", context.data.text(static_cast<int>(message.textId)),
                                message.notice ? ChatKind::Notice : ChatKind::System);
    }
}

} // namespace zq
