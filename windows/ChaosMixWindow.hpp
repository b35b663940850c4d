// The chaos mix panel: the mix-group choice, the 8x4 box the player fills through the inventory's hand, the
// recognised mix announced to the server, the confirmation, the sparkles while the server mixes and the result;
// and the world scene's side of it (NPC answers, move answers, the input order, chat messages).
#pragma once

#include "data/ChaosMix.hpp"
#include "data/ItemGrid.hpp"
#include "data/ItemPrices.hpp"
#include "ui/WindowFrame.hpp"
#include "windows/ItemBoxCells.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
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
struct InventorySlot;
struct ItemMoveAnswer;
struct NpcEvent;
struct UiMouse;

/// One box cell's sparkle while the server mixes.
struct Sparkle
{
    float red = 0.0f;   ///< 0.6 to 1.1
    float green = 0.0f; ///< 0.4 to 0.7
    float size = 0.0f;  ///< 5 to 14
    float dx = 0.0f;    ///< 0 to 19
    float dy = 0.0f;
};

/// A chat message the window asks the scene to show.
struct ChaosMixMessage
{
    std::uint32_t textId = 0;
    bool notice = false; ///< a notice line rather than a system line

    friend bool operator==(const ChaosMixMessage&, const ChaosMixMessage&) = default;
};

/// A plain member of the world scene. State: 0 idle, 1 waiting for the mix result, 2 and above a result is
/// shown. Dialogs: 0 none, 1 the mix-group choice, 2 the confirmation, 3 a result text. Main thread only.
class ChaosMixWindow
{
public:
    static constexpr int kTextureCount = 15;

    ChaosMixWindow(TextureCache& textures, const GameData& data, const ItemPrices& itemPrices);

    void open();
    void close();
    /// Sends the close request when the box and the hand are empty; otherwise queues the refusal.
    bool requestClose(const InventoryWindow& inventory, ServerSession& session);
    void setMixInfo(std::int32_t value1, std::uint32_t value2);
    void onItemMoved(int destKind, int destSlot, const ItemBytes& bytes);
    void onMixResult(int code, const ItemBytes& bytes, Audio& audio);
    void onMixFailed(std::span<const InventorySlot> records, Audio& audio);
    bool isMixing() const;
    std::optional<int> slotUnder(const UiMouse& mouse) const;
    std::optional<std::array<float, 2>> freePlace(int itemIndex) const;
    void takeBack(const HeldItem& item);
    void pickUp(int slot, InventoryWindow& inventory, Audio& audio);

    /// The click routing; true when the mouse belongs to the window in this frame.
    bool handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio);
    /// The open dialog's input; the click is always consumed.
    void handleDialogInput(UiMouse& mouse, const Input& input, ServerSession& session, Audio& audio);
    /// Once per world tick.
    void animate(std::mt19937& engine);

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory);
    void prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory, const UiMouse& mouse,
                      float timeMs);
    void prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory, double timeSeconds);

    /// The box cell under the floored mouse, or the slot of the item covering it when wantOwner is set.
    std::optional<int> cellAt(const UiMouse& mouse, bool wantOwner) const;
    /// Row 0 or 1 of the mix-group choice lies under the floored mouse (edges included).
    static bool groupRowHit(const UiMouse& mouse, int row);
    std::vector<ChaosMixMessage> takeMessages();

    const GameData* gameData = nullptr;
    const ItemPrices* prices = nullptr;
    WindowFrame frame;
    ItemGrid32 box;
    bool isOpen = false;
    int state = 0;
    int mode = 0;
    ChaosMixRecognition recognition;
    int announcedKind = 0;
    std::int32_t mixValue1 = 0;
    std::uint32_t mixValue2 = 0;
    int dialog = 0;
    std::vector<std::string> resultLines; ///< UTF-8
    std::array<Sparkle, ItemGrid32::kSlotCount> sparkles{};
    std::vector<ChaosMixMessage> messages;
    std::vector<const Texture*> textures;

private:
    void queue(std::uint32_t textId, bool notice);
    ItemBoxCells<4> cells() const;
    void drawDialog(UiCanvas& canvas, const UiMouse& mouse) const;
};

/// A quad of side s turned counter-clockwise by angleDegrees about (cx, cy), added as light (blend 2).
void drawRotatedQuad(UiCanvas& canvas, const Texture* texture, float cx, float cy, float side, float angleDegrees,
                     std::uint32_t colour);
/// The centred message box: a strip, `rows` body pieces 40 high and a strip, 213 wide at x 213 from `top`.
void drawMessageBoxFrame(UiCanvas& canvas, const Texture* strip, const Texture* row, float top, int rows);

/// The windows and services the world scene's chaos mix steps work on, all owned by the scene.
struct ChaosMixContext
{
    ChaosMixWindow& window;
    InventoryWindow& inventory;
    ServerSession& session;
    Audio& audio;
    ChatWindow& chat;
    const GameData& data;
};

/// The NPC answers of the mix: opening (window type 3), the refilled box (list type 3), the result, the close
/// and the mix values. True when the answer was one of them.
bool applyChaosMixEvent(const NpcEvent& event, ChaosMixContext& context);
/// A move answer, after the inventory window's own handling: the box takes what entered it and what the
/// inventory hands back to it.
void onChaosMixItemMoved(const ItemMoveAnswer& answer, ChaosMixContext& context);
/// The dialogs' input step, first in the frame's order; true when the scene handles no other input.
bool handleChaosMixDialogs(UiMouse& mouse, const Input& input, ChaosMixContext& context);
/// The panel's mouse step, after the NPC window and before the inventory window.
bool handleChaosMixMouse(UiMouse& mouse, ChaosMixContext& context);
/// The inventory is being closed while the window is open: ask the server to close the mix.
bool requestChaosMixClose(ChaosMixContext& context);
/// Every queued message as a chat line: notices of kind 1, the others of kind 2.
void drainChaosMixMessages(ChaosMixContext& context);

} // namespace zq
