// One TCP client socket over POSIX: resolve, non-blocking connect with a time-out, receive, send.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zq
{

/// What `TcpSocket::receive` saw.
enum class ReceiveStatus
{
    Data = 0,       ///< count > 0 bytes were read
    NothingYet = 1, ///< nothing arrived within the time-out
    Closed = 2,     ///< the peer closed the connection in order
    Error = 3,      ///< no socket, or the wait or the read failed
};

/// Owned by a connection's I/O thread alone. Waits use poll (never select, which breaks above descriptor
/// 1024) in slices so that a stop flag is noticed; sends use MSG_NOSIGNAL so a closed peer cannot raise
/// SIGPIPE. Destroying the object closes the socket.
class TcpSocket
{
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /// Resolves host and port (any family, TCP) and tries each address in the resolver's order, waiting up
    /// to `timeoutMs` for each, until one connects or `stop` is set. A socket connected to itself counts as
    /// refused (it would also hold the port a server is about to bind). On success sets TCP_NODELAY, clears
    /// `error` and returns true. Otherwise `error` is "cannot resolve <host>" or
    /// "cannot connect to <host>:<port>" and the result is false.
    bool connect(const std::string& host, std::uint16_t port, int timeoutMs, const std::atomic<bool>& stop,
                 std::string& error);

    /// Waits up to `timeoutMs` (< 0: without limit) for data and reads at most buffer.size() bytes. With a
    /// `wakeFd` of 0 or more the wait also ends, with NothingYet, once that descriptor is readable (the caller
    /// drains it).
    ReceiveStatus receive(std::span<std::uint8_t> buffer, int timeoutMs, std::size_t& count, int wakeFd = -1);

    /// Sends every byte, waiting whenever the socket's send buffer is full. False when the peer is gone,
    /// on any other error, or when `stop` cuts a wait short. With no socket only an empty span succeeds.
    bool sendAll(std::span<const std::uint8_t> bytes, const std::atomic<bool>& stop);

    /// Waits until `fd` is writable (or has a pending error) in slices of 50 ms; timeoutMs < 0 waits
    /// without limit. The time-out is the sum of the slices waited, not a clock reading.
    static bool waitWritable(int fd, int timeoutMs, const std::atomic<bool>& stop);

    /// True when `fd`'s local and remote ends are the same address and port: a connect to a local port that
    /// nothing listens on can pick that very port as its own and meet itself. Such a socket is no server.
    static bool connectedToItself(int fd);

    void close();
    bool isOpen() const { return mFd >= 0; }

private:
    friend struct ConnectionTestAccess;

    int mFd = -1;

    /// Called with every socket `connect` makes, before it connects; null in the program. Tests bind a socket
    /// there to make it meet itself, and read the options it is given.
    static inline std::atomic<void (*)(int fd)> sSocketMadeHook{nullptr};
};

} // namespace zq
