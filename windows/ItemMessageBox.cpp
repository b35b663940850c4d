// The item message box: the question before an item is used, with its model, or a message; and the scene's side.
#include "windows/ItemMessageBox.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatWindow.hpp"
#include "windows/EventMessageBox.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemModels.hpp"
#include "windows/WindowDrawing.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <array>
#include <cmath>

namespace zq
{

namespace
{

// Runs the box that asks before an item is used and shows the result afterwards. Its `mode` is 0
// when closed, 1 for the question and 2 for a message. takeItemUseRequest turns the inventory's
// request into a question, handleItemMessageBox passes the mouse and keys to the box and starts
// the use after an OK, and onItemUseResult unpacks the server's answer into a message. The button
// rectangles are written out in both prepareTexts and handleMouse and must stay equal, or the
// clickable area leaves the picture.
void replaceFirst(std::string& text, std::string_view placeholder, std::string_view value)
{
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos)
    {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

// Keeps the address of `data`, which must therefore outlive the box.
ItemMessageBox::ItemMessageBox(TextureCache& textures, const GameData& data)
    : gameData(&data), bodyTexture(textures.get("Interface/Message_box1.jpg", false)),
      edgeTexture(textures.get("Interface/Message_box2.jpg", false)),
      okTexture(textures.get("Interface/ok.jpg", false)), okHoverTexture(textures.get("Interface/ok2.jpg", false)),
      cancelTexture(textures.get("Interface/cancel.jpg", false)),
      cancelHoverTexture(textures.get("Interface/cancel2.jpg", false))
{
}

void ItemMessageBox::askForItem(std::int32_t newAction, const ItemBytes& bytes)
{
    mode = 1;
    action = newAction;
    // A copy of the item as it was when asked about; handleItemMessageBox compares the slot with
    // it before accepting an OK.
    itemBytes = bytes;
    // The level sits in bits 3 to 6 of the second byte: 0x10 gives 2. Only levels 0 to 3 have a
    // word in kTextLevelWords, so the bound below also protects the index.
    const int level = (bytes[1] >> 3) & 15;
    const std::string& levelText =
        level <= 3 ? gameData->text(kTextLevelWords[static_cast<std::size_t>(level)]) : emptyText();
    lines = {"( " + levelText + " )", gameData->text(376)};
}

void ItemMessageBox::showText(std::string_view text)
{
    mode = 2;
    // Game texts are UTF-8: wrapped in the code page so that no character is cut.
    lines = messageLines(text);
}

void ItemMessageBox::prepareFrame(UiCanvas& canvas) const
{
    if (mode == 0)
    {
        return;
    }
    // Both shapes end at the same height: 100 + 5 + 3 * 40 + 5 and 60 + 5 + 4 * 40 + 5 are both
    // 230.
    const float top = mode == 1 ? 100.0f : 60.0f;
    const int pieces = mode == 1 ? 3 : 4;
    constexpr float kU = 0.83203125f;
    constexpr float kV = 0.625f;
    drawImage(canvas, edgeTexture, 213.0f, top, 213.0f, 5.0f, 0.0f, 0.0f, kU, kV, kWhite, 1);
    for (int k = 0; k < pieces; ++k)
    {
        drawImage(canvas, bodyTexture, 213.0f, top + 5.0f + 40.0f * static_cast<float>(k), 213.0f, 40.0f, 0.0f, 0.0f,
                  kU, kV, kWhite, 1);
    }
    drawImage(canvas, edgeTexture, 213.0f, top + 5.0f + 40.0f * static_cast<float>(pieces), 213.0f, 5.0f, 0.0f, 0.0f,
              kU, kV, kWhite, 1);
}

void ItemMessageBox::prepareItem(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext,
                                 float timeMs) const
{
    if (mode != 1)
    {
        return;
    }
    models.layer = 2;
    prepareItemModel(modelContext, models, body, itemBytes,
                     ItemModelOptions{UiRect{245.0f, 115.0f, 40.0f, 60.0f}, true, true, timeMs});
    // The layer is shared state of the renderer, so it is set back for the models drawn
    // afterwards.
    models.layer = 0;
}

void ItemMessageBox::prepareTexts(UiCanvas& canvas, const UiMouse& mouse) const
{
    if (mode == 1)
    {
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            // Centred on 350 rather than on the box's middle, which leaves the left side to the
            // item's model.
            drawBoldText(canvas, std::floor(350.0f - boldTextWidth(canvas, lines[k]) / 2.0f),
                         115.0f + 18.0f * static_cast<float>(k), lines[k], 0xff00b3ff, 0);
        }
        drawMessageButton(canvas, mouse.inside(234.0f, 190.0f, 70.0f, 21.0f) ? okHoverTexture : okTexture, 234.0f,
                          190.0f);
        drawMessageButton(canvas, mouse.inside(333.0f, 190.0f, 70.0f, 21.0f) ? cancelHoverTexture : cancelTexture,
                          333.0f, 190.0f);
    }
    else if (mode == 2)
    {
        const auto n = static_cast<float>(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            // Lines are 18 apart and the block moves up by 9 for each one, so it stays centred:
            // one line starts at 130, two start at 121 and 139.
            canvas.drawText(std::floor(320.0f - canvas.textWidth(lines[k]) / 2.0f),
                            139.0f - 9.0f * n + 18.0f * static_cast<float>(k), lines[k], kWhite);
        }
        drawMessageButton(canvas, mouse.inside(284.0f, 200.0f, 70.0f, 21.0f) ? okHoverTexture : okTexture, 284.0f,
                          200.0f);
    }
}

// Returns the action only when the question is answered with OK; cancelling and closing a message
// return nothing.
std::optional<std::int32_t> ItemMessageBox::handleMouse(UiMouse& mouse, const Input& input, Audio& audio)
{
    std::optional<std::int32_t> result;
    if (mode == 1)
    {
        const bool ok = mouse.clicked && mouse.inside(234.0f, 190.0f, 70.0f, 21.0f);
        const bool cancel =
            (mouse.clicked && mouse.inside(333.0f, 190.0f, 70.0f, 21.0f)) || input.pressed[keys::kEscape];
        // OK is tested first, so it wins when Escape is pressed in the same frame. Return does not
        // confirm a question, though it does close a message.
        if (ok)
        {
            result = action;
            mode = 0;
            audio.play(kClickSound, 1.0f);
        }
        else if (cancel)
        {
            mode = 0;
            audio.play(kClickSound, 1.0f);
        }
    }
    else if (mode == 2)
    {
        if ((mouse.clicked && mouse.inside(284.0f, 200.0f, 70.0f, 21.0f)) || input.pressed[keys::kReturn] ||
            input.pressed[keys::kKeypadEnter] || input.pressed[keys::kEscape])
        {
            mode = 0;
            audio.play(kClickSound, 1.0f);
        }
    }
    // The click is used up wherever it landed, so nothing behind an open box reacts to it.
    mouse.clicked = false;
    return result;
}

std::string resultMessageText(int type, int sub, int value, const GameData& data)
{
    if (type == 0 || type == 2)
    {
        std::string text = copyGameText(data.texts, type == 0 ? 377 : 379);
        // The level word is inserted only for 0 to 3, the range of kTextLevelWords; otherwise "%s"
        // stays in the text.
        if (text.size() > 1 && text.find("%s") != std::string::npos && sub >= 0 && sub <= 3)
        {
            replaceFirst(text, "%s", copyGameText(data.texts, kTextLevelWords[static_cast<std::size_t>(sub)]));
        }
        replaceFirst(text, "%d", std::to_string(value));
        return text;
    }
    return copyGameText(data.texts, type == 1 ? 378 : 446);
}

namespace
{

// Accepts any slot below kSlotCount, equipment included, and returns null for a number out of
// range or an empty slot. The pointer leads into the inventory itself.
const ItemSlot* bagSlot(const Inventory& inventory, std::int32_t slot)
{
    if (slot < 0 || slot >= Inventory::kSlotCount || !inventory.slots[static_cast<std::size_t>(slot)].present)
    {
        return nullptr;
    }
    return &inventory.slots[static_cast<std::size_t>(slot)];
}

} // namespace

void takeItemUseRequest(ItemUseContext& context)
{
    // Taking the request also clears it, so one right click opens the box once.
    const std::optional<std::int32_t> request = std::exchange(context.inventory.useRequest, std::nullopt);
    if (!request)
    {
        return;
    }
    if (*request == -1)
    {
        context.box.showText(context.data.text(749));
        return;
    }
    // The slot may have emptied since the request was made; then no question appears.
    if (const ItemSlot* slot = bagSlot(context.inventory.inventory, *request))
    {
        context.box.askForItem(*request, slot->bytes);
    }
}

void onItemUseResult(int code, ItemUseContext& context)
{
    // The code packs three fields: the type from bit 6 up, two bits of `sub` and four of `value`.
    // A code of 151 gives type 2, sub 1 and value 7.
    const int type = code >> 6;
    const int sub = (code >> 4) & 3;
    const int value = code & 15;
    // Lets the inventory accept pick-ups and right clicks again, which it refuses while a use is
    // pending.
    context.inventory.usePending = false;
    context.box.showText(resultMessageText(type, sub, value, context.data));
}

bool handleItemMessageBox(UiMouse& mouse, const Input& input, bool vaultOpen, bool trading, ItemUseContext& context)
{
    if (context.box.mode == 0)
    {
        return false;
    }
    // The question is about the item the slot held when it was asked: once that item has moved, changed or gone,
    // the box closes, so that an OK never uses another item in its place. The click of that frame was aimed at
    // the box and goes with it.
    if (context.box.mode == 1)
    {
        const ItemSlot* slot = bagSlot(context.inventory.inventory, context.box.action);
        if (slot == nullptr || slot->bytes != context.box.itemBytes)
        {
            context.box.mode = 0;
            mouse.clicked = false;
            return true;
        }
    }
    if (const std::optional<std::int32_t> slot = context.box.handleMouse(mouse, input, context.audio))
    {
        // The box has already closed itself by now, so after this refusal the player has to ask
        // for the use again.
        if (vaultOpen || trading)
        {
            context.chat.addMessage("", context.data.text(474), ChatKind::System);
        }
        else
        {
            context.inventory.useItem(*slot, context.session, context.audio);
        }
    }
    return true;
}

} // namespace zq
