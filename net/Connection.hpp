// One TCP connection to one server, run by an I/O thread of its own; frames in, frames out, events back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zq
{

class TcpSocket;

/// Transforms bytes in place on their way out or in. The offset is the number of bytes that went through
/// the tap before this span, counted from the start of the connection, separately per direction.
/// An empty tap is skipped. Taps run on the I/O thread.
using StreamTap = std::function<void(std::span<std::uint8_t> bytes, std::uint64_t offset)>;

enum class ConnectionEventKind : std::int32_t
{
    Connected = 0,     ///< the TCP connection is established
    ConnectFailed = 1, ///< message: "cannot resolve <host>" or "cannot connect to <host>:<port>"
    Frame = 2,         ///< frame: one whole frame, head and length included
    Closed = 3,        ///< message: "send failed", "closed by the server", "receive failed", "broken packet stream"
};

/// A connection posts ConnectFailed once, or Connected followed by any number of Frame events and at most one
/// Closed; after ConnectFailed or Closed its thread has ended and nothing more comes.
struct ConnectionEvent
{
    ConnectionEventKind kind = ConnectionEventKind::Connected;
    std::vector<std::uint8_t> frame;
    std::string message;
};

/// The owner (the main thread) queues whole frames and takes the events posted since its last call; the two
/// threads hand over whole vectors under one mutex and work outside the lock. The I/O thread stops reading
/// while the untaken events weigh `kInboundLimit` or more (each event: frame + message + 64 bytes), so TCP
/// flow control holds the server back until the owner catches up. A connection is never reopened.
/// Between passes the I/O thread sleeps in one wait for the socket and a wake descriptor: a queued frame, the
/// taking of events that held reading back, and the destructor wake it, so a frame goes out at once and an idle
/// connection costs no wake-ups. Where no wake descriptor can be made, the wait ends every kReceiveWaitMs.
class Connection
{
public:
    static constexpr std::uint64_t kInboundLimit = 16u * 1024u * 1024u;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr std::size_t kReceiveChunk = 16384;
    static constexpr int kReceiveWaitMs = 5;

    /// Starts the I/O thread, which resolves and connects at once. Throws std::system_error when the
    /// thread cannot be started.
    Connection(std::string host, std::uint16_t port, StreamTap sendTap = {}, StreamTap receiveTap = {});
    /// Stops and joins the I/O thread (within about 50 ms once a name resolution in progress has returned);
    /// frames still queued and events not taken are dropped.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Queues a whole frame; never blocks on the network. A frame queued after the thread ended is never sent.
    void queueSend(std::vector<std::uint8_t> frame);
    /// Waits until every frame queued before the call has been handed to the socket, the I/O thread has ended, or
    /// the deadline has passed; true when they all went. What a program hands over just before it ends needs this:
    /// the destructor drops what is still queued.
    bool flush(std::chrono::steady_clock::time_point deadline);
    /// Everything posted since the last call, oldest first; resets the pending weight to 0.
    std::vector<ConnectionEvent> takeEvents();

    const std::string& host() const { return mHost; }
    std::uint32_t port() const { return mPort; }
    /// How many loop passes the I/O thread has stopped reading because of untaken events (diagnostics).
    std::uint64_t backPressurePasses() const { return mBackPressurePasses.load(); }

private:
    friend struct ConnectionTestAccess;

    void run();
    void post(ConnectionEvent event);
    /// Ends the I/O thread's wait (or the next one).
    void wake();
    /// Takes the wakes signalled so far, before the thread looks at what they signal.
    void clearWakes();
    // Sends the queued frames; false once a send failed (Closed has been posted).
    bool sendQueued(std::vector<std::vector<std::uint8_t>>& local, std::uint64_t& bytesSent, TcpSocket& socket);

    std::string mHost;
    std::uint32_t mPort = 0;
    StreamTap mSendTap;
    StreamTap mReceiveTap;
    std::mutex mMutex;
    std::uint64_t mInboundLimit = kInboundLimit;
    std::uint64_t mPendingBytes = 0;
    std::vector<ConnectionEvent> mEvents;
    std::vector<std::vector<std::uint8_t>> mOutgoing;
    std::uint64_t mQueuedFrames = 0; ///< frames ever queued
    std::uint64_t mSentFrames = 0;   ///< frames ever handed to the socket
    bool mEnded = false;             ///< the I/O thread has ended
    std::condition_variable mSent;   ///< signalled when frames went out and when the thread ends
    std::atomic<bool> mStop{false};
    int mWakeFd = -1; ///< readable while a wake is pending; -1 when none could be made
    std::atomic<std::uint64_t> mBackPressurePasses{0};
    std::thread mThread;

    /// Called by every I/O thread in each pass between taking its wakes and looking at the stop; null in the
    /// program. Tests hold a thread there to meet a stop signalled at that moment.
    static inline std::atomic<void (*)(Connection&)> sWakesTakenHook{nullptr};
    /// Called by `wake` before it signals; null in the program. Tests see there what a wake stands for.
    static inline std::atomic<void (*)(Connection&)> sWakeHook{nullptr};
    /// The connect's time-out per address: kConnectTimeoutMs in the program. Tests take the limit away (-1), so
    /// that only a stop can end a wait for an address that never answers.
    static inline std::atomic<int> sConnectTimeoutMs{kConnectTimeoutMs};
};

} // namespace zq
