// The world's chat requests: public lines (and the move command among them), the party's and the guild's lines,
// and whispers.
#include "tools/testserver/MessageFields.hpp"
#include "tools/testserver/WorldActions.hpp"
#include "tools/testserver/WorldNpcs.hpp"
#include "tools/testserver/WorldRequests.hpp"
#include "tools/testserver/WorldRules.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zq::testserver
{

namespace
{

constexpr std::string_view kMoveCommand = "/move";
constexpr std::size_t kTextAt = 13;

// The map a move command names, without the blanks around it (empty for the command alone); none when the line
// is not the move command.
std::optional<std::string> moveCommandMap(const std::string& text)
{
    if (!text.starts_with(kMoveCommand) || (text.size() > kMoveCommand.size() && text[kMoveCommand.size()] != ' '))
    {
        return std::nullopt;
    }
    const std::size_t first = text.find_first_not_of(' ', kMoveCommand.size());
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The command alone names the maps it takes.
std::string moveCommandUsage(GameWorld& world)
{
    std::string maps;
    for (const rules::MapName& m : rules::mapNames())
    {
        if (world.map(m.map) != nullptr)
        {
            maps += (maps.empty() ? "" : ", ") + std::string(m.name);
        }
    }
    return "Type /move and a map: " + maps + ".";
}

Handled chat(GameWorld& world, WorldPlayer& player, const Request& request)
{
    const std::string text = request.textToEnd(kTextAt);
    if (const std::optional<std::string> name = moveCommandMap(text))
    {
        if (name->empty())
        {
            world.send(player, noticeFrame(1, moveCommandUsage(world)));
        }
        else if (!player.hero->dead && !moveToMap(world, player, *name))
        {
            world.send(player, noticeFrame(1, "No map is called " + *name + "."));
        }
        return Handled::Done;
    }
    // The line goes out under the hero's own name, whatever the request's name field says.
    const Bytes line = chatFrame(player.hero->name, text);
    // A party's line ("~") and a guild's ("@") reach its members wherever they are, and no one else.
    if (text.starts_with('~'))
    {
        const Party* party = partyOf(world, player.id);
        if (party == nullptr)
        {
            world.send(player, noticeFrame(1, "You are in no party."));
            return Handled::Done;
        }
        for (const std::uint16_t id : party->members)
        {
            if (WorldPlayer* member = world.player(id))
            {
                world.send(*member, line);
            }
        }
        return Handled::Done;
    }
    if (text.starts_with('@'))
    {
        const Guild* guild = guildOf(world, player.hero->name);
        if (guild == nullptr)
        {
            world.send(player, noticeFrame(1, "You are in no guild."));
            return Handled::Done;
        }
        for (const std::string& name : guild->members)
        {
            if (WorldPlayer* member = world.playerNamed(name))
            {
                world.send(*member, line);
            }
        }
        return Handled::Done;
    }
    world.toViewers(player.id, line, &player);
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
