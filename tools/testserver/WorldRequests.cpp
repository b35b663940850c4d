// The world's table of request handlers and the names of the client's requests.
#include "tools/testserver/WorldRequests.hpp"

#include "tools/testserver/HexText.hpp"

namespace zq::testserver
{

namespace
{

// Pairs an opcode, and for the F1 and F3 families a sub-code, with a readable name. The names are
// kept apart from the handler table, so a row here doesn't mean that a handler exists, and adding
// a handler doesn't add a name.
struct RequestName
{
    std::uint8_t opcode;
    int subCode; ///< -1: any
    const char* name;
};

// Every request the client sends, by opcode (and sub-code for F1 and F3).
constexpr RequestName kNames[] = {
    {0x00, -1, "chat"},
    {0x02, -1, "whisper"},
    {0x0E, -1, "keep-alive"},
    {0x10, -1, "walk"},
    {0x11, -1, "cell"},
    {0x15, -1, "attack"},
    {0x18, -1, "action"},
    {0x19, -1, "cast skill"},
    {0x1C, -1, "teleport"},
    {0x1D, -1, "area skill hits"},
    {0x1E, -1, "cast skill at a place"},
    {0x22, -1, "pick up item"},
    {0x23, -1, "drop item"},
    {0x24, -1, "move item"},
    {0x26, -1, "use item"},
    {0x2B, -1, "item action"},
    {0x30, -1, "talk to NPC"},
    {0x31, -1, "close NPC dialog"},
    {0x32, -1, "buy item"},
    {0x33, -1, "sell item"},
    {0x34, -1, "repair item"},
    {0x36, -1, "trade request"},
    {0x37, -1, "trade answer"},
    {0x3A, -1, "trade money"},
    {0x3C, -1, "trade accept"},
    {0x3D, -1, "trade cancel"},
    {0x40, -1, "party request"},
    {0x41, -1, "party answer"},
    {0x42, -1, "party list"},
    {0x43, -1, "party kick"},
    {0x50, -1, "guild join request"},
    {0x51, -1, "guild join answer"},
    {0x52, -1, "guild list"},
    {0x53, -1, "guild remove member"},
    {0x54, -1, "guild master answer"},
    {0x55, -1, "guild create"},
    {0x57, -1, "guild create cancel"},
    {0x61, -1, "war answer"},
    {0x71, -1, "ping answer"},
    {0x81, -1, "vault money"},
    {0x82, -1, "close vault"},
    {0x83, -1, "number entry"},
    {0x86, -1, "start chaos mix"},
    {0x87, -1, "close chaos mix"},
    {0x88, -1, "select chaos mix"},
    {0x90, -1, "event entry"},
    {0x91, -1, "event ticket query"},
    {0x95, -1, "event value"},
    {0x97, -1, "event amount"},
    {0x99, -1, "move to map"},
    {0x9A, -1, "event entry"},
    {0x9D, -1, "event text"},
    {0xA0, -1, "quest states"},
    {0xA2, -1, "quest answer"},
    {0xB0, -1, "teleport ally"},
    {0xF1, 0x01, "login"},
    {0xF1, 0x02, "logout"},
    {0xF1, 0x04, "language"},
    {0xF1, 0x05, "machine identifier"},
    {0xF3, 0x00, "character list"},
    {0xF3, 0x01, "create character"},
    {0xF3, 0x02, "delete character"},
    {0xF3, 0x03, "select character"},
    {0xF3, 0x06, "add stat point"},
    {0xF3, 0x12, "map ready"},
    {0xF3, 0x30, "save options"},
    {0xF3, 0xE9, "teleport window"},
};

// Decides whether requestName reads byte 3 as a sub-code. Rows with a sub-code for another opcode
// would never match until that opcode is added here. findRequest doesn't use this: it goes by each
// entry's own subCode.
bool hasSubCode(std::uint8_t opcode)
{
    return opcode == 0xF1 || opcode == 0xF3;
}

} // namespace

// Bytes 81 05 give 0x0105, or 261, once the top bit is dropped. Nothing is checked here: the frame
// must reach at least to byte at + 1, so the entry's minSize has to cover it.
std::uint16_t Request::index(std::size_t at) const
{
    return static_cast<std::uint16_t>(((mFrame[at] & 0x7F) << 8) | mFrame[at + 1]);
}

std::string Request::text(std::size_t at, std::size_t width) const
{
    std::string value;
    // The frame's end also stops the loop, so a short frame gives a shorter text and a start past
    // the end gives an empty one.
    for (std::size_t i = at; i < at + width && i < mFrame.size() && mFrame[i] != 0; ++i)
    {
        value.push_back(static_cast<char>(mFrame[i]));
    }
    return value;
}

std::string Request::textToEnd(std::size_t at) const
{
    // The sizes are unsigned: without the test, a start past the end would wrap round to a huge
    // width.
    return text(at, mFrame.size() > at ? mFrame.size() - at : 0);
}

const RequestTable& worldRequests()
{
    // Built once, on the first call, and not changed afterwards, so the entry pointers that
    // findRequest returns stay valid.
    static const RequestTable table = []
    {
        RequestTable built;
        addMovementRequests(built);
        addCombatRequests(built);
        addItemRequests(built);
        addChatRequests(built);
        addNpcRequests(built);
        addQuestRequests(built);
        addEventRequests(built);
        addSocialRequests(built);
        return built;
    }();
    return table;
}

// The first matching entry wins, so the order of the add calls matters if two entries share an
// opcode. The size limits are not compared here.
const RequestEntry* findRequest(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != 0xC1)
    {
        return nullptr;
    }
    for (const RequestEntry& entry : worldRequests())
    {
        if (entry.opcode != frame[2])
        {
            continue;
        }
        // An entry without a sub-code takes any byte 3. One with a sub-code can't match a frame of
        // only 3 bytes.
        if (!entry.subCode || (frame.size() > 3 && frame[3] == *entry.subCode))
        {
            return &entry;
        }
    }
    return nullptr;
}

std::string requestName(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3)
    {
        return "a frame of " + std::to_string(frame.size()) + " bytes";
    }
    const std::uint8_t opcode = frame[2];
    // For other opcodes this is -1, which is how their rows match by plain equality. A bare 3-byte
    // F1 or F3 frame also gets -1, finds no row and falls through to the hex text.
    const int subCode = hasSubCode(opcode) && frame.size() > 3 ? frame[3] : -1;
    for (const RequestName& name : kNames)
    {
        if (name.opcode == opcode && name.subCode == subCode)
        {
            return name.name;
        }
    }
    return "request " + hex2(frame[0]) + " " + hex2(opcode) +
           (subCode >= 0 ? " " + hex2(static_cast<std::uint8_t>(subCode)) : "");
}

} // namespace zq::testserver
