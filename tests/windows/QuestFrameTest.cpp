// The quest list and the quest dialog drawn for real under the offscreen driver: the list's scroll bar on a
// long quest and the dialog's item model in its requirement row, checked at pixels and saved as PNG files.
#include "data/QuestKillTable.hpp"
#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/data/QuestTestHero.hpp"
#include "tests/support/ItemWindowStage.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ItemModels.hpp"
#include "windows/QuestDialogWindow.hpp"
#include "windows/QuestListWindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{

using zq::test::at;
using zq::test::near;
using zq::test::Rgb;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The list is checked at single pixels of one frame. The dialog is drawn twice, without and with
// its item pass, and the pixels that differ between the two frames are taken as the sword.
TEST(QuestFrameTest, theListScrollsALongQuestAndTheDialogShowsTheRequiredItem)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    // The sword is plain grey 128, the colour the grey count at the end looks for.
    zq::test::writeKitSword(kit.root, {128, 128, 128});
    kit.openData(1);
    kit.addWindowArt();
    // The colours carry red in their lowest byte: the arrow's 0xff00c0c0 is checked below as {192,
    // 192, 0} and the back's 0xff600000 as {0, 0, 96}.
    kit.addFlatArt({{"Interface/Trading_line.jpg", 256, 0xff404040u},
                    {"Interface/Message_box.jpg", 256, 0xff303030u},
                    {"Interface/Item_Money.jpg", 128, 0xff306060u},
                    {"Interface/nis_btnarrow.jpg", 16, 0xff00c0c0u},
                    {"Interface/nis_back.jpg", 16, 0xff600000u},
                    {"Interface/nis_bar.jpg", 16, 0xff00d000u}});
    zq::TextureCache& textures = kit.textures();

    zq::test::ItemWindowStage stage(kit,
                                    [](zq::testkit::GameTablesBuilder& tables)
                                    {
                                        tables.npcName(30, "Spider");
                                        tables.npcName(7, "Elder");
                                        tables.text(699, "Accept");
                                    });
    // The comparison of the two dialog frames needs this model; without it there would be no sword
    // to find in the requirement cell.
    ASSERT_NE(stage.players.itemModel(0), nullptr);

    // A started kill quest of 27 kill targets: 30 rows with its name, spacers and kills.
    zq::QuestKillTable killTable;
    for (int i = 0; i < 21; ++i)
    {
        killTable.names.push_back("Q" + std::to_string(i));
    }
    // The entry gets no texts, so no description row is added: name, its spacer, the second spacer
    // and 27 kills make the 30 rows. That is more than one page of 25, which brings in the scroll
    // bar.
    zq::QuestKillEntry entry;
    entry.questNumber = 40;
    entry.name = "Spider hunt";
    killTable.entries.push_back(entry);
    killTable.valid = true;
    zq::QuestProgressEntry kills;
    kills.quest = 40;
    kills.state = 2;
    kills.active = true;
    for (std::uint32_t i = 0; i < 27; ++i)
    {
        zq::QuestCondition c;
        c.kind = 3;
        c.param2 = 30;
        c.required = 50;
        // The counts run from 0 to 26 of 50, so no target is complete and the rows have different
        // texts.
        c.current = i;
        c.killTarget = 1;
        kills.conditions.push_back(c);
    }
    zq::QuestProgress progress;
    progress.assign({kills});

    // Quest 0 asks the hero for a sword; its first stage is mode 1.
    std::vector<zq::QuestDefinition> quests(200);
    quests[0].number = 7;
    quests[0].name = "Lost blade";
    zq::QuestRequirement need;
    need.kind = 1;
    need.classBytes = {1, 1, 1, 1};
    need.dialogs = {1, 2, 3, 4};
    quests[0].requirements = {need};
    // The requirement names dialogs 1 to 4, within these eight entries. Entry 3 is the one filled
    // with a text and an answer.
    std::vector<zq::QuestDialogEntry> dialogs(8);
    dialogs[3].text = "Bring me the blade I lost in the marsh.";
    dialogs[3].answerCount = 1;
    dialogs[3].answers[0] = "I will";
    zq::QuestLog log;
    // Both vectors are moved into the log, so they must not be read after this call.
    log.setTables(std::move(quests), std::move(dialogs));
    log.attachKillTables(&killTable, &progress);
    const std::uint8_t states[] = {1};
    log.setStates(states, 0);
    const zq::QuestHero hero = zq::test::heroWithBag(30, 100, {});
    // The dialog is opened after the tables, the kill tables and the states are in place; the
    // state check that follows confirms that quest 0 stands at state 1.
    log.openDialog(hero, "OK");
    ASSERT_EQ(log.questState(), 1);

    zq::QuestListWindow list(textures, stage.gameData());
    list.setOpen(true);
    zq::QuestDialogWindow dialog(textures, stage.gameData());
    dialog.killTable = &killTable;
    dialog.open = true;

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    zq::test::ItemLayer itemLayer{stage.renderer, zq::itemPreviewProjection(canvas, kHeight, false)};
    // Renders one interface frame and saves it as a PNG. The window is prepared first and its
    // items after it. The item layer is passed either way, so a frame without items differs from
    // one with items just by the prepareItems call.
    const auto frame = [&](const std::function<void()>& draw, bool items, const std::filesystem::path& png)
    {
        return kit.interfaceFrame(
            canvas,
            [&]
            {
                draw();
                if (items)
                {
                    dialog.prepareItems(stage.renderer, stage.body, stage.inventory, log, hero, mouse, 0.0f);
                }
            },
            png, &itemLayer);
    };

    const std::filesystem::path listPng = folder / "quest-list.png";
    const std::optional<zq::Image> listFrame =
        frame([&] { list.prepare(canvas, mouse, progress, &killTable, log, hero); }, false, listPng);
    const std::filesystem::path dialogPng = folder / "quest-dialog.png";
    const auto drawDialog = [&] { dialog.prepare(canvas, mouse, log, hero); };
    // The reference frame: the same drawing callback as the next frame, with no model in the
    // requirement row.
    const std::optional<zq::Image> bare = frame(drawDialog, false, folder / "quest-dialog-bare.png");
    const std::optional<zq::Image> dialogFrame = frame(drawDialog, true, dialogPng);
    // The frames are dereferenced from here on, so a failed one has to end the test.
    ASSERT_TRUE(listFrame && bare && dialogFrame);
    ASSERT_EQ(listFrame->width, kWidth);
    EXPECT_EQ(list.lineCount, 30);

    // The background where no window is drawn, checked at x 100 in both windows' frames.
    const Rgb clear{26, 26, 77};
    const Rgb thumb{0, 208, 0};
    // The thumb fills the track from x 615 to 625 at its top; below it the track shows.
    for (const int x : {615, 620, 625})
    {
        EXPECT_TRUE(near(at(*listFrame, x, 100), thumb, 4)) << x << " see " << listPng;
    }
    // One pixel left of the thumb the track's own colour shows, and x 627 is already past the
    // track. Together with the loop this pins the thumb to 11 pixels, 615 to 625.
    EXPECT_TRUE(near(at(*listFrame, 614, 100), {0, 0, 96}, 4)) << "see " << listPng;
    EXPECT_TRUE(near(at(*listFrame, 627, 100), {64, 48, 32}, 4)) << "see " << listPng;
    // Still inside the track but below the thumb, which is shorter than the track because 25 of 30
    // rows fit the page.
    EXPECT_TRUE(near(at(*listFrame, 620, 330), {0, 0, 96}, 4)) << "see " << listPng;
    EXPECT_TRUE(near(at(*listFrame, 620, 60), {192, 192, 0}, 4)) << "see " << listPng; // the up arrow
    EXPECT_TRUE(near(at(*listFrame, 100, 300), clear, 2)) << "see " << listPng;

    // The sword's model covers its requirement cell; the long blade may reach a little beyond it.
    int inCell = 0;
    int greyInCell = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            // Equal pixels come from the dialog itself, so skipping them leaves what the item pass
            // drew.
            if (at(*dialogFrame, x, y) == at(*bare, x, y))
            {
                continue;
            }
            if (x >= 480 && x <= 500 && y >= 235 && y <= 255)
            {
                ++inCell;
                // The wide tolerance of 40 accepts shaded parts of the grey blade, while a model
                // in a clearly different colour would not be counted.
                greyInCell += near(at(*dialogFrame, x, y), {128, 128, 128}, 40) ? 1 : 0;
            }
            else if (x < 460 || x > 520 || y < 195 || y > 295)
            {
                ++outside;
            }
        }
    }
    // The three counts work together: something was drawn in the cell, nothing strayed far from
    // it, and enough of it has the sword's colour.
    EXPECT_GT(inCell, 20) << "see " << dialogPng;
    EXPECT_EQ(outside, 0) << "see " << dialogPng;
    EXPECT_GT(greyInCell, 10) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 100, 300), clear, 2)) << "see " << dialogPng;
    EXPECT_TRUE(near(at(*dialogFrame, 600, 300), {64, 48, 32}, 4)) << "see " << dialogPng;
}

} // namespace
