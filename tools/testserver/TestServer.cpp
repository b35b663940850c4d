// Loopback server sockets and the frame exchange of the test server.
#include "tools/testserver/TestServer.hpp"

#include "tools/testserver/ServerProtocol.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zq::testserver
{

namespace
{
using Clock = std::chrono::steady_clock;

// A deadline in the past gives 0, which makes poll look once and return; a negative timeout would
// make it wait without end.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The time left is worked out anew each round, so signals that interrupt poll do not lengthen the
// wait. An error or hang-up also counts as ready, and the caller's next socket call then reports
// it.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;)
    {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0)
        {
            return true;
        }
        if (ready == 0 || errno != EINTR)
        {
            return false;
        }
    }
}

// The length of the frame at the front of `bytes`, 0 when more bytes are needed, -1 when it is broken.
long frameLength(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
    {
        return 0;
    }
    const std::uint8_t head = bytes[0];
    if (head == 0xC1 || head == 0xC3)
    {
        // The length byte counts the header too, so less than 2 is broken. Without that check a
        // length of 0 would read as "more bytes needed" and the frame would never end.
        return bytes.size() < 2 ? 0 : (bytes[1] < 2 ? -1 : bytes[1]);
    }
    if (head == 0xC2 || head == 0xC4)
    {
        if (bytes.size() < 3)
        {
            return 0;
        }
        // The high byte comes first: C2 01 05 announces 1 * 256 + 5 = 261 bytes.
        const long length = bytes[1] * 256L + bytes[2];
        return length < 3 ? -1 : length;
    }
    return -1;
}

// A socket bound to 127.0.0.1 on `port` (0: an ephemeral one), listening when asked; its port goes to `port`.
int bindLoopback(bool listening, std::uint16_t& port)
{
    const std::uint16_t wanted = port;
    // The socket does not block, so waiting is left to waitFor and its deadline.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        throw std::runtime_error("test server: cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (wanted != 0)
    {
        // A fixed port is taken again right after an earlier run; one that something listens on still fails.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    // The steps run in order and stop at the first failure. getsockname comes last because an
    // ephemeral port is known only after the bind.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        (listening && ::listen(fd, 16) != 0) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        // Kept before the close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (wanted != 0)
        {
            throw std::runtime_error("port " + std::to_string(wanted) + " on 127.0.0.1 is not free (" +
                                     std::strerror(error) + ")");
        }
        throw std::runtime_error("test server: cannot bind a port on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}
} // namespace

// mPort goes in as the wanted port and comes back as the bound one. A failed bind throws out of
// the constructor.
TestServer::TestServer(Role role, GameCrypto crypto, std::uint16_t port) : mRole(role), mCrypto(crypto), mPort(port)
{
    mListener = bindLoopback(true, mPort);
}

TestServer::~TestServer()
{
    closeClient();
    stopListening();
}

bool TestServer::acceptClient(std::chrono::milliseconds timeout)
{
    if (mListener < 0 || !waitFor(mListener, POLLIN, Clock::now() + timeout))
    {
        return false;
    }
    // The flags are given again because an accepted socket does not inherit them from the listener
    // on Linux.
    const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
    {
        return false;
    }
    // The former client is dropped only once a new one is there, so a timeout leaves it connected.
    // This also empties the inbound buffer, so its leftover bytes cannot run into the new client's
    // first frame.
    closeClient();
    mClient = client;
    mClientClosed = false;
    return true;
}

// One deadline covers all the partial sends. After a false result, some of the bytes may already
// have gone out.
bool TestServer::sendRaw(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::size_t sent = 0;
    while (mClient >= 0 && sent < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result, where SIGPIPE
        // would by default end the process.
        const ssize_t n = ::send(mClient, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<std::size_t>(n);
        }
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            if (!waitFor(mClient, POLLOUT, deadline))
            {
                return false;
            }
        }
        else
        {
            return false;
        }
    }
    return mClient >= 0;
}

// Enciphering comes before the stream transform, which covers the new header as well. In other
// roles the frame goes out as given and the serial is ignored.
bool TestServer::sendFrame(std::span<const std::uint8_t> frame, std::optional<std::uint8_t> serial)
{
    std::vector<std::uint8_t> wire(frame.begin(), frame.end());
    if (mRole == Role::GameServer)
    {
        if (serial)
        {
            wire = encipherFrame(wire, *serial, mCrypto.serverToClient);
        }
        streamToClient(mCrypto.streamKey, wire);
    }
    return sendRaw(wire);
}

// True means that trying again makes sense, even if no byte arrived. A timeout returns false
// without marking the client as closed.
bool TestServer::readMore(Clock::time_point deadline)
{
    if (mClient < 0 || !waitFor(mClient, POLLIN, deadline))
    {
        return false;
    }
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(mClient, buffer, sizeof(buffer), 0);
    if (n <= 0)
    {
        const bool retry = n < 0 && (errno == EAGAIN || errno == EINTR);
        mClientClosed = mClientClosed || !retry;
        return retry;
    }
    std::span<std::uint8_t> chunk(buffer, static_cast<std::size_t>(n));
    if (mRole == Role::GameServer)
    {
        // The transform is undone once per chunk as it arrives, so mInbound holds restored bytes
        // and frameLength can read the headers.
        streamFromClient(mCrypto.streamKey, chunk);
    }
    mInbound.insert(mInbound.end(), chunk.begin(), chunk.end());
    return true;
}

std::optional<ReceivedFrame> TestServer::receiveFrame(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    long length = frameLength(mInbound);
    // A length of -1 converts to a huge size, so a broken header enters the loop too and is caught
    // by its first check. On a timeout the partial frame stays in mInbound for the next call.
    while (length == 0 || mInbound.size() < static_cast<std::size_t>(length))
    {
        if (length < 0 || !readMore(deadline))
        {
            mStreamBroken = mStreamBroken || length < 0;
            return std::nullopt;
        }
        length = frameLength(mInbound);
    }
    if (length < 0)
    {
        mStreamBroken = true;
        return std::nullopt;
    }
    ReceivedFrame received;
    received.frame.assign(mInbound.begin(), mInbound.begin() + length);
    // Only one frame is taken; bytes of the next ones wait for later calls.
    mInbound.erase(mInbound.begin(), mInbound.begin() + length);
    if (mRole == Role::GameServer)
    {
        if (received.frame[0] == 0xC3 || received.frame[0] == 0xC4)
        {
            std::optional<DecipheredFrame> plain = decipherFrame(received.frame, mCrypto.clientToServer);
            if (!plain)
            {
                mStreamBroken = true;
                return std::nullopt;
            }
            received.frame = std::move(plain->frame);
            received.serial = plain->serial;
            // The client builds only C1 requests and applies the XOR step to them in that form; one too long
            // for C3 travels as C4, so its C2 form is turned back into the C1 frame it was.
            if (received.frame[0] == 0xC2 && received.frame.size() - 1 <= 255)
            {
                // Removing the high length byte moves the rest forward by one: a C2 frame of 190
                // bytes becomes a C1 frame of 189. undoXorStep depends on these positions, so this
                // has to come before it.
                received.frame.erase(received.frame.begin() + 1);
                received.frame[0] = 0xC1;
                received.frame[1] = static_cast<std::uint8_t>(received.frame.size());
            }
        }
        undoXorStep(received.frame);
    }
    return received;
}

// Whatever still arrives is read and thrown away, and a reset counts as a close too. The socket
// itself stays open until closeClient or resetClient.
bool TestServer::waitForClientClose(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::uint8_t buffer[65536];
    while (mClient >= 0 && waitFor(mClient, POLLIN, deadline))
    {
        const ssize_t n = ::recv(mClient, buffer, sizeof(buffer), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        {
            return true;
        }
    }
    return false;
}

void TestServer::closeClient()
{
    if (mClient >= 0)
    {
        // FIN first, and nothing left unread, so that the client sees an orderly close and not a reset.
        ::shutdown(mClient, SHUT_WR);
        std::uint8_t buffer[65536];
        // MSG_DONTWAIT drains only what has already arrived, so a client that stays silent cannot
        // hold up the close.
        while (::recv(mClient, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
        {
        }
        ::close(mClient);
        mClient = -1;
    }
    // Done even without a client, so stale bytes and the broken mark never outlive a connection.
    // mClientClosed is kept until the next accept.
    mInbound.clear();
    mStreamBroken = false;
}

void TestServer::resetClient()
{
    if (mClient >= 0)
    {
        // Lingering switched on with zero seconds makes close discard unsent data and send a reset
        // in place of the orderly FIN of closeClient.
        const linger abortive{1, 0};
        ::setsockopt(mClient, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        ::close(mClient);
        mClient = -1;
    }
    mInbound.clear();
    mStreamBroken = false;
}

// The connected client is left alone; from here on acceptClient returns false at once.
void TestServer::stopListening()
{
    if (mListener >= 0)
    {
        ::close(mListener);
        mListener = -1;
    }
}

RefusingPort::RefusingPort()
{
    // Bound but not listening: connection attempts are refused, while holding the socket keeps the
    // port from being handed to another listener.
    mSocket = bindLoopback(false, mPort);
}

RefusingPort::~RefusingPort()
{
    ::close(mSocket);
}

} // namespace zq::testserver
