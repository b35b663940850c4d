// The player-to-player trade window in the left panel: the partner's offer above the player's own, money,
// accept states and the memory of valuable items a partner showed and took back.
#pragma once

#include "core/Math.hpp"
#include "data/ItemComparison.hpp"
#include "data/ItemGrid.hpp"
#include "ui/WindowFrame.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class GameData;
class GuildMarkCache;
class GuildRegistry;
class InventoryWindow;
class ModelRenderer;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A plain member of the world scene, which routes the trade events to it and writes `ownMoney` and
/// `partnerMoney` itself; `partnerName` is the last partner's until `open` names the next. Every change of the own
/// offer goes to the server; the server's answers decide what the boxes hold. Main thread only.
class TradeWindow
{
public:
    static constexpr int kLockTicks = 150;

    /// What the mouse asked of the scene; the caller clears the flags.
    struct Requests
    {
        bool moneyClicked = false;
        bool confirmNeeded = false;
    };

    /// A box under the mouse: its top, the slot of the covering item.
    struct Hover
    {
        bool partner = false;
        float top = 0.0f;
        int slot = 0;
    };

    TradeWindow(TextureCache& textures, const GameData& data);

    void open(std::string name, std::uint16_t level, std::int32_t guild);
    void close(std::int32_t result);
    void putPartnerItem(std::int32_t slot, const ItemBytes& bytes);
    void removePartnerItem(std::int32_t slot);
    void onPartnerAccept(std::int32_t state);
    void toggleAccept(ServerSession& session);
    void offerMoney(std::uint32_t amount, ServerSession& session);
    void tick();
    void lockAccept();
    /// Every change of either offer (a new trade, items, money) counts; a confirmation is good only for the
    /// count it was asked at.
    void offerChanged() { ++offerSerial; }

    /// True when the mouse is over the panel or an item was picked up.
    bool handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio,
                     Requests& requests);
    /// A point in the own box from which a drop of the item lands on its first free place.
    std::optional<std::pair<float, float>> freePlace(std::int32_t itemIndex) const;
    void pickUp(std::int32_t slot, InventoryWindow& inventory, Audio& audio);
    std::optional<std::int32_t> ownSlotUnder(const UiMouse& mouse) const;
    /// The covered cell under the mouse, partner box first; only while the hand is empty.
    std::optional<Hover> hovered(const UiMouse& mouse, const InventoryWindow& inventory) const;

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const GuildRegistry& registry, GuildMarkCache& marks,
                 std::string_view heroName, std::uint32_t heroMoney, const InventoryWindow& inventory,
                 float timeMs) const;
    void prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory, const UiMouse& mouse,
                      float timeMs) const;
    void prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory, float timeMs) const;

    const GameData* gameData = nullptr;
    WindowFrame frame;
    const Texture* emptyCell = nullptr;
    const Texture* usedCell = nullptr;
    const Texture* moneyBar = nullptr;
    const Texture* moneyButton = nullptr;
    const Texture* moneyButtonPressed = nullptr;
    const Texture* acceptOff = nullptr;
    const Texture* acceptOn = nullptr;
    const Texture* pointer = nullptr;
    const Texture* digits = nullptr;
    bool isOpen = false;
    std::string partnerName; ///< code-page bytes
    std::uint16_t partnerLevel = 0;
    std::int32_t partnerGuild = 0;
    ItemGrid32 partnerBox;
    ItemGrid32 ownBox;
    RememberedItems rememberedItems{};
    std::vector<std::int32_t> flaggedSlots;
    bool confirmAccept = false;
    std::uint32_t partnerMoney = 0;
    std::uint32_t ownMoney = 0;
    std::uint32_t requestedMoney = 0;
    bool ownAccepted = false;
    bool partnerAccepted = false;
    std::int32_t acceptLock = 0;
    std::uint32_t offerSerial = 0;

private:
    void checkOffer();
    void sendAccept(ServerSession& session, bool accepted);
    void drawBox(UiCanvas& canvas, const ItemGrid32& box, float top, const UiMouse& mouse,
                 const std::optional<Hover>& hover, const InventoryWindow& inventory) const;
    void drawStackCounts(UiCanvas& canvas, const ItemGrid32& box, float top, const InventoryWindow& inventory) const;
};

/// The text with its first "%d" replaced by the number; unchanged when shorter than 2 bytes or without "%d".
std::string withNumber(std::string_view text, int number);

} // namespace zq
