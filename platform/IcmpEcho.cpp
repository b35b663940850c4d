// ICMP echo over a datagram socket or, failing that, a raw socket.
#include "platform/IcmpEcho.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zq::platform
{

namespace
{

// Measures an ICMP round trip in whole milliseconds. icmpPing resolves the host, opens a socket
// that closes itself on return, and hands both to echoOverSocket, which builds the request, sends
// it and then polls until a matching reply, the deadline or the stop flag ends the wait. The raw
// flag travels with the descriptor because it decides how received packets are parsed and matched.
// The one state shared between calls is the atomic sequence counter.
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPayloadSize = 32;
constexpr char kPayloadText[] = "Data Buffer";

// An ICMP socket and whether the kernel hands us the IP header with each packet (raw) or not (datagram).
struct IcmpSocket
{
    int fd = -1;
    bool raw = false;

    // Tries the datagram kind first and the raw kind only if that fails. When both fail, fd stays
    // negative and raw stays false, so callers need to check fd alone.
    IcmpSocket()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0)
        {
            fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            raw = fd >= 0;
        }
    }
    ~IcmpSocket()
    {
        if (fd >= 0)
        {
            ::close(fd);
        }
    }
    // The destructor closes fd, so a copy would close the same descriptor twice.
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;
};

// Adds the bytes as big-endian 16-bit words, padding an odd last byte with a zero low byte, and
// returns the complement of the folded sum.
std::uint16_t internetChecksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
    {
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (size % 2 != 0)
    {
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    }
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 0x0001, and the
    // result is 0xFFFE.
    while (sum >> 16 != 0)
    {
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

std::optional<in_addr> resolveIpv4(const std::string& host)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
    {
        return std::nullopt;
    }
    in_addr address{};
    // The address is copied out because the list it sits in is freed next.
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr, sizeof(address));
    ::freeaddrinfo(list);
    return address;
}

// Each echo gets its own sequence number, so a late reply to an earlier one is not taken for this one.
std::atomic<std::uint16_t> gSequence{0};

} // namespace

std::optional<std::uint32_t> icmpPing(const std::string& host, int timeoutMs, const std::atomic<bool>* stop)
{
    const std::optional<in_addr> address = resolveIpv4(host);
    if (!address)
    {
        return std::nullopt;
    }
    IcmpSocket socket;
    if (socket.fd < 0)
    {
        return std::nullopt;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = *address;
    return echoOverSocket(socket.fd, socket.raw, target, timeoutMs, stop);
}

std::optional<std::uint32_t> echoOverSocket(int socket, bool raw, const sockaddr_in& target, int timeoutMs,
                                            const std::atomic<bool>* stop)
{
    // A datagram socket's kernel replaces the identifier with the socket's own and matches replies to it;
    // a raw socket sees every ICMP packet, so there the process id tells ours apart.
    const auto identifier = static_cast<std::uint16_t>(::getpid());
    // The atomic increment gives concurrent pings different numbers; after 65535 the counter wraps
    // to 0.
    const std::uint16_t sequence = gSequence.fetch_add(1);
    std::array<std::uint8_t, kHeaderSize + kPayloadSize> request{};
    request[0] = kEchoRequest;
    request[4] = static_cast<std::uint8_t>(identifier >> 8);
    request[5] = static_cast<std::uint8_t>(identifier);
    request[6] = static_cast<std::uint8_t>(sequence >> 8);
    request[7] = static_cast<std::uint8_t>(sequence);
    std::memcpy(request.data() + kHeaderSize, kPayloadText, sizeof(kPayloadText) - 1);
    // Must run after the other fields are filled and while bytes 2 and 3 are still zero, since the
    // checksum covers its own field as zero.
    const std::uint16_t checksum = internetChecksum(request.data(), request.size());
    request[2] = static_cast<std::uint8_t>(checksum >> 8);
    request[3] = static_cast<std::uint8_t>(checksum);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (::sendto(socket, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof(target)) != static_cast<ssize_t>(request.size()))
    {
        return std::nullopt;
    }

    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    std::array<std::uint8_t, 1024> reply{};
    for (;;)
    {
        // Recomputed on each pass, so unrelated packets cannot prolong the wait. The cast drops
        // fractions, so less than 1 ms left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || (stop != nullptr && stop->load()))
        {
            return std::nullopt;
        }
        pollfd entry{socket, POLLIN, 0};
        // With a stop flag and 1000 ms left, poll sleeps at most 20 ms before the flag is read
        // again; without one it may sleep the full 1000.
        const int slice =
            stop != nullptr ? std::min<int>(static_cast<int>(left), kStopSliceMs) : static_cast<int>(left);
        const int ready = ::poll(&entry, 1, slice);
        if (ready == 0 || (ready < 0 && errno == EINTR))
        {
            continue; // the deadline and the stop flag are looked at again
        }
        if (ready < 0)
        {
            return std::nullopt;
        }
        sockaddr_in from{};
        socklen_t fromSize = sizeof(from);
        const ssize_t n =
            ::recvfrom(socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // A failed or empty receive does not end the ping; the loop goes back to the deadline
        // check.
        if (n <= 0)
        {
            continue;
        }
        std::size_t offset = 0;
        if (raw)
        {
            // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20, so the
            // ICMP header starts at byte 20.
            offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4; // the IP header's own length
        }
        const std::size_t size = static_cast<std::size_t>(n);
        // The size test must come before the header bytes are read below.
        if (size < offset + kHeaderSize || from.sin_addr.s_addr != target.sin_addr.s_addr)
        {
            continue;
        }
        const std::uint8_t* icmp = reply.data() + offset;
        // The type test also rejects an echo request, which a raw socket can see when the target
        // is this machine.
        const bool ours = icmp[0] == kEchoReply && icmp[6] == request[6] && icmp[7] == request[7] &&
                          (!raw || (icmp[4] == request[4] && icmp[5] == request[5]));
        if (ours)
        {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return static_cast<std::uint32_t>(elapsed.count());
        }
    }
}

bool icmpAvailable()
{
    // Only opens a socket, which the destructor closes again; nothing is sent.
    IcmpSocket socket;
    return socket.fd >= 0;
}

} // namespace zq::platform
