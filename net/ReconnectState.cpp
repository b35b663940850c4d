// Reconnect machine transitions.
#include "net/ReconnectState.hpp"

#include <algorithm>

namespace zq
{

// Both clocks restart together: lastStep paces the steps and phaseStart measures the time-out.
// loginSent and connectTried are left alone, so a caller that begins a new attempt has to clear
// them itself.
void ReconnectState::enterPhase(ReconnectPhase next, std::uint32_t now, std::uint32_t stepInterval,
                                std::uint32_t timeout)
{
    active = ReconnectActivity::Running;
    phase = next;
    lastStep = now;
    phaseStart = now;
    interval = stepInterval;
    phaseTimeout = timeout;
}

// Going back to WaitingToConnect matters because onLoginResult and onCharacterList test the phase
// and not the activity; a late answer then no longer matches.
void ReconnectState::stopHere()
{
    interval = 0;
    phaseTimeout = 0;
    active = ReconnectActivity::Stopped;
    phase = ReconnectPhase::WaitingToConnect;
}

bool ReconnectState::onDisconnected(std::uint32_t now, bool enteredWorld)
{
    // A loss during a running reconnect passes this test and starts over with the full time limit.
    // Once stopped, only onWorldEntered makes a reconnect possible again.
    if (!enabled() || !enteredWorld || active == ReconnectActivity::Stopped)
    {
        return false;
    }
    enterPhase(ReconnectPhase::WaitingToConnect, now, kConnectIntervalMs, timeoutMs);
    loginSent = false;
    connectTried = false;
    return true;
}

void ReconnectState::onConnected(std::uint32_t now)
{
    connectTried = false;
    if (running() && phase == ReconnectPhase::WaitingToConnect)
    {
        enterPhase(ReconnectPhase::LoggingIn, now, kLoginIntervalMs, kPhaseTimeoutMs);
    }
}

bool ReconnectState::onConnectFailed()
{
    if (!running())
    {
        return false;
    }
    // lastStep still holds the start of the failed attempt, so the wait before the next one counts
    // from there.
    connectTried = false;
    return true;
}

ReconnectStep ReconnectState::onLoginResult(std::uint8_t result, std::uint32_t now)
{
    // Without loginSent the answer cannot belong to the login that step asked for, so it moves
    // nothing.
    if (!enabled() || phase != ReconnectPhase::LoggingIn || !loginSent)
    {
        return ReconnectStep::None;
    }
    if (result == 1)
    {
        enterPhase(ReconnectPhase::WaitingForCharacterList, now, kConnectIntervalMs, kPhaseTimeoutMs);
        return ReconnectStep::RequestCharacterList;
    }
    if (result == 3)
    {
        // Entering the same phase again restarts both the 10 s wait and the 30 s limit, and
        // clearing loginSent lets step log in once more.
        enterPhase(ReconnectPhase::LoggingIn, now, kLoginIntervalMs, kPhaseTimeoutMs);
        loginSent = false;
        return ReconnectStep::None;
    }
    lastStep = now;
    phaseStart = now;
    stopHere();
    return ReconnectStep::GiveUp;
}

ReconnectStep ReconnectState::onCharacterList(std::uint32_t now)
{
    if (!enabled() || phase != ReconnectPhase::WaitingForCharacterList)
    {
        return ReconnectStep::None;
    }
    enterPhase(ReconnectPhase::WaitingForWorld, now, kConnectIntervalMs, kPhaseTimeoutMs);
    return ReconnectStep::SelectCharacter;
}

void ReconnectState::onWorldEntered()
{
    active = ReconnectActivity::Idle;
    phase = ReconnectPhase::WaitingToConnect;
    interval = 0;
    phaseTimeout = 0;
    loginSent = false;
    connectTried = false;
    phaseStart = lastStep;
}

void ReconnectState::onServerClose(std::uint8_t reason)
{
    // A notice with one of these reasons comes before the loss itself, so the later onDisconnected
    // finds the machine stopped and returns false. A reconnect already running is not disturbed.
    if (enabled() && active != ReconnectActivity::Running && (reason == 0 || reason == 2))
    {
        stopHere();
        phaseStart = lastStep;
    }
}

void ReconnectState::onLogout()
{
    if (enabled() && active != ReconnectActivity::Running)
    {
        active = ReconnectActivity::Stopped;
    }
}

void ReconnectState::onLetGo()
{
    if (!enabled())
    {
        return;
    }
    stopHere();
    loginSent = false;
    connectTried = false;
}

ReconnectStep ReconnectState::step(std::uint32_t now)
{
    if (!running())
    {
        return ReconnectStep::None;
    }
    // The time-out is tested before the pace, so it also ends an attempt that is still
    // outstanding. At exactly 30000 ms a 30 s phase still lives; at 30001 it gives up.
    if (now - phaseStart > phaseTimeout)
    {
        stopHere();
        connectTried = false;
        lastStep = now;
        phaseStart = now;
        return ReconnectStep::GiveUp;
    }
    if (now - lastStep < interval)
    {
        return ReconnectStep::None;
    }
    if (phase == ReconnectPhase::WaitingToConnect)
    {
        if (connectTried)
        {
            return ReconnectStep::None; // the attempt is still outstanding
        }
        // Set until onConnected or onConnectFailed reports the outcome, or until the session
        // clears it because it could not start an attempt.
        connectTried = true;
        lastStep = now;
        return ReconnectStep::Reconnect;
    }
    lastStep = now;
    // One login goes out per entry into the phase. Sent after 10 s, it leaves about 20 s of the
    // phase's 30 s for the answer.
    if (phase == ReconnectPhase::LoggingIn && !loginSent)
    {
        loginSent = true;
        return ReconnectStep::ResendLogin;
    }
    return ReconnectStep::None;
}

float ReconnectState::progress(std::uint32_t now) const
{
    // A stopped or idle machine has a time-out of 0, which would otherwise be the divisor below.
    if (phaseTimeout == 0)
    {
        return 0.0f;
    }
    // 15000 ms of 30000 give 0.5; the cap covers a call made after the limit but before step has
    // noticed it.
    return std::min(1.0f, static_cast<float>(now - phaseStart) / static_cast<float>(phaseTimeout));
}

} // namespace zq
