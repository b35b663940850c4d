// What the session hands to the scenes: a kind, a code, a text and the kind's payload.
#pragma once

#include "data/QuestProgress.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/CombatMessages.hpp"
#include "net/EventMessages.hpp"
#include "net/HeroMessages.hpp"
#include "net/ItemMessages.hpp"
#include "net/NoticeMessages.hpp"
#include "net/NpcMessages.hpp"
#include "net/ServerListEntry.hpp"
#include "net/SocialMessages.hpp"
#include "net/ViewMessages.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zq
{

/// Event kinds; the numbers are fixed (scenes and tests compare them).
enum class SessionEventKind : int
{
    ConnectServerFailed = 0,  ///< text: "cannot resolve ..." or "cannot connect to ..."
    ConnectServerClosed = 1,  ///< text: the connection's reason, or "no answer from the server" when it sent no
                              ///< list in time; only while no game connection exists
    ServerList = 2,           ///< servers: the list with the names merged in
    ServerAddressTimeout = 3, ///< no address answer within 15 s
    GameServerFailed = 4,     ///< text: the connection's message, or "no answer from the server" when no join
                              ///< answer came in time; empty when the server refused the join
    Joined = 5,               ///< the game server accepted the join and speaks our version
    VersionMismatch = 6,      ///< the game server speaks another version (whatever the join result)
    LoginResult = 7,          ///< code: the server's result byte (1 accepted)
    CharacterList = 8,        ///< characters
    CharacterCreated = 9,     ///< code = createResult; createName, createSlot
    CharacterDeleted = 10,    ///< code: the server's result byte
    NoticeDD = 11,            ///< code: the 16-bit value
    NoticeDE = 12,            ///< code: the byte
    EnterWorld = 13,          ///< heroInfo
    CharacterWalk = 14,       ///< walk
    CharacterPosition = 15,   ///< position
    CharactersInView = 16,    ///< viewport
    CharactersOutOfView = 17, ///< removedIds
    CharacterAction = 18,     ///< action
    Chat = 19,                ///< chatName, chatText
    Whisper = 20,             ///< chatName (the sender), chatText
    WhisperFailed = 21,       ///< no payload
    Notice = 22,              ///< noticeType, noticeText
    Teleport = 23,            ///< teleport
    MoveList = 24,            ///< code: the list's flag; moveList
    Weather = 25,             ///< code: the weather value
    Hit = 26,                 ///< hit
    Death = 27,               ///< death
    ExperienceGained = 28,    ///< experience
    Respawn = 29,             ///< respawn
    Inventory = 30,           ///< inventory
    SkillList = 31,           ///< skillListMode, skills
    SkillBar = 32,            ///< skillBar
    SkillCast = 33,           ///< skillCast
    AreaSkillCast = 34,       ///< areaCast
    BuffChange = 35,          ///< buff
    EquipmentChange = 36,     ///< equipmentChange
    AppearanceChange = 37,    ///< appearance
    ItemMoved = 38,           ///< itemMoved
    GroundItemsAppear = 39,   ///< groundItems
    GroundItemsVanish = 40,   ///< removedIds: the ground items' ids
    ItemPickedUp = 41,        ///< pickUp
    ItemDropped = 42,         ///< drop
    ItemUseDone = 43,         ///< no payload; also pushed before the slow-down notice's ServerNotice
    ItemDeleted = 44,         ///< deleted
    ItemDurability = 45,      ///< durability
    ItemPlaced = 46,          ///< placed
    StackPrices = 47,         ///< stackPrices
    QuestStates = 48,         ///< questStates: the hero's quest-state bytes (two bits per quest)
    QuestStateChange = 49,    ///< questStateChange: quest number, then its state byte
    QuestProgressList = 50,   ///< questProgress: the kill-quest progress list
    QuestKillCount = 51,      ///< questKill: one kill count
    StatChangeResult = 52,    ///< code: the result byte, type << 6 | stat << 4 | value; no payload
    NpcEvent = 53,            ///< npc
    SocialEvent = 54,         ///< social
    EventNotice = 55,         ///< notice
    ServerNotice = 56,        ///< serverNotice
    Reconnecting = 57,        ///< the game connection was lost and a reconnect starts
    ConnectionLost = 58,      ///< text: the connection's reason (empty when a reconnect gave up)
};

/// One flat record; an event fills only the members of its kind and leaves the others at their initial
/// values. Texts from the server stay Windows-1252 bytes. Moved, never copied, on its way to a scene.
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
    std::vector<ServerListEntry> servers;
    std::vector<CharacterListEntry> characters;
    std::uint8_t createResult = 0;
    std::string createName;
    std::uint8_t createSlot = 0;
    HeroInfo heroInfo;
    WalkRecord walk;
    PositionRecord position;
    std::vector<ViewportEntry> viewport;
    std::vector<std::uint16_t> removedIds;
    ActionRecord action;
    std::string chatName; ///< Windows-1252 bytes as they came
    std::string chatText;
    std::uint8_t noticeType = 0;
    std::string noticeText;
    TeleportRecord teleport;
    std::vector<MoveListEntry> moveList;
    HitRecord hit;
    DeathRecord death;
    ExperienceRecord experience;
    RespawnRecord respawn;
    std::vector<InventorySlot> inventory;
    int skillListMode = kSkillListWhole;
    std::vector<SkillEntry> skills;
    SkillBarRecord skillBar;
    SkillCastRecord skillCast;
    AreaCastRecord areaCast;
    BuffRecord buff;
    EquipmentChangeRecord equipmentChange;
    AppearanceRecord appearance;
    std::vector<std::uint8_t> questStates;
    std::array<std::uint8_t, 2> questStateChange{};
    std::vector<QuestProgressEntry> questProgress;
    QuestKillCount questKill;
    ItemMoveAnswer itemMoved;
    std::vector<GroundItemEntry> groundItems;
    PickUpAnswer pickUp;
    DropAnswer drop;
    ItemDeletedRecord deleted;
    DurabilityRecord durability;
    ItemPlacedRecord placed;
    std::vector<StackPriceEntry> stackPrices;
    NpcEvent npc;
    SocialEvent social;
    EventNotice notice; ///< a record of kind 4 with the default event values unless this is an EventNotice
    ServerNotice serverNotice;
};

} // namespace zq
