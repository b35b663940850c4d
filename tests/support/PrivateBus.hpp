// A private D-Bus daemon for one test: started on a socket in a fresh temporary folder, stopped at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zq::test
{

class PrivateBus
{
public:
    /// Starts the system's dbus-daemon; on failure `address` is empty and `failure` says why (for a skip).
    PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    const std::string& address() const { return mAddress; }
    const std::string& failure() const { return mFailure; }
    /// Ends the daemon now (the bus goes away under its clients); the address stays known.
    void stop();

private:
    pid_t mPid = -1;
    std::string mAddress;
    std::string mFailure;
    std::filesystem::path mFolder;
};

} // namespace zq::test
