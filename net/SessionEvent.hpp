// What the session hands to the scenes: a kind, a code, a text and the kind's payload.
#pragma once

#include <string>
#include <utility>

namespace zq
{

/// Event kinds; the numbers are fixed (scenes and tests compare them).
enum class SessionEventKind : int
{
    ConnectServerFailed = 0,  ///< text: "cannot resolve ..." or "cannot connect to ..."
    ConnectServerClosed = 1,  ///< text: the connection's reason; only while no game connection exists
    ServerAddressTimeout = 3, ///< no address answer within 15 s
    GameServerFailed = 4,     ///< text: the connection's message
    ConnectionLost = 58,      ///< text: the connection's reason; the game connection was lost
};

/// One flat record; an event fills only the members of its kind. Moved, never copied, on its way to a scene.
struct SessionEvent
{
    SessionEvent() = default;
    SessionEvent(SessionEventKind eventKind, int eventCode, std::string eventText)
        : kind(eventKind), code(eventCode), text(std::move(eventText))
    {
    }

    SessionEventKind kind = SessionEventKind::ConnectServerFailed;
    int code = 0;
    std::string text;
};

} // namespace zq
