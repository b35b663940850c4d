// The demo quests: a dialog quest that asks for an item, a kill quest with its texts, and a quest done by talking.
#include "tools/demodata/DemoGameData.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/QuestWriters.hpp"

#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

QuestDialogEntry dialog(std::string text, std::vector<std::pair<std::string, int>> answers)
{
    QuestDialogEntry d;
    d.text = std::move(text);
    d.answerCount = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
    {
        d.answers[i] = std::move(answers[i].first);
        d.actions[i] = answers[i].second;
    }
    return d;
}

} // namespace

std::vector<QuestDefinition> demoQuests()
{
    // Every quest is the elder's: its number names the NPC that heads the quest's dialog.
    // Quest 0 asks every class for a Short Sword (item type 0) from level 2 on. Its money condition is its price: the
    // quest dialog shows it in the money row under the offer, the accept answer needs the coins, and the servers take
    // them when the quest begins.
    QuestDefinition sword;
    sword.number = kDemoQuestGiverType;
    sword.name = "The Lost Sword";
    QuestRequirement bring;
    bring.kind = 1;
    bring.group = 0;
    bring.index = 0;
    bring.level = 0;
    bring.conditionKey = 0;
    bring.classBytes = {1, 1, 1, 1};
    bring.dialogs = {1, 3, 2, 4}; // offer, brought, still missing, done
    sword.requirements = {bring};
    QuestLevelCondition level;
    level.classKey = -1;
    level.minLevel = kDemoItemQuestLevel;
    level.money = kDemoItemQuestPrice;
    level.failDialog = 5;
    sword.conditions = {level};

    QuestDefinition hunt;
    hunt.number = kDemoQuestGiverType;
    hunt.name = "Field Pests";

    // Quest 2 is done by talking: the elder tells the tale, and hearing it out finishes the quest with the reward its
    // texts name. It asks nothing, so it has no money condition (its money row reads 0), and the answer that takes
    // the tale (action 3) checks none.
    QuestDefinition talk;
    talk.number = kDemoQuestGiverType;
    talk.name = "The Elder's Tale";
    QuestRequirement listen;
    listen.kind = 0;
    listen.classBytes = {1, 1, 1, 1};
    listen.dialogs = {6, 6, 6, 7}; // the tale; done
    talk.requirements = {listen};
    return {sword, hunt, talk};
}

std::vector<QuestDialogEntry> demoDialogs()
{
    // Each text is one line that fits the dialog's panel; what a quest pays is in its offer or its reward's text.
    const std::string price = std::to_string(kDemoItemQuestPrice) + " coins";
    const std::string reward = std::to_string(kDemoItemQuestReward) + " coins";
    const std::string tale = std::to_string(kDemoTalkQuestReward) + " coins";
    return {
        dialog("Safe travels, friend.", {{"Goodbye.", 2}}),
        dialog("I pay " + reward + " for my sword.", {{"I will find it.", 1}, {"Not now.", 2}}),
        dialog("Still no Short Sword, hero?", {{"I will keep looking.", 2}}),
        dialog("My sword! Here are " + reward + ".", {{"Glad to help.", 3}}),
        dialog("Thanks again for the sword.", {{"Goodbye.", 2}}),
        dialog("At level " + std::to_string(kDemoItemQuestLevel) + ", bring " + price + ".", {{"Goodbye.", 2}}),
        dialog("Hear my tale? I pay " + tale + ".", {{"I will listen.", 3}, {"Another time.", 2}}),
        dialog("Thank you. Take " + tale + ".", {{"Farewell.", 2}}),
    };
}

QuestKillTable demoQuestKills()
{
    QuestKillTable table;
    table.names.assign(kQuestKillNameCount, std::string());
    // Texts the quest windows use, by number: titles, buttons, reward and condition lines, notices.
    table.names[0] = "Hunt";
    table.names[1] = "Go back to %s.";
    table.names[2] = "No quest step";
    table.names[4] = "Talk to the quest giver to start.";
    table.names[5] = "Step %d of %d";
    table.names[6] = "Accept";
    table.names[7] = "Decline";
    table.names[8] = "Complete";
    table.names[9] = "Close";
    table.names[10] = "Reward:";
    table.names[11] = "Choose one:";
    table.names[12] = "You have no quest.";
    table.names[13] = "%s experience";
    table.names[14] = "A special reward";
    table.names[15] = "Still to do:";
    table.names[16] = "%s coins";
    table.names[17] = "Go on";
    table.names[18] = "Done";
    table.names[19] = "Pick a quest to see its steps.";
    table.names[20] = "Every target is down.";
    QuestKillEntry pests;
    pests.questNumber = 1;
    pests.shownNumber = kDemoQuestGiverType;
    pests.name = "Field Pests";
    const std::string experience = std::to_string(kDemoKillQuestExperience) + " experience";
    pests.texts = {"One goblin: " + experience + ".", "The goblins are still there.", "Well done! " + experience + ".",
                   "The field is already clear.", "No work for you now."};
    table.entries = {pests};
    table.valid = true;
    return table;
}

void writeDemoQuests(const std::filesystem::path& folder)
{
    testkit::writeFile((folder / "Local/Quest.bmd").string(), testkit::questFile(demoQuests()));
    testkit::writeFile((folder / "Local/Dialog_Eng.bmd").string(), testkit::dialogFile(demoDialogs()));
    testkit::writeFile((folder / "Local/QuestKill_Eng.bmd").string(), testkit::questKillFile(demoQuestKills()));
}

} // namespace zq::demodata
