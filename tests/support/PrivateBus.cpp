// Runs dbus-daemon with a minimal session configuration (no service activation) and reads the address it prints.
#include "tests/support/PrivateBus.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

// Starts a dbus-daemon child and learns the bus address from its standard output. The constructor
// finds the program, writes a configuration into a new temporary folder, spawns the daemon and
// waits for one line on a pipe. A step that fails leaves mFailure set and mAddress empty instead
// of throwing, so the destructor still runs and clears whatever was made. The process id ties this
// together: stop() acts only while it is positive.
extern char** environ;

namespace zq::test
{

namespace
{

std::filesystem::path findDaemon()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    folders += ":/usr/bin:/bin";
    // With PATH "/opt/bin" the text is "/opt/bin:/usr/bin:/bin": the first colon is at 8, so
    // "/opt/bin/dbus-daemon" is tried and the next search starts at 9. Empty entries are skipped,
    // as is the leading one when PATH is unset.
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / "dbus-daemon";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
        {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

PrivateBus::PrivateBus()
{
    const std::filesystem::path daemon = findDaemon();
    if (daemon.empty())
    {
        mFailure = "dbus-daemon is not installed (Debian package dbus-daemon)";
        return;
    }
    // A short path: socket names are limited to about 100 bytes.
    std::string folder = "/tmp/zq-bus-XXXXXX";
    // mkdtemp replaces the X's in place, so `folder` holds the real name afterwards.
    if (!::mkdtemp(folder.data()))
    {
        mFailure = "cannot create a temporary folder for the bus";
        return;
    }
    mFolder = folder;
    const std::filesystem::path config = mFolder / "bus.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <type>session</type>\n"
                             "  <listen>unix:path="
                          << (mFolder / "bus").string()
                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                             "  </policy>\n</busconfig>\n";

    int out[2];
    if (::pipe(out) != 0)
    {
        mFailure = "cannot create a pipe";
        return;
    }
    std::vector<std::string> arguments = {daemon.string(), "--config-file=" + config.string(), "--nofork",
                                          "--nopidfile", "--print-address"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
    {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the pipe must become standard output before its
    // original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const int spawned = ::posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
    {
        // A failed spawn leaves the id unspecified; -1 keeps stop() from signalling some other
        // process.
        mPid = -1;
        ::close(out[0]);
        mFailure = "cannot start dbus-daemon";
        return;
    }
    // The daemon prints its address once it listens.
    std::string line;
    char buffer[256];
    pollfd fd{out[0], POLLIN, 0};
    // The ten seconds limit each wait, not the whole loop. The line may come in several pieces.
    while (line.find('\n') == std::string::npos && ::poll(&fd, 1, 10'000) > 0)
    {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero means the daemon closed its output, which shows only because the parent closed its
        // own write end above.
        if (n <= 0)
        {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.find('\n') == std::string::npos)
    {
        stop();
        mFailure = "dbus-daemon did not print its address";
        return;
    }
    mAddress = line.substr(0, line.find('\n'));
}

PrivateBus::~PrivateBus()
{
    // The daemon ends first, as its socket and configuration lie in the folder removed next.
    stop();
    if (!mFolder.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
}

void PrivateBus::stop()
{
    if (mPid > 0)
    {
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        // Makes a second call, such as the destructor's after an explicit stop, do nothing.
        mPid = -1;
    }
}

} // namespace zq::test
