// The game-server dispatcher: every plain frame of the game connection is offered to the chain's steps in a
// fixed order; steps update the session's values and push session events.
#include "net/ChatMessages.hpp"
#include "net/CombatMessages.hpp"
#include "net/HeroMessages.hpp"
#include "net/ServerCheck.hpp"
#include "net/ServerSession.hpp"
#include "net/ViewMessages.hpp"

#include <utility>

namespace zq
{

namespace
{
// Turns each plain game frame into changes to the session's stored values, into events for the
// scenes, or both. The dispatcher offers a frame to one handler after another until one returns
// true; a handler returns false when none of its parsers accepts the frame, which passes it on.
// Handlers share mHeroStats, and a stored life of zero marks the hero as dead, so the order in
// which life is written matters. Unsigned wire numbers are stored as int: values up to 2147483647
// keep their size, larger ones turn negative.
int asInt(std::uint32_t value)
{
    return static_cast<int>(value);
}

// Replaces all six resource values together. Life is written without the zero check in
// handleResourceUpdate, so this is one of the paths that can bring a dead hero back to life.
void takeResources(HeroStats& stats, const HeroResources& resources)
{
    stats.life = asInt(resources.life);
    stats.maxLife = asInt(resources.maxLife);
    stats.mana = asInt(resources.mana);
    stats.maxMana = asInt(resources.maxMana);
    stats.ag = asInt(resources.ag);
    stats.maxAg = asInt(resources.maxAg);
}
} // namespace

void ServerSession::handleGamePacket(std::span<const std::uint8_t> frame)
{
    // Earlier steps win where two would accept the same frame; the order is part of the protocol.
    if (handleQuestFamily(frame) || handleServerNotice(frame) || handleServerCheck(frame) || handleItemPacket(frame) ||
        handleNpcMessage(frame) || handleEventNotice(frame) || handleHeroSpeeds(frame) || handleResourceUpdate(frame) ||
        handleSkillAndLookMessage(frame) || handleHeroValues(frame) || handleEnterWorld(frame) ||
        handleViewAndChatMessage(frame) || handleCombatMessage(frame) || handleLevelAndSettingMessage(frame) ||
        handleWorldMessage(frame) || handleSocialMessage(frame) || handleMoveList(frame))
    {
        return;
    }
    // Reached only when every step above has declined the frame. The result is not used, because
    // no further step follows.
    handleLoginAnswer(frame);
}

// The check is answered at once from within the dispatch. It changes no hero value and pushes no
// event, so the scenes do not see it.
bool ServerSession::handleServerCheck(std::span<const std::uint8_t> frame)
{
    if (!isServerCheck(frame))
    {
        return false;
    }
    sendRequest(buildServerCheckAnswer());
    return true;
}

// The speeds decide whether the frame is accepted. The same frame is then parsed again for two
// optional parts, resources and extra values; a part that is absent leaves the stored values as
// they were, and the frame still counts as handled.
bool ServerSession::handleHeroSpeeds(std::span<const std::uint8_t> frame)
{
    const std::optional<HeroSpeeds> speeds = parseHeroSpeeds(frame);
    if (!speeds)
    {
        return false;
    }
    mHeroStats.attackSpeed = speeds->attackSpeed;
    mHeroStats.magicSpeed = speeds->magicSpeed;
    if (const std::optional<HeroResources> resources = parseHeroResources(frame))
    {
        takeResources(mHeroStats, *resources);
    }
    if (const std::optional<HeroExtra> extra = parseHeroExtra(frame))
    {
        mHeroStats.extraValue1 = asInt(extra->value1);
        mHeroStats.extraValue2 = asInt(extra->value2);
    }
    return true;
}

// Two flags select one of four targets. With manaAndAg clear, only the first number is used, as
// life or maximum life; with it set, the two numbers are mana and AG, or their maximums. Current
// values are not clamped to the maximums here.
bool ServerSession::handleResourceUpdate(std::span<const std::uint8_t> frame)
{
    const std::optional<ResourceUpdate> update = parseResourceUpdate(frame);
    if (!update)
    {
        return false;
    }
    if (!update->manaAndAg)
    {
        if (update->maximum)
        {
            mHeroStats.maxLife = asInt(update->first);
        }
        else if (mHeroStats.life != 0)
        {
            // A dead hero stays dead until a full update: a late potion tick must not revive it.
            mHeroStats.life = asInt(update->first);
        }
        // The frame is consumed even when a dead hero's life was left alone. With life 0, an
        // update to 50 changes nothing; with life 30, it stores 50. Returning false would offer
        // the frame to later handlers.
        return true;
    }
    if (update->maximum)
    {
        mHeroStats.maxMana = asInt(update->first);
        mHeroStats.maxAg = asInt(update->second);
    }
    else
    {
        mHeroStats.mana = asInt(update->first);
        mHeroStats.ag = asInt(update->second);
    }
    return true;
}

// Tries one parser after another, and the first match becomes an event carrying that record. Apart
// from handleItemMoved, these branches leave the session's stored values untouched, so the event
// is the only carrier of the data.
bool ServerSession::handleSkillAndLookMessage(std::span<const std::uint8_t> frame)
{
    if (std::optional<SkillListUpdate> list = parseSkillList(frame))
    {
        SessionEvent event(SessionEventKind::SkillList, 0, {});
        event.skillListMode = list->mode;
        // The optional is not const, so the skill vector can be moved into the event instead of
        // copied.
        event.skills = std::move(list->skills);
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<SkillBarRecord> bar = parseSkillBar(frame))
    {
        SessionEvent event(SessionEventKind::SkillBar, 0, {});
        event.skillBar = *bar;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<SkillCastRecord> cast = parseSkillCast(frame))
    {
        SessionEvent event(SessionEventKind::SkillCast, 0, {});
        event.skillCast = *cast;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<EquipmentChangeRecord> change = parseEquipmentChange(frame))
    {
        SessionEvent event(SessionEventKind::EquipmentChange, 0, {});
        event.equipmentChange = *change;
        pushEvent(std::move(event));
        return true;
    }
    // This step builds its own event, so only its result is passed on.
    if (handleItemMoved(frame))
    {
        return true;
    }
    if (const std::optional<AppearanceRecord> appearance = parseAppearanceChange(frame))
    {
        SessionEvent event(SessionEventKind::AppearanceChange, 0, {});
        event.appearance = *appearance;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<BuffRecord> buff = parseBuffChange(frame))
    {
        SessionEvent event(SessionEventKind::BuffChange, 0, {});
        event.buff = *buff;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<AreaCastRecord> cast = parseAreaSkillCast(frame))
    {
        SessionEvent event(SessionEventKind::AreaSkillCast, 0, {});
        event.areaCast = *cast;
        pushEvent(std::move(event));
        return true;
    }
    return false;
}

// Accepts either the full set of stats or a level alone. Neither form pushes an event, so the new
// numbers are visible only through mHeroStats. The level-only form leaves experience, points and
// resources unchanged.
bool ServerSession::handleHeroValues(std::span<const std::uint8_t> frame)
{
    if (const std::optional<HeroValues> values = parseHeroStats(frame))
    {
        mHeroStats.level = asInt(values->level);
        mHeroStats.freePoints = asInt(values->freePoints);
        mHeroStats.experience = asInt(values->experience);
        mHeroStats.nextExperience = asInt(values->nextExperience);
        mHeroStats.strength = asInt(values->strength);
        mHeroStats.dexterity = asInt(values->dexterity);
        mHeroStats.vitality = asInt(values->vitality);
        mHeroStats.energy = asInt(values->energy);
        takeResources(mHeroStats, values->resources);
        return true;
    }
    if (const std::optional<std::uint32_t> level = parseHeroLevel(frame))
    {
        mHeroStats.level = asInt(*level);
        return true;
    }
    return false;
}

bool ServerSession::handleEnterWorld(std::span<const std::uint8_t> frame)
{
    const std::optional<HeroInfo> info = parseEnterWorld(frame);
    if (!info)
    {
        return false;
    }
    // Life, mana and AG travel only in the event; the session keeps what the server sent before.
    mHeroStats.experience = asInt(info->experience);
    mHeroStats.nextExperience = asInt(info->nextExperience);
    mHeroStats.freePoints = info->freePoints;
    mHeroStats.strength = info->strength;
    mHeroStats.dexterity = info->dexterity;
    mHeroStats.vitality = info->vitality;
    mHeroStats.energy = info->energy;
    // Labels from before the entry are dropped; the next label message fills the list again. This
    // and markWorldEntered come before the push, so the session's state is already updated when
    // the event is queued.
    mMonsterLabels.clear();
    markWorldEntered();
    SessionEvent event(SessionEventKind::EnterWorld, 0, {});
    event.heroInfo = *info;
    pushEvent(std::move(event));
    return true;
}

bool ServerSession::handleViewAndChatMessage(std::span<const std::uint8_t> frame)
{
    if (const std::optional<WalkRecord> walk = parseWalk(frame))
    {
        SessionEvent event(SessionEventKind::CharacterWalk, 0, {});
        event.walk = *walk;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<PositionRecord> position = parsePosition(frame))
    {
        SessionEvent event(SessionEventKind::CharacterPosition, 0, {});
        event.position = *position;
        pushEvent(std::move(event));
        return true;
    }
    if (std::optional<std::vector<ViewportEntry>> viewport = parseViewport(frame))
    {
        SessionEvent event(SessionEventKind::CharactersInView, 0, {});
        event.viewport = std::move(*viewport);
        pushEvent(std::move(event));
        return true;
    }
    if (std::optional<std::vector<std::uint16_t>> ids = parseOutOfView(frame))
    {
        SessionEvent event(SessionEventKind::CharactersOutOfView, 0, {});
        event.removedIds = std::move(*ids);
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<ActionRecord> action = parseAction(frame))
    {
        SessionEvent event(SessionEventKind::CharacterAction, 0, {});
        event.action = *action;
        pushEvent(std::move(event));
        return true;
    }
    // Chat and whisper lines share one result type, so a single loop handles both and the pair
    // supplies the event kind. Chat is tried first. The two parsers must keep the same signature,
    // or the braced list no longer has one element type.
    for (const auto& [parse, kind] :
         {std::pair{&parseChat, SessionEventKind::Chat}, std::pair{&parseWhisper, SessionEventKind::Whisper}})
    {
        if (std::optional<ChatLine> line = parse(frame))
        {
            SessionEvent event(kind, 0, {});
            event.chatName = std::move(line->name);
            event.chatText = std::move(line->text);
            pushEvent(std::move(event));
            return true;
        }
    }
    if (parseWhisperFailed(frame))
    {
        pushEvent({SessionEventKind::WhisperFailed, 0, {}});
        return true;
    }
    return false;
}

bool ServerSession::handleCombatMessage(std::span<const std::uint8_t> frame)
{
    if (const std::optional<HitRecord> hit = parseHit(frame))
    {
        // Hits on others are passed on as events too, but only a hit on the hero's own object
        // index changes the stored life. The remaining life is stored as sent, not computed from
        // damage.
        if (hit->targetId == mObjectIndex)
        {
            mHeroStats.life = asInt(hit->remainingLife);
        }
        SessionEvent event(SessionEventKind::Hit, 0, {});
        event.hit = *hit;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<DeathRecord> death = parseDeath(frame))
    {
        if (death->id == mObjectIndex)
        {
            // Zero is the mark that handleResourceUpdate checks. After this, a life update of 25
            // is ignored until another message, such as a respawn with life 110, stores a nonzero
            // value; the next update is then accepted again.
            mHeroStats.life = 0;
        }
        SessionEvent event(SessionEventKind::Death, 0, {});
        event.death = *death;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<ExperienceRecord> experience = parseExperience(frame))
    {
        // Both numbers replace the stored ones and are not added to them, so a repeated message
        // does no harm to the totals.
        mHeroStats.experience = asInt(experience->experience);
        mHeroStats.nextExperience = asInt(experience->nextExperience);
        SessionEvent event(SessionEventKind::ExperienceGained, 0, {});
        event.experience = *experience;
        pushEvent(std::move(event));
        return true;
    }
    if (const std::optional<RespawnRecord> respawn = parseRespawn(frame))
    {
        // Sets the current values only; the maximums stay as they were. A nonzero life here ends
        // the dead state and lets later life updates through.
        mHeroStats.life = asInt(respawn->life);
        mHeroStats.mana = asInt(respawn->mana);
        mHeroStats.ag = asInt(respawn->ag);
        SessionEvent event(SessionEventKind::Respawn, 0, {});
        event.respawn = *respawn;
        pushEvent(std::move(event));
        return true;
    }
    return false;
}

bool ServerSession::handleLevelAndSettingMessage(std::span<const std::uint8_t> frame)
{
    // A full level-up raises the maximums but leaves current life, mana and AG alone, so they
    // change only when another message sets them. No branch of this handler pushes an event.
    if (const std::optional<LevelUpRecord> levelUp = parseLevelUp(frame))
    {
        mHeroStats.level = levelUp->level;
        mHeroStats.freePoints = asInt(levelUp->freePoints);
        mHeroStats.maxLife = asInt(levelUp->maxLife);
        mHeroStats.maxMana = asInt(levelUp->maxMana);
        mHeroStats.maxAg = asInt(levelUp->maxAg);
        mHeroStats.experience = asInt(levelUp->experience);
        mHeroStats.nextExperience = asInt(levelUp->nextExperience);
        return true;
    }
    if (const std::optional<std::uint16_t> level = parseLevelUpShort(frame))
    {
        mHeroStats.level = *level;
        return true;
    }
    if (const std::optional<std::uint32_t> life = parseLifeSet(frame))
    {
        // Written without the check for a dead hero, so unlike a life update in
        // handleResourceUpdate, this message can replace a stored zero.
        mHeroStats.life = asInt(*life);
        return true;
    }
    if (std::optional<std::vector<MonsterLabel>> labels = parseMonsterLabels(frame))
    {
        // The new list replaces the old one completely; labels are not merged.
        mMonsterLabels = std::move(*labels);
        return true;
    }
    if (const std::optional<std::uint32_t> setting = parseServerSetting(frame))
    {
        // Only the first setting changes; the other eleven keep their values.
        mServerSettings.values[0] = *setting;
        return true;
    }
    return false;
}

bool ServerSession::handleWorldMessage(std::span<const std::uint8_t> frame)
{
    if (handleInventory(frame))
    {
        return true;
    }
    if (const std::optional<int> weather = parseWeather(frame))
    {
        // The weather value travels in the event's code, so no payload member is filled.
        pushEvent({SessionEventKind::Weather, *weather, {}});
        return true;
    }
    if (std::optional<NoticeMessage> notice = parseNotice(frame))
    {
        SessionEvent event(SessionEventKind::Notice, 0, {});
        event.noticeType = notice->type;
        event.noticeText = std::move(notice->text);
        pushEvent(std::move(event));
        return true;
    }
    // A teleport is only reported; the stored hero values and monster labels are kept, unlike on
    // entering the world.
    if (const std::optional<TeleportRecord> teleport = parseTeleport(frame))
    {
        SessionEvent event(SessionEventKind::Teleport, 0, {});
        event.teleport = *teleport;
        pushEvent(std::move(event));
        return true;
    }
    return false;
}

bool ServerSession::handleMoveList(std::span<const std::uint8_t> frame)
{
    std::optional<MoveList> list = parseMoveList(frame);
    if (!list)
    {
        return false;
    }
    // The flag becomes code 1 or 0 and the entries are moved. The list's size is not checked, so a
    // parsed list without entries still produces an event.
    SessionEvent event(SessionEventKind::MoveList, list->flag ? 1 : 0, {});
    event.moveList = std::move(list->entries);
    pushEvent(std::move(event));
    return true;
}

} // namespace zq
