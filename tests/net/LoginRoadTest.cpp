// The login road end to end on loopback: connect server, list with names, address, game server, join,
// login checked by the server, keep-alive, characters, select, logout; the join answer's variants; the
// reconnect and its give-up with the session's clock injected; the keep-alive's slow-down.
#include "tools/testserver/LoginRoad.hpp"

#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testkit/GameDataWriters.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace zq
{

namespace
{

using Bytes = std::vector<std::uint8_t>;
using nettest::waitUntil;
using testserver::ReceivedFrame;
using testserver::Role;
using testserver::TestServer;
using Kind = SessionEventKind;

constexpr std::chrono::milliseconds kNoWait{0};

ClientInfo clientInfo(std::uint32_t reconnectLimit)
{
    ClientInfo info = test::testClientInfo(test::kTestClientVersion);
    info.reconnectTimeLimitMs = reconnectLimit;
    return info;
}

struct PingLog
{
    std::mutex mutex;
    std::vector<std::string> hosts;
};

struct Road
{
    explicit Road(std::uint32_t reconnectLimit = 0) : Road(clientInfo(reconnectLimit), std::nullopt) {}

    // A road for a client information read from a file; the game server takes `serverStreamKey` as given.
    Road(ClientInfo given, std::optional<std::array<std::uint8_t, 2>> givenServerKey)
        : serverStreamKey(givenServerKey), info(std::move(given))
    {
        info.connectPort = connectServer.port();
        road.servers = {{0x0010, 30, "Alpha", "127.0.0.1", gameServer.port()},
                        {0x0011, 80, "", "127.0.0.1", 1},
                        {0x0020, 0, "Gamma", "127.0.0.1", gameServer.port()}};
        testserver::RoadAccount account{"player", "secret", "1234567", {}};
        account.characters.push_back({0, "Knight", 350, 0, 0x30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
        account.characters.push_back({1, "Elf", 12, 0, 0x40, {}});
        road.accounts = {account};
        road.version = "10205";
        road.serial = info.serial;
        road.objectIndex = 0x8123;
    }

    testserver::GameCrypto crypto()
    {
        return {clientToServer, serverToClient,
                serverStreamKey ? *serverStreamKey : testserver::streamKeyFor(info.keyText, info.serial)};
    }

    void collect()
    {
        for (SessionEvent& event : session.takeEvents())
        {
            events.push_back(std::move(event));
        }
    }

    // Runs updates at `now` until `condition` holds.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&]
            {
                session.update(now);
                collect();
                return condition();
            });
    }

    // Runs updates at `now` until the server has a frame from the client; returns it without answering.
    std::optional<ReceivedFrame> next(TestServer& server)
    {
        std::optional<ReceivedFrame> received;
        pumpUntil(
            [&]
            {
                received = server.receiveFrame(kNoWait);
                return received.has_value();
            });
        return received;
    }

    // The next frame, answered as the road's server would.
    std::optional<ReceivedFrame> exchange(TestServer& server)
    {
        std::optional<ReceivedFrame> received = next(server);
        if (received)
        {
            const bool game = &server == &gameServer;
            for (const Bytes& answer : game ? road.answerGame(received->frame) : road.answerConnect(received->frame))
            {
                if (game)
                {
                    server.sendFrame(answer, serverSerial++);
                }
                else
                {
                    server.sendFrame(answer);
                }
            }
        }
        return received;
    }

    // The next event of `kind`, after pumping for it; every event before it goes to `skipped`.
    std::optional<SessionEvent> await(Kind kind)
    {
        std::optional<SessionEvent> found;
        pumpUntil(
            [&]
            {
                while (!events.empty() && !found)
                {
                    SessionEvent event = std::move(events.front());
                    events.erase(events.begin());
                    if (event.kind == kind)
                    {
                        found = std::move(event);
                    }
                    else
                    {
                        skipped.push_back(event.kind);
                    }
                }
                return found.has_value();
            });
        return found;
    }

    // From a fresh session to a joined game connection (the road's first half).
    void joinGameServer(std::uint16_t code = 0x0010)
    {
        session.connectToConnectServer();
        ASSERT_TRUE(connectServer.acceptClient());
        ASSERT_TRUE(connectServer.sendFrame(testserver::helloFrame()));
        ASSERT_TRUE(exchange(connectServer).has_value());
        ASSERT_TRUE(await(Kind::ServerList).has_value());
        session.requestServerAddress(code);
        ASSERT_TRUE(exchange(connectServer).has_value());
        ASSERT_TRUE(pumpUntil([&] { return session.hasGameServer(); }));
        ASSERT_TRUE(gameServer.acceptClient());
        ASSERT_TRUE(gameServer.sendFrame(testserver::joinFrame(1, road.objectIndex, road.version)));
        ASSERT_TRUE(next(gameServer).has_value()); // language
        ASSERT_TRUE(next(gameServer).has_value()); // machine identifier
        ASSERT_TRUE(await(Kind::Joined).has_value());
    }

    // Joined, logged in and in the world, then the game server drops the connection: the reconnect begins.
    void loseTheWorld()
    {
        joinGameServer();
        logIn();
        SessionTestAccess::enterWorld(session);
        gameServer.closeClient();
        ASSERT_TRUE(await(Kind::Reconnecting).has_value());
    }

    void logIn()
    {
        session.login("player", "secret", 99);
        ASSERT_TRUE(exchange(gameServer).has_value());
        const auto result = await(Kind::LoginResult);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->code, 1);
        const auto keepAlive = next(gameServer);
        ASSERT_TRUE(keepAlive.has_value());
        ASSERT_EQ(keepAlive->frame[2], 0x0E);
    }

    PingLog pings;
    SimpleModulusKeys clientToServer = test::testKeys(0);
    SimpleModulusKeys serverToClient = test::testKeys(1);
    std::optional<std::array<std::uint8_t, 2>> serverStreamKey;
    ClientInfo info;
    TestServer connectServer{Role::ConnectServer};
    TestServer gameServer{Role::GameServer, crypto()};
    testserver::LoginRoad road;
    std::uint8_t serverSerial = 0;
    std::uint64_t now = 1000000;
    ServerSession session{info,
                          clientToServer,
                          serverToClient,
                          2,
                          "0123ABCD-4567EF01-89ABCDEF-01234567",
                          [this](const std::string& host, const std::atomic<bool>&) -> std::optional<std::uint32_t>
                          {
                              const std::lock_guard lock(pings.mutex);
                              pings.hosts.push_back(host);
                              return std::nullopt;
                          }};
    std::vector<SessionEvent> events;
    std::vector<Kind> skipped;
};

Bytes keepAlive(std::uint32_t tick, std::uint16_t attack, std::uint16_t magic)
{
    return {0xC1,
            0x0C,
            0x0E,
            0x00,
            static_cast<std::uint8_t>(tick),
            static_cast<std::uint8_t>(tick >> 8),
            static_cast<std::uint8_t>(tick >> 16),
            static_cast<std::uint8_t>(tick >> 24),
            static_cast<std::uint8_t>(attack),
            static_cast<std::uint8_t>(attack >> 8),
            static_cast<std::uint8_t>(magic),
            static_cast<std::uint8_t>(magic >> 8)};
}

Bytes text(std::string_view value, std::size_t width)
{
    Bytes field(value.begin(), value.end());
    field.resize(width, 0);
    return field;
}

Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(LoginRoadTest, theWholeRoadInOrder)
{
    Road h(120000);
    h.session.connectToConnectServer();
    ASSERT_TRUE(h.connectServer.acceptClient());

    // Hello -> the list request; the server answers names, then the list.
    ASSERT_TRUE(h.connectServer.sendFrame(testserver::helloFrame()));
    const auto listRequest = h.exchange(h.connectServer);
    ASSERT_TRUE(listRequest.has_value());
    EXPECT_EQ(listRequest->frame, (Bytes{0xC1, 0x04, 0xF4, 0x02}));
    const auto list = h.await(Kind::ServerList);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->servers,
              (std::vector<ServerListEntry>{{0x0010, 30, "Alpha"}, {0x0011, 80, ""}, {0x0020, 0, "Gamma"}}));
    EXPECT_EQ(h.session.serverList(), list->servers);

    // Address -> the connect server is dropped and the game server joined, without an event for the hand-over.
    h.session.requestServerAddress(0x0020);
    const auto addressRequest = h.exchange(h.connectServer);
    ASSERT_TRUE(addressRequest.has_value());
    EXPECT_EQ(addressRequest->frame, (Bytes{0xC1, 0x06, 0xF4, 0x03, 0x20, 0x00}));
    ASSERT_TRUE(h.pumpUntil([&] { return h.session.hasGameServer(); }));
    EXPECT_FALSE(h.session.hasConnectServer());
    EXPECT_FALSE(h.session.addressPending());
    EXPECT_EQ(h.session.serverName(), "Gamma");
    EXPECT_EQ(h.session.gameAddress(), (ServerAddress{"127.0.0.1", h.gameServer.port()}));
    ASSERT_TRUE(h.gameServer.acceptClient());
    EXPECT_TRUE(h.connectServer.waitForClientClose());

    // Join -> language and machine identifier, enciphered, with the first two serials.
    ASSERT_TRUE(h.gameServer.sendFrame(testserver::joinFrame(1, 0x8123, "10205")));
    const auto language = h.next(h.gameServer);
    const auto machine = h.next(h.gameServer);
    ASSERT_TRUE(language && machine);
    EXPECT_EQ(language->frame, (Bytes{0xC1, 0x08, 0xF1, 0x04, 2, 0, 0, 0}));
    EXPECT_EQ(language->serial, 0);
    EXPECT_EQ(machine->frame, concat({0xC1, 0x28, 0xF1, 0x05}, text("0123ABCD-4567EF01-89ABCDEF-01234567", 36)));
    EXPECT_EQ(machine->serial, 1);
    ASSERT_TRUE(h.await(Kind::Joined).has_value());
    EXPECT_TRUE(h.session.joined());
    EXPECT_EQ(h.session.objectIndex(), 0x0123);

    // A wrong password is refused by the server's check; the right one is accepted, and the keep-alive
    // follows at once with the login's time and both speeds 0.
    h.session.login("player", "wrong", 1);
    ASSERT_TRUE(h.exchange(h.gameServer).has_value());
    const auto refused = h.await(Kind::LoginResult);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, 0);
    EXPECT_FALSE(h.session.loggedIn());

    h.session.login("player", "secret", 4321);
    const auto login = h.exchange(h.gameServer);
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->serial, 3);
    ASSERT_EQ(h.road.logins.size(), 2u);
    EXPECT_EQ(h.road.logins[1].account, "player");
    EXPECT_EQ(h.road.logins[1].password, "secret");
    EXPECT_EQ(h.road.logins[1].tick, 4321u);
    const auto accepted = h.await(Kind::LoginResult);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->code, 1);
    EXPECT_TRUE(h.session.loggedIn());
    const std::uint32_t loginTime = static_cast<std::uint32_t>(h.now);
    const auto firstBeat = h.next(h.gameServer);
    ASSERT_TRUE(firstBeat.has_value());
    EXPECT_EQ(firstBeat->frame, keepAlive(loginTime, 0, 0));
    EXPECT_EQ(firstBeat->serial, 4);

    // The keep-alive's interval, with the hero's speeds.
    SessionTestAccess::setSpeeds(h.session, 300, 400);
    h.session.update(h.now + 19999);
    EXPECT_FALSE(h.gameServer.receiveFrame(std::chrono::milliseconds(50)).has_value());
    h.now += 20000;
    const auto secondBeat = h.next(h.gameServer);
    ASSERT_TRUE(secondBeat.has_value());
    EXPECT_EQ(secondBeat->frame, keepAlive(loginTime + 20000, 300, 400));

    // Characters: the list, a creation, a refused and an accepted deletion.
    h.session.requestCharacterList();
    const auto listAsk = h.exchange(h.gameServer);
    ASSERT_TRUE(listAsk.has_value());
    EXPECT_EQ(listAsk->frame, (Bytes{0xC1, 0x04, 0xF3, 0x00}));
    EXPECT_EQ(listAsk->serial, -1);
    const auto characters = h.await(Kind::CharacterList);
    ASSERT_TRUE(characters.has_value());
    ASSERT_EQ(characters->characters.size(), 2u);
    EXPECT_EQ(characters->characters[0], (CharacterListEntry{0, "Knight", 350, 0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
    EXPECT_EQ(characters->characters[1].classCode, 2);

    h.session.createCharacter("Newbie", 3);
    ASSERT_TRUE(h.exchange(h.gameServer).has_value());
    const auto created = h.await(Kind::CharacterCreated);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->code, 1);
    EXPECT_EQ(created->createResult, 1);
    EXPECT_EQ(created->createName, "Newbie");
    EXPECT_EQ(created->createSlot, 2);
    // Class 3 went out as 0x30 and is listed with the class in the top three bits.
    EXPECT_EQ(h.road.accounts[0].characters.back().classByte, 0x60);

    h.session.deleteCharacter("Elf", "7654321");
    ASSERT_TRUE(h.exchange(h.gameServer).has_value());
    const auto notDeleted = h.await(Kind::CharacterDeleted);
    ASSERT_TRUE(notDeleted.has_value());
    EXPECT_EQ(notDeleted->code, 3) << "a wrong code";
    h.session.deleteCharacter("Elf", "1234567");
    ASSERT_TRUE(h.exchange(h.gameServer).has_value());
    const auto deleted = h.await(Kind::CharacterDeleted);
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->code, 1);
    EXPECT_EQ(h.road.accounts[0].characters.size(), 2u);

    // Select, map ready, then logout to character selection (keeps the password) and to the login screen.
    h.session.selectCharacter("Newbie");
    const auto select = h.next(h.gameServer);
    ASSERT_TRUE(select.has_value());
    EXPECT_EQ(select->frame, concat({0xC1, 0x0E, 0xF3, 0x03}, text("Newbie", 10)));
    EXPECT_EQ(h.session.characterName(), "Newbie");
    h.session.sendMapReady();
    const auto ready = h.next(h.gameServer);
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(ready->frame, (Bytes{0xC1, 0x04, 0xF3, 0x12}));

    EXPECT_TRUE(h.session.holdsPassword());
    h.session.logout(2);
    const auto toSelection = h.next(h.gameServer);
    ASSERT_TRUE(toSelection.has_value());
    EXPECT_EQ(toSelection->frame, (Bytes{0xC1, 0x05, 0xF1, 0x02, 2}));
    EXPECT_GE(toSelection->serial, 0);
    EXPECT_TRUE(h.session.holdsPassword());
    h.session.logout(0);
    const auto toLogin = h.next(h.gameServer);
    ASSERT_TRUE(toLogin.has_value());
    EXPECT_EQ(toLogin->frame, (Bytes{0xC1, 0x05, 0xF1, 0x02, 0}));
    EXPECT_FALSE(h.session.holdsPassword());
    EXPECT_EQ(h.session.reconnect().active, ReconnectActivity::Stopped);

    // Nothing else was pushed on the way, and the ping thread was pointed at the game server.
    EXPECT_TRUE(h.skipped.empty());
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(waitUntil(
        [&]
        {
            const std::lock_guard lock(h.pings.mutex);
            return !h.pings.hosts.empty();
        }));
    const std::lock_guard lock(h.pings.mutex);
    EXPECT_EQ(h.pings.hosts.front(), "127.0.0.1");
}

// The stream key is derived from the client information's texts, which are read from the code page into UTF-8: a
// game server derives it from the same UTF-8 texts, and takes the serial's first 16 UTF-8 bytes at login.
TEST(LoginRoadTest, aKeyTextAndSerialOutsideAsciiGiveTheKeyOfTheirUtf8Texts)
{
    // 0xE9 is a character of the code page's upper half, 0x81 has no character there.
    const std::string storedKey = "Key\xE9\x81text of the client information";
    const std::string storedSerial = "S\xE9rial"
                                     "0123456789A"; // 17 bytes, no terminating zero
    auto plain = testkit::clientInfoPlain(clientInfo(0));
    std::copy_n(storedKey.begin(), 32, plain.begin());
    std::copy_n(storedSerial.begin(), 17, plain.begin() + 100);
    auto parsed = parseClientInfo(testkit::scrambleClientInfo(plain));
    ASSERT_TRUE(parsed.has_value());

    // The same texts in UTF-8: two bytes for the accented letter, three for the replacement character.
    const std::string keyText = "Key\xC3\xA9\xEF\xBF\xBD"
                                "text of the client informat"; // the 32 stored bytes
    const std::string serial = "S\xC3\xA9rial"
                               "0123456789A";
    Road h(std::move(*parsed), testserver::streamKeyFor(keyText, serial));
    h.road.serial = serial.substr(0, 16);
    h.joinGameServer();
    h.session.login("player", "secret", 99);
    const auto login = h.exchange(h.gameServer);
    ASSERT_TRUE(login.has_value());
    const auto result = h.await(Kind::LoginResult);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 1);

    // The whole frame as the server deciphered it: head, account and password scrambled, tick, version
    // digits and the serial's first 16 bytes.
    Bytes account = text("player", 10);
    Bytes password = text("secret", 10);
    testkit::scrambleXor3(account);
    testkit::scrambleXor3(password);
    Bytes expected = concat(concat({0xC1, 0x31, 0xF1, 0x01}, account), password);
    expected = concat(expected, {99, 0, 0, 0, '1', '0', '2', '0', '5'});
    expected = concat(expected, Bytes(serial.begin(), serial.begin() + 16));
    EXPECT_EQ(login->frame, expected);
    ASSERT_EQ(h.road.logins.size(), 1u);
    EXPECT_EQ(h.road.logins[0].account, "player");
}

TEST(LoginRoadTest, joinAnswersTellAcceptedRefusedAndOtherVersions)
{
    const struct
    {
        std::uint8_t result;
        const char* version;
        Kind kind;
        bool joined;
    } cases[] = {
        {1, "10205", Kind::Joined, true},
        {0, "10205", Kind::GameServerFailed, false},
        {2, "10205", Kind::GameServerFailed, false}, // only 1 joins
        {3, "10205", Kind::GameServerFailed, false}, // not any odd result
        {1, "10206", Kind::VersionMismatch, true},
        {0, "1020", Kind::VersionMismatch, false},
    };
    for (const auto& c : cases)
    {
        Road h;
        h.session.connectToGameServer({"127.0.0.1", h.gameServer.port()});
        ASSERT_TRUE(h.gameServer.acceptClient());
        ASSERT_TRUE(h.gameServer.sendFrame(testserver::joinFrame(c.result, 0x0042, c.version)));
        // Language and identifier go out whatever the answer said.
        const auto language = h.next(h.gameServer);
        const auto machine = h.next(h.gameServer);
        ASSERT_TRUE(language && machine) << c.version;
        EXPECT_EQ(language->frame[3], 0x04);
        EXPECT_EQ(machine->frame[3], 0x05);
        ASSERT_TRUE(h.pumpUntil([&] { return !h.events.empty(); }));
        ASSERT_EQ(h.events.size(), 1u);
        EXPECT_EQ(h.events[0].kind, c.kind) << int(c.result) << " " << c.version;
        EXPECT_TRUE(h.events[0].text.empty());
        EXPECT_EQ(h.session.joined(), c.joined);
    }
}

TEST(LoginRoadTest, aLateAddressAnswerIsIgnored)
{
    Road h;
    h.session.connectToConnectServer();
    ASSERT_TRUE(h.connectServer.acceptClient());
    h.session.update(h.now);
    h.session.requestServerAddress(0x0010);
    ASSERT_TRUE(h.connectServer.receiveFrame().has_value());
    h.now += ServerSession::kAddressTimeoutMs;
    ASSERT_TRUE(h.await(Kind::ServerAddressTimeout).has_value());

    ASSERT_TRUE(h.connectServer.sendFrame(testserver::addressFrame("127.0.0.1", h.gameServer.port())));
    // A hello afterwards marks the end: once its list request arrives, the address has been handled.
    ASSERT_TRUE(h.connectServer.sendFrame(testserver::helloFrame()));
    ASSERT_TRUE(h.next(h.connectServer).has_value());
    EXPECT_TRUE(h.session.hasConnectServer());
    EXPECT_FALSE(h.session.hasGameServer());
    EXPECT_TRUE(h.events.empty());
}

// The address answer ends the connect-server connection: what the connect server sent after it, even in the same
// read, is dropped with it, so no list replaces the one shown and no loss is reported for the hand-over.
TEST(LoginRoadTest, whatFollowsTheAddressAnswerInItsBatchIsDropped)
{
    Road h;
    h.session.connectToConnectServer();
    ASSERT_TRUE(h.connectServer.acceptClient());
    h.session.update(h.now);
    h.session.requestServerAddress(0x0010);
    ASSERT_TRUE(h.next(h.connectServer).has_value());

    ASSERT_TRUE(h.connectServer.sendFrame(testserver::addressFrame("127.0.0.1", h.gameServer.port())));
    ASSERT_TRUE(h.connectServer.sendFrame(testserver::serverListFrame(h.road.servers)));
    h.connectServer.closeClient();
    Connection* const connectServer = SessionTestAccess::connectServer(h.session);
    ASSERT_NE(connectServer, nullptr);
    std::vector<ConnectionEvent> batch = nettest::takeAtLeast(*connectServer, 3);
    ASSERT_EQ(batch.size(), 3u);
    ASSERT_EQ(batch[2].kind, ConnectionEventKind::Closed);
    SessionTestAccess::batchConnectServerEvents(h.session, std::move(batch));

    h.session.update(h.now);
    h.collect();
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.session.hasConnectServer());
    EXPECT_TRUE(h.session.hasGameServer());
    EXPECT_TRUE(h.session.serverList().empty());
}

// A server that accepts and then says nothing on the login road is given up after fifteen seconds, counted from
// its accepting: the connect server as closed when no list came, the game server reached through its address as
// unreachable when no join answer came. One that has answered may stay silent as long as it likes.
TEST(LoginRoadTest, aServerThatAcceptsAndStaysSilentIsGivenUpAfterFifteenSeconds)
{
    enum class Stage
    {
        ConnectServerSilent,
        ConnectServerGreetsOnly,
        ConnectServerLists,
        GameServerSilent,
        GameServerJoins,
    };
    const struct
    {
        const char* name;
        Stage stage;
        std::optional<Kind> kind; ///< empty: nothing happens
    } cases[] = {
        {"connect server silent", Stage::ConnectServerSilent, Kind::ConnectServerClosed},
        {"connect server greets and sends no list", Stage::ConnectServerGreetsOnly, Kind::ConnectServerClosed},
        {"connect server lists", Stage::ConnectServerLists, std::nullopt},
        {"game server silent", Stage::GameServerSilent, Kind::GameServerFailed},
        {"game server joins", Stage::GameServerJoins, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Road h;
        // Every stage ends with a frame of ours received by the server, sent after its connection was
        // accepted: the session has then handled the accepting, at `now`.
        switch (c.stage)
        {
        case Stage::ConnectServerSilent:
            h.session.connectToConnectServer();
            ASSERT_TRUE(h.connectServer.acceptClient());
            h.session.requestServerList();
            ASSERT_TRUE(h.next(h.connectServer).has_value());
            break;
        case Stage::ConnectServerGreetsOnly:
        case Stage::ConnectServerLists:
            h.session.connectToConnectServer();
            ASSERT_TRUE(h.connectServer.acceptClient());
            ASSERT_TRUE(h.connectServer.sendFrame(testserver::helloFrame()));
            if (c.stage == Stage::ConnectServerLists)
            {
                ASSERT_TRUE(h.exchange(h.connectServer).has_value());
                ASSERT_TRUE(h.await(Kind::ServerList).has_value());
            }
            else
            {
                ASSERT_TRUE(h.next(h.connectServer).has_value());
            }
            break;
        case Stage::GameServerSilent:
            h.session.connectToConnectServer();
            ASSERT_TRUE(h.connectServer.acceptClient());
            ASSERT_TRUE(h.connectServer.sendFrame(testserver::helloFrame()));
            ASSERT_TRUE(h.exchange(h.connectServer).has_value());
            ASSERT_TRUE(h.await(Kind::ServerList).has_value());
            h.session.requestServerAddress(0x0010);
            ASSERT_TRUE(h.exchange(h.connectServer).has_value());
            ASSERT_TRUE(h.pumpUntil([&] { return h.session.hasGameServer(); }));
            ASSERT_TRUE(h.gameServer.acceptClient());
            h.session.requestCharacterList();
            ASSERT_TRUE(h.next(h.gameServer).has_value());
            break;
        case Stage::GameServerJoins:
            ASSERT_NO_FATAL_FAILURE(h.joinGameServer());
            break;
        }
        const bool gameStage = c.stage == Stage::GameServerSilent || c.stage == Stage::GameServerJoins;
        const auto connected = [&] { return gameStage ? h.session.hasGameServer() : h.session.hasConnectServer(); };
        h.events.clear();
        const std::uint64_t accepted = h.now;

        h.now = accepted + ServerSession::kFirstAnswerTimeoutMs - 1;
        h.session.update(h.now);
        h.collect();
        EXPECT_TRUE(h.events.empty());
        EXPECT_TRUE(connected());

        h.now = accepted + ServerSession::kFirstAnswerTimeoutMs;
        h.session.update(h.now);
        h.collect();
        if (!c.kind)
        {
            h.now += 600000;
            h.session.update(h.now);
            h.collect();
            EXPECT_TRUE(h.events.empty());
            EXPECT_TRUE(connected());
            continue;
        }
        ASSERT_EQ(h.events.size(), 1u);
        EXPECT_EQ(h.events[0].kind, *c.kind);
        EXPECT_EQ(h.events[0].code, 0);
        EXPECT_EQ(h.events[0].text, ServerSession::kNoAnswerText);
        EXPECT_FALSE(h.session.hasConnectServer());
        EXPECT_FALSE(h.session.hasGameServer());
        EXPECT_TRUE((gameStage ? h.gameServer : h.connectServer).waitForClientClose());
    }
}

TEST(LoginRoadTest, aLossInTheWorldReconnectsLogsInAndSelectsAgain)
{
    Road h(120000);
    h.joinGameServer();
    h.logIn();
    h.session.selectCharacter("Knight");
    ASSERT_TRUE(h.next(h.gameServer).has_value());
    SessionTestAccess::enterWorld(h.session);

    h.gameServer.closeClient();
    ASSERT_TRUE(h.await(Kind::Reconnecting).has_value());
    EXPECT_FALSE(h.session.hasGameServer());
    EXPECT_TRUE(h.session.holdsPassword());
    const std::uint64_t lost = h.now;

    h.session.update(lost + 29999);
    EXPECT_FALSE(h.session.hasGameServer());
    h.now = lost + 30000;
    h.session.update(h.now);
    ASSERT_TRUE(h.session.hasGameServer());
    ASSERT_TRUE(h.gameServer.acceptClient());
    ASSERT_TRUE(h.pumpUntil([&] { return h.session.reconnect().phase == ReconnectPhase::LoggingIn; }));
    ASSERT_TRUE(h.gameServer.sendFrame(testserver::joinFrame(1, 0x0005, "10205")));
    ASSERT_TRUE(h.next(h.gameServer).has_value()); // language
    ASSERT_TRUE(h.next(h.gameServer).has_value()); // machine identifier
    ASSERT_TRUE(h.await(Kind::Joined).has_value());

    // Ten seconds after the connection the login goes out again with what was remembered.
    h.now += 9999;
    h.session.update(h.now);
    EXPECT_FALSE(h.gameServer.receiveFrame(std::chrono::milliseconds(50)).has_value());
    h.now += 1;
    const auto relogin = h.exchange(h.gameServer);
    ASSERT_TRUE(relogin.has_value());
    ASSERT_EQ(h.road.logins.size(), 2u);
    EXPECT_EQ(h.road.logins[1].account, "player");
    EXPECT_EQ(h.road.logins[1].password, "secret");
    EXPECT_EQ(h.road.logins[1].tick, static_cast<std::uint32_t>(h.now));

    // Accepted: keep-alive, then at once the list request; the list: at once the selection.
    const auto beat = h.next(h.gameServer);
    ASSERT_TRUE(beat.has_value());
    EXPECT_EQ(beat->frame[2], 0x0E);
    const auto listAsk = h.exchange(h.gameServer);
    ASSERT_TRUE(listAsk.has_value());
    EXPECT_EQ(listAsk->frame, (Bytes{0xC1, 0x04, 0xF3, 0x00}));
    const auto select = h.next(h.gameServer);
    ASSERT_TRUE(select.has_value());
    EXPECT_EQ(select->frame, concat({0xC1, 0x0E, 0xF3, 0x03}, text("Knight", 10)));
    ASSERT_TRUE(h.await(Kind::CharacterList).has_value());
    EXPECT_EQ(h.session.reconnect().phase, ReconnectPhase::WaitingForWorld);
    EXPECT_EQ(h.skipped, (std::vector<Kind>{Kind::LoginResult}));

    SessionTestAccess::enterWorld(h.session);
    EXPECT_EQ(h.session.reconnect().active, ReconnectActivity::Idle);
}

// A reconnect step that finds a game connection standing makes no second one and leaves no attempt outstanding,
// so the next interval tries again rather than wait for an answer that no attempt of its own will give.
TEST(LoginRoadTest, aReconnectStepThatFindsAConnectionStandingTriesAgainAtTheNextInterval)
{
    Road h(120000);
    ASSERT_NO_FATAL_FAILURE(h.loseTheWorld());

    // The first attempt: a connection whose answer has not been taken yet.
    h.now += 30000;
    h.session.update(h.now);
    ASSERT_TRUE(h.session.hasGameServer());
    ASSERT_TRUE(h.session.reconnect().connectTried);
    ASSERT_EQ(h.session.reconnect().phase, ReconnectPhase::WaitingToConnect);

    h.session.runReconnectStep(ReconnectStep::Reconnect);
    EXPECT_TRUE(h.session.hasGameServer());
    EXPECT_FALSE(h.session.reconnect().connectTried);
    ReconnectState next = h.session.reconnect();
    EXPECT_EQ(next.step(static_cast<std::uint32_t>(h.now + 29999)), ReconnectStep::None);
    EXPECT_EQ(next.step(static_cast<std::uint32_t>(h.now + 30000)), ReconnectStep::Reconnect);
}

TEST(LoginRoadTest, aReconnectThatGivesUpReportsTheLossAndWipesThePassword)
{
    Road h(120000);
    ASSERT_NO_FATAL_FAILURE(h.loseTheWorld());

    // The server takes the connection but never answers: the login phase runs out after 30 s.
    h.now += 30000;
    h.session.update(h.now);
    ASSERT_TRUE(h.pumpUntil([&] { return h.session.reconnect().phase == ReconnectPhase::LoggingIn; }));
    const std::uint64_t connected = h.now;
    h.now = connected + 30000;
    h.session.update(h.now);
    EXPECT_TRUE(h.session.hasGameServer());
    EXPECT_TRUE(h.session.holdsPassword());
    h.now = connected + 30001;
    const auto lost = h.await(Kind::ConnectionLost);
    ASSERT_TRUE(lost.has_value());
    EXPECT_TRUE(lost->text.empty());
    EXPECT_FALSE(h.session.hasGameServer());
    EXPECT_FALSE(h.session.loggedIn());
    EXPECT_FALSE(h.session.holdsPassword());
    EXPECT_EQ(h.session.reconnect().active, ReconnectActivity::Stopped);
}

// A connection let go on purpose (a wait that gave up, the player's way out) stays gone whatever phase a reconnect
// had reached: no later update connects, logs in, lists or selects again behind the scene that let it go, and
// nothing more is said.
TEST(LoginRoadTest, aDisconnectEndsARunningReconnectInEveryPhase)
{
    const ReconnectPhase phases[] = {ReconnectPhase::WaitingToConnect, ReconnectPhase::LoggingIn,
                                     ReconnectPhase::WaitingForCharacterList, ReconnectPhase::WaitingForWorld};
    for (const ReconnectPhase phase : phases)
    {
        SCOPED_TRACE(static_cast<int>(phase));
        Road h(600000);
        ASSERT_NO_FATAL_FAILURE(h.loseTheWorld());
        if (phase != ReconnectPhase::WaitingToConnect)
        {
            h.now += ReconnectState::kConnectIntervalMs;
            h.session.update(h.now);
            ASSERT_TRUE(h.gameServer.acceptClient());
            ASSERT_TRUE(h.pumpUntil([&] { return h.session.reconnect().phase == ReconnectPhase::LoggingIn; }));
        }
        if (phase == ReconnectPhase::WaitingForCharacterList || phase == ReconnectPhase::WaitingForWorld)
        {
            ASSERT_TRUE(h.gameServer.sendFrame(testserver::joinFrame(1, h.road.objectIndex, h.road.version)));
            ASSERT_TRUE(h.next(h.gameServer).has_value()); // language
            ASSERT_TRUE(h.next(h.gameServer).has_value()); // machine identifier
            h.now += ReconnectState::kLoginIntervalMs;
            ASSERT_TRUE(h.exchange(h.gameServer).has_value()); // the login again, accepted
            ASSERT_TRUE(h.next(h.gameServer).has_value());     // keep-alive
            if (phase == ReconnectPhase::WaitingForWorld)
            {
                ASSERT_TRUE(h.exchange(h.gameServer).has_value()); // the list asked for and sent
                ASSERT_TRUE(h.next(h.gameServer).has_value());     // the selection
            }
            else
            {
                ASSERT_TRUE(h.next(h.gameServer).has_value()); // the list asked for, not sent yet
            }
        }
        ASSERT_EQ(h.session.reconnect().phase, phase);
        ASSERT_TRUE(h.session.reconnect().running());

        h.session.disconnect();
        h.events.clear();
        EXPECT_FALSE(h.session.reconnect().running());
        for (int step = 0; step < 70; ++step)
        {
            h.now += 10000;
            h.session.update(h.now);
            ASSERT_FALSE(h.session.hasGameServer()) << "after " << (step + 1) * 10 << " s";
        }
        h.collect();
        EXPECT_TRUE(h.events.empty());
        EXPECT_FALSE(h.gameServer.receiveFrame(std::chrono::milliseconds(0)).has_value());
    }
}

TEST(LoginRoadTest, keepAliveLowersTheSpeedsWhileTheServerAsksToSlowDown)
{
    Road h;
    h.joinGameServer();
    h.logIn();
    const struct
    {
        std::uint16_t attack;
        std::uint16_t magic;
        std::optional<std::int64_t> slowFor; ///< slowUntil relative to the keep-alive's time; none leaves it unset
        std::uint16_t sentAttack;
        std::uint16_t sentMagic;
        std::uint64_t at = 0; ///< the keep-alive's time when not 0, else the interval after the last one
    } cases[] = {
        {10, 30, 1000, 65526, 10},
        {10, 30, 1, 65526, 10},
        {10, 30, std::nullopt, 10, 30}, // no slow-down asked for
        {10, 30, 0, 10, 30},            // over at slowUntil itself
        {10, 30, -1, 10, 30},           // already over
        {500, 0, 60000, 480, 65516},
        // The 32-bit clock wraps: a slow-down that ends past the wrap lies ahead of a keep-alive before it, one that
        // ended before the wrap is over for a keep-alive after it, which comes the interval after the last.
        {10, 30, 15000, 65526, 10, (std::uint64_t{1} << 32) - 10000},
        {10, 30, -15000, 10, 30},
    };
    for (const auto& c : cases)
    {
        h.now = c.at != 0 ? c.at : h.now + ServerSession::kKeepAliveIntervalMs;
        SessionTestAccess::setSpeeds(h.session, c.attack, c.magic);
        SessionTestAccess::setSlowUntil(h.session, c.slowFor ? static_cast<std::uint32_t>(h.now + *c.slowFor) : 0u);
        const auto beat = h.next(h.gameServer);
        ASSERT_TRUE(beat.has_value());
        EXPECT_EQ(beat->frame, keepAlive(static_cast<std::uint32_t>(h.now), c.sentAttack, c.sentMagic))
            << c.attack << " slowed for " << (c.slowFor ? std::to_string(*c.slowFor) : "none");
    }

    // Leaving clears the speeds, the slow-down and the password.
    h.session.disconnect();
    EXPECT_EQ(h.session.heroStats(), HeroStats{});
    EXPECT_FALSE(h.session.holdsPassword());
    EXPECT_FALSE(h.session.loggedIn());
}

} // namespace
} // namespace zq
