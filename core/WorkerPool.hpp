// A fixed set of worker threads offering one blocking parallel loop in which the caller works too, and tasks
// that run on a worker in the background.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zq
{

/// Hardware threads minus one, clamped to 0..7.
int defaultWorkerCount();

class WorkerPool
{
public:
    /// Starts threadCount workers, or as many as the system gives (threadCount() tells).
    explicit WorkerPool(int threadCount);
    /// Runs the tasks still waiting, then joins the workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Calls body(i) once for every i in 0..count-1, on the workers and on the caller, and returns when every
    /// call has returned. Below max(2, minimum) items, or without workers, the caller runs them in order.
    /// Call from one thread at a time, never from inside a body. When a body throws, the other indices still
    /// run and the first exception is rethrown here once the loop is over.
    template <typename Body> void parallelFor(std::size_t count, Body&& body, std::size_t minimum)
    {
        using Plain = std::remove_reference_t<Body>;
        Job job{&body, [](void* target, std::size_t i) { (*static_cast<Plain*>(target))(i); }};
        run(count, job, minimum);
    }

    /// Runs task once on a worker, after the tasks posted before it; without workers, on the caller before
    /// returning. A loop never waits for a worker busy with a task: the others and the caller share its indices.
    /// A task reports its own failures; an exception that leaves it is dropped.
    void post(std::function<void()> task);

    std::size_t threadCount() const { return mThreads.size(); }

private:
    // A non-owning reference to the loop body: no allocation per loop.
    struct Job
    {
        void* target;
        void (*call)(void*, std::size_t);
    };

    void run(std::size_t count, const Job& job, std::size_t minimum);
    void workerMain();
    void takeIndices(const Job& job, std::size_t count);

    std::vector<std::thread> mThreads;
    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mDone;
    const Job* mJob = nullptr; // the running loop; null between loops
    std::size_t mCount = 0;
    std::atomic<std::uint64_t> mNextIndex{0};
    std::size_t mActive = 0; // workers inside the running loop
    // Unsigned so that it wraps without undefined behaviour; workers only compare it for inequality.
    std::uint32_t mGeneration = 0;
    bool mStop = false;
    std::exception_ptr mError;
    std::deque<std::function<void()>> mTasks;
};

} // namespace zq
