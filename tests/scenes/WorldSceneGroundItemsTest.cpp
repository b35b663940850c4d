// The world scene's ground items over the demo Data folder on the recording backend: item events injected into
// a recording session, the pick-up and its checks, the item keys, the quick moves into and out of the trade,
// chaos mix and vault boxes through synthetic clicks, the world pick's hover, and the name labels on the recording
// canvas.
#include "scenes/world/WorldSceneGroundItems.hpp"

#include "core/Input.hpp"
#include "scenes/world/GroundItemLabels.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "ui/UiMouse.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;
using Frame = std::vector<std::uint8_t>;

constexpr std::uint16_t kOwnId = 7;
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr int kSword = 0;
constexpr int kPotion = 448;
constexpr int kStone = 461;
constexpr int kMoney = 463;
constexpr int kTicket = 467;
constexpr std::uint32_t kGold = 0xFF19CCFFu; // (255, 204, 25) opaque

std::uint8_t level(int value)
{
    return static_cast<std::uint8_t>(value << 3);
}

ItemBytes bytesOf(int type, std::uint8_t levelByte = 0, std::uint8_t durability = 20)
{
    return {static_cast<std::uint8_t>(type & 0xFF), levelByte, durability,
            static_cast<std::uint8_t>(type >= 256 ? 0x80 : 0)};
}

GroundItemEntry onGround(std::uint16_t id, int type, int x, int y, std::uint8_t levelByte = 0, bool dropped = false,
                         std::uint8_t byte2 = 0, std::uint8_t extra = 0)
{
    GroundItemEntry entry;
    entry.id = id;
    entry.dropped = dropped ? 1 : 0;
    entry.x = static_cast<std::uint8_t>(x);
    entry.y = static_cast<std::uint8_t>(y);
    const ItemBytes bytes = bytesOf(type, levelByte, byte2);
    entry.item = {bytes[0], bytes[1], bytes[2], bytes[3], extra};
    return entry;
}

SessionEvent appear(std::vector<GroundItemEntry> records)
{
    SessionEvent event(Kind::GroundItemsAppear, 0, {});
    event.groundItems = std::move(records);
    return event;
}

SessionEvent pickedUp(std::uint8_t position, std::array<std::uint8_t, 4> bytes)
{
    SessionEvent event(Kind::ItemPickedUp, 0, {});
    event.pickUp = {position, bytes};
    return event;
}

Frame moveFrame(int srcKind, int srcSlot, const ItemBytes& i, int dstKind, int dstSlot)
{
    return {0xC1, 0x0B, 0x24, static_cast<std::uint8_t>(srcKind), static_cast<std::uint8_t>(srcSlot), i[0],
            i[1], i[2], i[3], static_cast<std::uint8_t>(dstKind), static_cast<std::uint8_t>(dstSlot)};
}

Frame pickUpFrame(std::uint16_t id)
{
    return {0xC1, 0x05, 0x22, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)};
}

/// A scene whose own character id is 7, in the demo map with the hero at (125, 127).
struct ItemScene
{
    ItemScene()
    {
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        scene = makeScene(*kit);
        SessionEvent enter(Kind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = kHeroX;
        enter.heroInfo.y = kHeroY;
        enter.heroInfo.money = 500;
        deliver({std::move(enter)});
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        requests();
        sounds();
    }

    void deliver(std::vector<SessionEvent> events)
    {
        for (SessionEvent& event : events)
        {
            kit->session.pushEvent(std::move(event));
        }
        scene->handleSessionEvents();
    }

    std::vector<Frame> requests()
    {
        std::vector<Frame> frames;
        for (const ServerSession::RecordedRequest& request : kit->session.takeRecordedRequests())
        {
            frames.push_back(request.bytes);
        }
        return frames;
    }

    /// The recorded requests of one opcode.
    std::vector<Frame> requestsOf(std::uint8_t opcode)
    {
        std::vector<Frame> frames = requests();
        std::erase_if(frames, [opcode](const Frame& f) { return f.size() < 3 || f[2] != opcode; });
        return frames;
    }

    /// The item-move requests among the recorded ones.
    std::vector<Frame> moves() { return requestsOf(0x24); }

    std::vector<std::string> sounds()
    {
        std::vector<std::string> paths;
        for (const Audio::SoundRequest& request : kit->audio.takeRecorded())
        {
            paths.push_back(request.path);
        }
        return paths;
    }

    int chatLines(const std::string& text, ChatKind kind) const
    {
        const auto& lines = scene->testState().chatWindow.log.lines;
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const ChatLine& line) { return line.text == text && line.kind == kind; }));
    }

    /// One frame's item keys with the mouse at an interface point.
    void keys(const Input& input, float x = 320.0f, float y = 200.0f)
    {
        FrameInfo frame = kit->frame();
        frame.mouseX = x * kit->canvas.scaleX;
        frame.mouseY = y * kit->canvas.scaleY;
        scene->itemInput(input, frame);
    }

    /// A mouse point over the slot of a box, found by asking the box.
    template <typename SlotAt> static UiMouse pointOver(int slot, SlotAt slotAt)
    {
        for (float y = 0.0f; y < 432.0f; y += 2.0f)
        {
            for (float x = 0.0f; x < 640.0f; x += 2.0f)
            {
                UiMouse mouse;
                mouse.x = x;
                mouse.y = y;
                if (slotAt(mouse) == std::optional<int>(slot))
                {
                    return mouse;
                }
            }
        }
        ADD_FAILURE() << "no point over slot " << slot;
        return {};
    }

    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

Input pressed(std::initializer_list<std::size_t> keys, std::initializer_list<std::size_t> held = {})
{
    Input input;
    for (const std::size_t key : keys)
    {
        input.pressed[key] = true;
        input.held[key] = true;
    }
    for (const std::size_t key : held)
    {
        input.held[key] = true;
    }
    return input;
}

TEST(WorldSceneGroundItems, itemEventsFillAndEmptyTheStoreAndAnswerPickUps)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    const float ground = scene.testState().world->heightAt(12050.0f, 12050.0f);

    // 39: each item with its drop sound; the low display drop starts the item event effect.
    const std::size_t effectsBefore = scene.testState().skillEffects.pending.size();
    on.deliver({appear({onGround(3, kMoney, 120, 120, 0x01, true, 0x86, 0xA0), onGround(9, kSword, kHeroX, kHeroY),
                        onGround(12, 459, 120, 120, level(5), true)})});
    ASSERT_EQ(scene.testState().groundItems.size(), 3u);
    EXPECT_EQ(scene.testState().groundItems.find(3)->value, 100000u);
    EXPECT_EQ(on.sounds(), (std::vector<std::string>{"Sound/pDropMoney.wav", "Sound/pDropItem.wav"}));
    ASSERT_EQ(scene.testState().skillEffects.pending.size(), effectsBefore + 2);
    EXPECT_FLOAT_EQ(scene.testState().skillEffects.pending.back().position.z, ground + 3.0f);

    // 40: the listed ids go; an unknown one changes nothing.
    on.deliver(
        []
        {
            SessionEvent event(Kind::GroundItemsVanish, 0, {});
            event.removedIds = {12, 77};
            return std::vector<SessionEvent>{event};
        }());
    EXPECT_EQ(scene.testState().groundItems.size(), 2u);
    EXPECT_EQ(scene.testState().groundItems.find(12), nullptr);

    // 41: refused, the item stays and only the pending pick-up ends.
    scene.pickUpItem(9);
    EXPECT_EQ(on.requests(), std::vector<Frame>{pickUpFrame(9)});
    ASSERT_TRUE(scene.testState().groundItemState->pickUpRequest.has_value());
    on.deliver({pickedUp(255, {})});
    EXPECT_FALSE(scene.testState().groundItemState->pickUpRequest.has_value());
    EXPECT_NE(scene.testState().groundItems.find(9), nullptr);
    EXPECT_TRUE(on.sounds().empty());

    // 41 money: less than before or the same sets it silently, more prints the increase.
    struct MoneyCase
    {
        std::array<std::uint8_t, 4> total; // big-endian
        std::uint32_t money;
        const char* line; // the chat line it adds; none when empty
    };
    for (const MoneyCase& c : {MoneyCase{{0, 0, 1, 144}, 400, ""}, MoneyCase{{0, 0, 1, 144}, 400, ""},
                               MoneyCase{{0, 0, 1, 145}, 401, "1 Text 224 Text 918"},
                               MoneyCase{{0, 0x12, 0xD8, 0x04}, 1234948, "1,234,547 Text 224 Text 918"}})
    {
        SCOPED_TRACE(c.money);
        const std::size_t linesBefore = scene.testState().chatWindow.log.lines.size();
        on.deliver({pickedUp(254, c.total)});
        EXPECT_EQ(scene.testState().inventory.money, c.money);
        if (*c.line == '\0')
        {
            EXPECT_EQ(scene.testState().chatWindow.log.lines.size(), linesBefore);
        }
        else
        {
            EXPECT_EQ(on.chatLines(c.line, ChatKind::Notice), 1);
        }
    }

    // 41 items: into the slot, or nowhere for 253; the stone rings.
    const ItemBytes sword = bytesOf(kSword, level(2));
    on.deliver({pickedUp(12, sword), pickedUp(253, bytesOf(kStone))});
    ASSERT_NE(scene.testState().inventory.inventory.item(12), nullptr);
    EXPECT_EQ(scene.testState().inventory.inventory.item(12)->type, kSword);
    EXPECT_EQ(on.chatLines("Short Sword +2 Text 918", ChatKind::Notice), 1);
    EXPECT_EQ(on.chatLines("Sun Stone Text 918", ChatKind::Notice), 1);
    std::vector<std::string> getSounds(6, "Sound/pGetItem.wav"); // four money answers and the sword
    getSounds.back() = "Sound/eGem.wav";
    EXPECT_EQ(on.sounds(), getSounds);

    // 43, 46 and 47.
    scene.testState().inventory.usePending = true;
    on.deliver({SessionEvent(Kind::ItemUseDone, 0, {})});
    EXPECT_FALSE(scene.testState().inventory.usePending);
    SessionEvent placed(Kind::ItemPlaced, 0, {});
    placed.placed = {20, bytesOf(kPotion)};
    on.deliver({placed});
    ASSERT_NE(scene.testState().inventory.inventory.item(20), nullptr);
    EXPECT_EQ(on.sounds(), std::vector<std::string>{"Sound/eGem.wav"});
    for (const auto& list : {std::vector<StackPriceEntry>{{kPotion, -1, 3}, {kStone, 0, 2}},
                             std::vector<StackPriceEntry>{{kTicket, 2, 5}}})
    {
        SessionEvent stacks(Kind::StackPrices, 0, {});
        stacks.stackPrices = list;
        on.deliver({stacks});
        ASSERT_EQ(scene.testState().itemPrices.stacks.size(), list.size());
        EXPECT_EQ(scene.testState().itemPrices.stacks.front(),
                  (StackEntry{list.front().itemType, list.front().level, list.front().value}));
        EXPECT_EQ(scene.testState().inventory.stackRules, scene.testState().itemPrices.stacks);
    }

    // Without a map nothing lies on the ground.
    scene.testState().world.reset();
    scene.handleItemEvent(appear({onGround(30, kSword, 120, 120)}));
    EXPECT_EQ(scene.testState().groundItems.find(30), nullptr);
}

TEST(WorldSceneGroundItems, pickUpsNeedReachAndRoomAndSpaceTakesTheNearestInReach)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    // 9 lies on the hero's cell, 5 one cell away, 2 four cells away.
    on.deliver(
        {appear({onGround(9, kSword, kHeroX, kHeroY), onGround(5, kSword, kHeroX + 1, kHeroY),
                 onGround(2, kSword, kHeroX + 4, kHeroY), onGround(6, kMoney, kHeroX, kHeroY + 1, 0, false, 0, 50)})});
    on.kit->drawFrame(scene, on.kit->frame()); // the view test and the drawn positions
    for (const std::uint16_t id : {9, 5, 2})
    {
        ASSERT_TRUE(scene.testState().groundItems.find(id)->visible) << id;
    }

    // Beyond 150 units nothing happens; within, the request goes once until its answer.
    scene.pickUpItem(2);
    EXPECT_TRUE(on.requests().empty());
    scene.testState().orderDelay = 0;
    scene.pickUpItem(9);
    EXPECT_EQ(scene.testState().orderDelay, 6);
    scene.pickUpItem(5);
    EXPECT_EQ(on.requests(), std::vector<Frame>{pickUpFrame(9)});
    on.deliver({pickedUp(255, {})});

    // Space: the nearest item the hero can reach, not the lowest id; none with the pointer over the interface.
    on.keys(pressed({44}));
    EXPECT_EQ(on.requests(), std::vector<Frame>{pickUpFrame(9)});
    on.deliver({pickedUp(255, {})});
    scene.testState().pointerOverInterface = true;
    on.keys(pressed({44}));
    EXPECT_TRUE(on.requests().empty());
    scene.testState().pointerOverInterface = false;

    // A full bag: the item bounces and the server hears nothing; money still goes.
    std::vector<SlotItem> potions;
    for (int slot = 12; slot < 76; ++slot)
    {
        potions.push_back({static_cast<std::uint8_t>(slot), bytesOf(kPotion)});
    }
    scene.testState().inventory.setContents(potions);
    const GroundItem& nine = *scene.testState().groundItems.find(9);
    scene.pickUpItem(9);
    EXPECT_TRUE(on.requests().empty());
    EXPECT_EQ(on.chatLines("Text 375", ChatKind::Notice), 1);
    EXPECT_FLOAT_EQ(nine.position.z, scene.testState().world->heightAt(nine.position.x, nine.position.y) + 3.0f);
    EXPECT_FLOAT_EQ(nine.speed, 50.0f);
    scene.pickUpItem(6);
    EXPECT_EQ(on.requests(), std::vector<Frame>{pickUpFrame(6)});

    // A walk order to an item beside the hero finds no path of more than one cell: it picks up at once.
    on.deliver({pickedUp(255, {})});
    scene.testState().inventory.setContents(std::vector<SlotItem>{});
    scene.testState().groundItemHovered = true;
    scene.testState().groundItemState->hoveredItemId = 9;
    EXPECT_TRUE(scene.walkToItem());
    EXPECT_EQ(on.requests(), std::vector<Frame>{pickUpFrame(9)});
    EXPECT_FALSE(scene.testState().heroOrders->pickUpPending) << "no walk, so no order waits for its end";
    on.deliver({pickedUp(255, {})});
    // Four cells away: the hero walks, and the pick-up waits for the path's end.
    scene.testState().groundItemState->hoveredItemId = 2;
    EXPECT_TRUE(scene.walkToItem());
    EXPECT_TRUE(scene.testState().heroOrders->pickUpPending);
    EXPECT_EQ(scene.testState().heroOrders->pickUp, 2);
    EXPECT_TRUE(on.requestsOf(0x22).empty());
    scene.testState().groundItemState->hoveredItemId = 400;
    EXPECT_TRUE(scene.walkToItem()) << "a vanished item ends the order";
    EXPECT_FALSE(scene.testState().heroOrders->pickUpPending);
    EXPECT_TRUE(on.requestsOf(0x22).empty());
}

TEST(WorldSceneGroundItems, aClickAndSpaceReach150UnitsToTheItemsCellCentre)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    // 4 lies one cell east of the hero, 8 on the hero's own cell, 2 two cells east.
    on.deliver({appear({onGround(4, kSword, kHeroX + 1, kHeroY), onGround(8, kSword, kHeroX, kHeroY),
                        onGround(2, kSword, kHeroX + 2, kHeroY)})});
    on.kit->drawFrame(scene, on.kit->frame());
    for (const std::uint16_t id : {4, 8, 2})
    {
        ASSERT_TRUE(scene.testState().groundItems.find(id)->visible) << id;
    }
    const Vec3 home{scene.testState().heroMovement.x, scene.testState().heroMovement.y,
                    scene.testState().heroMovement.z};
    const float eastCentreX = (static_cast<float>(kHeroX + 1) + 0.5f) * 100.0f;
    // The hero stands on his cell's centre, so that the reach rows below measure along x alone.
    ASSERT_EQ(home.x, (static_cast<float>(kHeroX) + 0.5f) * 100.0f);
    ASSERT_EQ(home.y, (static_cast<float>(kHeroY) + 0.5f) * 100.0f);

    // A click: the hero this far west of the centre of item 4's cell, wherever in the cell the item lies; 150 units
    // still reach.
    for (const auto& [distance, reaches] : {std::pair{149.0f, true}, std::pair{150.0f, true}, std::pair{151.0f, false}})
    {
        SCOPED_TRACE(distance);
        scene.testState().heroMovement.x = eastCentreX - distance;
        scene.pickUpItem(4);
        EXPECT_EQ(on.requests(), reaches ? std::vector<Frame>{pickUpFrame(4)} : std::vector<Frame>{});
        on.deliver({pickedUp(255, {})});
    }

    // Space, with the hero this far east of the centre of his own cell: the nearest item in view whose cell centre
    // lies within 150 units (150 itself included), however high it is drawn (item 4 raised this far); item 2, two cells
    // off and first in id order, never. On the border of the two cells items 4 and 8 are as near: the lower id, 4, is
    // taken.
    struct Case
    {
        float east;
        std::vector<std::uint16_t> hidden; // items out of view
        float lift;
        std::optional<std::uint16_t> taken;
    };
    for (const Case& c :
         {Case{0.0f, {}, 0.0f, 8}, Case{49.0f, {}, 0.0f, 8}, Case{50.0f, {}, 0.0f, 4}, Case{51.0f, {}, 0.0f, 4},
          Case{0.0f, {8}, 0.0f, 4}, Case{0.0f, {8}, 400.0f, 4}, Case{-49.0f, {8}, 0.0f, 4}, Case{-50.0f, {8}, 0.0f, 4},
          Case{-51.0f, {8}, 0.0f, {}}, Case{0.0f, {8, 4}, 0.0f, {}}})
    {
        SCOPED_TRACE(testing::Message() << c.east << " east, " << c.hidden.size() << " hidden, lift " << c.lift);
        scene.testState().heroMovement.x = home.x + c.east;
        for (const std::uint16_t id : {4, 8, 2})
        {
            GroundItem& item = *scene.testState().groundItems.find(id);
            item.visible = std::find(c.hidden.begin(), c.hidden.end(), id) == c.hidden.end();
            item.drawnPosition = item.position + Vec3{0.0f, 0.0f, id == 4 ? c.lift : 0.0f};
        }
        on.keys(pressed({44}));
        EXPECT_EQ(on.requests(), c.taken ? std::vector<Frame>{pickUpFrame(*c.taken)} : std::vector<Frame>{});
        on.deliver({pickedUp(255, {})});
    }
}

TEST(WorldSceneGroundItems, theWorldPickHoversTheItemUnderTheMouseUnlessTheHandHoldsOne)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    on.deliver({appear({onGround(4, kSword, kHeroX + 2, kHeroY), onGround(8, kSword, kHeroX - 3, kHeroY + 1)})});
    FrameInfo frame = on.kit->frame();
    on.kit->drawFrame(scene, frame); // the view test and the drawn positions
    const GroundItem& sword = *scene.testState().groundItems.find(4);
    const GroundItem& other = *scene.testState().groundItems.find(8);
    ASSERT_TRUE(sword.visible);
    ASSERT_TRUE(other.visible);
    const RenderView view = scene.camera(frame);
    const Pixel at = projectToFrame(multiply(view.projection, view.view), sword.drawnPosition, view.viewportWidth,
                                    view.viewportHeight);
    frame.mouseX = static_cast<float>(at.x + view.viewportX);
    frame.mouseY = static_cast<float>(at.y + view.viewportY);

    scene.pickUnderMouse(frame);
    EXPECT_TRUE(scene.testState().groundItemHovered);
    EXPECT_EQ(scene.testState().groundItemState->hoveredItemId, 4);
    EXPECT_FLOAT_EQ(sword.highlight, 1.5f);
    EXPECT_FALSE(sword.notHovered);
    EXPECT_FLOAT_EQ(other.highlight, 0.2f);
    EXPECT_TRUE(other.notHovered);

    // An item in the hand leaves the ground items out of the pick.
    scene.testState().inventory.hand = HeldItem{bytesOf(kPotion), 20, ItemBoxKind::Inventory};
    scene.pickUnderMouse(frame);
    EXPECT_FALSE(scene.testState().groundItemHovered);
}

TEST(WorldSceneGroundItems, itemKeysSetTheItemUnderTheMouseWhereverItLiesOrRefuseItAndUseNothing)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    Audio& audio = on.kit->audio;
    constexpr int kOtherPotion = 449; // a potion of Q's kind: a key set to it still finds the bag's 448
    constexpr std::int32_t kRightHand = 0;
    constexpr std::int32_t kBagItemSlot = 30;
    const Frame useQ{0xC1, 0x05, 0x26, 12, 0};
    const std::vector<SlotItem> worn{{kRightHand, bytesOf(kSword)}, {12, bytesOf(kPotion)}};
    scene.testState().inventory.setContents(worn);
    scene.testState().inventory.quickUseItems = {kPotion, 449, 450};

    // A right click on the first quick slot of the bar uses its potion.
    Input right;
    right.buttonPressed[2] = true;
    on.keys(right, 215.0f, 460.0f);
    EXPECT_EQ(on.requests(), (std::vector<Frame>{useQ}));
    scene.testState().inventory.usePending = false;

    // What the inventory words itself (a jewel put back) reaches the chat as its game texts do.
    scene.testState().inventory.notes.push_back("The stone went back.");
    on.keys(Input{});
    EXPECT_EQ(on.chatLines("The stone went back.", ChatKind::System), 1);

    // Ctrl+Q (W, E) over an item, wherever the scene draws one, sets the key to it when the key can keep and use it
    // (a potion, not a jewel or a ticket, on which the key would drink its default potion), and the key is then used
    // where the open windows let it be; over one the key cannot keep (a sword, worn or not, a Sun Stone) the key
    // keeps its item, nothing is used (its potion went, at full life) and one line names the key and says why. Over
    // no item Ctrl+Q is Q, as in a fight with Ctrl held.
    enum class Place
    {
        Bag,
        Worn,
        OwnTradeBox,
        PartnerTradeBox,
        MixBox,
        Vault,
        Shop,
        Hand,
        QuestDialog,
        ArcherWindow,
        QuickSlot,
        Nothing,
    };
    struct KeyCase
    {
        const char* what;
        Place place;
        int type;
        int key;          ///< 0 Q, 1 W, 2 E
        bool moveWaiting; ///< the inventory waits for a move's answer
        bool taken;
        bool used;
    };
    constexpr int kArcherItem = 469;
    const KeyCase keyCases[] = {
        {"a potion in the bag", Place::Bag, kOtherPotion, 0, false, true, true},
        {"a potion in the bag, on E", Place::Bag, kOtherPotion, 2, false, true, true},
        {"a sword in the bag", Place::Bag, kSword, 0, false, false, false},
        {"a sword in the bag, on W", Place::Bag, kSword, 1, false, false, false},
        {"a sword in the bag while a move waits", Place::Bag, kSword, 0, true, false, false},
        {"a Sun Stone in the bag", Place::Bag, kStone, 0, false, false, false},
        {"an Event Ticket in the bag, on E", Place::Bag, kTicket, 2, false, false, false},
        {"the worn sword", Place::Worn, kSword, 0, false, false, false},
        {"a potion in the own trade box", Place::OwnTradeBox, kOtherPotion, 0, false, true, false},
        {"a sword in the own trade box", Place::OwnTradeBox, kSword, 0, false, false, false},
        {"a potion in the partner's trade box", Place::PartnerTradeBox, kOtherPotion, 0, false, true, false},
        {"a sword in the partner's trade box", Place::PartnerTradeBox, kSword, 0, false, false, false},
        {"a potion in the mix box", Place::MixBox, kOtherPotion, 0, false, true, true},
        {"a sword in the mix box", Place::MixBox, kSword, 0, false, false, false},
        {"a Sun Stone in the mix box", Place::MixBox, kStone, 0, false, false, false},
        {"a potion in the vault", Place::Vault, kOtherPotion, 0, false, true, false},
        {"a sword in the vault", Place::Vault, kSword, 0, false, false, false},
        {"a sword in the vault while a move waits", Place::Vault, kSword, 0, true, false, false},
        {"a potion among the shop's goods", Place::Shop, kOtherPotion, 0, false, true, true},
        {"a sword among the shop's goods", Place::Shop, kSword, 0, false, false, false},
        {"a potion in the hand", Place::Hand, kOtherPotion, 0, false, true, true},
        {"a sword in the hand", Place::Hand, kSword, 0, false, false, false},
        {"the sword the quest dialog asks for", Place::QuestDialog, kSword, 0, false, false, false},
        {"the sword the quest dialog asks for, on W", Place::QuestDialog, kSword, 1, false, false, false},
        {"the archer window's token, on E", Place::ArcherWindow, kArcherItem, 2, false, false, false},
        {"Q's potion on the bar, on W", Place::QuickSlot, kPotion, 1, false, true, true},
        {"no item", Place::Nothing, kSword, 0, false, false, true},
    };
    const QuickSlotTypes keysBefore{kPotion, 449, 450};
    const auto slotAtOf = [&](const UiMouse& m) -> std::optional<int>
    {
        const auto hit = scene.testState().inventory.slotAt({m.x, m.y});
        return hit ? std::optional<int>(hit->slot) : std::nullopt;
    };
    for (const KeyCase& c : keyCases)
    {
        SCOPED_TRACE(c.what);
        const ItemBytes bytes = bytesOf(c.type);
        std::vector<SlotItem> contents = worn;
        if (c.place == Place::Bag)
        {
            contents.push_back({kBagItemSlot, bytes});
        }
        scene.testState().inventory.setContents(contents);
        scene.testState().inventory.quickUseItems = keysBefore;
        scene.testState().inventory.open(audio, false);
        // What the input step tells the inventory of the other windows.
        scene.testState().inventory.otherWindow = 0;
        UiMouse at;
        at.x = 100.0f;
        at.y = 100.0f;
        switch (c.place)
        {
        case Place::Bag:
            at = ItemScene::pointOver(kBagItemSlot, slotAtOf);
            break;
        case Place::Worn:
            at = ItemScene::pointOver(kRightHand, slotAtOf);
            break;
        case Place::OwnTradeBox:
        case Place::PartnerTradeBox:
        {
            const bool partner = c.place == Place::PartnerTradeBox;
            scene.testState().tradeWindow->window.open("Partner", 10, 0);
            (partner ? scene.testState().tradeWindow->window.partnerBox : scene.testState().tradeWindow->window.ownBox)
                .put(0, bytes);
            at = ItemScene::pointOver(
                0,
                [&](const UiMouse& m) -> std::optional<int>
                {
                    const auto hover = scene.testState().tradeWindow->window.hovered(m, scene.testState().inventory);
                    return hover && hover->partner == partner ? std::optional<int>(hover->slot) : std::nullopt;
                });
            break;
        }
        case Place::MixBox:
            scene.testState().chaosMix->window.open();
            scene.testState().chaosMix->window.dialog = 0;
            scene.testState().chaosMix->window.box.put(0, bytes);
            scene.testState().inventory.otherWindow = 4;
            at = ItemScene::pointOver(0, [&](const UiMouse& m)
                                      { return scene.testState().chaosMix->window.slotUnder(m); });
            break;
        case Place::Vault:
        case Place::Shop:
            scene.testState().npcWindow.open(c.place == Place::Vault ? 2 : 1, false);
            scene.testState().npcWindow.box.put(0, bytes);
            scene.testState().inventory.otherWindow = scene.testState().npcWindow.mode();
            at = ItemScene::pointOver(0,
                                      [&](const UiMouse& m) -> std::optional<int>
                                      {
                                          const auto hit = scene.testState().npcWindow.itemUnderMouse(
                                              m, scene.testState().inventory);
                                          return hit ? std::optional<int>(hit->slot) : std::nullopt;
                                      });
            break;
        case Place::Hand:
            scene.testState().inventory.hand = HeldItem{bytes, 40, ItemBoxKind::Inventory};
            break;
        case Place::QuestDialog:
        {
            // The demo's first quest asks for a sword; its dialog closes the bag.
            SessionEvent states(Kind::QuestStates, 0, {});
            states.questStates = {0x01};
            SessionEvent change(Kind::QuestStateChange, 0, {});
            change.questStateChange = {0, 1};
            on.deliver({states, change});
            ASSERT_TRUE(scene.testState().questWindows.dialog.open);
            ASSERT_FALSE(scene.testState().inventory.isOpen);
            at = ItemScene::pointOver(c.type,
                                      [&](const UiMouse& m) {
                                          return scene.testState().questWindows.dialog.itemTypeAt(
                                              m, scene.testState().questBook->log, scene.questHero());
                                      });
            break;
        }
        case Place::ArcherWindow:
            scene.testState().archerWindow->window.state.mode = 1;
            at = ItemScene::pointOver(c.type, [&](const UiMouse& m)
                                      { return scene.testState().archerWindow->window.itemTypeAt(m); });
            break;
        case Place::QuickSlot:
            at.x = 218.0f; // Q's item on the bar
            at.y = 464.0f;
            break;
        case Place::Nothing:
            break;
        }
        scene.testState().inventory.waiting = c.moveWaiting;
        const std::string refusal(kItemKeyRefused[static_cast<std::size_t>(c.key)]);
        const int linesBefore = on.chatLines(refusal, ChatKind::System);

        const std::size_t keyCode = std::array<std::size_t, 3>{20, 26, 8}[static_cast<std::size_t>(c.key)];
        on.keys(pressed({keyCode}, {224}), at.x, at.y);
        QuickSlotTypes keysAfter = keysBefore;
        if (c.taken)
        {
            keysAfter[static_cast<std::size_t>(c.key)] = c.type;
        }
        EXPECT_EQ(scene.testState().inventory.quickUseItems, keysAfter);
        // The key drinks its highest potion first: the bag's own 449 where it lies there.
        const Frame use{0xC1, 0x05, 0x26, static_cast<std::uint8_t>(c.place == Place::Bag ? kBagItemSlot : 12), 0};
        EXPECT_EQ(on.requests(), c.used ? std::vector<Frame>{use} : std::vector<Frame>{});
        // The vault lets no potion be drunk: a key used there says so instead.
        const bool keyTriedInVault = c.place == Place::Vault && c.taken;
        EXPECT_EQ(scene.testState().inventory.takeMessages(),
                  keyTriedInVault ? std::vector<std::int32_t>{474} : std::vector<std::int32_t>{});
        const bool refused = !c.taken && c.place != Place::Nothing;
        EXPECT_EQ(on.chatLines(refusal, ChatKind::System), linesBefore + (refused ? 1 : 0));

        scene.testState().tradeWindow->window.close(0);
        scene.testState().chaosMix->window.close();
        scene.testState().npcWindow.close();
        scene.testState().questWindows.dialog.open = false;
        scene.testState().archerWindow->window.state.mode = 0;
        scene.testState().inventory.usePending = false;
    }

    // Typing into the chat line keeps the keys from the items.
    scene.testState().chatInput.open = true;
    on.keys(pressed({20}));
    EXPECT_TRUE(on.requests().empty());
    scene.testState().chatInput.open = false;

    // The counts above the quick slots, in their colour.
    on.kit->canvas.recording = true;
    on.kit->drawFrame(scene, on.kit->frame());
    const auto& calls = on.kit->canvas.calls;
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const UiCall& call)
                            { return call.kind == UiCall::Kind::Image && call.colour == 0xFFBFF2FFu; }));
}

TEST(WorldSceneGroundItems, altShowsTheLabelsWhileHeldAndFlipsTheStandingChoiceOnlyPressedAndReleasedAlone)
{
    // One key event or click of a frame: a scancode going down or up, the left button going down, or the window
    // losing or getting the focus.
    struct Event
    {
        int key; ///< 0: the left button; -1: the focus
        bool down;
    };
    const Event altDown{keys::kLeftAlt, true};
    const Event altUp{keys::kLeftAlt, false};
    const Event oneDown{keys::digit(1), true};
    const Event oneUp{keys::digit(1), false};
    const Event click{0, true};
    const Event focusOut{-1, false};
    const Event focusIn{-1, true};
    struct Case
    {
        const char* what;
        std::vector<std::vector<Event>> frames;
        bool flipped;
    };
    const Case cases[] = {
        {"Alt pressed, then released", {{altDown}, {altUp}}, true},
        {"Alt tapped within one frame", {{altDown, altUp}}, true},
        {"the right Alt held over frames", {{{keys::kRightAlt, true}}, {}, {}, {{keys::kRightAlt, false}}}, true},
        {"two taps", {{altDown, altUp}, {altDown, altUp}}, false},
        {"Alt+1, a chat macro", {{altDown}, {oneDown}, {oneUp}, {altUp}}, false},
        {"Alt+1 within one frame", {{altDown, oneDown, oneUp, altUp}}, false},
        {"1 held, then Alt (the macro fires on held keys)", {{oneDown}, {altDown}, {altUp}, {oneUp}}, false},
        {"Alt and a click", {{altDown}, {click}, {altUp}}, false},
        {"Alt+1, then Alt alone", {{altDown, oneDown, oneUp, altUp}, {altDown}, {altUp}}, true},
        {"a key let go before Alt went down", {{oneDown, oneUp, altDown, altUp}}, true},
        // SDL lets a held key go just before the focus leaves and presses it again just after it comes back.
        {"Alt+Tab away: Alt let go with the focus", {{altDown}, {altUp, focusOut}}, false},
        {"Alt+Tab back: Alt down with the focus, then let go", {{focusIn, altDown}, {altUp}}, false},
        {"away and back, then Alt alone",
         {{altDown}, {altUp, focusOut}, {focusIn, altDown}, {altUp}, {altDown}, {altUp}},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ItemScene on;
        WorldScene& scene = *on.scene;
        Input input;
        for (const std::vector<Event>& frame : c.frames)
        {
            input.beginFrame();
            for (const Event& e : frame)
            {
                if (e.key == -1)
                {
                    e.down ? input.focusGained() : input.focusLost();
                    continue;
                }
                SDL_Event event{};
                if (e.key == 0)
                {
                    event.type = SDL_MOUSEBUTTONDOWN;
                    event.button.button = SDL_BUTTON_LEFT;
                    event.button.clicks = 1;
                }
                else
                {
                    event.type = e.down ? SDL_KEYDOWN : SDL_KEYUP;
                    event.key.state = e.down ? SDL_PRESSED : SDL_RELEASED;
                    event.key.keysym.scancode = static_cast<SDL_Scancode>(e.key);
                }
                input.handleEvent(event);
            }
            on.keys(input);
            EXPECT_EQ(scene.testState().groundItemState->altHeld, input.altHeld())
                << "the labels show while Alt is held";
        }
        EXPECT_EQ(scene.testState().groundItemState->altToggle, c.flipped);
    }
}

TEST(WorldSceneGroundItems, quickMovesGoThroughSyntheticClicksIntoAndOutOfTheBoxes)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    Audio& audio = on.kit->audio;
    const ItemBytes sword = bytesOf(kSword, level(1));
    struct Box
    {
        int kind;
        std::function<void()> open;
        std::function<void()> close;
        std::function<bool(const ItemBytes&)> put;
        std::function<std::optional<int>(const UiMouse&)> slotAt;
    };
    const Box boxes[] = {
        {1, [&] { scene.testState().tradeWindow->window.open("Partner", 10, 0); },
         [&] { scene.testState().tradeWindow->window.close(0); },
         [&](const ItemBytes& b) { return scene.testState().tradeWindow->window.ownBox.put(0, b); },
         [&](const UiMouse& m) { return scene.testState().tradeWindow->window.ownSlotUnder(m); }},
        {3,
         [&]
         {
             scene.testState().chaosMix->window.open();
             scene.testState().chaosMix->window.dialog = 0; // past the mix-group choice
         },
         [&] { scene.testState().chaosMix->window.close(); },
         [&](const ItemBytes& b) { return scene.testState().chaosMix->window.box.put(0, b); },
         [&](const UiMouse& m) { return scene.testState().chaosMix->window.slotUnder(m); }},
        {2, [&] { scene.testState().npcWindow.open(2, false); }, [&] { scene.testState().npcWindow.close(); },
         [&](const ItemBytes& b) { return scene.testState().npcWindow.box.put(0, b); },
         [&](const UiMouse& m) { return scene.testState().npcWindow.slotUnder(m, scene.testState().inventory); }},
    };
    for (const Box& box : boxes)
    {
        // Into the box: the inventory's right click on the bag item, the box's free place and its drop.
        scene.testState().inventory.setContents(std::vector<SlotItem>{{12, sword}});
        scene.testState().inventory.open(audio, false);
        box.open();
        EXPECT_TRUE(scene.testState().inventory.rightClickHook(12)) << box.kind;
        EXPECT_EQ(on.moves(), std::vector<Frame>{moveFrame(0, 12, sword, box.kind, 0)}) << box.kind;
        EXPECT_TRUE(scene.testState().inventory.waiting);

        // Out of the box: a right click on its item drops it on the bag's first free place.
        scene.testState().inventory.setContents(std::vector<SlotItem>{});
        ASSERT_TRUE(box.put(sword)) << box.kind;
        const UiMouse over = ItemScene::pointOver(0, box.slotAt);
        EXPECT_TRUE(scene.quickMoveFromBox(over)) << box.kind;
        EXPECT_EQ(on.moves(), std::vector<Frame>{moveFrame(box.kind, 0, sword, 0, 12)}) << box.kind;
        box.close();
        on.requests();
    }

    // Nothing open, or the box full: the right click is not a quick move.
    scene.testState().inventory.setContents(std::vector<SlotItem>{{12, sword}});
    EXPECT_FALSE(scene.quickMoveToBox(12));
    scene.testState().tradeWindow->window.open("Partner", 10, 0);
    for (int slot = 0; slot < 32; ++slot)
    {
        scene.testState().tradeWindow->window.ownBox.put(slot, bytesOf(kPotion));
    }
    EXPECT_FALSE(scene.quickMoveToBox(12));
    EXPECT_TRUE(on.moves().empty());

    // A potion in the trade box is used, not moved; out of the chaos box it moves; a ticket asks the server.
    const UiMouse overTrade = ItemScene::pointOver(0, boxes[0].slotAt);
    EXPECT_TRUE(scene.quickMoveFromBox(overTrade));
    EXPECT_EQ(on.chatLines("Text 474", ChatKind::System), 1);
    EXPECT_TRUE(on.moves().empty());
    scene.testState().tradeWindow->window.close(0);
    scene.testState().inventory.setContents(std::vector<SlotItem>{});
    boxes[1].open();
    scene.testState().chaosMix->window.box.put(0, bytesOf(kPotion));
    scene.testState().chaosMix->window.box.put(1, bytesOf(kTicket, level(3)));
    EXPECT_TRUE(scene.quickMoveFromBox(ItemScene::pointOver(0, boxes[1].slotAt)));
    EXPECT_EQ(on.moves(), std::vector<Frame>{moveFrame(3, 0, bytesOf(kPotion), 0, 12)});
    scene.testState().inventory.setContents(std::vector<SlotItem>{});
    EXPECT_TRUE(scene.quickMoveFromBox(ItemScene::pointOver(1, boxes[1].slotAt)));
    EXPECT_EQ(on.requests(), (std::vector<Frame>{{0xC1, 0x05, 0x91, 1, 3}}));

    // Nothing under the mouse, or the inventory closed: not taken.
    EXPECT_FALSE(scene.quickMoveFromBox(UiMouse{}));
    scene.testState().inventory.close();
    EXPECT_FALSE(scene.quickMoveFromBox(ItemScene::pointOver(1, boxes[1].slotAt)));
}

TEST(WorldSceneGroundItems, theInputStepLocksTheVaultAndTheEquipmentAndTheSellBoxDrawsTheHeldItem)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    Audio& audio = on.kit->audio;
    const ItemBytes sword = bytesOf(kSword, level(1));
    const auto click = [&](Vec2 at)
    {
        FrameInfo frame = on.kit->frame();
        frame.mouseX = at.x * on.kit->canvas.scaleX;
        frame.mouseY = at.y * on.kit->canvas.scaleY;
        frame.leftPressed = 1;
        frame.leftHeld = 1;
        scene.handleInput(Input{}, frame);
    };
    const Vec2 firstBagCell{467.0f, 202.0f}; // the panel at x 450, the bag from (465, 200)

    // A vault item dropped on the bag of a locked vault waits in the hand for the PIN.
    scene.testState().inventory.setContents(std::vector<SlotItem>{});
    scene.testState().inventory.open(audio, false);
    scene.testState().npcWindow.open(2, false);
    scene.testState().npcWindow.box.put(0, sword);
    scene.testState().npcWindow.onVaultEvent(1, scene.testState().inventory, on.kit->session);
    scene.testState().npcWindow.pickUp(0, scene.testState().inventory, audio);
    on.requests();
    click(firstBagCell);
    EXPECT_TRUE(on.moves().empty());
    EXPECT_EQ(scene.testState().npcWindow.pad.purpose, 1) << "the PIN pad opens for the withdrawal";
    EXPECT_EQ(scene.testState().inventory.hand, (HeldItem{sword, 0, ItemBoxKind::Vault}));
    EXPECT_FALSE(scene.testState().inventory.deferredMoveSlot.has_value());
    scene.testState().npcWindow.onVaultEvent(12, scene.testState().inventory, on.kit->session);
    EXPECT_EQ(on.moves(), std::vector<Frame>{moveFrame(2, 0, sword, 0, 12)}) << "sent once the PIN is accepted";
    scene.testState().npcWindow.close();
    scene.testState().inventory.setContents(std::vector<SlotItem>{});

    // While the hero fades out for a teleport the worn sword stays on; afterwards it comes off.
    scene.testState().inventory.setContents(std::vector<SlotItem>{{0, sword}});
    Vec2 rightHand{};
    for (float y = 0.0f; y < 200.0f && scene.testState().inventory.equipmentSlotAt(rightHand) != 0; y += 2.0f)
    {
        for (float x = 450.0f; x < 640.0f && scene.testState().inventory.equipmentSlotAt(rightHand) != 0; x += 2.0f)
        {
            rightHand = {x, y};
        }
    }
    ASSERT_EQ(scene.testState().inventory.equipmentSlotAt(rightHand), 0);
    scene.testState().teleportFadeOut = true;
    click(rightHand);
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());
    scene.testState().teleportFadeOut = false;
    click(rightHand);
    EXPECT_EQ(scene.testState().inventory.hand, (HeldItem{sword, 0, ItemBoxKind::Inventory}));

    // The shop's sell confirmation draws the held item in its box (layer 3), and the hand no longer draws it at
    // the mouse (layer 2).
    const auto draws = [&](int layer)
    {
        on.kit->drawFrame(scene, on.kit->frame());
        const auto& items = on.kit->renderer.items();
        return std::count_if(items.begin(), items.end(), [layer](const auto& item) { return item.layer == layer; });
    };
    const auto atTheMouse = draws(2);
    ASSERT_GT(atTheMouse, 0);
    EXPECT_EQ(draws(3), 0);
    scene.testState().npcWindow.open(1, false);
    scene.testState().npcWindow.sellConfirmOpen = true;
    EXPECT_EQ(draws(3), atTheMouse);
    EXPECT_EQ(draws(2), 0);
    scene.testState().npcWindow.sellConfirmOpen = false;
    EXPECT_EQ(draws(2), atTheMouse);
}

TEST(WorldSceneGroundItems, labelsShowForTheHoveredItemAndWithAltForEveryItemInView)
{
    ItemScene on;
    WorldScene& scene = *on.scene;
    on.deliver({appear({onGround(1, kSword, kHeroX + 1, kHeroY, level(7)),
                        onGround(2, kSword, kHeroX - 1, kHeroY, level(4)), onGround(3, kSword, 10, 10, level(0))})});
    on.kit->canvas.recording = true;
    const auto labels = [&]
    {
        on.kit->drawFrame(scene, on.kit->frame());
        std::vector<UiCall> texts;
        for (const UiCall& call : on.kit->canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && call.background == kItemLabelBackground)
            {
                texts.push_back(call);
            }
        }
        return texts;
    };
    EXPECT_TRUE(labels().empty());
    EXPECT_TRUE(scene.testState().groundItems.find(1)->visible);
    EXPECT_FALSE(scene.testState().groundItems.find(3)->visible);

    // The hovered item's label at the mouse.
    scene.testState().groundItemHovered = true;
    scene.testState().groundItemState->hoveredItemId = 1;
    scene.testState().interfaceMouseX = 300.4f;
    scene.testState().interfaceMouseY = 200.7f;
    auto shown = labels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Short Sword +7");
    EXPECT_EQ(shown[0].colour, kGold);
    EXPECT_FLOAT_EQ(shown[0].rect.x, 300.0f - std::floor(shown[0].rect.width / 2.0f));
    EXPECT_FLOAT_EQ(shown[0].rect.y, 185.0f);

    // At the right edge it ends at 640; over the interface bar it ends at 444.75.
    scene.testState().interfaceMouseX = 636.0f;
    scene.testState().interfaceMouseY = 470.0f;
    shown = labels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].rect.x + shown[0].rect.width, 640.0f);
    EXPECT_FLOAT_EQ(shown[0].rect.y + shown[0].rect.height, 444.75f);

    // With Alt: every other item in view above itself, the hidden one not at all.
    scene.testState().groundItemState->altToggle = true;
    shown = labels();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Short Sword +4");
    EXPECT_EQ(shown[1].colour, 0xFF337FFFu);
    const std::optional<Vec2> above = scene.interfacePoint(
        scene.testState().groundItems.find(2)->position + Vec3{0, 0, 30}, scene.camera(on.kit->frame()));
    ASSERT_TRUE(above.has_value());
    EXPECT_NEAR(shown[1].rect.y, above->y - 15.0f, 1.0f);
    EXPECT_NEAR(shown[1].rect.x + shown[1].rect.width / 2.0f, above->x, 1.5f); // whole pixels, half the width
}

} // namespace
} // namespace zq::test
