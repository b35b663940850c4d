// The session's quest and stat-point requests and its quest and hero-value stage.
#include "net/ServerSession.hpp"

namespace zq
{

void ServerSession::requestQuestState()
{
    if (hasGameServer())
    {
        sendRequest(questStateRequest());
    }
}

void ServerSession::answerQuest(std::uint8_t quest, std::uint8_t answer)
{
    if (hasGameServer())
    {
        sendRequest(questAnswerRequest(quest, answer));
    }
}

void ServerSession::addStatPoint(std::uint8_t stat)
{
    if (hasGameServer())
    {
        sendRequest(addStatPointRequest(stat));
    }
}

bool ServerSession::handleQuestFamily(std::span<const std::uint8_t> frame)
{
    // The quest stage appends its events itself: counted here like every pushed event, so that whoever looks at
    // the newest pending events by the count finds them.
    const std::size_t before = mEvents.size();
    const bool consumed = handleQuestMessages(frame, mHeroStats, mQuestValues, mEvents);
    mPushedEvents += mEvents.size() - before;
    return consumed;
}

} // namespace zq
