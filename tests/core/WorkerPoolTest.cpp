// Sequential fallbacks, real parallel runs, error hand-back and shut-down of the worker pool.
#include "core/WorkerPool.hpp"

#include "tests/support/ThreadsRefused.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <numeric>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

using zq::WorkerPool;

struct SequentialCase
{
    const char* name;
    int threads;
    std::size_t count;
    std::size_t minimum;
};

void PrintTo(const SequentialCase& c, std::ostream* out)
{
    *out << c.name;
}

class WorkerPoolSequentialTest : public testing::TestWithParam<SequentialCase>
{
};

TEST_P(WorkerPoolSequentialTest, runsOnTheCallerInOrder)
{
    const SequentialCase c = GetParam();
    WorkerPool pool(c.threads);
    std::vector<std::size_t> order;
    std::vector<std::thread::id> threads;
    pool.parallelFor(
        c.count,
        [&](std::size_t i)
        {
            // Unsynchronised on purpose: ThreadSanitizer flags it if any call left the caller.
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        },
        c.minimum);
    std::vector<std::size_t> expected(c.count);
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    EXPECT_EQ(order, expected);
    for (const std::thread::id id : threads)
    {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerPoolSequentialTest,
                         testing::Values(SequentialCase{"noItems", 4, 0, 0}, SequentialCase{"oneItem", 4, 1, 0},
                                         SequentialCase{"belowMinimum", 4, 7, 8},
                                         SequentialCase{"poolWithoutThreads", 0, 100, 0},
                                         SequentialCase{"negativeThreadCount", -3, 5, 0}),
                         [](const testing::TestParamInfo<SequentialCase>& param) { return param.param.name; });

// A loop of two whose calls each wait for the other: it only finishes when two threads run the body at once.
void expectTwoThreadsInALoop(WorkerPool& pool)
{
    std::latch both(2);
    std::atomic<int> calls{0};
    pool.parallelFor(
        2,
        [&](std::size_t)
        {
            both.arrive_and_wait();
            ++calls;
        },
        0);
    EXPECT_EQ(calls.load(), 2);
}

TEST(WorkerPoolTest, workersTakePartInALoop)
{
    WorkerPool pool(1);
    expectTwoThreadsInALoop(pool);
}

TEST(WorkerPoolTest, manyLoopsVisitEveryIndexOnce)
{
    WorkerPool pool(4);
    constexpr std::size_t count = 5000;
    std::vector<std::atomic<int>> visits(count);
    std::vector<std::uint64_t> values(count);
    for (int loop = 0; loop < 200; ++loop)
    {
        pool.parallelFor(
            count,
            [&](std::size_t i)
            {
                visits[i].fetch_add(1, std::memory_order_relaxed);
                values[i] = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(loop);
            },
            8);
        // The loop has returned: every write of this generation is visible here without more locking.
        const std::uint64_t sum = std::accumulate(values.begin(), values.end(), std::uint64_t{0});
        ASSERT_EQ(sum, static_cast<std::uint64_t>(loop) * count * (count - 1) / 2) << "loop " << loop;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(visits[i].load(), 200) << "index " << i;
    }
}

TEST(WorkerPoolTest, firstErrorIsRethrownAfterTheWholeLoop)
{
    WorkerPool pool(3);
    std::atomic<int> calls{0};
    EXPECT_THROW(pool.parallelFor(
                     64,
                     [&](std::size_t i)
                     {
                         ++calls;
                         if (i % 16 == 5)
                         {
                             throw std::runtime_error("bad item");
                         }
                     },
                     0),
                 std::runtime_error);
    EXPECT_EQ(calls.load(), 64);
    // The pool is still usable afterwards.
    std::atomic<int> again{0};
    pool.parallelFor(
        10, [&](std::size_t) { ++again; }, 0);
    EXPECT_EQ(again.load(), 10);
}

TEST(WorkerPoolTest, aPostedTaskRunsOnAWorkerWhileLoopsGoOnWithoutIt)
{
    WorkerPool pool(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> started;
    pool.post(
        [&started, released]
        {
            started.set_value(std::this_thread::get_id());
            released.wait();
        });
    EXPECT_NE(started.get_future().get(), std::this_thread::get_id());
    // The other worker and the caller must both be in the loop at once, and the loop must end while the task
    // still holds its worker: a loop that waited for every worker would never return.
    for (int loop = 0; loop < 3; ++loop)
    {
        expectTwoThreadsInALoop(pool);
    }
    release.set_value();
}

TEST(WorkerPoolTest, waitingTasksRunBeforeShutDownAndWithoutWorkersOnTheCaller)
{
    std::atomic<int> done{0};
    {
        WorkerPool pool(1);
        for (int i = 0; i < 20; ++i)
        {
            pool.post([&done] { ++done; });
        }
        pool.post([] { throw std::runtime_error("a task's own failure"); });
        pool.post([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 21);

    WorkerPool none(0);
    std::thread::id ranOn;
    none.post([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPoolTest, destructorJoinsIdleAndUsedWorkers)
{
    // Workers still waiting for their first loop must wake, see the stop and end.
    {
        WorkerPool idle(7);
        EXPECT_EQ(idle.threadCount(), 7u);
    }
    std::atomic<int> calls{0};
    {
        WorkerPool used(3);
        used.parallelFor(
            100, [&](std::size_t) { ++calls; }, 0);
    }
    EXPECT_EQ(calls.load(), 100);
}

// While every new thread asks for more stack than the address space holds, the system starts none. The pool then
// keeps no worker and runs everything on the caller, instead of throwing out of its constructor: a refusal that
// came after some workers had started would have destroyed their threads unjoined and ended the program.
TEST(WorkerPoolTest, aPoolThatGetsNoThreadRunsOnTheCaller)
{
    zq::test::ThreadsRefused threadsRefused;
    ASSERT_TRUE(threadsRefused.inForce());
    std::optional<WorkerPool> pool;
    EXPECT_NO_THROW(pool.emplace(3));
    EXPECT_TRUE(threadsRefused.lift());
    ASSERT_TRUE(pool.has_value());

    EXPECT_EQ(pool->threadCount(), 0u);
    std::vector<std::thread::id> ranOn(16);
    pool->parallelFor(
        ranOn.size(), [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); }, 0);
    bool posted = false;
    pool->post([&posted] { posted = true; });
    EXPECT_EQ(std::count(ranOn.begin(), ranOn.end(), std::this_thread::get_id()), 16);
    EXPECT_TRUE(posted);
}

} // namespace
