// Collects what the code under test sends to SDL's log, for as long as it lives.
#pragma once

#include <SDL_log.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test
{

// Swaps SDL's log output function for its own and puts the previous one back on destruction, so
// captures that overlap must end in reverse order. While it is installed, messages go into a list
// guarded by a mutex and are not passed on to the previous output. Readers work on a copy of that
// list taken under the lock, so other threads may go on logging meanwhile.
class LogCapture
{
public:
    struct Line
    {
        int category = 0;
        SDL_LogPriority priority = SDL_LOG_PRIORITY_INFO;
        std::string text;
    };

    LogCapture()
    {
        SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
        SDL_LogSetOutputFunction(&LogCapture::receive, this);
    }
    ~LogCapture() { SDL_LogSetOutputFunction(mPrevious, mPreviousData); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard lock(mMutex);
        return mLines;
    }

    /// The lines that hold every one of the given pieces.
    std::vector<std::string> linesWith(std::initializer_list<std::string_view> pieces) const
    {
        std::vector<std::string> found;
        // The search runs on a copy, with the lock already released; with no pieces given, every
        // line matches.
        for (const Line& line : lines())
        {
            if (std::all_of(pieces.begin(), pieces.end(),
                            [&](std::string_view piece) { return line.text.find(piece) != std::string::npos; }))
            {
                found.push_back(line.text);
            }
        }
        return found;
    }

private:
    static void receive(void* user, int category, SDL_LogPriority priority, const char* message)
    {
        auto* self = static_cast<LogCapture*>(user);
        std::lock_guard lock(self->mMutex);
        self->mLines.push_back({category, priority, message});
    }

    mutable std::mutex mMutex;
    std::vector<Line> mLines;
    SDL_LogOutputFunction mPrevious = nullptr;
    void* mPreviousData = nullptr;
};

} // namespace zq::test
