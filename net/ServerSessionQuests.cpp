// The session's quest and stat-point requests and its quest and hero-value stage.
#include "net/ServerSession.hpp"

namespace zq
{

// Sends quest and stat-point requests only while there is a game server; without one, each call
// returns without building a frame. Incoming quest frames update the session's hero stats and
// quest values.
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
    // The callback moves each event into the session's queue, and the result tells the dispatcher
    // whether to stop.
    return handleQuestMessages(frame, mHeroStats, mQuestValues,
                               [this](SessionEvent event) { pushEvent(std::move(event)); });
}

} // namespace zq
