// The left-hand panel an NPC opens beside the inventory: a shop of goods to buy with a selling area and
// repairs, or the player's vault with stored items, money and a PIN lock.
#pragma once

#include "data/ItemGrid.hpp"
#include "data/ItemPrices.hpp"
#include "net/NpcMessages.hpp"
#include "ui/NumberPad.hpp"
#include "ui/TextField.hpp"
#include "windows/ItemBoxCells.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class GameData;
class Input;
class InventoryWindow;
class ModelRenderer;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A vault withdrawal that waits for the PIN: money, or one item from a vault slot to an inventory slot.
struct PendingWithdrawal
{
    bool isMoney = false;
    std::int32_t sourceSlot = 0;
    std::int32_t targetSlot = 0;
    std::uint32_t amount = 0;
    ItemBytes itemBytes{};

    friend bool operator==(const PendingWithdrawal&, const PendingWithdrawal&) = default;
};

/// An item of the box under the mouse with the top centre of the item, where its tooltip hangs.
struct NpcItemHit
{
    int slot = 0;
    float x = 0.0f;
    float y = 0.0f;
};

/// Mode 1 is the shop, 2 the vault, 0 closed. A plain member of the world scene, which routes the NPC answers
/// to it (`applyNpcEvent`), gives it the mouse after the modal boxes and before the inventory window, and
/// takes its message. Items move through the inventory window's hand. Main thread only.
class NpcWindow
{
public:
    static constexpr int kTextureCount = 24;
    static constexpr std::uint32_t kLargestAmount = 2'000'000'000;

    NpcWindow(TextureCache& textures, const GameData& data, const ItemPrices& itemPrices);

    void open(int newMode, bool repairs);
    void close();
    int mode() const { return currentMode; }
    void setContents(std::span<const InventorySlot> records);

    /// The click routing; true when the mouse is used by the window (the scene keeps it from the world).
    bool handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio);
    /// The modal parts: the number pad, the money dialog and the sell confirmation.
    void handleDialogInput(UiMouse& mouse, const Input& input, InventoryWindow& inventory, ServerSession& session,
                           Audio& audio);
    /// True while the pad, the money dialog or the sell confirmation is shown.
    bool dialogOpen() const;
    std::optional<std::string> takeMessage();

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory);
    void prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory, const UiMouse& mouse,
                      float timeMs);
    void prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory, double timeSeconds);

    // The vault.
    void onItemMoved(int destKind, int destSlot, const ItemBytes& bytes);
    void takeBack(const HeldItem& item);
    void pickUp(int slot, InventoryWindow& inventory, Audio& audio);
    std::optional<int> slotUnder(const UiMouse& mouse, const InventoryWindow& inventory) const;
    std::optional<std::array<float, 2>> freePlace(int itemIndex) const;
    /// The vault answer; a game text id to show, if any.
    std::optional<int> onVaultEvent(int subCode, InventoryWindow& inventory, ServerSession& session);
    void deferItemWithdrawal(int targetSlot, InventoryWindow& inventory);
    void confirmMoney(const InventoryWindow& inventory, ServerSession& session);

    std::optional<NpcItemHit> itemUnderMouse(const UiMouse& mouse, const InventoryWindow& inventory) const;
    /// The tint kind of each of the 120 cells this frame: 0 free, 1 covered, 2 hovered or a drop that fits,
    /// 3 a drop that does not fit, 4 the same for the items that go onto other items.
    std::array<int, ItemGrid120::kSlotCount> cellStates(const UiMouse& mouse, const InventoryWindow& inventory) const;
    ItemBoxCells<15> cells() const;

    const GameData* gameData = nullptr;
    const ItemPrices* prices = nullptr;
    ItemGrid120 box;
    int currentMode = 0;
    bool canRepair = false;
    bool buyPending = false;
    /// The name of an item just bought, for the line of the money update that pays for it.
    std::optional<std::string> boughtItem;
    std::uint32_t vaultMoney = 0;
    /// Whether a money update told the vault's sum yet: before that a change cannot be a move to or from it.
    bool vaultMoneyKnown = false;
    bool locked = false;
    bool unlocked = false;
    std::optional<PendingWithdrawal> pendingWithdrawal;
    NumberPad pad;
    bool withdrawing = false;
    bool moneyDialogOpen = false;
    TextField amountField;
    bool sellConfirmOpen = false;
    std::optional<std::string> message;
    std::vector<const Texture*> textures;

private:
    bool handleShopMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session);
    bool handleVaultMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio);
    void drawMoneyLine(UiCanvas& canvas, float x, float y, int labelText, float labelOffset, std::int64_t amount) const;
    void drawVault(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory) const;
    void setMessage(int textId);
    /// A refusal of the PIN or the entry ends the withdrawal that waited for it.
    void dropRefusedWithdrawal(InventoryWindow& inventory);
};

/// What the world scene must do itself after an NPC answer.
struct NpcEventResult
{
    bool openChaosMix = false;
    int otherWindow = 0;     ///< the window type 4, 5 or 6 of an opening the NPC window does not handle
    std::optional<int> text; ///< a vault answer's game text to show in the message box
    /// What money came or went, for the chat (UTF-8): a sale, a purchase, a repair, and whatever else the
    /// money update brings (a reward, a price, a fee, a trade), but not a move between the bag and the vault.
    std::optional<std::string> moneyLine;
};

/// Routes one NPC answer (codes 0 to 4 and 8 to 10) to the NPC window and the inventory window (code 9 closes
/// both). `npcType` is
/// the kind of NPC the player talks to; types 243, 246 and 251 repair.
NpcEventResult applyNpcEvent(const NpcEvent& event, int npcType, NpcWindow& window, InventoryWindow& inventory,
                             ServerSession& session, Audio& audio);

} // namespace zq
