// The demo's connect and game servers.
#include "tools/testserver/DemoServers.hpp"

#include "platform/SaveFile.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/HexText.hpp"
#include "tools/testserver/KeptHeroes.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldMaps.hpp"
#include "tools/testserver/WorldMessages.hpp"
#include "tools/testserver/WorldNpcs.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zq::testserver
{

namespace fs = std::filesystem;

namespace
{
// Runs a connect server and a game server on a thread each until the destructor sets the stop
// flag. Both loops accept a client, wait briefly for a frame, log it and answer it. In the game
// loop the world takes the frames it handles while the hero is in it, and the road answers the
// others; then the world is ticked, its outbox sent and changed characters and heroes saved. The
// character list can also be read from outside through characters(), so the game thread changes it
// under the mutex.
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr std::uint16_t kHeroIndex = 0x0100;
constexpr std::size_t kChatTextAt = 13; // a chat request's text, after its 10 bytes of name
// While flooding, requests are looked for this often and at most this many flood messages go between two looks.
constexpr auto kFloodPoll = std::chrono::milliseconds(1);
constexpr std::uint64_t kFloodBatch = 200;

// Gives the field up to its first zero byte, or an empty text when the frame ends before the field
// does. A field without a zero comes back at full width, because substr then gets npos as its
// length.
std::string fieldText(const Bytes& frame, std::size_t offset, std::size_t width)
{
    if (frame.size() < offset + width)
    {
        return {};
    }
    std::string text(frame.begin() + static_cast<std::ptrdiff_t>(offset),
                     frame.begin() + static_cast<std::ptrdiff_t>(offset + width));
    return text.substr(0, text.find('\0'));
}

// The length is tested first, so a short frame is refused before its missing bytes are read. Only
// 0xC1 frames match: in a 0xC2 frame the opcode sits one byte later.
bool isRequest(const Bytes& frame, std::uint8_t opcode, std::uint8_t subCode)
{
    return frame.size() >= 4 && frame[0] == 0xC1 && frame[2] == opcode && frame[3] == subCode;
}

bool isRequest(const Bytes& frame, std::uint8_t opcode)
{
    return frame.size() >= 3 && frame[0] == 0xC1 && frame[2] == opcode;
}

// The client's version as the login request carries it: the digits of "1.02.05".
std::string versionDigits(const std::string& version)
{
    std::string digits;
    std::copy_if(version.begin(), version.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

// The steady clock does not jump when the system time is set, so world time cannot run backwards.
// Its starting point has no meaning; only differences count.
Millis nowMs()
{
    return static_cast<Millis>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
} // namespace

// Reads a character a line, with the name last and taken as the rest of the line, so that it may
// hold spaces. A file that cannot be opened gives an empty list. A malformed line throws instead
// of being skipped, since the next save writes the whole list and would lose that character.
std::vector<RoadCharacter> readCharacters(const fs::path& file)
{
    std::vector<RoadCharacter> characters;
    std::ifstream in(file);
    if (!in)
    {
        return characters;
    }
    std::string line;
    // Empty lines are counted too, so that the number in the error message is the line's place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (line.empty())
        {
            continue;
        }
        std::istringstream fields(line);
        unsigned slot = 0;
        unsigned level = 0;
        unsigned classByte = 0;
        unsigned control = 0;
        std::string appearance;
        std::string name;
        // After a field that does not parse, the later reads do nothing; the name then stays empty
        // and the line is refused below.
        fields >> slot >> level >> classByte >> control >> appearance;
        std::getline(fields >> std::ws, name);
        RoadCharacter c;
        // The numbers are read as plain unsigned values and checked before they are narrowed: a
        // level of 65536 would otherwise be kept as 0.
        bool good = !fields.bad() && slot < 5 && level >= 1 && level <= 0xFFFF && classByte <= 0xFF &&
                    control <= 0xFF && appearance.size() == 2 * c.appearance.size() && !name.empty() &&
                    name.size() <= 10;
        for (std::size_t i = 0; good && i < c.appearance.size(); ++i)
        {
            // Both characters must be hex digits before std::stoul sees them, as it would take
            // "+5" for 5 and throw its own exception, without the line number, for "zz".
            good = std::isxdigit(static_cast<unsigned char>(appearance[2 * i])) != 0 &&
                   std::isxdigit(static_cast<unsigned char>(appearance[2 * i + 1])) != 0;
            if (good)
            {
                c.appearance[i] = static_cast<std::uint8_t>(std::stoul(appearance.substr(2 * i, 2), nullptr, 16));
            }
        }
        if (!good)
        {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": not a character line");
        }
        c.slot = static_cast<std::uint8_t>(slot);
        c.level = static_cast<std::uint16_t>(level);
        c.classByte = static_cast<std::uint8_t>(classByte);
        c.controlCode = static_cast<std::uint8_t>(control);
        c.name = name;
        characters.push_back(c);
    }
    return characters;
}

void writeCharacters(const fs::path& file, const std::vector<RoadCharacter>& characters)
{
    std::ostringstream out;
    for (const RoadCharacter& c : characters)
    {
        // The byte fields are widened to unsigned because a stream prints a std::uint8_t as a
        // character, which readCharacters could not read back as a number.
        out << unsigned{c.slot} << ' ' << c.level << ' ' << unsigned{c.classByte} << ' ' << unsigned{c.controlCode}
            << ' ';
        for (const std::uint8_t byte : c.appearance)
        {
            out << hex2(byte);
        }
        out << ' ' << c.name << '\n';
    }
    replaceFile(file, out.str());
}

std::string describeFrame(const std::string& server, const ReceivedFrame& received)
{
    const Bytes& f = received.frame;
    std::string line = server + " " + (f.empty() ? std::string("??") : hex2(f[0]));
    const std::size_t opcodeAt = !f.empty() && f[0] == 0xC2 ? 3 : 2;
    if (f.size() > opcodeAt)
    {
        line += " " + hex2(f[opcodeAt]);
        const std::uint8_t opcode = f[opcodeAt];
        if ((opcode == 0xF1 || opcode == 0xF3 || opcode == 0xF4) && f.size() > opcodeAt + 1)
        {
            line += " " + hex2(f[opcodeAt + 1]);
        }
    }
    line += received.serial >= 0 ? " enciphered" : " plain";
    if (const std::optional<LoginRequest> login = readLoginRequest(f))
    {
        line += " account=" + login->account;
    }
    else if (isRequest(f, 0xF3, 0x01) || isRequest(f, 0xF3, 0x02) || isRequest(f, 0xF3, 0x03))
    {
        line += " name=" + fieldText(f, 4, 10);
    }
    else if (isRequest(f, 0x00) && f.size() > kChatTextAt)
    {
        // What a public line said: the demo's typing checks count the lines that reached the server.
        line += " text=" + fieldText(f, kChatTextAt, f.size() - kChatTextAt);
    }
    return line;
}

// The order matters: the folder and the character list come first, then the world with its heroes,
// then the ports. The threads start after all of these, because their loops use the road, the
// world and both servers from the first turn.
DemoServers::DemoServers(DemoServersOptions options)
    : mOptions(std::move(options)), mCharactersFile(mOptions.folder / kDemoCharactersFile),
      mHeroesFile(mOptions.folder / kDemoHeroesFile)
{
    const ClientInfo info = demodata::demoClientInfo();
    mRoad.version = versionDigits(info.version);
    mRoad.serial = info.serial;
    mRoad.objectIndex = kHeroIndex;
    fs::create_directories(mOptions.folder);
    // What servers killed in the middle of a save left beside the files.
    platform::removeStaleTemporaries(mCharactersFile.string());
    platform::removeStaleTemporaries(mHeroesFile.string());
    mRoad.accounts = {{kDemoAccount, kDemoPassword, kDemoDeleteCode, readCharacters(mCharactersFile)}};
    if (!mOptions.gameClock.empty())
    {
        // Set before the world is peopled, because addCompanion below already gets its time from
        // worldNow().
        mGameClock.emplace(mOptions.gameClock, kFollowedWorldStartMs);
    }
    mWorld = std::make_unique<GameWorld>(
        WorldSetup{loadWorldMaps(mOptions.data), mOptions.seed, mOptions.log, kDemoDeleteCode, mOptions.mixRolls});
    if (mOptions.npcs)
    {
        addTownNpcs(*mWorld);
        addCompanion(*mWorld, worldNow());
    }
    // The heroes as the last run left them; the file's text is what the next change is measured against.
    const std::vector<RoadCharacter>& characters = mRoad.accounts.front().characters;
    restoreHeroes(*mWorld, characters, readHeroes(mHeroesFile));
    // Built from the restored world, not copied from the file, so that saveHeroes compares texts
    // made in the same way and an unchanged world causes no write.
    mHeroesText = heroesText(keptHeroes(*mWorld, characters));

    const GameCrypto crypto{demodata::demoClientToServerKeys(), demodata::demoServerToClientKeys(),
                            streamKeyFor(info.keyText, info.serial)};
    // Both ports are taken before anything is served: a busy one stops the command with its number.
    mConnect = std::make_unique<TestServer>(Role::ConnectServer, GameCrypto{}, mOptions.connectPort);
    mGame = std::make_unique<TestServer>(Role::GameServer, crypto, mOptions.gamePort);
    // The port is asked of the open game server, which therefore has to exist before the connect
    // server can list it.
    mRoad.servers = {{0, 10, kDemoServerName, "127.0.0.1", mGame->port()}};

    // A startThread function from the options replaces the plain std::thread. It has to return a
    // joinable thread, since the destructor joins both without asking.
    const auto start = [this](std::function<void()> body)
    { return mOptions.startThread ? mOptions.startThread(std::move(body)) : std::thread(std::move(body)); };
    try
    {
        mConnectThread = start([this] { serveConnect(); });
        mGameThread = start([this] { serveGame(); });
    }
    catch (const std::exception& error)
    {
        // The destructor does not run for a constructor that throws, and a thread left joinable ends the program.
        mStop = true;
        // Only the first thread can be running here: if starting the second one throws,
        // mGameThread has been given nothing to join.
        if (mConnectThread.joinable())
        {
            mConnectThread.join();
        }
        throw std::runtime_error(std::string("cannot start the servers' threads: ") + error.what());
    }
    // Comes after the threads, so a start that fails on a busy port or a thread leaves this step
    // undone.
    mPidFile.emplace(mOptions.folder / kDemoServersPidFile);
}

// Both loops test the flag once a turn and ask for waits of kPoll at most, so each join lasts
// until the turn in progress ends. The joins must come before the members are destroyed, as the
// loops still use them.
DemoServers::~DemoServers()
{
    mStop = true;
    mConnectThread.join();
    mGameThread.join();
}

// Returns a copy made under the lock, so the caller can go through it while the game thread
// changes the list.
std::vector<RoadCharacter> DemoServers::characters() const
{
    std::lock_guard lock(mMutex);
    return mRoad.accounts.front().characters;
}

void DemoServers::log(const std::string& line)
{
    if (mOptions.log)
    {
        mOptions.log(line);
    }
}

// The choice of clock is settled in the constructor, before the first call, so the world never
// gets times from two different clocks.
Millis DemoServers::worldNow()
{
    return mGameClock ? mGameClock->nowMs() : nowMs();
}

// Waits up to kPoll for a client only while none is connected. With a connection open it merely
// looks, so that the frames of that client are not held up. On true, the caller has to start the
// conversation afresh.
bool DemoServers::acceptNext(TestServer& server, const char* role)
{
    // Noted before accepting, because afterwards the server's state is that of the new connection.
    const bool open = server.hasClient() && !server.clientClosed();
    if (!server.acceptClient(open ? std::chrono::milliseconds(0) : kPoll))
    {
        return false;
    }
    // The servers hold one connection each: a second game at the same server closes the first one's connection,
    // whose game then sees it lost (and, in the world, reconnects and closes the second one's in turn). Said here,
    // as the game cannot tell that close from any other.
    if (open)
    {
        log(std::string(role) + ": a new connection takes the place of the open one, which is closed");
    }
    log(std::string(role) + ": client connected");
    return true;
}

void DemoServers::serveConnect()
{
    TestServer& server = *mConnect;
    while (!mStop)
    {
        if (acceptNext(server, "connect"))
        {
            server.sendFrame(helloFrame());
            continue;
        }
        // This does not spin: without an open client, acceptNext has just spent up to kPoll
        // waiting for one.
        if (!server.hasClient() || server.clientClosed())
        {
            continue;
        }
        const std::optional<ReceivedFrame> received = server.receiveFrame(kPoll);
        if (!received)
        {
            continue;
        }
        log(describeFrame("connect", *received));
        for (const Bytes& answer : mRoad.answerConnect(received->frame))
        {
            server.sendFrame(answer);
        }
    }
}

// One turn takes at most one frame, then ticks the world, sends its outbox and perhaps floods.
// Without a connected client the turn ends before the tick, so the world stands still and nothing
// is saved until a game connects again.
void DemoServers::serveGame()
{
    TestServer& server = *mGame;
    // Numbers the answers that answer() sends, which advances it by reference. It starts at 0 for
    // each connection and wraps from 255 back to 0.
    std::uint8_t serial = 0;
    const std::uint16_t hero = mRoad.objectIndex;
    while (!mStop)
    {
        if (acceptNext(server, "game"))
        {
            // The hero of the connection this one replaces leaves the world.
            mWorld->leave(hero);
            {
                std::lock_guard lock(mMutex);
                mRoad.loggedIn.reset();
            }
            serial = 0;
            server.sendFrame(joinFrame(1, mRoad.objectIndex, mRoad.version));
            continue;
        }
        if (!server.hasClient() || server.clientClosed())
        {
            // With the hero gone from the world the test fails on the next turn, so the loss is
            // logged once and not at every poll.
            if (mWorld->player(hero) != nullptr)
            {
                log("game: client gone");
                mWorld->leave(hero);
            }
            continue;
        }
        // The shorter wait spreads the flood out: at 3000 messages a second, a wait of 50 ms would
        // let 150 fall due at once, one of 1 ms only 3.
        const bool flooding = mOptions.floodPerSecond > 0 && mWorld->player(hero) != nullptr;
        const std::optional<ReceivedFrame> received = server.receiveFrame(flooding ? kFloodPoll : kPoll);
        if (received)
        {
            log(describeFrame("game", *received));
            answer(*received, serial);
        }
        else if (server.streamBroken())
        {
            log("game: the client sent no frame: closing the connection");
            // The hero is taken out here because the turn ends before the tick and the flush,
            // which then send nothing to the closed connection.
            mWorld->leave(hero);
            server.closeClient();
            continue;
        }
        // Ticked after the request is handled, so that what the world says to the request and what
        // the tick adds leave in the same flush.
        mWorld->tick(worldNow());
        flushWorld();
        // Asked again: the request just answered may have taken the hero out of the world (a logout, a malformed
        // request).
        if (mOptions.floodPerSecond > 0 && mWorld->player(hero) != nullptr)
        {
            flood();
        }
        else
        {
            // A hero that enters again is flooded from its entry on, not with what was due while it was away.
            mFloodStart.reset();
            mFloodSent = 0;
            mFloodLogged = 0;
        }
    }
}

// The lookup may return null for a variable that is not set, which counts as an empty text. The
// NPCs are therefore on unless the value is exactly "0".
DemoServersOptions commandOptions(const std::function<const char*(const char*)>& variable)
{
    const auto text = [&](const char* name)
    {
        const char* value = variable(name);
        return value != nullptr ? std::string(value) : std::string();
    };
    DemoServersOptions options;
    options.connectPort = demodata::kDemoConnectPort;
    options.gamePort = kDemoGamePort;
    options.npcs = text("ZQ_DEMO_NPCS") != "0";
    if (const std::string flood = text("ZQ_DEMO_FLOOD"); !flood.empty())
    {
        // Text that does not start with a number gives 0, which leaves the flood off.
        options.floodPerSecond = static_cast<std::uint32_t>(std::strtoul(flood.c_str(), nullptr, 10));
    }
    options.mixRolls = parseMixRolls(text("ZQ_DEMO_MIX_ROLLS"));
    options.gameClock = text(demodata::kGameClockVariable);
    return options;
}

// Splits at the commas: "5,17" gives 5 and 17, and an empty text gives no rolls. Spaces are not
// skipped, so "5, 17" is refused, as are "5,,17" and "100". A comma at the very end adds nothing
// and is accepted.
std::vector<std::uint32_t> parseMixRolls(const std::string& text)
{
    constexpr std::uint32_t kRolls = 100;
    std::vector<std::uint32_t> rolls;
    std::size_t at = 0;
    while (at < text.size())
    {
        // For the last number find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string number = text.substr(at, end - at);
        std::uint32_t roll = 0;
        const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), roll);
        // std::from_chars stops at the first character that is no digit without reporting an
        // error, so only the comparison of `last` with the end refuses "5x".
        if (number.empty() || error != std::errc{} || last != number.data() + number.size() || roll >= kRolls)
        {
            throw std::runtime_error("the mix rolls \"" + text + "\" are not numbers 0 to 99 separated by commas");
        }
        rolls.push_back(roll);
        at = end + 1;
    }
    return rolls;
}

// The frame depends on nothing but the index and the cell, so a flood can be repeated exactly. Of
// every ten messages the first brings 20 monsters into view and the other nine move some of them.
// The ids start over after 50 rounds, when 1000 have been used.
Bytes floodFrame(std::uint64_t index, Cell around)
{
    constexpr std::uint64_t kArrivals = 20;
    constexpr std::uint64_t kIds = 1000;
    // The remainder runs from 0 to 12, which puts the result between 6 below and 6 above the base.
    const auto near = [&](std::uint64_t n, int base) { return static_cast<std::uint8_t>(base - 6 + int(n % 13)); };
    const std::uint64_t round = index / 10;
    if (index % 10 == 0)
    {
        std::vector<ViewMonster> list;
        for (std::uint64_t i = 0; i < kArrivals; ++i)
        {
            const std::uint64_t n = round * kArrivals + i;
            ViewMonster m;
            m.id = static_cast<std::uint16_t>(0x3000 + n % kIds);
            m.created = true;
            m.x = m.targetX = near(n, around.x);
            // Dividing by 13 moves y on only after x has gone through its 13 values, so 169
            // successive monsters cover the whole square around the cell.
            m.y = m.targetY = near(n / 13, around.y);
            list.push_back(m);
        }
        return monstersInViewFrame(list);
    }
    // Picks a monster that the round's first message brought: message 34 belongs to round 3 and
    // gives 3 x 20 + 4 = 64, and message 30 brought 60 to 79.
    const std::uint64_t n = round * kArrivals + index % 10;
    return walkFrame(static_cast<std::uint16_t>(0x3000 + n % kIds), near(index, around.x), near(index / 7, around.y),
                     static_cast<std::uint8_t>(index % 8));
}

void DemoServers::flood()
{
    const auto now = std::chrono::steady_clock::now();
    if (!mFloodStart)
    {
        mFloodStart = now;
        log("game: flood of " + std::to_string(mOptions.floodPerSecond) + " messages a second");
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - *mFloodStart).count();
    // Counted from the start of the flood and not from the last turn, so a late turn catches up
    // and the rounding does not add up. At 3000 a second, 7 messages are due after 2.5 ms.
    const std::uint64_t due = static_cast<std::uint64_t>(elapsed) * mOptions.floodPerSecond / 1'000'000;
    // Relies on the hero being in the world, which serveGame checks just before the call.
    const Cell around = mWorld->player(mRoad.objectIndex)->hero->cell;
    // What the batch limit leaves over stays due for the next turn, since mFloodSent counts only
    // the messages that were sent.
    for (std::uint64_t batch = 0; mFloodSent < due && batch < kFloodBatch; ++batch, ++mFloodSent)
    {
        if (!mGame->sendFrame(floodFrame(mFloodSent, around)))
        {
            return;
        }
    }
    // Logs at most once for each full second; when a turn took longer than that, the seconds in
    // between get no line of their own.
    if (const std::uint64_t second = static_cast<std::uint64_t>(elapsed) / 1'000'000; second > mFloodLogged)
    {
        mFloodLogged = second;
        log("game: flood sent " + std::to_string(mFloodSent) + " messages in " + std::to_string(second) + " s");
    }
}

void DemoServers::flushWorld()
{
    const std::uint16_t hero = mRoad.objectIndex;
    for (const Bytes& frame : mWorld->takeOutbox(hero))
    {
        mGame->sendFrame(frame);
    }
    {
        // Neither save function takes the lock itself, so it is held here around the update of the
        // list and both saves.
        std::lock_guard lock(mMutex);
        if (storeHeroStates(mRoad.accounts.front().characters, *mWorld))
        {
            saveCharacters();
        }
        saveHeroes(mRoad.accounts.front().characters);
    }
    // Looked at after the outbox has been sent, so that a player the world has closed still gets
    // its last frames before the connection ends.
    const WorldPlayer* player = mWorld->player(hero);
    if (player != nullptr && player->closed)
    {
        mWorld->leave(hero);
        mGame->closeClient();
    }
}

// Copies the level and the look of each hero the world keeps into the list entry of the same name.
// A character without a hero gets the look of its class's starting kit and keeps its level. The
// result tells whether anything differed, so that the file is not written on every turn.
bool storeHeroStates(std::vector<RoadCharacter>& characters, const GameWorld& world)
{
    bool changed = false;
    for (RoadCharacter& c : characters)
    {
        const auto hero = world.heroes.find(c.name);
        std::array<std::optional<ItemCode>, 9> worn;
        if (hero != world.heroes.end())
        {
            if (c.level != hero->second.values.level)
            {
                c.level = hero->second.values.level;
                changed = true;
            }
            worn = equipmentOf(hero->second);
        }
        else
        {
            for (const InventoryEntry& item : rules::startingHero(c.classByte).items)
            {
                // Slots from 9 on are not worn: they do not affect the look and have no place in
                // the array.
                if (item.slot < worn.size())
                {
                    worn[item.slot] = item.item;
                }
            }
        }
        if (const std::array<std::uint8_t, 10> look = rules::appearanceOf(worn); c.appearance != look)
        {
            c.appearance = look;
            changed = true;
        }
    }
    return changed;
}

// Needs mMutex held by the caller. A failed write is logged and goes no further, because an
// exception that left the thread's function would end the program.
void DemoServers::saveCharacters()
{
    const std::vector<RoadCharacter>& characters = mRoad.accounts.front().characters;
    try
    {
        writeCharacters(mCharactersFile, characters);
        log("game: characters saved (" + std::to_string(characters.size()) + ")");
    }
    catch (const std::exception& error)
    {
        log(std::string("game: ") + error.what());
    }
}

// Called on every flush, so the text is compared first and the file is written only when it
// differs from what was last saved.
void DemoServers::saveHeroes(const std::vector<RoadCharacter>& characters)
{
    std::string text = heroesText(keptHeroes(*mWorld, characters));
    if (text == mHeroesText)
    {
        return;
    }
    try
    {
        writeHeroes(mHeroesFile, text);
        // Replaced only after the write has succeeded, so a failed save is tried again at the next
        // flush.
        mHeroesText = std::move(text);
    }
    catch (const std::exception& error)
    {
        log(std::string("game: ") + error.what());
    }
}

// Copies the character out under the lock and enters the world after releasing it. A name that is
// not in the list does nothing.
void DemoServers::enterWorld(const std::string& name)
{
    std::optional<RoadCharacter> chosen;
    {
        std::lock_guard lock(mMutex);
        for (const RoadCharacter& c : mRoad.accounts.front().characters)
        {
            chosen = c.name == name ? std::optional<RoadCharacter>(c) : chosen;
        }
    }
    if (chosen)
    {
        mWorld->enter(mRoad.objectIndex, *chosen, worldNow());
    }
}

// A frame takes one of two ways. What the world handles is answered through its outbox, which
// flushWorld empties later in the turn. Anything else goes to the road, whose answers are sent
// from here with the running serial.
void DemoServers::answer(const ReceivedFrame& received, std::uint8_t& serial)
{
    const Bytes& frame = received.frame;
    if (mWorld->player(mRoad.objectIndex) != nullptr && GameWorld::handles(frame))
    {
        mWorld->receive(mRoad.objectIndex, frame, worldNow());
        return;
    }
    std::vector<Bytes> answers;
    {
        std::lock_guard lock(mMutex);
        // Has to be a copy: answerGame changes the list itself, and `after` below is only a
        // reference to it.
        const std::vector<RoadCharacter> before = mRoad.accounts.front().characters;
        answers = mRoad.answerGame(frame);
        const std::vector<RoadCharacter>& after = mRoad.accounts.front().characters;
        // The sizes are compared first because this form of std::equal expects a second range at
        // least as long as the first. Levels and looks are left out on purpose of this test;
        // flushWorld stores those.
        const bool changed =
            before.size() != after.size() || !std::equal(before.begin(), before.end(), after.begin(),
                                                         [](const RoadCharacter& a, const RoadCharacter& b)
                                                         { return a.name == b.name && a.slot == b.slot; });
        if (changed)
        {
            // The creation's answer carries no look: the list again shows the new character in the kit it will
            // enter with, as the next login would.
            if (isRequest(frame, 0xF3, 0x01) && after.size() > before.size())
            {
                storeHeroStates(mRoad.accounts.front().characters, *mWorld);
                // `after` refers to the list that storeHeroStates has just updated, so the frame
                // already carries the new look.
                answers.push_back(characterListFrame(after));
            }
            saveCharacters();
            // A deleted character's hero goes with it: a new character of that name starts afresh.
            std::vector<std::string> gone;
            for (const RoadCharacter& c : before)
            {
                if (std::none_of(after.begin(), after.end(), [&](const RoadCharacter& a) { return a.name == c.name; }))
                {
                    gone.push_back(c.name);
                }
            }
            forgetHeroes(*mWorld, gone);
            saveHeroes(after);
        }
    }
    if (answers.empty())
    {
        // The keep-alive never wants one.
        if (!isRequest(frame, 0x0E))
        {
            log("game: no answer to " + requestName(frame));
        }
        return;
    }
    // The world answers a selection itself: the enter-world answer with the hero as the world keeps it.
    if (isRequest(frame, 0xF3, 0x03))
    {
        // Reached only when the road had an answer, as an empty one has returned above. That
        // answer is then dropped in favour of the world's own.
        enterWorld(fieldText(frame, 4, 10));
        return;
    }
    if (isRequest(frame, 0xF1, 0x02))
    {
        // Done before the answers go out, so the tick, flush and flood check of this same turn no
        // longer find the hero.
        mWorld->leave(mRoad.objectIndex);
    }
    for (const Bytes& answer : answers)
    {
        // The serial goes up after use, so the first answer on a connection carries 0.
        mGame->sendFrame(answer, serial++);
    }
}

} // namespace zq::testserver
