// The world tour's NPC and social stages: back in town, the shop, the vault with its PIN, the smith's repair, the
// chaos mix, a quest from its dialog to its completion notice, the event menu, the event timer, the archer's window
// and the teleport window; then the companion the server plays: two trades (the second one's switched offer
// caught), a party, a guild (its marks over the names, and the companion's over its helm) and a whisper.
#include "tools/demoplay/NpcTour.hpp"

#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "scenes/world/WorldSceneQuests.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demoplay/TourKit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace zq::demo
{

namespace
{

using Kind = SessionEventKind;

// The town's NPCs and the companion, as the demo server has them.
constexpr std::int32_t kMerchant = 251;
constexpr std::int32_t kVaultKeeper = 240;
constexpr std::int32_t kAlchemist = 238;
constexpr std::int32_t kQuestGiver = 241;
constexpr std::int32_t kHerald = 235;
constexpr std::int32_t kArcher = 236;
constexpr std::int32_t kGatekeeper = 245;
constexpr std::int32_t kGuildMaster = 254;
constexpr const char* kCompanion = "Tamsin";
// What the tour buys, mixes and trades.
constexpr int kChaosStone = 12 * 32 + 15;
constexpr int kSpiritShard = 14 * 32 + 22;
constexpr int kEventTicket = 14 * 32 + 19;
constexpr int kHealingPotion = 14 * 32 + 0;
constexpr int kArcherToken = 14 * 32 + 21;
// The kill quest and the monsters it counts.
constexpr int kKillQuest = 1;
constexpr std::int32_t kQuestMonster = 4;
constexpr int kLeatherCap = 7 * 32 + 0;
constexpr int kShopStoneSlot = 2;
constexpr int kShopShardSlot = 3;
constexpr int kShopTokenSlot = 5;
// The chat line of a mix that failed and gave the box back.
constexpr int kMixFailedText = 594;
// The archer's code, what it pays, and the answers' texts the window shows; the names he and the gatekeeper speak
// under in the chat.
constexpr const char* kArcherCode = "DEMOCODE2024";
constexpr std::uint32_t kArcherCodeReward = 1000;
constexpr int kCodeAccepted = 911;
constexpr int kCodeNotValid = 912;
constexpr const char* kArcherSpeaker = "Archer";
constexpr const char* kGatekeeperSpeaker = "Gatekeeper";
// The event menu's first bracket row and the step to the next; the notice the server gives when the hero entered,
// drawn centred on the notice board's rows.
constexpr float kEventRowX = 355.0f;
constexpr float kEventRowY = 227.0f;
constexpr float kEventRowStep = 45.0f;
constexpr const char* kEnteredNotice = "You entered the ";
constexpr float kNoticeX = 320.0f;
constexpr float kNoticeTop = 300.0f;
constexpr float kNoticeRow = 13.0f;
constexpr float kNoticeRaise = 280.0f;
// The herald's timers: one counting down to its opening, one started, one disabled.
constexpr std::size_t kEventTimers = 3;
// The hero trades from level 6; the kill quest's reward takes him there.
constexpr int kTradeLevel = 6;
// The vault's lock: its PIN and the number that would take it off.
constexpr const char* kPin = "2468";
constexpr const char* kLockNumber = "1357913";

constexpr float kPartnerTradeTop = 70.0f;
// Where the pointer rests for a picture of a window at the top left, whose rows light up under it.
constexpr float kAwayX = 400.0f;
constexpr float kAwayY = 300.0f;

// How many pixels of two cells of the same picture differ (the cells' middles given): an item drawn in one and
// not in the other.
int cellsDiffer(const Image& image, std::pair<float, float> a, std::pair<float, float> b)
{
    return squaresDiffer(image, {a.first - 8.0f, a.second - 8.0f}, {b.first - 8.0f, b.second - 8.0f}, 16.0f);
}

// The gold of the companion's guild mark, drawn beside a name.
bool markGold(const Rgb& c)
{
    return c[0] > 200 && c[1] > 170 && c[2] < 90;
}
// The least gold pixels of one mark.
constexpr int kMarkPixels = 20;
// The mark a guild member's body carries over its helm, this high over the feet, is drawn by darkening: the
// yellow of the companion's guild leaves only the blue of what lies behind it.
constexpr float kBodyMarkHeight = 195.0f;
constexpr int kBodyMarkPixels = 6;
bool bodyMarkShade(const Rgb& c)
{
    return c[2] > c[0] + 25 && c[2] > c[1] + 25 && c[0] < 70 && c[1] < 70;
}

// The guild the hero founds: its name, and its mark's colour (red) on the palette painted over the middle of the
// editor's cells.
constexpr const char* kFoundedGuild = "Rovers";
constexpr int kMarkColour = 4;
constexpr int kMarkFrom = 1;
constexpr int kMarkTo = 6;
bool markRed(const Rgb& c)
{
    return c[0] > 180 && c[1] < 70 && c[2] < 70;
}
// The guild dialog's OK, the leave button's code box's OK, and the slot the hero's guild has while he founds it.
constexpr float kGuildOkX = 505.0f;
constexpr float kGuildOkY = 360.0f;
constexpr float kCodeOkX = 343.0f;
constexpr float kCodeOkY = 108.0f;
// The chat line of the answer to a wrong code at leaving a guild (the removal's answers read 511 + the answer).
constexpr int kWrongCodeText = 511 + 2;
constexpr int kFoundingSlot = 999;

// The closed party window's list: it stands this far left of the view's right edge, its first row from this top.
constexpr float kPartyListInset = 50.0f;
constexpr float kPartyRowTop = 5.0f;

// A row of the party list under the pointer: a light grey over the world, nearly opaque.
bool listGrey(const Rgb& c)
{
    const int low = std::min({c[0], c[1], c[2]});
    const int high = std::max({c[0], c[1], c[2]});
    return low >= 90 && high <= 180 && high - low < 30;
}

// The life in the party's bars: a bright red, added onto whatever lies below.
bool partyRed(const Rgb& c)
{
    return c[0] > 240 && c[1] < 100 && c[2] < 70 && c[0] - c[1] > 150;
}

class NpcTour
{
public:
    explicit NpcTour(Road& road) : mTour(road) {}

    Road& road() { return mTour.road(); }
    WorldScene& view() { return *mTour.view(); }
    bool waitFor(const std::function<bool()>& done, int frames = 600) { return road().waitFor(done, frames); }
    void settle(int frames = 10)
    {
        road().waitFor([] { return false; }, frames);
    }

    // The first bag slot holding an item of the type.
    std::optional<int> bagSlotOf(int type)
    {
        for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            const ItemStats* item = view().testState().inventory.inventory.item(slot);
            if (item != nullptr && item->type == type)
            {
                return slot;
            }
        }
        return std::nullopt;
    }

    int bagCount(int type)
    {
        int count = 0;
        for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            const ItemStats* item = view().testState().inventory.inventory.item(slot);
            count += item != nullptr && item->type == type ? 1 : 0;
        }
        return count;
    }

    // Where a held item of the type drops into the bag's first free place.
    std::optional<std::pair<float, float>> bagPlaceFor(int type)
    {
        const std::optional<Vec2> at = view().testState().inventory.freePlace(type);
        return at ? std::optional<std::pair<float, float>>({at->x, at->y}) : std::nullopt;
    }

    const WorldCharacter* characterOfType(std::int32_t type)
    {
        for (const auto& c : view().testState().characters.characters)
        {
            if (c->type == type && c->kind != CharacterPlayer)
            {
                return c.get();
            }
        }
        return nullptr;
    }

    const WorldCharacter* companion()
    {
        for (const auto& c : view().testState().characters.characters)
        {
            if (c->kind == CharacterPlayer && c->name == kCompanion)
            {
                return c.get();
            }
        }
        return nullptr;
    }

    Cell cellOf(const WorldCharacter& c) { return {c.movement.targetCellX, c.movement.targetCellY}; }

    // Where a character's body is on the screen.
    std::pair<float, float> bodyPoint(const WorldCharacter& c)
    {
        return mTour.screenPoint(c.movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, 90.0f});
    }

    // Clicks the NPC until `opened` holds: the hero walks up to it and talks.
    std::string talkTo(std::int32_t type, const std::string& what, const std::function<bool()>& opened)
    {
        for (int attempt = 0; attempt < 5 && !opened(); ++attempt)
        {
            const WorldCharacter* npc = characterOfType(type);
            if (npc == nullptr)
            {
                return "the " + what + " is not in view";
            }
            if (!mTour.waitUntilReady())
            {
                return "the hero never became ready to talk";
            }
            const auto [x, y] = bodyPoint(*npc);
            if (x < 0.0f || x >= kInterfaceWidth || y < 0.0f || y >= kViewBottom)
            {
                // Off the screen: from the middle of the square every NPC of the town is in sight.
                const std::string walked = mTour.walkTo(kSquare);
                if (!walked.empty())
                {
                    return walked;
                }
                continue;
            }
            // The pointer rests on the NPC until the world picks it, as a player's does, and then clicks.
            WorldScene& v = view();
            const std::uint16_t id = npc->id;
            road().pointAt(x, y);
            waitFor([&] { return v.testState().characterSelected && v.testState().selectedCharacter == id; }, 30);
            mTour.note("talk to the " + what + ": a click at " + std::to_string(static_cast<int>(x)) + "," +
                       std::to_string(static_cast<int>(y)));
            const std::string before = orderState(id);
            mTour.clickWorld(x, y);
            const std::string at = orderState(id);
            // The hero walks up to the NPC and talks; the answer opens the window.
            if (!waitFor(
                    [&] {
                        return opened() || v.testState().heroMovement.following ||
                               v.testState().heroOrders->npcTalkPending;
                    },
                    30))
            {
                mTour.note("the click on the " + what + " gave no order; before it " + before + "; at it " + at +
                           "; now " + orderState(id));
            }
            waitFor(
                [&] {
                    return opened() ||
                           (!v.testState().heroMovement.following && !v.testState().heroOrders->npcTalkPending);
                },
                600);
            waitFor(opened, 120);
        }
        return opened() ? std::string() : "talking to the " + what + " opened nothing";
    }

    // What decides whether a click on the world becomes an order.
    std::string orderState(std::uint16_t id)
    {
        WorldScene& v = view();
        return "selected " + std::to_string(v.testState().characterSelected) + "/" +
               std::to_string(v.testState().selectedCharacter == id) + ", over interface " +
               std::to_string(v.testState().pointerOverInterface) + ", order " +
               std::to_string(v.testState().orderCounter) + "/" + std::to_string(v.testState().orderDelay) +
               ", click " + std::to_string(v.testState().leftClickOnWorld) + ", busy " + std::to_string(v.heroBusy()) +
               ", npc window " + std::to_string(v.testState().npcWindow.mode()) + ", latch " +
               std::to_string(v.testState().mouseLatches.left) + ", view width " +
               std::to_string(static_cast<int>(v.viewWidth()));
    }

    // How many lines without a speaker (the game's own notices) the chat's history holds with the text in them.
    int noticesWith(const std::string& text)
    {
        const auto& history = view().testState().chatWindow.log.history;
        return static_cast<int>(std::count_if(history.begin(), history.end(),
                                              [&](const ChatLog::HistoryEntry& e)
                                              { return e.name.empty() && e.text.find(text) != std::string::npos; }));
    }

    // Whether the speaker said a line in the chat from the log's line serial on (a long line takes two rows; its
    // first carries the name).
    bool saidSince(std::int64_t serial, const std::string& speaker)
    {
        const auto& lines = view().testState().chatWindow.log.lines;
        return std::any_of(lines.begin(), lines.end(),
                           [&](const ChatLine& line) { return line.serial >= serial && line.name == speaker; });
    }

    // A chat line typed and sent, as the player does.
    void say(const std::string& text)
    {
        mTour.run().press(keys::kReturn);
        mTour.run().type(text);
        mTour.run().press(keys::kReturn);
    }

    // Stands beside the companion, points at it and gives a social command until `done` holds.
    std::string askCompanion(const std::string& command, const std::function<bool()>& done)
    {
        const WorldCharacter* other = companion();
        if (other == nullptr)
        {
            return std::string("the companion ") + kCompanion + " is not in view";
        }
        // Through the open middle of the square to the cell below it on the screen, where its body hides no
        // ground.
        const Cell at = cellOf(*other);
        const Cell beside{at.x + 1, at.y + 1};
        const Cell hero = mTour.heroCell();
        std::string walked;
        if (hero.x != beside.x || hero.y != beside.y)
        {
            walked = mTour.walkTo(kSquare);
            walked = walked.empty() ? mTour.walkTo(beside) : walked;
        }
        if (!walked.empty())
        {
            return walked;
        }
        for (int attempt = 0; attempt < 3 && !done(); ++attempt)
        {
            mTour.waitUntilReady();
            if (attempt > 0)
            {
                mTour.note("companion: \"" + command + "\" again");
            }
            const auto [x, y] = bodyPoint(*companion());
            road().pointAt(x, y);
            WorldScene& v = view();
            waitFor([&]
                    { return v.testState().characterSelected && v.testState().selectedCharacter == companion()->id; },
                    60);
            say(command);
            waitFor(done, 300);
        }
        return done() ? std::string() : "the companion did not take \"" + command + "\"";
    }

    // Takes a bag item into the hand and drops it on a point.
    std::string moveFromBag(int slot, std::pair<float, float> to, const std::function<bool()>& arrived)
    {
        WorldScene& v = view();
        const auto [bx, by] = bagCell(v, slot);
        road().click(bx, by);
        if (!waitFor([&] { return v.testState().inventory.hand.has_value(); }, 60))
        {
            return "the bag item of slot " + std::to_string(slot) + " did not come into the hand";
        }
        road().click(to.first, to.second);
        if (!waitFor([&] { return arrived() && !v.testState().inventory.waiting && !v.testState().inventory.hand; },
                     300))
        {
            return "the item of slot " + std::to_string(slot) + " did not arrive";
        }
        return {};
    }

    // Clicks the digits on the shuffled number pad, then its OK.
    void enterOnPad(NumberPad& pad, const std::string& digits)
    {
        for (const char d : digits)
        {
            const auto at = std::find(pad.layout.begin(), pad.layout.end(), d - '0');
            const int position = static_cast<int>(at - pad.layout.begin());
            // The button's middle: found by the pad's own hit test.
            for (float y = 150.0f; y < 235.0f; y += 4.0f)
            {
                bool clicked = false;
                for (float x = 200.0f; x < 450.0f && !clicked; x += 4.0f)
                {
                    if (pad.buttonAt(x, y) == position && pad.buttonAt(x + 8.0f, y + 8.0f) == position)
                    {
                        road().click(x + 4.0f, y + 4.0f);
                        clicked = true;
                    }
                }
                if (clicked)
                {
                    break;
                }
            }
        }
        road().click(300.0f, 245.0f);
    }

    // The quest dialog's answer of an index.
    void answerQuest(int index)
    {
        const auto [x, y] = questAnswerPoint(view(), index);
        road().click(x, y);
    }

    std::string backInTown()
    {
        WorldScene* v = mTour.view();
        if (v == nullptr || !v->mapLoaded())
        {
            return "the world scene is gone";
        }
        if (v->testState().world->mapNumber != kTownMap)
        {
            say("/move Town");
            const auto arrived = [&]
            {
                v = mTour.view();
                return v != nullptr && v->mapLoaded() && v->testState().world->mapNumber == kTownMap &&
                       v->testState().heroFade >= 1.0f && v->testState().warpCountdown == 0;
            };
            if (!waitFor(arrived, 1500))
            {
                return "the move command did not take the hero back to town";
            }
        }
        if (view().testState().inventory.isOpen)
        {
            mTour.run().press(keys::letter('I'));
        }
        return mTour.waitUntilReady() ? std::string() : "the hero never became ready in town";
    }

    // Closes what the inventory closes with it (the NPC's window).
    void closeInventory()
    {
        WorldScene& v = view();
        if (v.testState().inventory.isOpen)
        {
            mTour.run().press(keys::letter('I'));
            waitFor([&] { return !v.testState().inventory.isOpen; }, 60);
        }
    }

    // >> The stages
    std::string shop()
    {
        std::string failure = backInTown();
        if (!failure.empty())
        {
            return failure;
        }
        WorldScene& v = view();
        failure = talkTo(
            kMerchant, "merchant",
            [&] { return v.testState().npcWindow.mode() == 1 && v.testState().npcWindow.box.item(0) != nullptr; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(20);
        const Image shot = mTour.restingShot();
        // The potion in the first cell of the goods against a cell of the empty last row.
        const int goods = cellsDiffer(shot, boxCell(kNpcBoxTop, 0), boxCell(kNpcBoxTop, 14 * 8));
        if (goods < 40)
        {
            return "the shop's first good shows no different from an empty cell (" + std::to_string(goods) + ")";
        }
        return road().keep("npc-shop.png", shot, {});
    }

    // Clicks the shop's goods of the slots in turn, each once the last one's answer came.
    std::string buyGoods(std::initializer_list<int> slots)
    {
        WorldScene& v = view();
        for (const int slot : slots)
        {
            const std::size_t mark = mTour.mark();
            const auto [x, y] = boxCell(kNpcBoxTop, slot);
            road().click(x, y);
            if (!waitFor([&] { return mTour.sawSince(mark, Kind::NpcEvent) && !v.testState().npcWindow.buyPending; },
                         300))
            {
                return "no answer to the purchase of the good in slot " + std::to_string(slot);
            }
        }
        return {};
    }

    std::string buy()
    {
        WorldScene& v = view();
        const std::uint32_t money = v.testState().inventory.money;
        const Image before = mTour.restingShot();
        const std::string failure = buyGoods({kShopStoneSlot, kShopShardSlot, kShopTokenSlot});
        if (!failure.empty())
        {
            return failure;
        }
        const auto bought = [&]
        {
            return bagSlotOf(kChaosStone) && bagSlotOf(kSpiritShard) && bagSlotOf(kArcherToken) &&
                   v.testState().inventory.money < money;
        };
        if (!waitFor(bought, 300))
        {
            return "the stone, the shard and the token are not in the bag, or the money is the same (" +
                   std::to_string(v.testState().inventory.money) + " of " + std::to_string(money) + ")";
        }
        settle(10);
        const Image after = mTour.restingShot();
        const auto [x, y] = bagCell(v, *bagSlotOf(kChaosStone));
        const int changed = changedAround(before, after, x, y, 8);
        if (changed < 40)
        {
            return "only " + std::to_string(changed) + " pixels of the bag changed where the stone went";
        }
        return road().keep("npc-buy.png", after, {});
    }

    std::string vault()
    {
        closeInventory();
        WorldScene& v = view();
        const std::string failure = talkTo(
            kVaultKeeper, "vault keeper",
            [&] { return v.testState().npcWindow.mode() == 2 && v.testState().npcWindow.box.item(0) != nullptr; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(20);
        const Image shot = mTour.restingShot();
        if (v.testState().npcWindow.vaultMoney == 0)
        {
            return "the vault shows no money";
        }
        const int kept = cellsDiffer(shot, boxCell(kNpcBoxTop, 0), boxCell(kNpcBoxTop, 14 * 8));
        if (kept < 40)
        {
            return "the vault's cap shows no different from an empty cell (" + std::to_string(kept) + ")";
        }
        return road().keep("npc-vault.png", shot, {});
    }

    // The worn pieces in the bag and the equipment: slot, durability, the most it has.
    std::vector<std::array<int, 3>> wornPieces()
    {
        WorldScene& v = view();
        std::vector<std::array<int, 3>> worn;
        for (int slot = 0; slot < Inventory::kSlotCount; ++slot)
        {
            const ItemStats* item = v.testState().inventory.inventory.item(slot);
            const ItemDefinition* definition =
                item ? v.testState().inventory.inventory.items.find(item->type) : nullptr;
            if (definition != nullptr && showsDurability(item->type) &&
                item->durability < item->maxDurability(*definition))
            {
                worn.push_back({slot, item->durability, item->maxDurability(*definition)});
            }
        }
        return worn;
    }

    // At the smith: "Repair all" brings every worn piece (the vault's cap, which comes out at 20 of its 23) back to
    // its full durability and takes the price the shop's line showed.
    std::string repair()
    {
        closeInventory();
        WorldScene& v = view();
        const std::vector<std::array<int, 3>> worn = wornPieces();
        if (worn.empty())
        {
            return "nothing the hero has is worn: the vault's cap came out whole";
        }
        std::string failure = talkTo(kMerchant, "merchant", [&] { return v.testState().npcWindow.mode() == 1; });
        if (!failure.empty())
        {
            return failure;
        }
        if (!v.testState().npcWindow.canRepair)
        {
            return "the smith's shop offers no repair";
        }
        settle(20);
        const std::uint32_t money = v.testState().inventory.money;
        const std::int64_t quote = repairAllCost(v.testState().inventory.inventory, v.testState().itemPrices, false);
        std::string pieces;
        for (const auto& [slot, durability, most] : worn)
        {
            pieces +=
                " slot " + std::to_string(slot) + " at " + std::to_string(durability) + "/" + std::to_string(most);
        }
        mTour.note("repair: " + std::to_string(quote) + " coins for" + pieces);
        if (quote <= 0 || money < quote)
        {
            return "the repair costs " + std::to_string(quote) + " of the hero's " + std::to_string(money);
        }
        const Image before = mTour.restingShot();
        // The repair-all button, right of the repair button under the goods.
        road().click(387.0f, 377.0f);
        const auto repaired = [&]
        { return wornPieces().empty() && v.testState().inventory.money == money - static_cast<std::uint32_t>(quote); };
        if (!waitFor(repaired, 300))
        {
            return std::to_string(wornPieces().size()) + " pieces are still worn and the money is " +
                   std::to_string(v.testState().inventory.money) + " (" + std::to_string(money) + " less " +
                   std::to_string(quote) + " expected)";
        }
        settle(10);
        const Image after = mTour.restingShot();
        // The line beside the button showed the price and shows none now; the inventory's money figure went down.
        const int line = changedAround(before, after, 335.0f, 404.0f, 10);
        if (line < 15)
        {
            return "only " + std::to_string(line) + " pixels of the repair price's line changed";
        }
        // The pointer rests on the first repaired piece in the bag: its tooltip shows the durability whole beside
        // the money left.
        const auto inBag =
            std::find_if(worn.begin(), worn.end(), [](const auto& piece) { return piece[0] >= kFirstBagSlot; });
        if (inBag == worn.end())
        {
            return road().keep("npc-repair.png", after, {});
        }
        const auto [x, y] = bagCell(v, (*inBag)[0]);
        road().pointAt(x, y);
        settle(10);
        const Image shown = road().picture();
        const int tooltip = changedAround(after, shown, x, y, 100);
        if (tooltip < 1500)
        {
            return "no tooltip over the repaired piece (" + std::to_string(tooltip) + " pixels changed)";
        }
        return road().keep("npc-repair.png", shown, {});
    }

    std::string vaultPin()
    {
        WorldScene& v = view();
        NumberPad& pad = v.testState().npcWindow.pad;
        // The lock button: a new PIN, its confirmation and the seven digits.
        road().click(398.0f, 402.0f);
        if (!waitFor([&] { return pad.purpose == 4; }, 60))
        {
            return "the lock button opened no number pad";
        }
        enterOnPad(pad, kPin);
        waitFor([&] { return pad.purpose == 5; }, 60);
        enterOnPad(pad, kPin);
        waitFor([&] { return pad.purpose == 2; }, 60);
        enterOnPad(pad, kLockNumber);
        if (!waitFor([&] { return v.testState().npcWindow.locked && pad.purpose == 0; }, 300))
        {
            return "the vault did not lock (pad purpose " + std::to_string(pad.purpose) + ")";
        }
        // The cap out of the locked vault: it waits in the hand for the PIN; nothing goes to the server.
        const int caps = bagCount(kLeatherCap);
        const std::optional<std::pair<float, float>> place = bagPlaceFor(kLeatherCap);
        if (!place)
        {
            return "the bag has no room for the vault's cap";
        }
        const auto [cx, cy] = boxCell(kNpcBoxTop, 0);
        road().click(cx, cy);
        if (!waitFor([&] { return v.testState().inventory.hand.has_value(); }, 60))
        {
            return "the vault's cap did not come into the hand";
        }
        road().click(place->first, place->second);
        if (!waitFor([&] { return pad.purpose == 1; }, 60))
        {
            return "the locked vault let the cap go without asking for the PIN";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        if (bagCount(kLeatherCap) != caps || !v.testState().inventory.hand)
        {
            return "the cap left the locked vault before the PIN";
        }
        // The PIN: the withdrawal goes out and the cap comes into the bag, for the fee the window shows.
        const std::uint32_t money = v.testState().inventory.money;
        const auto fee = static_cast<std::uint32_t>(storageFee(mTour.hero().level, v.testState().npcWindow.locked));
        enterOnPad(pad, kPin);
        if (!waitFor([&] { return bagCount(kLeatherCap) == caps + 1 && !v.testState().inventory.hand; }, 300))
        {
            return "the cap did not come out of the vault after the PIN";
        }
        if (!waitFor([&] { return v.testState().inventory.money == money - fee; }, 60))
        {
            return "the money is " + std::to_string(v.testState().inventory.money) + " after the cap came out, not " +
                   std::to_string(money) + " less the fee of " + std::to_string(fee);
        }
        return road().keep("npc-vault-pin.png", shot, {});
    }

    // Talks to the alchemist, chooses the first group of mixes and puts a stone and a shard into the box; empty
    // once the server answered the recognised ticket mix with its chance.
    std::string fillTicketMix()
    {
        closeInventory();
        ChaosMixWindow& mixer = view().testState().chaosMix->window;
        std::string failure = talkTo(kAlchemist, "alchemist", [&] { return mixer.isOpen; });
        if (!failure.empty())
        {
            return failure;
        }
        road().click(320.0f, 197.0f);
        if (!waitFor([&] { return mixer.dialog == 0; }, 60))
        {
            return "the mix group was not chosen";
        }
        const std::optional<int> stone = bagSlotOf(kChaosStone);
        const std::optional<int> shard = bagSlotOf(kSpiritShard);
        if (!stone || !shard)
        {
            return "the stone or the shard is not in the bag";
        }
        failure = moveFromBag(*stone, boxCell(kMixBoxTop, 0), [&] { return mixer.box.item(0) != nullptr; });
        if (failure.empty())
        {
            failure = moveFromBag(*shard, boxCell(kMixBoxTop, 1), [&] { return mixer.box.item(1) != nullptr; });
        }
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return mixer.recognition.kind == 6 && mixer.mixValue1 > 0; }, 300))
        {
            return "the mix was not recognised and answered (kind " + std::to_string(mixer.recognition.kind) + ")";
        }
        return {};
    }

    // The mix button, then the confirmation's OK.
    void startMix()
    {
        road().click(357.0f, 316.0f);
        waitFor([&] { return view().testState().chaosMix->window.dialog == 2; }, 60);
        road().click(269.0f, 200.0f);
    }

    // Takes the item of a box slot into the bag; then the window closes with the inventory.
    std::string emptyMixBox(int slot, int type)
    {
        WorldScene& v = view();
        const auto [x, y] = boxCell(kMixBoxTop, slot);
        road().click(x, y);
        waitFor([&] { return v.testState().inventory.hand.has_value(); }, 60);
        const std::optional<std::pair<float, float>> place = bagPlaceFor(type);
        if (!place)
        {
            return "the bag has no room for the mix box's item";
        }
        const int before = bagCount(type);
        road().click(place->first, place->second);
        if (!waitFor([&] { return bagCount(type) == before + 1 && !v.testState().inventory.waiting; }, 300))
        {
            return "the mix box's item did not come into the bag";
        }
        closeInventory();
        if (!waitFor([&] { return !v.testState().chaosMix->window.isOpen; }, 300))
        {
            return "the mixing window did not close";
        }
        return {};
    }

    std::string mix()
    {
        std::string failure = fillTicketMix();
        if (!failure.empty())
        {
            return failure;
        }
        ChaosMixWindow& mixer = view().testState().chaosMix->window;
        const Image before = mTour.restingShot();
        startMix();
        const auto made = [&]
        {
            const ItemStats* item = mixer.box.item(0);
            return mixer.state >= 2 && item != nullptr && item->type == kEventTicket;
        };
        if (!waitFor(made, 300))
        {
            return "the mix made no ticket (state " + std::to_string(mixer.state) + ")";
        }
        settle(4);
        const Image shot = mTour.restingShot();
        // The box with its result, and the mix's notice at the top left.
        const int box = changedAround(before, shot, 355.0f, 140.0f, 70);
        const int notice = changedAround(before, shot, 30.0f, 72.0f, 20);
        if (box < 100 || notice < 30)
        {
            return "the mix's result changed " + std::to_string(box) + " pixels of the box and " +
                   std::to_string(notice) + " of the notice";
        }
        failure = emptyMixBox(0, kEventTicket);
        return failure.empty() ? road().keep("npc-mix.png", shot, {}) : failure;
    }

    // The second mix fails (the check fixes the server's rolls): the stone is gone, the shard is back in the box,
    // and the chat says so. Its stone and shard come from the shop first, bought with the archer's prize.
    std::string mixFailed()
    {
        closeInventory();
        WorldScene& v = view();
        std::string failure = talkTo(
            kMerchant, "merchant",
            [&] { return v.testState().npcWindow.mode() == 1 && v.testState().npcWindow.box.item(0) != nullptr; });
        failure = failure.empty() ? buyGoods({kShopStoneSlot, kShopShardSlot}) : failure;
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return bagSlotOf(kChaosStone) && bagSlotOf(kSpiritShard); }, 300))
        {
            return "the second stone and shard are not in the bag (money " +
                   std::to_string(v.testState().inventory.money) + ")";
        }
        failure = fillTicketMix();
        if (!failure.empty())
        {
            return failure;
        }
        ChaosMixWindow& mixer = v.testState().chaosMix->window;
        const Image before = mTour.restingShot();
        const std::string said = v.testState().services.gameData.text(kMixFailedText);
        const int saidBefore = noticesWith(said);
        startMix();
        const auto failed = [&]
        {
            const ItemStats* left = mixer.box.item(1);
            return mixer.state >= 2 && mixer.box.item(0) == nullptr && left != nullptr && left->type == kSpiritShard;
        };
        if (!waitFor(failed, 300))
        {
            return "the mix did not fail with the shard left in the box (state " + std::to_string(mixer.state) + ")";
        }
        if (!waitFor([&] { return noticesWith(said) > saidBefore; }, 60))
        {
            return "the chat does not say \"" + said + "\"";
        }
        settle(4);
        const Image shot = mTour.restingShot();
        // The stone's cell emptied, and the failure's line in the chat.
        const auto [sx, sy] = boxCell(kMixBoxTop, 0);
        const int stone = changedAround(before, shot, sx, sy, 8);
        const int chat = changedAround(before, shot, kChatX, kChatY, kChatHalf);
        if (stone < 40 || chat < 60)
        {
            return "the failed mix changed " + std::to_string(stone) + " pixels of the stone's cell and " +
                   std::to_string(chat) + " of the chat";
        }
        failure = emptyMixBox(1, kSpiritShard);
        return failure.empty() ? road().keep("npc-mix-failed.png", shot, {}) : failure;
    }

    std::string quest()
    {
        WorldScene& v = view();
        const std::string failure =
            talkTo(kQuestGiver, "quest giver", [&] { return v.testState().questWindows.dialog.open; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(10);
        const Image shot = mTour.restingShot();
        std::vector<Region> balloonNames;
        if (const std::string onRows = balloonsClearOfTheChat(balloonNames); !onRows.empty())
        {
            return onRows;
        }
        // The offer: the kill quest's text and its answers.
        if (v.testState().questBook->log.answerLines().size() < 2)
        {
            return "the quest dialog offers " + std::to_string(v.testState().questBook->log.answerLines().size()) +
                   " answers";
        }
        const std::size_t mark = mTour.mark();
        answerQuest(0);
        // Under way: the progress list has the kill quest in its second state.
        const auto taken = [&]
        {
            const QuestProgress::Entry* hunt = v.testState().questBook->progress.find(kKillQuest);
            return hunt != nullptr && hunt->state == 2;
        };
        if (!waitFor(taken, 300))
        {
            std::string kinds;
            for (std::size_t i = mark; i < mTour.run().seenEvents().size(); ++i)
            {
                kinds += " " + std::to_string(static_cast<int>(mTour.run().seenEvents()[i].kind));
            }
            return "the quest was not taken (" +
                   std::string(mTour.sawSince(mark, Kind::QuestStateChange) ? "a state came" : "no state came") +
                   ", events since:" + kinds + ", mark " + std::to_string(mark) + ", dialog " +
                   std::to_string(v.testState().questWindows.dialog.open) + ", quest " +
                   std::to_string(v.testState().questBook->log.currentQuestNumber()) + ", mode " +
                   std::to_string(v.testState().questBook->log.questState()) + ", " +
                   std::to_string(v.testState().questBook->log.answerLines().size()) + " answers)";
        }
        settle(5);
        // Under way: its dialog closes with its one answer.
        answerQuest(0);
        waitFor([&] { return !v.testState().questWindows.dialog.open; }, 120);
        return road().keep("npc-quest.png", shot, balloonNames);
    }

    /// In the picture just taken: no speech balloon stands on the chat's rows at the top left (the archer beside
    /// the quest giver speaks there), and one the rows moved down shows its name right below them.
    std::string balloonsClearOfTheChat(std::vector<Region>& names)
    {
        WorldScene& v = view();
        for (const ChatBubble& balloon : v.testState().balloons.slots)
        {
            if (!balloon.placed || !ChatBalloons::live(balloon))
            {
                continue;
            }
            const UiRect at = v.testState().balloons.drawnExtent(balloon);
            for (const UiRect& row : v.testState().chatRows)
            {
                if (overlap(at, row))
                {
                    return "the balloon of " + balloon.name + " lies on the chat's row at y " +
                           std::to_string(static_cast<int>(row.y));
                }
            }
            const bool moved = std::any_of(
                v.testState().chatRows.begin(), v.testState().chatRows.end(),
                [&](const UiRect& row) { return at.y == std::ceil(row.y + row.height) && at.x < row.x + row.width; });
            if (moved)
            {
                const std::uint32_t colour = balloonNameColour(balloon.nameColour);
                const Rgb rgb{static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                              static_cast<int>((colour >> 16) & 0xff)};
                names.push_back({"the name of " + balloon.name + "'s balloon below the chat", at.x, at.y, at.width,
                                 12.0f, near(rgb, 60), 0, 6});
                mTour.note(balloon.name + "'s balloon stands below the chat's rows at y " +
                           std::to_string(static_cast<int>(at.y)));
            }
        }
        return {};
    }

    std::string questDone()
    {
        WorldScene& v = view();
        // The quest's monster nearest the square: east of the town, past no one.
        std::optional<std::uint16_t> target;
        float nearest = 0.0f;
        for (const auto& c : v.testState().characters.characters)
        {
            const Cell at = cellOf(*c);
            const auto d = static_cast<float>(std::hypot(at.x - kSquare.x, at.y - kSquare.y));
            if (c->kind == CharacterMonster && c->type == kQuestMonster && c->dying == 0 && (!target || d < nearest))
            {
                target = c->id;
                nearest = d;
            }
        }
        if (!target)
        {
            return "no monster of the quest is in view";
        }
        const Cell at = cellOf(*v.testState().characters.find(*target));
        std::string failure = mTour.walkTo(kSquare);
        if (failure.empty())
        {
            // West of it, but outside the safe zone, where the hero strikes no one: a monster that roamed to the
            // zone's edge has the hero beside it. The NPCs at the square's east edge stand there too: a cell one
            // stands on or hides from the camera gives way to one beside it, outside the zone as well.
            const Cell west{std::max(at.x - 2, demodata::DemoMapLayout::townHigh + 1), at.y};
            Cell stand = west;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {0, 1}, {0, -1}, {1, 0}, {1, 1}, {1, -1}, {0, 2}, {0, -2}})
            {
                const Cell other{west.x + dx, west.y + dy};
                if ((other.x != at.x || other.y != at.y) && mTour.open(other))
                {
                    stand = other;
                    break;
                }
            }
            failure = mTour.walkTo(stand);
        }
        if (!failure.empty())
        {
            return failure;
        }
        const std::string notice = v.testState().killQuests->table.names.size() > 20
                                       ? v.testState().killQuests->table.names[20]
                                       : std::string();
        const auto told = [&]
        {
            return std::any_of(v.testState().chatWindow.log.lines.begin(), v.testState().chatWindow.log.lines.end(),
                               [&](const ChatLine& line) { return !notice.empty() && line.text == notice; });
        };
        const Image before = mTour.restingShot();
        failure = mTour.orderAttack(*target);
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor(told, 3000))
        {
            const WorldCharacter* m = v.testState().characters.find(*target);
            return "no completion notice came for the quest (attack mode " +
                   std::to_string(v.testState().heroAttack->mode) + ", selected " +
                   std::to_string(v.testState().characterSelected) + "/" +
                   std::to_string(v.testState().selectedCharacter) + ", busy " + std::to_string(v.heroBusy()) +
                   ", safe " + std::to_string(v.heroInSafeZone()) + ", auto " + std::to_string(v.autoAttackEnabled()) +
                   ", hero at " + cellText(mTour.heroCell()) + ", monster " +
                   (m ? cellText(cellOf(*m)) + " dying " + std::to_string(m->dying) : "gone") + ")";
        }
        settle(5);
        const Image shot = mTour.restingShot();
        const int chat = changedAround(before, shot, kChatX, kChatY, kChatHalf);
        if (chat < 60)
        {
            return "only " + std::to_string(chat) + " pixels of the chat window changed with the notice";
        }
        // Back to the quest giver for the reward.
        failure = talkTo(kQuestGiver, "quest giver", [&] { return v.testState().questWindows.dialog.open; });
        if (!failure.empty())
        {
            return failure;
        }
        const HeroStats unrewarded = mTour.hero();
        answerQuest(0);
        // The reward's experience, and each level it reaches: the level catches up with the experience, with its
        // burst around the hero. A hero the servers stored at a higher level may gain none, or several.
        const auto rewarded = [&]
        {
            const HeroStats& h = mTour.hero();
            return h.experience > unrewarded.experience && h.experience < h.nextExperience &&
                   (h.level == unrewarded.level || !v.testState().joints.active.empty());
        };
        if (!waitFor(rewarded, 600))
        {
            const HeroStats& h = mTour.hero();
            return "the quest's reward did not come (experience " + std::to_string(unrewarded.experience) + " to " +
                   std::to_string(h.experience) + " of " + std::to_string(h.nextExperience) + ", level " +
                   std::to_string(unrewarded.level) + " to " + std::to_string(h.level) + ")";
        }
        if (mTour.hero().level < kTradeLevel)
        {
            return "the quest's reward left the hero at level " + std::to_string(mTour.hero().level);
        }
        mTour.note("quest: the reward took the hero from level " + std::to_string(unrewarded.level) + " to " +
                   std::to_string(mTour.hero().level));
        settle(10);
        if (v.testState().questWindows.dialog.open)
        {
            answerQuest(0);
            waitFor([&] { return !v.testState().questWindows.dialog.open; }, 120);
        }
        return road().keep("npc-quest-done.png", shot, {});
    }

    std::string eventMenu()
    {
        WorldScene& v = view();
        const std::string failure = talkTo(
            kHerald, "herald",
            [&] { return v.testState().eventWindows->windows.menu.mode == 1 && v.testState().inventory.isOpen; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(10);
        return road().keep("npc-event.png", mTour.restingShot(), {});
    }

    std::string eventEntered()
    {
        WorldScene& v = view();
        if (v.testState().eventWindows->windows.menu.mode != 1 || !bagSlotOf(kEventTicket))
        {
            return "the event menu is not open with the mixed ticket in the bag";
        }
        const Image before = mTour.restingShot();
        const std::size_t mark = mTour.mark();
        // The hero's bracket (the first, unless the servers kept a hero of earlier runs who outgrew it; the mixed
        // ticket fits every bracket): the ticket is taken, the menu closes with the inventory, and the server's
        // notice says that the hero entered.
        int bracket = 0;
        for (int i = 0; i < static_cast<int>(v.testState().eventWindows->windows.schedule.brackets.size()); ++i)
        {
            if (v.testState().eventWindows->windows.schedule.compare(i, mTour.hero().level) == 0)
            {
                bracket = i;
                break;
            }
        }
        road().click(kEventRowX, kEventRowY + kEventRowStep * static_cast<float>(bracket));
        const auto notice = [&]() -> std::optional<std::size_t>
        {
            const auto& lines = v.testState().noticeBoard.lines;
            for (std::size_t i = 0; i < lines.size(); ++i)
            {
                if (lines[i].text.starts_with(kEnteredNotice))
                {
                    return i;
                }
            }
            return std::nullopt;
        };
        const auto entered = [&]
        {
            return mTour.sawSince(mark, Kind::EventNotice) && v.testState().eventWindows->windows.menu.mode == 0 &&
                   !v.testState().inventory.isOpen && !bagSlotOf(kEventTicket) && notice().has_value();
        };
        if (!waitFor(entered, 300))
        {
            return std::string("the event was not entered (") +
                   (mTour.sawSince(mark, Kind::EventNotice) ? "an answer came" : "no answer came") + ", menu " +
                   std::to_string(v.testState().eventWindows->windows.menu.mode) + ", ticket " +
                   (bagSlotOf(kEventTicket) ? "kept" : "taken") + ", notice " + (notice() ? "shown" : "missing") +
                   (v.testState().eventWindows->windows.dialog.box.mode != 0 ? ", a message box instead" : "") + ")";
        }
        if (v.testState().eventWindows->windows.dialog.box.mode != 0)
        {
            return "the accepted entry opened the event message box";
        }
        settle(5);
        const Image shot = mTour.restingShot();
        // The notice's line, over the middle of the view, and the menu gone where it stood.
        const std::optional<std::size_t> row = notice();
        if (!row)
        {
            return "the notice left the board before its picture";
        }
        // The board stands higher while the chat sits in its framed panel.
        const float lineTop = kNoticeTop + kNoticeRow * static_cast<float>(*row) -
                              (v.testState().chatWindow.log.framed ? kNoticeRaise : 0.0f);
        const int menu = changedAround(before, shot, kEventRowX, kEventRowY + 23.0f, 60);
        if (menu < 400)
        {
            return "only " + std::to_string(menu) + " pixels changed where the event menu stood";
        }
        // The notice's letters in their warm yellow (full or faded as they blink) on the line's dark bar.
        const auto noticeYellow = [](const Rgb& c) { return c[0] > 120 && c[0] > c[2] + 70 && c[1] > c[2] + 40; };
        return road().keep("npc-event-entered.png", shot,
                           {{"the entry's notice", kNoticeX - 120.0f, lineTop + 2.0f, 240.0f, kNoticeRow - 4.0f,
                             noticeYellow, 0, 40}});
    }

    std::string eventTimer()
    {
        closeInventory();
        WorldScene& v = view();
        EventTimerWindow& timer = v.testState().cornerWindows->eventTimer;
        // Entering the world brought the list with the schedule, and the herald's talk brought it again.
        if (timer.entries.size() != kEventTimers)
        {
            return "the herald's talk brought " + std::to_string(timer.entries.size()) + " event timers";
        }
        mTour.run().press(keys::letter('H'));
        if (!waitFor([&] { return timer.open; }, 60))
        {
            return "the H key did not open the event timer";
        }
        settle(5);
        // The pointer away from the window, whose rows light up under it.
        road().pointAt(kAwayX, kAwayY);
        const Image shot = mTour.run().shot();
        const float h = timer.height();
        mTour.run().press(keys::letter('H'));
        if (!waitFor([&] { return !timer.open; }, 60))
        {
            return "the H key did not close the event timer";
        }
        // Each row's state in its colour: the first counts down (red in its last five minutes), the second has
        // started, the third is disabled.
        const auto row = [](std::size_t i) { return 40.0f + 12.0f * static_cast<float>(i); };
        const auto counting = [](const Rgb& c) { return near({223, 191, 103}, 50)(c) || near({230, 5, 5}, 50)(c); };
        // The disabled row's name fills the server's 32 bytes: cut short of its time, no white letter reaches it.
        const float disabledLeft = 180.0f - mTour.run().services().uiCanvas.textWidth("Disabled");
        const auto notWhite = [](const Rgb& c) { return c[0] < 170 || c[1] < 170 || c[2] < 170; };
        return road().keep("npc-event-timer.png", shot,
                           {{"the timer's backdrop", 5.0f, 5.0f, 180.0f, h - 12.0f,
                             [](const Rgb& c) { return !lit(c) || c[0] + c[1] + c[2] < 150; }, 60},
                            {"the red Close bar", 12.0f, h - 9.0f, 166.0f, 6.0f, near({255, 0, 0}, 60), 60},
                            {"the counting row's time", 110.0f, row(0), 70.0f, 10.0f, counting, 0, 6},
                            {"the started row's state", 110.0f, row(1), 70.0f, 10.0f, near({100, 150, 255}, 50), 0, 6},
                            {"the disabled row's state", 110.0f, row(2), 70.0f, 10.0f, near({230, 5, 5}, 50), 0, 6},
                            {"the long name's letters", 12.0f, row(2), 60.0f, 10.0f, near({255, 255, 255}, 60), 0, 20},
                            {"the long name short of its time", disabledLeft - 2.0f, row(2), 182.0f - disabledLeft,
                             10.0f, notWhite, 100}});
    }

    std::string archer()
    {
        closeInventory();
        WorldScene& v = view();
        RivaruVadiviState& archer = v.testState().archerWindow->window.state;
        if (!bagSlotOf(kArcherToken))
        {
            return "no archer token in the bag";
        }
        const std::string failure = talkTo(kArcher, "archer", [&] { return archer.mode == 1; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(10);
        const Image before = mTour.restingShot();
        const int registered = archer.count;
        // The register button: the token leaves the bag, the server's count rises.
        road().click(545.0f, 176.0f);
        const auto taken = [&] { return archer.count == registered + 1 && !bagSlotOf(kArcherToken); };
        if (!waitFor(taken, 300))
        {
            return "the token was not registered (count " + std::to_string(archer.count) + " of " +
                   std::to_string(registered) + ", the token " + (bagSlotOf(kArcherToken) ? "still" : "no longer") +
                   " in the bag)";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        // The count the server reports, drawn right of the token.
        const int digits = changedAround(before, shot, 592.0f, 149.0f, 8);
        return closeArcher("npc-archer.png", shot, digits >= 8,
                           "only " + std::to_string(digits) + " pixels of the registered count changed");
    }

    // Closes the archer's window with its close button; then keeps the picture when what it shows holds.
    std::string closeArcher(const std::string& file, const Image& shot, bool shows, const std::string& otherwise)
    {
        road().click(487.0f, 407.0f);
        if (!waitFor([&] { return view().testState().archerWindow->window.state.mode == 0; }, 120))
        {
            return "the archer's window did not close";
        }
        return shows ? road().keep(file, shot, {}) : otherwise;
    }

    // The archer's next talk opens its code page: a wrong code is refused in words, the right one pays.
    std::string archerCode()
    {
        closeInventory();
        WorldScene& v = view();
        RivaruVadiviState& archer = v.testState().archerWindow->window.state;
        const EventMessageBox& box = v.testState().eventWindows->windows.dialog.box;
        const std::int64_t serial = v.testState().chatWindow.log.nextSerial;
        const std::string failure = talkTo(kArcher, "archer", [&] { return archer.mode == 3; });
        if (!failure.empty())
        {
            return failure + " (mode " + std::to_string(archer.mode) + ")";
        }
        if (!waitFor([&] { return saidSince(serial, kArcherSpeaker); }, 60))
        {
            return "the archer did not say how to reach his token page";
        }
        const auto send = [&](const char* code, int result)
        {
            for (std::size_t typed = v.testState().archerWindow->window.codeField.length; typed > 0; --typed)
            {
                mTour.run().press(keys::kBackspace);
            }
            mTour.run().type(code);
            if (v.testState().archerWindow->window.codeField.text != code)
            {
                return std::string("the code field holds \"") + v.testState().archerWindow->window.codeField.text +
                       "\", not " + code;
            }
            road().click(545.0f, 251.0f);
            // The answer shows under the button and in the event message box, which holds the keys until closed.
            return waitFor([&] { return archer.resultText == result && box.mode != EventMessageBox::kClosed; }, 300)
                       ? std::string()
                       : "the code " + std::string(code) + " got the answer " + std::to_string(archer.resultText) +
                             ", not " + std::to_string(result);
        };
        const auto closeBox = [&]
        {
            mTour.run().press(keys::kReturn);
            return waitFor([&] { return box.mode == EventMessageBox::kClosed; }, 60);
        };
        settle(10);
        const Image before = mTour.restingShot();
        const std::string wrong = send("WRONGCODE", kCodeNotValid);
        if (!wrong.empty())
        {
            return wrong;
        }
        if (!closeBox())
        {
            return "Enter did not close the message box of the wrong code";
        }
        const std::uint32_t money = v.testState().inventory.money;
        const std::string paid = send(kArcherCode, kCodeAccepted);
        if (!paid.empty())
        {
            return paid;
        }
        if (!waitFor([&] { return v.testState().inventory.money == money + kArcherCodeReward; }, 120))
        {
            return "the code paid " + std::to_string(v.testState().inventory.money - money) + " coins";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        // The answer's line under the button (it blinks between two blues) and the box's text in the middle.
        const int answer = changedAround(before, shot, 545.0f, 277.0f, 10);
        const int said = changedAround(before, shot, 320.0f, 130.0f, 40);
        if (!closeBox())
        {
            return "Enter did not close the message box of the paid code";
        }
        return closeArcher("npc-archer-code.png", shot, answer >= 20 && said >= 200,
                           "only " + std::to_string(answer) + " pixels changed where the answer shows and " +
                               std::to_string(said) + " where the message box says it");
    }

    // The gatekeeper opens no window: he says where he sends travellers and that M opens the list.
    std::string gatekeeper()
    {
        closeInventory();
        const std::size_t mark = mTour.mark();
        const std::int64_t serial = view().testState().chatWindow.log.nextSerial;
        const Image before = mTour.restingShot();
        const std::string failure =
            talkTo(kGatekeeper, "gatekeeper", [&] { return saidSince(serial, kGatekeeperSpeaker); });
        if (!failure.empty())
        {
            return failure;
        }
        if (!mTour.sawSince(mark, Kind::MoveList))
        {
            return "the gatekeeper's talk brought no move list";
        }
        settle(5);
        const Image shot = mTour.restingShot();
        const int chat = changedAround(before, shot, kChatX, kChatY, kChatHalf);
        if (chat < 60)
        {
            return "only " + std::to_string(chat) + " pixels of the chat window changed with his words";
        }
        return road().keep("npc-gatekeeper.png", shot, {});
    }

    // M opens the move list that the gatekeeper's talk (and the entry into the world) brought.
    std::string teleport()
    {
        closeInventory();
        WorldScene& v = view();
        const Image before = mTour.restingShot();
        mTour.run().press(keys::letter('M'));
        if (!waitFor(
                [&]
                {
                    return v.testState().cornerWindows->teleportWindow.open &&
                           v.testState().cornerWindows->teleportWindow.entries.size() >= 2;
                },
                60))
        {
            return "the teleport window did not open with the move list";
        }
        settle(5);
        const Image shot = mTour.restingShot();
        const int window = changedAround(before, shot, 80.0f, 50.0f, 40);
        mTour.run().press(keys::letter('M'));
        if (window < 400)
        {
            return "only " + std::to_string(window) + " pixels changed where the teleport window opens";
        }
        return road().keep("npc-teleport.png", shot, {});
    }

    std::string trade()
    {
        WorldScene& v = view();
        TradeWindow& t = v.testState().tradeWindow->window;
        if (mTour.hero().level < kTradeLevel)
        {
            return "the hero is below level " + std::to_string(kTradeLevel) + " and may not trade";
        }
        std::string failure = askCompanion("/trade", [&] { return t.isOpen; });
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return t.partnerBox.item(0) != nullptr && t.partnerMoney > 0 && t.partnerAccepted; }, 600))
        {
            return "the companion made no offer";
        }
        const int caps = bagCount(kLeatherCap);
        const std::optional<int> potion = bagSlotOf(kHealingPotion);
        if (!potion)
        {
            return "no potion to offer";
        }
        failure = moveFromBag(*potion, boxCell(kOwnTradeTop, 0), [&] { return t.ownBox.item(0) != nullptr; });
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return t.partnerAccepted; }, 300))
        {
            return "the companion did not accept again after the hero's offer";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        for (const float top : {kPartnerTradeTop, kOwnTradeTop})
        {
            const int offer = cellsDiffer(shot, boxCell(top, 0), boxCell(top, 31));
            if (offer < 40)
            {
                return "an offer shows no different from an empty cell (" + std::to_string(offer) + ")";
            }
        }
        // Accepted once the hero's own change no longer locks the button: the exchange.
        waitFor([&] { return t.acceptLock == 0; }, 900);
        road().click(369.0f, 402.0f);
        if (!waitFor([&] { return !t.isOpen && bagCount(kLeatherCap) == caps + 1; }, 600))
        {
            return "the trade did not end with the companion's cap in the bag";
        }
        return road().keep("social-trade.png", shot, {});
    }

    std::string tradeGuard()
    {
        WorldScene& v = view();
        TradeWindow& t = v.testState().tradeWindow->window;
        std::string failure = askCompanion("/trade", [&] { return t.isOpen; });
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return t.partnerBox.item(0) != nullptr; }, 600))
        {
            return "the companion made no offer the second time";
        }
        settle(10);
        road().click(369.0f, 402.0f);
        if (!waitFor([&] { return t.ownAccepted; }, 60))
        {
            return "the hero's accept was not given";
        }
        // The companion switches its offer: the hero's accept is taken back, the button locked, the copy marked.
        const auto caught = [&]
        { return !t.ownAccepted && t.acceptLock > 0 && !t.flaggedSlots.empty() && t.partnerAccepted; };
        if (!waitFor(caught, 600))
        {
            return "the switched offer was not caught (accepted " + std::to_string(t.ownAccepted) + ", lock " +
                   std::to_string(t.acceptLock) + ", marked " + std::to_string(t.flaggedSlots.size()) + ")";
        }
        // A click on the locked button accepts nothing.
        road().click(369.0f, 402.0f);
        settle(10);
        if (t.ownAccepted)
        {
            return "the locked accept button accepted the switched offer";
        }
        const Image shot = mTour.restingShot();
        const int marked = cellsDiffer(shot, boxCell(kPartnerTradeTop, 0), boxCell(kPartnerTradeTop, 31));
        if (marked < 40)
        {
            return "the switched offer shows no different from an empty cell (" + std::to_string(marked) + ")";
        }
        // The hero walks away from it.
        road().click(409.0f, 402.0f);
        if (!waitFor([&] { return !t.isOpen; }, 300))
        {
            return "the trade did not end when the hero closed it";
        }
        return road().keep("social-trade-guard.png", shot, {});
    }

    std::string party()
    {
        WorldScene& v = view();
        // Asked once: asked again, a party already formed answers that the companion is in one.
        const std::string failure = askCompanion("/party", [&] { return v.testState().partyWindow.memberCount == 2; });
        if (!failure.empty())
        {
            return failure;
        }
        if (!waitFor([&] { return v.testState().partyWindow.members[1].lifeTenths == 10; }, 300))
        {
            return "the companion's life did not come with the party (" +
                   std::to_string(v.testState().partyWindow.members[1].lifeTenths) + " tenths)";
        }
        settle(20);
        const Image shot = mTour.restingShot();
        // The closed party window's list at the view's right edge, and the bars over the heads.
        const Region list{"the party list's life", 560.0f, 0.0f, 80.0f, 50.0f, partyRed, 0, 6};
        const auto [cx, cy] = bodyPoint(*companion());
        const Region bar{"the companion's life bar", cx - 50.0f, cy - 110.0f, 100.0f, 110.0f, partyRed, 0, 6};
        const std::string kept = road().keep("social-party.png", shot, {list, bar});
        return kept.empty() ? partyBesideWindow() : kept;
    }

    // With a side window open the list stands at the edge of the narrowed view, clear of the window's title.
    std::string partyBesideWindow()
    {
        WorldScene& v = view();
        mTour.run().press(keys::letter('C'));
        if (!waitFor([&] { return v.testState().characterWindow.open; }, 60))
        {
            return "the C key did not open the character window";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        mTour.run().press(keys::letter('C'));
        if (!waitFor([&] { return !v.testState().characterWindow.open; }, 60))
        {
            return "the C key did not close the character window";
        }
        const Region list{"the party list's life beside the window", 390.0f, 0.0f, 60.0f, 50.0f, partyRed, 0, 6};
        const Region title{"the character window's top, clear of the party list",
                           452.0f,
                           0.0f,
                           188.0f,
                           50.0f,
                           [](const Rgb& c) { return !partyRed(c); },
                           100};
        return road().keep("social-party-character.png", shot, {list, title});
    }

    // A click on the closed party window's list at the view's edge: the row under the pointer lights up, and the
    // hero stays where he stood, though the list lies over the world.
    std::string partyList()
    {
        WorldScene& v = view();
        if (v.testState().partyWindow.open || v.testState().partyWindow.memberCount == 0)
        {
            return "the party list is not shown";
        }
        if (!mTour.waitUntilReady())
        {
            return "the hero never became ready";
        }
        // The last click's order pacing runs out while the pointer is over the world: a walk would start at once.
        road().pointAt(kRestX, kRestY);
        waitFor([&] { return v.testState().orderCounter >= v.testState().orderDelay; }, 120);
        const Cell cell = mTour.heroCell();
        const Vec3 stood = v.testState().heroMovement.positionAt(1.0f);
        const float left = v.viewWidth() - kPartyListInset;
        road().click(left + 20.0f, kPartyRowTop + 7.0f);
        settle(40);
        const Cell now = mTour.heroCell();
        const Vec3 at = v.testState().heroMovement.positionAt(1.0f);
        if (now.x != cell.x || now.y != cell.y || std::abs(at.x - stood.x) > 1.0f || std::abs(at.y - stood.y) > 1.0f ||
            v.testState().heroMovement.following)
        {
            return "the click on the party list walked the hero from " + cellText(cell) + " to " + cellText(now);
        }
        // The pointer at the first row's right end, its arrow off the row.
        road().pointAt(left + 45.0f, kPartyRowTop + 17.0f);
        settle(2);
        const Image shot = road().picture();
        const Region row{"the hero's row lit under the pointer", left - 3.0f, kPartyRowTop, 50.0f, 19.0f, listGrey, 25};
        return road().keep("social-party-list.png", shot, {row});
    }

    std::string guild()
    {
        WorldScene& v = view();
        const std::uint16_t self = mTour.run().services().session.objectIndex();
        std::string failure =
            askCompanion("/guild", [&] { return v.testState().guildRegistry.slotOfCharacter(self) != -1; });
        if (!failure.empty())
        {
            return failure;
        }
        settle(10);
        // The companion's name over its head carries the mark; a word from the hero shows his over his head.
        const auto [hx, hy] = road().heroPoint(v);
        // Over the companion's helm, the mark its body carries in the world. The hero's own may lie under the glow
        // of his self skill, which lightens again what the mark darkened. The mark darkens what lies behind it, and
        // the companion's idle pose moves his helm under it: a few pictures are given.
        Image plain;
        std::string shown;
        for (int look = 0; look < 6; ++look)
        {
            if (look > 0)
            {
                settle(10);
            }
            plain = mTour.restingShot();
            const auto [mx, my] =
                mTour.screenPoint(companion()->movement.positionAt(1.0f) + Vec3{0.0f, 0.0f, kBodyMarkHeight});
            shown = checkRegion(plain, {"the guild mark over the companion's helm", mx - 8.0f, my - 8.0f, 16.0f, 16.0f,
                                        bodyMarkShade, 0, kBodyMarkPixels});
            if (shown.empty())
            {
                break;
            }
        }
        const int before = markPixels(plain, hx, hy);
        if (!shown.empty())
        {
            return shown;
        }
        const std::size_t said = mTour.mark();
        say("For the Wayfarers!");
        if (!waitFor([&] { return mTour.sawSince(said, Kind::Chat); }, 300))
        {
            return "the hero's words did not come back";
        }
        settle(10);
        const Image joined = mTour.restingShot();
        // The hero's mark is the gold that goes with his balloon. A count against the first picture tells nothing:
        // the companion's name shows only while the pointer rests on it, and the hero's balloon may take its place.
        const auto kept = v.testState().balloons.slots;
        for (ChatBubble& balloon : v.testState().balloons.slots)
        {
            if (balloon.id == self)
            {
                balloon.nameLife = balloon.life1 = balloon.life2 = 0;
            }
        }
        const int heroMark = markPixels(joined, hx, hy) - markPixels(mTour.run().shot(), hx, hy);
        v.testState().balloons.slots = kept;
        if (before < kMarkPixels || heroMark < kMarkPixels)
        {
            return "the guild marks over the heads show " + std::to_string(before) +
                   " gold pixels for the companion and " + std::to_string(heroMark) + " for the hero";
        }
        mTour.run().press(keys::letter('G'));
        if (!waitFor([&] { return v.testState().guildWindow.open && v.testState().guildWindow.memberCount == 2; }, 300))
        {
            return "the guild window did not show both members";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        mTour.run().press(keys::letter('G'));
        const int window = changedAround(joined, shot, 545.0f, 200.0f, 60);
        if (window < 400)
        {
            return "only " + std::to_string(window) + " pixels changed where the guild window opens";
        }
        return road().keep("social-guild.png", shot, {});
    }

    // The gold of the guild marks over the heads, around both heads (the hero's chest at hx, hy): the names stand
    // above them.
    static int markPixels(const Image& image, float hx, float hy)
    {
        const float sx = static_cast<float>(image.width) / kInterfaceWidth;
        const float sy = static_cast<float>(image.height) / kInterfaceHeight;
        int count = 0;
        for (int y = static_cast<int>((hy - 130.0f) * sy); y < static_cast<int>((hy - 30.0f) * sy); ++y)
        {
            for (int x = static_cast<int>((hx - 160.0f) * sx); x < static_cast<int>((hx + 160.0f) * sx); ++x)
            {
                if (x >= 0 && y >= 0 && x < image.width && y < image.height)
                {
                    count += markGold(pixelAt(image, x, y)) ? 1 : 0;
                }
            }
        }
        return count;
    }

    // Out of the companion's guild by the leave button on the hero's own row, then a guild of his own at the guild
    // master: the question, the form with its name and a painted mark, and the guild window with the hero as its
    // master and the mark beside his name.
    std::string guildFounded()
    {
        WorldScene& v = view();
        GuildWindow& g = v.testState().guildWindow;
        const std::uint16_t self = mTour.run().services().session.objectIndex();
        std::string failure = leaveGuild();
        if (!failure.empty())
        {
            return failure;
        }
        failure = talkTo(kGuildMaster, "guild master", [&] { return g.dialogOpen && g.dialogKind == 0; });
        if (!failure.empty())
        {
            return failure;
        }
        road().click(kGuildOkX, kGuildOkY);
        if (!waitFor([&] { return g.dialogOpen && g.dialogKind == 1; }, 300))
        {
            return "the guild master's question led to no form";
        }
        mTour.run().type(kFoundedGuild);
        // The colour from the palette's first row, then the cells.
        road().click(475.0f + 20.0f * kMarkColour, 270.0f);
        for (int row = kMarkFrom; row <= kMarkTo; ++row)
        {
            for (int column = kMarkFrom; column <= kMarkTo; ++column)
            {
                road().click(507.0f + 15.0f * static_cast<float>(column), 107.0f + 15.0f * static_cast<float>(row));
            }
        }
        if (g.nameField.text != kFoundedGuild || g.mark[8 * kMarkFrom + kMarkFrom] != kMarkColour)
        {
            return "the form holds the name \"" + g.nameField.text + "\" and the mark colour " +
                   std::to_string(g.mark[8 * kMarkFrom + kMarkFrom]);
        }
        road().click(kGuildOkX, kGuildOkY);
        const auto founded = [&]
        {
            const int slot = v.testState().guildRegistry.slotOfCharacter(self);
            return !g.dialogOpen && slot >= 0 && slot != kFoundingSlot &&
                   v.testState().guildRegistry.slot(slot).name == kFoundedGuild;
        };
        if (!waitFor(founded, 600))
        {
            return "the guild was not founded (the dialog " + std::string(g.dialogOpen ? "open" : "closed") +
                   ", the hero's guild slot " + std::to_string(v.testState().guildRegistry.slotOfCharacter(self)) + ")";
        }
        mTour.run().press(keys::letter('G'));
        if (!waitFor([&] { return g.open && g.memberCount == 1 && g.heroIsMaster; }, 300))
        {
            return "the guild window did not show the hero as the new guild's master";
        }
        settle(10);
        const Image shot = mTour.restingShot();
        mTour.run().press(keys::letter('G'));
        // The master's row of a one-member list is at y 72, its mark left of the name.
        return road().keep("npc-guild-created.png", shot,
                           {{"the new guild's mark beside its master", 466.0f, 70.0f, 12.0f, 12.0f, markRed, 0, 12}});
    }

    std::string leaveGuild()
    {
        WorldScene& v = view();
        GuildWindow& g = v.testState().guildWindow;
        const std::uint16_t self = mTour.run().services().session.objectIndex();
        if (v.testState().guildRegistry.slotOfCharacter(self) == -1)
        {
            return {};
        }
        mTour.run().press(keys::letter('G'));
        if (!waitFor([&] { return g.open && g.memberCount > 0; }, 300))
        {
            return "the guild window did not show the companion's guild";
        }
        // The hero's own row, counted from the bottom of the list (up to 24 rows, 13 units apart, the last at 371).
        const auto n = static_cast<int>(g.members.size());
        int row = -1;
        for (int m = 0; m < n; ++m)
        {
            row = g.members[static_cast<std::size_t>(m)].name == v.testState().character.name
                      ? n - g.scrollOffset - m - 1
                      : row;
        }
        if (row < 0)
        {
            return "the hero is not in the guild's list";
        }
        const float y =
            n > 24 ? 371.0f - 13.0f * static_cast<float>(row) : 371.0f - 13.0f * static_cast<float>(24 - n + row);
        const auto leaveWith = [&](const char* code) -> std::string
        {
            road().click(604.0f, y + 5.0f);
            if (!waitFor([&] { return v.testState().socialFlows->boxes.current.kind == 5; }, 60))
            {
                return "the leave button asked for no code";
            }
            mTour.run().type(code);
            road().click(kCodeOkX, kCodeOkY);
            return {};
        };
        // A wrong code first: refused in words, and the hero stays.
        const std::string refusal = mTour.run().services().gameData.text(kWrongCodeText);
        const auto refused = [&]
        {
            const auto& lines = v.testState().chatWindow.log.lines;
            return std::any_of(lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == refusal; });
        };
        std::string failure = leaveWith("7654321");
        if (failure.empty() && !waitFor(refused, 300))
        {
            failure = "a wrong code to leave the guild was not refused in words";
        }
        if (failure.empty() && v.testState().guildRegistry.slotOfCharacter(self) == -1)
        {
            failure = "the hero left the guild with a wrong code";
        }
        failure = failure.empty() ? leaveWith("1234567") : failure;
        if (failure.empty() &&
            !waitFor([&] { return v.testState().guildRegistry.slotOfCharacter(self) == -1 && !g.open; }, 300))
        {
            failure = "the hero did not leave the companion's guild";
        }
        return failure;
    }

    std::string whisper()
    {
        WorldScene& v = view();
        const Image before = mTour.restingShot();
        const std::size_t mark = mTour.mark();
        mTour.run().press(keys::kReturn);
        // The name part of the chat line, as the player fills it.
        v.testState().chatInput.setWhisperTarget(kCompanion);
        mTour.run().type("Hello there!");
        mTour.run().press(keys::kReturn);
        const auto answered = [&]
        {
            return mTour.sawSince(mark, Kind::Whisper) &&
                   std::any_of(v.testState().chatWindow.log.lines.begin(), v.testState().chatWindow.log.lines.end(),
                               [](const ChatLine& line) { return line.name == kCompanion; });
        };
        if (!waitFor(answered, 600))
        {
            return "no whisper came back from the companion";
        }
        v.testState().chatInput.setWhisperTarget("");
        settle(10);
        const Image shot = mTour.restingShot();
        const int chat = changedAround(before, shot, kChatX, kChatY, kChatHalf);
        if (chat < 60)
        {
            return "only " + std::to_string(chat) + " pixels of the chat window changed with the whisper";
        }
        return road().keep("social-whisper.png", shot, {});
    }

private:
    TourDriver mTour;
};

} // namespace

std::vector<TourStep> npcTour(Road& road)
{
    const auto tour = std::make_shared<NpcTour>(road);
    const auto step = [tour](const char* name, std::string (NpcTour::*body)()) {
        return TourStep{name, [tour, body] { return ((*tour).*body)(); }};
    };
    return {step("npc-shop", &NpcTour::shop),
            step("npc-buy", &NpcTour::buy),
            step("npc-vault", &NpcTour::vault),
            step("npc-vault-pin", &NpcTour::vaultPin),
            step("npc-repair", &NpcTour::repair),
            step("npc-mix", &NpcTour::mix),
            step("npc-quest", &NpcTour::quest),
            step("npc-quest-done", &NpcTour::questDone),
            step("npc-event", &NpcTour::eventMenu),
            step("npc-event-entered", &NpcTour::eventEntered),
            step("npc-event-timer", &NpcTour::eventTimer),
            step("npc-archer", &NpcTour::archer),
            step("npc-archer-code", &NpcTour::archerCode),
            step("npc-mix-failed", &NpcTour::mixFailed),
            step("npc-gatekeeper", &NpcTour::gatekeeper),
            step("npc-teleport", &NpcTour::teleport),
            step("social-trade", &NpcTour::trade),
            step("social-trade-guard", &NpcTour::tradeGuard),
            step("social-party", &NpcTour::party),
            step("social-party-list", &NpcTour::partyList),
            step("social-guild", &NpcTour::guild),
            step("social-whisper", &NpcTour::whisper),
            step("npc-guild-created", &NpcTour::guildFounded)};
}

} // namespace zq::demo
