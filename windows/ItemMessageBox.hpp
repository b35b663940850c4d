// The small modal box in the middle of the screen: the question before an item from the bag is used (with the
// item's turning model), or a message with one OK button; and the world scene's side of it.
#pragma once

#include "data/ItemStats.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class ChatWindow;
class GameData;
class Input;
class InventoryWindow;
class ModelRenderer;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// Modes: 0 closed, 1 the item question, 2 a message. A plain member of the world scene, which gives it the
/// frame's mouse and keys, and no other window, while it is open. Main thread only.
class ItemMessageBox
{
public:
    ItemMessageBox(TextureCache& textures, const GameData& data);

    /// Asks whether the item may be used; OK hands `action` back.
    void askForItem(std::int32_t action, const ItemBytes& bytes);
    /// A UTF-8 message, wrapped into at most seven lines.
    void showText(std::string_view text);

    void prepareFrame(UiCanvas& canvas) const;
    void prepareItem(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext, float timeMs) const;
    void prepareTexts(UiCanvas& canvas, const UiMouse& mouse) const;
    /// The input step; the stored action when OK was pressed in the item question. Always clears the click.
    std::optional<std::int32_t> handleMouse(UiMouse& mouse, const Input& input, Audio& audio);

    const GameData* gameData = nullptr;
    const Texture* bodyTexture = nullptr;
    const Texture* edgeTexture = nullptr;
    const Texture* okTexture = nullptr;
    const Texture* okHoverTexture = nullptr;
    const Texture* cancelTexture = nullptr;
    const Texture* cancelHoverTexture = nullptr;
    std::int32_t mode = 0;
    std::int32_t action = 0;
    ItemBytes itemBytes{};
    std::vector<std::string> lines; ///< UTF-8
};

/// The text of an item-use result: type 0 or 2 fill text 377 or 379 with the level text of `sub` and the
/// value, type 1 is text 378, any other type text 446.
std::string resultMessageText(int type, int sub, int value, const GameData& data);

/// The windows and services the world scene's item-use steps work on, all owned by the scene.
struct ItemUseContext
{
    ItemMessageBox& box;
    InventoryWindow& inventory;
    ServerSession& session;
    Audio& audio;
    ChatWindow& chat;
    const GameData& data;
};

/// Takes the inventory's use request: -1 shows text 749, a slot holding an item asks for that item.
void takeItemUseRequest(ItemUseContext& context);
/// The server's answer to a use (session event 52): its code split into type, sub and value.
void onItemUseResult(int code, ItemUseContext& context);
/// While the box is open it takes the frame's input (true); an OK uses the item unless the vault is open or a
/// trade runs, which gives text 474 in the chat.
bool handleItemMessageBox(UiMouse& mouse, const Input& input, bool vaultOpen, bool trading, ItemUseContext& context);

} // namespace zq
