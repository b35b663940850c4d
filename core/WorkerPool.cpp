// Worker threads wait for a new loop generation or a task. In a loop they take indices from one atomic counter;
// the caller waits only for the workers that joined the loop, so a worker busy with a task never holds it up.
#include "core/WorkerPool.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zq
{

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
        try
        {
            mThreads.emplace_back([this] { workerMain(); });
        }
        catch (const std::system_error&)
        {
            // Out of threads: the pool works with the workers it has (with none, the caller runs everything).
            // Letting the exception out would destroy the started workers unjoined, which ends the program.
            break;
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mMutex);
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
        mError = nullptr;
    }
    mWork.notify_all();
    takeIndices(job, count);
    // Every index is taken; wait for those still running. A worker that comes later finds no loop.
    std::exception_ptr error;
    {
        std::unique_lock lock(mMutex);
        mDone.wait(lock, [this] { return mActive == 0; });
        mJob = nullptr;
        error = std::exchange(mError, nullptr);
    }
    if (error)
    {
        std::rethrow_exception(error);
    }
}

void WorkerPool::post(std::function<void()> task)
{
    if (mThreads.empty())
    {
        try
        {
            task();
        }
        catch (...)
        {
        }
        return;
    }
    {
        std::lock_guard lock(mMutex);
        mTasks.push_back(std::move(task));
    }
    mWork.notify_one();
}

void WorkerPool::workerMain()
{
    std::uint32_t seen = 0;
    std::unique_lock lock(mMutex);
    for (;;)
    {
        mWork.wait(lock, [&] { return mStop || (mJob != nullptr && mGeneration != seen) || !mTasks.empty(); });
        // A loop first: the caller waits for it.
        if (mJob != nullptr && mGeneration != seen)
        {
            seen = mGeneration;
            const Job* job = mJob;
            const std::size_t count = mCount;
            ++mActive;
            lock.unlock();
            takeIndices(*job, count);
            lock.lock();
            if (--mActive == 0)
            {
                mDone.notify_one();
            }
            continue;
        }
        if (!mTasks.empty())
        {
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            lock.unlock();
            try
            {
                task();
            }
            catch (...)
            {
            }
            task = nullptr; // whatever the task holds goes before the lock is taken again
            lock.lock();
            continue;
        }
        if (mStop)
        {
            return;
        }
    }
}

} // namespace zq
