// The scene's feed polling against the loopback site: intervals after success and failure, the body
// limit, documents kept through failures, and a quick end while a fetch hangs.
#include "launcher/LauncherScene.hpp"
#include "tests/launcher/LauncherSceneFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using zq::test::LauncherSceneTest;
using zq::tools::failWith;
using zq::tools::Fault;

// Drives the scene's status and news polling by moving its clock with simulate, so minutes of
// waiting pass at once. The scene is started without a publisher key, stepped, and pumped until no
// fetch is in flight; then the feed state, the next poll times and the server's request counts are
// compared. Faults and feed contents must be in place before the step that starts the fetch.
class LauncherFeedsTest : public LauncherSceneTest
{
protected:
    void startWithoutUpdater()
    {
        auto s = setup();
        s.publisherKey.reset();
        start(s);
    }

    bool bothTaken()
    {
        // A fetch that never started also counts as taken, which is why the tests check request
        // counts or results as well.
        return pumpUntil([&] { return !scene().statusFetching() && !scene().newsFetching(); });
    }
};

TEST_F(LauncherFeedsTest, afterASuccessTheNextFetchesStartThirtyAndThreeHundredSecondsLater)
{
    startWithoutUpdater();
    scene().simulate(100.0f);
    ASSERT_TRUE(bothTaken());
    EXPECT_TRUE(scene().feeds().serverStatus.has_value());
    EXPECT_TRUE(scene().feeds().newsLoaded);
    // Both times count from the clock at 100: 100 + 30 and 100 + 300.
    EXPECT_DOUBLE_EQ(scene().feeds().nextStatusPoll, 130.0);
    EXPECT_DOUBLE_EQ(scene().feeds().nextNewsPoll, 400.0);
    EXPECT_EQ(feedRequests("status"), 1u);

    // A fetch on the loopback site can finish within the step that starts it, so what is checked is whether the
    // site was asked, not whether a fetch is still in flight.
    scene().simulate(29.5f);
    ASSERT_TRUE(bothTaken());
    EXPECT_EQ(feedRequests("status"), 1u);
    // This brings the clock from 129.5 to exactly 130, so a poll is due at its time and not only
    // after it.
    scene().simulate(0.5f);
    ASSERT_TRUE(bothTaken());
    EXPECT_EQ(feedRequests("status"), 2u);
    scene().simulate(269.5f); // 399.5
    ASSERT_TRUE(bothTaken());
    EXPECT_EQ(feedRequests("news"), 1u);
    scene().simulate(0.5f);
    ASSERT_TRUE(bothTaken());
    EXPECT_EQ(feedRequests("news"), 2u);
    EXPECT_DOUBLE_EQ(scene().feeds().nextNewsPoll, 700.0);
}

TEST_F(LauncherFeedsTest, failuresFetchAgainFifteenSecondsAfterEachResult)
{
    mServer->setFault("api/launcher/status", failWith(Fault::ServerError));
    startWithoutUpdater();
    scene().simulate(1.0f);
    ASSERT_TRUE(bothTaken());
    EXPECT_TRUE(scene().feeds().statusFailed);
    EXPECT_FALSE(scene().feeds().serverStatus.has_value());
    EXPECT_DOUBLE_EQ(scene().feeds().nextStatusPoll, 16.0);
    EXPECT_EQ(zq::serverPlaceholder(scene().feeds().serverStatus, scene().feeds().statusFailed), "Offline");

    scene().simulate(14.5f);
    ASSERT_TRUE(bothTaken());
    EXPECT_EQ(feedRequests("status"), 1u);
    scene().simulate(0.5f);
    ASSERT_TRUE(bothTaken());
    EXPECT_TRUE(scene().feeds().statusFailed);
    // The second failure, at 16, again adds 15, so the wait does not grow with repeated failures.
    EXPECT_DOUBLE_EQ(scene().feeds().nextStatusPoll, 31.0);
    EXPECT_EQ(feedRequests("status"), 2u);
}

TEST_F(LauncherFeedsTest, anAcceptedDocumentStaysThroughLaterFailures)
{
    startWithoutUpdater();
    scene().simulate(1.0f);
    ASSERT_TRUE(bothTaken());
    const auto accepted = scene().feeds().serverStatus;
    ASSERT_TRUE(accepted);
    // The server answers normally here, but the fractional online count makes the document
    // unacceptable, which counts as a failure too.
    writeFeed("status", R"({"online":1.5,"max":2,"servers":[]})");
    scene().simulate(30.0f);
    ASSERT_TRUE(bothTaken());
    EXPECT_TRUE(scene().feeds().statusFailed);
    EXPECT_EQ(scene().feeds().serverStatus, accepted);
    // The clock stands at 1 + 30 = 31, and the failure adds 15.
    EXPECT_DOUBLE_EQ(scene().feeds().nextStatusPoll, 46.0);
}

TEST_F(LauncherFeedsTest, aBodyOverTheLimitIsAFailedFetch)
{
    const std::string document = R"({"news":[]})";
    struct Case
    {
        std::size_t size;
        bool accepted;
    };
    for (const Case c : {Case{262144, true}, Case{262145, false}})
    {
        // Trailing spaces leave the JSON valid, so the two cases differ only in size: 262144 bytes
        // pass and one more fails.
        writeFeed("news", document + std::string(c.size - document.size(), ' '));
        startWithoutUpdater();
        scene().simulate(1.0f);
        ASSERT_TRUE(bothTaken());
        EXPECT_EQ(scene().feeds().newsLoaded, c.accepted) << c.size;
        EXPECT_EQ(scene().feeds().newsFailed, !c.accepted) << c.size;
        stop();
    }
}

TEST_F(LauncherFeedsTest, endingTheSceneBreaksOffAHangingFetch)
{
    mServer->setFault("api/launcher/status", failWith(Fault::Stall));
    auto s = setup();
    s.publisherKey.reset();
    // Far longer than the 20 seconds allowed below, so the fetch's own time-out cannot be what
    // ends it.
    s.http.stallTimeout = std::chrono::seconds(120);
    start(s);
    scene().simulate(1.0f);
    // Waits for the status and the news request to reach the server, so that stop really meets a
    // fetch in progress.
    ASSERT_TRUE(mServer->waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_TRUE(scene().statusFetching());
    const auto before = std::chrono::steady_clock::now();
    stop();
    // The stalled request would hold the task for two minutes; the cancel ends it at once.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

} // namespace
