// The quest windows over in-memory tables: quest texts, a kill table, a small quest log and a bag hero, with
// the recording canvas, audio and session of the inventory fixture.
#pragma once

#include "data/QuestKillTable.hpp"
#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
#include "tests/data/QuestTestHero.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "tests/windows/TradeFixture.hpp"
#include "windows/QuestTexts.hpp"
#include "windows/QuestWindows.hpp"

#include <string>
#include <vector>

namespace zq::test
{

/// The 21 quest texts "Q0".."Q20", with the formats the windows fill.
inline std::vector<std::string> questTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 21; ++i)
    {
        texts.push_back("Q" + std::to_string(i));
    }
    // These five replace the plain names after the loop, so an index left alone still reads as its
    // own number: text 12 shows up in an expectation as "Q12".
    texts[5] = "Step %d of %d";
    texts[10] = "Reward:";
    texts[11] = "Choose";
    texts[13] = "%d exp";
    texts[16] = "%s zen";
    return texts;
}

// The argument order is not the field order: target lands in param2 and level in param1.
// condition(3, 30, 20) gives kind 3, param2 30, required 20 and zero progress.
inline QuestCondition condition(std::uint8_t kind, std::uint16_t target, std::uint32_t required,
                                std::uint32_t current = 0, std::uint8_t killTarget = 0, std::uint8_t level = 0)
{
    QuestCondition c;
    c.kind = kind;
    c.param1 = level;
    c.param2 = target;
    c.required = required;
    c.current = current;
    c.killTarget = killTarget;
    return c;
}

// Kind goes to first, group to second and level to the first of the bytes. reward(64, 1, 3, 0, 2)
// is therefore type 1, amount 3, group 0, level 2.
inline QuestProgressExtra reward(std::uint8_t kind, std::uint16_t type, std::uint32_t amount, std::uint8_t group = 0,
                                 std::uint8_t level = 0)
{
    QuestProgressExtra r;
    r.first = kind;
    r.second = group;
    r.value16 = type;
    r.value32 = amount;
    r.bytes[0] = level;
    return r;
}

// The entry is active whatever its state, so a test that needs an inactive one has to clear the
// flag on the result.
inline QuestProgressEntry progressEntry(std::uint8_t quest, std::uint8_t state, std::vector<QuestCondition> conditions,
                                        std::vector<QuestProgressExtra> rewards = {})
{
    QuestProgressEntry e;
    e.quest = quest;
    e.state = state;
    e.active = true;
    e.conditions = std::move(conditions);
    e.extras = std::move(rewards);
    return e;
}

class QuestTest : public InventoryTest
{
protected:
    static constexpr int kMonster = 30;
    static constexpr int kKillQuest = 40;

    QuestTest()
    {
        tables.npcName(kMonster, "Spider");
        tables.npcName(7, "Elder");
        tables.npcName(9, "Hunter");
        for (const int id : {198, 225, 609, 699})
        {
            tables.text(id, "T" + std::to_string(id));
        }
        killTable.names = questTexts();
        QuestKillEntry entry;
        entry.questNumber = kKillQuest;
        entry.shownNumber = 9;
        entry.name = "Spider hunt";
        // The quest list shows text 0 as the description of a started quest (state 1 or 2) and
        // text 4 in state 0.
        entry.texts = {"Kill the spiders", "Still alive", "Well done", "Go on", "Come back later"};
        killTable.entries.push_back(entry);
        killTable.valid = true;
        // Both tables are passed by address. They are declared before log, so they are destroyed
        // after it.
        log.attachKillTables(&killTable, &progress);
        for (const char* path : {"Interface/Trading_line.jpg", "Interface/Message_box.jpg",
                                 "Interface/nis_btnarrow.jpg", "Interface/nis_back.jpg", "Interface/nis_bar.jpg"})
        {
            textures.addFlat(path, 64, 64, 1, 0xffffffff);
        }
    }

    const Texture* texture(const char* path) { return textures.get(path, false); }

    /// The images drawn with one texture, in order.
    std::vector<UiCall> imagesOf(const char* path)
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            // Matches by texture pointer, so the path has to lead to the same cached texture the
            // window drew with.
            if (call.texture == texture(path))
            {
                found.push_back(call);
            }
        }
        return found;
    }

    /// The first text call with that text, or none.
    std::optional<UiCall> textCall(const std::string& text) const
    {
        // The whole text has to match, and a text drawn twice yields its earlier call. The result
        // is a copy that stays valid when the canvas starts another frame.
        for (const UiCall& call : canvas.calls)
        {
            if (call.kind == UiCall::Kind::Text && call.text == text)
            {
                return call;
            }
        }
        return std::nullopt;
    }

    QuestKillTable killTable;
    QuestProgress progress;
    QuestLog log;
    QuestHero hero = heroWithBag(50, 1000, {});
};

} // namespace zq::test
