// The client's conversation with the connect server and one game server, run from the main thread.
#pragma once

#include "net/HeroStats.hpp"
#include "net/PacketTransforms.hpp"
#include "net/PingWorker.hpp"
#include "net/QuestStage.hpp"
#include "net/ReconnectState.hpp"
#include "net/RequestFrame.hpp"
#include "net/ServerAddress.hpp"
#include "net/ServerListEntry.hpp"
#include "net/ServerSettings.hpp"
#include "net/SessionEvent.hpp"
#include "net/SimpleModulus.hpp"
#include "net/ViewMessages.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
///
/// Requests: a session request method builds its frame (net/LoginMessages.hpp, RequestFrame) and hands it
/// to `sendPacket` with the request's fixed encrypt flag; frames built elsewhere arrive through `send`.
/// Neither returns anything; a game-server request without a game connection is dropped without a word.
///
/// The password given to `login` is kept only while a reconnect may need it to log in again: it is wiped
/// (not merely released) at a logout to the login screen (type 0), at `disconnect`, when a reconnect gives
/// up, and when the session is destroyed. It is never logged.
class ServerSession
{
public:
    static constexpr std::uint32_t kAddressResendMs = 3000;
    static constexpr std::uint32_t kAddressTimeoutMs = 15000;
    /// How long a server that accepted our connection may stay silent on the login road: the connect server
    /// until its list, the game server reached through the connect server's address until its join answer.
    static constexpr std::uint32_t kFirstAnswerTimeoutMs = 15000;
    /// The text of the event that gives such a silent server up.
    static constexpr std::string_view kNoAnswerText = "no answer from the server";
    static constexpr std::uint32_t kKeepAliveIntervalMs = 20000;
    /// While the server has asked the client to slow down, the keep-alive sends each speed lowered by this.
    static constexpr std::uint16_t kSlowSpeedDrop = 20;
    static constexpr int kPingTimeoutMs = 1000;

    /// `clientInfo` must outlive the session: it names the connect server and feeds the stream key, the
    /// login's version and serial and the reconnect's time limit. Starts the ping thread, which pings with
    /// `prober` (one ICMP echo with a 1000 ms time-out when empty); throws std::system_error when the thread
    /// cannot start. Connects nowhere.
    ServerSession(const ClientInfo& clientInfo, const SimpleModulusKeys& encryptionKeys,
                  const SimpleModulusKeys& decryptionKeys, std::int32_t language, std::string machineId,
                  PingWorker::Prober prober = {});
    /// Stops the ping thread, then destroys the game connection and the connect-server connection (each joins
    /// its thread); frames still queued are dropped; the password is wiped.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    /// Turns both connections' events into session events, then runs the address request's resend and
    /// time-out, the time-outs of servers silent on the login road, the reconnect machine's step, the ping host
    /// and the keep-alive. While the events not yet
    /// taken came from `constants::kSessionUntakenLimit` bytes or more, what the connections posted waits here
    /// in order for a later update (and the connections stop reading once their own limit is reached), so
    /// a scene that takes its events slowly holds a flooding server back instead of filling memory.
    void update(std::uint64_t nowMs);
    /// The events pushed since the last call, oldest first.
    std::vector<SessionEvent> takeEvents();
    /// The same into `taken` (emptied first), whose storage the session keeps for the events to come: a taker
    /// that swaps its list back every frame makes the two lists' room last.
    void takeEvents(std::vector<SessionEvent>& taken);
    void pushEvent(SessionEvent event);
    /// The events not taken yet, oldest first, for a test driver that looks without taking them (taking
    /// would let the session think the scene keeps up).
    const std::vector<SessionEvent>& pendingEvents() const { return mEvents; }
    /// Every event ever pushed, counted: the newest `pushedEventCount() - earlier count` of the pending events
    /// came since an earlier look.
    std::uint64_t pushedEventCount() const { return mPushedEvents; }

    /// The send path of every game-server request: XOR step, then (when `encrypt`) C3/C4 framing with the
    /// next send serial, then the game connection's queue, whose send tap applies the stream transform.
    /// Without a game connection the frame is dropped without a word. The plain bytes of an enciphered frame
    /// are wiped once enciphered.
    void sendPacket(std::vector<std::uint8_t> frame, bool encrypt);
    /// A request built away from the session: its bytes are copied and sent with the packet's flag.
    void send(const OutgoingPacket& packet);

    /// A request frame as it reached the send path, before the XOR step and the cipher.
    struct RecordedRequest
    {
        std::vector<std::uint8_t> bytes;
        bool encrypt = false;
    };
    /// Off at start. While on, the send path keeps a copy of every frame handed to it (with or without a game
    /// connection); sending itself is unchanged. The copies are plain (a login frame holds the password), so
    /// they are wiped when recording is switched off and when the session ends.
    void setRequestRecording(bool on);
    /// The frames recorded since the last call, oldest first; the caller owns the plain bytes.
    std::vector<RecordedRequest> takeRecordedRequests();
    /// The serial the next enciphered request will carry.
    std::uint8_t nextSendSerial() const { return mSendSerial; }

    /// Builds a new connect-server connection to the client information's address; the old one, if any, is
    /// destroyed once the new one exists. When the server accepts and then sends no list within
    /// kFirstAnswerTimeoutMs, the connection is given up as closed (ConnectServerClosed with kNoAnswerText),
    /// unless an address request, which times out on its own, was made first.
    void connectToConnectServer();
    /// Connects to a game server with the stream transform in both directions; a new game connection starts
    /// with `joined` and `loggedIn` cleared and both serials at 0. (The game connection that the connect
    /// server's address answer opens is given up as unreachable, GameServerFailed with kNoAnswerText, when the
    /// server accepts and sends no join answer within kFirstAnswerTimeoutMs.)
    void connectToGameServer(const ServerAddress& address);
    /// Destroys both connections, clears the connection flags, the speeds and `slowUntil`, ends a running reconnect
    /// (none starts until the next world entry), and wipes the password; pending events stay.
    void disconnect();
    /// Waits until the requests queued so far have been handed to the sockets, or the deadline has passed; true
    /// when they all went. For the last requests of a program that ends: destroying the session drops the rest.
    bool flush(std::chrono::steady_clock::time_point deadline);

    // >>login road
    /// Asks the connect server for its list (also sent on its greeting); nothing without a connection to it.
    void requestServerList();
    /// Asks the connect server for a game server's address; resent every 3 s until an answer, given up with
    /// a ServerAddressTimeout event after 15 s. Does nothing without a connect-server connection. The answer
    /// replaces the connect-server connection by a game connection to the answered address.
    void requestServerAddress(std::uint16_t code);
    /// Remembers the account and password for a re-login and sends the login (enciphered) with `tick`.
    void login(std::string_view account, std::string_view password, std::uint32_t tick);
    void requestCharacterList();
    /// `classValue` travels shifted left by 4, cut to 8 bits.
    void createCharacter(std::string_view name, int classValue);
    void deleteCharacter(std::string_view name, std::string_view code);
    /// Remembers the name for a re-login and asks to enter the world with it.
    void selectCharacter(std::string_view name);
    /// The world scene has loaded a map.
    void sendMapReady();
    /// Type 0 (to the login screen) first tells the reconnect machine that the player leaves and wipes the
    /// password; then, with a game connection, the logout goes out (enciphered). Other types keep the
    /// password, since a later reconnect logs in again with it.
    void logout(std::uint8_t type);

    // >>quests and hero values
    /// Asks for the hero's quest states (enciphered); the world scene sends it right before talking to an NPC.
    void requestQuestState();
    /// Answers the quest being talked about (enciphered). No window answers through it yet (the quest windows send
    /// their steps with requestQuestStep); the quest session tests hold its frame.
    void answerQuest(std::uint8_t quest, std::uint8_t answer);
    /// Adds a point to stat 0 strength, 1 dexterity, 2 vitality or 3 energy.
    void addStatPoint(std::uint8_t stat);
    /// The first stage of the game-server dispatch (see handleQuestMessages): the quest and hero-value
    /// messages of a plain frame update `heroStats` and the values below and push events 48 to 52; true when
    /// the frame is consumed, false when the rest of the dispatch must still see it.
    bool handleQuestFamily(std::span<const std::uint8_t> frame);
    const std::array<std::uint16_t, 2>& statChangePoints() const { return mQuestValues.statChangePoints; }
    const std::array<std::uint32_t, 2>& heroValuesE0() const { return mQuestValues.heroValuesE0; }
    const std::array<std::uint32_t, 17>& heroValuesE1() const { return mQuestValues.heroValuesE1; }
    /// The HUD's progress bar (value / 100), hidden while 0.
    std::uint32_t hudProgress() const { return mQuestValues.hudProgress; }

    /// Stores the language; while joined to a game server, tells the server (enciphered).
    void setLanguage(std::int32_t language);

    /// Carries out what the reconnect machine decided.
    void runReconnectStep(ReconnectStep step);

    bool hasConnectServer() const { return mConnectServer != nullptr; }
    bool hasGameServer() const { return mGameServer != nullptr; }
    bool joined() const { return mJoined; }
    bool loggedIn() const { return mLoggedIn; }
    bool enteredWorld() const { return mEnteredWorld; }
    bool addressPending() const { return mAddressPending; }
    const std::optional<ServerAddress>& gameAddress() const { return mGameAddress; }
    std::int32_t language() const { return mLanguage; }
    const std::string& machineId() const { return mMachineId; }
    std::uint16_t objectIndex() const { return mObjectIndex; }
    const std::vector<ServerListEntry>& serverList() const { return mServerList; }
    /// The name of the game server chosen last (empty when the name list did not have it).
    const std::string& serverName() const { return mServerName; }
    const std::string& account() const { return mAccount; }
    const std::string& characterName() const { return mCharacterName; }
    /// Whether a password is remembered for a re-login (the text itself is never handed out).
    bool holdsPassword() const { return !mPassword.empty(); }
    const HeroStats& heroStats() const { return mHeroStats; }
    const ServerSettings& serverSettings() const { return mServerSettings; }
    /// The monster labels of the last C2 F3 E2, emptied on world entry.
    const std::vector<MonsterLabel>& monsterLabels() const { return mMonsterLabels; }
    /// The reconnect machine; the world scene shows its phase and progress while it runs.
    const ReconnectState& reconnect() const { return mReconnect; }
    /// The last measured round trip to the game server in milliseconds (0 until the first answer).
    std::uint32_t pingMs() const { return mPing.lastRoundTrip(); }
    /// The serial the next enciphered frame from the game server would carry if the server counts as we do:
    /// the last deciphered serial plus one (mod 256), 0 on a new connection. Nothing compares it.
    std::uint8_t expectedReceiveSerial() const { return mReceiveSerial; }

    // >>world requests
    // Each builds its frame (net/ActionRequests.hpp, ItemRequests.hpp, NpcRequests.hpp, SocialRequests.hpp)
    // and sends it with the request's fixed cipher choice; without a game connection nothing happens.

    /// The path cells as parallel x and y sequences, the hero's own cell first (at most 14 are sent), and the
    /// clicked cell the hero should end up facing.
    void walk(std::span<const std::uint8_t> xs, std::span<const std::uint8_t> ys, int targetX, int targetY);
    /// The hero stands on the cell facing `direction`.
    void sendPosition(std::uint8_t x, std::uint8_t y, std::uint8_t direction);
    void sendCell(std::uint8_t x, std::uint8_t y);
    /// Two frames in this order: the hero stands on its cell facing the target, then hits it (action 100).
    void attack(std::uint8_t x, std::uint8_t y, std::uint16_t target, std::uint8_t direction);
    void sendAction(std::uint8_t direction, std::uint8_t action);
    /// On the hero itself the target is `objectIndex()`.
    void castSkill(std::uint8_t skill, std::uint16_t target);
    /// `heading` as `headingByte` gives it; `target` is `kNoSkillTarget` when there is none.
    void castSkillAt(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t heading, std::uint8_t extra1,
                     std::uint8_t extra2, std::uint16_t target);
    /// At most `kMaxAreaSkillTargets` targets fit in the frame; the rest are not sent.
    void castAreaSkill(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t serial,
                       std::span<const std::uint16_t> targets);
    /// (gate, 0, 0) to enter a gate, (0, x, y) for the teleport skill.
    void teleport(std::uint8_t gate, std::uint8_t x, std::uint8_t y);
    void sendTeleportAlly(std::uint16_t target, std::uint8_t x, std::uint8_t y);
    /// Texts in the protocol's code page; a line keeps at most 59 bytes.
    void chat(std::string_view name, std::string_view text);
    void whisper(std::string_view target, std::string_view text);

    /// Places are `ItemPlace` kinds; `kAnySlot` as the target lets the server choose.
    void moveItem(std::uint8_t sourceKind, std::uint8_t sourceSlot, std::span<const std::uint8_t, 4> item,
                  std::uint8_t targetKind, std::uint8_t targetSlot);
    void pickUpItem(std::uint16_t groundItem);
    void dropItem(std::uint8_t x, std::uint8_t y, std::uint8_t slot);
    void useItem(std::uint8_t slot, std::uint8_t targetSlot);
    void sendItemAction2B(std::uint8_t slot, std::uint8_t value);
    void buyItem(std::uint8_t shopSlot);
    void sellItem(std::uint8_t slot);
    /// `kRepairAllSlot` repairs everything.
    void repairItem(std::uint8_t slot, std::uint8_t selfRepair);
    /// `kVaultDeposit` or `kVaultWithdraw`.
    void moveVaultMoney(std::uint8_t direction, std::uint32_t amount);
    /// The number box's storage code and text; sent enciphered, the frame is moved into the send path, never copied.
    void sendNumberEntry(std::uint8_t mode, std::uint16_t number, std::string_view text);
    void selectChaosMix(std::uint32_t mixType);
    void startChaosMix(std::uint8_t mixType);
    void closeChaosMix();

    /// The answer to the server's own 0x61 question (trade, party and guild requests are built by the window
    /// builders of net/SocialRequests.hpp and handed to `send`).
    void answerRequest61(std::uint8_t accept);

    void talkToNpc(std::uint16_t npc);
    void closeNpcDialog();
    void closeVault();
    /// The map's name as the move list gives it (10 bytes).
    void requestMove(std::string_view map);
    /// The teleport window's entry. Neither of these two is sent by a window yet (the move list moves through its
    /// "/move " line, the quest steps go through requestQuestStep); the request tests hold their frames.
    void moveByTeleportWindow(std::uint8_t entry, std::uint8_t flag);
    /// The quest list's step button: F3 E9 with the quest number's low byte and the stage, plain.
    void requestQuestStep(std::uint32_t quest, std::uint8_t stage);
    /// The accept box's entered number in the 10-byte field of 0x99, plain.
    void sendAcceptNumber(std::string_view text);
    void requestEventEntry90(std::uint8_t entry, std::uint8_t level);
    void requestEventEntry9A(std::uint8_t entry, std::uint8_t level);
    void sendEventTicketQuery(std::uint8_t kind, std::uint8_t level);
    void sendRivaruVadivi95(std::uint8_t value);
    void sendRivaruVadivi97(std::uint8_t value, std::uint16_t amount);
    void sendRivaruVadiviText97(std::string_view text);
    void sendRivaruVadivi9D(std::string_view text);
    /// The hero's option block (`kOptionBlockBytes`) as the world scene last composed it.
    void saveSkillBar(std::span<const std::uint8_t, 15> block);

private:
    friend struct SessionTestAccess; // tests set the values that later server messages will set

    void handleConnectServerEvent(ConnectionEvent& event);
    void handleConnectServerFrame(std::span<const std::uint8_t> frame);
    void handleGameServerEvent(ConnectionEvent& event);
    // A deciphered game-server frame in C1/C2 form, offered to the dispatcher's steps in their fixed order;
    // the first step that takes it wins, a frame nobody takes is dropped.
    void handleGamePacket(std::span<const std::uint8_t> frame);
    // Steps of the chain after the quest step: each gives true when it took the frame (the notice step: when
    // the chain stops).
    bool handleServerNotice(std::span<const std::uint8_t> frame);
    bool handleServerCheck(std::span<const std::uint8_t> frame);
    bool handleItemPacket(std::span<const std::uint8_t> frame);
    bool handleItemMoved(std::span<const std::uint8_t> frame);
    bool handleInventory(std::span<const std::uint8_t> frame);
    bool handleNpcMessage(std::span<const std::uint8_t> frame);
    bool handleEventNotice(std::span<const std::uint8_t> frame);
    bool handleHeroSpeeds(std::span<const std::uint8_t> frame);
    bool handleResourceUpdate(std::span<const std::uint8_t> frame);
    bool handleSkillAndLookMessage(std::span<const std::uint8_t> frame);
    bool handleHeroValues(std::span<const std::uint8_t> frame);
    bool handleEnterWorld(std::span<const std::uint8_t> frame);
    bool handleViewAndChatMessage(std::span<const std::uint8_t> frame);
    bool handleCombatMessage(std::span<const std::uint8_t> frame);
    bool handleLevelAndSettingMessage(std::span<const std::uint8_t> frame);
    bool handleWorldMessage(std::span<const std::uint8_t> frame);
    bool handleSocialMessage(std::span<const std::uint8_t> frame);
    bool handleMoveList(std::span<const std::uint8_t> frame);
    // What a connection posted and the session has not handled yet, oldest first from `next`; it belongs to the
    // connection of `generation` and is dropped when that one is gone or replaced.
    struct Inbound
    {
        std::vector<ConnectionEvent> events;
        std::size_t next = 0;
        std::uint64_t generation = 0;
    };
    using ConnectionHandler = void (ServerSession::*)(ConnectionEvent&);
    // Hands the connection's events to `handle` while the untaken events stay under their limit.
    void drain(const std::unique_ptr<Connection>& connection, const std::uint64_t& generation, Inbound& inbound,
               ConnectionHandler handle);
    // The first answer a connection of the login road owes: armed when the connection is made, started when the
    // server accepts, ended by the answer. A server that accepts and says nothing would otherwise leave the
    // player at an empty list or an absent login form without a word.
    struct FirstAnswerWait
    {
        enum class Phase : std::uint8_t
        {
            Off,
            Connecting,
            Waiting,
        };
        Phase phase = Phase::Off;
        std::uint32_t since = 0;

        void expect() { phase = Phase::Connecting; }
        void connected(std::uint32_t now);
        void end() { phase = Phase::Off; }
        bool overdue(std::uint32_t now) const;
    };
    // Closes the connect-server connection; the scenes hear of it only while no game connection exists.
    void dropConnectServer(std::string message);
    // Closes a game connection that never got going; the scenes hear of it unless a reconnect tries again.
    void failGameConnection(std::string message);
    // Gives up a connection whose server accepted and stayed silent past its first answer's time.
    void giveUpSilentServers();
    // The answers of the login road; false when the frame is none of them.
    bool handleLoginAnswer(std::span<const std::uint8_t> frame);
    // For the world-entry answer: the world is entered, the slow-down ends, a running reconnect is done.
    void markWorldEntered();
    void sendRequest(OutgoingPacket packet);
    void sendLogin(std::uint32_t tick);
    void sendKeepAlive();
    void queueAddressRequest();
    void wipePassword();

    const ClientInfo& mClientInfo;
    SimpleModulus mEncryption;
    SimpleModulus mDecryption;
    StreamKey mStreamKey{};
    std::int32_t mLanguage = 0;
    std::string mMachineId;
    std::unique_ptr<Connection> mConnectServer;
    std::unique_ptr<Connection> mGameServer;
    std::uint64_t mConnectServerGeneration = 0; ///< raised with every new connect-server connection
    std::uint64_t mGameServerGeneration = 0;    ///< raised with every new game connection
    Inbound mConnectInbound;
    Inbound mGameInbound;
    FirstAnswerWait mServerListWait;
    FirstAnswerWait mJoinWait;
    std::uint64_t mUntakenWeight = 0; ///< bytes (frames + 64 each) behind the events not yet taken
    bool mJoined = false;
    std::uint16_t mObjectIndex = 0;
    HeroStats mHeroStats;
    ServerSettings mServerSettings;
    std::vector<MonsterLabel> mMonsterLabels;
    QuestSessionValues mQuestValues;
    std::uint8_t mSendSerial = 0;
    std::uint8_t mReceiveSerial = 0;
    std::vector<ServerListEntry> mServerList;
    std::vector<ServerListEntry> mServerNames;
    std::uint16_t mRequestedServer = 0;
    bool mAddressPending = false;
    std::uint32_t mAddressRequestTime = 0;
    std::uint32_t mAddressSendTime = 0;
    bool mLoggedIn = false;
    std::string mServerName;
    std::uint32_t mLastHeartbeat = 0;
    std::uint32_t mNow = 0;
    ReconnectState mReconnect;
    std::string mAccount;
    std::string mPassword;
    std::string mCharacterName;
    std::optional<ServerAddress> mGameAddress;
    bool mEnteredWorld = false;
    std::uint32_t mSlowUntil = 0; ///< 0 when not slowed; set by the server's slow-down notice
    std::vector<SessionEvent> mEvents;
    std::uint64_t mPushedEvents = 0;
    bool mRecordingRequests = false;
    std::vector<RecordedRequest> mRecordedRequests;
    PingWorker mPing; // last: the thread starts once everything else exists
};

} // namespace zq
