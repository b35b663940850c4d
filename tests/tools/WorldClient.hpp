// A player's client for the world's tests: a session whose own message chain reads what the world sent that
// player, and small helpers over the session events it gives.
#pragma once

#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tools/testserver/GameWorld.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{

struct WorldClient
{
    explicit WorldClient(std::uint16_t id) { SessionTestAccess::setObjectIndex(session, id); }

    // Every frame waiting for the player, through the client's message chain.
    std::vector<SessionEvent> read(testserver::GameWorld& world, std::uint16_t id)
    {
        for (const testserver::Bytes& frame : world.takeOutbox(id))
        {
            SessionTestAccess::dispatch(session, frame);
        }
        return session.takeEvents();
    }

    ClientInfo info = testClientInfo(kTestClientVersion);
    ServerSession session{info, testKeys(0), testKeys(1), 0, "machine", noPing};
};

inline std::vector<SessionEventKind> kindsOf(const std::vector<SessionEvent>& events)
{
    std::vector<SessionEventKind> kinds;
    for (const SessionEvent& event : events)
    {
        kinds.push_back(event.kind);
    }
    return kinds;
}

inline const SessionEvent* findEvent(const std::vector<SessionEvent>& events, SessionEventKind kind)
{
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const SessionEvent& e) { return e.kind == kind; });
    return found != events.end() ? &*found : nullptr;
}

/// A character of the demo account's kind: a class byte and the appearance of a new one.
inline testserver::RoadCharacter worldCharacter(const std::string& name, std::uint8_t classByte = 0x20)
{
    testserver::RoadCharacter c;
    c.name = name;
    c.classByte = classByte;
    c.appearance = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
    return c;
}

} // namespace zq::test
