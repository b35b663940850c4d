// The hero's inventory panel and the mouse hand: every item dragged from any window sits in this window's
// hand until the server answers the move. Also the model context of every window's item models.
#pragma once

#include "core/Math.hpp"
#include "data/GameTables.hpp"
#include "data/HeroProfile.hpp"
#include "data/Inventory.hpp"
#include "data/ItemGrid.hpp"
#include "data/ItemPrices.hpp"
#include "data/ItemRules.hpp"
#include "graphics/Sprite.hpp"
#include "windows/ItemTooltip.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class GameData;
class ModelLibrary;
class ModelRenderer;
class PlayerModels;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A bag or equipment place under the mouse with the point a tooltip hangs from.
struct SlotHit
{
    int slot = 0;
    float x = 0.0f;
    float y = 0.0f;
};

/// A ground cell under the mouse.
struct GroundCell
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// One record of the inventory contents: slot and the packed item.
struct SlotItem
{
    std::uint8_t slot = 0;
    ItemBytes bytes{};
};

/// A plain member of the world scene, which writes its public state fields every frame, routes the item
/// session events to it and drains what it queues. Main thread only.
class InventoryWindow
{
public:
    static constexpr int kTextureCount = 20;

    /// Copies the tables, builds the empty inventory and loads the panel's pictures without mipmaps. The game
    /// data, player models and model library must outlive the window.
    InventoryWindow(TextureCache& textures, const GameData& data, PlayerModels& models, ModelLibrary& library);

    void setHeroStats(const HeroProfile& hero, int map);

    // Opening and closing.
    void open(Audio& audio, bool withSound);
    void toggle(Audio& audio);
    void close();

    // The hand.
    void hold(const ItemBytes& bytes, ItemBoxKind kind, int slot, Audio& audio);
    void pickUp(int slot, Audio& audio);
    void sendMove(ServerSession& session, ItemBoxKind destKind, int destSlot);
    /// Takes the item of one inventory slot into the hand and asks the server to move it to another slot;
    /// false, and nothing done, while an item is held or a move awaits its answer, or for an empty slot.
    bool equipFromBag(int sourceSlot, int targetSlot, ServerSession& session);
    void returnHeldItem();
    void forgetHeldItem();
    void finishMove(bool success);
    /// Whether the server still owes an answer about the held item: its move or sale, its drop, or the use of the
    /// jewel it is. Until then nothing may move, sell or drop it, since the answer may put it elsewhere.
    bool handAwaitsAnswer() const { return waiting || dropPending || jewelInUse.has_value(); }
    /// Empties the hand and every pending answer; an item held from another window's box goes to
    /// `itemToReturn`. For new contents and for a reconnect, after which no old answer arrives.
    void resetHand();
    std::optional<HeldItem> takeItemToReturn();
    std::optional<ItemBoxKind> takeReturnSource();
    bool takeEquipmentChanged();
    std::vector<std::int32_t> takeMessages();
    /// The lines the window words itself (UTF-8), for the chat.
    std::vector<std::string> takeNotes();
    /// The screen point of the first bag place the item fits, one that placementCell maps back to it.
    std::optional<Vec2> freePlace(int itemIndex) const;

    // Session events.
    void setContents(std::span<const SlotItem> records);
    void setHotkeyItems(std::span<const std::uint8_t, 3> bytes);
    void onItemMoved(int destKind, int destSlot, const ItemBytes& bytes, Audio& audio);
    void setSlotBytes(int slot, const ItemBytes& bytes);
    void onDropAnswer(int result, int slot);
    void onItemDeleted(int slot, bool clearUse);
    void onDurability(int slot, int durability, bool clearUse);
    void placeItem(int slot, const ItemBytes& bytes);
    /// The use's answer: no use waits any more, and a jewel the hand still holds was not used (it may be moved).
    void onUseDone();
    bool setSlot(int slot, const ItemBytes& bytes);

    // Use and quick use.
    bool useItem(int slot, ServerSession& session, Audio& audio);
    bool useHotkeyItem(int key, ServerSession& session, Audio& audio);
    /// The type of the item under the mouse in the bag or a worn place while the window is open (slotAt).
    std::optional<int> itemTypeAt(Vec2 mouse) const;
    /// Puts the item under the mouse (itemTypeAt) on quick-use key 0..2 (setQuickUseItem). None without such an
    /// item or for another key; else whether the key took it (a worn item never: no key uses one).
    std::optional<bool> assignHotkey(Vec2 mouse, int key);
    /// Puts the item index on quick-use key 0..2 when a key uses that item (keyUsesItemType), all of which the keys'
    /// saved form (a byte above 448) holds again; any other index leaves the key as it was. True when it was put.
    bool setQuickUseItem(int key, int itemIndex);
    int hotkeyItemCount(int key) const;
    /// The type of the item a quick-use key shows on the interface bar under the mouse (prepareHotkeyItems).
    std::optional<int> hotkeyItemTypeAt(Vec2 mouse) const;
    std::array<std::uint8_t, 3> hotkeyBytes() const;
    bool selfRepairAllowed() const;
    int repairCursor(Vec2 mouse) const;

    // Mouse input. True when the mouse belongs to the window in this frame.
    bool handleMouse(UiMouse& mouse, ServerSession& session, Audio& audio);
    bool handleRightClick(Vec2 mouse, ServerSession& session, Audio& audio);
    /// The held item to the ground cell under the mouse, or back where it came from.
    void dropHeldItem(ServerSession& session, Audio& audio);

    // Drawing.
    void prepare(UiCanvas& canvas, Vec2 mouse);
    void prepareItems(ModelRenderer& models, BodyRenderer& body, Vec2 mouse, float timeMs);
    void prepareHotkeyItems(ModelRenderer& models, BodyRenderer& body, Vec2 mouse, float timeMs);
    void prepareOverlay(UiCanvas& canvas, Vec2 mouse);
    int equipmentSlotAt(Vec2 mouse) const;
    std::optional<SlotHit> slotAt(Vec2 mouse) const;

    /// The panel's left edge.
    float panelLeft() const { return leftPanel ? 260.0f : 450.0f; }

    const GameData* gameData = nullptr;
    PlayerModels* playerModels = nullptr;
    ModelLibrary* modelLibrary = nullptr;
    GameTables tables;
    Inventory inventory;
    HeroProfile heroStats;
    std::int32_t mapNumber = 0;
    float itemAspect = 4.0f / 3.0f;
    std::uint32_t money = 0;
    bool isOpen = false;
    bool leftPanel = false;
    bool drawHeldItem = true;
    bool equipmentChanged = false;
    std::optional<HeldItem> hand;
    bool waiting = false;
    bool dropPending = false;
    bool usePending = false;
    std::optional<GroundCell> groundCell;
    std::vector<std::int32_t> messages;
    std::vector<std::string> notes;
    std::vector<StackEntry> stackRules;
    QuickSlotTypes quickUseItems{448, 452, 456};
    std::optional<HeldItem> itemToReturn;
    std::int32_t otherWindow = 0; ///< 0 none, 1 shop, 2 vault, 3 event menu, 4 chaos mix
    const ItemPrices* shopPrices = nullptr;
    bool repairMode = false;
    bool trading = false;
    bool archerOpen = false;
    bool vaultLocked = false;
    std::optional<std::int32_t> useRequest;
    bool chaosMixing = false;
    bool returnSoundPending = false;
    bool equipmentLocked = false;
    std::function<bool(std::int32_t)> rightClickHook;
    std::optional<std::int32_t> deferredMoveSlot;
    std::optional<ItemBoxKind> returnSource;
    std::vector<Matrix3x4> poseBuffer;
    std::vector<Sprite> particlesLayer2;
    std::vector<Sprite> particlesLayer3;
    std::array<const Texture*, kTextureCount> textures{};

private:
    /// Puts the bytes into the slot, marking the equipment changed for slots 0..11; the result of the put.
    bool putSlot(int slot, const ItemBytes& bytes);
    void removeSlot(int slot);
    const ItemPrices& prices() const;
    /// The jewel in the hand whose use on another item was sent: the server's placed item answers it.
    std::optional<HeldItem> jewelInUse;
    int equipmentSlotState(int row, Vec2 mouse) const;
    std::array<int, 64> cellKinds(Vec2 mouse) const;
    void drawStackCounts(UiCanvas& canvas);
    void dropFromHand(Vec2 mouse, ServerSession& session, Audio& audio);
    /// Words why the held jewel goes back: the format filled with its name and its level limit.
    void noteJewel(std::string_view format);
};

/// The box every item window shows its tooltip lines in, hanging from the top centre of the hovered item.
void drawTooltipBox(UiCanvas& canvas, std::span<const TooltipLine> lines, int cellsHigh, float anchorX, float anchorY);

/// The colour of a tint kind of slots and cells.
std::uint32_t slotTint(int kind);

/// Whether the floored mouse lies on the panel left of the inventory (x 260 to 450, y 0 to 433, the right and
/// bottom edges open) where the NPC shop, the vault and the chaos mix show their boxes.
bool overBoxPanel(const UiMouse& mouse);

/// The box windows' first mouse step: true when there is no click for them to act on (none, or the inventory
/// awaits the server's answer about the hand); the click is then taken when the mouse is `over` the panel, so that
/// nothing below acts on it.
bool idleBoxClick(UiMouse& mouse, const InventoryWindow& inventory, bool over);

} // namespace zq
