// A world scene freshly built from a character: the enter-world request, the loading screen, the chat log, the
// event tiers, and the silence it leaves behind.
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = Audio::SoundRequest::Kind;

// Construction alone has to send the request: nothing is ticked or drawn between makeScene and the
// check, and a second request would fail the size test.
TEST(WorldSceneConstruction, asksOnceToEnterTheWorldWithTheChosenName)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    const auto requests = kit.session.takeRecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<std::uint8_t>& bytes = requests[0].bytes;
    // Four bytes of header and code plus a ten-byte name make 14. The check must abort the test,
    // since the name below is copied through iterators that a shorter frame would not cover.
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 0xC1);
    EXPECT_EQ(bytes[2], 0xF3);
    EXPECT_EQ(bytes[3], 0x03);
    const std::string name(bytes.begin() + 4, bytes.begin() + 14);
    // The name field has a fixed width: the six letters of "Tester" are followed by four zero
    // bytes, and the comparison covers those zeros too.
    EXPECT_EQ(name, std::string("Tester") + std::string(4, '\0'));
}

TEST(WorldSceneConstruction, beforeAMapOnlyTheLoadingStripAndTheCursorAreDrawn)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    kit.canvas.recording = true;
    const FrameInfo frame = kit.frame();
    kit.drawFrame(*scene, frame);

    const std::vector<UiCall>& calls = kit.canvas.calls;
    // An ASSERT, because the loop and the cursor checks index calls 0 to 3.
    ASSERT_EQ(calls.size(), 4u);
    struct Strip
    {
        float x;
        float width;
    };
    // The three pieces adjoin without a gap: 0 + 256 = 256, 256 + 128 = 384, and 384 + 256 = 640,
    // the right end of the strip. The middle piece is half as wide as its neighbours, so its
    // source rectangle is narrower as well.
    const Strip strip[3] = {{0, 256}, {256, 128}, {384, 256}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, UiCall::Kind::Image);
        EXPECT_EQ(calls[i].rect, (UiRect{strip[i].x, 100, strip[i].width, 256}));
        EXPECT_EQ(calls[i].source, (UiRect{0, 0, strip[i].width, 256}));
        EXPECT_EQ(calls[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(calls[i].texture, scene->testState().loadingTextures[i]);
    }
    EXPECT_EQ(calls[3].kind, UiCall::Kind::Image);
    EXPECT_EQ(calls[3].texture, scene->testState().cursor);
    EXPECT_EQ(calls[3].rect.width, 24.0f);
    EXPECT_EQ(calls[3].blend, 1) << "blended: the pointer's clear pixels leave what is below it";
    EXPECT_TRUE(scene->testState().loadingScreenDrawn);

    // The boxes and windows that show without a map come on top once open; the world's windows do not.
    kit.canvas.calls.clear();
    scene->testState().messageBox.show({"Lost"}, 0xFFFFFFFFu, true);
    scene->testState().gameMenu->menu.visible = true;
    scene->testState().inventory.isOpen = true;
    kit.drawFrame(*scene, frame);
    EXPECT_GT(kit.canvas.calls.size(), 4u);
    // Only the inventory stays open for the second draw, so a fifth call could come from nothing
    // else opened here.
    scene->testState().messageBox.visible = false;
    scene->testState().gameMenu->menu.visible = false;
    kit.canvas.calls.clear();
    kit.drawFrame(*scene, frame);
    EXPECT_EQ(kit.canvas.calls.size(), 4u) << "the open inventory is not drawn before a map";
}

TEST(WorldSceneConstruction, theChatLogStartsWithBlankLinesThatStoreNothing)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    EXPECT_TRUE(scene->testState().chatWindow.log.lines.empty());
    for (const auto& request : kit.audio.takeRecorded())
    {
        EXPECT_NE(request.kind, Kind::Play) << request.path;
    }
    // The sender is empty here too, so it is the missing text, not the missing sender, that keeps
    // a line out of the log.
    scene->testState().chatWindow.addMessage("", "hello", ChatKind::System);
    EXPECT_EQ(scene->testState().chatWindow.log.lines.size(), 1u);
}

TEST(WorldSceneConstruction, eventTiersOfBothEventsAndOfClassThree)
{
    SceneKit kit(false);
    const auto scene = makeScene(kit);
    const EventSchedule& schedule = scene->testState().eventWindows->windows.schedule;
    EXPECT_EQ(schedule.brackets[0], (LevelBracket{10, 99}));
    EXPECT_EQ(schedule.brackets[3], (LevelBracket{250, 99999}));
    // Each bracket starts one level above the end of the one before, so from the lowest level up a
    // level has exactly one row. Class three moves up earlier: level 70 is in row 0 of the plain
    // table but in row 1 of the class-three table.
    const LevelBracket plain[6] = {{15, 80}, {81, 130}, {131, 180}, {181, 230}, {231, 280}, {281, 99999}};
    const LevelBracket classThree[6] = {{10, 60}, {61, 110}, {111, 160}, {161, 210}, {211, 260}, {261, 99999}};
    for (int row = 0; row < 6; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(schedule.classBracket(row, false), plain[row]);
        EXPECT_EQ(schedule.classBracket(row, true), classThree[row]);
    }
}

TEST(WorldSceneConstruction, leavesNoVoicePlayingWhenDestroyed)
{
    SceneKit kit(false);
    auto scene = makeScene(kit);
    kit.audio.playMusic("Music/RaVarad.mp3");
    kit.audio.playLoop("Sound/aWind.wav");
    kit.audio.play("Sound/iButtonClick.wav");
    // Drops the requests of construction and of the three calls above, so that what is read next
    // was caused by the destructor.
    kit.audio.takeRecorded();
    // The kit outlives the scene, which lets its audio be examined after the scene is gone.
    scene.reset();

    std::vector<std::string> stoppedLoops;
    for (const auto& request : kit.audio.takeRecorded())
    {
        if (request.kind == Kind::StopLoop)
        {
            stoppedLoops.push_back(request.path);
        }
    }
    // Comparing whole vectors also fixes the order and the number of stops: one for each ambient
    // loop, whether or not this test started it.
    EXPECT_EQ(stoppedLoops,
              (std::vector<std::string>(WorldScene::kAmbientLoops.begin(), WorldScene::kAmbientLoops.end())));
    const auto voices = kit.audio.activeVoices();
    EXPECT_TRUE(std::none_of(voices.begin(), voices.end(), [](const Audio::VoiceInfo& v) { return v.playing; }));
}

} // namespace
} // namespace zq::test
