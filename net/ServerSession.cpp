// Session core: connections, the per-frame update, the send path and the connection events.
#include "net/ServerSession.hpp"

#include "data/ClientInfo.hpp"
#include "net/Connection.hpp"

#include <utility>

namespace zq
{

ServerSession::ServerSession(const ClientInfo& clientInfo, const SimpleModulusKeys& encryptionKeys,
                             const SimpleModulusKeys& decryptionKeys, std::int32_t language, std::string machineId)
    : mClientInfo(clientInfo), mEncryption(encryptionKeys), mDecryption(decryptionKeys),
      mStreamKey(deriveStreamKey(clientInfo.keyText, clientInfo.serial)), mLanguage(language),
      mMachineId(std::move(machineId))
{
}

ServerSession::~ServerSession()
{
    mEvents.clear();
    mGameAddress.reset();
    mGameServer.reset();
    mConnectServer.reset();
}

void ServerSession::update(std::uint64_t nowMs)
{
    mNow = static_cast<std::uint32_t>(nowMs);
    if (mConnectServer)
    {
        std::vector<ConnectionEvent> events = mConnectServer->takeEvents();
        for (ConnectionEvent& event : events)
        {
            handleConnectServerEvent(event);
            if (!mConnectServer)
            {
                break; // what followed belonged to a connection that no longer exists
            }
        }
    }
    if (mGameServer)
    {
        std::vector<ConnectionEvent> events = mGameServer->takeEvents();
        for (ConnectionEvent& event : events)
        {
            handleGameServerEvent(event);
            if (!mGameServer)
            {
                break;
            }
        }
    }
    if (mAddressPending && mConnectServer)
    {
        if (mNow - mAddressRequestTime >= kAddressTimeoutMs)
        {
            mAddressPending = false;
            pushEvent({SessionEventKind::ServerAddressTimeout, 0, {}});
        }
        else if (mNow - mAddressSendTime >= kAddressResendMs)
        {
            mAddressSendTime = mNow;
            queueAddressRequest();
        }
    }
}

std::vector<SessionEvent> ServerSession::takeEvents()
{
    std::vector<SessionEvent> taken;
    taken.swap(mEvents);
    return taken;
}

void ServerSession::pushEvent(SessionEvent event)
{
    mEvents.push_back(std::move(event));
}

void ServerSession::sendPacket(std::vector<std::uint8_t> frame, bool encrypt)
{
    if (!mGameServer)
    {
        return;
    }
    xorFrame(frame);
    if (encrypt)
    {
        const std::uint8_t serial = mSendSerial++;
        frame = encodeFrame(frame, serial, mEncryption);
        if (frame.empty())
        {
            return; // too long for any frame: nothing sensible can go out
        }
    }
    mGameServer->queueSend(std::move(frame));
}

void ServerSession::connectToConnectServer()
{
    auto fresh = std::make_unique<Connection>(mClientInfo.connectHost, mClientInfo.connectPort);
    mConnectServer.swap(fresh);
}

void ServerSession::connectToGameServer(const ServerAddress& address)
{
    mGameAddress = address;
    const StreamKey key = mStreamKey;
    auto fresh = std::make_unique<Connection>(
        address.host, address.port,
        [key](std::span<std::uint8_t> bytes, std::uint64_t offset) { streamEncode(key, bytes, offset); },
        [key](std::span<std::uint8_t> bytes, std::uint64_t offset) { streamDecode(key, bytes, offset); });
    mGameServer.swap(fresh);
    fresh.reset();
    mJoined = false;
    mLoggedIn = false;
    mSendSerial = 0;
    mReceiveSerial = 0;
}

void ServerSession::disconnect()
{
    mConnectServer.reset();
    mGameServer.reset();
    mJoined = false;
    mAddressPending = false;
    mEnteredWorld = false;
    mLoggedIn = false;
}

void ServerSession::requestServerAddress(std::uint16_t code)
{
    if (!mConnectServer)
    {
        return;
    }
    mRequestedServer = code;
    mAddressPending = true;
    mAddressRequestTime = mNow;
    mAddressSendTime = mNow;
    queueAddressRequest();
}

void ServerSession::queueAddressRequest()
{
    mConnectServer->queueSend({0xC1, 0x06, 0xF4, 0x03, static_cast<std::uint8_t>(mRequestedServer),
                               static_cast<std::uint8_t>(mRequestedServer >> 8)});
}

void ServerSession::setLanguage(std::int32_t language)
{
    mLanguage = language;
    if (mGameServer && mJoined)
    {
        const auto value = static_cast<std::uint32_t>(language);
        sendPacket({0xC1, 0x08, 0xF1, 0x04, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)},
                   true);
    }
}

void ServerSession::handleConnectServerEvent(ConnectionEvent& event)
{
    switch (event.kind)
    {
    case ConnectionEventKind::Connected:
        break; // the server speaks first
    case ConnectionEventKind::ConnectFailed:
        pushEvent({SessionEventKind::ConnectServerFailed, 0, std::move(event.message)});
        mConnectServer.reset();
        break;
    case ConnectionEventKind::Frame:
        break; // the connect server's messages hook in here
    case ConnectionEventKind::Closed:
        mConnectServer.reset();
        if (!mGameServer)
        {
            pushEvent({SessionEventKind::ConnectServerClosed, 0, std::move(event.message)});
        }
        break;
    }
}

void ServerSession::handleGameServerEvent(ConnectionEvent& event)
{
    switch (event.kind)
    {
    case ConnectionEventKind::Connected:
        break;
    case ConnectionEventKind::ConnectFailed:
        mGameServer.reset();
        pushEvent({SessionEventKind::GameServerFailed, 0, std::move(event.message)});
        break;
    case ConnectionEventKind::Frame:
    {
        int serial = -1;
        const std::optional<std::vector<std::uint8_t>> plain = decodeFrame(event.frame, mDecryption, serial);
        if (!plain)
        {
            break; // a frame that does not decipher is dropped; the connection stays
        }
        if (serial >= 0)
        {
            mReceiveSerial = static_cast<std::uint8_t>(serial + 1);
        }
        handleGamePacket(*plain);
        break;
    }
    case ConnectionEventKind::Closed:
        mGameServer.reset();
        mJoined = false;
        mLoggedIn = false;
        pushEvent({SessionEventKind::ConnectionLost, 0, std::move(event.message)});
        break;
    }
}

void ServerSession::handleGamePacket(std::span<const std::uint8_t> /*frame*/) {}

} // namespace zq
