// Party, guild and trade in the world scene: the chat commands that ask the character in front of the hero, the
// request boxes and their answers, the social events of the server, the guild, party and trade windows' input
// with the G and P keys, and the items that go back to their boxes after a move.
#include "scenes/world/WorldSceneSocial.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/SocialRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zq
{

namespace
{

// Text ids: the first three are refusals read with GameData::text, the three "asked" ones go
// through formatText, which sets the partner's name into them.
constexpr int kTradeLevelText = 478;
constexpr int kInGuildText = 255;
constexpr int kNotPartyLeaderText = 257;
constexpr int kTradeAskedText = 475;
constexpr int kPartyAskedText = 476;
constexpr int kGuildAskedText = 477;

// Passed to makeRoomFor when the party or the guild window opens, to say which window wants the
// space.
constexpr int kPartyRoom = 1;
constexpr int kGuildRoom = 4;
/// The slot the hero stands in while he fills in the guild creation form.
constexpr int kCreationSlot = 999;
// Lowest hero level that may ask for a trade: at level 5 the command is refused, at 6 it goes on.
constexpr int kTradeLevel = 6;

// Tests a range, so it holds only while the trade kinds stand next to each other in
// SocialEventKind. A kind of another family numbered between TradeRequest and Trade3D would be
// routed to the trade flow.
bool isTradeKind(int kind)
{
    return kind >= static_cast<int>(SocialEventKind::TradeRequest) &&
           kind <= static_cast<int>(SocialEventKind::Trade3D);
}

/// The session reports the hero's money total this way, though no message of the social family carries it now.
constexpr int kMoneyTotalKind = 24;

} // namespace

// Bundles what the party and guild flow works on. The hero's guild slot is looked up at the moment
// of the call, so callers build a new context for each use instead of keeping one. The name lookup
// captures this scene and must not outlive it.
SocialContext WorldScene::socialContext()
{
    const std::uint16_t own = services.session.objectIndex();
    return SocialContext{partyWindow,
                         guildWindow,
                         socialFlows->boxes,
                         guildRegistry,
                         services.session,
                         services.audio,
                         services.gameData,
                         character.name,
                         guildRegistry.slotOfCharacter(own),
                         [this](std::uint16_t id) { return displayNameOf(id); }};
}

bool WorldScene::tradeWindowOpen() const
{
    return tradeWindow->window.isOpen;
}

void WorldScene::tickTradeWindow()
{
    tradeWindow->window.tick();
}

bool WorldScene::socialBoxShown() const
{
    return socialFlows->boxes.isShown();
}

TradeContext WorldScene::tradeContext()
{
    return TradeContext{tradeWindow->window, socialFlows->boxes, inventory,
                        services.session,    services.audio,     services.gameData};
}

// The hero is not searched for among the other characters; his name has its own field. An id that
// characters does not know gives an empty string, so a message built with it shows no name.
std::string WorldScene::displayNameOf(std::uint16_t id) const
{
    if (id == services.session.objectIndex())
    {
        return heroDisplayName;
    }
    const WorldCharacter* other = characters.find(id);
    return other != nullptr ? other->displayName : std::string();
}

void WorldScene::playWindowSounds()
{
    services.audio.play(kClickSound, 1.0f);
    services.audio.play(kWindowSound, 1.0f);
}

// Carries out what the trade flow and the window flow left behind in their last calls: messages,
// windows to close and guild links to drop. The flows only record these, so a method that calls
// one of them has to call this afterwards, or the results wait until someone else does. The
// trade's messages come before the windows' in the chat.
void WorldScene::applySocialResults()
{
    const GameData& data = services.gameData;
    for (const std::int32_t text : socialFlows->trade.takeMessages())
    {
        chatWindow.addMessage({}, data.text(text), ChatKind::System);
    }
    for (const std::int32_t text : socialFlows->windows.takeMessages())
    {
        chatWindow.addMessage({}, data.text(text), ChatKind::System);
    }
    if (socialFlows->trade.takeCloseSocialWindows())
    {
        closeSocialWindows();
    }
    // The exchange clears the request while reading it, so the windows close once and the player
    // can open them again afterwards.
    if (std::exchange(socialFlows->windows.closeCharacterWindows, false))
    {
        characterWindow.open = false;
        inventory.close();
    }
    // The list is emptied before the loop runs; the exchanged copy lives as long as the loop does.
    for (const std::uint16_t id : std::exchange(socialFlows->windows.droppedGuildLinks, {}))
    {
        guildRegistry.forgetCharacter(id);
    }
    if (std::exchange(socialFlows->windows.heroGuildDropped, false))
    {
        guildRegistry.forgetCharacter(services.session.objectIndex());
    }
}

// Returns false only when the text is none of the social words, so the caller can treat it as
// something else. A refused command returns true as well: it was understood, and the player has
// been told why it failed.
bool WorldScene::socialCommand(const std::string& text)
{
    const GameData& data = services.gameData;
    const SocialCommand kind = socialCommandKind(text, {data.text(kTradeWordText), data.text(kTradeWord2Text),
                                                        data.text(kGuildWordText), data.text(kPartyWordText)});
    if (kind == NoSocialCommand)
    {
        return false;
    }
    const auto notice = [&](int id) { chatWindow.addMessage({}, data.text(id), ChatKind::Notice); };
    if (kind == TradeCommand && heroLevel() < kTradeLevel)
    {
        notice(kTradeLevelText);
        return true;
    }
    // Only a count above zero means a guild here; the -1 that closeLastEntryWindows sets does not
    // block the command.
    if (kind == GuildCommand && guildWindow.memberCount > 0)
    {
        notice(kInGuildText);
        return true;
    }
    // A hero without a party may invite, which starts one; inside a party only its leader may.
    if (kind == PartyCommand && partyWindow.memberCount > 0 && !partyWindow.isLeader(character.name))
    {
        notice(kNotPartyLeaderText);
        return true;
    }

    // A selected target that characters does not hold skips the search and leaves the partner
    // empty. The player then gets the notice below, rather than a request going to some other
    // character nearby. With no target at all the search runs over everyone in view.
    const std::optional<std::uint16_t> target = selectedTarget();
    std::optional<std::uint16_t> partner;
    if (!target || characters.find(*target) != nullptr)
    {
        std::vector<SocialCandidate> candidates;
        for (const std::unique_ptr<WorldCharacter>& other : characters.characters)
        {
            if (other->visible && other->body)
            {
                // Monsters and other kinds are listed too, but with the flag false; only players,
                // in their own or a changed shape, carry true. Position and heading are reduced to
                // cells and a direction, the same form in which the hero's are passed.
                candidates.push_back({other->id, other->kind == CharacterPlayer || other->kind == CharacterTransformed,
                                      other->movement.cellX(), other->movement.cellY(),
                                      angleToDirection(other->movement.heading)});
            }
        }
        partner = findSocialPartner(candidates, heroMovement.cellX(), heroMovement.cellY(),
                                    angleToDirection(heroMovement.heading), target);
    }
    if (!partner)
    {
        // Nothing is sent: the player learns why rather than wait for an answer that never comes.
        chatWindow.addMessage({}, std::string(kNobodyToAsk), ChatKind::Notice);
        return true;
    }

    SocialContext context = socialContext();
    int told = 0;
    // The trade request goes straight to the session, while party and guild invitations go through
    // the window flow, which may leave results behind. Each case also picks the text that confirms
    // the request.
    switch (kind)
    {
    case TradeCommand:
        services.session.send(buildTradeRequest(*partner));
        told = kTradeAskedText;
        break;
    case PartyCommand:
        socialFlows->windows.inviteToParty(*partner, context);
        told = kPartyAskedText;
        break;
    case GuildCommand:
        socialFlows->windows.inviteToGuild(*partner, context);
        told = kGuildAskedText;
        break;
    default:
        break;
    }
    // Drained before the confirmation is added, so anything the flow has to say stands above it in
    // the chat.
    applySocialResults();
    chatWindow.addMessage({}, data.formatText(told, displayNameOf(*partner)), ChatKind::Notice);
    return true;
}

// Offers the answer to the trade flow first, then to the window flow, and stops at the first that
// takes it. A guild war question reaches answerWarRequest only if both have turned it down.
void WorldScene::sendSocialAnswer(const SocialBoxes::Answer& answer)
{
    TradeContext trade = tradeContext();
    SocialContext social = socialContext();
    if (!socialFlows->trade.onAnswer(answer, trade) && !socialFlows->windows.onAnswer(answer, social) &&
        answer.kind == kWarRequestBox)
    {
        answerWarRequest(answer.yes);
    }
    applySocialResults();
}

// Returns true for as long as a box was up at the start of the mouse handling, even if no button
// was hit, so the caller knows that the box has the input. Declined invitations are sent first,
// whether or not a box shows now.
bool WorldScene::answerSocialBox(UiMouse& mouse, const Input& input)
{
    // Invitations that had to give way unanswered are refused, so that their senders are not left waiting.
    for (const SocialBoxes::Answer& declined : socialFlows->boxes.takeDeclined())
    {
        sendSocialAnswer(declined);
    }
    if (!socialFlows->boxes.isShown())
    {
        return false;
    }
    if (const std::optional<SocialBoxes::Answer> answer = socialFlows->boxes.handleMouse(mouse, input, services.audio))
    {
        sendSocialAnswer(*answer);
    }
    return true;
}

// Routes a social message by family: trade kinds go to the trade flow, guild marks and memberships
// straight into the registry, the money total to the inventory, and the rest to the window flow.
// The early returns matter, since an event handled above must not reach the window flow too.
void WorldScene::handleSocialEvent(const SessionEvent& event)
{
    const SocialEvent& social = event.social;
    const int kind = static_cast<int>(social.kind);
    const std::uint16_t own = services.session.objectIndex();
    if (isTradeKind(kind))
    {
        // The partner's box is 8 x 4: a slot outside it names no cell, and must change nothing.
        if (social.kind == SocialEventKind::Trade38 && social.value >= ItemGrid32::kSlotCount)
        {
            return;
        }
        // Only the first trade end waits for a pending move; a second one meanwhile is dropped.
        if (social.kind == SocialEventKind::Trade3D && inventory.waiting && socialFlows->trade.deferredEnd)
        {
            return;
        }
        TradeContext context = tradeContext();
        socialFlows->trade.onSocialEvent(social, context);
        applySocialResults();
        return;
    }
    switch (social.kind)
    {
    case SocialEventKind::GuildMarks:
        for (const GuildEntry& guild : social.guilds)
        {
            guildRegistry.putGuild(guild.id, guild.name, guild.mark);
        }
        return;
    case SocialEventKind::GuildPairs:
        for (const auto& [id, guild] : social.idPairs)
        {
            // A guild the registry does not know gives -1. The character then keeps the slot he
            // already had, so a pair that names an unknown guild does not wipe his link; if he had
            // none, the slot stays -1, which the display code reads as no guild.
            int slot = guildRegistry.slotOfGuild(guild);
            if (slot == -1)
            {
                slot = guildRegistry.slotOfCharacter(id);
            }
            guildRegistry.setCharacterGuild(id, slot, own);
        }
        return;
    case SocialEventKind::GuildInfo:
        if (!social.guilds.empty())
        {
            const GuildEntry& guild = social.guilds.front();
            // This message is stored without a guild number, hence the -1; the slot that putGuild
            // returns links the character to the entry.
            const int slot = guildRegistry.putGuild(-1, guild.name, guild.mark);
            guildRegistry.setCharacterGuild(social.id, slot, own);
        }
        return;
    default:
        break;
    }
    if (kind == kMoneyTotalKind)
    {
        inventory.money = static_cast<std::uint32_t>(social.amount);
        return;
    }
    const bool creationAnswer = social.kind == SocialEventKind::Guild56 && social.value == 1;
    SocialContext context = socialContext();
    socialFlows->windows.onSocialEvent(social, context);
    // Puts the hero in the creation slot while the form is open. Cancelling the form takes him out
    // again in applyGuildResult. The context above was built earlier and still holds his previous
    // slot.
    if (social.kind == SocialEventKind::Guild55)
    {
        guildRegistry.setCharacterGuild(own, kCreationSlot, own);
    }
    if (creationAnswer)
    {
        orderCounter = 0;
        orderDelay = 6;
    }
    applySocialResults();
}

// Does not call applySocialResults, so anything the flow records here waits for the next call of
// it.
void WorldScene::tradeItemMoved(const ItemMoveAnswer& answer)
{
    TradeContext trade = tradeContext();
    socialFlows->trade.onItemMoved(answer.destination, answer.slot, answer.item, trade);
}

// The order matters: the moved item is placed first, then a taken item goes back to its box, and
// only then may a trade end that was held back run. Ending the trade earlier would close the
// window while items are still being settled.
void WorldScene::afterItemMoveAnswer(const ItemMoveAnswer& answer)
{
    if (answer.destination == static_cast<std::uint8_t>(ItemBoxKind::TradeBox) && tradeWindow->window.isOpen)
    {
        tradeWindow->window.ownBox.put(answer.slot, answer.item);
    }
    returnTakenItem();
    runDeferredTradeEnd();
}

// Replays a trade end that arrived during an item move, once the inventory no longer waits. It
// goes directly to the trade flow as a new Trade3D event carrying the stored value.
void WorldScene::runDeferredTradeEnd()
{
    if (!socialFlows->trade.deferredEnd || inventory.waiting)
    {
        return;
    }
    SocialEvent end;
    end.kind = SocialEventKind::Trade3D;
    // Emptied before the event is passed on, so the same end cannot run a second time on the next
    // move answer.
    end.value = *std::exchange(socialFlows->trade.deferredEnd, std::nullopt);
    TradeContext context = tradeContext();
    socialFlows->trade.onSocialEvent(end, context);
    applySocialResults();
}

// The item's source decides where it goes: the mix box, the hero's side of the trade, or the NPC
// window for every other kind.
void WorldScene::returnTakenItem()
{
    if (std::optional<HeldItem> item = inventory.takeItemToReturn())
    {
        switch (item->sourceKind)
        {
        case ItemBoxKind::ChaosMixBox:
            returnToMixBox(*item);
            break;
        case ItemBoxKind::TradeBox:
            if (tradeWindow->window.isOpen)
            {
                tradeWindow->window.ownBox.put(item->sourceSlot, item->bytes);
            }
            break;
        default:
            npcWindow.takeBack(*item);
            break;
        }
    }
    // An item taken back out of the offer: the partner gets time to see it before anyone accepts.
    if (inventory.takeReturnSource() == ItemBoxKind::TradeBox)
    {
        tradeWindow->window.lockAccept();
    }
}

// Gives the mouse to the guild, party and trade windows in turn and returns whether one of them
// used it. Each call stands left of the ||, so it runs even when an earlier window has used the
// mouse; written the other way round, the later windows would be skipped.
bool WorldScene::socialWindowsInput(UiMouse& mouse, const Input& input)
{
    SocialContext context = socialContext();

    // 1. The guild window and its dialog.
    GuildWindow::MouseResult guildResult;
    // The input is const, so the window works on a copy of the wheel. If the copy comes back
    // changed, say from 1 to 0, the window has scrolled and the wheel counts as taken.
    float wheelLeft = input.wheel;
    bool used = guildWindow.handleMouse(mouse, input.buttonHeld[kRightButton], wheelLeft, character.name, guildResult,
                                        services.audio);
    wheelTaken = wheelTaken || wheelLeft != input.wheel;
    guildWindow.handleKeys(input);
    applyGuildResult(guildResult, context);

    // 2. The party window.
    PartyWindow::KickRequest kick;
    bool closeParty = false;
    used = partyWindow.handleMouse(mouse, character.name, kick, closeParty, services.audio) || used;
    used = partyWindow.overCompactList(mouse, viewWidth()) || used;
    socialFlows->windows.onPartyMouse(kick, closeParty, context);

    // 3. The trade window.
    TradeWindow::Requests requests;
    used = tradeWindow->window.handleMouse(mouse, inventory, services.session, services.audio, requests) || used;
    TradeContext trade = tradeContext();
    socialFlows->trade.onRequests(requests, trade);

    // Must come before the lights: a trade result can close the party and guild windows, and the
    // buttons should show the state after that.
    applySocialResults();
    hudBar.setButtonLit(kPartyButton, partyWindow.open);
    hudBar.setButtonLit(kGuildButton, guildWindow.open);
    return used;
}

void WorldScene::applyGuildResult(const GuildWindow::MouseResult& result, SocialContext& context)
{
    const GameData& data = services.gameData;
    // Open state and kind are read before onGuildMouse, because that call may close the dialog and
    // the test for a cancel below needs to know what was open.
    const bool dialogWasOpen = guildWindow.dialogOpen;
    const std::int32_t dialogKind = guildWindow.dialogKind;
    const NameRules rules{data.filterNames, data.filterWords, data.text(kTextNameWord1), data.text(kTextNameWord2),
                          data.clientInfo.anyCharactersInNames};
    socialFlows->windows.onGuildMouse(result, rules, context);
    if (result.cancelPressed && dialogWasOpen)
    {
        // Kind 1 is the creation form: leaving it frees the creation slot the hero was put in.
        if (dialogKind == 1)
        {
            guildRegistry.forgetCharacter(services.session.objectIndex());
        }
        orderCounter = 0;
        orderDelay = 6;
    }
}

// Acts as if the cancel button had been pressed, so the dialog is left by the same path as with
// the mouse.
void WorldScene::cancelGuildDialog()
{
    GuildWindow::MouseResult cancel;
    cancel.cancelPressed = true;
    SocialContext context = socialContext();
    applyGuildResult(cancel, context);
    applySocialResults();
}

// The open state is read before the flow flips it. On closing, only the key plays sounds here. On
// opening, makeRoomFor runs for key and button alike, but only the key path shuts the window again
// when there is no room. Both lights are set at the end from the windows' real state.
void WorldScene::toggleGuildWindow(bool byKey)
{
    const bool wasOpen = guildWindow.open;
    SocialContext context = socialContext();
    socialFlows->windows.toggleGuild(context);
    if (wasOpen)
    {
        if (byKey)
        {
            playWindowSounds();
        }
    }
    else if (!makeRoomFor(kGuildRoom) && byKey)
    {
        guildWindow.open = false;
    }
    hudBar.setButtonLit(kPartyButton, partyWindow.open);
    hudBar.setButtonLit(kGuildButton, guildWindow.open);
}

void WorldScene::togglePartyWindow(bool byKey)
{
    const bool wasOpen = partyWindow.open;
    SocialContext context = socialContext();
    socialFlows->windows.toggleParty(context);
    if (wasOpen)
    {
        if (byKey)
        {
            playWindowSounds();
        }
    }
    else if (!makeRoomFor(kPartyRoom) && byKey)
    {
        partyWindow.open = false;
    }
    hudBar.setButtonLit(kPartyButton, partyWindow.open);
    hudBar.setButtonLit(kGuildButton, guildWindow.open);
}

// The keys do nothing while one of these windows is open. In the guild creation form, for
// instance, G and P are letters of a name being typed and must not toggle windows.
void WorldScene::socialWindowKeys(const Input& input)
{
    if (tradeWindow->window.isOpen || guildWindow.dialogOpen || archerWindowOpen() || acceptBoxOpen())
    {
        return;
    }
    if (input.pressed[keys::letter('G')])
    {
        toggleGuildWindow(true);
    }
    if (input.pressed[keys::letter('P')])
    {
        togglePartyWindow(true);
    }
}

void WorldScene::toggleSocialWindow(int button)
{
    if (button == kGuildButton)
    {
        toggleGuildWindow(false);
    }
    else if (button == kPartyButton)
    {
        togglePartyWindow(false);
    }
}

// Leaves the buttons' lights alone; socialWindowsInput sets them from the open flags.
void WorldScene::closeSocialWindows()
{
    partyWindow.open = false;
    guildWindow.open = false;
    questWindows.list.setOpen(false);
}

void WorldScene::closeLastEntryWindows()
{
    // A trade and a talk to an NPC end with the connection they ran on; the player reads that the trade ended.
    if (tradeWindow->window.isOpen)
    {
        TradeContext context = tradeContext();
        socialFlows->trade.end(0, context);
    }
    // Has to be worked out before the calls below, since they close the very windows it asks
    // about. It decides whether the inventory closes too: one opened without an NPC talk is not
    // closed by this step.
    const bool npcTalk = npcWindow.mode() != 0 || chaosMixOpen() || eventMenuOpen() || archerWindowOpen() ||
                         questWindows.dialog.open || acceptBoxOpen();
    npcWindow.close();
    dropMixWindow();
    closeEventMenu();
    clearArcherWindow();
    questWindows.dialog.open = false;
    closeAcceptBox();
    guildWindow.closeDialog();
    if (npcTalk)
    {
        inventory.otherWindow = 0;
        inventory.close();
    }
    // The lists, the guild notice and the centred notices are the server's to send again.
    guildWindow.open = false;
    // Any count that is not above zero keeps socialCommand from taking the hero for a guild
    // member; the party's count goes to 0 for the same reason.
    guildWindow.memberCount = -1;
    guildWindow.members.clear();
    guildWindow.notice = {};
    partyWindow.open = false;
    partyWindow.memberCount = 0;
    hudBar.setButtonLit(kPartyButton, false);
    hudBar.setButtonLit(kGuildButton, false);
    // An invitation or question asked before is no longer the server's: it is put away unanswered.
    socialFlows->boxes.current = SocialBox{};
    socialFlows->boxes.queued.reset();
    // Without this, the next answerSocialBox would send refusals for invitations that belong to
    // the ended connection.
    socialFlows->boxes.declined.clear();
    noticeBoard.lines.clear();
    // Shows the message of the trade ended at the top, if there was one.
    applySocialResults();
}

bool WorldScene::guildTextEntryActive() const
{
    return guildWindow.dialogOpen && guildWindow.dialogKind == 1;
}

// Looks at the box on show only; one waiting behind it does not take typing yet.
bool WorldScene::socialTextEntryActive() const
{
    // The money entry and the member removal's code take typing as the guild creation form does.
    const std::int32_t kind = socialFlows->boxes.current.kind;
    return kind == 4 || kind == 5 || guildTextEntryActive();
}

void WorldScene::forgetGuildCharacter(std::uint16_t id)
{
    guildRegistry.forgetCharacter(id);
}

// Keeps the hero's own guild link and drops the links of all other characters.
void WorldScene::forgetOtherGuildCharacters()
{
    guildRegistry.forgetAllBut(services.session.objectIndex());
}

} // namespace zq
