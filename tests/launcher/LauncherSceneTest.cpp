// The launcher scene against a real update site: first installation and relaunch, self-update, retries,
// the missing key, Play and "--play", the game start with its ticket, window buttons and news links.
#include "launcher/LauncherScene.hpp"

#include "launcher/GameLaunch.hpp"
#include "launcher/updater/DeploymentSettings.hpp"
#include "tests/launcher/LauncherSceneFixture.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/StubProcess.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using zq::UpdaterStatusCode;
using zq::test::LauncherSceneTest;
using zq::test::patternBytes;

// The point the tests click for Play, in the same coordinates as the window buttons. Refused and
// accepted clicks share it, so a click that starts nothing was turned down by the scene's state
// and did not simply miss the button.
constexpr float kPlayX = 560.0f;
constexpr float kPlayY = 435.0f;

TEST_F(LauncherSceneTest, aFirstInstallationWithoutDataRelaunchesOnceThenQuits)
{
    addFile("Data/Local/text.bin", patternBytes(3000, 1));
    addFile("main", patternBytes(500, 2), true);
    publish("1.0");
    // Set before start(), so that a step can see the updater at Downloading. The next test covers
    // the run in which no step does.
    holdAtDownloading();
    start(setup());
    EXPECT_FALSE(scene().backgroundEnabled());

    ASSERT_TRUE(pumpUntil([&] { return scene().quitRequested(); }));
    EXPECT_EQ(scene().status().code, UpdaterStatusCode::UpToDate);
    // One entry per relaunch, holding its self-updated flag: a single false means one relaunch
    // after installing files, with the launcher itself not replaced.
    EXPECT_EQ(mRelaunches, std::vector<bool>{false});
    EXPECT_EQ(zq::test::readFile(mGame / "main"), patternBytes(500, 2));
    // The scene can still be stepped after it has asked to quit. These 20 steps, about 0.27 s,
    // must neither relaunch again nor start the game.
    for (int i = 0; i < 20; ++i)
    {
        scene().simulate(1.0f / 75.0f);
    }
    EXPECT_EQ(mRelaunches.size(), 1u);
    EXPECT_EQ(mLaunches, 0);
}

TEST_F(LauncherSceneTest, aFirstInstallationRelaunchesEvenWhenItsDownloadFellBetweenTwoSteps)
{
    addFile("Data/Local/text.bin", patternBytes(3000, 1));
    publish("1.0");
    start(setup());
    // No step runs while the updater works, so no status copy ever shows Downloading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The manifest signature in the game folder is taken as the sign that the install is through.
    // The loop must not step the scene, or a status copy could show Downloading; the deadline only
    // keeps it finite, and the checks below then decide.
    while (!fs::exists(mGame / "launcher-manifest.sig") && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The first steps run here, when the install is already done, so the relaunch cannot depend on
    // a step having seen the download.
    ASSERT_TRUE(pumpUntil([&] { return scene().quitRequested(); }));
    EXPECT_EQ(scene().status().code, UpdaterStatusCode::UpToDate);
    EXPECT_EQ(mRelaunches, std::vector<bool>{false});
}

TEST_F(LauncherSceneTest, theFilesRowCountsACheckThatEndedBetweenTwoSteps)
{
    addFile("Data/Local/text.bin", patternBytes(3000, 1));
    addFile("main", patternBytes(500, 2), true);
    publish("1.0");
    // Started with game data, so the finished update leaves the scene running and its counts can
    // be read without a relaunch.
    start(setup(), true);
    // No step runs while the updater checks and installs, so no status copy ever shows CheckingFiles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(mGame / "launcher-manifest.sig") && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
    // Both published files count, text.bin and main, although no step saw the check going on. Row
    // 1 of the client rows shows the same number as text.
    EXPECT_EQ(scene().filesChecked(), 2u);
    EXPECT_EQ(zq::clientRows(scene().status(), scene().filesChecked())[1].value, "2 checked");
}

TEST_F(LauncherSceneTest, withGameDataAFinishedUpdateDoesNotRelaunch)
{
    addFile("Data/Local/text.bin", patternBytes(3000, 1));
    publish("1.0");
    // The same hold as in the first installation, so the download is seen here too. What differs
    // is the game data present at the start, and that alone must prevent the relaunch.
    holdAtDownloading();
    start(setup(), true);
    EXPECT_TRUE(scene().backgroundEnabled());
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
    // One step beyond UpToDate, so that a relaunch or quit decided only after the status changed
    // would still be caught.
    scene().simulate(1.0f / 75.0f);
    EXPECT_TRUE(mRelaunches.empty());
    EXPECT_FALSE(scene().quitRequested());
    EXPECT_TRUE(zq::playReady(scene().status().code));
}

// An install resumed in a folder that already held the texts but not the places' maps: the data loads, no place
// has a world, and the maps it installs are not in the Data folder's index, made at start. It relaunches so that
// they are; with a world shown, an update that adds data files does not.
TEST_F(LauncherSceneTest, aResumedInstallationWithoutTheMapsAtItsStartRelaunchesOnce)
{
    addFile("Data/World1/Terrain.map", patternBytes(2000, 3));
    publish("1.0");
    holdAtDownloading();
    // Each pass uses a program folder of its own. With a shared one the second pass would find the
    // map installed by the first, and its update would add nothing.
    for (const bool withPlaces : {false, true})
    {
        SCOPED_TRACE(withPlaces);
        // The fixture's record outlives a single start(), so the first pass's relaunch would
        // otherwise be counted in the second.
        mRelaunches.clear();
        auto s = setup();
        // The program's own folder is the game folder here, so that the install lands in the Data folder it reads.
        s.basePath = (mRoot / (withPlaces ? "program-with-places" : "program-with-data")).string() + "/";
        start(s, true, withPlaces);
        EXPECT_TRUE(scene().backgroundEnabled());
        EXPECT_EQ(scene().world() != nullptr, withPlaces);
        ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
        // Two steps after the update ended: the first may relaunch, the second must not do so
        // again.
        scene().simulate(1.0f / 75.0f);
        scene().simulate(1.0f / 75.0f);
        EXPECT_EQ(mRelaunches, withPlaces ? std::vector<bool>{} : std::vector<bool>{false});
        EXPECT_EQ(scene().quitRequested(), !withPlaces);
        EXPECT_TRUE(fs::exists(s.basePath + "Data/World1/Terrain.map"));
        // The running scene is ended before the next pass starts another one in the same fixture.
        stop();
    }
}

TEST_F(LauncherSceneTest, aReplacedLauncherRelaunchesOnceWithTheSelfUpdatedFlag)
{
    const fs::path launcher = mGame / "launcher";
    zq::test::writeFile(launcher, std::string_view("#!/bin/sh\necho old\n"));
    fs::permissions(launcher, fs::perms(0755), fs::perm_options::replace);
    // The padding is one long shell comment, so the new launcher stays a valid script while its
    // 2019 bytes differ from the old one in size as well as in content.
    const auto newLauncher = zq::test::bytesOf("#!/bin/sh\necho new\n" + std::string(2000, '#'));
    addFile("game.bin", patternBytes(100, 1));
    publish("2.0", 1, {}, &newLauncher);
    auto s = setup();
    s.launcherPath = launcher;
    // Game data is present, so the relaunch expected below can only come from the replaced
    // launcher and not from a first installation.
    start(s, true);

    ASSERT_TRUE(pumpUntil([&] { return scene().quitRequested(); }));
    EXPECT_EQ(scene().status().code, UpdaterStatusCode::RestartingLauncher);
    // The single true is the self-updated flag, which tells the next launcher that it has just
    // been replaced.
    EXPECT_EQ(mRelaunches, std::vector<bool>{true});
    EXPECT_EQ(zq::test::readFile(launcher), newLauncher);
    scene().simulate(1.0f);
    EXPECT_EQ(mRelaunches.size(), 1u);
}

TEST_F(LauncherSceneTest, failuresRetryAfterGrowingWaitsWithANewUpdater)
{
    // No release on the site: every run fails.
    start(setup());
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::Failed; }));
    EXPECT_EQ(scene().status().error, "The update server has no release yet (no manifest.json).");
    // The wait doubles from 10 seconds and is capped: 10, 20, 40, then 60 instead of 80, and 60
    // from there on. The second 60 shows that the cap holds.
    for (const float wait : {10.0f, 20.0f, 40.0f, 60.0f, 60.0f})
    {
        const int made = mUpdatersMade;
        EXPECT_TRUE(scene().retryArmed());
        // pumpUntil stops at the step that shows the failure, so the countdown still has its full
        // length here.
        EXPECT_FLOAT_EQ(scene().retryCountdown(), wait);
        // The two steps lie on either side of the end of the wait. For 10 seconds the first
        // reaches 9.95, where no updater may be made yet, and the second reaches 10.05, where
        // exactly one must be.
        scene().simulate(wait - 0.05f);
        EXPECT_EQ(mUpdatersMade, made) << wait;
        scene().simulate(0.1f);
        EXPECT_EQ(mUpdatersMade, made + 1) << wait;
        EXPECT_FALSE(scene().retryArmed());
        // The new updater has to fail as well before the next pass, since that failure arms the
        // longer wait checked at the top of the loop.
        ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::Failed; }));
    }
    // The failure before the loop and the five inside it make six.
    EXPECT_EQ(scene().retryCount(), 6);
}

TEST_F(LauncherSceneTest, withoutAKeyTheStatusSaysSoAndNoUpdaterIsEverMade)
{
    auto s = setup();
    s.publisherKey.reset();
    // The play flag is set too, so the test also shows that a missing key keeps the automatic
    // start from happening.
    s.play = true;
    start(s, true);
    // 300 seconds of scene time, five times the longest retry wait, so a retry armed by mistake
    // would have run out and made an updater.
    for (int i = 0; i < 300; ++i)
    {
        scene().simulate(1.0f);
    }
    EXPECT_EQ(scene().status().code, UpdaterStatusCode::Failed);
    EXPECT_EQ(scene().status().error, zq::kMissingPublisherKeyMessage);
    EXPECT_FALSE(scene().hasUpdater());
    EXPECT_FALSE(scene().retryArmed());
    EXPECT_EQ(mUpdatersMade, 0);
    click(kPlayX, kPlayY);
    EXPECT_EQ(mLaunches, 0);
    EXPECT_FALSE(scene().quitRequested());
    const auto lines =
        zq::statusLines(scene().status(), scene().notice(), scene().retryArmed(), scene().retryCountdown(), 0.0);
    EXPECT_TRUE(lines.red);
    // The second line stays empty because no retry is armed: without a key there is nothing to
    // count down to.
    EXPECT_EQ(lines.second, "");
}

TEST_F(LauncherSceneTest, playDoesNothingWhileTheFilesAreNotReady)
{
    // The manifest request stalls: the updater stays at Connecting.
    publish("1.0");
    mServer->setFault("patches/manifest.json", zq::tools::failWith(zq::tools::Fault::Stall));
    start(setup());
    scene().simulate(1.0f);
    // An assertion and not an expectation: the click below proves something only while the updater
    // is still at Connecting.
    ASSERT_EQ(scene().status().code, UpdaterStatusCode::Connecting);
    click(kPlayX, kPlayY);
    EXPECT_EQ(mLaunches, 0);
    EXPECT_FALSE(scene().quitRequested());
}

TEST_F(LauncherSceneTest, playStartsTheStubGameWithItsTicket)
{
    addFile("Data/Local/text.bin", patternBytes(300, 1));
    publish("1.0");
    // The stub lies in a folder apart from the installed files, so the report and the ticket read
    // below can only come from this launch.
    const fs::path gameFolder = mRoot / "stub-game";
    fs::create_directories(gameFolder);
    zq::test::copyStub(gameFolder / "main");
    // Replaces the fixture's launch with the real one. The folder is passed with its trailing
    // slash, in the same form as the setup's base path.
    mLaunch = [&] { return zq::launchGameFrom(gameFolder.string() + "/"); };
    start(setup(), true);
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
    EXPECT_FALSE(scene().quitRequested());

    click(kPlayX, kPlayY);
    EXPECT_EQ(mLaunches, 1);
    EXPECT_TRUE(scene().quitRequested());
    // The stub must have ended before its report is read, or the report could still be missing or
    // half written.
    EXPECT_EQ(zq::test::waitForAnyChild(), 0);
    const auto report = zq::test::readStubReport(gameFolder);
    ASSERT_TRUE(report);
    const std::string ticketLine = zq::test::readText(gameFolder / "launch-ticket");
    // Argument 0 is the program itself, which leaves the ticket as the only argument passed. It
    // has to equal the first 32 characters of the ticket file; whatever follows them in the file
    // is not on the command line.
    ASSERT_EQ(report->arguments.size(), 2u);
    EXPECT_EQ(report->arguments[1], "--launch-ticket=" + ticketLine.substr(0, 32));
}

TEST_F(LauncherSceneTest, aFailedGameStartShowsTheNoticeAndPlayStaysReady)
{
    publish("1.0");
    mLaunch = [] { return false; };
    start(setup(), true);
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
    click(kPlayX, kPlayY);
    EXPECT_EQ(mLaunches, 1);
    EXPECT_FALSE(scene().quitRequested());
    EXPECT_EQ(scene().notice(), "The game was not found next to the launcher.");
    // The status is still UpToDate, yet the notice takes the first line and turns it red.
    const auto lines = zq::statusLines(scene().status(), scene().notice(), false, 0.0f, 0.0);
    EXPECT_EQ(lines.first, "The game was not found next to the launcher.");
    EXPECT_TRUE(lines.red);
    // A failed start must not use up the Play button: the second click reaches the launch again,
    // which makes two.
    click(kPlayX, kPlayY);
    EXPECT_EQ(mLaunches, 2);
}

TEST_F(LauncherSceneTest, playFlagStartsTheGameOnceWhenOffline)
{
    addFile("Data/Local/text.bin", patternBytes(300, 1));
    publish("1.0");
    // The first run only installs the files. The play flag is set for the second run alone, so the
    // one launch counted below belongs to the offline start.
    start(setup(), true);
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::UpToDate; }));
    stop();

    // The site is gone; the installed copy is complete. Its address refuses from a port kept bound without
    // listening: a port merely freed could be taken meanwhile by any other program on the machine.
    auto s = setup();
    s.play = true;
    mServer.reset();
    const zq::testserver::RefusingPort gone;
    s.siteAddress = "http://127.0.0.1:" + std::to_string(gone.port()) + "/";
    start(s, true);
    ASSERT_TRUE(pumpUntil([&] { return scene().quitRequested(); }));
    // Offline differs from Failed in that the complete installed copy can be played without the
    // site, so the play flag takes effect here.
    EXPECT_EQ(scene().status().code, UpdaterStatusCode::Offline);
    EXPECT_EQ(mLaunches, 1);
    // The status stays Offline and the flag stays set, so a further step would start a second game
    // if the start were not remembered.
    scene().simulate(1.0f);
    EXPECT_EQ(mLaunches, 1);
}

TEST_F(LauncherSceneTest, playFlagNeverStartsTheGameAfterAFailure)
{
    auto s = setup();
    s.play = true;
    start(s, true);
    ASSERT_TRUE(pumpUntil([&] { return scene().status().code == UpdaterStatusCode::Failed; }));
    // 30 steps of half a second make 15 seconds, past the first retry wait of 10, so the flag is
    // held back across a retry too.
    for (int i = 0; i < 30; ++i)
    {
        scene().simulate(0.5f);
    }
    EXPECT_EQ(mLaunches, 0);
}

TEST_F(LauncherSceneTest, aTriedRelaunchBlocksTheAutomaticStart)
{
    addFile("Data/Local/text.bin", patternBytes(3000, 1));
    publish("1.0");
    holdAtDownloading();
    mRelaunchWorks = false;
    auto s = setup();
    s.play = true;
    // No game data at the start, so the finished install calls for a relaunch, which the fixture
    // then reports as failed.
    start(s);
    // Waits for the attempt itself, because a failed relaunch does not ask to quit and waiting for
    // quitRequested() would run out.
    ASSERT_TRUE(pumpUntil([&] { return !mRelaunches.empty(); }));
    scene().simulate(1.0f);
    EXPECT_EQ(mRelaunches, std::vector<bool>{false});
    EXPECT_EQ(scene().notice(), "Please start the launcher again.");
    // The files are ready and the play flag is set, so only the attempted relaunch holds the game
    // back.
    EXPECT_EQ(mLaunches, 0);
    EXPECT_FALSE(scene().quitRequested());
}

TEST_F(LauncherSceneTest, windowButtonsMinimiseOncePerPressAndClose)
{
    auto s = setup();
    // Without a key no updater is made, so a request to quit can only come from the close button.
    s.publisherKey.reset();
    start(s);
    EXPECT_FALSE(scene().takeMinimizeRequest());
    click(600.0f, 15.0f);
    EXPECT_TRUE(scene().takeMinimizeRequest());
    EXPECT_FALSE(scene().takeMinimizeRequest());
    // Two presses before the request is taken leave one request, not two: taking it clears it, and
    // the next call returns false.
    click(600.0f, 15.0f);
    click(600.0f, 15.0f);
    EXPECT_TRUE(scene().takeMinimizeRequest());
    EXPECT_FALSE(scene().takeMinimizeRequest());
    EXPECT_FALSE(scene().quitRequested());
    click(630.0f, 15.0f);
    EXPECT_TRUE(scene().quitRequested());
    EXPECT_FALSE(scene().takeMinimizeRequest());
    EXPECT_EQ(scene().dragArea(), (std::pair{0.0625f, 0.075f}));
    EXPECT_EQ(scene().windowTitle(60.0f), "VO Vovivi");
    EXPECT_EQ(scene().nextScene(), nullptr);
}

TEST_F(LauncherSceneTest, onlyNewsLinksUnderTheSiteOpen)
{
    // The address ends in a slash. The look-alike link drops that slash and adds a digit, so an
    // address ending in ":8080/" gives ":80800/x". A prefix test without the slash would take this
    // other port for the site.
    const std::string site = siteAddress();
    writeFeed("news",
              R"({"news":[{"date":"2024-05-07","title":"Ours","author":"","url":")" + site +
                  R"(news/1"},{"date":"2024-05-08","title":"Theirs","author":"x","url":"http://example.invalid/"},)" +
                  R"({"date":"d","title":"Look-alike","author":"","url":")" + site.substr(0, site.size() - 1) +
                  R"(0/x"}]})");
    auto s = setup();
    s.publisherKey.reset();
    start(s);
    ASSERT_TRUE(pumpUntil([&] { return scene().feeds().newsLoaded; }));
    zq::FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    // The frame is prepared before the links are asked for, and their rectangles are then passed
    // to click() as they are.
    scene().prepare(frame);
    const auto links = scene().newsLinks();
    // All three items have a link area, also those outside the site, so the choice is made at the
    // click and not in the layout.
    ASSERT_EQ(links.size(), 3u);
    for (const auto& link : links)
    {
        click(link.x + link.w / 2.0f, link.y + link.h / 2.0f);
    }
    EXPECT_EQ(mOpened, std::vector<std::string>{site + "news/1"});

    // The pointer cursor shows over a link and goes again, once each.
    moveTo(links[1].x + 5.0f, links[1].y + 5.0f);
    // Two steps over the link must record one cursor change, since only changes are passed on. The
    // link is the foreign one: the pointer shows even where a click opens nothing.
    scene().simulate(0.1f);
    scene().simulate(0.1f);
    moveTo(5.0f, 100.0f);
    scene().simulate(0.1f);
    EXPECT_EQ(mCursor, (std::vector<bool>{true, false}));
}

// A news page that cannot be opened (no browser) is said in the status line for a few seconds, with the reason in
// the log; then the line shows the update's status again.
TEST_F(LauncherSceneTest, aNewsPageThatCannotBeOpenedIsSaidAndLogged)
{
    const std::string page = siteAddress() + "news/1";
    writeFeed("news", R"({"news":[{"date":"2024-05-07","title":"Ours","author":"","url":")" + page + R"("}]})");
    publish("1.0");
    mBrowserWorks = false;
    start(setup(), true);
    // The feed and the update finish in no fixed order, so both are waited for. The status must be
    // UpToDate before the click, because the line has to return to it at the end.
    ASSERT_TRUE(
        pumpUntil([&] { return scene().feeds().newsLoaded && scene().status().code == UpdaterStatusCode::UpToDate; }));
    zq::FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    scene().prepare(frame);
    ASSERT_EQ(scene().newsLinks().size(), 1u);
    const auto link = scene().newsLinks()[0];
    // Capturing starts just before the click, so the single line expected comes from it. The line
    // must hold both the page's address and the browser's reason.
    const zq::test::LogCapture log;
    click(link.x + link.w / 2.0f, link.y + link.h / 2.0f);
    EXPECT_EQ(mOpened, std::vector<std::string>{page});
    EXPECT_EQ(log.linesWith({page, "no browser here"}).size(), 1u);
    // Built from shownNotice(), which includes the passing message, where notice() holds only the
    // lasting one. As a lambda it reads the scene afresh at each check.
    const auto lines = [&] { return zq::statusLines(scene().status(), scene().shownNotice(), false, 0.0f, 0.0); };
    EXPECT_EQ(lines().first, "The news page could not be opened.");
    EXPECT_TRUE(lines().red);
    EXPECT_EQ(scene().notice(), ""); // not the notice that stays for the run

    // After five seconds the message still stands and after the sixth it is gone, so its time ends
    // between the two.
    for (int i = 0; i < 5; ++i)
    {
        scene().simulate(1.0f);
    }
    EXPECT_EQ(lines().first, "The news page could not be opened.");
    scene().simulate(1.0f);
    EXPECT_EQ(lines().first, "Up to date - ready to play");
    EXPECT_FALSE(lines().red);
}

TEST_F(LauncherSceneTest, atMostThreeServerRowsAreDrawn)
{
    std::string servers;
    for (int i = 0; i < 5; ++i)
    {
        servers +=
            std::string(i > 0 ? "," : "") + R"({"name":"S)" + std::to_string(i) + R"(","online":true,"players":1})";
    }
    writeFeed("status", R"({"online":5,"max":9,"servers":[)" + servers + "]}");
    auto s = setup();
    s.publisherKey.reset();
    start(s);
    ASSERT_TRUE(pumpUntil([&] { return scene().feeds().serverStatus.has_value(); }));
    // The feed keeps all five servers, so the limit of three is applied only when the rows are
    // drawn.
    ASSERT_EQ(scene().feeds().serverStatus->servers.size(), 5u);
    scene().simulate(3.0f); // past the entrance, so the rows are drawn opaque
    zq::FrameInfo frame;
    frame.width = 1280;
    frame.height = 720;
    scene().prepare(frame);
    // Each online row has one green status dot.
    const auto& vertices = mApp->uiCanvas().batch.vertices();
    int dots = 0;
    // The batch holds four vertices for each quad, so looking at every fourth one counts a dot
    // once. The colour must match exactly, which a row still fading in would not do.
    for (std::size_t i = 0; i + 3 < vertices.size(); i += 4)
    {
        dots += vertices[i].colour == zq::launcher_colours::kGreen ? 1 : 0;
    }
    EXPECT_EQ(dots, 3);
}

} // namespace
