// The session's events a scene has taken and not handled yet, oldest first.
#pragma once

#include "net/SessionEvent.hpp"

#include <cstddef>
#include <vector>

namespace zq
{

class ServerSession;

/// A list read from the front and refilled, once read to its end, by swapping lists with the session: both lists
/// keep their room from frame to frame, so a steady stream of events needs no allocation.
class EventBacklog
{
public:
    bool empty() const { return mNext >= mEvents.size(); }
    /// The events not handled yet.
    std::size_t size() const { return mEvents.size() - mNext; }

    /// Takes the session's new events; only once every earlier one is handled.
    void refill(ServerSession& session);

    /// The oldest event not handled yet, moved out; only while not empty.
    SessionEvent take() { return std::move(mEvents[mNext++]); }

private:
    std::vector<SessionEvent> mEvents;
    std::size_t mNext = 0;
};

} // namespace zq
