// While it is in force, no file of this process grows past a few bytes: a write beyond them fails with EFBIG
// ("file too large"), as a full disk fails one, and the signal that would end the process is ignored.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace zq::test
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        mSignalSaved = sigaction(SIGXFSZ, &ignore, &mPreviousSignal) == 0;
        mLimitSaved = getrlimit(RLIMIT_FSIZE, &mPreviousLimit) == 0;
        rlimit small = mPreviousLimit;
        small.rlim_cur = bytes;
        mInForce = mSignalSaved && mLimitSaved && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    /// False when the limit could not be set: writes would still succeed.
    bool inForce() const { return mInForce; }

    /// Files grow again; gives false if the previous limit or signal handling could not be put back.
    bool lift()
    {
        bool restored = true;
        if (mLimitSaved)
        {
            restored = setrlimit(RLIMIT_FSIZE, &mPreviousLimit) == 0;
            mLimitSaved = false;
        }
        if (mSignalSaved)
        {
            restored = sigaction(SIGXFSZ, &mPreviousSignal, nullptr) == 0 && restored;
            mSignalSaved = false;
        }
        mInForce = false;
        return restored;
    }

private:
    struct sigaction mPreviousSignal
    {
    };
    rlimit mPreviousLimit{};
    bool mSignalSaved = false;
    bool mLimitSaved = false;
    bool mInForce = false;
};

} // namespace zq::test
