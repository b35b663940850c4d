// Whole launcher frames drawn for real: under the offscreen driver the Play button is gold when the game can
// start and slate when not and the interface is not blank, a long file name on the status line ends before the
// figures beside it, and the first place's frames with a face seen edge-on are drawn; under Xvfb the background
// world fills its window (the town's trees as the camera comes in), the veil darkens it in the middle of a
// transition and the caption names the place. The frames are saved as PNGs to look at.
#include "graphics/Samplers.hpp"
#include "graphics/UiCanvas.hpp"
#include "launcher/LauncherScene.hpp"
#include "tests/launcher/LauncherSceneFixture.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tests/support/XvfbRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace
{

using zq::UpdaterStatusCode;
using zq::test::LauncherSceneTest;

using zq::test::at;
using zq::test::Rgb;

class LauncherFrameTest : public LauncherSceneTest
{
protected:
    // Runs frames on a stepped clock until the opening curtain and the entrance are over, capturing the last.
    zq::Image drawSettled()
    {
        EXPECT_TRUE(mApp->start());
        for (int i = 0; i < 40; ++i)
        {
            mClockNs += 10 * 1'000'000'000ull / 75; // ten fixed steps a frame, the most one frame runs
            if (i == 39)
            {
                mApp->renderDevice().requestCapture();
            }
            EXPECT_TRUE(mApp->frame());
        }
        auto image = mApp->renderDevice().takeCapture();
        EXPECT_TRUE(image);
        return image ? *image : zq::Image{};
    }

    // Steps the scene itself to just before `time`, then draws three frames of one fixed step each and
    // captures the last.
    zq::Image shotAt(double time)
    {
        while (scene().clock() < time - 0.05)
        {
            scene().simulate(static_cast<float>(std::min(0.5, time - 0.04 - scene().clock())));
        }
        for (int i = 0; i < 3; ++i)
        {
            mClockNs += 1'000'000'000ull / 75;
            if (i == 2)
            {
                mApp->renderDevice().requestCapture();
            }
            EXPECT_TRUE(mApp->frame());
        }
        auto image = mApp->renderDevice().takeCapture();
        EXPECT_TRUE(image);
        return image ? *image : zq::Image{};
    }

    // Counts the pixels of a rectangle of the interface (640x480 units) that pass a test.
    template <typename Test> int count(const zq::Image& image, float x0, float y0, float x1, float y1, Test test) const
    {
        const float sx = static_cast<float>(image.width) / 640.0f;
        const float sy = static_cast<float>(image.height) / 480.0f;
        int n = 0;
        for (int y = static_cast<int>(y0 * sy); y < static_cast<int>(y1 * sy); ++y)
        {
            for (int x = static_cast<int>(x0 * sx); x < static_cast<int>(x1 * sx); ++x)
            {
                n += test(zq::test::pixelAt(image, {x, y})) ? 1 : 0;
            }
        }
        return n;
    }

    std::uint64_t mClockNs = 1'000'000'000'000ull;
};

TEST_F(LauncherFrameTest, playIsGoldWhenReadyAndSlateWhenNot)
{
    zq::test::UpdaterFixture::addFile("Data/Local/text.bin", zq::test::patternBytes(300, 1));
    publish("1.0");
    writeFeed("news", R"({"news":[{"date":"2024-05-07","title":"Rizuru monsters have arrived","author":"The team",)"
                      R"("url":"http://127.0.0.1/"},{"date":"2024-05-01","title":"Server maintenance","author":"",)"
                      R"("url":"http://127.0.0.1/"}]})");
    struct Case
    {
        bool keyed;
        bool gold;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        auto s = setup();
        if (!c.keyed)
        {
            s.publisherKey.reset();
        }
        mAppClock = [this] { return mClockNs; };
        start(s, true);
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                return (!c.keyed || scene().status().code == UpdaterStatusCode::UpToDate) &&
                       scene().feeds().newsLoaded && scene().feeds().serverStatus.has_value();
            }));
        const zq::Image image = drawSettled();
        ASSERT_EQ(image.width, 1280);
        ASSERT_EQ(image.height, 720);
        const std::string name = c.keyed ? "launcher-ready.png" : "launcher-no-key.png";
        zq::test::writePng(mRoot / name, image.width, image.height, image.pixels);

        // Inside the Play button's face, left of its label: (500, 422) in interface units.
        const Rgb face = at(image, 1000, 633);
        if (c.gold)
        {
            EXPECT_GT(face[0], 200) << name;
            EXPECT_GT(face[1], 150) << name;
            EXPECT_LT(face[2], 70) << name;
        }
        else
        {
            EXPECT_LT(face[0], 80) << name;
            EXPECT_LT(face[1], 80) << name;
            EXPECT_LT(face[2], 90) << name;
        }
        // The title bar's name is drawn in gold near its left end.
        int goldInTitle = 0;
        for (int y = 0; y < 45; ++y)
        {
            for (int x = 32; x < 300; ++x)
            {
                const Rgb p = at(image, x, y);
                goldInTitle += p[0] > 180 && p[1] > 130 && p[2] < 80 ? 1 : 0;
            }
        }
        EXPECT_GT(goldInTitle, 100) << name;
        stop();
    }
}

// A download whose path is longer than the status line has room for: the path loses its front, and the file's own
// name ends a gap before the figures right-aligned beside it.
TEST_F(LauncherFrameTest, aLongFileNameEndsBeforeTheFiguresBesideIt)
{
    const std::string path = "Data/Player/Armour/Northern Kingdoms/Sets of the Old Guard/FullPlateOfTheOldGuard05.bmd";
    zq::test::UpdaterFixture::addFile(path, zq::test::patternBytes(3000, 1));
    publish("1.0");
    mServer->setFault("patches/chunks/" + mManifest.files[0].chunks[0].sha256,
                      zq::tools::failWith(zq::tools::Fault::Stall));
    auto s = setup();
    s.http.stallTimeout = std::chrono::seconds(600); // the download waits until the test ends
    mAppClock = [this] { return mClockNs; };
    start(s);
    ASSERT_TRUE(pumpUntil(
        [&]
        { return scene().status().code == UpdaterStatusCode::Downloading && scene().status().currentFile == path; }));
    mApp->uiCanvas().recording = true;
    const zq::Image image = drawSettled();
    zq::test::writePng(mRoot / "launcher-long-file.png", image.width, image.height, image.pixels);

    // The status line's two texts: the first at the bar's left end, the figures ending at its right end.
    const zq::UiCall* first = nullptr;
    const zq::UiCall* figures = nullptr;
    for (const zq::UiCall& call : mApp->uiCanvas().calls)
    {
        if (call.kind == zq::UiCall::Kind::Text && call.text.starts_with("Downloading "))
        {
            first = &call;
        }
        if (call.kind == zq::UiCall::Kind::Text && call.text.find(" MB of ") != std::string::npos)
        {
            figures = &call;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(first->rect.y, figures->rect.y);
    EXPECT_NEAR(figures->rect.x + figures->rect.width, 478.0f, 0.01f);
    EXPECT_LE(first->rect.x + first->rect.width + 8.0f, figures->rect.x + 0.01f) << first->text;
    EXPECT_TRUE(first->text.starts_with("Downloading ...")) << first->text;
    EXPECT_TRUE(first->text.ends_with("/FullPlateOfTheOldGuard05.bmd")) << first->text;
    stop();
}

TEST_F(LauncherFrameTest, theWorldFillsItsWindowAndTheVeilCoversItUnderXvfb)
{
    if (!zq::test::underXvfb())
    {
        if (!zq::test::xvfbAvailable())
        {
            GTEST_SKIP() << "xvfb-run is missing: install xvfb to draw the launcher in a real window";
        }
        zq::test::runUnderXvfb("LauncherFrameTest.theWorldFillsItsWindowAndTheVeilCoversItUnderXvfb");
        return;
    }
    ASSERT_STREQ(std::getenv("SDL_VIDEODRIVER"), "x11");
    auto s = setup();
    s.seed = 3;
    s.localTime = []
    {
        std::tm noon{};
        noon.tm_hour = 12;
        return noon;
    };
    mAppClock = [this] { return mClockNs; };
    start(s, true, true);
    ASSERT_TRUE(scene().backgroundEnabled());
    ASSERT_TRUE(mApp->start());
    const std::filesystem::path output = zq::test::outputFolder() / "launcher-world";
    std::filesystem::create_directories(output);

    const auto ink = [](const Rgb& p)
    { return std::abs(p[0] - 13) <= 8 && std::abs(p[1] - 15) <= 8 && std::abs(p[2] - 22) <= 8; };
    const auto gold = [](const Rgb& p) { return p[0] > 180 && p[1] > 130 && p[2] < 90; };
    // The upper part of the world window, clear of its outline, its shaded lower edge and its caption.
    constexpr float kLeft = 20.0f;
    constexpr float kTop = 50.0f;
    constexpr float kRight = 374.0f;
    constexpr float kBottom = 140.0f;
    const int window = static_cast<int>((kRight - kLeft) * 2.0f) * static_cast<int>((kBottom - kTop) * 1.5f);

    // Three seconds in, as the camera comes in high over the town, the window frames the trees north of the
    // square: the far field beyond them shows only sky and fog.
    const zq::Image opening = shotAt(3.0);
    zq::test::writePng(output / "place-0-opening.png", opening.width, opening.height, opening.pixels);
    const int sky =
        count(opening, kLeft, kTop, kRight, kBottom, [](const Rgb& p) { return p[2] > p[0] + 12 && p[2] > p[1] + 8; });
    EXPECT_LT(sky, window * 85 / 100) << "the town's trees";

    // Ten seconds into the first place: terrain in the window, the caption in gold.
    const zq::Image world = shotAt(10.0);
    ASSERT_EQ(world.width, 1280);
    ASSERT_EQ(world.height, 720);
    zq::test::writePng(output / "place-0.png", world.width, world.height, world.pixels);
    EXPECT_EQ(scene().currentPlace(), 0u);
    ASSERT_NE(scene().world(), nullptr);
    const int notInk = count(world, kLeft, kTop, kRight, kBottom, [&](const Rgb& p) { return !ink(p); });
    EXPECT_GT(notInk, window * 9 / 10);
    const int grass =
        count(world, kLeft, kTop, kRight, kBottom, [](const Rgb& p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; });
    EXPECT_GT(grass, window / 10) << "the demo map's grass";
    EXPECT_GT(count(world, 22.0f, 130.0f, 200.0f, 170.0f, gold), 60) << "Live from Rizodidi";

    // In the middle of the transition the veil covers the window in ink.
    const zq::Image veiled = shotAt(36.7);
    zq::test::writePng(output / "transition.png", veiled.width, veiled.height, veiled.pixels);
    EXPECT_GT(scene().transitionVeil(scene().clock()), 0.99f);
    EXPECT_GT(count(veiled, kLeft, kTop, kRight, kBottom, ink), window * 99 / 100);
    stop();
}

// 1.27 s into the first place the eye lies within a hundredth of a degree of the plane of a face of the place
// character at (118, 113): its texture coordinates change by about a million texels per pixel. The software
// driver's anisotropic filter (at any anisotropy above 1) walks that whole footprint, and such a frame took minutes
// in the launcher's first seconds. Under that driver the world samplers filter without anisotropy and these frames
// are drawn at once; should they filter anisotropically again, the test runs into its time-out.
TEST_F(LauncherFrameTest, theFirstPlacesFramesWithAFaceSeenEdgeOnAreDrawn)
{
    auto s = setup();
    s.seed = 1;
    mAppClock = [this] { return mClockNs; };
    start(s, true, true);
    ASSERT_TRUE(mApp->start());
    ASSERT_TRUE(zq::gpu::softwareRasteriser());
    EXPECT_EQ(zq::contextWorldAnisotropy(), 1);
    while (scene().clock() < 1.25)
    {
        scene().simulate(1.0f / 75.0f);
    }
    // One step a frame: the frames at 1.2533, 1.2667 and 1.28 s.
    for (int i = 0; i < 4; ++i)
    {
        mClockNs += 1'000'000'000ull / 75;
        ASSERT_TRUE(mApp->frame());
    }
    EXPECT_GE(scene().clock(), 1.27);
    stop();
}

} // namespace
