// The world's chat requests: public lines (and the move command among them) and whispers.
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldRequests.hpp"

namespace zq::testserver
{

namespace
{

constexpr const char* kMoveCommand = "/move ";
constexpr std::size_t kNameWidth = 10;
constexpr std::size_t kTextAt = 13;

Handled chat(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::string text = request.textToEnd(kTextAt);
    if (text.rfind(kMoveCommand, 0) == 0)
    {
        const std::string name = text.substr(std::string(kMoveCommand).size());
        if (!player.hero->dead && !moveToMap(world, player, name))
        {
            world.send(player, noticeFrame(1, "No map is called " + name + "."));
        }
        return Handled::Done;
    }
    // The line goes out under the hero's own name, whatever the request's name field says.
    world.toViewers(player.id, chatFrame(player.hero->name, text), &player);
    return Handled::Done;
}

Handled whisper(GameWorld& world, WorldPlayer& player, const Request& request)
{
    WorldPlayer* to = world.playerNamed(request.text(3, kNameWidth));
    if (to == nullptr)
    {
        world.send(player, whisperFailedFrame());
        return Handled::Done;
    }
    world.send(*to, whisperFrame(player.hero->name, request.textToEnd(kTextAt)));
    return Handled::Done;
}

} // namespace

void addChatRequests(RequestTable& table)
{
    table.push_back({0x00, std::nullopt, 14, 73, chat});
    table.push_back({0x02, std::nullopt, 14, 73, whisper});
}

} // namespace zq::testserver
