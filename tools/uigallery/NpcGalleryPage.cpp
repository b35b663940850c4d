// The NPC window pages of the gallery: the shop holding goods, and the vault with the number pad open.
#include "data/GameData.hpp"
#include "data/ItemPrices.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tools/uigallery/UiGallery.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/NpcWindow.hpp"
#include "world/PlayerModels.hpp"

#include <vector>

namespace zq::uigallery
{

void drawNpcPage(int page, UiCanvas& canvas, TextureCache& textures, ModelLibrary& library, ModelRenderer& models,
                 BodyRenderer& body, const GameData& gameData, const UiMouse& mouse)
{
    PlayerModels players(&library, textures, &gameData);
    InventoryWindow inventory(textures, gameData, players, library);
    inventory.heroStats.level = 40;
    const ItemPrices prices;
    NpcWindow npc(textures, gameData, prices);

    // The demo items: a sword (1 x 3), an axe (2 x 3), a shield (2 x 2) and five healing potions.
    const std::vector<InventorySlot> goods{
        {0, {0, 0, 30, 0}}, {1, {1, 0x18, 40, 0}}, {4, {192, 0, 50, 0}}, {32, {192, 0, 5, 0x80}}};
    if (page == kShopPage)
    {
        npc.open(1, true);
        npc.setContents(goods);
    }
    else
    {
        npc.open(2, false);
        npc.setContents(goods);
        npc.vaultMoney = 1'234'567;
        // A fixed seed so that the page looks the same every time.
        npc.pad.random.seed(5);
        npc.pad.open(4);
        npc.pad.typed = "12";
    }
    npc.prepare(canvas, mouse, inventory);
    // The goods' models go over the whole interface here: the vault page's number pad would lie beneath them.
    if (page == kShopPage)
    {
        npc.prepareItems(models, body, inventory, mouse, 0.0f);
    }
    npc.prepareOverlay(canvas, mouse, inventory, 0.25);
}

} // namespace zq::uigallery
