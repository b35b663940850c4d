// Whole launcher frames drawn for real under the offscreen driver: the Play button is gold when the game can
// start and slate when not, the interface is not blank, and the frame is saved as a PNG to look at.
#include "launcher/LauncherScene.hpp"
#include "tests/launcher/LauncherSceneFixture.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/PngWriter.hpp"

#include <gtest/gtest.h>

#include <array>

namespace
{

using zq::UpdaterStatusCode;
using zq::test::LauncherSceneTest;

using Rgb = std::array<int, 3>;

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

    Rgb at(const zq::Image& image, int x, int y) const
    {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
        return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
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

} // namespace
