// The world's quests: the states a hero asks for before it talks to an NPC, the quest giver's talk, the answers
// that begin and finish a quest, and the kills that a kill quest counts.
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldNpcs.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

constexpr std::uint8_t kAccept = 1;
constexpr std::uint16_t kNoMonster = 0x7FFF;

std::uint8_t stateOf(const HeroDealings& mine, std::uint8_t quest)
{
    return (mine.questStates[quest / 4 % kQuestStateBytes] >> (2 * (quest % 4))) & 3;
}

void setState(HeroDealings& mine, std::uint8_t quest, std::uint8_t state)
{
    std::uint8_t& packed = mine.questStates[quest / 4 % kQuestStateBytes];
    const int shift = 2 * (quest % 4);
    packed = static_cast<std::uint8_t>((packed & ~(3 << shift)) | (state << shift));
}

std::uint8_t stateByte(const HeroDealings& mine, std::uint8_t quest)
{
    return mine.questStates[quest / 4 % kQuestStateBytes];
}

std::uint32_t killsOf(const HeroDealings& mine)
{
    const auto found = mine.kills.find(rules::kKillQuest);
    return found != mine.kills.end() ? found->second : 0;
}

// The kill quest as the progress list shows it: offered, under way with its count, or finished.
std::vector<QuestProgressRecord> progressOf(const HeroDealings& mine)
{
    QuestProgressRecord hunt;
    hunt.quest = rules::kKillQuest;
    const std::uint8_t state = stateOf(mine, rules::kKillQuest);
    hunt.state = state == rules::kQuestUnderWay ? 2 : state == rules::kQuestDone ? 1 : 0;
    hunt.active = state != rules::kQuestDone;
    QuestConditionRecord kill;
    kill.kind = 3;
    kill.second = rules::kKillQuestTarget;
    kill.required = rules::kKillQuestCount;
    kill.current = state == rules::kQuestUnderWay ? killsOf(mine) : 0;
    kill.target = true;
    hunt.conditions = {kill};
    return {hunt};
}

Handled questStates(GameWorld& world, WorldPlayer& player, const Request&)
{
    const HeroDealings& mine = dealingsOf(world, *player.hero);
    world.send(player, questStatesFrame(std::vector<std::uint8_t>(mine.questStates.begin(), mine.questStates.end())));
    world.send(player, questProgressFrame(progressOf(mine)));
    return Handled::Done;
}

// The quest takes the answer: it begins, or it is finished with its reward.
void advance(GameWorld& world, WorldPlayer& player, std::uint8_t quest)
{
    HeroState& hero = *player.hero;
    HeroDealings& mine = dealingsOf(world, hero);
    const std::uint8_t state = stateOf(mine, quest);
    if (quest == rules::kKillQuest)
    {
        if (state == rules::kQuestNotBegun)
        {
            setState(mine, quest, rules::kQuestUnderWay);
            mine.kills[quest] = 0;
        }
        else if (state == rules::kQuestUnderWay && killsOf(mine) >= rules::kKillQuestCount)
        {
            setState(mine, quest, rules::kQuestDone);
            giveExperience(world, player, rules::kKillQuestExperience, kNoMonster, 0);
        }
        return;
    }
    if (quest == rules::kTalkQuest && state == rules::kQuestNotBegun)
    {
        setState(mine, quest, rules::kQuestDone);
        hero.money += rules::kTalkQuestReward;
        world.send(player, moneyUpdateFrame(world, hero));
        return;
    }
    if (quest != rules::kItemQuest)
    {
        return;
    }
    // Its price is what the quest dialog's money row showed under the offer: taken as the quest begins.
    if (state == rules::kQuestNotBegun && hero.values.level >= rules::kItemQuestLevel &&
        hero.money >= rules::kItemQuestPrice)
    {
        setState(mine, quest, rules::kQuestUnderWay);
        hero.money -= rules::kItemQuestPrice;
        world.send(player, moneyUpdateFrame(world, hero));
        return;
    }
    const std::optional<int> sword = bagSlotOf(hero, rules::kShortSword);
    if (state == rules::kQuestUnderWay && sword)
    {
        hero.items.erase(*sword);
        world.send(player, itemDeletedFrame(static_cast<std::uint8_t>(*sword), false));
        setState(mine, quest, rules::kQuestDone);
        hero.money += rules::kItemQuestReward;
        world.send(player, moneyUpdateFrame(world, hero));
    }
}

// Whether the hero's answer reaches a quest giver: the one it talks with, or the one whose dialog it was shown last
// and still stands within reach of.
bool heardByQuestGiver(GameWorld& world, const WorldPlayer& player)
{
    if (talkWith(world, player, NpcRole::Quests) != nullptr)
    {
        return true;
    }
    const auto shown = world.npcs.questDialogs.find(player.id);
    return shown != world.npcs.questDialogs.end() && npcToTalkTo(world, player, shown->second) != nullptr;
}

Handled questAnswer(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::uint8_t quest = request.u8(3);
    if (!heardByQuestGiver(world, player) || request.u8(4) != kAccept)
    {
        world.log("game: " + player.hero->name + "'s answer to quest " + std::to_string(quest) + " taken by no one");
        return Handled::Done;
    }
    advance(world, player, quest);
    const HeroDealings& mine = dealingsOf(world, *player.hero);
    world.log("game: " + player.hero->name + " answers quest " + std::to_string(quest) + ": state " +
              std::to_string(stateOf(mine, quest)));
    world.send(player, questAnswerFrame(quest, stateByte(mine, quest)));
    if (quest == rules::kKillQuest)
    {
        world.send(player, questProgressFrame(progressOf(mine)));
    }
    return Handled::Done;
}

} // namespace

void talkQuests(GameWorld& world, WorldPlayer& player)
{
    const HeroDealings& mine = dealingsOf(world, *player.hero);
    // The first quest of the giver's order not done yet; with all done, the first.
    const auto open = std::find_if(rules::kQuestOrder.begin(), rules::kQuestOrder.end(),
                                   [&](std::uint8_t q) { return stateOf(mine, q) != rules::kQuestDone; });
    const std::uint8_t quest = open != rules::kQuestOrder.end() ? *open : rules::kQuestOrder.front();
    if (const NpcTalk* talk = talkWith(world, player, NpcRole::Quests))
    {
        world.npcs.questDialogs[player.id] = talk->npc;
    }
    world.send(player, questStateFrame(quest, stateByte(mine, quest)));
}

void questsOnEntering(GameWorld& world, WorldPlayer& player)
{
    // Where the quests are given, the hero learns how far its kill quest is as it enters, so that its quest list
    // shows it before it talks to anyone.
    if (npcStands(world, NpcRole::Quests))
    {
        world.send(player, questProgressFrame(progressOf(dealingsOf(world, *player.hero))));
    }
}

void countKill(GameWorld& world, WorldPlayer& player, const Monster& monster)
{
    HeroDealings& mine = dealingsOf(world, *player.hero);
    if (monster.kind->type != rules::kKillQuestTarget || stateOf(mine, rules::kKillQuest) != rules::kQuestUnderWay ||
        killsOf(mine) >= rules::kKillQuestCount)
    {
        return;
    }
    const std::uint32_t kills = ++mine.kills[rules::kKillQuest];
    world.send(player, questKillCountFrame(rules::kKillQuest, rules::kKillQuestTarget, kills, rules::kKillQuestCount));
}

void addQuestRequests(RequestTable& table)
{
    table.push_back({0xA0, std::nullopt, 3, 3, questStates});
    table.push_back({0xA2, std::nullopt, 5, 5, questAnswer});
}

} // namespace zq::testserver
