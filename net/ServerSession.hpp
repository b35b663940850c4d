// The client's conversation with the connect server and one game server, run from the main thread.
#pragma once

#include "net/PacketTransforms.hpp"
#include "net/ServerAddress.hpp"
#include "net/SessionEvent.hpp"
#include "net/SimpleModulus.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

class Connection;
struct ClientInfo;
struct ConnectionEvent;

/// Owns at most two connections (connect server, game server) and turns what they post into session events.
/// Everything here runs on the main thread: scenes call the request operations, the main loop calls `update`
/// once per frame with its millisecond clock (only the low 32 bits count; intervals are unsigned 32-bit
/// differences, so the clock may wrap), and the scene in charge takes the events once per frame.
/// Network failures never throw; they arrive as events with the connection's fixed English texts.
class ServerSession
{
public:
    static constexpr std::uint32_t kAddressResendMs = 3000;
    static constexpr std::uint32_t kAddressTimeoutMs = 15000;

    /// `clientInfo` must outlive the session: it names the connect server and feeds the stream key.
    ServerSession(const ClientInfo& clientInfo, const SimpleModulusKeys& encryptionKeys,
                  const SimpleModulusKeys& decryptionKeys, std::int32_t language, std::string machineId);
    /// Destroys the game connection, then the connect-server connection (each joins its thread); frames
    /// still queued are dropped.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    /// Drains both connections' events, then runs the address request's resend and time-out.
    void update(std::uint64_t nowMs);
    /// The events pushed since the last call, oldest first.
    std::vector<SessionEvent> takeEvents();
    void pushEvent(SessionEvent event);

    /// The send path of every game-server request: XOR step, then (when `encrypt`) C3/C4 framing with the
    /// next send serial, then the game connection's queue, whose send tap applies the stream transform.
    /// Without a game connection the frame is dropped without a word.
    void sendPacket(std::vector<std::uint8_t> frame, bool encrypt);

    /// Builds a new connect-server connection to the client information's address; the old one, if any, is
    /// destroyed once the new one exists.
    void connectToConnectServer();
    /// Connects to a game server with the stream transform in both directions; a new game connection starts
    /// with `joined` and `loggedIn` cleared and both serials at 0.
    void connectToGameServer(const ServerAddress& address);
    /// Destroys both connections and clears the connection flags; pending events stay.
    void disconnect();

    /// Asks the connect server for a game server's address; resent every 3 s until an answer, given up with
    /// a ServerAddressTimeout event after 15 s. Does nothing without a connect-server connection.
    void requestServerAddress(std::uint16_t code);

    /// Stores the language; while joined to a game server, tells the server (enciphered).
    void setLanguage(std::int32_t language);

    bool hasConnectServer() const { return mConnectServer != nullptr; }
    bool hasGameServer() const { return mGameServer != nullptr; }
    bool joined() const { return mJoined; }
    bool loggedIn() const { return mLoggedIn; }
    bool enteredWorld() const { return mEnteredWorld; }
    bool addressPending() const { return mAddressPending; }
    const std::optional<ServerAddress>& gameAddress() const { return mGameAddress; }
    std::int32_t language() const { return mLanguage; }
    const std::string& machineId() const { return mMachineId; }
    /// The serial the next enciphered frame from the game server would carry if the server counts as we do:
    /// the last deciphered serial plus one (mod 256), 0 on a new connection. Nothing compares it.
    std::uint8_t expectedReceiveSerial() const { return mReceiveSerial; }

private:
    void handleConnectServerEvent(ConnectionEvent& event);
    void handleGameServerEvent(ConnectionEvent& event);
    // A deciphered game-server frame in C1/C2 form; the message parsers hook in here.
    void handleGamePacket(std::span<const std::uint8_t> frame);
    void queueAddressRequest();

    const ClientInfo& mClientInfo;
    SimpleModulus mEncryption;
    SimpleModulus mDecryption;
    StreamKey mStreamKey{};
    std::int32_t mLanguage = 0;
    std::string mMachineId;
    std::unique_ptr<Connection> mConnectServer;
    std::unique_ptr<Connection> mGameServer;
    bool mJoined = false;
    bool mLoggedIn = false;
    bool mEnteredWorld = false;
    std::uint8_t mSendSerial = 0;
    std::uint8_t mReceiveSerial = 0;
    std::uint16_t mRequestedServer = 0;
    bool mAddressPending = false;
    std::uint32_t mAddressRequestTime = 0;
    std::uint32_t mAddressSendTime = 0;
    std::uint32_t mNow = 0;
    std::optional<ServerAddress> mGameAddress;
    std::vector<SessionEvent> mEvents;
};

} // namespace zq
