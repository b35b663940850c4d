// The companion: a player the server plays, standing in town with its name, body, equipment and guild. It
// reads what the world sends it as a client reads its frames, and answers a moment later with requests of its
// own, which the world takes like anyone's: it says yes to a trade and fills its offer (every second trade it
// switches a fine item for a worse copy once the other side has accepted), joins a party, takes a player into
// its guild and whispers back.
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testserver/MessageFields.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldItemBoxes.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

constexpr std::uint8_t kAnyPlace = 0xFF;
constexpr std::uint8_t kYes = 1;
constexpr std::uint8_t kOfferSlot = 0;

// The companion's requests, laid out as a client sends them.
Bytes yesWithIndex(std::uint8_t opcode, std::uint16_t requester)
{
    return c1Frame(opcode, std::array<std::uint8_t, 3>{kYes, static_cast<std::uint8_t>((requester >> 8) & 0x7F),
                                                       static_cast<std::uint8_t>(requester)});
}

Bytes companionMoveRequest(std::uint8_t fromKind, std::uint8_t from, const ItemCode& item, std::uint8_t toKind,
                           std::uint8_t to)
{
    testkit::ByteWriter fields;
    fields.u8(fromKind).u8(from).bytes(item).u8(toKind).u8(to);
    return c1Frame(0x24, fields.data());
}

Bytes tradeMoneyRequest(std::uint32_t amount)
{
    testkit::ByteWriter fields;
    fields.u8(0).u32(amount);
    return c1Frame(0x3A, fields.data());
}

Bytes whisperRequest(const std::string& to, const std::string& text)
{
    testkit::ByteWriter fields;
    fields.text(to, kNameWidth).text(text, text.size()).u8(0);
    return c1Frame(0x02, fields.data());
}

// Its moves of a trade go out one after another, a moment apart.
void plan(GameWorld& world, Companion& c, std::vector<Bytes> requests)
{
    Millis at = std::max(world.now(), c.plan.empty() ? Millis{0} : c.plan.back().at);
    for (Bytes& request : requests)
    {
        at += rules::kCompanionThinkMs;
        c.plan.push_back({at, std::move(request)});
    }
}

// The bag items of a type, the best (highest level) first.
std::vector<std::pair<int, ItemCode>> bagItems(const HeroState& hero, int type)
{
    std::vector<std::pair<int, ItemCode>> found;
    for (const auto& [slot, item] : hero.items)
    {
        if (slot >= kFirstBagSlot && rules::itemType(item) == type)
        {
            found.emplace_back(slot, item);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b)
                     { return rules::itemLevel(a.second) > rules::itemLevel(b.second); });
    return found;
}

// A trade opened: a fair offer (a cap and money, accepted), or every second time the fine shield alone.
void offer(GameWorld& world, Companion& c, const HeroState& hero)
{
    ++c.trades;
    c.switched = false;
    c.switching = c.trades % 2 == 0 && bagItems(hero, rules::kRoundShield).size() >= 2;
    if (c.switching)
    {
        const auto [slot, item] = bagItems(hero, rules::kRoundShield).front();
        plan(world, c,
             {companionMoveRequest(kInventoryBox, static_cast<std::uint8_t>(slot), item, kTradeBox, kOfferSlot)});
        return;
    }
    std::vector<Bytes> moves;
    const std::vector<std::pair<int, ItemCode>> caps = bagItems(hero, rules::kLeatherCap);
    if (!caps.empty())
    {
        moves.push_back(companionMoveRequest(kInventoryBox, static_cast<std::uint8_t>(caps.front().first),
                                             caps.front().second, kTradeBox, kOfferSlot));
    }
    moves.push_back(tradeMoneyRequest(std::min(rules::kCompanionTradeMoney, hero.money)));
    moves.push_back(c1Frame(0x3C, std::array{kYes}));
    plan(world, c, std::move(moves));
}

// The other side accepted: in a switching trade the fine shield goes back and a worse copy takes its place,
// with the companion's accept; the other side must notice.
void onAccepted(GameWorld& world, Companion& c, const HeroState& hero)
{
    int side = 0;
    const Trade* trade = tradeOf(world, c.id, &side);
    if (c.switched || !c.switching || trade == nullptr)
    {
        return;
    }
    const ItemBox& box = trade->sides[static_cast<std::size_t>(side)].box;
    const auto offered = box.find(kOfferSlot);
    const std::vector<std::pair<int, ItemCode>> shields = bagItems(hero, rules::kRoundShield);
    if (offered == box.end() || shields.empty())
    {
        return;
    }
    c.switched = true;
    const auto& [slot, worse] = shields.back();
    plan(world, c,
         {companionMoveRequest(kTradeBox, kOfferSlot, offered->second, kInventoryBox, kAnyPlace),
          companionMoveRequest(kInventoryBox, static_cast<std::uint8_t>(slot), worse, kTradeBox, kOfferSlot),
          c1Frame(0x3C, std::array{kYes})});
}

std::uint16_t indexAt(const Bytes& frame, std::size_t at)
{
    return static_cast<std::uint16_t>((frame[at] & 0x7F) << 8 | frame[at + 1]);
}

std::string textAt(const Bytes& frame, std::size_t at, std::size_t width)
{
    std::string text;
    for (std::size_t i = at; i < at + width && i < frame.size() && frame[i] != 0; ++i)
    {
        text.push_back(static_cast<char>(frame[i]));
    }
    return text;
}

// One frame the world sent the companion.
void read(GameWorld& world, Companion& c, const HeroState& hero, const Bytes& frame)
{
    if (frame.size() < 4 || frame[0] != 0xC1)
    {
        return;
    }
    switch (frame[2])
    {
    case 0x36: // asked to trade
        plan(world, c, {c1Frame(0x37, std::array{kYes})});
        break;
    case 0x37: // the trade opened
        if (frame[3] == kTradeOpened)
        {
            offer(world, c, hero);
        }
        break;
    case 0x3C: // the other side's accept
        if (frame[3] == 1)
        {
            onAccepted(world, c, hero);
        }
        else if (frame[3] == kOfferChanged && !c.switching)
        {
            // The other side changed its offer: a fair companion looks again and accepts.
            plan(world, c, {c1Frame(0x3C, std::array{kYes})});
        }
        break;
    case 0x40: // a party invitation
        if (frame.size() >= 5)
        {
            plan(world, c, {yesWithIndex(0x41, indexAt(frame, 3))});
        }
        break;
    case 0x50: // someone asks to join its guild
        if (frame.size() >= 5)
        {
            plan(world, c, {yesWithIndex(0x51, indexAt(frame, 3))});
        }
        break;
    case 0x02: // a whisper
    {
        const std::string from = textAt(frame, 3, kNameWidth);
        plan(world, c, {whisperRequest(from, rules::companionWhisper(from))});
        break;
    }
    default:
        break;
    }
}

} // namespace

void addCompanion(GameWorld& world, Millis now)
{
    const std::string name = rules::kCompanionName;
    HeroState& hero = world.heroes[name];
    const rules::StartingHero start = rules::startingHero(rules::kCompanionClass);
    hero.name = name;
    hero.classByte = rules::kCompanionClass;
    hero.values = start.values;
    hero.values.level = rules::kCompanionLevel;
    hero.values.nextExperience = rules::nextExperience(rules::kCompanionLevel);
    hero.values.experience = rules::nextExperience(rules::kCompanionLevel - 1);
    hero.map = rules::kTownMap;
    hero.cell = {rules::kCompanionX, rules::kCompanionY};
    hero.direction = rules::kCompanionDirection;
    hero.money = rules::kCompanionMoney;
    hero.items.clear();
    for (const auto& [slot, item] : rules::companionItems())
    {
        hero.items[slot] = item;
    }
    hero.skills = start.skills;
    hero.optionBlock = start.optionBlock;
    world.npcs.guilds.push_back(
        Guild{rules::kCompanionGuildId, rules::kCompanionGuild, rules::companionGuildMark(), {name}, 0});
    world.npcs.companion = Companion{rules::kCompanionId, {}, 0, false, false};

    RoadCharacter character;
    character.name = name;
    character.classByte = rules::kCompanionClass;
    world.enter(rules::kCompanionId, character, now);
    world.takeOutbox(rules::kCompanionId);
}

void companionStep(GameWorld& world)
{
    if (!world.npcs.companion || world.player(world.npcs.companion->id) == nullptr)
    {
        return;
    }
    Companion& c = *world.npcs.companion;
    const HeroState& hero = *world.player(c.id)->hero;
    for (const Bytes& frame : world.takeOutbox(c.id))
    {
        read(world, c, hero, frame);
    }
    while (!c.plan.empty() && c.plan.front().at <= world.now())
    {
        const Bytes request = std::move(c.plan.front().request);
        c.plan.erase(c.plan.begin());
        world.receive(c.id, request, world.now());
    }
}

} // namespace zq::testserver
