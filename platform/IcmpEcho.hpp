// One ICMP echo round trip to a host, for the ping shown while connected to a game server.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct sockaddr_in;

namespace zq::platform
{

/// Sends one echo request with a 32-byte payload ("Data Buffer" and 21 zero bytes) to the first IPv4
/// address of `host` and waits up to `timeoutMs` for the matching reply. Uses an ICMP datagram socket
/// when the system allows one to this user, else a raw socket (which needs the privilege for it); never
/// runs an external program. Empty when the host does not resolve, no socket can be opened, or no reply
/// arrives in time; otherwise the round trip in whole milliseconds (0 for a sub-millisecond reply).
/// Blocks the calling thread; once `stop` (when given) is set, the wait for the reply ends within about
/// kStopSliceMs and gives empty, so that a thread stopping at exit is not held up by a host that never answers
/// (a name resolution in progress still runs to its end).
std::optional<std::uint32_t> icmpPing(const std::string& host, int timeoutMs, const std::atomic<bool>* stop = nullptr);

/// The echo of icmpPing over a socket the caller opened: the request goes to `target` and the reply is awaited
/// as icmpPing awaits it, from the target's address. `raw`: each packet arrives with its IP header. icmpPing
/// gives it its ICMP socket; a test can give it a UDP socket and answer as the host.
std::optional<std::uint32_t> echoOverSocket(int socket, bool raw, const sockaddr_in& target, int timeoutMs,
                                            const std::atomic<bool>* stop = nullptr);

/// How often the wait for a reply looks at the stop flag.
inline constexpr int kStopSliceMs = 20;

/// Whether this process can open either kind of ICMP socket at all (tests use it to decide to skip).
bool icmpAvailable();

} // namespace zq::platform
