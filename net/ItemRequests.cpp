// Item, shop, storage and mixing request frames.
#include "net/ItemRequests.hpp"

namespace zq
{

// Each builder writes one request by chaining field calls on a temporary `RequestFrame` and
// returns the finished packet, keeping nothing itself. The order of the calls is the order of the
// fields on the wire, so it must not be rearranged. The flag given to `packet` selects whether the
// request goes out enciphered (true) or plain (false), and it is fixed per opcode.
OutgoingPacket buildMoveItem(std::uint8_t sourceKind, std::uint8_t sourceSlot, std::span<const std::uint8_t, 4> item,
                             std::uint8_t targetKind, std::uint8_t targetSlot)
{
    return RequestFrame(0x24)
        .byte(sourceKind)
        .byte(sourceSlot)
        .bytes(item)
        .byte(targetKind)
        .byte(targetSlot)
        .packet(true);
}

// The index goes high byte first, unlike the other multi-byte numbers in these requests: item 300
// is sent as 01 2C.
OutgoingPacket buildPickUpItem(std::uint16_t groundItem)
{
    return RequestFrame(0x22).index16be(groundItem).packet(true);
}

OutgoingPacket buildDropItem(std::uint8_t x, std::uint8_t y, std::uint8_t slot)
{
    return RequestFrame(0x23).byte(x).byte(y).byte(slot).packet(true);
}

OutgoingPacket buildUseItem(std::uint8_t slot, std::uint8_t targetSlot)
{
    return RequestFrame(0x26).byte(slot).byte(targetSlot).packet(true);
}

// The fixed 0x00 comes directly after the opcode, ahead of the slot.
OutgoingPacket buildItemAction2B(std::uint8_t slot, std::uint8_t value)
{
    return RequestFrame(0x2B, 0x00).byte(slot).byte(value).packet(false);
}

OutgoingPacket buildBuyItem(std::uint8_t shopSlot)
{
    return RequestFrame(0x32).byte(shopSlot).packet(true);
}

OutgoingPacket buildSellItem(std::uint8_t slot)
{
    return RequestFrame(0x33).byte(slot).packet(true);
}

OutgoingPacket buildRepairItem(std::uint8_t slot, std::uint8_t selfRepair)
{
    return RequestFrame(0x34).byte(slot).byte(selfRepair).packet(true);
}

// Low byte first: an amount of 1000 is sent as E8 03 00 00.
OutgoingPacket buildMoveVaultMoney(std::uint8_t direction, std::uint32_t amount)
{
    return RequestFrame(0x81).byte(direction).u32le(amount).packet(false);
}

// The number goes low byte first, so 1234 is sent as D2 04, between the mode and the text.
OutgoingPacket buildNumberEntry(std::uint8_t mode, std::uint16_t number, std::string_view text)
{
    // RequestFrame reserves room for any request up front, so the code is never left behind in a buffer the
    // frame outgrew; the returned vector is the only copy.
    return RequestFrame(0x83).byte(mode).u16le(number).text(text, 10).packet(true);
}

// The mix type takes four bytes here but a single one in `buildStartChaosMix`, so only types up to
// 255 can be named in both requests.
OutgoingPacket buildSelectChaosMix(std::uint32_t mixType)
{
    return RequestFrame(0x88, 0x00).u32le(mixType).packet(false);
}

OutgoingPacket buildStartChaosMix(std::uint8_t mixType)
{
    return RequestFrame(0x86).byte(mixType).packet(false);
}

OutgoingPacket buildCloseChaosMix()
{
    return RequestFrame(0x87).packet(false);
}

} // namespace zq
