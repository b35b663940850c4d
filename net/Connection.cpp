// The connection's I/O thread: connect, then alternate sending queued frames and reading frames.
#include "net/Connection.hpp"

#include "net/FrameReader.hpp"
#include "net/TcpSocket.hpp"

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
} // namespace

Connection::Connection(std::string host, std::uint16_t port, StreamTap sendTap, StreamTap receiveTap)
    : mHost(std::move(host)), mPort(port), mSendTap(std::move(sendTap)), mReceiveTap(std::move(receiveTap))
{
    // Started last, once every member the thread reads exists.
    mThread = std::thread([this] { run(); });
}

Connection::~Connection()
{
    mStop.store(true);
    if (mThread.joinable())
    {
        mThread.join();
    }
}

void Connection::queueSend(std::vector<std::uint8_t> frame)
{
    std::lock_guard lock(mMutex);
    mOutgoing.push_back(std::move(frame));
}

std::vector<ConnectionEvent> Connection::takeEvents()
{
    std::vector<ConnectionEvent> taken;
    std::lock_guard lock(mMutex);
    taken.swap(mEvents);
    mPendingBytes = 0;
    return taken;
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
    if (!socket.connect(mHost, static_cast<std::uint16_t>(mPort), kConnectTimeoutMs, mStop, error))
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
    while (!mStop.load())
    {
        {
            std::lock_guard lock(mMutex);
            local.swap(mOutgoing);
        }
        if (!sendQueued(local, bytesSent, socket))
        {
            return;
        }
        bool canRead = false;
        {
            std::lock_guard lock(mMutex);
            canRead = mPendingBytes < mInboundLimit;
        }
        if (!canRead)
        {
            mBackPressurePasses.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(kReceiveWaitMs));
            continue;
        }
        std::size_t count = 0;
        switch (socket.receive(buffer, kReceiveWaitMs, count))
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
