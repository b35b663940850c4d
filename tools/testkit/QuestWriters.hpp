// Writers of the quest files (quests, dialogs, kill quests), made from the byte layouts.
#pragma once

#include "data/QuestFiles.hpp"
#include "data/QuestKillTable.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq::testkit
{

/// One plain quest record (584 bytes): the counts are the list sizes (at most 16 each), the name is
/// converted to Windows-1252, unused slots and unread bytes are zero.
std::vector<std::uint8_t> questRecord(const QuestDefinition& quest);
/// "Local/Quest.bmd": 200 records, each scrambled on its own; quests past the given ones are zero records.
std::vector<std::uint8_t> questFile(const std::vector<QuestDefinition>& quests);

/// One plain dialog record (1024 bytes) with the entry's answer count as stored; texts are written as
/// they are (the file keeps Windows-1252).
std::vector<std::uint8_t> dialogRecord(const QuestDialogEntry& dialog);
/// "Local/Dialog_<language>.bmd": 200 records, each scrambled on its own; the rest are zero records.
std::vector<std::uint8_t> dialogFile(const std::vector<QuestDialogEntry>& dialogs);

/// The plain body of the kill-quest file: magic, name count 21, entry count, the names (missing ones empty;
/// more than 21 is refused) and the entries.
std::vector<std::uint8_t> questKillBody(const QuestKillTable& table);
/// The stored file: the body scrambled as a whole, then the checksum of the scrambled body.
std::vector<std::uint8_t> sealQuestKillBody(std::span<const std::uint8_t> plainBody);
/// "Local/QuestKill_<language>.bmd".
std::vector<std::uint8_t> questKillFile(const QuestKillTable& table);

} // namespace zq::testkit
