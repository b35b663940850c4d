// The party and guild windows as the world scene drives them.
#include "windows/SocialWindows.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/GuildRegistry.hpp"
#include "data/TextIds.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialMessages.hpp"
#include "net/SocialRequests.hpp"
#include "windows/SocialBoxKinds.hpp"
#include "windows/WindowSounds.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

namespace
{

// Turns the server's party and guild messages into window contents, boxes and text ids, and the
// player's choices into requests to the server. onSocialEvent pushes an invitation box with the
// asker's id in it, and onAnswer later sends the reply to that same id. A removal runs from
// onGuildMouse, which remembers the name and shows the box, to onAnswer, which sends the name with
// the typed code. What the scene has to do itself is left for it in messages, droppedGuildLinks
// and the two flags. Closing a window by its own button plays the click and the window sound
// together.
void playWindowSounds(Audio& audio)
{
    audio.play(kClickSound, 1.0f);
    audio.play(kWindowSound, 1.0f);
}

// Copies the entries in the order they arrived, so the window's list does not depend on the
// message.
std::vector<PartyMember> partyList(const SocialEvent& event)
{
    std::vector<PartyMember> list;
    for (const PartyMemberEntry& entry : event.partyMembers)
    {
        PartyMember member;
        member.name = entry.name;
        member.number = entry.byte10;
        member.map = entry.byte11;
        member.x = entry.byte12;
        member.y = entry.byte13;
        member.life = static_cast<std::uint32_t>(entry.value1);
        member.maxLife = static_cast<std::uint32_t>(entry.value2);
        list.push_back(std::move(member));
    }
    return list;
}

std::vector<GuildMember> guildList(const SocialEvent& event)
{
    std::vector<GuildMember> list;
    for (const GuildMemberEntry& entry : event.guildMembers)
    {
        list.push_back(GuildMember{entry.name, entry.byte10, entry.server});
    }
    return list;
}

// The ranges are spelled out because isalnum depends on the locale and is undefined for negative
// char values. Accented Windows-1252 letters therefore count as bad characters.
bool isNameByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

int checkGuildName(std::string_view name, const NameRules& rules)
{
    // Characters first: a blank is told as a bad character, not as the forbidden word it also is.
    if (!rules.anyCharactersInNames && !std::all_of(name.begin(), name.end(), isNameByte))
    {
        return kNameBadCharacter;
    }
    // This runs even when the rules allow any characters. An empty name has no bad byte either, so
    // this is the one test here that can refuse it.
    if (containsForbiddenWord(name, rules))
    {
        return kNameForbidden;
    }
    return kNameAccepted;
}

void SocialWindows::onSocialEvent(const SocialEvent& event, SocialContext& context)
{
    PartyWindow& party = context.party;
    GuildWindow& guild = context.guild;
    const GameData& data = context.data;
    // Calling an empty std::function throws, so without a lookup the box simply shows an empty
    // name.
    const auto inviterName = [&](std::uint16_t id)
    { return context.characterName ? context.characterName(id) : std::string(); };
    switch (event.kind)
    {
    case SocialEventKind::PartyRequest:
        // The colour is written out only to reach the subject after it. That id comes back with
        // the answer and tells onAnswer whom to reply to.
        context.boxes.push(
            SocialBox{PartyBox, {data.formatText(418, inviterName(event.id)), data.text(425)}, 0xffffffff, event.id});
        break;
    case SocialEventKind::Party41:
        // Values 0 to 4 give texts 497 to 501 and 5 gives 535. Higher values show no text.
        if (event.value <= 4)
        {
            messages.push_back(497 + event.value);
        }
        else if (event.value == 5)
        {
            messages.push_back(535);
        }
        context.boxes.closeCurrent();
        break;
    case SocialEventKind::PartyList:
    {
        const std::vector<PartyMember> list = partyList(event);
        party.setMembers(list);
        break;
    }
    case SocialEventKind::Party43:
        // With a count of 0, inviteToParty no longer asks whether the hero leads the party.
        party.memberCount = 0;
        messages.push_back(502);
        break;
    case SocialEventKind::Party44:
        party.setLifeLevels(event.bytes);
        break;
    case SocialEventKind::GuildRequest:
        context.boxes.push(
            SocialBox{GuildBox, {data.formatText(418, inviterName(event.id)), data.text(429)}, 0xffffffff, event.id});
        break;
    case SocialEventKind::Guild51:
        // Values 0 to 7 give texts 503 to 510.
        if (event.value <= 7)
        {
            messages.push_back(503 + event.value);
        }
        context.boxes.closeCurrent();
        break;
    case SocialEventKind::GuildMembers:
        guild.setMembers(guildList(event), static_cast<std::uint32_t>(event.amount), context.heroName);
        break;
    case SocialEventKind::Guild53:
        if (event.value <= 4)
        {
            messages.push_back(511 + event.value);
        }
        // The index is -1 for a hero without a guild, so the range is checked before the slot is
        // cleared. The flag below is set either way, since the scene's own link has to go in both
        // cases.
        if (event.value == 4 && context.heroGuildIndex >= 0 && context.heroGuildIndex < GuildRegistry::kSlotCount)
        {
            context.registry.clearSlot(context.heroGuildIndex);
        }
        if (event.value == 4)
        {
            heroGuildDropped = true;
        }
        if (event.value == 1 || event.value == 4)
        {
            // The count -1 stands for a list that is not known, as in toggleGuild, and differs
            // from 0, a list without members.
            guild.memberCount = -1;
            guild.open = false;
        }
        break;
    case SocialEventKind::Guild54:
        // The question needs the screen to itself. The party and guild windows can be closed here,
        // but the scene's own windows only through the flag.
        guild.open = false;
        party.open = false;
        closeCharacterWindows = true;
        guild.openDialog(0);
        break;
    case SocialEventKind::Guild55:
        guild.openDialog(1);
        break;
    case SocialEventKind::Guild56:
    {
        // Indexed by the value: 0 gives 516, 2 gives 517 and 6 gives 942. The -1 only fills the
        // place of value 1, which the branch below takes first, so it is never pushed. Values of 7
        // and more are ignored.
        constexpr std::int32_t kRefusals[] = {516, -1, 517, 518, 940, 941, 942};
        if (event.value == 1)
        {
            guild.closeDialog();
            context.audio.play(kWindowSound, 1.0f);
        }
        else if (event.value < std::size(kRefusals))
        {
            messages.push_back(kRefusals[event.value]);
        }
        break;
    }
    case SocialEventKind::Guild5D:
        guild.open = false;
        guild.memberCount = -1;
        droppedGuildLinks.push_back(event.id);
        break;
    default:
        break;
    }
}

void SocialWindows::toggleParty(SocialContext& context)
{
    // The party and guild windows are never left open together by the toggles, so the other one
    // closes first, even when this press only closes its own window.
    context.guild.open = false;
    if (context.party.open)
    {
        context.party.open = false;
        return;
    }
    // Emptying the count first keeps old members from showing while the requested list is on its
    // way. Closing sends nothing.
    context.party.memberCount = 0;
    context.session.send(buildPartyListRequest());
    context.party.open = true;
}

void SocialWindows::toggleGuild(SocialContext& context)
{
    context.party.open = false;
    if (context.guild.open)
    {
        context.guild.open = false;
        return;
    }
    // -1 and not 0, because 0 would already say that the hero has no guild members to show.
    context.guild.memberCount = -1;
    context.session.send(buildGuildListRequest());
    context.guild.open = true;
}

void SocialWindows::onGuildMouse(const GuildWindow::MouseResult& result, const NameRules& rules, SocialContext& context)
{
    GuildWindow& guild = context.guild;
    const GameData& data = context.data;
    if (result.removeRequested)
    {
        // The row may no longer have a member behind it; then no box appears.
        if (const GuildMember* member = guild.member(result.member))
        {
            // The name is copied because the list can be replaced while the box is open. onAnswer
            // sends this name and not a row number, so the member asked about is the one removed.
            removalName = member->name;
            // The hero's own row is the way out of the guild: its box names that, not a removal.
            const bool leaving = member->name == context.heroName;
            // show and not push, since the player has just asked for it. An invitation on screen
            // goes back to waiting instead of being lost.
            context.boxes.show(SocialBox{RemovalBox, {data.text(leaving ? 188 : 427), data.text(428)}, 0xff0000ff});
        }
    }
    if (result.closeRequested)
    {
        guild.open = false;
        playWindowSounds(context.audio);
    }
    if (result.okPressed && guild.dialogOpen)
    {
        // Kind 0 is the master's question, where OK sends a yes. Any other kind is the form for
        // the guild's name and mark.
        if (guild.dialogKind == 0)
        {
            context.session.send(buildGuildMasterAnswer(1));
        }
        else
        {
            // Converted before the check, so the bytes tested are the very bytes sent.
            const std::string name = utf8ToCodePage(guild.nameField.text);
            const int check = checkGuildName(name, rules);
            if (check == kNameForbidden)
            {
                context.boxes.push(
                    SocialBox{InfoBox, {data.text(kTextNameForbidden), data.text(kTextNameChooseAnother)}});
            }
            else if (check != kNameAccepted)
            {
                context.boxes.push(SocialBox{InfoBox, {data.text(kTextNameLettersAndDigits)}});
            }
            else if (std::all_of(guild.mark.begin(), guild.mark.end(), [](std::uint8_t c) { return c == 0; }))
            {
                // One cell other than 0 is enough for a mark to count as drawn.
                context.boxes.push(SocialBox{InfoBox, {data.text(426)}});
            }
            else
            {
                const PackedGuildMark packed = packGuildMark(guild.mark);
                // The dialog stays open after sending. It closes when Guild56 arrives with value
                // 1, and a refusal leaves the name and mark in place for another try.
                context.session.send(buildGuildCreate(name, packed));
            }
        }
    }
    if (result.cancelPressed && guild.dialogOpen)
    {
        // Both kinds tell the server about the cancel. The kind is read before closeDialog, and
        // the dialog closes without waiting for a reply.
        context.session.send(guild.dialogKind == 0 ? buildGuildMasterAnswer(0) : buildGuildCreateCancel());
        context.audio.play(kClickSound, 1.0f);
        guild.closeDialog();
        context.audio.play(kWindowSound, 1.0f);
    }
}

void SocialWindows::onPartyMouse(const PartyWindow::KickRequest& kick, bool closeRequest, SocialContext& context)
{
    if (kick.requested)
    {
        // The member list is not changed here; it follows the server's next party message.
        context.session.send(buildPartyKick(static_cast<std::uint8_t>(kick.member)));
    }
    if (closeRequest)
    {
        context.party.open = false;
        playWindowSounds(context.audio);
    }
}

bool SocialWindows::onAnswer(const SocialBoxes::Answer& answer, SocialContext& context)
{
    const std::uint8_t yes = answer.yes ? 1 : 0;
    switch (answer.kind)
    {
    // The answer goes to whoever asked in that box, not to the last character asked or asking.
    case PartyBox:
        // A no is sent as well as a yes, so refusals from takeDeclined can pass through here too.
        context.session.send(buildPartyAnswer(yes, answer.subject));
        return true;
    case GuildBox:
        context.session.send(buildGuildJoinAnswer(yes, answer.subject));
        return true;
    case RemovalBox:
        // A refused removal sends nothing, but the answer still belonged here, so the result is
        // true.
        if (answer.yes)
        {
            context.session.send(buildGuildRemoveMember(removalName, utf8ToCodePage(answer.text)));
        }
        return true;
    default:
        // Other kinds, such as trade and money, are left to the caller.
        return false;
    }
}

void SocialWindows::inviteToParty(std::uint16_t target, SocialContext& context)
{
    const PartyWindow& party = context.party;
    // A count of 0 means no known party, and then anyone may invite. With members listed, only the
    // leader may.
    if (party.memberCount > 0 && !party.isLeader(context.heroName))
    {
        messages.push_back(257);
        return;
    }
    context.session.send(buildPartyRequest(target));
}

void SocialWindows::inviteToGuild(std::uint16_t target, SocialContext& context)
{
    // Both -1 (list not known) and 0 let the request through, so the check can only refuse once a
    // list with members has arrived.
    if (context.guild.memberCount > 0)
    {
        messages.push_back(255);
        return;
    }
    context.session.send(buildGuildJoinRequest(target));
}

std::vector<std::int32_t> SocialWindows::takeMessages()
{
    // Handing over the whole list and leaving it empty keeps a text from being shown twice.
    return std::exchange(messages, {});
}

} // namespace zq
