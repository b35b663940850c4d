// Reaches into the session for tests: sets what server messages would set, hands frames to the dispatcher without
// a connection, and hands what a connection posted to the next update as one batch.
#pragma once

#include "net/Connection.hpp"
#include "net/ServerSession.hpp"

#include <span>
#include <utility>
#include <vector>

namespace zq
{

struct SessionTestAccess
{
    static void enterWorld(ServerSession& session) { session.markWorldEntered(); }
    static void setSpeeds(ServerSession& session, std::uint16_t attack, std::uint16_t magic)
    {
        session.mHeroStats.attackSpeed = attack;
        session.mHeroStats.magicSpeed = magic;
    }
    static void setSlowUntil(ServerSession& session, std::uint32_t until) { session.mSlowUntil = until; }
    static void setReconnect(ServerSession& session, const ReconnectState& state) { session.mReconnect = state; }
    static std::uint32_t slowUntil(const ServerSession& session) { return session.mSlowUntil; }
    static void setObjectIndex(ServerSession& session, std::uint16_t index) { session.mObjectIndex = index; }
    static void setHeroStats(ServerSession& session, const HeroStats& stats) { session.mHeroStats = stats; }
    static void setMonsterLabels(ServerSession& session, std::vector<MonsterLabel> labels)
    {
        session.mMonsterLabels = std::move(labels);
    }
    /// The connect-server connection, or null.
    static Connection* connectServer(ServerSession& session) { return session.mConnectServer.get(); }
    /// Leaves events taken from the connect-server connection to the next update, which handles them as one batch.
    static void batchConnectServerEvents(ServerSession& session, std::vector<ConnectionEvent> events)
    {
        session.mConnectInbound = {std::move(events), 0, session.mConnectServerGeneration};
    }
    /// As if the game connection had delivered the frame (already in plain C1/C2 form).
    static void dispatch(ServerSession& session, std::span<const std::uint8_t> frame)
    {
        session.handleGamePacket(frame);
    }
};

} // namespace zq
