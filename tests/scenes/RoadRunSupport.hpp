// What the end-to-end runs of the game role share: the loopback connect and game servers served by threads of
// the test, pixel helpers for the captured frames, and the re-run of a test under xvfb-run.
#pragma once

#include "core/Image.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/XvfbRun.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zq::test
{

/// The connect and game servers of the login road, each served by a thread of the test until it is destroyed.
/// A client that closes is let go, and the next one that connects is greeted, so a program may come back.
class LoopbackServers
{
public:
    static constexpr auto kPoll = std::chrono::milliseconds(20);

    /// `setUp` fills the road (accounts, servers, limits) before the threads start.
    template <class SetUp> explicit LoopbackServers(SetUp setUp)
    {
        const ClientInfo info = demodata::demoClientInfo();
        road.version = "10205";
        road.serial = info.serial;
        road.objectIndex = 0x1234;
        setUp(road, game.port());
        mConnectThread = std::thread([this] { serve(connect, false); });
        mGameThread = std::thread([this] { serve(game, true); });
    }

    ~LoopbackServers()
    {
        mStop = true;
        mConnectThread.join();
        mGameThread.join();
    }

    LoopbackServers(const LoopbackServers&) = delete;
    LoopbackServers& operator=(const LoopbackServers&) = delete;

    std::vector<testserver::ReceivedFrame> connectFrames() const
    {
        std::lock_guard lock(mMutex);
        return mConnectFrames;
    }
    std::vector<testserver::ReceivedFrame> gameFrames() const
    {
        std::lock_guard lock(mMutex);
        return mGameFrames;
    }

    static bool is(const testserver::ReceivedFrame& received, std::uint8_t opcode, std::uint8_t subCode)
    {
        const testserver::Bytes& f = received.frame;
        return f.size() >= 4 && f[0] == 0xC1 && f[2] == opcode && f[3] == subCode;
    }
    std::size_t countConnect(std::uint8_t opcode, std::uint8_t subCode) const
    {
        const auto frames = connectFrames();
        return static_cast<std::size_t>(
            std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return is(f, opcode, subCode); }));
    }
    std::size_t countGame(std::uint8_t opcode, std::uint8_t subCode) const
    {
        const auto frames = gameFrames();
        return static_cast<std::size_t>(
            std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return is(f, opcode, subCode); }));
    }
    /// A copy of the road's state, taken while the server thread is between frames.
    testserver::LoginRoad roadNow() const
    {
        std::lock_guard lock(mMutex);
        return road;
    }
    /// Frames the game server sends after the road's own answers to a request (none: an empty list).
    using MoreAnswers = std::function<std::vector<testserver::Bytes>(const testserver::Bytes& request)>;
    void setMoreGameAnswers(MoreAnswers more)
    {
        std::lock_guard lock(mMutex);
        mMoreGameAnswers = std::move(more);
    }

    testserver::LoginRoad road;
    testserver::TestServer connect{testserver::Role::ConnectServer};
    testserver::TestServer game{
        testserver::Role::GameServer,
        {demodata::demoClientToServerKeys(), demodata::demoServerToClientKeys(),
         testserver::streamKeyFor(demodata::demoClientInfo().keyText, demodata::demoClientInfo().serial)}};

private:
    void serve(testserver::TestServer& server, bool gameRole)
    {
        std::uint8_t serial = 0;
        bool greeted = false;
        while (!mStop)
        {
            if (!greeted || !server.hasClient())
            {
                if (server.acceptClient(kPoll))
                {
                    serial = 0;
                    server.sendFrame(gameRole ? testserver::joinFrame(1, road.objectIndex, road.version)
                                              : testserver::helloFrame());
                    greeted = true;
                }
                continue;
            }
            const auto asked = std::chrono::steady_clock::now();
            std::optional<testserver::ReceivedFrame> received = server.receiveFrame(kPoll);
            if (!received)
            {
                // A client that has gone gives way to the next one; one that is only idle is checked briefly, so
                // that its next request waits for no accept.
                const bool gone = std::chrono::steady_clock::now() - asked < kPoll / 2;
                if (server.acceptClient(gone ? kPoll : std::chrono::milliseconds(1)))
                {
                    serial = 0;
                    server.sendFrame(gameRole ? testserver::joinFrame(1, road.objectIndex, road.version)
                                              : testserver::helloFrame());
                }
                continue;
            }
            std::lock_guard lock(mMutex);
            if (gameRole)
            {
                std::vector<testserver::Bytes> answers = road.answerGame(received->frame);
                if (mMoreGameAnswers)
                {
                    for (testserver::Bytes& more : mMoreGameAnswers(received->frame))
                    {
                        answers.push_back(std::move(more));
                    }
                }
                for (const testserver::Bytes& answer : answers)
                {
                    server.sendFrame(answer, serial++);
                }
                mGameFrames.push_back(std::move(*received));
            }
            else
            {
                for (const testserver::Bytes& answer : road.answerConnect(received->frame))
                {
                    server.sendFrame(answer);
                }
                mConnectFrames.push_back(std::move(*received));
            }
        }
    }

    mutable std::mutex mMutex;
    MoreAnswers mMoreGameAnswers;
    std::vector<testserver::ReceivedFrame> mConnectFrames;
    std::vector<testserver::ReceivedFrame> mGameFrames;
    std::atomic<bool> mStop{false};
    std::thread mConnectThread;
    std::thread mGameThread;
};

/// Pixels of a rectangle whose colour is within the tolerance of the given one.
inline int pixelsNear(const Image& image, int left, int top, int width, int height, const Rgb& colour, int tolerance)
{
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.height, top + height); ++y)
    {
        for (int x = std::max(0, left); x < std::min(image.width, left + width); ++x)
        {
            count += near(at(image, x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

/// Pixels of a rectangle whose red channel is above the threshold.
inline int brightPixels(const Image& image, int left, int top, int width, int height, int threshold)
{
    int count = 0;
    for (int y = top; y < top + height; ++y)
    {
        for (int x = left; x < left + width; ++x)
        {
            count += at(image, x, y)[0] > threshold ? 1 : 0;
        }
    }
    return count;
}

} // namespace zq::test
