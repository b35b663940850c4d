// The NPC windows', quests' and events' messages of the loopback game server.
#include "tools/testserver/WorldNpcMessages.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testserver/MessageFields.hpp"

#include <algorithm>

namespace zq::testserver
{

namespace
{

// At two bits a quest, 50 bytes hold the states of 200 quests.
constexpr std::size_t kQuestStateBytes = 50;
constexpr std::size_t kEventTextWidth = 13;
constexpr std::size_t kTimerNameWidth = 32;
constexpr std::size_t kMoveNameWidth = 32;

template <class T> std::size_t countOf(const std::vector<T>& list)
{
    // Each list writer uses this one result for both its count byte and its loop, so the two
    // agree; records past kMaxRecords are dropped without notice.
    return std::min(list.size(), kMaxRecords);
}

} // namespace

Bytes c1Frame(std::uint8_t opcode, std::span<const std::uint8_t> fields)
{
    // The size byte starts as a placeholder and is filled in once the fields are appended. It
    // counts the whole frame, header included: 9 bytes of fields give 12. One byte holds at most
    // 255, so callers must keep the fields to 252 bytes; longer lists go through c2Frame.
    Bytes out{0xC1, 0, opcode};
    out.insert(out.end(), fields.begin(), fields.end());
    out[1] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes c2Frame(std::uint8_t opcode, std::span<const std::uint8_t> fields)
{
    Bytes out{0xC2, 0, 0, opcode};
    out.insert(out.end(), fields.begin(), fields.end());
    // High byte first, over the whole frame with its 4 header bytes: 300 bytes in all give 0x01
    // and 0x2C.
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    out[2] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes npcWindowFrame(std::uint8_t type)
{
    return c1Frame(0x30, std::array{type});
}

Bytes npcItemListFrame(std::uint8_t listType, const std::vector<BoxEntry>& items)
{
    testkit::ByteWriter fields;
    const std::size_t count = countOf(items);
    // Each entry takes 5 bytes, the slot and the item's four, so two items make 12 bytes of fields
    // and a 16-byte frame.
    fields.u8(listType).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        fields.u8(items[i].slot).bytes(items[i].item);
    }
    return c2Frame(0x31, fields.data());
}

Bytes priceListFrame(const std::vector<PriceRow>& rows)
{
    testkit::ByteWriter fields;
    const std::size_t count = countOf(rows);
    // Under opcode 0xF3 the first field is a sub-code that tells the messages apart; here it is
    // 0xE4.
    fields.u8(0xE4).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        for (const std::int32_t value : {rows[i].type, rows[i].level, rows[i].buy, rows[i].sell})
        {
            // The cast keeps the bit pattern, so a -1 for "any level" or "no price" goes out as
            // 0xFFFFFFFF.
            fields.u32(static_cast<std::uint32_t>(value));
        }
    }
    return c2Frame(0xF3, fields.data());
}

Bytes buyAnswerFrame(std::uint8_t slot, const ItemCode& item)
{
    testkit::ByteWriter fields;
    // The item's bytes are written for a refusal too, so the frame keeps its length whether or not
    // the purchase succeeded.
    fields.u8(slot).bytes(item);
    return c1Frame(0x32, fields.data());
}

Bytes sellAnswerFrame(bool sold, std::uint32_t money)
{
    testkit::ByteWriter fields;
    fields.u8(sold ? 1 : 0).u32(money);
    return c1Frame(0x33, fields.data());
}

Bytes repairAnswerFrame(std::uint32_t money)
{
    testkit::ByteWriter fields;
    // A money of 0 means that nothing changed, so a repair that spends the last coin needs
    // moneyUpdateFrame after this answer.
    fields.u8(0).u32(money);
    return c1Frame(0x34, fields.data());
}

Bytes vaultMoneyFrame(bool done, std::uint32_t vaultMoney, std::uint32_t money)
{
    testkit::ByteWriter fields;
    // Both amounts are sent even when the move was refused. moneyUpdateFrame also builds on this
    // message, with done set, to refresh the hero's money outside the vault.
    fields.u8(done ? 1 : 0).u32(vaultMoney).u32(money);
    return c1Frame(0x81, fields.data());
}

Bytes vaultStateFrame(VaultCode code)
{
    // The enumerators' values go on the wire as they are, so renumbering VaultCode changes the
    // protocol.
    return c1Frame(0x83, std::array{static_cast<std::uint8_t>(code)});
}

Bytes mixResultFrame(std::uint8_t result, const ItemCode& item)
{
    testkit::ByteWriter fields;
    fields.u8(result).bytes(item);
    return c1Frame(0x86, fields.data());
}

Bytes mixClosedFrame()
{
    // With no fields the frame is just its header, C1 03 87.
    return c1Frame(0x87);
}

Bytes mixValuesFrame(std::uint32_t first, std::uint32_t second)
{
    testkit::ByteWriter fields;
    // selectMix passes the chance and then the fee, or two zeros for a mix it does not know.
    fields.u8(0).u32(first).u32(second);
    return c1Frame(0x88, fields.data());
}

Bytes questStatesFrame(const std::vector<std::uint8_t>& stateBytes)
{
    testkit::ByteWriter fields;
    const std::size_t count = std::min(stateBytes.size(), kQuestStateBytes);
    // The count is of bytes, not quests. A shorter vector is sent at its own length, without
    // filling up to 50, and the capped count keeps first() within the vector.
    fields.u8(static_cast<std::uint8_t>(count)).bytes(std::span(stateBytes).first(count));
    return c1Frame(0xA0, fields.data());
}

Bytes questStateFrame(std::uint8_t quest, std::uint8_t stateByte)
{
    testkit::ByteWriter fields;
    fields.u8(quest).u8(stateByte);
    return c1Frame(0xA1, fields.data());
}

Bytes questAnswerFrame(std::uint8_t quest, std::uint8_t stateByte)
{
    testkit::ByteWriter fields;
    // Unlike questStateFrame, this layout has a zero byte between the quest and its state byte.
    fields.u8(quest).u8(0).u8(stateByte);
    return c1Frame(0xA2, fields.data());
}

Bytes questProgressFrame(const std::vector<QuestProgressRecord>& entries)
{
    testkit::ByteWriter fields;
    const std::size_t count = countOf(entries);
    fields.u8(0xE8).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const QuestProgressRecord& e = entries[i];
        // Conditions are capped on their own for each quest. Entries vary in length, 5 bytes plus
        // 16 per condition (37 with two), so a reader needs this count to find the next entry.
        const std::size_t conditions = countOf(e.conditions);
        fields.u8(e.quest).u8(e.state).u8(e.active ? 1 : 0).u8(static_cast<std::uint8_t>(conditions)).u8(0);
        for (std::size_t c = 0; c < conditions; ++c)
        {
            const QuestConditionRecord& r = e.conditions[c];
            fields.u8(r.kind).u8(r.first).u16(r.second).u32(r.required).u32(r.current);
            // The three zeros fill the record to its 16 bytes: 1 + 1 + 2 + 4 + 4 + 1 + 3.
            fields.u8(r.target ? 1 : 0).zeros(3);
        }
    }
    return c2Frame(0xF3, fields.data());
}

Bytes questKillCountFrame(std::uint8_t quest, std::uint16_t target, std::uint32_t current, std::uint32_t required)
{
    testkit::ByteWriter fields;
    // The current count comes before the required one here, the reverse of the order in
    // questProgressFrame's conditions.
    fields.u8(0xE7).u8(quest).u8(0).u16(target).u32(current).u32(required);
    return c1Frame(0xF3, fields.data());
}

Bytes eventScheduleFrame(const std::array<std::array<std::uint32_t, 2>, 4>& brackets)
{
    testkit::ByteWriter fields;
    fields.u8(0);
    for (const auto& [low, high] : brackets)
    {
        // Four brackets of 8 bytes after the leading zero make 33 bytes of fields, a 36-byte
        // frame.
        fields.u32(low).u32(high);
    }
    return c1Frame(0x8E, fields.data());
}

Bytes eventEntryFrame(std::uint8_t code)
{
    return c1Frame(0x90, std::array{code});
}

Bytes eventTicketFrame(std::uint8_t kind, std::uint8_t minutes)
{
    testkit::ByteWriter fields;
    fields.u8(kind).u8(minutes);
    return c1Frame(0x91, fields.data());
}

Bytes eventTimersFrame(const std::vector<TimerRow>& rows)
{
    testkit::ByteWriter fields;
    const std::size_t count = countOf(rows);
    fields.u8(0xE6).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        // The state and its three zeros take four bytes together, ahead of the seconds.
        fields.text(rows[i].name, kTimerNameWidth).u8(rows[i].state).zeros(3).u32(rows[i].seconds);
    }
    return c2Frame(0xF3, fields.data());
}

Bytes archerWindowFrame(std::uint8_t mode, std::uint16_t count, const std::string& code)
{
    testkit::ByteWriter fields;
    fields.u8(mode).u16(count).text(code, kEventTextWidth);
    return c1Frame(0x94, fields.data());
}

Bytes archerCountFrame(std::uint16_t count)
{
    testkit::ByteWriter fields;
    fields.u8(0).u16(count);
    return c1Frame(0x95, fields.data());
}

Bytes archerValuesFrame(const std::array<std::uint32_t, 11>& values)
{
    testkit::ByteWriter fields;
    // Opcode 0x97 carries two messages told apart by this first byte: 0x00 for the values, 0x03
    // for the answer in archerExchangeFrame.
    fields.u8(0x00);
    for (const std::uint32_t value : values)
    {
        fields.u32(value);
    }
    return c1Frame(0x97, fields.data());
}

Bytes archerExchangeFrame(std::uint8_t result)
{
    testkit::ByteWriter fields;
    fields.u8(0x03).u8(result);
    return c1Frame(0x97, fields.data());
}

Bytes archerCodeFrame(std::uint8_t result)
{
    return c1Frame(0x9D, std::array{result});
}

Bytes moveListFrame(const std::vector<MoveRow>& rows)
{
    testkit::ByteWriter fields;
    const std::size_t count = countOf(rows);
    // The flag lets heroes of every status level use the list.
    fields.u8(0xE5).u8(1).u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const MoveRow& r = rows[i];
        fields.u8(r.map).text(r.name, kMoveNameWidth).u8(0);
        // Five 16-bit values follow the name, but only the first two come from the row; the other
        // three are fixed. A level of -1 goes out as 0xFFFF.
        for (const std::int16_t value : {r.minLevel, r.maxLevel, std::int16_t{-1}, std::int16_t{-1}, std::int16_t{0}})
        {
            fields.u16(static_cast<std::uint16_t>(value));
        }
        fields.u32(r.cost);
    }
    return c2Frame(0xF3, fields.data());
}

} // namespace zq::testserver
