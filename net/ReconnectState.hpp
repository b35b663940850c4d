// The machine that brings a lost game connection back: reconnect, log in again, list, select.
#pragma once

#include <cstdint>

namespace zq
{

/// What the session must do next; the machine only decides, `ServerSession::runReconnectStep` acts.
enum class ReconnectStep : std::int32_t
{
    None = 0,
    Reconnect = 1,            ///< connect to the last game server again
    ResendLogin = 2,          ///< log in with the remembered account and password
    RequestCharacterList = 3, ///< ask for the character list
    SelectCharacter = 4,      ///< select the remembered character
    GiveUp = 5,               ///< drop the game connection and report the loss
};

enum class ReconnectActivity : std::int32_t
{
    Idle = 0,    ///< nothing lost, or the world was entered again
    Running = 1, ///< a reconnect is under way
    Stopped = 2, ///< gave up, or the player left; no reconnect until the next world entry
};

enum class ReconnectPhase : std::int32_t
{
    WaitingToConnect = 0,
    LoggingIn = 1,
    WaitingForCharacterList = 2,
    WaitingForWorld = 3,
};

/// Runs on the session's 32-bit millisecond clock; every interval is an unsigned 32-bit difference, so the
/// clock may wrap. After a loss in the world: first connection attempt 30 s later, another 30 s after each
/// failed attempt, all within `timeoutMs` of the loss; once connected the login is resent after 10 s (result
/// 3 waits 10 s more and logs in again; any other refusal gives up at once); an accepted login asks for the
/// list at once and the list selects the character at once; each of those phases gives up after 30 s.
/// With `timeoutMs` 0 reconnecting is off: nothing leaves the idle state and every answer is None or false.
struct ReconnectState
{
    static constexpr std::uint32_t kConnectIntervalMs = 30000;
    static constexpr std::uint32_t kLoginIntervalMs = 10000;
    static constexpr std::uint32_t kPhaseTimeoutMs = 30000;

    explicit ReconnectState(std::uint32_t timeLimitMs = 0) : timeoutMs(timeLimitMs) {}

    bool enabled() const { return timeoutMs != 0; }
    bool running() const { return enabled() && active == ReconnectActivity::Running; }

    /// The game connection was lost; true when a reconnect starts (it needs the world to have been entered).
    bool onDisconnected(std::uint32_t now, bool enteredWorld);
    /// A game connection was established.
    void onConnected(std::uint32_t now);
    /// A connection attempt failed; true when the machine takes it (a reconnect runs and will try again at
    /// its next interval), false when the failure is news for the scenes.
    bool onConnectFailed();
    ReconnectStep onLoginResult(std::uint8_t result, std::uint32_t now);
    ReconnectStep onCharacterList(std::uint32_t now);
    void onWorldEntered();
    /// The server announced that it closes the connection, with its reason byte.
    void onServerClose(std::uint8_t reason);
    /// The player logs out to the login screen.
    void onLogout();
    /// The game connection was let go on purpose (the session's disconnect): a running reconnect ends here, and none
    /// starts until the next world entry. A reconnect left running would connect again behind the scene that let the
    /// connection go.
    void onLetGo();
    /// Once per session update.
    ReconnectStep step(std::uint32_t now);
    /// How far the current phase has run towards its time-out, 0 to 1; 0 without a time-out.
    float progress(std::uint32_t now) const;

    std::uint32_t timeoutMs = 0;
    ReconnectActivity active = ReconnectActivity::Idle;
    ReconnectPhase phase = ReconnectPhase::WaitingToConnect;
    std::uint32_t lastStep = 0;
    std::uint32_t phaseStart = 0;
    std::uint32_t interval = 0;
    std::uint32_t phaseTimeout = 0;
    bool loginSent = false;
    bool connectTried = false;

private:
    void enterPhase(ReconnectPhase next, std::uint32_t now, std::uint32_t stepInterval, std::uint32_t timeout);
    void stopHere();
};

} // namespace zq
