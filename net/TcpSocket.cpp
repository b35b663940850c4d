// POSIX implementation of the client socket.
#include "net/TcpSocket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zq
{

namespace
{
// Opens and runs one TCP client connection on a non-blocking descriptor held in mFd, where -1
// means no socket. A connect resolves the host, tries the addresses in turn and stores a
// descriptor only once its handshake is proven; receive and sendAll then use that descriptor and
// fail without one, except that sending nothing succeeds. Because the descriptor never blocks,
// waiting is done with poll: receive polls once and can be woken through a second descriptor,
// while connect and sendAll share a sliced wait that watches a stop flag.
constexpr int kSliceMs = 50;

bool wouldBlock(int error)
{
    // EINTR counts as "try again" too, so a signal that arrives during a call never ends the
    // connection.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
} // namespace

TcpSocket::~TcpSocket()
{
    close();
}

void TcpSocket::close()
{
    if (mFd >= 0)
    {
        ::close(mFd);
        // Resetting to -1 makes a second close harmless; otherwise the destructor could close a
        // number the system has since given to another file.
        mFd = -1;
    }
}

bool TcpSocket::connect(const std::string& host, std::uint16_t port, int timeoutMs, const std::atomic<bool>& stop,
                        std::string& error)
{
    // A reused object drops its old connection first, so a failed attempt leaves it with no socket
    // at all.
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr)
    {
        if (list != nullptr)
        {
            ::freeaddrinfo(list);
        }
        error = "cannot resolve " + host;
        return false;
    }
    // The message is set before the first attempt and cleared only on success, so the final
    // error.empty() doubles as the result. A stop that is already set skips the loop and ends with
    // this text as well.
    error = "cannot connect to " + host + ":" + service;
    for (const addrinfo* address = list; address != nullptr && !stop.load(); address = address->ai_next)
    {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
        {
            continue;
        }
        if (void (*hook)(int) = sSocketMadeHook.load())
        {
            hook(fd);
        }
        // The existing flags are read first so that O_NONBLOCK is added to them instead of
        // replacing them.
        const int flags = ::fcntl(fd, F_GETFL, 0);
        bool connected = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
        if (connected)
        {
            // A non-blocking connect that fails at once (a refused loopback port) has already consumed its
            // error, so the socket would later look writable with no pending error; only an attempt still
            // in progress is worth waiting for.
            const int started = ::connect(fd, address->ai_addr, address->ai_addrlen);
            // After EINTR the handshake carries on in the background just as with EINPROGRESS, so
            // both go on to the wait.
            connected = started == 0 || errno == EINPROGRESS || errno == EINTR;
        }
        if (connected && waitWritable(fd, timeoutMs, stop))
        {
            // Writable only means that the attempt has ended, well or badly; SO_ERROR tells which.
            // The self-connection test comes last because it needs a peer address, which exists
            // only once connected.
            int pending = 0;
            socklen_t size = sizeof(pending);
            connected =
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0 && !connectedToItself(fd);
        }
        else
        {
            connected = false;
        }
        if (connected)
        {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            // Ownership passes to the object here, and the break skips the close below that every
            // failed attempt runs into.
            mFd = fd;
            error.clear();
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return error.empty();
}

// Adds up slices until poll reports the descriptor, the time-out is used up or `stop` is set,
// which is noticed after about one slice at the latest. A time-out of 0 gives false without
// polling.
bool TcpSocket::waitWritable(int fd, int timeoutMs, const std::atomic<bool>& stop)
{
    int elapsed = 0;
    while (!stop.load())
    {
        int slice = kSliceMs;
        if (timeoutMs >= 0)
        {
            if (elapsed >= timeoutMs)
            {
                return false;
            }
            // The last slice is shortened to fit: a time-out of 120 waits 50, 50 and then 20 ms.
            slice = std::min(kSliceMs, timeoutMs - elapsed);
        }
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0)
        {
            return true;
        }
        // An interrupted poll goes round again and is charged as a full slice, so repeated signals
        // cannot stretch the number of rounds.
        if (ready < 0 && !wouldBlock(errno))
        {
            return false;
        }
        if (timeoutMs >= 0)
        {
            elapsed += slice;
        }
    }
    return false;
}

// Compares both ends field by field according to the address family. An end that cannot be read,
// or a family other than IPv4 and IPv6, counts as not connected to itself.
bool TcpSocket::connectedToItself(int fd)
{
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localSize = sizeof(local);
    socklen_t remoteSize = sizeof(remote);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
    {
        return false;
    }
    if (local.ss_family != remote.ss_family)
    {
        return false;
    }
    if (local.ss_family == AF_INET)
    {
        const auto& a = reinterpret_cast<const sockaddr_in&>(local);
        const auto& b = reinterpret_cast<const sockaddr_in&>(remote);
        return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
    }
    if (local.ss_family == AF_INET6)
    {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(local);
        const auto& b = reinterpret_cast<const sockaddr_in6&>(remote);
        return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof(a.sin6_addr)) == 0;
    }
    return false;
}

// Polls once for the whole time-out, without slices, so a caller that must interrupt the wait does
// so through `wakeFd`. The buffer must not be empty, since a zero-length read returns 0 and would
// be taken for Closed.
ReceiveStatus TcpSocket::receive(std::span<std::uint8_t> buffer, int timeoutMs, std::size_t& count, int wakeFd)
{
    count = 0;
    if (mFd < 0)
    {
        return ReceiveStatus::Error;
    }
    std::array<pollfd, 2> entries{{{mFd, POLLIN, 0}, {wakeFd, POLLIN, 0}}};
    const int ready = ::poll(entries.data(), wakeFd >= 0 ? 2 : 1, timeoutMs);
    // The last case is a wake-up by `wakeFd` alone. When both descriptors are ready the data is
    // read first. A hang-up or socket error also sets revents, so it goes on to recv, which tells
    // them apart.
    if (ready == 0 || (ready < 0 && errno == EINTR) || (ready > 0 && entries[0].revents == 0))
    {
        return ReceiveStatus::NothingYet;
    }
    if (ready < 0)
    {
        return ReceiveStatus::Error;
    }
    const ssize_t n = ::recv(mFd, buffer.data(), buffer.size(), 0);
    if (n == 0)
    {
        return ReceiveStatus::Closed;
    }
    if (n > 0)
    {
        count = static_cast<std::size_t>(n);
        return ReceiveStatus::Data;
    }
    // Readiness can be gone by the time of the read; on this non-blocking socket that is no
    // failure.
    return wouldBlock(errno) ? ReceiveStatus::NothingYet : ReceiveStatus::Error;
}

// Repeats send from the first unsent byte, as one call may take only part of the span. After
// false, some bytes may already have gone out and their number is not reported, so the same span
// cannot simply be sent again.
bool TcpSocket::sendAll(std::span<const std::uint8_t> bytes, const std::atomic<bool>& stop)
{
    if (mFd < 0)
    {
        return bytes.empty();
    }
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = ::send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
        {
            return false;
        }
        // The wait has no time limit; `stop` is what bounds it. The flag is looked at only here,
        // so a send that never has to wait finishes even when it is set.
        if (!wouldBlock(errno) || !waitWritable(mFd, -1, stop))
        {
            return false;
        }
    }
    return true;
}

} // namespace zq
