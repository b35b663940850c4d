// The world's events: the herald's event menu with its level brackets and the event timer, the entry with a
// ticket, the ticket's query; the archer who registers tokens, exchanges them and takes a code; and the
// gatekeeper's move list and words.
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>
#include <utility>

namespace zq::testserver
{

namespace
{

// The entry request carries the ticket's bag slot, then the bracket's level byte: the bracket plus 12.
constexpr int kEntryLevelOffset = 12;
constexpr std::size_t kCodeAt = 3;
constexpr std::size_t kCodeWidth = 13;
constexpr std::uint8_t kFirstEvent = 1;
constexpr std::uint8_t kArcherDone = 0;
constexpr std::uint8_t kArcherRefused = 1;
constexpr std::uint8_t kCodeUsed = 2;
// The archer's window opens on its token page or on its code page.
constexpr std::uint8_t kTokenPage = 0;
constexpr std::uint8_t kCodePage = 2;
constexpr std::uint8_t kArcherTokenLevels = 2;
constexpr std::size_t kArcherThresholds = 4;

WorldPlayer* playerOf(GameWorld& world, const HeroState& hero)
{
    for (auto& entry : world.players)
    {
        if (entry.second.hero == &hero)
        {
            return &entry.second;
        }
    }
    return nullptr;
}

// The hunt itself is not held in this world: as its round opens, each ticket taken for it goes back to its hero's
// bag with a word, so that an entry never costs the ticket for nothing. A full bag keeps it owed until there is
// room; a hero away from the world finds it there on return.
void returnTickets(GameWorld& world)
{
    const std::uint32_t round = rules::eventRound(world.now());
    for (auto& [name, mine] : world.npcs.dealings)
    {
        HeroState* hero = world.hero(name);
        if (hero == nullptr || !mine.eventTicket || !mine.eventRound || *mine.eventRound >= round)
        {
            continue;
        }
        WorldPlayer* player = playerOf(world, *hero);
        const std::optional<int> slot = bagPlace(*hero, rules::itemType(*mine.eventTicket));
        if (!slot)
        {
            if (player != nullptr && !std::exchange(mine.ticketWaitSaid, true))
            {
                world.send(*player, noticeFrame(1, std::string("The ") + rules::kEventName +
                                                       " is not held here: make room in your bag for your ticket."));
            }
            continue;
        }
        hero->items[*slot] = *mine.eventTicket;
        mine.eventTicket.reset();
        mine.ticketWaitSaid = false;
        if (player != nullptr)
        {
            world.send(*player, itemPlacedFrame(static_cast<std::uint8_t>(*slot), hero->items[*slot]));
            world.send(*player, noticeFrame(1, std::string("The ") + rules::kEventName +
                                                   " is not held here: your ticket is back in your bag."));
        }
    }
}

Handled enterEvent(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (talkWith(world, player, NpcRole::Events) == nullptr)
    {
        return Handled::Done;
    }
    HeroState& hero = *player.hero;
    const int slot = request.u8(3);
    const int bracket = request.u8(4) - kEntryLevelOffset;
    const std::optional<ItemCode> ticket = worn(hero, slot);
    const std::uint32_t level = hero.values.level;
    HeroDealings& mine = dealingsOf(world, hero);
    const std::uint32_t round = rules::eventRound(world.now());
    // A ticket of level 0 fits every bracket, one of a bracket's level (bracket + 1) only that bracket.
    const bool fits = ticket && rules::itemType(*ticket) == rules::kEventTicket && bracket >= 0 &&
                      static_cast<std::size_t>(bracket) < rules::kEventBrackets.size() &&
                      (rules::itemLevel(*ticket) == 0 || rules::itemLevel(*ticket) == bracket + 1);
    std::uint8_t answer = rules::kEntryAccepted;
    if (!fits)
    {
        answer = rules::kEntryNoTicket;
    }
    else if (level > rules::kEventBrackets[static_cast<std::size_t>(bracket)][1])
    {
        answer = rules::kEntryTooHigh;
    }
    else if (level < rules::kEventBrackets[static_cast<std::size_t>(bracket)][0])
    {
        answer = rules::kEntryTooLow;
    }
    else if (mine.eventRound == round)
    {
        answer = rules::kEntryRefused;
    }
    // The answer closes the menu, and with it the talk.
    world.npcs.talks.erase(player.id);
    if (answer == rules::kEntryAccepted)
    {
        // A ticket of an earlier round still owed goes back before this one is held.
        returnTickets(world);
        mine.eventTicket = *ticket;
        hero.items.erase(slot);
        mine.eventRound = round;
        world.send(player, itemDeletedFrame(static_cast<std::uint8_t>(slot), false));
    }
    world.send(player, eventEntryFrame(answer));
    if (answer == rules::kEntryAccepted)
    {
        // The accepted answer has no text of its own: the notice says what became of the ticket.
        world.send(player, noticeFrame(0, std::string("You entered the ") + rules::kEventName + ": it opens in " +
                                              std::to_string(rules::minutesToEvent(world.now())) + " minutes."));
    }
    return Handled::Done;
}

Handled ticketQuery(GameWorld& world, WorldPlayer& player, const Request&)
{
    const std::uint32_t minutes = rules::minutesToEvent(world.now());
    world.send(player, eventTicketFrame(kFirstEvent, static_cast<std::uint8_t>(std::min<std::uint32_t>(minutes, 255))));
    return Handled::Done;
}

Handled registerToken(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    const std::uint8_t level = request.u8(3);
    if (talkWith(world, player, NpcRole::Archer) == nullptr || level >= kArcherTokenLevels)
    {
        return Handled::Done;
    }
    HeroDealings& mine = dealingsOf(world, hero);
    if (const std::optional<int> slot = bagSlotOf(hero, rules::kArcherToken, level))
    {
        hero.items.erase(*slot);
        world.send(player, itemDeletedFrame(static_cast<std::uint8_t>(*slot), false));
        ++mine.archerCount;
    }
    world.send(player, archerCountFrame(mine.archerCount));
    return Handled::Done;
}

Handled exchangeTokens(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    if (talkWith(world, player, NpcRole::Archer) == nullptr)
    {
        return Handled::Done;
    }
    HeroDealings& mine = dealingsOf(world, hero);
    const std::size_t which = request.u8(6) | request.u8(7) << 8;
    const std::array<std::uint32_t, 11> values = rules::archerValues();
    // The level-0 exchanges: registered tokens for money.
    if (request.u8(4) != 0 || which >= kArcherThresholds || mine.archerCount < values[which])
    {
        world.send(player, archerExchangeFrame(kArcherRefused));
        return Handled::Done;
    }
    mine.archerCount = static_cast<std::uint16_t>(mine.archerCount - values[which]);
    hero.money += values[which] * rules::kArcherRewardPerToken;
    world.send(player, archerCountFrame(mine.archerCount));
    world.send(player, moneyUpdateFrame(world, hero));
    world.send(player, archerExchangeFrame(kArcherDone));
    return Handled::Done;
}

Handled enterCode(GameWorld& world, WorldPlayer& player, const Request& request)
{
    HeroState& hero = *player.hero;
    if (talkWith(world, player, NpcRole::Archer) == nullptr)
    {
        return Handled::Done;
    }
    HeroDealings& mine = dealingsOf(world, hero);
    // A wrong code, an empty one too, is not valid; the right one pays once.
    std::uint8_t answer = kArcherRefused;
    if (request.text(kCodeAt, kCodeWidth) == rules::kArcherCode)
    {
        answer = mine.archerCodeTaken ? kCodeUsed : kArcherDone;
    }
    if (answer == kArcherDone)
    {
        mine.archerCodeTaken = true;
        hero.money += rules::kArcherCodeReward;
        world.send(player, moneyUpdateFrame(world, hero));
    }
    world.send(player, archerCodeFrame(answer));
    return Handled::Done;
}

void sendEventTimes(GameWorld& world, WorldPlayer& player)
{
    world.send(player, eventScheduleFrame(rules::kEventBrackets));
    world.send(player, eventTimersFrame(rules::eventTimers(world.now())));
}

} // namespace

void eventsOnEntering(GameWorld& world, WorldPlayer& player)
{
    // The move command reaches every map from anywhere: its list needs no gatekeeper.
    world.send(player, moveListFrame(rules::moveList()));
    if (npcStands(world, NpcRole::Events))
    {
        sendEventTimes(world, player);
    }
}

void eventsStep(GameWorld& world)
{
    // The players' timers count the last list down to zero as the event opens; a new round brings the next
    // opening to everyone in the world, so that the window goes on agreeing with the ticket and the notices.
    returnTickets(world);
    const std::uint32_t round = rules::eventRound(world.now());
    const std::optional<std::uint32_t> last = std::exchange(world.npcs.timerRound, round);
    if (!last || *last == round || !npcStands(world, NpcRole::Events))
    {
        return;
    }
    for (auto& entry : world.players)
    {
        world.send(entry.second, eventTimersFrame(rules::eventTimers(world.now())));
    }
}

void talkEvents(GameWorld& world, WorldPlayer& player)
{
    sendEventTimes(world, player);
    world.send(player, npcWindowFrame(kEventMenuWindow));
}

void talkArcher(GameWorld& world, WorldPlayer& player, bool repeated)
{
    // The window has no way from one page to the other: each talk opens the page the last one did not, and the
    // archer says so. The held button's repetition opens the same page again, without a word.
    HeroDealings& mine = dealingsOf(world, *player.hero);
    const bool codePage = repeated ? !mine.archerCodePage : std::exchange(mine.archerCodePage, !mine.archerCodePage);
    world.send(player, archerValuesFrame(rules::archerValues()));
    world.send(player, archerWindowFrame(codePage ? kCodePage : kTokenPage, mine.archerCount, ""));
    if (!repeated)
    {
        world.send(player, chatFrame(rules::kArcherSpeaker,
                                     codePage ? "Type your event code. Talk to me again for the tokens."
                                              : "Bring me Archer Tokens. Talk to me again to enter a code."));
    }
}

void talkGatekeeper(GameWorld& world, WorldPlayer& player, bool repeated)
{
    // No window of his opens: the player picks a destination in the teleport window (M), which sends the move
    // command. He says so, and where he sends travellers, once for a held button.
    world.npcs.talks.erase(player.id);
    world.send(player, moveListFrame(rules::moveList()));
    if (repeated)
    {
        return;
    }
    std::string places;
    const std::span<const rules::MapName> maps = rules::mapNames();
    for (std::size_t i = 0; i < maps.size(); ++i)
    {
        places += std::string(i == 0 ? "" : i + 1 == maps.size() ? " or " : ", ") + maps[i].name;
    }
    world.send(player, chatFrame(rules::kGatekeeperSpeaker, "I send travellers to " + places + "."));
    world.send(player, chatFrame(rules::kGatekeeperSpeaker, "Press M for the list, then click where to go."));
}

void addEventRequests(RequestTable& table)
{
    table.push_back({0x90, std::nullopt, 5, 5, enterEvent});
    table.push_back({0x91, std::nullopt, 5, 5, ticketQuery});
    table.push_back({0x95, std::nullopt, 4, 4, registerToken});
    table.push_back({0x97, std::uint8_t{0x02}, 8, 8, exchangeTokens});
    table.push_back({0x9D, std::nullopt, 16, 16, enterCode});
}

} // namespace zq::testserver
