// Worker threads wait for a new loop generation, take indices from one atomic counter and report back.
#include "app/core/WorkerPool.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

// Spreads the indices of a loop over worker threads, with the calling thread working too. run
// publishes a job under mMutex, bumps mGeneration and joins in through takeIndices; each worker
// sees the new generation, drains the same counter and lowers mRemaining. run returns once that
// reaches 0, so one loop must end before the next is published.
int defaultWorkerCount()
{
    const int n = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    return std::clamp(n, 0, 7);
}

WorkerPool::WorkerPool(int threadCount)
{
    const int n = std::max(threadCount, 0);
    mThreads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        mThreads.emplace_back([this] { workerMain(); });
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mMutex);
        // Set under the lock so that a worker between testing mStop and falling asleep cannot miss
        // the wake-up.
        mStop = true;
    }
    mWork.notify_all();
    for (std::thread& thread : mThreads)
    {
        thread.join();
    }
}

void WorkerPool::takeIndices(const Job& job, std::size_t count)
{
    for (std::uint64_t i = mNextIndex.fetch_add(1); i < count; i = mNextIndex.fetch_add(1))
    {
        try
        {
            job.call(job.target, static_cast<std::size_t>(i));
        }
        catch (...)
        {
            // Keeps the first exception only; the remaining indices still run, and run rethrows it
            // at the end.
            std::lock_guard lock(mMutex);
            if (!mError)
            {
                mError = std::current_exception();
            }
        }
    }
}

void WorkerPool::run(std::size_t count, const Job& job, std::size_t minimum)
{
    // Without threads or with too few indices the loop runs here in order, and an exception leaves
    // it at once.
    if (mThreads.empty() || count < std::max<std::size_t>(2, minimum))
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            job.call(job.target, i);
        }
        return;
    }
    {
        std::lock_guard lock(mMutex);
        mJob = &job;
        mCount = count;
        mNextIndex.store(0);
        ++mGeneration;
        // Counts every thread, even one that finds no index left. Waiting for all of them keeps
        // job valid while any worker may still use it.
        mRemaining = mThreads.size();
        mError = nullptr;
    }
    mWork.notify_all();
    takeIndices(job, count);
    std::exception_ptr error;
    {
        std::unique_lock lock(mMutex);
        mDone.wait(lock, [this] { return mRemaining == 0; });
        mJob = nullptr;
        error = std::exchange(mError, nullptr);
    }
    if (error)
    {
        std::rethrow_exception(error);
    }
}

void WorkerPool::workerMain()
{
    // The last generation this thread served; it keeps the thread from taking the same job twice.
    std::uint32_t seen = 0;
    for (;;)
    {
        const Job* job = nullptr;
        std::size_t count = 0;
        {
            std::unique_lock lock(mMutex);
            mWork.wait(lock, [&] { return mStop || mGeneration != seen; });
            if (mStop)
            {
                return;
            }
            seen = mGeneration;
            job = mJob;
            count = mCount;
        }
        takeIndices(*job, count);
        bool last = false;
        {
            std::lock_guard lock(mMutex);
            last = --mRemaining == 0;
        }
        if (last)
        {
            mDone.notify_one();
        }
    }
}

} // namespace zq
