// Owner of one file descriptor: closes it when it goes out of scope.
#pragma once

#include <utility>

namespace zq::platform
{

/// A file descriptor with one owner; -1 means none. Move-only.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
        {
            reset(std::exchange(other.mFd, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return mFd; }
    bool valid() const { return mFd >= 0; }
    explicit operator bool() const { return valid(); }

    /// Closes the descriptor now; true when there was none or it closed cleanly (a failed close can mean
    /// that written data never reached the file).
    bool close();
    /// Closes the owned descriptor, ignoring errors, and takes fd instead.
    void reset(int fd = -1);

private:
    int mFd = -1;
};

} // namespace zq::platform
