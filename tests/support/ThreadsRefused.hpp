// While it is in force, every new thread asks for more stack than the address space holds, so the system starts
// none: the way to show what code does when it is refused a thread.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace zq::test
{

class ThreadsRefused
{
public:
    ThreadsRefused()
    {
        mSaved = pthread_getattr_default_np(&mPrevious) == 0;
        pthread_attr_t huge;
        if (!mSaved || pthread_attr_init(&huge) != 0)
        {
            return;
        }
        mInForce =
            pthread_attr_setstacksize(&huge, std::size_t{1} << 46) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~ThreadsRefused() { lift(); }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;

    /// False when the default stack size could not be raised: threads would still start.
    bool inForce() const { return mInForce; }

    /// Threads start again; gives false if the previous default could not be put back.
    bool lift()
    {
        bool restored = true;
        if (mSaved)
        {
            restored = pthread_setattr_default_np(&mPrevious) == 0;
            pthread_attr_destroy(&mPrevious);
            mSaved = false;
        }
        mInForce = false;
        return restored;
    }

private:
    pthread_attr_t mPrevious{};
    bool mSaved = false;
    bool mInForce = false;
};

} // namespace zq::test
