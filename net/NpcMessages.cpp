// Parsers of the NPC shop, vault and item-mixing messages.
#include "net/NpcMessages.hpp"

#include "net/MessageFrame.hpp"

namespace zq
{

namespace
{
// Turns received shop, vault and mixing frames into one NpcEvent each, reading fields only after a
// size check covers them. parseNpcEvent looks at the head byte and hands a C1 frame to
// parseNpcEventC1, which switches on the opcode in byte 2, and a C2 frame to parseNpcEventC2,
// which tries the item list and then the price list. An unknown opcode or a short frame ends as
// nullopt. No state is kept between calls.
constexpr std::size_t kPriceRecordSize = 16;

constexpr auto npcRecord = &recordOfKind<NpcEvent>;
constexpr auto npcByteRecord = &byteRecordOfKind<NpcEvent>;

std::optional<NpcEvent> parsePriceList(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE4, 6))
    {
        return std::nullopt;
    }
    NpcEvent event = npcRecord(NpcEventKind::PriceList);
    // The count byte is only an upper limit. A 46-byte frame that announces 3 rows has 40 bytes
    // after its 6-byte header, so it yields 2.
    const std::size_t count = wholeRecords(frame, 6, kPriceRecordSize, frame[5]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 6 + i * kPriceRecordSize;
        // Prices are signed on the wire: -1 marks a row without that price.
        event.prices.push_back(
            {readI32At(frame, at), readI32At(frame, at + 4), readI32At(frame, at + 8), readI32At(frame, at + 12)});
    }
    return event;
}
} // namespace

std::optional<NpcEvent> parseNpcEventC1(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    // The test above only guarantees bytes 0 to 2, so each case that reads further has its own
    // minimum; a shorter frame breaks out to the nullopt at the end.
    switch (frame[2])
    {
    case 0x30:
        if (size >= 4)
        {
            return npcByteRecord(NpcEventKind::WindowOpened, frame);
        }
        break;
    case 0x32:
        if (size >= 8)
        {
            NpcEvent event = npcByteRecord(NpcEventKind::BuyAnswer, frame);
            event.itemBytes = readU32At(frame, 4);
            return event;
        }
        break;
    case 0x33:
        if (size >= 8)
        {
            NpcEvent event = npcByteRecord(NpcEventKind::SellAnswer, frame);
            event.amount = readI32At(frame, 4);
            return event;
        }
        break;
    case 0x34:
        if (size >= 8)
        {
            NpcEvent event = npcRecord(NpcEventKind::RepairAnswer);
            event.amount = readI32At(frame, 4);
            return event;
        }
        break;
    case 0x81:
        if (size >= 12)
        {
            NpcEvent event = npcByteRecord(NpcEventKind::VaultMoney, frame);
            // The vault's money comes first on the wire. It goes to amount2 so that amount means
            // the hero's money here as it does in the sell and repair answers.
            event.amount2 = readI32At(frame, 4);
            event.amount = readI32At(frame, 8);
            return event;
        }
        break;
    case 0x82:
        // No size test is needed: the opcode is the whole message and nothing after it is read.
        return npcRecord(NpcEventKind::VaultClosed);
    case 0x83:
        if (size >= 4)
        {
            return npcByteRecord(NpcEventKind::VaultState, frame);
        }
        break;
    case 0x86:
        if (size >= 8)
        {
            NpcEvent event = npcByteRecord(NpcEventKind::MixResult, frame);
            event.itemBytes = readU32At(frame, 4);
            return event;
        }
        break;
    case 0x87:
        return npcRecord(NpcEventKind::MixClosed);
    case 0x88:
        if (size >= 12)
        {
            NpcEvent event = npcRecord(NpcEventKind::MixValues);
            event.value2 = readI32At(frame, 4);
            event.amount = readI32At(frame, 8);
            return event;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<NpcEvent> parseNpcEventC2(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 4 || frame[0] != kHeadC2)
    {
        return std::nullopt;
    }
    // No subcode is matched, because byte 4, where F3 messages carry theirs, holds the list type
    // here.
    if (isMessage(frame, kHeadC2, 0x31, std::nullopt, 6))
    {
        NpcEvent event = npcRecord(NpcEventKind::ItemList);
        event.value = frame[4];
        event.items = readInventorySlots(frame, 6, frame[5]);
        return event;
    }
    // parsePriceList tests head, opcode, subcode and size itself, so every other C2 frame comes
    // back as nullopt.
    return parsePriceList(frame);
}

std::optional<NpcEvent> parseNpcEvent(std::span<const std::uint8_t> frame)
{
    if (frame.size() >= 3 && frame[0] == kHeadC1)
    {
        return parseNpcEventC1(frame);
    }
    if (frame.size() >= 4 && frame[0] == kHeadC2)
    {
        return parseNpcEventC2(frame);
    }
    return std::nullopt;
}

} // namespace zq
