// The connection's I/O thread: connect, then alternate sending queued frames and reading frames.
#include "net/Connection.hpp"

#include "net/FrameReader.hpp"
#include "net/TcpSocket.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <utility>

namespace zq
{

namespace
{
constexpr std::uint64_t kEventOverhead = 64;

std::uint64_t weightOf(const ConnectionEvent& event)
{
    return event.frame.size() + event.message.size() + kEventOverhead;
}

// Waits until `fd` is readable or `timeoutMs` has passed (< 0: without limit; with no descriptor, a sleep).
void waitForWake(int fd, int timeoutMs)
{
    if (fd < 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    pollfd entry{fd, POLLIN, 0};
    ::poll(&entry, 1, timeoutMs);
}
} // namespace

Connection::Connection(std::string host, std::uint16_t port, StreamTap sendTap, StreamTap receiveTap)
    : mHost(std::move(host)), mPort(port), mSendTap(std::move(sendTap)), mReceiveTap(std::move(receiveTap)),
      mWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // Started last, once every member the thread reads exists.
    try
    {
        mThread = std::thread(
            [this]
            {
                run();
                {
                    std::lock_guard lock(mMutex);
                    mEnded = true;
                }
                mSent.notify_all();
            });
    }
    catch (...)
    {
        if (mWakeFd >= 0)
        {
            ::close(mWakeFd);
        }
        throw;
    }
}

Connection::~Connection()
{
    // The stop before the wake: a thread that takes this wake must find the stop set, or it waits for ever.
    mStop.store(true);
    wake();
    if (mThread.joinable())
    {
        mThread.join();
    }
    if (mWakeFd >= 0)
    {
        ::close(mWakeFd);
    }
}

void Connection::queueSend(std::vector<std::uint8_t> frame)
{
    {
        std::lock_guard lock(mMutex);
        mOutgoing.push_back(std::move(frame));
        ++mQueuedFrames;
    }
    wake();
}

bool Connection::flush(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mMutex);
    const std::uint64_t queued = mQueuedFrames;
    mSent.wait_until(lock, deadline, [&] { return mSentFrames >= queued || mEnded; });
    return mSentFrames >= queued;
}

std::vector<ConnectionEvent> Connection::takeEvents()
{
    std::vector<ConnectionEvent> taken;
    bool heldBack = false;
    {
        std::lock_guard lock(mMutex);
        taken.swap(mEvents);
        heldBack = mPendingBytes >= mInboundLimit;
        mPendingBytes = 0;
    }
    if (heldBack)
    {
        wake();
    }
    return taken;
}

void Connection::wake()
{
    if (void (*hook)(Connection&) = sWakeHook.load())
    {
        hook(*this);
    }
    if (mWakeFd >= 0)
    {
        const std::uint64_t one = 1;
        // Fails only when the counter is full, and then a wake is pending anyway.
        [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
    }
}

void Connection::clearWakes()
{
    if (mWakeFd >= 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(mWakeFd, &count, sizeof count);
    }
}

void Connection::post(ConnectionEvent event)
{
    std::lock_guard lock(mMutex);
    mPendingBytes += weightOf(event);
    mEvents.push_back(std::move(event));
}

bool Connection::sendQueued(std::vector<std::vector<std::uint8_t>>& local, std::uint64_t& bytesSent, TcpSocket& socket)
{
    for (std::vector<std::uint8_t>& frame : local)
    {
        if (mSendTap)
        {
            mSendTap(frame, bytesSent);
        }
        if (!socket.sendAll(frame, mStop))
        {
            post({ConnectionEventKind::Closed, {}, "send failed"});
            return false;
        }
        bytesSent += frame.size();
    }
    local.clear();
    return true;
}

void Connection::run()
{
    TcpSocket socket;
    std::string error;
    if (!socket.connect(mHost, static_cast<std::uint16_t>(mPort), sConnectTimeoutMs.load(), mStop, error))
    {
        post({ConnectionEventKind::ConnectFailed, {}, std::move(error)});
        return;
    }
    post({ConnectionEventKind::Connected, {}, {}});

    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    FrameReader reader;
    std::vector<std::vector<std::uint8_t>> local;
    std::array<std::uint8_t, kReceiveChunk> buffer{};
    std::vector<std::uint8_t> frame;
    // Without a wake descriptor the waits end on their own, so that queued frames and a stop are still seen.
    const int waitMs = mWakeFd >= 0 ? -1 : kReceiveWaitMs;
    for (;;)
    {
        // The wakes are taken first, and the stop, the queue and the weight are read after: a wake signalled
        // later stays pending and ends the next wait at once, and the destructor's wake, if taken here, was
        // written after its stop, which the look below then sees. (Looking at the stop before taking the wakes
        // could take the stop's wake and then wait for ever.)
        clearWakes();
        if (void (*hook)(Connection&) = sWakesTakenHook.load())
        {
            hook(*this);
        }
        if (mStop.load())
        {
            return;
        }
        {
            std::lock_guard lock(mMutex);
            local.swap(mOutgoing);
        }
        const std::size_t sending = local.size();
        if (!sendQueued(local, bytesSent, socket))
        {
            return;
        }
        if (sending > 0)
        {
            {
                std::lock_guard lock(mMutex);
                mSentFrames += sending;
            }
            mSent.notify_all();
        }
        bool canRead = false;
        {
            std::lock_guard lock(mMutex);
            canRead = mPendingBytes < mInboundLimit;
        }
        if (!canRead)
        {
            mBackPressurePasses.fetch_add(1);
            waitForWake(mWakeFd, waitMs);
            continue;
        }
        std::size_t count = 0;
        switch (socket.receive(buffer, waitMs, count, mWakeFd))
        {
        case ReceiveStatus::NothingYet:
            continue;
        case ReceiveStatus::Closed:
            post({ConnectionEventKind::Closed, {}, "closed by the server"});
            return;
        case ReceiveStatus::Error:
            post({ConnectionEventKind::Closed, {}, "receive failed"});
            return;
        case ReceiveStatus::Data:
            break;
        }
        const std::span<std::uint8_t> chunk(buffer.data(), count);
        if (mReceiveTap)
        {
            mReceiveTap(chunk, bytesReceived);
        }
        bytesReceived += count;
        reader.append(chunk);
        for (;;)
        {
            const FrameStatus status = reader.next(frame);
            if (status == FrameStatus::NeedMore)
            {
                break;
            }
            if (status == FrameStatus::Broken)
            {
                post({ConnectionEventKind::Closed, {}, "broken packet stream"});
                return;
            }
            post({ConnectionEventKind::Frame, std::move(frame), {}});
            frame = {};
        }
    }
}

} // namespace zq
