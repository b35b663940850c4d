// The demo servers: the characters file that outlives a run, the log line of a frame (never the password),
// a taken port named before anything is served, a refused thread reported once the other one stopped, and the
// connect server's list over a real socket; and the demo client's reconnect limit against a game server that
// comes back.
#include "tools/testserver/DemoServers.hpp"

#include "data/EquipmentLook.hpp"
#include "net/LoginMessages.hpp"
#include "net/ReconnectState.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/NetTestWait.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoClock.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testserver/KeptHeroes.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldRules.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using zq::testserver::Bytes;
using zq::testserver::DemoServers;
using zq::testserver::DemoServersOptions;
using zq::testserver::parseMixRolls;
using zq::testserver::ReceivedFrame;
using zq::testserver::RoadCharacter;

fs::path scratch(const std::string& name)
{
    const fs::path folder = zq::test::outputFolder() / "demo-servers" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The servers' log lines, gathered from their threads.
struct LogLines
{
    std::mutex mutex;
    std::vector<std::string> lines;

    std::function<void(const std::string&)> sink()
    {
        return [this](const std::string& line)
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
    // Options with a scratch folder of that name and this log.
    DemoServersOptions options(const std::string& name)
    {
        DemoServersOptions options;
        options.folder = scratch(name);
        options.log = sink();
        return options;
    }
    long count(const std::string& line)
    {
        std::lock_guard lock(mutex);
        return std::count(lines.begin(), lines.end(), line);
    }
};

// A client socket connected to a port of 127.0.0.1.
int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// Reads until the server closes (true) or ten seconds pass; counts what arrived.
bool readUntilClosed(int fd, std::size_t& received)
{
    for (int i = 0; i < 100; ++i)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0)
        {
            std::uint8_t buffer[256];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                return true;
            }
            received += static_cast<std::size_t>(n);
        }
    }
    return false;
}

// The demo client's session against the servers, keeping every event it reads.
struct DemoClient
{
    const zq::ClientInfo info = zq::demodata::demoClientInfo();
    zq::ServerSession session{info,
                              zq::demodata::demoClientToServerKeys(),
                              zq::demodata::demoServerToClientKeys(),
                              0,
                              "machine",
                              zq::test::noPing};
    std::vector<zq::SessionEvent> events;

    // Updates the session until `until` holds (true) or the wait gives up (false).
    bool play(const std::function<bool()>& until)
    {
        return zq::nettest::waitUntil(
            [&]
            {
                session.update(0);
                for (zq::SessionEvent& e : session.takeEvents())
                {
                    events.push_back(std::move(e));
                }
                return until();
            });
    }
};

// A hero flooded with messages leaves the world by the game menu's quit: the servers stop flooding it and go on
// serving (the flood must not look for the hero the logout took out of the world).
TEST(DemoServersTest, aLogoutUnderTheFloodEndsTheFloodAndTheServersGoOn)
{
    const fs::path folder = scratch("flood-logout");
    zq::testserver::writeCharacters(folder / zq::testserver::kDemoCharactersFile, {{0, "Flooded", 1, 0, 0x20, {}}});
    std::mutex mutex;
    std::vector<std::string> lines;
    const auto logged = [&](const std::string& wanted)
    {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(wanted, 0) == 0; });
    };
    DemoServersOptions options;
    options.folder = folder;
    options.floodPerSecond = 2000;
    options.log = [&](const std::string& line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    DemoServers servers(options);

    const zq::ClientInfo info = zq::demodata::demoClientInfo();
    const zq::SimpleModulusKeys toServer = zq::demodata::demoClientToServerKeys();
    const zq::SimpleModulusKeys toClient = zq::demodata::demoServerToClientKeys();
    const auto play = [&](zq::ServerSession& session, const std::function<bool()>& until)
    {
        return zq::nettest::waitUntil(
            [&]
            {
                session.update(0);
                session.takeEvents();
                return until();
            });
    };
    zq::ServerSession session(info, toServer, toClient, 0, "machine", zq::test::noPing);
    session.connectToGameServer({"127.0.0.1", servers.gamePort()});
    ASSERT_TRUE(play(session, [&] { return session.joined(); }));
    session.login(zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, 0);
    ASSERT_TRUE(play(session, [&] { return session.loggedIn(); }));
    session.selectCharacter("Flooded");
    ASSERT_TRUE(play(session, [&] { return session.enteredWorld() && logged("game: flood sent "); }));

    // The menu's quit.
    session.logout(0);
    ASSERT_TRUE(play(session, [&] { return logged("game C1 F1 02 "); }));
    // The game server still takes the next connection.
    zq::ServerSession next(info, toServer, toClient, 0, "machine", zq::test::noPing);
    next.connectToGameServer({"127.0.0.1", servers.gamePort()});
    EXPECT_TRUE(play(next, [&] { return next.joined(); }));
}

// The creation's answer carries no look, so the character scene places a new character bare: the list that follows
// it shows the kit the character will enter with, as the next login's list does, and the characters file keeps it.
TEST(DemoServersTest, aCreatedCharacterIsListedAtOnceInTheKitItWillEnterWith)
{
    const fs::path folder = scratch("created-look");
    zq::testserver::writeCharacters(folder / zq::testserver::kDemoCharactersFile, {{0, "Elder", 1, 0, 0x20, {}}});
    DemoServersOptions options;
    options.folder = folder;
    DemoServers servers(options);

    DemoClient client;
    std::vector<zq::SessionEvent>& events = client.events;
    zq::ServerSession& session = client.session;
    const auto play = [&](const std::function<bool()>& until) { return client.play(until); };
    const auto listed = [&](std::size_t lists)
    {
        return static_cast<std::size_t>(std::count_if(
                   events.begin(), events.end(),
                   [](const zq::SessionEvent& e) { return e.kind == zq::SessionEventKind::CharacterList; })) >= lists;
    };
    const auto newest = [&]() -> std::optional<zq::CharacterListEntry>
    {
        for (auto e = events.rbegin(); e != events.rend(); ++e)
        {
            for (const zq::CharacterListEntry& c :
                 e->kind == zq::SessionEventKind::CharacterList ? e->characters : std::vector<zq::CharacterListEntry>{})
            {
                if (c.name == "Newbie")
                {
                    return c;
                }
            }
        }
        return std::nullopt;
    };
    session.connectToGameServer({"127.0.0.1", servers.gamePort()});
    ASSERT_TRUE(play([&] { return session.joined(); }));
    session.login(zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, 0);
    ASSERT_TRUE(play([&] { return session.loggedIn(); }));
    session.createCharacter("Newbie", 1);
    ASSERT_TRUE(play([&] { return listed(1); }));
    const auto created =
        std::find_if(events.begin(), events.end(),
                     [](const zq::SessionEvent& e) { return e.kind == zq::SessionEventKind::CharacterCreated; });
    ASSERT_NE(created, events.end());
    EXPECT_EQ(created->code, 1);
    EXPECT_LT(created - events.begin(),
              std::find_if(events.begin(), events.end(),
                           [](const zq::SessionEvent& e) { return e.kind == zq::SessionEventKind::CharacterList; }) -
                  events.begin())
        << "the answer first, then the list";
    const std::optional<zq::CharacterListEntry> atOnce = newest();
    ASSERT_TRUE(atOnce.has_value());

    // What the next login lists, and the file.
    session.requestCharacterList();
    ASSERT_TRUE(play([&] { return listed(2); }));
    const std::optional<zq::CharacterListEntry> later = newest();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(atOnce->appearance, later->appearance);
    const zq::EquipmentLook look = zq::decodeEquipmentLook(atOnce->appearance, nullptr);
    EXPECT_GE(look.rightHand.type, 0) << "the sword a new hero holds";
    const std::vector<RoadCharacter> kept =
        zq::testserver::readCharacters(folder / zq::testserver::kDemoCharactersFile);
    const auto keptNewbie =
        std::find_if(kept.begin(), kept.end(), [](const RoadCharacter& c) { return c.name == "Newbie"; });
    ASSERT_NE(keptNewbie, kept.end());
    EXPECT_TRUE(std::equal(keptNewbie->appearance.begin(), keptNewbie->appearance.end(), atOnce->appearance.begin()));
}

// The first attempt comes 30 s after the loss: the demo's limit must leave it time to connect, and room for
// more attempts while the game server is still down.
TEST(DemoServersTest, theDemoReconnectLimitLetsTheAttemptsHappen)
{
    using Step = zq::ReconnectStep;
    zq::ReconnectState machine(zq::demodata::demoClientInfo().reconnectTimeLimitMs);
    ASSERT_TRUE(machine.onDisconnected(0, true));
    EXPECT_EQ(machine.step(29999), Step::None);
    EXPECT_EQ(machine.step(30000), Step::Reconnect);
    EXPECT_TRUE(machine.onConnectFailed()); // still down
    EXPECT_EQ(machine.step(45000), Step::None);
    EXPECT_EQ(machine.step(60000), Step::Reconnect);
    EXPECT_EQ(machine.step(60400), Step::None) << "the attempt is under way, not given up";
    machine.onConnected(60400);
    EXPECT_TRUE(machine.running());
    EXPECT_EQ(machine.phase, zq::ReconnectPhase::LoggingIn);
}

TEST(DemoServersTest, theCharactersFileKeepsWhatTheServerHeld)
{
    const fs::path file = scratch("characters") / "characters.txt";
    EXPECT_TRUE(zq::testserver::readCharacters(file).empty());

    std::vector<RoadCharacter> characters;
    characters.push_back({0, "Hero", 1, 0, 0x20, {}});
    characters.push_back({3, "Two Words", 400, 8, 0x48, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF}});
    zq::testserver::writeCharacters(file, characters);
    const std::vector<RoadCharacter> read = zq::testserver::readCharacters(file);
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].slot, characters[i].slot);
        EXPECT_EQ(read[i].name, characters[i].name);
        EXPECT_EQ(read[i].level, characters[i].level);
        EXPECT_EQ(read[i].controlCode, characters[i].controlCode);
        EXPECT_EQ(read[i].classByte, characters[i].classByte);
        EXPECT_EQ(read[i].appearance, characters[i].appearance);
    }
    EXPECT_FALSE(fs::exists(file.string() + ".new"));

    for (const char* bad : {"0 1 32 0 00000000000000000000\n", "9 1 32 0 00000000000000000000 Hero\n",
                            "0 1 32 0 0000 Hero\n", "0 1 32 0 0000000000000000000g Hero\n", "zero\n"})
    {
        std::ofstream(file, std::ios::trunc) << "0 1 32 0 00000000000000000000 Fine\n" << bad;
        try
        {
            zq::testserver::readCharacters(file);
            ADD_FAILURE() << "accepted: " << bad;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("characters.txt:2"), std::string::npos) << error.what();
        }
    }
}

// Both files the servers keep are replaced by a new file that takes the name: one who holds the old file (here a
// second name of it) still reads it whole, however the new one went, and no temporary file stays beside them. The
// temporary files of servers killed in the middle of a save go when new servers start, which read what was saved.
TEST(DemoServersTest, theKeptFilesAreReplacedByNewFilesNeverWrittenInPlace)
{
    const fs::path folder = scratch("replaced");
    const auto text = [](const fs::path& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto hero = [](const std::string& name)
    {
        zq::testserver::KeptHero kept;
        kept.name = name;
        kept.values.level = 1;
        return zq::testserver::heroesText({kept});
    };
    struct Writer
    {
        const char* file;
        std::function<void(const fs::path&, const std::string&)> write;
    };
    const Writer writers[] = {
        {zq::testserver::kDemoCharactersFile,
         [](const fs::path& file, const std::string& name) {
             zq::testserver::writeCharacters(file, {{0, name, 1, 0, 0x20, {}}});
         }},
        {zq::testserver::kDemoHeroesFile,
         [&](const fs::path& file, const std::string& name) { zq::testserver::replaceFile(file, hero(name)); }},
    };
    for (const Writer& w : writers)
    {
        SCOPED_TRACE(w.file);
        const fs::path file = folder / w.file;
        const fs::path held = folder / "held";
        w.write(file, "First");
        fs::create_hard_link(file, held);
        w.write(file, "Second");
        EXPECT_NE(text(held).find("First"), std::string::npos) << "the old file was written over: " << text(held);
        EXPECT_EQ(text(file).find("First"), std::string::npos);
        EXPECT_NE(text(file).find("Second"), std::string::npos);
        fs::remove(held);
    }
    const auto names = [&]
    {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            found.insert(entry.path().filename().string());
        }
        return found;
    };
    const std::set<std::string> kept{zq::testserver::kDemoCharactersFile, zq::testserver::kDemoHeroesFile};
    EXPECT_EQ(names(), kept);

    // A process id above the system's largest: a saver that no longer runs.
    for (const Writer& w : writers)
    {
        std::ofstream(folder / (std::string(w.file) + ".tmp-999999999-0")) << "half";
    }
    DemoServersOptions options;
    options.folder = folder;
    DemoServers servers(options);
    std::set<std::string> serving = kept;
    serving.insert(zq::testserver::kDemoServersPidFile);
    EXPECT_EQ(names(), serving);
    ASSERT_EQ(servers.characters().size(), 1u);
    EXPECT_EQ(servers.characters()[0].name, "Second");
}

// The world follows the game's time by deltas: it never goes back, a restarted game is a new base, and it stands
// still while the file is missing or unreadable.
TEST(DemoServersTest, theWorldClockFollowsTheGamesTimeByDeltas)
{
    const fs::path file = scratch("clock") / "game-clock";
    constexpr std::uint64_t kMs = 1'000'000;
    struct Step
    {
        const char* what;
        const char* content; ///< null: the file is removed
        std::uint64_t worldMs;
    };
    const Step steps[] = {
        {"no game yet: the world stands", nullptr, 5000},
        {"the first reading is the base", "run-a 1000000000000", 5000},
        {"the game's frames move it on", "run-a 1000016666667", 5016},
        {"and on", "run-a 1000250000000", 5250},
        {"a reading behind the last is ignored", "run-a 1000100000000", 5250},
        {"and the next one counts from the last", "run-a 1000260000000", 5260},
        {"a garbled file stands still", "run-a", 5260},
        {"so does a missing one", nullptr, 5260},
        {"a restarted game is a new base, not a step back", "run-b 1000000000000", 5260},
        {"and moves it on from there", "run-b 1000500000000", 5760},
        {"a new run further on does not jump ahead", "run-c 1009000000000", 5760},
    };
    zq::demodata::FollowedClock clock(file, 5000);
    for (const Step& step : steps)
    {
        fs::remove(file);
        if (step.content != nullptr)
        {
            std::ofstream(file) << step.content << '\n';
        }
        EXPECT_EQ(clock.nowMs(), step.worldMs) << step.what;
    }
    // What the game writes is what the servers read.
    ASSERT_TRUE(zq::demodata::writeGameClock(file, {"run-c", 1009000000000 + 40 * kMs}));
    EXPECT_EQ(clock.nowMs(), 5800u);
}

// The check's world follows the game's time from one moment early in an event round, wherever the machine's uptime
// puts the wall's clock: servers restarted during a check enter the hero with the ticket it holds for that round
// still owed, and give it back once the game's time reaches the round's opening.
TEST(DemoServersTest, aChecksWorldOpensTheHeldTicketsRoundWhenTheGamesTimeReachesItNotBefore)
{
    namespace rules = zq::testserver::rules;
    const fs::path folder = scratch("check-round");
    zq::testserver::writeCharacters(folder / zq::testserver::kDemoCharactersFile, {{0, "Holder", 1, 0, 0x20, {}}});
    const rules::StartingHero start = rules::startingHero(0x20);
    zq::testserver::KeptHero kept;
    kept.name = "Holder";
    kept.values = start.values;
    kept.map = rules::kTownMap;
    kept.cell = {rules::kTownX, rules::kTownY};
    kept.money = start.money;
    kept.optionBlock = start.optionBlock;
    const zq::ItemBytes ticket = rules::itemCode(rules::kEventTicket, 1, 0, 1);
    kept.eventTicket = ticket;
    kept.eventRound = rules::eventRound(zq::testserver::kFollowedWorldStartMs);
    zq::testserver::writeHeroes(folder / zq::testserver::kDemoHeroesFile, zq::testserver::heroesText({kept}));
    const fs::path clock = folder / "game-clock";
    ASSERT_TRUE(zq::demodata::writeGameClock(clock, {"run-a", 0}));
    DemoServersOptions options;
    options.folder = folder;
    options.gameClock = clock;
    DemoServers servers(options);

    DemoClient client;
    std::vector<zq::SessionEvent>& events = client.events;
    zq::ServerSession& session = client.session;
    const auto play = [&](const std::function<bool()>& until) { return client.play(until); };
    const auto seen = [&](zq::SessionEventKind kind)
    { return std::find_if(events.begin(), events.end(), [&](const zq::SessionEvent& e) { return e.kind == kind; }); };
    session.connectToGameServer({"127.0.0.1", servers.gamePort()});
    ASSERT_TRUE(play([&] { return session.joined(); }));
    session.login(zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, 0);
    ASSERT_TRUE(play([&] { return session.loggedIn(); }));
    session.selectCharacter("Holder");
    ASSERT_TRUE(play([&] { return seen(zq::SessionEventKind::Inventory) != events.end(); }));
    const std::vector<zq::InventorySlot>& bag = seen(zq::SessionEventKind::Inventory)->inventory;
    EXPECT_TRUE(std::none_of(bag.begin(), bag.end(), [&](const zq::InventorySlot& s) { return s.item == ticket; }))
        << "the ticket came back before its round opened";

    // The round opens 25 minutes of the game's time after the world's start.
    constexpr std::uint64_t kMinuteNs = 60'000'000'000;
    ASSERT_TRUE(zq::demodata::writeGameClock(clock, {"run-a", 25 * kMinuteNs + kMinuteNs / 60}));
    ASSERT_TRUE(play([&] { return seen(zq::SessionEventKind::ItemPlaced) != events.end(); }));
    EXPECT_EQ(seen(zq::SessionEventKind::ItemPlaced)->placed.item, ticket);
}

// A deletion the server refuses says why in the demo's words, each refusal its own; the right code deletes.
TEST(DemoServersTest, eachRefusedDeletionIsAnsweredAndWordedAsItsOwnRefusal)
{
    using zq::testserver::DeleteAnswer;
    zq::testserver::LoginRoad road;
    road.accounts = {
        {zq::testserver::kDemoAccount,
         zq::testserver::kDemoPassword,
         zq::testserver::kDemoDeleteCode,
         {{0, "Hero", 1, 0, 0x20, {}}, {1, "Blocked", 1, 0x02, 0x20, {}}, {2, "Veteran", 150, 0, 0x20, {}}}}};
    road.deleteLevelLimit = 150;
    road.loggedIn = 0;
    const auto erase = [&](const std::string& name, const std::string& code)
    {
        Bytes frame{0xC1, 0x18, 0xF3, 0x02};
        for (const std::string& field : {name, code})
        {
            Bytes text(field.begin(), field.end());
            text.resize(10, 0);
            frame.insert(frame.end(), text.begin(), text.end());
        }
        return road.answerGame(frame);
    };
    // The character scene words a refused deletion by its answer: 0, 3, and any other.
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    const auto textOf = [&](DeleteAnswer answer)
    {
        const auto code = static_cast<int>(answer);
        return texts[code == 0 ? 438 : code == 3 ? 439 : 401];
    };
    struct Case
    {
        const char* what;
        const char* name;
        const char* code;
        DeleteAnswer answer;
        const char* words;
    };
    const Case cases[] = {
        {"a wrong code", "Hero", "7654321", DeleteAnswer::WrongCode, "Wrong delete code"},
        {"an empty code", "Hero", "", DeleteAnswer::WrongCode, "Wrong delete code"},
        {"a blocked character", "Blocked", zq::testserver::kDemoDeleteCode, DeleteAnswer::Refused, "cannot be deleted"},
        {"one at the level limit", "Veteran", zq::testserver::kDemoDeleteCode, DeleteAnswer::Refused,
         "cannot be deleted"},
        {"a name the account lacks", "Nobody", zq::testserver::kDemoDeleteCode, DeleteAnswer::NoSuchCharacter,
         "could not be done"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(erase(c.name, c.code),
                  std::vector<Bytes>{zq::testserver::deleteResultFrame(static_cast<std::uint8_t>(c.answer))});
        EXPECT_NE(textOf(c.answer).find(c.words), std::string::npos) << textOf(c.answer);
        EXPECT_EQ(road.accounts[0].characters.size(), 3u);
    }
    EXPECT_NE(textOf(DeleteAnswer::Refused), textOf(DeleteAnswer::NoSuchCharacter));

    EXPECT_EQ(erase("Hero", zq::testserver::kDemoDeleteCode),
              std::vector<Bytes>{zq::testserver::deleteResultFrame(static_cast<std::uint8_t>(DeleteAnswer::Deleted))});
    EXPECT_EQ(road.accounts[0].characters.size(), 2u);
}

// A refused login reads what the demo server meant by its answer: the login scene words the answer by its code (0
// 407, 2 414, 3 415, 6 405 and 406, any other 408), and the demo's texts say what each of the demo server's codes
// means. A misspelt account is no account that is already logged in.
TEST(DemoServersTest, eachRefusedLoginIsAnsweredAndWordedAsItsOwnRefusal)
{
    using zq::testserver::LoginAnswer;
    zq::testserver::LoginRoad road;
    road.version = "10203";
    road.serial = "DemoSerial000001";
    road.accounts = {
        {zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, zq::testserver::kDemoDeleteCode, {}}};
    const auto login = [&](const std::string& account, const std::string& password, const std::string& version)
    { return road.answerGame(zq::buildLoginRequest(account, password, 1000, version, road.serial).bytes); };
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    const auto textOf = [&](LoginAnswer answer)
    {
        switch (static_cast<int>(answer))
        {
        case 0:
            return texts[407];
        case 2:
            return texts[414];
        case 3:
            return texts[415];
        case 6:
            return texts[405] + " " + texts[406];
        default:
            return texts[408];
        }
    };
    struct Case
    {
        const char* what;
        std::function<std::vector<Bytes>()> attempt;
        LoginAnswer answer;
        const char* words;
    };
    const Case cases[] = {
        {"a misspelt account", [&] { return login("demx", zq::testserver::kDemoPassword, road.version); },
         LoginAnswer::NoSuchAccount, "No account"},
        {"a wrong password", [&] { return login(zq::testserver::kDemoAccount, "wrong", road.version); },
         LoginAnswer::WrongPassword, "Wrong password"},
        {"an account still in use",
         [&]
         {
             road.busyLogins = 1;
             return login(zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, road.version);
         },
         LoginAnswer::Busy, "in use"},
        {"another version", [&] { return login(zq::testserver::kDemoAccount, zq::testserver::kDemoPassword, "10204"); },
         LoginAnswer::WrongVersion, "out of date"},
    };
    std::set<std::string> worded;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.attempt(),
                  std::vector<Bytes>{zq::testserver::loginResultFrame(static_cast<std::uint8_t>(c.answer))});
        EXPECT_NE(textOf(c.answer).find(c.words), std::string::npos) << textOf(c.answer);
        EXPECT_EQ(textOf(c.answer).find("logged in"), std::string::npos) << textOf(c.answer);
        worded.insert(textOf(c.answer));
    }
    EXPECT_EQ(worded.size(), std::size(cases));
}

// The check fixes the chaos mixes' rolls through the environment; a mistyped list stops the servers' start rather
// than leaving the mixes to chance.
TEST(DemoServersTest, theMixRollsAreNumbersBelowAHundredSeparatedByCommas)
{
    EXPECT_TRUE(parseMixRolls("").empty());
    EXPECT_EQ(parseMixRolls("0,99"), (std::vector<std::uint32_t>{0, 99}));
    EXPECT_EQ(parseMixRolls("42"), (std::vector<std::uint32_t>{42}));
    for (const char* bad : {"100", "-1", "a", "1,,2", " 1", "1;2", "0x10"})
    {
        EXPECT_THROW(parseMixRolls(bad), std::runtime_error) << bad;
    }
}

// The command alone, as a player restarts the servers by hand, holds the world the demo starts in play mode (which
// sets nothing but ZQ_DEMO_NPCS=1): the town's NPCs and the companion stand in it unless ZQ_DEMO_NPCS=0 leaves them
// out. The check's variables still take effect.
TEST(DemoServersTest, theCommandsWorldHasTheTownsNpcsUnlessAskedToLeaveThemOut)
{
    const auto with = [](std::map<std::string, std::string> variables)
    {
        return zq::testserver::commandOptions(
            [&](const char* name) -> const char*
            {
                const auto found = variables.find(name);
                return found != variables.end() ? found->second.c_str() : nullptr;
            });
    };
    const DemoServersOptions plain = with({});
    EXPECT_TRUE(plain.npcs);
    EXPECT_EQ(plain.connectPort, zq::demodata::kDemoConnectPort);
    EXPECT_EQ(plain.gamePort, zq::testserver::kDemoGamePort);
    EXPECT_TRUE(plain.gameClock.empty()) << "the wall's clock, as in play mode";
    EXPECT_TRUE(plain.mixRolls.empty());
    EXPECT_EQ(plain.floodPerSecond, 0u);
    EXPECT_TRUE(with({{"ZQ_DEMO_NPCS", "1"}}).npcs);
    EXPECT_FALSE(with({{"ZQ_DEMO_NPCS", "0"}}).npcs);
    const DemoServersOptions check = with({{zq::demodata::kGameClockVariable, "/run/game-clock"},
                                           {"ZQ_DEMO_MIX_ROLLS", "0,99"},
                                           {"ZQ_DEMO_FLOOD", "50"}});
    EXPECT_EQ(check.gameClock, "/run/game-clock");
    EXPECT_EQ(check.mixRolls, (std::vector<std::uint32_t>{0, 99}));
    EXPECT_EQ(check.floodPerSecond, 50u);
}

TEST(DemoServersTest, aFrameIsLoggedByOpcodeAndCipherWithoutThePassword)
{
    Bytes login(49, 0);
    login[0] = 0xC1;
    login[1] = 49;
    login[2] = 0xF1;
    login[3] = 0x01;
    std::array<std::uint8_t, 10> account{'d', 'e', 'm', 'o'};
    std::array<std::uint8_t, 10> password{'s', 'e', 'c', 'r', 'e', 't', 'x'};
    zq::testkit::scrambleXor3(account);
    zq::testkit::scrambleXor3(password);
    std::copy(account.begin(), account.end(), login.begin() + 4);
    std::copy(password.begin(), password.end(), login.begin() + 14);
    Bytes select{0xC1, 14, 0xF3, 0x03, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0};

    const struct
    {
        ReceivedFrame frame;
        const char* line;
    } cases[] = {
        {{{0xC1, 4, 0xF4, 0x02}, -1}, "connect C1 F4 02 plain"}, {{login, 3}, "game C1 F1 01 enciphered account=demo"},
        {{select, -1}, "game C1 F3 03 plain name=Hero"},         {{{0xC1, 4, 0x0E, 0x00}, 5}, "game C1 0E enciphered"},
        {{{0xC2, 0, 5, 0xF3, 0x12}, -1}, "game C2 F3 12 plain"},
    };
    for (const auto& c : cases)
    {
        const std::string server = c.line[0] == 'c' ? "connect" : "game";
        const std::string line = zq::testserver::describeFrame(server, c.frame);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.find("secret"), std::string::npos);
    }
}

TEST(DemoServersTest, aTakenPortIsNamedAndNothingStaysBound)
{
    zq::testserver::TestServer taken{zq::testserver::Role::ConnectServer};
    zq::testserver::TestServer probe{zq::testserver::Role::ConnectServer};
    const std::uint16_t freePort = probe.port();
    probe.stopListening();

    DemoServersOptions options;
    options.folder = scratch("busy");
    options.connectPort = freePort;
    options.gamePort = taken.port();
    try
    {
        DemoServers servers(options);
        FAIL() << "started on a taken port";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("port " + std::to_string(taken.port())), std::string::npos)
            << error.what();
    }
    // The connect port it had already bound is free again.
    zq::testserver::TestServer again{zq::testserver::Role::ConnectServer, {}, freePort};
    EXPECT_EQ(again.port(), freePort);
}

// While the servers serve, their process id stands in their folder, so that a restart by hand stops these servers
// and no others of the machine; servers that cannot start leave the file as it was, and the servers' end removes it.
TEST(DemoServersTest, whileTheServersServeTheirProcessIdStandsInTheirFolder)
{
    DemoServersOptions options;
    options.folder = scratch("pid");
    const fs::path file = options.folder / zq::testserver::kDemoServersPidFile;
    const auto pidIn = [&]
    {
        std::ifstream in(file);
        long pid = 0;
        in >> pid;
        return pid;
    };
    {
        DemoServers servers(options);
        EXPECT_EQ(pidIn(), static_cast<long>(::getpid()));
        std::ofstream(file, std::ios::trunc) << "1\n"; // as if other servers had written it
        DemoServersOptions busy = options;
        busy.gamePort = servers.gamePort();
        EXPECT_THROW(DemoServers again(busy), std::runtime_error);
        EXPECT_EQ(pidIn(), 1) << "servers that did not start wrote over the running ones' id";
    }
    EXPECT_FALSE(fs::exists(file)) << "the ended servers' id stayed";
}

// A server thread the system refuses fails the start with an error that says so. The thread already serving is
// stopped and joined first: left joinable, its destruction would end the program.
TEST(DemoServersTest, aRefusedThreadStopsTheStartedOneAndFailsTheStart)
{
    for (const int refused : {0, 1})
    {
        std::atomic<int> asked{0};
        std::atomic<int> ended{0};
        DemoServersOptions options;
        options.folder = scratch("refused");
        options.startThread = [&](std::function<void()> body)
        {
            if (asked++ == refused)
            {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            return std::thread(
                [&ended, body = std::move(body)]
                {
                    body();
                    ++ended;
                });
        };
        try
        {
            DemoServers servers(options);
            ADD_FAILURE() << "started although thread " << refused << " was refused";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("thread"), std::string::npos) << error.what();
        }
        EXPECT_EQ(asked.load(), refused + 1);
        EXPECT_EQ(ended.load(), refused) << "a started server still ran when the error came out";
    }
}

// A plain client of the connect server: connects, reads the hello, asks for the list and reads the answers.
TEST(DemoServersTest, theConnectServerListsTheDemoServerAndLogsTheRequest)
{
    const fs::path folder = scratch("list");
    zq::testserver::writeCharacters(folder / zq::testserver::kDemoCharactersFile, {{0, "Saved", 5, 0, 0x20, {}}});
    std::mutex mutex;
    std::vector<std::string> lines;
    DemoServersOptions options;
    options.folder = folder;
    options.log = [&](const std::string& line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    DemoServers servers(options);
    ASSERT_EQ(servers.characters().size(), 1u);
    EXPECT_EQ(servers.characters()[0].name, "Saved");

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(servers.connectPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::uint8_t request[] = {0xC1, 4, 0xF4, 0x02};
    ASSERT_EQ(::send(fd, request, sizeof(request), MSG_NOSIGNAL), 4);
    // Hello (4 bytes), the names (6 + 34), the list (5 + 4): read until all arrived or ten seconds passed.
    Bytes received;
    for (int i = 0; i < 100 && received.size() < 4 + 40 + 9; ++i)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0)
        {
            std::uint8_t buffer[256];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            ASSERT_GT(n, 0);
            received.insert(received.end(), buffer, buffer + n);
        }
    }
    ::close(fd);
    ASSERT_EQ(received.size(), 4u + 40u + 9u);
    EXPECT_EQ((Bytes{received.begin() + 4, received.begin() + 12}), (Bytes{0xC1, 40, 0xF4, 0x04, 0, 1, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(received.data()) + 12), "Demo");
    EXPECT_EQ((Bytes{received.begin() + 44, received.end()}), (Bytes{0xC1, 9, 0xF4, 0x02, 1, 0, 0, 10, 0xCC}));
    for (int i = 0; i < 100; ++i)
    {
        std::lock_guard lock(mutex);
        if (std::find(lines.begin(), lines.end(), "connect C1 F4 02 plain") != lines.end())
        {
            return;
        }
        ::poll(nullptr, 0, 50);
    }
    ADD_FAILURE() << "the request was not logged";
}

// A game connection that sends what is no frame is closed, and the server takes the next one.
TEST(DemoServersTest, aStreamWithoutFramesClosesThatConnectionOnly)
{
    LogLines log;
    DemoServers servers(log.options("broken"));
    const auto connect = [&] { return connectTo(servers.gamePort()); };

    const int broken = connect();
    const std::uint8_t junk[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    ASSERT_EQ(::send(broken, junk, sizeof(junk), MSG_NOSIGNAL), 6);
    std::size_t received = 0;
    EXPECT_TRUE(readUntilClosed(broken, received)) << "the connection stayed open";
    EXPECT_GT(received, 0u) << "the join answer came first";
    ::close(broken);

    // The next connection is served: its join answer arrives.
    const int next = connect();
    std::size_t joined = 0;
    for (int i = 0; i < 100 && joined == 0; ++i)
    {
        pollfd entry{next, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0)
        {
            std::uint8_t buffer[256];
            const ssize_t n = ::recv(next, buffer, sizeof(buffer), 0);
            joined += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    ::close(next);
    EXPECT_GT(joined, 0u);
    EXPECT_EQ(log.count("game: the client sent no frame: closing the connection"), 1);
}

// The game server holds one connection: a second one takes the place of the open one, which is closed, and the log
// says so (the game whose connection went cannot tell that close from any other).
TEST(DemoServersTest, aSecondGameConnectionClosesTheOpenOneAndTheLogSaysSo)
{
    LogLines log;
    DemoServers servers(log.options("second"));
    const std::string replaced = "game: a new connection takes the place of the open one, which is closed";

    const int first = connectTo(servers.gamePort());
    ASSERT_TRUE(zq::nettest::waitUntil([&] { return log.count("game: client connected") == 1; }));
    EXPECT_EQ(log.count(replaced), 0) << "the first connection takes no one's place";
    const int second = connectTo(servers.gamePort());
    std::size_t received = 0;
    EXPECT_TRUE(readUntilClosed(first, received)) << "the first connection stayed open";
    EXPECT_GT(received, 0u) << "its join answer came first";
    ::close(first);
    ASSERT_TRUE(zq::nettest::waitUntil([&] { return log.count("game: client connected") == 2; }));
    EXPECT_EQ(log.count(replaced), 1);
    ::close(second);
}

} // namespace
