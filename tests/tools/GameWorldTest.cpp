// The demo world's answers, read by the client's own dispatcher: requests built by the client's builders go
// in, every answer frame goes through the session's message chain, and the session events and hero values
// that come out are checked. The world's clock is the test's; nothing waits.
#include "tools/testserver/GameWorld.hpp"

#include "data/ClientInfo.hpp"
#include "data/GameData.hpp"
#include "data/Inventory.hpp"
#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"
#include "net/ActionRequests.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/QuestStage.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"
#include "scenes/world/SkillTooltip.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/support/TestFolders.hpp"
#include "tests/tools/WorldClient.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"
#include "tools/testkit/MapWriters.hpp"
#include "tools/testserver/DemoServers.hpp"
#include "tools/testserver/KeptHeroes.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldMaps.hpp"
#include "tools/testserver/WorldNpcs.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace zq
{
namespace
{

using namespace testserver;
using Kind = SessionEventKind;

constexpr std::uint16_t kHeroId = 0x0100;
constexpr std::uint16_t kWatcherId = 0x0101;
// The first spawns of the town: two weak monsters east of the town's edge.
constexpr std::uint16_t kNearMonster = rules::kFirstMonsterId;
// The third: the one that notices heroes.
constexpr std::uint16_t kSeeingMonster = rules::kFirstMonsterId + 2;
constexpr Cell kBesideNearMonster{138, 122};
constexpr Cell kTownEdge{135, 125};
// The middle of the gate to the second map.
constexpr Cell kGate{demodata::DemoMapLayout::valeGateX, demodata::DemoMapLayout::valeGateY};
constexpr int kBag = 12;

using Client = test::WorldClient;
using test::kindsOf;

const SessionEvent* find(const std::vector<SessionEvent>& events, Kind kind)
{
    return test::findEvent(events, kind);
}

RoadCharacter character(const std::string& name)
{
    return test::worldCharacter(name);
}

struct WorldFixture : ::testing::Test
{
    WorldFixture()
    {
        WorldSetup setup;
        setup.maps = loadWorldMaps({});
        setup.seed = 7;
        setup.log = [this](const std::string& line) { logged.push_back(line); };
        world = std::make_unique<GameWorld>(std::move(setup));
    }

    // The hero enters; its first answers are read and dropped unless asked for.
    std::vector<SessionEvent> enter()
    {
        world->enter(kHeroId, character("Hero"), now);
        return hero.read(*world, kHeroId);
    }

    // A second player stands beside the hero and sees what it does.
    void addWatcher()
    {
        world->enter(kWatcherId, character("Watcher"), now);
        HeroState& h = *world->hero("Watcher");
        h.cell = {heroState().cell.x + 1, heroState().cell.y + 1};
        world->refreshViews(h.map);
        hero.read(*world, kHeroId);
        watcher.read(*world, kWatcherId);
    }

    HeroState& heroState() { return *world->hero("Hero"); }

    void stand(Cell cell)
    {
        heroState().cell = cell;
        world->refreshViews(heroState().map);
    }

    void request(const OutgoingPacket& packet) { world->receive(kHeroId, packet.bytes, now); }

    void advance(Millis ms)
    {
        now += ms;
        world->tick(now);
    }

    std::unique_ptr<GameWorld> world;
    std::vector<std::string> logged;
    Millis now = 1'000'000;
    Client hero{kHeroId};
    Client watcher{kWatcherId};
};

TEST_F(WorldFixture, enteringSendsTheHeroWithItsValuesItemsSkillsAndWhatIsInView)
{
    const std::vector<SessionEvent> events = enter();
    const std::vector<Kind> kinds = kindsOf(events);
    ASSERT_GE(kinds.size(), 8u);
    // The rest reads these lists.
    ASSERT_EQ((std::vector<Kind>(kinds.begin(), kinds.begin() + 8)),
              (std::vector<Kind>{Kind::EnterWorld, Kind::Inventory, Kind::SkillList, Kind::SkillBar, Kind::Notice,
                                 Kind::Weather, Kind::MoveList, Kind::CharactersInView}));
    // The move command reaches every map: the teleport window has its list without a gatekeeper in the world.
    EXPECT_EQ(events[6].moveList.size(), rules::mapNames().size());
    EXPECT_EQ(find(events, Kind::EventNotice), nullptr) << "no herald, no events";
    const HeroInfo& info = events[0].heroInfo;
    EXPECT_EQ(info.x, rules::kTownX);
    EXPECT_EQ(info.y, rules::kTownY);
    EXPECT_EQ(info.map, rules::kTownMap);
    const HeroStats& stats = hero.session.heroStats();
    EXPECT_EQ(stats.level, 1);
    EXPECT_GT(stats.maxLife, 0);
    EXPECT_EQ(stats.life, stats.maxLife);
    EXPECT_EQ(stats.nextExperience, 100);
    EXPECT_EQ(stats.attackSpeed, 4) << "dexterity 20 / 5";
    // The character window's damage is the sword's blow at an unarmoured target, its magic what skills add to.
    const std::array<std::uint32_t, 17>& window = hero.session.heroValuesE1();
    const auto blow = static_cast<std::uint32_t>(rules::heroDamage(heroState().values, worn(heroState(), 0), 0));
    EXPECT_GT(blow, static_cast<std::uint32_t>(rules::heroDamage(heroState().values, std::nullopt, 0)));
    EXPECT_EQ(window[8], blow);
    EXPECT_EQ(window[9], blow);
    EXPECT_EQ(window[10], heroState().values.stats[0] / 5);
    EXPECT_EQ(stats.extraValue1, static_cast<int>(window[10]));
    EXPECT_EQ(window[6], 4u);

    // The sword in the right hand and the potions in the bag; a single-target, an area and a self skill.
    const std::vector<InventorySlot>& items = find(events, Kind::Inventory)->inventory;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].slot, 0);
    EXPECT_EQ(items[1].slot, kBag);
    std::vector<int> skills;
    for (const SkillEntry& s : find(events, Kind::SkillList)->skills)
    {
        skills.push_back(s.skill);
    }
    EXPECT_EQ(skills, (std::vector<int>{19, 41, 48}));
    EXPECT_EQ(find(events, Kind::SkillBar)->skillBar.bytes[1], 19) << "key 1 holds the first skill";
    // The chat's view: unframed, with the panel's see-through at 4 tenths, so that F4's framed panel is the
    // translucent one and not solid black (a see-through of 0).
    const std::uint8_t chatView = find(events, Kind::SkillBar)->skillBar.bytes[14];
    EXPECT_EQ(chatView >> 4, 0) << "the chat starts unframed";
    EXPECT_EQ(chatView & 0x0F, 4);
    // Q and W take potions of the types the options give them: the healing potion and the mana potion, each of
    // its own family (a mana potion among the healing types would be drunk by Q first).
    const std::vector<ItemDefinition> table = demodata::demoItems();
    Inventory bag{ItemDefinitions(table), nullptr};
    for (const InventorySlot& s : items)
    {
        ASSERT_TRUE(bag.put(s.slot, s.item));
    }
    const auto& bar = find(events, Kind::SkillBar)->skillBar.bytes;
    const QuickSlotTypes keys{bar[11] + 448, bar[12] + 448, bar[13] + 448};
    for (const auto& [key, type] : {std::pair{0, rules::kHealingPotion}, std::pair{1, rules::kManaPotion}})
    {
        const std::optional<int> slot = findPotionForQuickSlot(bag, key, keys, false);
        ASSERT_TRUE(slot.has_value()) << "key " << key;
        EXPECT_EQ(bag.item(*slot)->type, type) << "key " << key;
    }
    EXPECT_EQ(find(events, Kind::Notice)->noticeType, 0);

    // The town's monsters and the smith, each a monster record at its spawn cell.
    const std::vector<ViewportEntry>& view = find(events, Kind::CharactersInView)->viewport;
    const auto near =
        std::find_if(view.begin(), view.end(), [](const ViewportEntry& e) { return e.id == kNearMonster; });
    ASSERT_NE(near, view.end());
    EXPECT_EQ(near->kind, kViewportMonster);
    EXPECT_EQ(near->type, 4);
    EXPECT_EQ(near->x, 139);
    EXPECT_TRUE(std::any_of(view.begin(), view.end(), [](const ViewportEntry& e) { return e.type == 251; }));
}

// A request of the hero (after a set-up), and the event kinds the hero's and a watcher's clients read.
struct RequestCase
{
    const char* what;
    std::function<void(WorldFixture&)> setUp;
    std::function<OutgoingPacket(WorldFixture&)> build;
    std::vector<Kind> heroSees;
    std::vector<Kind> watcherSees;
};

OutgoingPacket walkTo(WorldFixture& f, Cell to)
{
    const Cell from = f.heroState().cell;
    std::vector<std::uint8_t> xs{static_cast<std::uint8_t>(from.x)};
    std::vector<std::uint8_t> ys{static_cast<std::uint8_t>(from.y)};
    Cell at = from;
    while (!(at == to))
    {
        at.x += (to.x > at.x) - (to.x < at.x);
        at.y += (to.y > at.y) - (to.y < at.y);
        xs.push_back(static_cast<std::uint8_t>(at.x));
        ys.push_back(static_cast<std::uint8_t>(at.y));
    }
    return buildWalk(xs, ys, to.x, to.y);
}

TEST_F(WorldFixture, requestsAreAnsweredToTheHeroAndToThoseWhoSeeIt)
{
    const auto nothing = [](WorldFixture&) {};
    const RequestCase cases[] = {
        {"a walk on open ground",
         nothing,
         [](WorldFixture& f) {
             return walkTo(f, {131, 127});
         },
         {},
         {Kind::CharacterWalk}},
        {"a walk into the yard's wall",
         [](WorldFixture& f) {
             f.stand({138, 142});
         },
         [](WorldFixture& f) {
             return walkTo(f, {141, 142});
         },
         {Kind::CharacterPosition},
         {}},
        {"a turn", nothing, [](WorldFixture&) { return buildAction(3, 102); }, {}, {Kind::CharacterAction}},
        {"a chat line",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "Hello there"); },
         {Kind::Chat},
         {Kind::Chat}},
        {"a whisper to a player in the world",
         nothing,
         [](WorldFixture&) { return buildWhisper("Watcher", "psst"); },
         {},
         {Kind::Whisper}},
        {"a whisper to nobody",
         nothing,
         [](WorldFixture&) { return buildWhisper("Nobody", "psst"); },
         {Kind::WhisperFailed},
         {}},
        {"an attack from the safe zone",
         nothing,
         [](WorldFixture&) { return buildAttackHit(kNearMonster, 3); },
         {},
         {}},
        {"an attack in reach: it strikes back",
         [](WorldFixture& f) { f.stand(kBesideNearMonster); },
         [](WorldFixture&) { return buildAttackHit(kNearMonster, 3); },
         {Kind::Hit, Kind::CharacterAction, Kind::Hit},
         {Kind::CharacterAction, Kind::Hit, Kind::CharacterAction, Kind::Hit}},
        {"the self skill",
         nothing,
         [](WorldFixture&) { return buildCastSkill(48, kHeroId); },
         {Kind::SkillCast},
         {Kind::SkillCast}},
        {"the single-target skill in reach",
         [](WorldFixture& f) { f.stand(kBesideNearMonster); },
         [](WorldFixture&) { return buildCastSkill(19, kNearMonster); },
         {Kind::SkillCast, Kind::Hit, Kind::CharacterAction, Kind::Hit},
         {Kind::SkillCast, Kind::Hit, Kind::CharacterAction, Kind::Hit}},
        {"a skill the hero does not know", nothing, [](WorldFixture&) { return buildCastSkill(1, kHeroId); }, {}, {}},
        {"the area skill's cast",
         nothing,
         [](WorldFixture&) { return buildCastSkillAt(41, 130, 125, 64, 0, 0, 0xFFFF); },
         {Kind::AreaSkillCast},
         {Kind::AreaSkillCast}},
        {"a healing potion",
         [](WorldFixture& f) { f.heroState().values.life = 10; },
         [](WorldFixture&) { return buildUseItem(kBag, 0); },
         {Kind::ItemDurability},
         {}},
        {"an item without a use", nothing, [](WorldFixture&) { return buildUseItem(0, 0); }, {Kind::ItemUseDone}, {}},
        {"the sword into the bag",
         nothing,
         [](WorldFixture& f)
         {
             const ItemCode sword = f.heroState().items.at(0);
             return buildMoveItem(0, 0, std::span<const std::uint8_t, 4>(sword), 0, 20);
         },
         {Kind::ItemMoved},
         {Kind::EquipmentChange}},
        {"a potion onto the body",
         nothing,
         [](WorldFixture& f)
         {
             const ItemCode potion = f.heroState().items.at(kBag);
             return buildMoveItem(0, kBag, std::span<const std::uint8_t, 4>(potion), 0, 2);
         },
         {Kind::ItemMoved},
         {}},
        {"the sword dropped beside the hero",
         nothing,
         [](WorldFixture&) { return buildDropItem(131, 125, 0); },
         {Kind::ItemDropped, Kind::GroundItemsAppear},
         {Kind::EquipmentChange, Kind::GroundItemsAppear}},
        {"the gate in town",
         [](WorldFixture& f) { f.stand(kGate); },
         [](WorldFixture&) { return buildTeleport(1, 0, 0); },
         {Kind::Teleport, Kind::CharactersInView, Kind::Weather},
         {Kind::CharactersOutOfView}},
        {"the gate, asked on the way of a walk through it that ends beyond it",
         [](WorldFixture& f)
         {
             // Across the pane's south end, past the bank behind it.
             f.stand({kGate.x + 2, kGate.y + 1});
             f.request(walkTo(f, {kGate.x - 1, kGate.y - 2}));
         },
         [](WorldFixture&) { return buildTeleport(1, 0, 0); },
         {Kind::Teleport, Kind::CharactersInView, Kind::Weather},
         {Kind::CharactersOutOfView}},
        {"the gate, asked away from it: a change of place onto the hero's own cell",
         nothing,
         [](WorldFixture&) { return buildTeleport(1, 0, 0); },
         {Kind::Teleport, Kind::CharactersInView, Kind::CharactersInView},
         {}},
        {"the move command",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/move vale"); },
         {Kind::Teleport, Kind::CharactersInView, Kind::Weather},
         {Kind::CharactersOutOfView}},
        {"the move command with blanks around the map",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/move  vale "); },
         {Kind::Teleport, Kind::CharactersInView, Kind::Weather},
         {Kind::CharactersOutOfView}},
        {"the move command alone",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/move"); },
         {Kind::Notice},
         {}},
        {"the move command and a blank",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/move "); },
         {Kind::Notice},
         {}},
        {"the move command to no map",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/move Nowhere"); },
         {Kind::Notice},
         {}},
        {"a line that only starts like the move command",
         nothing,
         [](WorldFixture&) { return buildChat("Hero", "/movevale"); },
         {Kind::Chat},
         {Kind::Chat}},
        {"a request the world does not answer", nothing, [](WorldFixture&) { return buildAnswer61(0); }, {}, {}},
    };
    for (const RequestCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        world = std::make_unique<GameWorld>(WorldSetup{loadWorldMaps({}), 7, {}, {}, {}});
        enter();
        addWatcher();
        c.setUp(*this);
        hero.read(*world, kHeroId);
        watcher.read(*world, kWatcherId);
        request(c.build(*this));
        EXPECT_EQ(kindsOf(hero.read(*world, kHeroId)), c.heroSees);
        EXPECT_EQ(kindsOf(watcher.read(*world, kWatcherId)), c.watcherSees);
        EXPECT_FALSE(world->player(kHeroId)->closed);
    }
}

TEST_F(WorldFixture, answersCarryTheValuesTheRulesGive)
{
    enter();
    addWatcher();
    // A walk: the watcher sees the hero go to the path's last cell.
    request(walkTo(*this, {132, 127}));
    hero.read(*world, kHeroId);
    const std::vector<SessionEvent> walked = watcher.read(*world, kWatcherId);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].walk.id, kHeroId);
    EXPECT_EQ(walked[0].walk.x, 132);
    EXPECT_EQ(walked[0].walk.y, 127);

    // A chat line goes out under the hero's name, whatever the name field says.
    request(buildChat("Someone", "Hello there"));
    EXPECT_EQ(kindsOf(hero.read(*world, kHeroId)), (std::vector<Kind>{Kind::Chat}));
    const std::vector<SessionEvent> said = watcher.read(*world, kWatcherId);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].chatName, "Hero");
    EXPECT_EQ(said[0].chatText, "Hello there");

    // The move command without a map names the maps it takes; with one it does not know, that name.
    for (const auto& [line, notice] :
         {std::pair<const char*, const char*>{"/move", "Type /move and a map: Town, Vale."},
          {"/move   ", "Type /move and a map: Town, Vale."},
          {"/move Nowhere ", "No map is called Nowhere."}})
    {
        request(buildChat("Hero", line));
        const std::vector<SessionEvent> told = hero.read(*world, kHeroId);
        ASSERT_EQ(kindsOf(told), (std::vector<Kind>{Kind::Notice})) << line;
        EXPECT_EQ(told[0].noticeType, 1) << line;
        EXPECT_EQ(told[0].noticeText, notice) << line;
        EXPECT_TRUE(watcher.read(*world, kWatcherId).empty()) << line;
    }

    // A potion: life back by the potion's worth, one fewer in the stack.
    heroState().values.life = 10;
    request(buildUseItem(kBag, 0));
    std::vector<SessionEvent> used = hero.read(*world, kHeroId);
    EXPECT_EQ(hero.session.heroStats().life, 10 + static_cast<int>(rules::kHealingPotionLife));
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].durability.slot, kBag);
    EXPECT_EQ(used[0].durability.durability, 2);

    // A stat point: the client's stats follow.
    heroState().values.freePoints = 1;
    const int vitality = hero.session.heroStats().vitality;
    request(OutgoingPacket{{0xC1, 5, 0xF3, 0x06, 2}, false});
    hero.read(*world, kHeroId);
    EXPECT_EQ(hero.session.heroStats().vitality, vitality + 1);
    EXPECT_EQ(hero.session.heroStats().freePoints, 0);
    request(OutgoingPacket{{0xC1, 5, 0xF3, 0x06, 2}, false});
    hero.read(*world, kHeroId);
    EXPECT_EQ(hero.session.heroStats().vitality, vitality + 1) << "no point left";

    // A gate asked away from it is refused with a change of place onto the hero's own cell: the client holds
    // its hero still until a change of place answers its gate.
    const Cell before = heroState().cell;
    request(buildTeleport(1, 0, 0));
    const std::vector<SessionEvent> refused = hero.read(*world, kHeroId);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].teleport.mapChange, 1);
    EXPECT_EQ(refused[0].teleport.map, 0);
    EXPECT_EQ(refused[0].teleport.x, before.x);
    EXPECT_EQ(refused[0].teleport.y, before.y);

    // The gate leads to the second map's arrival cell.
    stand(kGate);
    hero.read(*world, kHeroId);
    request(buildTeleport(1, 0, 0));
    const std::vector<SessionEvent> warped = hero.read(*world, kHeroId);
    ASSERT_FALSE(warped.empty());
    EXPECT_EQ(warped[0].teleport.mapChange, 1);
    EXPECT_EQ(warped[0].teleport.map, 3);
    EXPECT_EQ(warped[0].teleport.x, 60);
    EXPECT_EQ(find(warped, Kind::Weather)->code, 18);
}

// The character window shows the values a point changes as soon as it is spent, not after the next entry into
// the world: the server sends them again with the point's answer, and the damage it shows is what a blow deals.
TEST_F(WorldFixture, aSpentPointChangesTheCharacterWindowsValuesAtOnce)
{
    enter();
    heroState().values.freePoints = 10;
    // The fields of the character window's values (C1 F3 E1 from byte 4).
    enum Field : std::size_t
    {
        MaxLife = 1,
        MaxMana = 3,
        AttackSpeed = 6,
        DamageMin = 8,
        DamageMax = 9,
        Magic = 10,
    };
    struct Case
    {
        const char* what;
        std::uint8_t stat;
        int points;
        std::vector<std::pair<Field, std::uint32_t>> shown;
    };
    // A new hero of class 1: strength 28, dexterity 20, vitality 25, energy 10, a +0 sword.
    const Case cases[] = {
        {"strength 28 to 30", 0, 2, {{DamageMin, 12}, {DamageMax, 12}, {Magic, 6}}},
        {"dexterity 20 to 25", 1, 5, {{AttackSpeed, 5}}},
        {"vitality 25 to 26", 2, 1, {{MaxLife, 82}}},
        {"energy 10 to 11", 3, 1, {{MaxMana, 42}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int point = 0; point < c.points; ++point)
        {
            request(addStatPointRequest(c.stat));
        }
        hero.read(*world, kHeroId);
        for (const auto& [field, value] : c.shown)
        {
            EXPECT_EQ(hero.session.heroValuesE1()[field], value) << "field " << field;
        }
    }
    stand(kBesideNearMonster);
    hero.read(*world, kHeroId);
    request(buildAttackHit(kNearMonster, 3));
    const std::vector<SessionEvent> struck = hero.read(*world, kHeroId);
    ASSERT_FALSE(struck.empty());
    EXPECT_EQ(struck[0].hit.damage, hero.session.heroValuesE1()[DamageMin]);
}

// A skill deals what its tooltip quotes: the client's tooltip, from the character window's values the server sent,
// and the server's blows against no defence span the same figures, each end included; a cast at a monster deals
// within them, less its defence, and not one flat figure.
TEST_F(WorldFixture, aSkillDealsWithinTheRangeItsTooltipQuotes)
{
    world->enter(kHeroId, test::worldCharacter("Hero", 0x00), now);
    hero.read(*world, kHeroId);
    GameData data;
    data.texts = demodata::demoTexts();
    data.skills = demodata::demoSkills();
    const auto quoted = [&](int skill)
    {
        for (const SkillTooltipLine& line : skillTooltipLines(data, skill, 0, &hero.session.heroStats()))
        {
            int least = 0;
            int most = 0;
            if (std::sscanf(line.text.c_str(), "Magic damage: %d ~ %d", &least, &most) == 2)
            {
                return std::pair{least, most};
            }
        }
        ADD_FAILURE() << "no damage row for skill " << skill;
        return std::pair{0, 0};
    };
    for (const std::uint8_t skill : {std::uint8_t{1}, std::uint8_t{2}})
    {
        SCOPED_TRACE(int{skill});
        const auto [least, most] = quoted(skill);
        std::set<int> dealt;
        for (std::uint32_t roll = 0; roll < 200; ++roll)
        {
            dealt.insert(rules::skillDamage(*rules::skillRule(skill), heroState().values, 0, roll));
        }
        ASSERT_FALSE(dealt.empty());
        EXPECT_EQ(*dealt.begin(), least);
        EXPECT_EQ(*dealt.rbegin(), most);
        EXPECT_EQ(dealt.size(), static_cast<std::size_t>(most - least + 1)) << "every figure between";
    }

    const auto [least, most] = quoted(1);
    stand(kBesideNearMonster);
    hero.read(*world, kHeroId);
    Monster& target = *world->monster(kNearMonster);
    std::set<std::uint32_t> struck;
    for (int cast = 0; cast < 20; ++cast)
    {
        target.life = 1000;
        heroState().values.mana = 1000;
        request(buildCastSkill(1, kNearMonster));
        for (const SessionEvent& e : hero.read(*world, kHeroId))
        {
            if (e.kind == Kind::Hit && e.hit.targetId == kNearMonster)
            {
                struck.insert(e.hit.damage);
            }
        }
    }
    ASSERT_GT(struck.size(), 1u) << "one flat figure";
    EXPECT_GE(*struck.begin(), static_cast<std::uint32_t>(std::max(1, least - target.kind->defence)));
    EXPECT_LE(*struck.rbegin(), static_cast<std::uint32_t>(most - target.kind->defence));
}

TEST_F(WorldFixture, killsGiveExperienceDropsAndLevelsAndTheDeadComeBack)
{
    enter();
    stand(kBesideNearMonster);
    hero.read(*world, kHeroId);
    // 2 + 28 / 5 + a +0 sword's 4 is 11 a blow: the fourth kills the 40 of a weak monster.
    std::vector<SessionEvent> events;
    for (int blow = 0; blow < 4; ++blow)
    {
        request(buildAttackHit(kNearMonster, 3));
        for (SessionEvent& e : hero.read(*world, kHeroId))
        {
            events.push_back(std::move(e));
        }
    }
    // It strikes back at the first blow and the third, paced by the hero's blows.
    EXPECT_EQ(kindsOf(events),
              (std::vector<Kind>{Kind::Hit, Kind::CharacterAction, Kind::Hit, Kind::Hit, Kind::Hit,
                                 Kind::CharacterAction, Kind::Hit, Kind::ExperienceGained, Kind::GroundItemsAppear}));
    EXPECT_EQ(events[0].hit.targetId, kNearMonster);
    EXPECT_EQ(events[0].hit.damage, 11u);
    EXPECT_EQ(events[2].hit.targetId, kHeroId);
    EXPECT_EQ(events[4].hit.remainingLife, 7u);
    const ExperienceRecord& reward = events[7].experience;
    EXPECT_EQ(reward.id, kNearMonster);
    EXPECT_EQ(reward.amount, 55u);
    EXPECT_EQ(reward.value2, 11u) << "the killing blow";
    EXPECT_EQ(hero.session.heroStats().experience, 55);
    // The first kill drops the shield +3 with luck and an option, just dropped, where the monster fell.
    ASSERT_EQ(events[8].groundItems.size(), 1u);
    const GroundItemEntry& drop = events[8].groundItems[0];
    EXPECT_EQ(drop.dropped, 1);
    EXPECT_EQ(drop.x, 139);
    EXPECT_EQ(drop.item[0], 192);
    EXPECT_EQ((drop.item[1] >> 3) & 15, 3);
    EXPECT_EQ(drop.item[1] & 0x05, 0x05);
    // As the client decodes it with the demo's tables: whole, a defence of its own, and the lines its luck and its
    // option bring (luck, and extra block for the option level 1).
    const std::vector<ItemDefinition> table = demodata::demoItems();
    const ClientInfo info = demodata::demoClientInfo();
    const ItemStats shieldStats =
        decodeItem({drop.item[0], drop.item[1], drop.item[2], drop.item[3]}, table[192], &info);
    EXPECT_EQ(shieldStats.durability, shieldStats.maxDurability(table[192]));
    EXPECT_GT(shieldStats.stats[3], 0);
    EXPECT_EQ(shieldStats.options, (std::vector<ItemOption>{{64, 5}, {63, 5}}));

    // Picking it up puts it in the bag's first free place; it leaves the ground.
    request(buildPickUpItem(drop.id));
    const std::vector<SessionEvent> picked = hero.read(*world, kHeroId);
    ASSERT_EQ(kindsOf(picked), (std::vector<Kind>{Kind::ItemPickedUp, Kind::GroundItemsVanish}));
    EXPECT_EQ(picked[0].pickUp.position, kBag + 2) << "the two potions take the first two cells";
    // Worn in the left hand.
    const ItemCode shield = heroState().items.at(kBag + 2);
    request(buildMoveItem(0, kBag + 2, std::span<const std::uint8_t, 4>(shield), 0, 1));
    EXPECT_EQ(hero.read(*world, kHeroId)[0].itemMoved.slot, 1);
    // Its defence shows in the character window and takes a weak monster's blow (6) down to the least, 1.
    EXPECT_EQ(hero.session.heroValuesE1()[15], static_cast<std::uint32_t>(shieldStats.stats[3]));
    const std::uint32_t lifeBefore = heroState().values.life;
    strikeHero(*world, *world->monster(kNearMonster), *world->player(kHeroId));
    EXPECT_EQ(heroState().values.life, lifeBefore - 1);
    hero.read(*world, kHeroId);

    // The corpse leaves view, and the monster comes back at its spawn, just appeared (other monsters may
    // roam meanwhile).
    advance(rules::kCorpseMs);
    const std::vector<SessionEvent> later = hero.read(*world, kHeroId);
    const SessionEvent* gone = find(later, Kind::CharactersOutOfView);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->removedIds, (std::vector<std::uint16_t>{kNearMonster}));
    advance(rules::monsterKind(4)->respawnMs);
    const std::vector<SessionEvent> back = hero.read(*world, kHeroId);
    const SessionEvent* appeared = find(back, Kind::CharactersInView);
    ASSERT_NE(appeared, nullptr);
    EXPECT_EQ(appeared->viewport[0].id, kNearMonster);
    EXPECT_EQ(appeared->viewport[0].created, 1);
    EXPECT_EQ(appeared->viewport[0].x, 139);

    // A second kill reaches level 2: the level-up notice, the level and full life.
    heroState().values.life = 5;
    world->monster(kNearMonster)->life = 1;
    request(buildAttackHit(kNearMonster, 3));
    const std::vector<SessionEvent> levelled = hero.read(*world, kHeroId);
    const SessionEvent* notice = find(levelled, Kind::ServerNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->serverNotice.kind, ServerNoticeKind::LevelUp);
    const HeroStats& stats = hero.session.heroStats();
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(stats.experience, 110);
    EXPECT_EQ(stats.nextExperience, 400);
    EXPECT_EQ(stats.freePoints, static_cast<int>(rules::kPointsPerLevel));
    EXPECT_EQ(stats.life, stats.maxLife);
}

// The character list shows the level a hero reached in the world.
// A Sun Stone dropped on an item in the bag (the client keeps it in the hand and names both slots) refines the item
// one level, as the stone's tooltip says, in the client's own item messages: the item placed again at its new level,
// which empties the hand, and the stone's slot cleared with the use done. A whole item stays whole; a worn one keeps
// its wear. Where the stone may not go, it is placed back in its own slot, the use is done, and a notice says why.
TEST_F(WorldFixture, theSunStoneRefinesAnItemInTheBagOrGoesBackWithItsReason)
{
    constexpr int kStone = kBag + 30;
    constexpr int kTarget = kBag + 20;
    const ItemCode stone = rules::itemCode(rules::kSunStone, 0, 0, 0);
    const auto whole = [](int type, int level)
    {
        ItemCode item = rules::itemCode(type, level, 0, 0);
        item[2] = rules::fullDurability(item);
        return item;
    };
    const ItemDefinition& shieldKind = *rules::itemDefinition(6 * 32);
    struct Case
    {
        const char* what;
        std::optional<ItemCode> target;
        int slot;
        bool dead;
        int level;        // the level it is refined to; 0: refused
        int durability;   // after; -1: whole at the new level
        const char* says; // the refusal's reason
    };
    const Case cases[] = {
        {"the drop's shield +3", rules::dropOf(0).item, kTarget, false, 4, -1, nullptr},
        {"a worn shield +5", rules::itemCode(6 * 32, 5, 0, 10), kTarget, false, 6, 10, nullptr},
        {"a shield +6", whole(6 * 32, 6), kTarget, false, 0, 0, "below +6"},
        {"a potion", rules::itemCode(rules::kHealingPotion, 0, 0, 3), kTarget, false, 0, 0, "below +6"},
        {"an empty place", std::nullopt, kTarget, false, 0, 0, "on an item in the bag"},
        {"the stone's own place", std::nullopt, kStone, false, 0, 0, "on an item in the bag"},
        {"the right hand's sword", std::nullopt, 0, false, 0, 0, "on an item in the bag"},
        {"a shield, by a fallen hero", whole(6 * 32, 3), kTarget, true, 0, 0, "fallen"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world = std::make_unique<GameWorld>(WorldSetup{loadWorldMaps({}), 7, {}, {}, {}});
        enter();
        HeroState& h = heroState();
        h.items[kStone] = stone;
        if (c.target)
        {
            h.items[kTarget] = *c.target;
        }
        h.dead = c.dead;
        const std::map<int, ItemCode> before = h.items;
        request(buildUseItem(kStone, static_cast<std::uint8_t>(c.slot)));
        const std::vector<SessionEvent> events = hero.read(*world, kHeroId);
        if (c.level == 0)
        {
            ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::ItemPlaced, Kind::ItemUseDone, Kind::Notice}));
            EXPECT_EQ(events[0].placed.slot, kStone);
            EXPECT_EQ(events[0].placed.item, stone);
            EXPECT_NE(events[2].noticeText.find(c.says), std::string::npos) << events[2].noticeText;
            EXPECT_EQ(h.items, before);
            continue;
        }
        ASSERT_EQ(kindsOf(events), (std::vector<Kind>{Kind::ItemPlaced, Kind::ItemDeleted}));
        EXPECT_EQ(events[0].placed.slot, kTarget);
        const ItemStats shown = decodeItem(events[0].placed.item, shieldKind, nullptr);
        EXPECT_EQ(shown.level, c.level);
        EXPECT_EQ(shown.durability, c.durability < 0 ? shown.maxDurability(shieldKind) : c.durability);
        EXPECT_EQ(events[1].deleted.slot, kStone);
        EXPECT_EQ(events[1].deleted.flag, 1) << "the client's use is done";
        EXPECT_EQ(h.items.count(kStone), 0u);
        EXPECT_EQ(h.items.at(kTarget), events[0].placed.item);
    }
}

// The character list shows each hero as the world does: at the level it reached and in what it wears. One the world
// has not seen shows the kit it will enter with, not the bare look a new character is listed with.
TEST_F(WorldFixture, theCharacterTakesTheLevelAndTheLookItsHeroReaches)
{
    std::vector<RoadCharacter> list{character("Hero"), character("Unseen")};
    const auto bare = list[0].appearance;
    list[1].level = 9;
    EXPECT_TRUE(storeHeroStates(list, *world));
    for (const RoadCharacter& c : list)
    {
        EXPECT_NE(c.appearance, bare) << c.name;
        EXPECT_NE(c.appearance[0], 0xFF) << c.name << ": the sword in the right hand";
    }
    EXPECT_FALSE(storeHeroStates(list, *world)) << "nothing changed since";
    enter();
    EXPECT_FALSE(storeHeroStates(list, *world)) << "the hero entered in the kit it was shown in";
    EXPECT_EQ(list[0].appearance, heroState().appearance);

    giveExperience(*world, *world->player(kHeroId), rules::nextExperience(5), 0, 0);
    hero.read(*world, kHeroId);
    ASSERT_EQ(heroState().values.level, 6);
    EXPECT_TRUE(storeHeroStates(list, *world));
    EXPECT_EQ(list[0].level, 6);
    EXPECT_EQ(list[1].level, 9) << "a character the world has not seen keeps its level";

    // The sword taken off: the list shows the right hand empty.
    heroState().items.erase(0);
    EXPECT_TRUE(storeHeroStates(list, *world));
    EXPECT_EQ(list[0].appearance[0], 0xFF);
    EXPECT_EQ(list[0].appearance, rules::appearanceOf(equipmentOf(heroState())));
    EXPECT_FALSE(storeHeroStates(list, *world)) << "nothing changed since";
}

// After a restart of the servers, a hero whose stored level is 6 enters at level 6, with what the levels brought,
// and the stored level stays.
TEST_F(WorldFixture, aHeroEntersAtTheLevelTheServersStored)
{
    RoadCharacter stored = character("Hero");
    stored.level = 6;
    world->enter(kHeroId, stored, now);
    hero.read(*world, kHeroId);
    const auto& v = heroState().values;
    const auto start = rules::startingHero(stored.classByte).values;
    EXPECT_EQ(v.level, 6u);
    EXPECT_EQ(v.freePoints, start.freePoints + 5 * rules::kPointsPerLevel);
    EXPECT_EQ(v.maxLife, start.maxLife + 5 * rules::kLifePerLevel);
    EXPECT_EQ(v.life, v.maxLife);
    EXPECT_EQ(v.experience, rules::nextExperience(5));
    EXPECT_EQ(v.nextExperience, rules::nextExperience(6));
    std::vector<RoadCharacter> list{stored};
    storeHeroStates(list, *world);
    EXPECT_EQ(list[0].level, 6);
}

TEST_F(WorldFixture, whatAHeroHasOutlivesARestartOfTheServers)
{
    enter();
    // A hero that came some way: level 7 and part of the next, a point spent, its bag and hands changed, money, its
    // options, out in the vale, a vault with an item, money and a lock, the talk quest done and paid, and the kill
    // quest under way with its kill counted.
    HeroState& h = heroState();
    while (h.values.level < 7)
    {
        gainLevel(h.values);
    }
    h.values.experience = rules::nextExperience(6) + 123;
    h.values.freePoints -= 1;
    h.values.stats[2] += 1;
    h.values.life = 1;
    h.money = 4321;
    const ItemCode shield = rules::itemCode(6 * 32, 3, 0x05, 20);
    const ItemCode cap = rules::itemCode(7 * 32, 4, 0, 17);
    h.items.erase(kBag);
    h.items[1] = shield;
    h.items[kBag + 10] = cap;
    h.optionBlock[14] = 0x17;
    h.map = 3;
    h.cell = {61, 58};
    h.direction = 5;
    Vault& vault = dealingsOf(*world, h).vault;
    vault.items = {{5, cap}};
    vault.money = 777;
    vault.pin = 2468;
    vault.lockNumber = "1357913";
    HeroDealings& dealings = dealingsOf(*world, h);
    dealings.questStates[0] = 0xE7; // quests 0 and 3 not begun, 1 under way, 2 done
    dealings.kills = {{1, 1}};
    // A ticket held for an event that has not opened yet, which gives it back as it opens.
    dealings.eventTicket = rules::itemCode(rules::kEventTicket, 1, 0, 1);
    dealings.eventRound = 987654;

    // The servers write the file as they go; new servers read it and enter the hero as it was.
    RoadCharacter stored = character("Hero");
    stored.level = 7;
    const std::filesystem::path folder = zq::test::outputFolder() / "kept-heroes";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / kDemoHeroesFile;
    replaceFile(file, heroesText(keptHeroes(*world, {stored})));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    WorldSetup setup;
    setup.maps = loadWorldMaps({});
    GameWorld restarted(std::move(setup));
    restoreHeroes(restarted, {stored}, readHeroes(file));
    Client again{kHeroId};
    restarted.enter(kHeroId, stored, now);
    const std::vector<SessionEvent> events = again.read(restarted, kHeroId);

    const HeroInfo& info = find(events, Kind::EnterWorld)->heroInfo;
    EXPECT_EQ(info.map, 3);
    EXPECT_EQ(info.x, 61);
    EXPECT_EQ(info.y, 58);
    EXPECT_EQ(info.direction, 5);
    EXPECT_EQ(info.experience, h.values.experience);
    EXPECT_EQ(info.freePoints, h.values.freePoints);
    EXPECT_EQ(info.vitality, h.values.stats[2]);
    EXPECT_EQ(info.money, 4321u);
    EXPECT_EQ(info.life, info.maxLife) << "life comes back full";
    EXPECT_EQ(again.session.heroStats().level, 7);
    std::map<int, ItemCode> items;
    for (const InventorySlot& slot : find(events, Kind::Inventory)->inventory)
    {
        items[slot.slot] = slot.item;
    }
    EXPECT_EQ(items, h.items);
    EXPECT_EQ(find(events, Kind::SkillBar)->skillBar.bytes[14], 0x17);
    const Vault& kept = dealingsOf(restarted, *restarted.hero("Hero")).vault;
    EXPECT_EQ(kept.items, vault.items);
    EXPECT_EQ(kept.money, 777u);
    EXPECT_EQ(kept.pin, std::optional<std::uint16_t>(2468));
    EXPECT_EQ(kept.lockNumber, "1357913");
    const HeroDealings& keptDealings = dealingsOf(restarted, *restarted.hero("Hero"));
    EXPECT_EQ(keptDealings.questStates, dealings.questStates) << "a quest done shows as new after the restart";
    EXPECT_EQ(keptDealings.kills, dealings.kills);
    EXPECT_EQ(keptDealings.eventTicket, dealings.eventTicket) << "a ticket lost by a restart";
    EXPECT_EQ(keptDealings.eventRound, dealings.eventRound);

    // A hero kept dead comes back where it lives again; one of no character of the account is left out.
    h.dead = true;
    RoadCharacter other = character("Other");
    restarted.enter(kWatcherId, other, now);
    const std::vector<KeptHero> dead = keptHeroes(*world, {stored, other});
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].map, rules::kTownMap);
    EXPECT_EQ(dead[0].cell, (Cell{rules::kTownX, rules::kTownY}));
    const std::vector<KeptHero> both = keptHeroes(restarted, {stored, other});
    ASSERT_EQ(both.size(), 2u);
    GameWorld alone(WorldSetup{loadWorldMaps({}), 1, {}, {}, {}});
    restoreHeroes(alone, {other}, both);
    EXPECT_EQ(alone.hero("Hero"), nullptr);
    EXPECT_NE(alone.hero("Other"), nullptr);
}

TEST(KeptHeroesTest, aMalformedHeroesFileIsRefusedWithItsLine)
{
    const std::filesystem::path folder = zq::test::outputFolder() / "kept-heroes-bad";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / kDemoHeroesFile;
    std::filesystem::remove(file);
    EXPECT_TRUE(readHeroes(file).empty()) << "no file: no heroes";
    const std::string good = "hero Fine\n"
                             "values 2 5 100 400 28 20 25 10 54 44 32\n"
                             "place 0 130 125 1\n"
                             "money 500\n"
                             "options 000102030405060708090A0B0C0D0E\n"
                             "item 0 00001400\n"
                             "vault 1000 - -\n"
                             "end\n";
    std::ofstream(file, std::ios::trunc) << good;
    // A block without quests, as the servers wrote before they kept them, has every quest not begun.
    const std::vector<KeptHero> read = readHeroes(file);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].questStates, HeroDealings().questStates);
    EXPECT_TRUE(read[0].kills.empty());
    const auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string unended = good.substr(0, good.size() - 4);
    // Each names its line and the cheapest mend, a bad line's form among it: a line the hero needs is mended to its
    // form, never deleted (the hero would lack it); one it may lack is mended or deleted; a line of no form, and a
    // second of a kind the hero has once, deleted. A block's missing lines are added in their forms (or that hero
    // alone given up).
    // The start of a mend to a form (`form` holds its closing quote and what may follow it).
    const auto mendTo = [](int line, const std::string& form)
    { return "mend line " + std::to_string(line) + " to the form \"" + form; };
    const auto optional = [](const std::string& rest) { return rest + ", or delete it, to keep the rest"; };
    const std::string values =
        "values LEVEL POINTS EXPERIENCE NEXT STRENGTH DEXTERITY VITALITY ENERGY LIFE MANA AG\" (eleven whole numbers";
    const std::string vault = "vault MONEY PIN NUMBER\" (PIN and NUMBER both - for a vault without a lock";
    const std::string noForm = "delete line 8 to keep the rest of the heroes as they are (a hero's lines begin with";
    struct Case
    {
        const char* what;
        std::string text;
        int line;
        std::string says;
        bool mendOnly = false; // the line is one the hero needs: deleting it is never offered
    };
    const Case cases[] = {
        {"a line outside a hero", "money 5\n" + good, 1, "delete line 1 to keep the rest of the heroes as they are"},
        {"a name too long", replaced("hero Fine", "hero Abcdefghijk"), 1,
         mendTo(1, "hero NAME\"") + " (a name of 1 to 10 characters) to keep every hero", true},
        {"level 0", replaced("values 2", "values 0"), 2, mendTo(2, values), true},
        {"a value short", replaced(" 32\n", "\n"), 2, mendTo(2, values), true},
        {"a cell off the map", replaced("130 125", "130 256"), 3, mendTo(3, "place MAP X Y DIRECTION\""), true},
        {"a direction beyond 7", replaced("125 1", "125 8"), 3, mendTo(3, "place MAP X Y DIRECTION\""), true},
        {"money that is no number", replaced("money 500", "money 5OO"), 4,
         mendTo(4, "money NUMBER\" to keep every hero as it is"), true},
        {"options of 14 bytes", replaced("0D0E", "0D"), 5,
         mendTo(5, "options BYTES\"") + " (15 bytes as 30 hexadecimal digits) to keep every hero", true},
        {"a slot beyond the bag", replaced("item 0 ", "item 76 "), 6,
         optional(mendTo(6, "item SLOT BYTES\"") + " (a slot 0 to 75 that no other item line names, 4 bytes as 8 "
                                                   "hexadecimal digits)")},
        {"an item of three bytes", replaced("00001400", "000014"), 6, mendTo(6, "item SLOT BYTES\"")},
        {"a PIN without its number", replaced("vault 1000 - -", "vault 1000 2468 -"), 7, mendTo(7, vault), true},
        {"a number of six digits", replaced("vault 1000 - -", "vault 1000 2468 135791"), 7, mendTo(7, vault), true},
        {"the money line twice", replaced("money 500\n", "money 500\nmoney 5\n"), 5,
         "delete it or line 4, the hero's first \"money\" line, to keep every hero as it is"},
        {"an unknown line", replaced("end", "level 5\nend"), 8, noForm},
        {"quests of 49 bytes", replaced("end", "quests " + std::string(98, 'F') + "\nend"), 8,
         optional(mendTo(8, "quests BYTES\"") + " (50 bytes as 100 hexadecimal digits)")},
        {"the quests twice",
         replaced("end", "quests " + std::string(100, 'F') + "\nquests " + std::string(100, 'F') + "\nend"), 9,
         "delete it or line 8, the hero's first \"quests\" line"},
        {"kills of a quest beyond the states", replaced("end", "kills 200 1\nend"), 8,
         optional(mendTo(8, "kills QUEST COUNT\"") + " (a quest 0 to 199 that no other kill line names)")},
        {"two kill counts of one quest", replaced("end", "kills 1 1\nkills 1 0\nend"), 9,
         optional(mendTo(9, "kills QUEST COUNT\"") + " (a quest 0 to 199 that no other kill line names)")},
        {"a ticket without its round", replaced("end", "ticket 01C00000\nend"), 8,
         optional(mendTo(8, "ticket ROUND BYTES\"") + " (the event's round a whole number, 4 bytes as 8 hexadecimal "
                                                      "digits)")},
        {"two tickets", replaced("end", "ticket 5 01C00000\nticket 5 01C00000\nend"), 9,
         "delete it or line 8, the hero's first \"ticket\" line"},
        {"an end with more", replaced("end", "end now"), 8, mendTo(8, "end\" to keep every hero as it is"), true},
        {"no vault", replaced("vault 1000 - -\n", ""), 7,
         "ends without its \"vault\" line (add a line \"" + vault +
             ", else a PIN of up to 4 digits and a NUMBER of 7) before line 7 to keep every hero as it is, or delete "
             "lines 1 to 7, and hero Fine alone starts afresh"},
        {"no money and no vault", replaced("vault 1000 - -\n", "").replace(good.find("money"), 10, ""), 6,
         "ends without its \"money\", \"vault\" lines (add the lines \"money NUMBER\" and \"" + vault},
        // The last line cut short, and then deleted as the first message allows: the second names the line the
        // "end" belongs on, after the last one, and what mends it.
        {"the last line cut to \"en\"", replaced("end", "en"), 8,
         noForm + " hero, values, place, money, options, item, vault, vaultitem, quests, kills, ticket or end), and "
                  "end hero "
                  "Fine's block with "
                  "a line \"end\""},
        {"no end", unended, 8, "has no \"end\" line: the file stops after line 7 (add a line \"end\" after line 7"},
        {"no end and no vault", replaced("vault 1000 - -\nend\n", ""), 7,
         "add the lines \"" + vault +
             ", else a PIN of up to 4 digits and a NUMBER of 7) and \"end\" after line 6 to keep every hero as it "
             "is, or delete lines 1 to 6"},
        {"no end before the next hero", unended + "hero Other\n", 8,
         "hero Other begins before hero Fine (from line 1) has its \"end\" line (add a line \"end\" before line 8"},
        {"a hero listed twice", good + "\n" + good, 10, "hero Fine a second time (first from line 1)"},
        {"an empty file", "", 1, "no hero in the file"},
        {"blank lines alone", "\n\n", 1, "no hero in the file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::trunc) << c.text;
        try
        {
            readHeroes(file);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& error)
        {
            const std::string said = error.what();
            EXPECT_NE(said.find("heroes.txt:" + std::to_string(c.line) + ": "), std::string::npos) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            if (c.mendOnly)
            {
                EXPECT_EQ(said.find("delete line " + std::to_string(c.line)), std::string::npos) << said;
                EXPECT_EQ(said.find("delete it"), std::string::npos) << said;
            }
            // --reset would remove the installed game with the heroes: the message names the one file to move, and
            // what moving it loses.
            EXPECT_NE(said.find("move " + file.string() + " aside"), std::string::npos) << said;
            EXPECT_NE(said.find("loses every hero's bag, money, vault and quests"), std::string::npos) << said;
        }
    }

    // The servers never leave an empty file: with no hero to keep they remove it, and new servers start with none.
    writeHeroes(file, good);
    EXPECT_EQ(readHeroes(file).size(), 1u);
    writeHeroes(file, "");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(readHeroes(file).empty());
}

TEST_F(WorldFixture, monstersComeForAHeroOutsideTownStrikeAndTheHeroLivesAgainInTown)
{
    enter();
    // Runs the world a few seconds, a quarter of a second at a time, until the hero's client reads a kind.
    const auto runUntil = [&](Kind kind)
    {
        std::vector<SessionEvent> seen;
        for (int i = 0; i < 40 && find(seen, kind) == nullptr; ++i)
        {
            advance(250);
            for (SessionEvent& e : hero.read(*world, kHeroId))
            {
                seen.push_back(std::move(e));
            }
        }
        return seen;
    };
    // Beside the weak monster, which only strikes back, and in town beside the one that notices heroes:
    // nobody strikes.
    stand(kBesideNearMonster);
    EXPECT_EQ(find(runUntil(Kind::Hit), Kind::Hit), nullptr);
    stand(kTownEdge);
    world->monster(kSeeingMonster)->cell = {kTownEdge.x + 2, kTownEdge.y};
    EXPECT_EQ(find(runUntil(Kind::Hit), Kind::Hit), nullptr);

    // Struck, the weak monster strikes back at once.
    stand(kBesideNearMonster);
    world->monster(kNearMonster)->cell = {139, 122};
    hero.read(*world, kHeroId);
    request(buildAttackHit(kNearMonster, 3));
    const std::vector<SessionEvent> back = runUntil(Kind::Hit);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].hit.targetId, kNearMonster) << "the hero's blow";
    const auto blowAt =
        std::find_if(back.begin(), back.end(),
                     [](const SessionEvent& e) { return e.kind == Kind::Hit && e.hit.targetId == kHeroId; });
    EXPECT_NE(blowAt, back.end());

    // Two cells from the monster that notices heroes (back on its spawn cell), it walks up and strikes.
    world->monster(kNearMonster)->life = 0;
    world->monster(kNearMonster)->dead = true;
    world->monster(kNearMonster)->respawnAt = now + 60'000;
    world->monster(kSeeingMonster)->cell = {147, 119};
    stand({145, 119});
    heroState().values.life = heroState().values.maxLife;
    hero.read(*world, kHeroId);
    std::vector<SessionEvent> seen = runUntil(Kind::Hit);
    // (Other monsters roam meanwhile: the seeing one's walk is looked for.)
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const SessionEvent& e)
                            { return e.kind == Kind::CharacterWalk && e.walk.id == kSeeingMonster; }));
    const SessionEvent* struck = find(seen, Kind::CharacterAction);
    ASSERT_NE(struck, nullptr);
    EXPECT_EQ(struck->action.id, kSeeingMonster);
    const SessionEvent* hit = find(seen, Kind::Hit);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hit.targetId, kHeroId);
    EXPECT_EQ(hit->hit.flag, 0) << "a light blow: no flinch";
    EXPECT_EQ(hit->hit.value12, rules::monsterKind(22)->damage) << "not a miss";
    EXPECT_EQ(hero.session.heroStats().life, hero.session.heroStats().maxLife - rules::monsterKind(22)->damage);

    // Struck down: the hero dies, and comes back in town after a while with everything in view again.
    heroState().values.life = 1;
    const std::vector<SessionEvent> dying = runUntil(Kind::Death);
    const SessionEvent* death = find(dying, Kind::Death);
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->death.id, kHeroId);
    EXPECT_EQ(hero.session.heroStats().life, 0);
    advance(rules::kHeroRespawnMs);
    const std::vector<SessionEvent> again = hero.read(*world, kHeroId);
    const SessionEvent* respawn = find(again, Kind::Respawn);
    ASSERT_NE(respawn, nullptr);
    EXPECT_EQ(respawn->respawn.x, rules::kTownX);
    EXPECT_EQ(respawn->respawn.map, rules::kTownMap);
    EXPECT_EQ(hero.session.heroStats().life, hero.session.heroStats().maxLife);
    EXPECT_NE(std::find_if(again.begin(), again.end(),
                           [&](const SessionEvent& e) { return e.kind == Kind::CharactersInView && &e > respawn; }),
              again.end())
        << "the client emptied its view: everything in view comes again after the respawn";
}

TEST_F(WorldFixture, aMonsterThatFightsTheHeroStandsToFightAndKeepsItsOwnPace)
{
    enter();
    // Whether the monster left its cell while the world ran for a while, a quarter of a second at a time, the hero
    // striking it at each step when asked to.
    const auto moves = [&](std::uint16_t id, Millis ms, bool strike)
    {
        const Cell from = world->monster(id)->cell;
        bool moved = false;
        for (Millis t = 0; t < ms; t += 250)
        {
            if (strike)
            {
                request(buildAttackHit(id, 3));
            }
            advance(250);
            moved = moved || !(world->monster(id)->cell == from);
        }
        return moved;
    };
    // The weak monster, struck once, stands beside the hero long after the blow; once the hero went back to
    // town it roams again.
    stand(kBesideNearMonster);
    world->monster(kNearMonster)->cell = {139, 122};
    request(buildAttackHit(kNearMonster, 3));
    EXPECT_FALSE(moves(kNearMonster, 4 * rules::kCalmAfterBlowMs, false));
    stand({rules::kTownX, rules::kTownY});
    EXPECT_TRUE(moves(kNearMonster, 4 * rules::kCalmAfterBlowMs, false));

    // The one that notices heroes answers the first blow at once and then strikes at its own pace, however fast
    // the hero strikes; it stands beside the hero meanwhile.
    Monster& seeing = *world->monster(kSeeingMonster);
    seeing.life = 100'000;
    seeing.cell = {147, 119};
    stand({146, 119});
    hero.read(*world, kHeroId);
    constexpr Millis kFight = 8000;
    EXPECT_FALSE(moves(kSeeingMonster, kFight, true));
    const std::vector<SessionEvent> fight = hero.read(*world, kHeroId);
    const auto blows =
        std::count_if(fight.begin(), fight.end(),
                      [](const SessionEvent& e) { return e.kind == Kind::Hit && e.hit.targetId == kHeroId; });
    EXPECT_GE(blows, kFight / seeing.kind->attackMs);
    EXPECT_LE(blows, 1 + kFight / seeing.kind->attackMs);
}

TEST_F(WorldFixture, aMonsterAHeroGoesForWaitsAndTheOthersRoamSlowlyEnoughToBeClicked)
{
    enter();
    // Left alone (the hero in town), each roaming monster steps now and then, never sooner than the pause after
    // its last step.
    stand({rules::kTownX, rules::kTownY});
    std::map<std::uint16_t, Cell> cells;
    std::map<std::uint16_t, Millis> lastStep;
    std::map<std::uint16_t, int> steps;
    constexpr Millis kWatch = 120'000;
    for (Millis t = 0; t < kWatch; t += 250)
    {
        advance(250);
        for (const Monster& m : world->monsters)
        {
            const auto [seen, first] = cells.try_emplace(m.id, m.cell);
            if (first || seen->second == m.cell || m.dead)
            {
                continue;
            }
            seen->second = m.cell;
            if (const auto last = lastStep.find(m.id); last != lastStep.end())
            {
                EXPECT_GE(now - last->second, rules::kRoamPauseMinMs) << "monster " << m.id;
            }
            lastStep[m.id] = now;
            ++steps[m.id];
        }
    }
    for (const Monster& m : world->monsters)
    {
        if (m.kind->roam > 0)
        {
            EXPECT_GE(steps[m.id], static_cast<int>(kWatch / rules::kRoamPauseMaxMs) - 1) << "monster " << m.id;
        }
    }

    // A monster due to step: one the hero walks at or swings at from afar stands while the hero comes; one the
    // hero walks past steps as it would.
    struct Case
    {
        const char* what;
        std::function<OutgoingPacket(WorldFixture&)> request;
        bool stands;
    };
    const Cell at{141, 124};
    const Case cases[] = {
        {"a walk onto its cell", [&](WorldFixture& f) { return walkTo(f, at); }, true},
        {"a walk to the cell beside it",
         [&](WorldFixture& f) {
             return walkTo(f, {at.x - 1, at.y});
         },
         true},
        {"a blow from too far", [](WorldFixture&) { return buildAttackHit(kNearMonster, 3); }, true},
        {"a walk that ends two cells away",
         [&](WorldFixture& f) {
             return walkTo(f, {at.x - 2, at.y});
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Monster& monster = *world->monster(kNearMonster);
        monster.cell = at;
        monster.target.reset();
        monster.calmUntil = 0;
        monster.nextMove = now;
        stand({at.x - 4, at.y});
        request(c.request(*this));
        bool moved = false;
        for (Millis t = 0; t < rules::kCalmAfterBlowMs - 250; t += 250)
        {
            advance(250);
            moved = moved || !(world->monster(kNearMonster)->cell == at);
        }
        EXPECT_EQ(moved, !c.stands);
    }
}

TEST(WorldRulesTest, noMonsterThatGoesForHeroesReachesAnArrivalCell)
{
    // A hero that comes through a gate or by the move command has time to look around first.
    std::vector<std::pair<std::uint8_t, Cell>> arrivals;
    for (const rules::MapName& m : rules::mapNames())
    {
        arrivals.push_back({m.map, {m.x, m.y}});
    }
    for (const rules::Gate& g : rules::gates())
    {
        arrivals.push_back({g.toMap, {g.toX, g.toY}});
    }
    for (const rules::MonsterSpawn& spawn : rules::monsterSpawns())
    {
        const rules::MonsterKind& kind = *rules::monsterKind(spawn.type);
        for (const auto& [map, cell] : arrivals)
        {
            if (!kind.npc && kind.sight > 0 && spawn.map == map)
            {
                EXPECT_GT(cellDistance({spawn.x, spawn.y}, cell), kind.sight + kind.roam)
                    << "type " << int{spawn.type} << " at " << spawn.x << "," << spawn.y;
            }
        }
    }
}

TEST_F(WorldFixture, unansweredRequestsAreLoggedByNameAndMalformedOnesCloseThePlayer)
{
    enter();
    request(buildAnswer61(0));
    EXPECT_TRUE(hero.read(*world, kHeroId).empty());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "game: no answer to war answer"), logged.end());
    EXPECT_FALSE(world->player(kHeroId)->closed);

    const Bytes shortWalk{0xC1, 5, 0x10, 130, 125};
    const Bytes areaHitsOfWrongCount{0xC1, 10, 0x1D, 41, 130, 125, 0, 3, 0x02, 0x00};
    for (const Bytes& malformed : {shortWalk, areaHitsOfWrongCount})
    {
        enter();
        ASSERT_FALSE(world->player(kHeroId)->closed);
        world->receive(kHeroId, malformed, now);
        EXPECT_TRUE(world->player(kHeroId)->closed);
    }
}

TEST(WorldMapsTest, theAttributeFileIsReadAsTheClientWritesItAndAMissingOneIsNamed)
{
    std::vector<std::uint8_t> cells(256 * 256, 0);
    cells[125 * 256 + 130] = 0x01;
    cells[142 * 256 + 140] = 0x04;
    const std::optional<std::vector<std::uint8_t>> read = readAttributeFile(testkit::mapAttributesFile(0, cells));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, cells);
    std::vector<std::uint8_t> damaged = testkit::mapAttributesFile(0, cells);
    damaged.pop_back();
    EXPECT_FALSE(readAttributeFile(damaged).has_value());

    const std::filesystem::path empty = zq::test::outputFolder() / "world-maps-empty";
    std::filesystem::create_directories(empty);
    try
    {
        loadWorldMaps(empty);
        FAIL() << "loaded maps from an empty folder";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("EncTerrain1.att"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace zq
