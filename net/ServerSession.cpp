// Session core: connections, the per-frame update, the send path, the connection events and the login road.
#include "net/ServerSession.hpp"

#include "core/Constants.hpp"
#include "data/ClientInfo.hpp"
#include "net/Connection.hpp"
#include "net/LoginMessages.hpp"
#include "platform/IcmpEcho.hpp"
#include "platform/SecureWipe.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

namespace
{
PingWorker::Prober proberOrEcho(PingWorker::Prober prober)
{
    // A prober handed in by the caller replaces the real ICMP echo entirely, time-out included.
    if (prober)
    {
        return prober;
    }
    // The stop flag is passed on to the echo along with the time limit, so the probe has access to
    // the worker's request to end.
    return [](const std::string& host, const std::atomic<bool>& stop)
    { return platform::icmpPing(host, ServerSession::kPingTimeoutMs, &stop); };
}
} // namespace

// The stream key is derived once from the client's key text and serial and then serves every game
// connection of this session. A reconnect time limit of 0 in the client information switches the
// reconnect machine off.
ServerSession::ServerSession(const ClientInfo& clientInfo, const SimpleModulusKeys& encryptionKeys,
                             const SimpleModulusKeys& decryptionKeys, std::int32_t language, std::string machineId,
                             PingWorker::Prober prober)
    : mClientInfo(clientInfo), mEncryption(encryptionKeys), mDecryption(decryptionKeys),
      mStreamKey(deriveStreamKey(clientInfo.keyText, clientInfo.serial)), mLanguage(language),
      mMachineId(std::move(machineId)), mReconnect(clientInfo.reconnectTimeLimitMs),
      mPing(proberOrEcho(std::move(prober)))
{
}

ServerSession::~ServerSession()
{
    // The ping worker is stopped before any other state of the session is taken down.
    mPing.stop();
    mEvents.clear();
    mGameAddress.reset();
    wipePassword();
    // Switching the recording off also wipes the recorded plain frames, which may hold a login.
    setRequestRecording(false);
    mGameServer.reset();
    mConnectServer.reset();
}

void ServerSession::update(std::uint64_t nowMs)
{
    // The clock is cut to 32 bits and wraps; the waits below survive that because they compare
    // unsigned differences.
    mNow = static_cast<std::uint32_t>(nowMs);
    // The connect server comes first: its address answer may create the game connection, which the
    // next line can then drain in the same update.
    drain(mConnectServer, mConnectServerGeneration, mConnectInbound, &ServerSession::handleConnectServerEvent);
    drain(mGameServer, mGameServerGeneration, mGameInbound, &ServerSession::handleGameServerEvent);
    if (mAddressPending && mConnectServer)
    {
        // The time-out counts from the first request and the resend from the latest one, so
        // resending does not postpone giving up. The connection stays open after the time-out
        // event.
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
    // The time limits are checked after both drains, so an answer that was already waiting in the
    // queue still counts.
    giveUpSilentServers();
    runReconnectStep(mReconnect.step(mNow));
    // An empty host is set while there is no game connection or no known address.
    mPing.setHost(mGameServer && mGameAddress ? std::string_view(mGameAddress->host) : std::string_view());
    if (mLoggedIn && mNow - mLastHeartbeat >= kKeepAliveIntervalMs)
    {
        mLastHeartbeat = mNow;
        sendKeepAlive();
    }
}

void ServerSession::FirstAnswerWait::connected(std::uint32_t now)
{
    // Only an announced wait starts its clock here. A connection for which expect was not called,
    // such as one made by a reconnect, can never become overdue through this type.
    if (phase == Phase::Connecting)
    {
        phase = Phase::Waiting;
        since = now;
    }
}

bool ServerSession::FirstAnswerWait::overdue(std::uint32_t now) const
{
    return phase == Phase::Waiting && now - since >= kFirstAnswerTimeoutMs;
}

void ServerSession::giveUpSilentServers()
{
    if (mConnectServer && mServerListWait.overdue(mNow))
    {
        // The wait ends before the connection is dropped, so the same silence is not reported
        // again on the next update.
        mServerListWait.end();
        dropConnectServer(std::string(kNoAnswerText));
    }
    if (mGameServer && mJoinWait.overdue(mNow))
    {
        mJoinWait.end();
        // This takes the same way as a failed connection attempt, so a running reconnect may
        // absorb it.
        failGameConnection(std::string(kNoAnswerText));
    }
}

// Hands the connection's queued events to the handler one by one. The connection and its
// generation are references to the session's own members, so a handler that drops or replaces the
// connection is noticed right after its call. Events left over by the weight limit stay in inbound
// for the next update.
void ServerSession::drain(const std::unique_ptr<Connection>& connection, const std::uint64_t& generation,
                          Inbound& inbound, ConnectionHandler handle)
{
    // Leftovers of an earlier connection are thrown away; the generation tells a new connection
    // from the one they came from.
    if (!connection || inbound.generation != generation)
    {
        inbound = Inbound{};
        inbound.generation = generation;
    }
    if (!connection)
    {
        return;
    }
    // New events are fetched only when the old batch is used up, which keeps them in order and
    // leaves the rest with the connection.
    if (inbound.next >= inbound.events.size())
    {
        inbound.events = connection->takeEvents();
        inbound.next = 0;
    }
    // The weight is shared by both connections and falls back to 0 in takeEvents, so a caller that
    // does not collect its events pauses the reading. The test comes before each event, so the
    // last one may pass the limit.
    while (inbound.next < inbound.events.size() && mUntakenWeight < constants::kSessionUntakenLimit)
    {
        ConnectionEvent& event = inbound.events[inbound.next++];
        // Weighed before the handler runs, because handlers move the message out of the event. The
        // fixed 64 makes events without any content count too: a 100-byte frame with no message
        // weighs 164.
        mUntakenWeight += event.frame.size() + event.message.size() + 64u;
        (this->*handle)(event);
        if (!connection || inbound.generation != generation)
        {
            inbound = Inbound{}; // what followed belonged to a connection that no longer exists
            inbound.generation = generation;
            return;
        }
    }
    if (inbound.next >= inbound.events.size())
    {
        inbound.events.clear();
        inbound.next = 0;
    }
}

std::vector<SessionEvent> ServerSession::takeEvents()
{
    std::vector<SessionEvent> taken;
    takeEvents(taken);
    return taken;
}

void ServerSession::takeEvents(std::vector<SessionEvent>& taken)
{
    taken.clear();
    // Swapping hands over the events without copying and leaves the session the caller's emptied
    // vector to fill next.
    taken.swap(mEvents);
    // This lets drain go on with events it had held back at the limit.
    mUntakenWeight = 0;
}

void ServerSession::pushEvent(SessionEvent event)
{
    mEvents.push_back(std::move(event));
    // Counts all events ever pushed and is not reset when they are taken.
    ++mPushedEvents;
}

// The one way out to the game server: the frame arrives plain, is recorded if wanted, then
// XOR-coded, enciphered on request and queued. The session's own plain copy is wiped where it is
// not itself what goes out.
void ServerSession::sendPacket(std::vector<std::uint8_t> frame, bool encrypt)
{
    if (mRecordingRequests)
    {
        // Recorded before the connection is tested and before any coding, so the list holds plain
        // frames, including those that are never sent.
        mRecordedRequests.push_back({frame, encrypt});
    }
    if (!mGameServer)
    {
        platform::secureWipe(frame);
        return;
    }
    // The XOR coding applies to every frame and must come before the enciphering, which works on
    // its result.
    xorFrame(frame);
    if (encrypt)
    {
        // The first enciphered frame of a connection carries serial 0, because connectToGameServer
        // resets the counter; plain frames do not use up a serial.
        const std::uint8_t serial = mSendSerial++;
        std::vector<std::uint8_t> enciphered = encodeFrame(frame, serial, mEncryption);
        // The enciphered frame is a separate buffer, so the readable one is wiped before it is
        // replaced, on the failing path as well.
        platform::secureWipe(frame);
        if (enciphered.empty())
        {
            return; // too long for any frame: nothing sensible can go out
        }
        frame = std::move(enciphered);
    }
    mGameServer->queueSend(std::move(frame));
}

void ServerSession::setRequestRecording(bool on)
{
    mRecordingRequests = on;
    if (!on)
    {
        for (RecordedRequest& request : mRecordedRequests)
        {
            platform::secureWipe(request.bytes);
        }
        mRecordedRequests.clear();
    }
}

std::vector<ServerSession::RecordedRequest> ServerSession::takeRecordedRequests()
{
    // The caller now owns the plain frames; switching the recording off no longer reaches them for
    // wiping.
    return std::exchange(mRecordedRequests, {});
}

void ServerSession::send(const OutgoingPacket& packet)
{
    // Copies the bytes, so the caller's packet stays usable and keeps its plain content;
    // sendRequest moves them instead.
    sendPacket(packet.bytes, packet.encrypt);
}

void ServerSession::sendRequest(OutgoingPacket packet)
{
    sendPacket(std::move(packet.bytes), packet.encrypt);
}

void ServerSession::connectToConnectServer()
{
    auto fresh = std::make_unique<Connection>(mClientInfo.connectHost, mClientInfo.connectPort);
    // After the swap the old connection lives in the local variable and goes at the end of the
    // function, when the generation has already changed.
    mConnectServer.swap(fresh);
    ++mConnectServerGeneration;
    mServerListWait.expect();
}

void ServerSession::connectToGameServer(const ServerAddress& address)
{
    // During a reconnect the argument is this very member, so it must not be cleared before it is
    // assigned. It is kept for later reconnects and for the ping.
    mGameAddress = address;
    // Both callbacks hold their own copy of the key and therefore refer to nothing in the session.
    const StreamKey key = mStreamKey;
    auto fresh = std::make_unique<Connection>(
        address.host, address.port,
        [key](std::span<std::uint8_t> bytes, std::uint64_t offset) { streamEncode(key, bytes, offset); },
        [key](std::span<std::uint8_t> bytes, std::uint64_t offset) { streamDecode(key, bytes, offset); });
    mGameServer.swap(fresh);
    // Tells drain that events still queued from the previous connection are stale.
    ++mGameServerGeneration;
    fresh.reset();
    // The first-answer wait is switched off here; the address answer switches it on again after
    // this call, while a reconnect relies on its phase time-outs.
    mJoinWait.end();
    mJoined = false;
    mLoggedIn = false;
    // Serials belong to one connection, so both directions begin again at 0.
    mSendSerial = 0;
    mReceiveSerial = 0;
}

bool ServerSession::flush(std::chrono::steady_clock::time_point deadline)
{
    bool all = true;
    for (const std::unique_ptr<Connection>* connection : {&mGameServer, &mConnectServer})
    {
        if (*connection)
        {
            // The flush stands before the &&, so the second connection is flushed even when the
            // first did not finish. Both share one deadline.
            all = (*connection)->flush(deadline) && all;
        }
    }
    return all;
}

void ServerSession::disconnect()
{
    mConnectServer.reset();
    mGameServer.reset();
    mJoined = false;
    // The speeds go into each keep-alive, so values of the character left behind must not reach
    // the next connection.
    mHeroStats.attackSpeed = 0;
    mHeroStats.magicSpeed = 0;
    mAddressPending = false;
    mEnteredWorld = false;
    mSlowUntil = 0;
    mLoggedIn = false;
    // Without this a running reconnect would open the connection again; the password it would log
    // in with is wiped right after.
    mReconnect.onLetGo();
    wipePassword();
}

void ServerSession::wipePassword()
{
    platform::secureWipe(mPassword);
}

void ServerSession::requestServerList()
{
    if (mConnectServer)
    {
        mConnectServer->queueSend(buildServerListRequest().bytes);
    }
}

void ServerSession::requestServerAddress(std::uint16_t code)
{
    if (!mConnectServer)
    {
        return;
    }
    // From here the address request's own resend and time-out speak for the connect server.
    mServerListWait.end();
    mRequestedServer = code;
    mAddressPending = true;
    mAddressRequestTime = mNow;
    mAddressSendTime = mNow;
    queueAddressRequest();
}

void ServerSession::queueAddressRequest()
{
    // The caller has to make sure that the connect server exists: requestServerAddress and update
    // both test it first.
    mConnectServer->queueSend(buildServerAddressRequest(mRequestedServer).bytes);
}

void ServerSession::login(std::string_view account, std::string_view password, std::uint32_t tick)
{
    mAccount.assign(account);
    // Wiped first: assigning a longer text would otherwise leave the old one behind in a released buffer.
    wipePassword();
    // The password is kept after the login so that a reconnect can send it again, until a wipe
    // ends that.
    mPassword.assign(password);
    sendLogin(tick);
}

void ServerSession::sendLogin(std::uint32_t tick)
{
    sendRequest(buildLoginRequest(mAccount, mPassword, tick, mClientInfo.versionDigits(), mClientInfo.serial));
}

void ServerSession::requestCharacterList()
{
    sendRequest(buildCharacterListRequest());
}

void ServerSession::createCharacter(std::string_view name, int classValue)
{
    sendRequest(buildCreateCharacterRequest(name, classValue));
}

void ServerSession::deleteCharacter(std::string_view name, std::string_view code)
{
    sendRequest(buildDeleteCharacterRequest(name, code));
}

void ServerSession::selectCharacter(std::string_view name)
{
    // Remembered because a reconnect selects the same character again without asking the player.
    mCharacterName.assign(name);
    sendRequest(buildSelectCharacterRequest(name));
}

void ServerSession::sendMapReady()
{
    sendRequest(buildMapReadyRequest());
}

void ServerSession::logout(std::uint8_t type)
{
    // Only type 0 ends the stay on this account. Other types keep the password, so a later loss
    // can still be repaired by logging in again.
    if (type == 0)
    {
        mReconnect.onLogout();
        wipePassword();
    }
    if (mGameServer)
    {
        sendRequest(buildLogoutRequest(type));
    }
}

void ServerSession::setLanguage(std::int32_t language)
{
    mLanguage = language;
    // Before the join the value is only stored; handleLoginAnswer sends it when the join answer
    // arrives.
    if (mGameServer && mJoined)
    {
        sendRequest(buildLanguageRequest(language));
    }
}

void ServerSession::sendKeepAlive()
{
    std::uint16_t attack = mHeroStats.attackSpeed;
    std::uint16_t magic = mHeroStats.magicSpeed;
    // slowUntil lies at most about 17 hours ahead, so a positive signed difference means "not yet reached";
    // 0 means no slow-down was asked for.
    if (mSlowUntil != 0 && static_cast<std::int32_t>(mSlowUntil - mNow) > 0)
    {
        attack = static_cast<std::uint16_t>(attack - kSlowSpeedDrop);
        magic = static_cast<std::uint16_t>(magic - kSlowSpeedDrop);
    }
    sendRequest(buildKeepAlive(mNow, attack, magic));
}

// Carries out what the reconnect machine has decided. It is called from update as well as from
// inside the frame handlers, so after it returns the game connection may be gone or replaced.
void ServerSession::runReconnectStep(ReconnectStep step)
{
    switch (step)
    {
    case ReconnectStep::None:
        break;
    case ReconnectStep::Reconnect:
        if (mGameAddress && !mGameServer)
        {
            connectToGameServer(*mGameAddress);
        }
        else
        {
            // The machine has already marked an attempt as made; without clearing that mark it
            // would wait for an outcome that never comes.
            mReconnect.connectTried = false; // try again at the next interval
        }
        break;
    case ReconnectStep::ResendLogin:
        sendLogin(mNow);
        break;
    case ReconnectStep::RequestCharacterList:
        requestCharacterList();
        break;
    case ReconnectStep::SelectCharacter:
        sendRequest(buildSelectCharacterRequest(mCharacterName));
        break;
    case ReconnectStep::GiveUp:
        // The time limit may run out during an attempt, so a connection still being set up is
        // dropped here too.
        mGameServer.reset();
        mJoined = false;
        mLoggedIn = false;
        wipePassword();
        pushEvent({SessionEventKind::ConnectionLost, 0, {}});
        break;
    }
}

void ServerSession::markWorldEntered()
{
    mSlowUntil = 0;
    // From now on a lost connection starts a reconnect; before the first world entry it is
    // reported as lost at once.
    mEnteredWorld = true;
    mReconnect.onWorldEntered();
}

void ServerSession::handleConnectServerEvent(ConnectionEvent& event)
{
    switch (event.kind)
    {
    case ConnectionEventKind::Connected:
        mServerListWait.connected(mNow); // the server speaks first
        break;
    case ConnectionEventKind::ConnectFailed:
        pushEvent({SessionEventKind::ConnectServerFailed, 0, std::move(event.message)});
        mConnectServer.reset();
        break;
    case ConnectionEventKind::Frame:
        // The frame is a view into the event, which drain keeps alive until the handler returns,
        // even if the connection is dropped meanwhile.
        handleConnectServerFrame(event.frame);
        break;
    case ConnectionEventKind::Closed:
        dropConnectServer(std::move(event.message));
        break;
    }
}

void ServerSession::dropConnectServer(std::string message)
{
    mConnectServer.reset();
    // With a game connection present the loss of the connect server no longer matters to the
    // player and stays silent.
    if (!mGameServer)
    {
        pushEvent({SessionEventKind::ConnectServerClosed, 0, std::move(message)});
    }
}

void ServerSession::failGameConnection(std::string message)
{
    mGameServer.reset();
    // A running reconnect takes the failure and tries again later; otherwise the scenes are told.
    if (!mReconnect.onConnectFailed())
    {
        pushEvent({SessionEventKind::GameServerFailed, 0, std::move(message)});
    }
}

void ServerSession::handleConnectServerFrame(std::span<const std::uint8_t> frame)
{
    if (isHello(frame))
    {
        requestServerList();
        return;
    }
    if (std::optional<std::vector<ServerListEntry>> names = parseServerNames(frame))
    {
        // Names are only stored here and applied when a list arrives, so a name message that
        // follows a list affects the next list.
        mServerNames = std::move(*names);
        return;
    }
    if (std::optional<std::vector<ServerListEntry>> list = parseServerList(frame))
    {
        mServerList = std::move(*list);
        for (ServerListEntry& entry : mServerList)
        {
            // The first name with the code wins; an entry without one keeps the name it was parsed
            // with.
            const auto named = std::find_if(mServerNames.begin(), mServerNames.end(),
                                            [&](const ServerListEntry& n) { return n.code == entry.code; });
            if (named != mServerNames.end())
            {
                entry.name = named->name;
            }
        }
        mServerListWait.end();
        SessionEvent event(SessionEventKind::ServerList, 0, {});
        // A copy, since the session keeps its own list as well.
        event.servers = mServerList;
        pushEvent(std::move(event));
        return;
    }
    if (std::optional<ServerAddress> address = parseServerAddress(frame))
    {
        // Also covers an answer that comes after the time-out and a second answer to a resent
        // request.
        if (!mAddressPending)
        {
            return; // late or unasked: the connect server stays
        }
        const auto named = std::find_if(mServerNames.begin(), mServerNames.end(),
                                        [&](const ServerListEntry& n) { return n.code == mRequestedServer; });
        mServerName = named != mServerNames.end() ? named->name : std::string();
        mAddressPending = false;
        mConnectServer.reset();
        connectToGameServer(*address);
        // Has to follow connectToGameServer, which ends this wait.
        mJoinWait.expect();
    }
}

void ServerSession::handleGameServerEvent(ConnectionEvent& event)
{
    switch (event.kind)
    {
    case ConnectionEventKind::Connected:
        mJoinWait.connected(mNow);
        mReconnect.onConnected(mNow);
        break;
    case ConnectionEventKind::ConnectFailed:
        failGameConnection(std::move(event.message));
        break;
    case ConnectionEventKind::Frame:
    {
        // Stays -1 unless decodeFrame reports a serial, so frames without one leave the receive
        // counter alone.
        int serial = -1;
        const std::optional<std::vector<std::uint8_t>> plain = decodeFrame(event.frame, mDecryption, serial);
        if (!plain)
        {
            break; // a frame that does not decipher is dropped; the connection stays
        }
        if (serial >= 0)
        {
            // Holds the serial after the one just received; 255 is followed by 0.
            mReceiveSerial = static_cast<std::uint8_t>(serial + 1);
        }
        handleGamePacket(*plain);
        break;
    }
    case ConnectionEventKind::Closed:
        mGameServer.reset();
        // Both flags fall before the outcome is decided, so the keep-alive and the language
        // request stop whether or not a reconnect begins.
        mJoined = false;
        mLoggedIn = false;
        if (mReconnect.onDisconnected(mNow, mEnteredWorld))
        {
            pushEvent({SessionEventKind::Reconnecting, 0, {}});
        }
        else
        {
            pushEvent({SessionEventKind::ConnectionLost, 0, std::move(event.message)});
        }
        break;
    }
}

// Reads the answers on the way from joining to the character list and gives true when the frame
// was one of them. Login result and list also feed the reconnect machine; in an ordinary login its
// phase does not match and it answers None.
bool ServerSession::handleLoginAnswer(std::span<const std::uint8_t> frame)
{
    if (const std::optional<JoinAnswer> join = parseJoinAnswer(frame))
    {
        mJoinWait.end();
        mJoined = join->result == 1;
        mObjectIndex = join->objectIndex;
        // Language and machine id go out for any join answer, whatever its result.
        sendRequest(buildLanguageRequest(mLanguage));
        sendRequest(buildMachineIdRequest(mMachineId));
        // A differing version takes precedence: it is reported even when the join itself
        // succeeded.
        if (join->version != mClientInfo.versionDigits())
        {
            pushEvent({SessionEventKind::VersionMismatch, 0, {}});
        }
        else
        {
            pushEvent({mJoined ? SessionEventKind::Joined : SessionEventKind::GameServerFailed, 0, {}});
        }
        return true;
    }
    if (const std::optional<std::uint8_t> result = parseLoginResult(frame))
    {
        if (*result == 1)
        {
            mLoggedIn = true;
            mLastHeartbeat = mNow;
            // The first keep-alive goes out at once with both speeds 0, and the interval for the
            // next one starts here.
            sendRequest(buildKeepAlive(mNow, 0, 0));
        }
        // The step runs before the result is reported, so a refusal during a reconnect gives
        // ConnectionLost first and LoginResult second.
        runReconnectStep(mReconnect.onLoginResult(*result, mNow));
        pushEvent({SessionEventKind::LoginResult, *result, {}});
        return true;
    }
    if (std::optional<std::vector<CharacterListEntry>> list = parseCharacterList(frame))
    {
        // During a reconnect this selects the remembered character at once; the list is still
        // handed on as an event.
        runReconnectStep(mReconnect.onCharacterList(mNow));
        SessionEvent event(SessionEventKind::CharacterList, 0, {});
        event.characters = std::move(*list);
        pushEvent(std::move(event));
        return true;
    }
    if (std::optional<CreateAnswer> created = parseCreateAnswer(frame))
    {
        SessionEvent event(SessionEventKind::CharacterCreated, created->result, {});
        event.createResult = created->result;
        event.createName = std::move(created->name);
        event.createSlot = created->slot;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<std::uint8_t> deleted = parseDeleteAnswer(frame))
    {
        pushEvent({SessionEventKind::CharacterDeleted, *deleted, {}});
        return true;
    }
    if (const std::optional<std::uint16_t> value = parseNoticeDD(frame))
    {
        pushEvent({SessionEventKind::NoticeDD, *value, {}});
        return true;
    }
    if (const std::optional<std::uint8_t> value = parseNoticeDE(frame))
    {
        pushEvent({SessionEventKind::NoticeDE, *value, {}});
        return true;
    }
    return false;
}

} // namespace zq
