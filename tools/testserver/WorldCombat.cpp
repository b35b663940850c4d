// The world's combat requests: the hero's blows and skills.
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

// Area hits are taken this long after their cast.
constexpr Millis kAreaHitsMs = 3000;
// The most targets one area hit takes.
constexpr std::size_t kAreaTargets = 6;

// A monster the hero may strike: alive, a fighter, on the hero's map, neither of them in the safe zone.
Monster* foe(GameWorld& world, const WorldPlayer& player, std::uint16_t id)
{
    const HeroState& hero = *player.hero;
    Monster* m = world.monster(id);
    const WorldMap* map = world.map(hero.map);
    // The null checks come before the uses of m and map. Callers ask again for each blow, so a
    // hero or monster that died a moment ago is caught here.
    if (m == nullptr || m->dead || m->kind->npc || m->map != hero.map || hero.dead || map == nullptr ||
        map->safe(hero.cell) || map->safe(m->cell))
    {
        return nullptr;
    }
    return m;
}

bool knows(const HeroState& hero, std::uint8_t skill)
{
    return std::any_of(hero.skills.begin(), hero.skills.end(), [&](const SkillSlot& s) { return s.skill == skill; });
}

// Takes the skill's mana and AG; false (nothing taken) when the hero lacks either.
bool spend(GameWorld& world, WorldPlayer& player, const rules::SkillRule& skill)
{
    HeroValues& v = player.hero->values;
    // Both are checked before either is taken, so neither falls below zero. Having exactly the
    // cost is enough: 20 mana pays for a skill of 20 and leaves 0.
    if (v.mana < skill.mana || v.ag < skill.ag)
    {
        return false;
    }
    v.mana -= skill.mana;
    v.ag -= skill.ag;
    world.send(player, manaFrame(false, v.mana, v.ag));
    return true;
}

Handled attack(GameWorld& world, WorldPlayer& player, const Request& request)
{
    Monster* m = foe(world, player, request.index(3));
    if (m == nullptr)
    {
        return Handled::Done;
    }
    // Swung at from too far, it waits for the hero to step up.
    holdMonstersAt(world, m->map, m->cell);
    if (cellDistance(m->cell, player.hero->cell) > rules::kMeleeReach)
    {
        return Handled::Done;
    }
    // The swing goes out before damageMonster sends the hit, so viewers get the two in that order.
    world.toViewers(player.id, actionFrame(player.id, request.u8(6), request.u8(5)));
    damageMonster(world, player, *m, rules::heroDamage(player.hero->values, worn(*player.hero, 0), m->kind->defence));
    return Handled::Done;
}

// A request that cannot be carried out is dropped without an answer and still counts as done. Mana
// and AG are taken only once the cast is certain to happen.
Handled castSkill(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::uint8_t skill = request.u8(3);
    const std::uint16_t target = request.index(4);
    const rules::SkillRule* rule = rules::skillRule(skill);
    if (rule == nullptr || !knows(*player.hero, skill) || player.hero->dead)
    {
        return Handled::Done;
    }
    // A skill cast on oneself is paid for and shown, but changes no other value here.
    if (target == player.id)
    {
        if (spend(world, player, *rule))
        {
            world.toViewers(player.id, skillCastFrame(skill, player.id, player.id, true), &player);
        }
        return Handled::Done;
    }
    Monster* m = foe(world, player, target);
    if (m != nullptr)
    {
        // Done before the range check, so a target that is still too far away also stands and
        // waits.
        holdMonstersAt(world, m->map, m->cell);
    }
    // The client reaches a fifth further than the skill's range.
    if (m == nullptr || cellDistance(m->cell, player.hero->cell) > rule->reach + 1 || !spend(world, player, *rule))
    {
        return Handled::Done;
    }
    world.toViewers(player.id, skillCastFrame(skill, player.id, m->id, true), &player);
    damageMonster(world, player, *m,
                  rules::skillDamage(*rule, player.hero->values, m->kind->defence, world.damageRoll()));
    return Handled::Done;
}

// The cast strikes nothing itself. It pays, notes the skill and the time, and shows the effect;
// the targets come in a later request that areaHits checks against these notes.
Handled castSkillAt(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::uint8_t skill = request.u8(3);
    const rules::SkillRule* rule = rules::skillRule(skill);
    HeroState& hero = *player.hero;
    if (rule == nullptr || !knows(hero, skill) || hero.dead || !spend(world, player, *rule))
    {
        return Handled::Done;
    }
    hero.areaSkill = skill;
    hero.areaCastAt = world.now();
    // Clearing the mark lets a new cast use the same serial as the one before.
    hero.areaSerialUsed = false;
    world.toViewers(player.id, areaSkillFrame(skill, player.id, request.u8(4), request.u8(5), request.u8(6)), &player);
    return Handled::Done;
}

Handled areaHits(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::size_t count = request.u8(7);
    // The size must match the count exactly, at two bytes for each target: 3 targets make 14
    // bytes. This keeps the reads in the loop below inside the request.
    if (request.size() != 8 + 2 * count)
    {
        return Handled::Malformed;
    }
    HeroState& hero = *player.hero;
    const std::uint8_t skill = request.u8(3);
    const std::uint8_t serial = request.u8(6);
    const rules::SkillRule* rule = rules::skillRule(skill);
    // The hits of a cast the hero made just now, each serial once.
    if (rule == nullptr || hero.areaSkill != skill || world.now() - hero.areaCastAt > kAreaHitsMs ||
        (hero.areaSerialUsed && hero.areaSerial == serial))
    {
        return Handled::Done;
    }
    // The serial is used up before the centre is checked, so a request aimed too far away spends
    // it as well.
    hero.areaSerial = serial;
    hero.areaSerialUsed = true;
    const Cell centre{request.u8(4), request.u8(5)};
    if (cellDistance(centre, hero.cell) > rule->reach + 2)
    {
        return Handled::Done;
    }
    std::vector<std::uint16_t> struck;
    // Only monsters really struck count towards the limit, so ids that are unknown, dead or out of
    // range take no place from later ones.
    for (std::size_t i = 0; i < count && struck.size() < kAreaTargets; ++i)
    {
        const std::uint16_t id = request.index(8 + 2 * i);
        Monster* m = foe(world, player, id);
        // An id listed twice is struck once. The distance is measured from the centre of the area,
        // not from the hero, and each monster struck gets its own damage roll.
        if (m != nullptr && std::find(struck.begin(), struck.end(), id) == struck.end() &&
            cellDistance(m->cell, centre) <= rule->reach + 2)
        {
            struck.push_back(id);
            // A monster that strikes back can kill the hero in this call; foe then returns null
            // for the remaining ids and the rest of the list goes unharmed.
            damageMonster(world, player, *m,
                          rules::skillDamage(*rule, hero.values, m->kind->defence, world.damageRoll()));
        }
    }
    return Handled::Done;
}

} // namespace

void addCombatRequests(RequestTable& table)
{
    // The last two numbers agree with what the handlers read: attack reads up to byte 6 of 7, and
    // areaHits takes 8 bytes with no target up to 518 with 255.
    table.push_back({0x15, std::nullopt, 7, 7, attack});
    table.push_back({0x19, std::nullopt, 6, 6, castSkill});
    table.push_back({0x1E, std::nullopt, 11, 11, castSkillAt});
    table.push_back({0x1D, std::nullopt, 8, 8 + 2 * 255, areaHits});
}

} // namespace zq::testserver
