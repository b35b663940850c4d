// The dealings between players: trades (asked, answered, offers of items and money, accepts, the exchange),
// parties (invitations, the list, leaving, the members' life) and guilds (asking the master to join, the member
// list, leaving, the marks of those in view, founding one at the guild master); and what ends with a player who
// leaves.
#include "tools/testserver/MessageFields.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldMessages.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

/// How near another player must stand to be asked, in cells.
constexpr int kAskReach = 3;
// The leader counts too, as it is one of the party's members.
constexpr std::size_t kMaxPartyMembers = 5;

// The answers to a party invitation and a guild request.
constexpr std::uint8_t kPartyRefused = 0;
// Besides naming the answer, this is what partyRequest uses inside for "no refusal"; a join itself
// is told by a notice and the new list.
constexpr std::uint8_t kPartyJoined = 1;
constexpr std::uint8_t kPartyBusy = 2;
constexpr std::uint8_t kPartyFull = 3;
constexpr std::uint8_t kPartyNotNear = 4;
constexpr std::uint8_t kGuildRefused = 0;
constexpr std::uint8_t kGuildNoMaster = 2;
constexpr std::uint8_t kGuildAlreadyIn = 3;
// The answers to a removal: refused, the member is out, a wrong delete code, the hero itself left.
constexpr std::uint8_t kRemoveRefused = 0;
constexpr std::uint8_t kMemberRemoved = 1;
constexpr std::uint8_t kRemoveWrongCode = 2;
// Goes to the member who is out, whether it left or the master removed it; the master gets
// kMemberRemoved instead.
constexpr std::uint8_t kLeftGuild = 4;

// Finds the player a request names, or null when it is unknown, the asker itself, on another map
// or more than kAskReach cells away. The tests run in this order because the later ones read
// through the pointer.
WorldPlayer* nearPlayer(GameWorld& world, const WorldPlayer& player, std::uint16_t id)
{
    WorldPlayer* other = world.player(id);
    if (other == nullptr || other == &player || other->hero->map != player.hero->map ||
        cellDistance(other->hero->cell, player.hero->cell) > kAskReach)
    {
        return nullptr;
    }
    return other;
}

// >> Trade
void removeTrade(GameWorld& world, const Trade& trade)
{
    auto& trades = world.npcs.trades;
    trades.erase(std::remove_if(trades.begin(), trades.end(), [&](const Trade& t) { return &t == &trade; }),
                 trades.end());
}

// Both sides learn the end, and what they hold now.
void endTrade(GameWorld& world, Trade& trade, std::uint8_t result)
{
    if (!trade.open)
    {
        // Asked, never answered: the asker hears no.
        WorldPlayer* asker = world.player(trade.sides[0].player);
        const WorldPlayer* asked = world.player(trade.sides[1].player);
        if (asker != nullptr)
        {
            world.send(*asker, tradeAnswerFrame(kTradeRefused, asked != nullptr ? asked->hero->name : "", 0, 0));
        }
        removeTrade(world, trade);
        return;
    }
    for (TradeSide& side : trade.sides)
    {
        WorldPlayer* p = world.player(side.player);
        // A side whose player is no longer in the world is passed over, and the other still gets
        // its items back.
        if (p == nullptr)
        {
            continue;
        }
        // Comes before the list is built, so that the inventory sent already holds the returned
        // items. After a finished exchange the boxes are empty and nothing comes back here.
        returnToBag(*p->hero, side.box);
        std::vector<InventoryEntry> items;
        for (const auto& [slot, item] : p->hero->items)
        {
            items.push_back({static_cast<std::uint8_t>(slot), item});
        }
        world.send(*p, tradeEndFrame(result));
        world.send(*p, inventoryFrame(items));
        world.send(*p, moneyUpdateFrame(world, *p->hero));
        if (result == kTradeDone)
        {
            // The client says nothing of a trade that went through.
            world.send(*p, noticeFrame(1, "The trade is done."));
        }
    }
    removeTrade(world, trade);
}

// Both accepted: each side's offer goes to the other, when both have the room and the money.
void exchange(GameWorld& world, Trade& trade)
{
    WorldPlayer* a = world.player(trade.sides[0].player);
    WorldPlayer* b = world.player(trade.sides[1].player);
    if (a == nullptr || b == nullptr)
    {
        endTrade(world, trade, kTradeCancelled);
        return;
    }
    // Index 0 is the asker's copy and index 1 the other's, matching the order of the trade's
    // sides.
    std::array<HeroState, 2> after{*a->hero, *b->hero};
    bool fits = true;
    for (std::size_t to = 0; to < 2; ++to)
    {
        const TradeSide& from = trade.sides[1 - to];
        // The money is checked again here because tradeMoney only notes an offer and takes
        // nothing, so the hero may hold less by now.
        fits = fits && after[1 - to].money >= from.money;
        for (const auto& [slot, item] : from.box)
        {
            const std::optional<int> place = bagPlace(after[to], rules::itemType(item));
            fits = fits && place.has_value();
            if (place)
            {
                // Each item is put into the copy at once, so that the next bagPlace counts its
                // room as taken and two items can't be given the same place.
                after[to].items[*place] = item;
            }
        }
    }
    if (!fits)
    {
        endTrade(world, trade, kTradeFailed);
        return;
    }
    for (std::size_t to = 0; to < 2; ++to)
    {
        // The hero's own offer goes off and the partner's comes on. With 500 against an offer of
        // 200 and a partner offering 50, the hero ends with 350. The check above keeps the
        // subtraction from going below 0.
        after[to].money = after[to].money - trade.sides[to].money + trade.sides[1 - to].money;
        // The boxes must be empty before endTrade, which returns whatever they still hold to the
        // side that offered it: the items would then exist twice.
        trade.sides[to].box.clear();
    }
    // Only items and money are copied back; the rest of each hero is left alone.
    a->hero->items = after[0].items;
    a->hero->money = after[0].money;
    b->hero->items = after[1].items;
    b->hero->money = after[1].money;
    world.log("game: " + a->hero->name + " and " + b->hero->name + " traded");
    endTrade(world, trade, kTradeDone);
}

// An offer changed: both accepts are gone, and the side that had given its accept learns it.
void withdrawAccepts(GameWorld& world, Trade& trade, int changer)
{
    TradeSide& own = trade.sides[static_cast<std::size_t>(changer)];
    TradeSide& other = trade.sides[static_cast<std::size_t>(1 - changer)];
    WorldPlayer* partner = world.player(other.player);
    WorldPlayer* self = world.player(own.player);
    // The partner is told when either side had accepted, the changer only when the partner had.
    // Both tests read the flags, so these are cleared at the end.
    if ((own.accepted || other.accepted) && partner != nullptr)
    {
        world.send(*partner, tradeAcceptFrame(kOfferChanged));
    }
    if (other.accepted && self != nullptr)
    {
        world.send(*self, tradeAcceptFrame(0));
    }
    own.accepted = false;
    other.accepted = false;
}

// Starts a trade as asked but not open, with the asker as side 0 and the asked as side 1. Each
// player can be in one trade at a time, and one still waiting for its answer counts, so tradeOf
// has a single match for a player.
Handled tradeRequest(GameWorld& world, WorldPlayer& player, const Request& request)
{
    WorldPlayer* other = nearPlayer(world, player, request.index(3));
    if (other == nullptr || player.hero->dead || tradeOf(world, player.id) != nullptr ||
        tradeOf(world, other->id) != nullptr)
    {
        // The refusal carries the other's name when that player was near but busy, and an empty
        // one when no such player was in reach.
        world.send(player, tradeAnswerFrame(kTradeRefused, other != nullptr ? other->hero->name : "", 0, 0));
        return Handled::Done;
    }
    Trade trade;
    trade.sides[0].player = player.id;
    trade.sides[1].player = other->id;
    world.npcs.trades.push_back(trade);
    world.send(*other, tradeRequestFrame(player.hero->name));
    return Handled::Done;
}

// The guild number the trade window compares with the guilds it knows; 0 for none.
std::uint32_t guildNumber(GameWorld& world, const HeroState& hero)
{
    const Guild* guild = guildOf(world, hero.name);
    return guild != nullptr ? guild->id : 0;
}

// Handles the asked player's yes or no. Yes opens the trade and tells each side the other's name,
// level and guild number; no removes it.
Handled tradeAnswer(GameWorld& world, WorldPlayer& player, const Request& request)
{
    int side = 0;
    Trade* trade = tradeOf(world, player.id, &side);
    // Only side 1 may answer, and only once: the asker can't open its own request, and an answer
    // to an open trade is ignored.
    if (trade == nullptr || trade->open || side != 1)
    {
        return Handled::Done;
    }
    WorldPlayer* asker = world.player(trade->sides[0].player);
    // The asker is gone, so there is no one to tell and the request is just dropped.
    if (asker == nullptr)
    {
        removeTrade(world, *trade);
        return Handled::Done;
    }
    if (request.u8(3) == 0)
    {
        world.send(*asker, tradeAnswerFrame(kTradeRefused, player.hero->name, 0, 0));
        removeTrade(world, *trade);
        return Handled::Done;
    }
    trade->open = true;
    // The same frame goes both ways, each time filled with the values of the other player.
    for (const auto& [to, about] : {std::pair{asker, &player}, std::pair{&player, asker}})
    {
        const HeroState& h = *about->hero;
        world.send(*to, tradeAnswerFrame(kTradeOpened, h.name, static_cast<std::uint16_t>(h.values.level),
                                         guildNumber(world, h)));
    }
    return Handled::Done;
}

Handled tradeMoney(GameWorld& world, WorldPlayer& player, const Request& request)
{
    int side = 0;
    Trade* trade = tradeOf(world, player.id, &side);
    // The amount is four bytes, lowest first: DC 05 00 00 is 220 + 5 * 256 = 1500. The cast keeps
    // the top byte's shift unsigned, as a byte of 0x80 or more would reach the sign bit of an int.
    const std::uint32_t amount =
        request.u8(4) | request.u8(5) << 8 | request.u8(6) << 16 | static_cast<std::uint32_t>(request.u8(7)) << 24;
    if (trade == nullptr || !trade->open || amount > player.hero->money)
    {
        world.send(player, tradeMoneyAnswerFrame(false));
        return Handled::Done;
    }
    // A new amount replaces the earlier one. The money stays with the hero until exchange moves
    // it.
    trade->sides[static_cast<std::size_t>(side)].money = amount;
    world.send(player, tradeMoneyAnswerFrame(true));
    if (WorldPlayer* partner = world.player(trade->sides[static_cast<std::size_t>(1 - side)].player))
    {
        world.send(*partner, tradePartnerMoneyFrame(amount));
    }
    // Comes after the partner has been sent the new amount, so that it learns what changed before
    // its accept is taken back.
    withdrawAccepts(world, *trade, side);
    return Handled::Done;
}

// Sets or takes back this side's accept, tells the partner, and runs the exchange once both flags
// stand.
Handled tradeAccept(GameWorld& world, WorldPlayer& player, const Request& request)
{
    int side = 0;
    Trade* trade = tradeOf(world, player.id, &side);
    if (trade == nullptr || !trade->open)
    {
        return Handled::Done;
    }
    const bool accepted = request.u8(3) == 1;
    trade->sides[static_cast<std::size_t>(side)].accepted = accepted;
    if (WorldPlayer* partner = world.player(trade->sides[static_cast<std::size_t>(1 - side)].player))
    {
        world.send(*partner, tradeAcceptFrame(accepted ? 1 : 0));
    }
    if (trade->sides[0].accepted && trade->sides[1].accepted)
    {
        // The exchange removes the trade however it ends, so the pointer must not be used after
        // this call.
        exchange(world, *trade);
    }
    return Handled::Done;
}

// Either side may cancel, at any stage; for a trade still waiting for its answer, endTrade tells
// the asker it was refused.
Handled tradeCancel(GameWorld& world, WorldPlayer& player, const Request&)
{
    if (Trade* trade = tradeOf(world, player.id))
    {
        endTrade(world, *trade, kTradeCancelled);
    }
    return Handled::Done;
}

// >> Party
std::vector<PartyRow> partyRows(GameWorld& world, const Party& party)
{
    std::vector<PartyRow> rows;
    for (std::size_t i = 0; i < party.members.size(); ++i)
    {
        if (const WorldPlayer* p = world.player(party.members[i]))
        {
            const HeroState& h = *p->hero;
            rows.push_back({h.name, static_cast<std::uint8_t>(i), h.map, static_cast<std::uint8_t>(h.cell.x),
                            static_cast<std::uint8_t>(h.cell.y), h.values.life, h.values.maxLife});
        }
    }
    return rows;
}

void sendPartyList(GameWorld& world, Party& party)
{
    const std::vector<PartyRow> rows = partyRows(world, party);
    for (const std::uint16_t id : party.members)
    {
        if (WorldPlayer* p = world.player(id))
        {
            world.send(*p, partyListFrame(rows));
        }
    }
    // The life follows at the next step.
    party.lifeSent.clear();
}

// A member leaves (or is sent off); a party of one is over.
void leaveParty(GameWorld& world, Party& party, std::uint16_t member)
{
    if (WorldPlayer* p = world.player(member))
    {
        world.send(*p, partyEndFrame());
    }
    std::erase(party.members, member);
    if (party.members.size() >= 2)
    {
        sendPartyList(world, party);
        return;
    }
    for (const std::uint16_t id : party.members)
    {
        if (WorldPlayer* p = world.player(id))
        {
            world.send(*p, partyEndFrame());
        }
    }
    // Must come last: the reference leads into this list, and its members are read just above.
    std::erase_if(world.npcs.parties, [&](const Party& p) { return &p == &party; });
}

// Only the leader of a party, or a player in none, may invite. The invitation waits under the
// invited player's id, so each player has at most one open, and the party itself is made when
// partyAnswer gets a yes.
Handled partyRequest(GameWorld& world, WorldPlayer& player, const Request& request)
{
    WorldPlayer* other = nearPlayer(world, player, request.index(3));
    const Party* mine = partyOf(world, player.id);
    // Each refusal with its own answer, so that the inviter reads why.
    const std::uint8_t refusal = [&]
    {
        // Has to be the first test, as the ones below read the other player's id.
        if (other == nullptr)
        {
            return kPartyNotNear;
        }
        if (mine != nullptr && mine->members.front() == player.id && mine->members.size() >= kMaxPartyMembers)
        {
            return kPartyFull;
        }
        // Busy covers three cases: the inviter is in a party it doesn't lead, the other is in a
        // party already, or the other has an invitation it has not answered.
        if ((mine != nullptr && mine->members.front() != player.id) || partyOf(world, other->id) != nullptr ||
            world.npcs.partyInvites.count(other->id) != 0)
        {
            return kPartyBusy;
        }
        return kPartyJoined;
    }();
    if (refusal != kPartyJoined)
    {
        world.send(player, partyAnswerFrame(refusal));
        return Handled::Done;
    }
    world.npcs.partyInvites[other->id] = player.id;
    world.send(*other, partyRequestFrame(player.id));
    return Handled::Done;
}

Handled partyAnswer(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const auto invite = world.npcs.partyInvites.find(player.id);
    // The answer must name the player whose invitation is waiting; one for any other inviter
    // changes nothing.
    if (invite == world.npcs.partyInvites.end() || invite->second != request.index(4))
    {
        return Handled::Done;
    }
    // Copied before the erase, which makes the iterator invalid. Erasing right away also means
    // that one invitation can be answered only once.
    const std::uint16_t inviter = invite->second;
    world.npcs.partyInvites.erase(invite);
    WorldPlayer* asker = world.player(inviter);
    if (asker == nullptr)
    {
        return Handled::Done;
    }
    // The answering player may have come into a party since it was asked; its yes then counts as a
    // refusal, which keeps it in one party at a time.
    if (request.u8(3) == 0 || partyOf(world, player.id) != nullptr)
    {
        world.send(*asker, partyAnswerFrame(kPartyRefused));
        return Handled::Done;
    }
    Party* party = partyOf(world, inviter);
    if (party == nullptr)
    {
        // The inviter goes in first, and the first member is the leader. This is also why a party
        // is made only now: one that no one accepted would have a single member.
        party = &world.npcs.parties.emplace_back(Party{{inviter}, {}});
    }
    party->members.push_back(player.id);
    // The client writes every party answer in its error colour: a join is told as a notice instead.
    world.send(*asker, noticeFrame(1, player.hero->name + " joined your party."));
    sendPartyList(world, *party);
    return Handled::Done;
}

Handled partyList(GameWorld& world, WorldPlayer& player, const Request&)
{
    const Party* party = partyOf(world, player.id);
    world.send(player, partyListFrame(party != nullptr ? partyRows(world, *party) : std::vector<PartyRow>{}));
    return Handled::Done;
}

Handled partyKick(GameWorld& world, WorldPlayer& player, const Request& request)
{
    Party* party = partyOf(world, player.id);
    const std::size_t number = request.u8(3);
    // The number comes from the client and is an index into the members, so it is checked before
    // use.
    if (party == nullptr || number >= party->members.size())
    {
        return Handled::Done;
    }
    // The leader sends anyone off; the others only themselves.
    const std::uint16_t member = party->members[number];
    if (party->members.front() == player.id || member == player.id)
    {
        leaveParty(world, *party, member);
    }
    return Handled::Done;
}

// Every member learns the members' life in tenths when it changed.
void partyStep(GameWorld& world)
{
    if (world.now() < world.npcs.nextPartyLife)
    {
        return;
    }
    world.npcs.nextPartyLife = world.now() + rules::kPartyLifeMs;
    for (Party& party : world.npcs.parties)
    {
        std::vector<std::uint8_t> levels;
        for (std::size_t i = 0; i < party.members.size(); ++i)
        {
            const WorldPlayer* p = world.player(party.members[i]);
            if (p == nullptr)
            {
                continue;
            }
            const HeroValues& v = p->hero->values;
            // Rounds down and stops at 10; a maximum of 0 counts as empty and avoids dividing by
            // it. A life of 45 out of 110 gives 450 / 110 = 4.
            const std::uint32_t tenths = v.maxLife > 0 ? std::min<std::uint32_t>(10, v.life * 10 / v.maxLife) : 0;
            // The member's place is in the high nibble and the tenths in the low one: place 2 with
            // 4 tenths is 0x24.
            levels.push_back(static_cast<std::uint8_t>(i << 4 | tenths));
        }
        if (levels == party.lifeSent)
        {
            continue;
        }
        party.lifeSent = levels;
        for (const std::uint16_t id : party.members)
        {
            if (WorldPlayer* p = world.player(id))
            {
                world.send(*p, partyLifeFrame(levels));
            }
        }
    }
}

// >> Guild
GuildRecord recordOf(const Guild& guild)
{
    return {guild.id, guild.name, guild.mark};
}

// Those who see the player, and the player, learn its guild (its mark over its head).
void showMembership(GameWorld& world, WorldPlayer& player, const Guild& guild)
{
    const Bytes marks = guildMarksFrame({recordOf(guild)});
    const Bytes members = guildMembersFrame({{player.id, guild.id}});
    world.toViewers(player.id, marks, &player);
    world.toViewers(player.id, members, &player);
}

// Asks a nearby guild master to take the player in. The request waits under the master's id, so a
// later asker takes the place of an earlier one, and guildAnswer then accepts only the later id.
Handled guildRequest(GameWorld& world, WorldPlayer& player, const Request& request)
{
    WorldPlayer* master = nearPlayer(world, player, request.index(3));
    const Guild* guild = master != nullptr ? guildOf(world, master->hero->name) : nullptr;
    if (guildOf(world, player.hero->name) != nullptr)
    {
        world.send(player, guildAnswerFrame(kGuildAlreadyIn));
        return Handled::Done;
    }
    // The first member is the master. The null test comes first and also covers a player out of
    // reach, for whom the guild was left null above.
    if (guild == nullptr || guild->members.front() != master->hero->name)
    {
        world.send(player, guildAnswerFrame(kGuildNoMaster));
        return Handled::Done;
    }
    world.npcs.guildRequests[master->id] = player.id;
    world.send(*master, guildRequestFrame(player.id));
    return Handled::Done;
}

// The master's answer to a waiting request. It must name the same asker, and the request is used
// up whatever the answer is.
Handled guildAnswer(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const auto asked = world.npcs.guildRequests.find(player.id);
    if (asked == world.npcs.guildRequests.end() || asked->second != request.index(4))
    {
        return Handled::Done;
    }
    // Looked up before the erase, since the id is read through the iterator.
    WorldPlayer* asker = world.player(asked->second);
    world.npcs.guildRequests.erase(asked);
    Guild* guild = guildOf(world, player.hero->name);
    if (asker == nullptr || guild == nullptr)
    {
        return Handled::Done;
    }
    // The asker may have joined or founded a guild while the request waited. Refusing then keeps
    // each hero in one guild, which guildOf relies on by returning the first match.
    if (request.u8(3) == 0 || guildOf(world, asker->hero->name) != nullptr)
    {
        world.send(*asker, guildAnswerFrame(kGuildRefused));
        return Handled::Done;
    }
    guild->members.push_back(asker->hero->name);
    // As with a party: the client writes every guild answer in its error colour, so a join is a notice.
    world.send(*asker, noticeFrame(1, "You joined the guild " + guild->name + "."));
    showMembership(world, *asker, *guild);
    world.log("game: " + asker->hero->name + " joined the guild " + guild->name);
    return Handled::Done;
}

Handled guildList(GameWorld& world, WorldPlayer& player, const Request&)
{
    const Guild* guild = guildOf(world, player.hero->name);
    if (guild == nullptr)
    {
        world.send(player, guildListFrame({}, 0));
        return Handled::Done;
    }
    std::vector<GuildRow> rows;
    for (const std::string& name : guild->members)
    {
        // Members are kept by name, so those not in the world are listed too; the flag tells which
        // ones are there now.
        rows.push_back({name, world.playerNamed(name) != nullptr});
    }
    world.send(player, guildListFrame(rows, guild->score));
    return Handled::Done;
}

// Serves both a member who leaves and a master who sends one off; which it is follows from whether
// the name is the player's own. The delete code is checked only after the right to remove, so a
// refused request gives no word on the code.
Handled guildRemove(GameWorld& world, WorldPlayer& player, const Request& request)
{
    Guild* guild = guildOf(world, player.hero->name);
    const std::string name = request.text(3, kNameWidth);
    const std::string code = request.text(3 + kNameWidth, kNameWidth);
    const bool master = guild != nullptr && guild->members.front() == player.hero->name;
    const bool leaving = name == player.hero->name && !master;
    // The search starts after the first member, so the master can't be taken out, by itself
    // either. The list must have at least one name for this, which guildCreate sees to by entering
    // the founder.
    const bool member =
        guild != nullptr && std::find(guild->members.begin() + 1, guild->members.end(), name) != guild->members.end();
    if (!member || (!leaving && !master))
    {
        world.send(player, guildRemovedFrame(kRemoveRefused));
        return Handled::Done;
    }
    // Leaving and removing both quote the account's delete code, as a character's deletion does.
    if (code != world.deleteCode)
    {
        world.send(player, guildRemovedFrame(kRemoveWrongCode));
        return Handled::Done;
    }
    std::erase(guild->members, name);
    // A member who isn't in the world just loses its entry; one who is learns of it, along with
    // those who see it.
    if (WorldPlayer* gone = world.playerNamed(name))
    {
        world.send(*gone, guildRemovedFrame(kLeftGuild));
        world.toViewers(gone->id, guildLeftFrame(gone->id));
    }
    if (!leaving)
    {
        world.send(player, guildRemovedFrame(kMemberRemoved));
    }
    return Handled::Done;
}

// The founding of a guild at the guild master: the question (yes goes on to the form, no ends the talk), the
// form's name and mark, or its cancel.
Handled guildMasterAnswer(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (talkWith(world, player, NpcRole::GuildMaster) == nullptr)
    {
        return Handled::Done;
    }
    if (request.u8(3) == 0)
    {
        endNpcTalk(world, player);
    }
    else if (player.hero->values.level < rules::kGuildFoundingLevel)
    {
        world.send(player, guildFoundedFrame(kGuildLevelTooLow));
        endNpcTalk(world, player);
    }
    else
    {
        world.send(player, guildFormFrame());
    }
    return Handled::Done;
}

// Only the letters A to Z are folded, and the lengths must match: "Wolf" equals "WOLF" but not
// "Wolfs".
bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Founds a guild from the form's name and mark. The talk ends whether or not it works, so another
// try starts at the guild master again.
Handled guildCreate(GameWorld& world, WorldPlayer& player, const Request& request)
{
    if (talkWith(world, player, NpcRole::GuildMaster) == nullptr)
    {
        return Handled::Done;
    }
    constexpr std::size_t kNameAt = 3;
    constexpr std::size_t kMarkAt = 11;
    const std::string name = request.text(kNameAt, 8);
    // The founder is entered as the first member, which makes it the master throughout these
    // handlers.
    Guild guild{rules::kFirstFoundedGuildId, name, {}, {player.hero->name}, 0};
    // The mark begins right after the name's eight bytes, at 3 + 8 = 11. The request's fixed size
    // of 43 leaves 32 bytes for it, so the size of the mark and the request table must be changed
    // together.
    std::copy_n(request.bytes().begin() + kMarkAt, guild.mark.size(), guild.mark.begin());
    const bool painted = std::any_of(guild.mark.begin(), guild.mark.end(), [](std::uint8_t b) { return b != 0; });
    std::uint8_t result = kGuildFounded;
    for (const Guild& other : world.npcs.guilds)
    {
        // Ends one above the highest id in the list, or at kFirstFoundedGuildId if that is higher.
        // With guilds 5 and 9 in the list, the new id is at least 10.
        guild.id = std::max<std::uint16_t>(guild.id, static_cast<std::uint16_t>(other.id + 1));
        result = sameNameIgnoringCase(other.name, name) ? kGuildNameTaken : result;
    }
    // Stands after the loop so that it overrides a taken name: a founder already in a guild, an
    // invalid name or a mark of nothing but zeros gives the general refusal.
    if (guildOf(world, player.hero->name) != nullptr || !rules::validGuildName(name) || !painted)
    {
        result = kGuildNotFounded;
    }
    world.send(player, guildFoundedFrame(result));
    endNpcTalk(world, player);
    if (result != kGuildFounded)
    {
        return Handled::Done;
    }
    world.npcs.guilds.push_back(guild);
    // Uses the guild in the list, now that it is stored; from here on guildOf finds it for the
    // founder.
    showMembership(world, player, world.npcs.guilds.back());
    // The client says nothing of a founding that worked.
    world.send(player, noticeFrame(1, "The guild " + name + " was founded."));
    world.log("game: " + player.hero->name + " founded the guild " + name);
    return Handled::Done;
}

Handled guildCreateCancel(GameWorld& world, WorldPlayer& player, const Request&)
{
    if (talkWith(world, player, NpcRole::GuildMaster) != nullptr)
    {
        endNpcTalk(world, player);
    }
    return Handled::Done;
}

} // namespace

void talkGuildMaster(GameWorld& world, WorldPlayer& player)
{
    // A member of a guild hears that it is in one already; the master asks the others whether to found one.
    if (guildOf(world, player.hero->name) != nullptr)
    {
        world.send(player, guildAnswerFrame(kGuildAlreadyIn));
        endNpcTalk(world, player);
        return;
    }
    world.send(player, guildMasterQuestionFrame());
}

// Finds the trade a player is in, asked or open, and tells through `side` which side it is. The
// side is written only on a match and may be left out; the other one is then 1 - side.
Trade* tradeOf(GameWorld& world, std::uint16_t player, int* side)
{
    for (Trade& trade : world.npcs.trades)
    {
        for (int s = 0; s < 2; ++s)
        {
            if (trade.sides[static_cast<std::size_t>(s)].player == player)
            {
                if (side != nullptr)
                {
                    *side = s;
                }
                return &trade;
            }
        }
    }
    return nullptr;
}

// Tells the partner that an item came into the player's offer or, with no item, that the slot was
// emptied, and then takes back both accepts. Does nothing for a player without a trade.
void tradeItemChanged(GameWorld& world, WorldPlayer& player, int slot, std::optional<ItemCode> item)
{
    int side = 0;
    Trade* trade = tradeOf(world, player.id, &side);
    if (trade == nullptr)
    {
        return;
    }
    if (WorldPlayer* partner = world.player(trade->sides[static_cast<std::size_t>(1 - side)].player))
    {
        world.send(*partner, item ? tradeItemFrame(static_cast<std::uint8_t>(slot), *item)
                                  : tradeItemGoneFrame(static_cast<std::uint8_t>(slot)));
    }
    withdrawAccepts(world, *trade, side);
}

// The pointer leads into the world's list, so it must not be kept past a call that adds or ends a
// party.
Party* partyOf(GameWorld& world, std::uint16_t player)
{
    for (Party& party : world.npcs.parties)
    {
        if (std::find(party.members.begin(), party.members.end(), player) != party.members.end())
        {
            return &party;
        }
    }
    return nullptr;
}

// Compares names exactly, upper and lower case included. Membership hangs on the hero's name and
// not on the player's id, so it outlasts a visit to the world.
Guild* guildOf(GameWorld& world, const std::string& hero)
{
    for (Guild& guild : world.npcs.guilds)
    {
        if (std::find(guild.members.begin(), guild.members.end(), hero) != guild.members.end())
        {
            return &guild;
        }
    }
    return nullptr;
}

// Sends the guild marks for the given players in one go: each guild's record once, however many of
// its members are there, and one link for each player in a guild. If no one has a guild, nothing
// is sent.
void showGuildsInView(GameWorld& world, WorldPlayer& player, const std::vector<std::uint16_t>& players)
{
    std::vector<GuildRecord> records;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> members;
    const auto add = [&](std::uint16_t id)
    {
        const WorldPlayer* other = world.player(id);
        const Guild* guild = other != nullptr ? guildOf(world, other->hero->name) : nullptr;
        if (guild == nullptr)
        {
            return;
        }
        members.emplace_back(id, guild->id);
        if (std::none_of(records.begin(), records.end(), [&](const GuildRecord& r) { return r.id == guild->id; }))
        {
            records.push_back(recordOf(*guild));
        }
    };
    // The insert succeeds only the first time, so the player's own guild is added once for each
    // stay; npcsLeave clears the entry. A guild joined later is told by showMembership.
    if (world.npcs.guildsShown.insert(player.id).second)
    {
        add(player.id);
    }
    for (const std::uint16_t id : players)
    {
        add(id);
    }
    if (!members.empty())
    {
        world.send(player, guildMarksFrame(records));
        world.send(player, guildMembersFrame(members));
    }
}

// Undoes all that ties a player to the others. It must run while the player is still in the world,
// as it needs the hero to give the trade's items back and does nothing for an unknown id. The
// guild is left alone, because it knows its members by name.
void npcsLeave(GameWorld& world, std::uint16_t id)
{
    WorldPlayer* player = world.player(id);
    if (player == nullptr)
    {
        return;
    }
    endNpcTalk(world, *player);
    world.npcs.questDialogs.erase(id);
    world.npcs.lastTalks.erase(id);
    if (Trade* trade = tradeOf(world, id))
    {
        endTrade(world, *trade, kTradeCancelled);
    }
    if (Party* party = partyOf(world, id))
    {
        leaveParty(world, *party, id);
    }
    // The id may be on either side of an entry, as the one invited or asked (the key) or as the
    // one who asked (the value), so both are checked.
    std::erase_if(world.npcs.partyInvites, [&](const auto& e) { return e.first == id || e.second == id; });
    std::erase_if(world.npcs.guildRequests, [&](const auto& e) { return e.first == id || e.second == id; });
    world.npcs.guildsShown.erase(id);
}

// Can run at each step of the world, as partyStep holds back by its own time.
void npcsStep(GameWorld& world)
{
    companionStep(world);
    partyStep(world);
    eventsStep(world);
}

// Enters each handler under its request's code. The two sizes are the same because these requests
// have a fixed length, and the handlers read at fixed places within it: tradeMoney reads up to
// byte 7 and has 8. A handler that reads further needs its row changed too.
void addSocialRequests(RequestTable& table)
{
    table.push_back({0x36, std::nullopt, 5, 5, tradeRequest});
    table.push_back({0x37, std::nullopt, 4, 4, tradeAnswer});
    table.push_back({0x3A, std::nullopt, 8, 8, tradeMoney});
    table.push_back({0x3C, std::nullopt, 4, 4, tradeAccept});
    table.push_back({0x3D, std::nullopt, 3, 3, tradeCancel});
    table.push_back({0x40, std::nullopt, 5, 5, partyRequest});
    table.push_back({0x41, std::nullopt, 6, 6, partyAnswer});
    table.push_back({0x42, std::nullopt, 3, 3, partyList});
    table.push_back({0x43, std::nullopt, 4, 4, partyKick});
    table.push_back({0x50, std::nullopt, 5, 5, guildRequest});
    table.push_back({0x51, std::nullopt, 6, 6, guildAnswer});
    table.push_back({0x52, std::nullopt, 3, 3, guildList});
    table.push_back({0x53, std::nullopt, 23, 23, guildRemove});
    table.push_back({0x54, std::nullopt, 4, 4, guildMasterAnswer});
    table.push_back({0x55, std::nullopt, 43, 43, guildCreate});
    table.push_back({0x57, std::nullopt, 3, 3, guildCreateCancel});
}

} // namespace zq::testserver
