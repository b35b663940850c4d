// A scriptable loopback server: listens on 127.0.0.1 with an ephemeral port and speaks the protocol's framing
// (and, as a game server, its cipher and stream transform) from the server's side.
#pragma once

#include "data/SimpleModulusKeys.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq::testserver
{

enum class Role
{
    ConnectServer, ///< plain frames both ways
    GameServer,    ///< stream transform both ways, XOR step and cipher on what the client sends
};

/// What a game server needs to understand its client: the full key sets of both directions (the client's
/// "Enc1.dat" carries part of the first, its "Dec2.dat" part of the second) and the stream key.
struct GameCrypto
{
    SimpleModulusKeys clientToServer;
    SimpleModulusKeys serverToClient;
    std::array<std::uint8_t, 2> streamKey{};
};

/// A frame as the client built it: C3/C4 frames deciphered, the XOR step undone (game role). Client requests
/// are C1 frames, so a deciphered C4 frame whose size allows it comes back in C1 form.
struct ReceivedFrame
{
    std::vector<std::uint8_t> frame;
    int serial = -1; ///< the serial byte of an enciphered frame, -1 for a plain one
};

/// Driven by the test thread: every call waits for at most its time-out, so a test that goes wrong fails
/// instead of hanging. One client at a time; accepting a new one drops the old one. Not thread-safe: a test
/// that needs the server busy in the background gives it a thread of its own and no other caller.
class TestServer
{
public:
    static constexpr std::chrono::milliseconds kWait{10000};

    /// Throws std::runtime_error when it cannot listen; a given port (0: one the system picks) is named in the
    /// message when it is taken.
    explicit TestServer(Role role, GameCrypto crypto = {}, std::uint16_t port = 0);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t port() const { return mPort; }

    bool acceptClient(std::chrono::milliseconds timeout = kWait);
    bool hasClient() const { return mClient >= 0; }
    /// True once a read found the client's end closed; a long-running server then drops it and accepts the next.
    bool clientClosed() const { return mClientClosed; }
    /// True once the client sent what is no frame (a bad head or length, or an enciphered frame that does not
    /// decipher): nothing after it can be read, so a long-running server closes that connection.
    bool streamBroken() const { return mStreamBroken; }

    /// Sends the bytes exactly as given; false when the client is gone or the time-out passed.
    bool sendRaw(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout = kWait);
    /// Sends a frame as the role speaks: as a game server with the stream transform, enciphered into C3/C4
    /// first when a serial is given.
    bool sendFrame(std::span<const std::uint8_t> frame, std::optional<std::uint8_t> serial = std::nullopt);

    /// The next whole frame from the client; empty on time-out, on close, or when the stream is broken.
    std::optional<ReceivedFrame> receiveFrame(std::chrono::milliseconds timeout = kWait);
    /// True once the client closed its end; whatever it still sent is read and dropped.
    bool waitForClientClose(std::chrono::milliseconds timeout = kWait);

    /// Orderly close of the client connection.
    void closeClient();
    /// Abortive close: the client sees a reset.
    void resetClient();
    /// Closes the listening socket; later connection attempts are refused.
    void stopListening();

private:
    // Reads what has arrived into mInbound (after the stream transform); false on close, error or time-out.
    bool readMore(std::chrono::steady_clock::time_point deadline);

    Role mRole;
    GameCrypto mCrypto;
    int mListener = -1;
    int mClient = -1;
    std::uint16_t mPort = 0;
    bool mClientClosed = false;
    bool mStreamBroken = false;
    std::vector<std::uint8_t> mInbound;
};

/// A port on 127.0.0.1 that refuses every connection: bound, so nothing else can take it meanwhile, but not
/// listening. Throws std::runtime_error when no port can be bound.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return mPort; }

private:
    int mSocket = -1;
    std::uint16_t mPort = 0;
};

} // namespace zq::testserver
