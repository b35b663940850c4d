// Party, guild and trade in the world scene: the command words and the partner in reach, the chat commands with the
// frames they send, the request boxes' answers, the social events, the deferred trade end and the windows' keys.
#include "scenes/world/WorldSceneSocial.hpp"

#include "core/Input.hpp"
#include "graphics/SpriteBatch.hpp"
#include "net/SocialRequests.hpp"
#include "scenes/world/SocialRules.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"
#include "ui/UiMouse.hpp"

namespace zq::test
{
namespace
{

using Frames = std::vector<std::vector<std::uint8_t>>;
using Bytes = std::vector<std::uint8_t>;

UiMouse click(float x, float y)
{
    return UiMouse{x, y, true, true, false};
}

/// Answers the showing box through the scene's routing: a click on yes or no, or Return with typed text.
void answer(SocialScene& on, bool yes)
{
    UiMouse mouse = click(yes ? 240.0f : 340.0f, 105.0f);
    EXPECT_TRUE(on.scene->answerSocialBox(mouse, Input{}));
}

void typeAndEnter(SocialScene& on, const std::string& text)
{
    Input input;
    input.text = text;
    UiMouse none;
    EXPECT_TRUE(on.scene->answerSocialBox(none, input));
    Input enter;
    enter.pressed[keys::kReturn] = true;
    enter.held[keys::kReturn] = true;
    EXPECT_TRUE(on.scene->answerSocialBox(none, enter));
}

TEST(SocialRules, commandWordsTradeByFirstWordGuildAndPartyByWholeLine)
{
    const SocialCommandWords words{"/handel", "/tausch", "/gilde", "/gruppe"};
    struct Case
    {
        const char* line;
        SocialCommand kind;
    };
    for (const Case& c : {Case{"/trade", TradeCommand}, Case{"/TRADE Bob", TradeCommand}, Case{"/handel", TradeCommand},
                          Case{"/tausch Bob", TradeCommand}, Case{"/Handel", NoSocialCommand},
                          Case{"/trader", NoSocialCommand}, Case{"/guild", GuildCommand}, Case{"/Guild", GuildCommand},
                          Case{"/gilde", GuildCommand}, Case{"/guild x", NoSocialCommand}, Case{"/party", PartyCommand},
                          Case{"/PT", PartyCommand}, Case{"/gruppe", PartyCommand}, Case{"/party ", NoSocialCommand},
                          Case{" /party", NoSocialCommand}, Case{"hello", NoSocialCommand}, Case{"", NoSocialCommand}})
    {
        EXPECT_EQ(socialCommandKind(c.line, words), c.kind) << '"' << c.line << '"';
    }
    // Texts missing from the table name nothing, not even the empty first word of a line that starts blank.
    EXPECT_EQ(socialCommandKind(" x", SocialCommandWords{}), NoSocialCommand);
    EXPECT_EQ(socialCommandKind("", SocialCommandWords{}), NoSocialCommand);
}

TEST(SocialRules, thePartnerFacesTheHeroWithinOneCellOrIsTheSelectedTarget)
{
    // The hero at (10, 10) looking in direction 1; facing means direction 5.
    const std::vector<SocialCandidate> around{
        {20, true, 11, 10, 2},  // next to the hero, looking elsewhere
        {21, false, 10, 11, 5}, // faces the hero but is no player
        {22, true, 12, 10, 5},  // faces the hero two cells away
        {23, true, 9, 9, 5},    // faces the hero diagonally next to it
        {24, true, 11, 11, 5},  // faces the hero too, later in the list
    };
    EXPECT_EQ(findSocialPartner(around, 10, 10, 1, std::nullopt), 23);
    struct Case
    {
        std::uint16_t target;
        std::optional<std::uint16_t> partner;
    };
    for (const Case& c :
         {Case{20, 20}, Case{21, std::nullopt}, Case{22, std::nullopt}, Case{24, 24}, Case{99, std::nullopt}})
    {
        EXPECT_EQ(findSocialPartner(around, 10, 10, 1, c.target), c.partner) << c.target;
    }
    // The direction must differ by exactly 4: 1 and 5 face, 7 and 3 do not.
    const std::vector<SocialCandidate> wrapped{{30, true, 10, 10, 3}};
    EXPECT_EQ(findSocialPartner(wrapped, 10, 10, 7, std::nullopt), 30);
    EXPECT_EQ(findSocialPartner(wrapped, 10, 10, 6, std::nullopt), std::nullopt);
    // Every difference of the partner's direction from the hero's (modulo 8), at every direction of the hero:
    // only 4 faces the hero.
    struct Turn
    {
        int difference;
        bool faces;
    };
    for (const Turn t : {Turn{0, false}, Turn{1, false}, Turn{2, false}, Turn{3, false}, Turn{4, true}, Turn{5, false},
                         Turn{6, false}, Turn{7, false}})
    {
        for (int heroDirection = 0; heroDirection < 8; ++heroDirection)
        {
            const std::vector<SocialCandidate> next{{40, true, 11, 10, (heroDirection + t.difference) % 8}};
            EXPECT_EQ(findSocialPartner(next, 10, 10, heroDirection, std::nullopt).has_value(), t.faces)
                << "hero " << heroDirection << ", difference " << t.difference;
        }
    }
}

TEST(WorldSceneSocial, chatCommandsAskThePlayerFacingTheHero)
{
    SocialScene on;
    WorldScene& scene = *on.scene;

    // Below level 6 no trade, whoever stands there.
    on.setLevel(5);
    on.addPlayer(30, kHeroX + 1, kHeroY, 2);
    EXPECT_TRUE(scene.socialCommand("/trade"));
    EXPECT_TRUE(on.sent().empty());
    EXPECT_EQ(on.lastLine().text, on.text(478));
    EXPECT_EQ(on.lastLine().kind, ChatKind::Notice);

    // At level 6 with nobody facing the hero nothing is sent, and the chat says why, for each command.
    on.setLevel(6);
    for (const char* command : {"/trade", "/party", "/guild"})
    {
        SCOPED_TRACE(command);
        const std::int64_t before = on.newestSerial();
        EXPECT_TRUE(scene.socialCommand(command));
        EXPECT_TRUE(on.sent().empty());
        EXPECT_EQ(on.newestSerial(), before + 1);
        EXPECT_EQ(on.lastLine().text, std::string(kNobodyToAsk));
        EXPECT_EQ(on.lastLine().kind, ChatKind::Notice);
    }

    // Two players next to the hero: the one facing it is asked.
    on.addPlayer(31, kHeroX - 1, kHeroY + 1, 4);
    EXPECT_TRUE(scene.socialCommand("/trade with you"));
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x05, 0x36, 0x00, 31}}));
    EXPECT_EQ(on.lastLine().text, on.kit->gameData.formatText(475, "Other31"));

    EXPECT_TRUE(scene.socialCommand("/party"));
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x05, 0x40, 0x00, 31}}));
    EXPECT_EQ(on.lastLine().text, on.kit->gameData.formatText(476, "Other31"));

    EXPECT_TRUE(scene.socialCommand("/guild"));
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x05, 0x50, 0x00, 31}}));

    // The whole line names party and guild: with a blank after it, it is no command.
    EXPECT_FALSE(scene.socialCommand("/party "));
    EXPECT_FALSE(scene.socialCommand("hello there"));

    // Refusals come before the partner: a guild with members, a party led by someone else.
    scene.testState().guildWindow.memberCount = 3;
    EXPECT_TRUE(scene.socialCommand("/guild"));
    EXPECT_EQ(on.lastLine().text, on.text(255));
    scene.testState().partyWindow.memberCount = 2;
    scene.testState().partyWindow.members[0].name = "Leader";
    EXPECT_TRUE(scene.socialCommand("/pt"));
    EXPECT_EQ(on.lastLine().text, on.text(257));
    scene.testState().partyWindow.members[0].name = "Tester"; // the hero leads: he may invite
    EXPECT_TRUE(scene.socialCommand("/pt"));
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x05, 0x40, 0x00, 31}}));
}

TEST(WorldSceneSocial, aSelectedTargetIsTheOnlyPartnerAskedAndMustBeInView)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.setLevel(6);
    on.addPlayer(31, kHeroX - 1, kHeroY, 4); // faces the hero
    on.addPlayer(32, kHeroX + 1, kHeroY, 2); // beside it, looking away
    on.addPlayer(33, kHeroX + 2, kHeroY, 4); // faces it from two cells away

    struct Case
    {
        bool selected;
        std::uint16_t target;
        Frames sent;
    };
    const Case cases[] = {
        {false, 32, {{0xC1, 0x05, 0x36, 0x00, 31}}}, // no selection: the one facing the hero
        {true, 32, {{0xC1, 0x05, 0x36, 0x00, 32}}},  // the selection, facing or not
        {true, 33, {}},                              // out of reach: nobody else is tried
        {true, 99, {}},                              // not in view
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        scene.testState().characterSelected = c.selected;
        scene.testState().selectedCharacter = c.target;
        EXPECT_EQ(scene.selectedTarget(), c.selected ? std::optional<std::uint16_t>(c.target) : std::nullopt);
        const std::size_t lines = on.lineCount();
        EXPECT_TRUE(scene.socialCommand("/trade"));
        EXPECT_EQ(on.sent(), c.sent);
        EXPECT_EQ(on.lineCount(), lines + 1);
        EXPECT_EQ(on.lastLine().text == std::string(kNobodyToAsk), c.sent.empty())
            << "the chat says why nothing was sent";
    }
}

TEST(WorldSceneSocial, theSelectedPlayerIsDrawnOutlinedAndNoOtherIs)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    WorldCharacter& first = on.addPlayer(31, kHeroX - 1, kHeroY, 4);
    WorldCharacter& second = on.addPlayer(32, kHeroX + 1, kHeroY, 2);
    struct Case
    {
        bool selected;
        std::uint16_t target;
        bool firstOutlined;
        bool secondOutlined;
    };
    for (const Case& c : {Case{true, 31, true, false}, Case{true, 32, false, true}, Case{false, 31, false, false}})
    {
        SCOPED_TRACE(c.target);
        scene.testState().characterSelected = c.selected;
        scene.testState().selectedCharacter = c.target;
        on.kit->drawFrame(scene, on.kit->frame());
        ASSERT_TRUE(first.body && second.body);
        EXPECT_EQ(first.body->highlighted, c.firstOutlined);
        EXPECT_EQ(second.body->highlighted, c.secondOutlined);
    }
}

TEST(WorldSceneSocial, requestBoxesSendTheirAnswers)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(40, kHeroX + 1, kHeroY, 4, "Asker");

    SocialEvent party = socialRecord(SocialEventKind::PartyRequest);
    party.id = 40;
    on.social(party);
    ASSERT_EQ(scene.testState().socialFlows->boxes.current.kind, 1);
    EXPECT_EQ(scene.testState().socialFlows->boxes.current.texts.front(), on.kit->gameData.formatText(418, "Asker"));
    SocialEvent guild = socialRecord(SocialEventKind::GuildRequest);
    guild.id = 40;
    on.social(guild);
    SocialEvent trade = socialRecord(SocialEventKind::TradeRequest);
    trade.name = "Asker";
    on.social(trade); // replaces the waiting guild box: one box waits at most, the guild invitation is refused

    answer(on, true);
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x06, 0x51, 0x00, 0x00, 40}, {0xC1, 0x06, 0x41, 0x01, 0x00, 40}}));
    ASSERT_EQ(scene.testState().socialFlows->boxes.current.kind, 3);
    answer(on, false);
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x04, 0x37, 0x00}}));
    EXPECT_FALSE(scene.testState().socialFlows->boxes.isShown());
    UiMouse mouse = click(240.0f, 105.0f);
    EXPECT_FALSE(scene.answerSocialBox(mouse, Input{})) << "no box, no input taken";
    EXPECT_TRUE(mouse.clicked);

    on.social(guild);
    answer(on, false);
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x06, 0x51, 0x00, 0x00, 40}}));

    // A party answer byte 6 adds no line but still closes the showing box; 5 tells text 535.
    on.social(party);
    const std::int64_t before = on.newestSerial();
    on.social(socialRecord(SocialEventKind::Party41, 6));
    EXPECT_FALSE(scene.testState().socialFlows->boxes.isShown());
    EXPECT_EQ(on.newestSerial(), before);
    on.social(socialRecord(SocialEventKind::Party41, 5));
    EXPECT_EQ(on.lastLine().text, on.text(535));
    EXPECT_EQ(on.lastLine().kind, ChatKind::System);
}

TEST(WorldSceneSocial, theMoneyEntryChecksTheAmountAgainstMoneyAndOfferIn64Bits)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    SocialEvent open = socialRecord(SocialEventKind::TradeAnswer, 1);
    open.name = "Partner";
    on.social(open);
    ASSERT_TRUE(scene.testState().tradeWindow->window.isOpen);
    EXPECT_TRUE(scene.testState().inventory.isOpen);

    struct Case
    {
        const char* typed;
        std::uint32_t money;
        std::uint32_t offered;
        int refusal; // the information box's text, 0 when the amount goes out
    };
    for (const Case& c :
         {Case{"2000000001", 4'000'000'000u, 0, 424}, Case{"1000", 600, 500, 0}, Case{"1101", 600, 500, 423},
          Case{"1000000000", 3'000'000'000u, 1'500'000'000u, 0}, Case{"", 0, 0, 0}})
    {
        scene.testState().inventory.money = c.money;
        scene.testState().tradeWindow->window.ownMoney = c.offered;
        scene.testState().socialFlows->boxes.push(SocialBox{4, {on.text(422)}});
        typeAndEnter(on, c.typed);
        const Frames sent = on.sent();
        if (c.refusal != 0)
        {
            EXPECT_TRUE(sent.empty()) << c.typed;
            EXPECT_EQ(scene.testState().socialFlows->boxes.current.kind, 7) << c.typed;
            EXPECT_EQ(scene.testState().socialFlows->boxes.current.texts, std::vector<std::string>{on.text(c.refusal)})
                << c.typed;
            scene.testState().socialFlows->boxes.cancel(7);
            continue;
        }
        const std::uint32_t amount = c.typed[0] != '\0' ? static_cast<std::uint32_t>(std::stoul(c.typed)) : 0;
        ASSERT_FALSE(sent.empty()) << c.typed;
        const Bytes& money = sent.back();
        EXPECT_EQ(money, (Bytes{0xC1, 0x08, 0x3A, 0x00, static_cast<std::uint8_t>(amount),
                                static_cast<std::uint8_t>(amount >> 8), static_cast<std::uint8_t>(amount >> 16),
                                static_cast<std::uint8_t>(amount >> 24)}))
            << c.typed;
        EXPECT_EQ(scene.testState().tradeWindow->window.requestedMoney, amount);
        // An offer already made locks accepting for 150 ticks.
        EXPECT_EQ(scene.testState().tradeWindow->window.acceptLock, c.offered != 0 ? 150 : 0) << c.typed;
        scene.testState().tradeWindow->window.acceptLock = 0;
    }

    // The server's answer takes the pending amount as the offer; the lock runs down with the ticks.
    on.social(socialRecord(SocialEventKind::Trade3A, 1));
    EXPECT_EQ(scene.testState().tradeWindow->window.ownMoney, scene.testState().tradeWindow->window.requestedMoney);
    scene.testState().tradeWindow->window.lockAccept();
    for (int i = 0; i < 25; ++i)
    {
        scene.simulate(1.0f / 75.0f);
    }
    EXPECT_LT(scene.testState().tradeWindow->window.acceptLock, 150);
    EXPECT_GT(scene.testState().tradeWindow->window.acceptLock, 140);
}

TEST(WorldSceneSocial, aTradeEndWaitsForThePendingMoveAndAStraySlotChangesNothing)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    SocialEvent open = socialRecord(SocialEventKind::TradeAnswer, 1);
    open.name = "Partner";
    on.social(open);

    // The partner shows a sword; a removal naming slot 40 (outside the 8 x 4 box) leaves the box as it was.
    SocialEvent put = socialRecord(SocialEventKind::Trade39, 2);
    const ItemBytes sword = testkit::packItem({0, 0, 0});
    put.amount2 =
        static_cast<int>(sword[0] | sword[1] << 8 | sword[2] << 16 | static_cast<std::uint32_t>(sword[3]) << 24);
    on.social(put);
    ASSERT_NE(scene.testState().tradeWindow->window.partnerBox.item(2), nullptr);
    on.sounds();
    const auto slots = scene.testState().tradeWindow->window.partnerBox.slots;
    const auto owners = scene.testState().tradeWindow->window.partnerBox.cellOwner;
    const auto flagged = scene.testState().tradeWindow->window.flaggedSlots;
    on.social(socialRecord(SocialEventKind::Trade38, 40));
    EXPECT_EQ(scene.testState().tradeWindow->window.partnerBox.slots, slots);
    EXPECT_EQ(scene.testState().tradeWindow->window.partnerBox.cellOwner, owners);
    EXPECT_EQ(scene.testState().tradeWindow->window.flaggedSlots, flagged);
    EXPECT_TRUE(on.sounds().empty());
    on.social(socialRecord(SocialEventKind::Trade38, 2));
    EXPECT_EQ(scene.testState().tradeWindow->window.partnerBox.item(2), nullptr);

    // An item from the bag is on its way into the trade box when the trade ends: the end waits for the answer.
    scene.testState().inventory.hand = HeldItem{sword, 5, ItemBoxKind::Inventory};
    scene.testState().inventory.waiting = true;
    on.social(socialRecord(SocialEventKind::Trade3D, 0));
    on.social(socialRecord(SocialEventKind::Trade3D, 2)); // a second end meanwhile is dropped
    EXPECT_TRUE(scene.testState().tradeWindow->window.isOpen);
    EXPECT_EQ(scene.testState().socialFlows->trade.deferredEnd, 0);

    SessionEvent moved(SessionEventKind::ItemMoved, 0, {});
    moved.itemMoved.destination = 1;
    moved.itemMoved.slot = 4;
    moved.itemMoved.item = sword;
    on.deliver(std::move(moved));
    EXPECT_FALSE(scene.testState().tradeWindow->window.isOpen);
    EXPECT_FALSE(scene.testState().socialFlows->trade.deferredEnd.has_value());
    EXPECT_FALSE(scene.testState().inventory.isOpen);
    EXPECT_FALSE(scene.testState().inventory.trading);
    EXPECT_EQ(on.lastLine().text, on.text(494));
}

TEST(WorldSceneSocial, moveAnswersWhileTradingChangeTheOwnOfferAndLockTheAccept)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    SocialEvent open = socialRecord(SocialEventKind::TradeAnswer, 1);
    open.name = "Partner";
    on.social(open);
    ASSERT_TRUE(scene.testState().tradeWindow->window.isOpen);
    const ItemBytes sword = testkit::packItem({0, 0, 0});
    const auto answer = [&](std::uint8_t destination, std::uint8_t slot)
    {
        SessionEvent moved(SessionEventKind::ItemMoved, 0, {});
        moved.itemMoved.destination = destination;
        moved.itemMoved.slot = slot;
        moved.itemMoved.item = sword;
        on.deliver(std::move(moved));
    };

    // A bag item the server takes into the offer lands at its slot, and accepting waits a while.
    scene.testState().inventory.hand = HeldItem{sword, 20, ItemBoxKind::Inventory};
    scene.testState().inventory.waiting = true;
    answer(1, 3);
    ASSERT_NE(scene.testState().tradeWindow->window.ownBox.slotBytes(3), nullptr);
    EXPECT_EQ(*scene.testState().tradeWindow->window.ownBox.slotBytes(3), sword);
    EXPECT_EQ(scene.testState().tradeWindow->window.acceptLock, 150);
    EXPECT_FALSE(scene.testState().inventory.hand.has_value());
    EXPECT_FALSE(scene.testState().inventory.waiting);

    // Taken back out and refused by the server: it returns to the offer, locked again.
    scene.testState().tradeWindow->window.acceptLock = 0;
    scene.testState().tradeWindow->window.ownBox.take(3);
    scene.testState().inventory.hand = HeldItem{sword, 3, ItemBoxKind::TradeBox};
    scene.testState().inventory.sendMove(on.kit->session, ItemBoxKind::Inventory, 30);
    answer(255, 0);
    ASSERT_NE(scene.testState().tradeWindow->window.ownBox.slotBytes(3), nullptr);
    EXPECT_EQ(scene.testState().tradeWindow->window.acceptLock, 150);
    EXPECT_FALSE(scene.testState().inventory.takeItemToReturn().has_value());

    // Taken out for good: the offer is smaller, and again the accept waits.
    scene.testState().tradeWindow->window.acceptLock = 0;
    scene.testState().tradeWindow->window.ownBox.take(3);
    scene.testState().inventory.hand = HeldItem{sword, 3, ItemBoxKind::TradeBox};
    scene.testState().inventory.sendMove(on.kit->session, ItemBoxKind::Inventory, 30);
    answer(0, 30);
    EXPECT_EQ(scene.testState().tradeWindow->window.ownBox.slotBytes(3), nullptr);
    EXPECT_NE(scene.testState().inventory.inventory.item(30), nullptr);
    EXPECT_EQ(scene.testState().tradeWindow->window.acceptLock, 150);
}

TEST(WorldSceneSocial, guildEventsFillTheRegistryAndTheCreationFormChecksNameAndMark)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    on.addPlayer(50, kHeroX + 3, kHeroY, 0);
    on.addPlayer(51, kHeroX + 4, kHeroY, 0);

    SocialEvent marks = socialRecord(SocialEventKind::GuildMarks);
    marks.guilds = {GuildEntry{300, "Reds", {}}, GuildEntry{301, "Blues", {}}};
    marks.guilds[0].mark[0] = 0x45;
    on.social(marks);
    ASSERT_EQ(scene.testState().guildRegistry.slotByName("Reds"), 0);
    EXPECT_EQ(scene.testState().guildRegistry.slot(0).mark[0], 4);

    SocialEvent pairs = socialRecord(SocialEventKind::GuildPairs);
    pairs.idPairs = {{kOwnId, 300}, {50, 300}, {51, 301}};
    on.social(pairs);
    EXPECT_EQ(scene.testState().guildRegistry.relationOf(50), 1);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(51), 1);
    // A guild not registered keeps the character where it was.
    pairs.idPairs = {{51, 999}};
    on.social(pairs);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(51), 1);

    SocialEvent info = socialRecord(SocialEventKind::GuildInfo);
    info.id = 51;
    info.guilds = {GuildEntry{0, "Greens", {}}};
    on.social(info);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(51), 2);
    EXPECT_EQ(scene.testState().guildRegistry.slot(2).id, -1);

    // Leaving the view forgets the character; the server's removal of a member too.
    SessionEvent gone(SessionEventKind::CharactersOutOfView, 0, {});
    gone.removedIds = {50};
    on.deliver(std::move(gone));
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(50), -1);
    SocialEvent removed = socialRecord(SocialEventKind::Guild5D);
    removed.id = 51;
    on.social(removed);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(51), -1);

    // The creation form: the hero stands in slot 999 while he fills it in.
    on.social(socialRecord(SocialEventKind::Guild55));
    ASSERT_TRUE(scene.testState().guildWindow.dialogOpen);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(kOwnId), 999);
    EXPECT_TRUE(scene.guildTextEntryActive());
    EXPECT_TRUE(scene.socialTextEntryActive());
    const auto pressOk = [&]
    {
        UiMouse mouse = click(480.0f, 360.0f);
        scene.socialWindowsInput(mouse, Input{});
    };
    scene.testState().guildWindow.nameField.setText("Ab cd");
    scene.testState().guildWindow.mark[9] = 4;
    pressOk();
    EXPECT_TRUE(on.sent().empty());
    EXPECT_EQ(scene.testState().socialFlows->boxes.current.texts, std::vector<std::string>{on.text(391)});
    scene.testState().socialFlows->boxes.cancel(7);

    scene.testState().guildWindow.nameField.setText("Abcd");
    scene.testState().guildWindow.mark = {};
    pressOk();
    EXPECT_TRUE(on.sent().empty());
    EXPECT_EQ(scene.testState().socialFlows->boxes.current.texts, std::vector<std::string>{on.text(426)});
    scene.testState().socialFlows->boxes.cancel(7);

    scene.testState().guildWindow.mark[1] = 0x0F;
    pressOk();
    Bytes create{0xC1, 0x2B, 0x55, 'A', 'b', 'c', 'd', 0, 0, 0, 0, 0x0F};
    create.resize(0x2B, 0);
    EXPECT_EQ(on.sent(), Frames{create});
    EXPECT_TRUE(scene.testState().guildWindow.dialogOpen) << "open until the server answers";

    // The server's yes closes the form and restarts the hero's order pacing.
    scene.testState().orderCounter = 4;
    scene.testState().orderDelay = 0;
    on.social(socialRecord(SocialEventKind::Guild56, 1));
    EXPECT_FALSE(scene.testState().guildWindow.dialogOpen);
    EXPECT_EQ(scene.testState().orderCounter, 0);
    EXPECT_EQ(scene.testState().orderDelay, 6);

    // Cancel in a new form: 0x57, and the hero leaves the registry.
    on.social(socialRecord(SocialEventKind::Guild55));
    UiMouse cancel = click(560.0f, 360.0f);
    scene.socialWindowsInput(cancel, Input{});
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x03, 0x57}}));
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(kOwnId), -1);
    EXPECT_FALSE(scene.guildTextEntryActive());

    // The master's question closes the character window and the inventory.
    scene.testState().characterWindow.open = true;
    scene.testState().inventory.isOpen = true;
    on.social(socialRecord(SocialEventKind::Guild54));
    EXPECT_FALSE(scene.testState().characterWindow.open);
    EXPECT_FALSE(scene.testState().inventory.isOpen);
    EXPECT_EQ(scene.testState().guildWindow.dialogKind, 0);
    UiMouse yes = click(480.0f, 360.0f);
    scene.socialWindowsInput(yes, Input{});
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x04, 0x54, 0x01}}));
}

TEST(WorldSceneSocial, theHerosGuildLeavesWithTheRemovalAndMoneyTotalsReachTheInventory)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    SocialEvent info = socialRecord(SocialEventKind::GuildInfo);
    info.id = kOwnId;
    info.guilds = {GuildEntry{0, "Mine", {}}};
    on.social(info);
    ASSERT_EQ(scene.testState().guildRegistry.slotOfCharacter(kOwnId), 0);
    const std::uint64_t version = scene.testState().guildRegistry.version();

    scene.testState().guildWindow.open = true;
    on.social(socialRecord(SocialEventKind::Guild53, 4));
    EXPECT_EQ(scene.testState().guildRegistry.slot(0).name, "");
    EXPECT_GT(scene.testState().guildRegistry.version(), version);
    EXPECT_EQ(scene.testState().guildRegistry.slotOfCharacter(kOwnId), -1);
    EXPECT_FALSE(scene.testState().guildWindow.open);
    EXPECT_EQ(scene.testState().guildWindow.memberCount, -1);
    EXPECT_EQ(on.lastLine().text, on.text(515));

    SocialEvent money = socialRecord(static_cast<SocialEventKind>(24));
    money.amount = 123456;
    on.social(money);
    EXPECT_EQ(scene.testState().inventory.money, 123456u);
}

// Servers restarted behind a reconnect may know the hero in no guild or in another one: after each entry into the
// world the hero's guild is what the server says after it, not what an earlier entry said (the guild window's
// title, the mark over the hero). The server's word may follow the entry in the same batch of events.
TEST(WorldSceneSocial, theHerosGuildIsWhatTheServerSaysAfterEachEntry)
{
    std::array<std::uint8_t, 32> red{};
    red.fill(0x44);
    const auto heroIn = [&](const std::string& name)
    {
        SessionEvent event(SessionEventKind::SocialEvent, 0, {});
        event.social = socialRecord(SocialEventKind::GuildInfo);
        event.social.id = kOwnId;
        event.social.guilds = {GuildEntry{0, name, red}};
        return event;
    };
    const struct
    {
        const char* what;
        std::string saidAfter; ///< the hero's guild the server names after the entry; empty: none
    } cases[] = {
        {"no guild any more", ""},
        {"the same guild", "Wayfarer"},
        {"another guild", "Rovers"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocialScene on;
        WorldScene& scene = *on.scene;
        on.deliver(heroIn("Wayfarer"));
        on.kit->drawFrame(scene, on.kit->frame());

        SessionEvent enter(SessionEventKind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = kHeroX;
        enter.heroInfo.y = kHeroY;
        on.kit->session.pushEvent(std::move(enter));
        if (!c.saidAfter.empty())
        {
            on.kit->session.pushEvent(heroIn(c.saidAfter));
        }
        scene.handleSessionEvents();
        on.kit->drawFrame(scene, on.kit->frame());

        const int slot = scene.testState().guildRegistry.slotOfCharacter(kOwnId);
        EXPECT_EQ(slot == -1 ? std::string() : scene.testState().guildRegistry.slot(slot).name, c.saidAfter);
        SpriteBatch& batch = on.kit->effects;
        batch.clear();
        scene.prepareGuildMarks();
        EXPECT_EQ(batch.quadCount(), c.saidAfter.empty() ? 0 : 1) << "the mark over the hero";

        UiCanvas& canvas = on.kit->canvas;
        canvas.recording = true;
        canvas.calls.clear();
        scene.testState().guildWindow.open = true;
        scene.testState().guildWindow.memberCount = 0;
        scene.prepareSocialWindows(UiMouse{}, on.kit->frame());
        const std::string title = c.saidAfter.empty() ? on.text(180) : c.saidAfter + " (Score:0)";
        EXPECT_TRUE(std::any_of(canvas.calls.begin(), canvas.calls.end(),
                                [&](const UiCall& call) { return call.text == title; }))
            << "the guild window's title " << title;
        EXPECT_FALSE(std::any_of(canvas.calls.begin(), canvas.calls.end(),
                                 [&](const UiCall& call)
                                 { return call.text.find("(Score:") != std::string::npos && call.text != title; }));
    }
}

// Servers restarted behind a reconnect know nothing of what the windows showed before: entering the world again
// empties the guild and party lists and the notices, and closes the NPC's window, the trade (the chat says it
// ended) and the questions still open, with no request that the new connection would not understand.
TEST(WorldSceneSocial, enteringTheWorldAgainEmptiesOrClosesWhatTheServerFilled)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    scene.testState().guildWindow.setMembers({{"Leader", 0, 0x80}, {"Tester", 0, 0x80}}, 12, "Tester");
    scene.testState().guildWindow.open = true;
    scene.testState().guildWindow.notice = {"Meet at", " the gate"};
    scene.testState().guildWindow.openDialog(1);
    scene.testState().partyWindow.memberCount = 2;
    scene.testState().npcWindow.open(2, false);
    scene.testState().npcWindow.box.put(0, {0, 0, 20, 0});
    scene.testState().inventory.otherWindow = 2;
    scene.testState().inventory.open(on.kit->audio, false);
    scene.testState().tradeWindow->window.open("Partner", 80, 0);
    scene.testState().inventory.trading = true;
    scene.testState().questWindows.dialog.open = true;
    scene.testState().socialFlows->boxes.push(SocialBox{2, {"May I join?"}, 0xffffffff});
    scene.testState().noticeBoard.add("Welcome to the demo world!", true);
    on.kit->drawFrame(scene, on.kit->frame());
    on.sent();

    SessionEvent enter(SessionEventKind::EnterWorld, 0, {});
    enter.heroInfo.map = 0;
    enter.heroInfo.x = kHeroX;
    enter.heroInfo.y = kHeroY;
    on.deliver(std::move(enter));

    EXPECT_FALSE(scene.testState().guildWindow.open);
    EXPECT_EQ(scene.testState().guildWindow.memberCount, -1);
    EXPECT_TRUE(scene.testState().guildWindow.members.empty());
    EXPECT_EQ(scene.testState().guildWindow.notice, (std::array<std::string, 2>{}));
    EXPECT_FALSE(scene.testState().guildWindow.dialogOpen);
    EXPECT_EQ(scene.testState().partyWindow.memberCount, 0);
    EXPECT_EQ(scene.testState().npcWindow.mode(), 0);
    EXPECT_EQ(scene.testState().npcWindow.box.item(0), nullptr);
    EXPECT_EQ(scene.testState().inventory.otherWindow, 0);
    EXPECT_FALSE(scene.testState().tradeWindow->window.isOpen);
    EXPECT_FALSE(scene.testState().inventory.trading);
    EXPECT_FALSE(scene.testState().questWindows.dialog.open);
    EXPECT_FALSE(scene.testState().socialFlows->boxes.isShown());
    EXPECT_TRUE(scene.testState().noticeBoard.lines.empty());
    EXPECT_EQ(on.lastLine().text, on.text(494)) << "the trade ended";
    EXPECT_TRUE(on.sent().empty());

    // The server's welcome after the entry is the only one shown.
    on.deliver(
        []
        {
            SessionEvent notice(SessionEventKind::Notice, 0, {});
            notice.noticeType = 0;
            notice.noticeText = "Welcome to the demo world!";
            return notice;
        }());
    ASSERT_EQ(scene.testState().noticeBoard.lines.size(), 1u) << "one welcome, not the old one beside the new";
}

TEST(WorldSceneSocial, theGAndPKeysOpenOneWindowAtATimeAndAskForItsList)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    scene.socialWindowKeys(keysHeld({10}));
    EXPECT_TRUE(scene.testState().guildWindow.open);
    EXPECT_EQ(scene.testState().guildWindow.memberCount, -1);
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x03, 0x52}}));

    scene.socialWindowKeys(keysHeld({19}));
    EXPECT_TRUE(scene.testState().partyWindow.open);
    EXPECT_FALSE(scene.testState().guildWindow.open);
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x03, 0x42}}));
    on.sounds();
    scene.socialWindowKeys(keysHeld({19}));
    EXPECT_FALSE(scene.testState().partyWindow.open);
    EXPECT_EQ(on.sounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    EXPECT_TRUE(on.sent().empty());

    // No keys while a trade runs; the interface bar's buttons still work. Opening makes room (closing the NPC-linked
    // windows, with their two sounds); closing by button is silent.
    scene.testState().tradeWindow->window.isOpen = true;
    scene.socialWindowKeys(keysHeld({10, 19}));
    EXPECT_FALSE(scene.testState().guildWindow.open);
    EXPECT_FALSE(scene.testState().partyWindow.open);
    EXPECT_TRUE(on.sounds().empty());
    scene.toggleSocialWindow(1);
    EXPECT_TRUE(scene.testState().partyWindow.open);
    EXPECT_EQ(on.sounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    scene.toggleSocialWindow(1);
    EXPECT_FALSE(scene.testState().partyWindow.open);
    EXPECT_TRUE(on.sounds().empty());

    // A party kick from the open window.
    scene.toggleSocialWindow(1);
    on.sent();
    scene.testState().partyWindow.memberCount = 2;
    scene.testState().partyWindow.members[0].name = "Tester";
    scene.testState().partyWindow.members[1].name = "Friend";
    scene.testState().partyWindow.members[1].number = 1;
    UiMouse kick = click(600.0f, 55.0f + 35.0f + 5.0f);
    EXPECT_TRUE(scene.socialWindowsInput(kick, Input{}));
    EXPECT_EQ(on.sent(), (Frames{{0xC1, 0x04, 0x43, 0x01}}));
}

TEST(WorldSceneSocial, pageKeysPageTheOpenGuildListOncePerPress)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    std::vector<GuildMember> members(60);
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        members[i].name = "M" + std::to_string(i);
    }
    scene.testState().guildWindow.setMembers(members, 0, "Tester");
    ASSERT_EQ(scene.testState().guildWindow.scrollOffset, 36);
    scene.testState().guildWindow.open = true;
    constexpr std::size_t kPageUp = 75, kPageDown = 78;

    scene.handleInput(keysHeld({kPageUp}), on.kit->frame());
    EXPECT_EQ(scene.testState().guildWindow.scrollOffset, 12) << "one page of 24";
    scene.handleInput(keysHeld({kPageDown}), on.kit->frame());
    EXPECT_EQ(scene.testState().guildWindow.scrollOffset, 36);

    // Closed, the keys scroll the chat log and leave the list alone.
    scene.testState().guildWindow.open = false;
    scene.handleInput(keysHeld({kPageUp}), on.kit->frame());
    EXPECT_EQ(scene.testState().guildWindow.scrollOffset, 36);
}

} // namespace
} // namespace zq::test
