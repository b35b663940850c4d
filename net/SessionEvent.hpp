// What the session hands to the scenes: a kind, a code, a text and the kind's payload.
#pragma once

#include "data/QuestProgress.hpp"
#include "net/CharacterListEntry.hpp"
#include "net/ServerListEntry.hpp"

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
    ConnectServerClosed = 1,  ///< text: the connection's reason; only while no game connection exists
    ServerList = 2,           ///< servers: the list with the names merged in
    ServerAddressTimeout = 3, ///< no address answer within 15 s
    GameServerFailed = 4,     ///< text: the connection's message; empty when the server refused the join
    Joined = 5,               ///< the game server accepted the join and speaks our version
    VersionMismatch = 6,      ///< the game server speaks another version (whatever the join result)
    LoginResult = 7,          ///< code: the server's result byte (1 accepted)
    CharacterList = 8,        ///< characters
    CharacterCreated = 9,     ///< code = createResult; createName, createSlot
    CharacterDeleted = 10,    ///< code: the server's result byte
    NoticeDD = 11,            ///< code: the 16-bit value
    NoticeDE = 12,            ///< code: the byte
    QuestStates = 48,         ///< questStates: the hero's quest-state bytes (two bits per quest)
    QuestStateChange = 49,    ///< questStateChange: quest number, then its state byte
    QuestProgressList = 50,   ///< questProgress: the kill-quest progress list
    QuestKillCount = 51,      ///< questKill: one kill count
    StatChangeResult = 52,    ///< code: the result byte, type << 6 | stat << 4 | value; no payload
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
    std::vector<std::uint8_t> questStates;
    std::array<std::uint8_t, 2> questStateChange{};
    std::vector<QuestProgressEntry> questProgress;
    QuestKillCount questKill;
};

} // namespace zq
