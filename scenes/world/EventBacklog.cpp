// The session's events a scene has taken and not handled yet: the refill from the session.
#include "scenes/world/EventBacklog.hpp"

#include "net/ServerSession.hpp"

namespace zq
{

void EventBacklog::refill(ServerSession& session)
{
    mNext = 0;
    session.takeEvents(mEvents);
}

} // namespace zq
