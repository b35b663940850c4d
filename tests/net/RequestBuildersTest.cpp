// Request builders byte for byte with their fixed cipher choice; the direction conversions; the guild mark.
#include "net/ActionRequests.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/SocialRequests.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace zq
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Joins pieces of an expected frame; texts go in as their bytes.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Adds no terminating zero. Expected frames spell out their padding and terminators as separate
// pieces, so a missing or extra zero shows up as a difference.
Bytes chars(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

constexpr bool kEnc = true;
constexpr bool kPlain = false;

TEST(RequestBuildersTest, everyRequestHasItsExactBytesAndCipherChoice)
{
    // A walk frame carries the first cell, then a byte with the final facing in the high nibble
    // and the number of steps in the low one, then the step codes, two to a byte. These cells step
    // (1,0) and (1,1), codes 3 and 4, giving 0x34. A target at 12,12 lies at (0,1) from the last
    // cell, code 5, so the byte before is 0x52.
    const std::uint8_t path3x[] = {10, 11, 12};
    const std::uint8_t path3y[] = {10, 10, 11};
    // One step of code 3 fills only a high nibble, giving 0x30. Target 20,20 is no neighbour of
    // the last cell, so the facing repeats the step: 0x31.
    const std::uint8_t path2x[] = {10, 11};
    const std::uint8_t path2y[] = {10, 10};
    // The jump from 10 to 13 is sent as step code 0, yet the facing still works: target 14,10 is
    // next to the last cell, code 3.
    const std::uint8_t jumpX[] = {10, 13};
    // A single cell has no steps, and the facing alone is left: toward 6,7 it is code 4, giving
    // 0x40. With a far target there is no last step to fall back on, so it is 0.
    const std::uint8_t one[] = {5};
    const std::uint8_t oneY[] = {6};
    // One cell more than a walk sends. The 14 sent make 13 steps, an odd number, so the 7 step
    // bytes end in an empty nibble and the frame has 6 + 7 = 13 bytes.
    std::array<std::uint8_t, 15> lineX{};
    const std::array<std::uint8_t, 15> lineY{};
    for (std::size_t i = 0; i < lineX.size(); ++i)
    {
        lineX[i] = static_cast<std::uint8_t>(i);
    }
    // 300 is 0x012C, so its two bytes differ and a swapped byte order cannot pass unnoticed.
    const std::uint16_t areaTargets[] = {300, 2};
    const std::array<std::uint8_t, 4> item = {1, 2, 3, 4};
    std::array<std::uint8_t, 32> mark{};
    // Only the first and last byte are set, which shows that the mark is carried from end to end
    // at the right offset.
    mark[0] = 0x12;
    mark[31] = 0xEF;
    std::array<std::uint8_t, kOptionBlockBytes> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        // Different values in all places reveal a byte that is dropped or moved.
        block[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // Longer than a C1 frame's text may be. The chat frame keeps 59 bytes of it: 3 header bytes,
    // 10 for the name, 59 and a zero make 73.
    const std::string longLine(200, 'x');

    // Byte order is not uniform, so take it from the row and not from a similar request. 300 goes
    // out as 01 2C in most target and item indexes but as 2C 01 in the ally teleport, and money
    // amounts start with their low byte. Names are cut or zero-filled to a fixed field: 10 bytes
    // for characters, 8 for the guild being created. An event window of kind 1 turns bracket 3
    // into 15 under 0x90, while kind 2 sends it unchanged under 0x9A.
    const struct
    {
        const char* name;
        OutgoingPacket packet;
        Bytes bytes;
        // Part of the protocol, not a choice of the caller: requests that look alike differ, such
        // as the trade request, which is enciphered, and the trade answer, which is plain.
        bool encrypt;
    } cases[] = {
        // Movement and combat.
        {"walk ending beside the target faces it",
         buildWalk(path3x, path3y, 12, 12),
         {0xC1, 0x07, 0x10, 10, 10, 0x52, 0x34},
         kPlain},
        {"walk toward a far target keeps the last step's heading",
         buildWalk(path2x, path2y, 20, 20),
         {0xC1, 0x07, 0x10, 10, 10, 0x31, 0x30},
         kPlain},
        {"empty path", buildWalk({}, {}, 3, 3), {0xC1, 0x06, 0x10, 0, 0, 0}, kPlain},
        {"one cell faces the target", buildWalk(one, oneY, 6, 7), {0xC1, 0x06, 0x10, 5, 6, 0x40}, kPlain},
        {"one cell with a far target faces code 0", buildWalk(one, oneY, 9, 9), {0xC1, 0x06, 0x10, 5, 6, 0x00}, kPlain},
        {"15 cells send 14: 13 steps, last low nibble 0",
         buildWalk(lineX, lineY, 20, 0),
         {0xC1, 0x0D, 0x10, 0, 0, 0x3D, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x30},
         kPlain},
        {"spans of different sizes use the shorter",
         buildWalk(path3x, path2y, 12, 12),
         {0xC1, 0x07, 0x10, 10, 10, 0x31, 0x30},
         kPlain},
        {"a step between cells that are not neighbours is code 0",
         buildWalk(jumpX, path2y, 14, 10),
         {0xC1, 0x07, 0x10, 10, 10, 0x31, 0x00},
         kPlain},
        {"position", buildPosition(5, 6, 4), {0xC1, 0x06, 0x10, 5, 6, 0x40}, kPlain},
        {"cell", buildCell(7, 8), {0xC1, 0x05, 0x11, 7, 8}, kPlain},
        {"attack's hit frame", buildAttackHit(300, 4), {0xC1, 0x07, 0x15, 0x01, 0x2C, 100, 4}, kPlain},
        {"action", buildAction(2, 102), {0xC1, 0x05, 0x18, 2, 102}, kPlain},
        {"skill on a target", buildCastSkill(9, 300), {0xC1, 0x06, 0x19, 9, 0x01, 0x2C}, kEnc},
        {"skill at a cell without target",
         buildCastSkillAt(24, 100, 101, 0x40, 0x8A, 0xC0, kNoSkillTarget),
         {0xC1, 0x0B, 0x1E, 24, 100, 101, 0x40, 0x8A, 0xC0, 0xFF, 0xFF},
         kEnc},
        {"area skill",
         buildCastAreaSkill(5, 20, 30, 7, areaTargets),
         {0xC1, 0x0C, 0x1D, 5, 20, 30, 7, 2, 0x01, 0x2C, 0x00, 0x02},
         kEnc},
        {"area skill without targets",
         buildCastAreaSkill(5, 20, 30, 255, {}),
         {0xC1, 0x08, 0x1D, 5, 20, 30, 255, 0},
         kEnc},
        {"gate", buildTeleport(3, 0, 0), {0xC1, 0x06, 0x1C, 3, 0, 0}, kEnc},
        {"ally teleport sends the index low byte first",
         buildTeleportAlly(300, 5, 6),
         {0xC1, 0x07, 0xB0, 0x2C, 0x01, 5, 6},
         kEnc},
        {"chat line of 200 bytes is cut to 59 and a zero", buildChat("Hero", longLine),
         join({{0xC1, 73, 0x00}, chars("Hero"), Bytes(6, 0), Bytes(59, 'x'), {0}}), kPlain},
        {"empty chat line", buildChat("", ""), join({{0xC1, 14, 0x00}, Bytes(11, 0)}), kPlain},
        {"whisper", buildWhisper("TwelveLetter", "hi"), join({{0xC1, 16, 0x02}, chars("TwelveLett"), chars("hi"), {0}}),
         kPlain},

        // Items, shop, storage, mixing.
        {"move to any place keeps 255",
         buildMoveItem(ItemPlace::kInventory, 12, item, ItemPlace::kVault, kAnySlot),
         {0xC1, 0x0B, 0x24, 0, 12, 1, 2, 3, 4, 2, 255},
         kEnc},
        {"pick up", buildPickUpItem(300), {0xC1, 0x05, 0x22, 0x01, 0x2C}, kEnc},
        {"drop", buildDropItem(10, 20, 13), {0xC1, 0x06, 0x23, 10, 20, 13}, kEnc},
        {"use", buildUseItem(12, 0), {0xC1, 0x05, 0x26, 12, 0}, kEnc},
        {"item action 2B", buildItemAction2B(14, 1), {0xC1, 0x06, 0x2B, 0x00, 14, 1}, kPlain},
        {"buy", buildBuyItem(5), {0xC1, 0x04, 0x32, 5}, kEnc},
        {"sell", buildSellItem(12), {0xC1, 0x04, 0x33, 12}, kEnc},
        {"repair all at an NPC", buildRepairItem(kRepairAllSlot, 0), {0xC1, 0x05, 0x34, 0xFF, 0x00}, kEnc},
        {"vault withdrawal of 300",
         buildMoveVaultMoney(kVaultWithdraw, 300),
         {0xC1, 0x08, 0x81, 0x01, 0x2C, 0x01, 0x00, 0x00},
         kPlain},
        {"number entry, mode 0", buildNumberEntry(0, 1234, ""), join({{0xC1, 16, 0x83, 0, 0xD2, 0x04}, Bytes(10, 0)}),
         kEnc},
        {"number entry, mode 1", buildNumberEntry(1, 4321, "7654321"),
         join({{0xC1, 16, 0x83, 1, 0xE1, 0x10}, chars("7654321"), Bytes(3, 0)}), kEnc},
        {"select chaos mix 2", buildSelectChaosMix(2), {0xC1, 0x08, 0x88, 0x00, 0x02, 0x00, 0x00, 0x00}, kPlain},
        {"start chaos mix", buildStartChaosMix(3), {0xC1, 0x04, 0x86, 3}, kPlain},
        {"close chaos mix", buildCloseChaosMix(), {0xC1, 0x03, 0x87}, kPlain},

        // Trade, party, guild.
        {"trade request", buildTradeRequest(300), {0xC1, 0x05, 0x36, 0x01, 0x2C}, kEnc},
        {"trade answer", buildTradeAnswer(1), {0xC1, 0x04, 0x37, 1}, kPlain},
        {"trade money 300", buildTradeMoney(300), {0xC1, 0x08, 0x3A, 0x00, 0x2C, 0x01, 0x00, 0x00}, kPlain},
        {"trade accept", buildTradeOk(1), {0xC1, 0x04, 0x3C, 1}, kEnc},
        {"trade cancel", buildTradeCancel(), {0xC1, 0x03, 0x3D}, kEnc},
        {"party request 300", buildPartyRequest(300), {0xC1, 0x05, 0x40, 0x01, 0x2C}, kEnc},
        {"party answer", buildPartyAnswer(1, 300), {0xC1, 0x06, 0x41, 1, 0x01, 0x2C}, kEnc},
        {"party list", buildPartyListRequest(), {0xC1, 0x03, 0x42}, kPlain},
        {"party kick", buildPartyKick(2), {0xC1, 0x04, 0x43, 2}, kPlain},
        {"guild join request", buildGuildJoinRequest(300), {0xC1, 0x05, 0x50, 0x01, 0x2C}, kPlain},
        {"guild join answer", buildGuildJoinAnswer(0, 300), {0xC1, 0x06, 0x51, 0, 0x01, 0x2C}, kPlain},
        {"guild list", buildGuildListRequest(), {0xC1, 0x03, 0x52}, kPlain},
        {"guild member removal", buildGuildRemoveMember("Alpha", "Bravo12345X"),
         join({{0xC1, 23, 0x53}, chars("Alpha"), Bytes(5, 0), chars("Bravo12345")}), kPlain},
        {"guild master answer", buildGuildMasterAnswer(1), {0xC1, 0x04, 0x54, 1}, kPlain},
        {"guild creation cuts a 10-byte name to 8", buildGuildCreate("TenLetters", mark),
         join({{0xC1, 43, 0x55}, chars("TenLette"), {0x12}, Bytes(30, 0), {0xEF}}), kPlain},
        {"guild creation cancel", buildGuildCreateCancel(), {0xC1, 0x03, 0x57}, kPlain},
        {"answer to 0x61", buildAnswer61(1), {0xC1, 0x04, 0x61, 1}, kPlain},

        // NPC, event, move, options.
        {"talk to NPC", buildTalkToNpc(300), {0xC1, 0x05, 0x30, 0x01, 0x2C}, kEnc},
        {"close NPC dialog", buildCloseNpcDialog(), {0xC1, 0x03, 0x31}, kPlain},
        {"close vault", buildCloseVault(), {0xC1, 0x03, 0x82}, kPlain},
        {"move to a map", buildMoveRequest("Arena"), join({{0xC1, 13, 0x99}, chars("Arena"), Bytes(5, 0)}), kPlain},
        {"teleport window", buildTeleportWindowMove(3, 1), {0xC1, 0x06, 0xF3, 0xE9, 3, 1}, kPlain},
        {"event entry 0x90", buildEventEntry90(5, 3), {0xC1, 0x05, 0x90, 5, 3}, kPlain},
        {"event entry 0x9A", buildEventEntry9A(5, 3), {0xC1, 0x05, 0x9A, 5, 3}, kPlain},
        {"event window kind 1, bracket 3", buildEventEntry(1, 5, 3), {0xC1, 0x05, 0x90, 5, 15}, kPlain},
        {"event window kind 2, bracket 3", buildEventEntry(2, 5, 3), {0xC1, 0x05, 0x9A, 5, 3}, kPlain},
        {"event ticket", buildEventTicketQuery(1, 4), {0xC1, 0x05, 0x91, 1, 4}, kPlain},
        {"Rivaru Vadivi 0x95", buildRivaruVadivi95(7), {0xC1, 0x04, 0x95, 7}, kPlain},
        {"Rivaru Vadivi 0x97 amount",
         buildRivaruVadivi97(4, 300),
         {0xC1, 0x08, 0x97, 0x02, 4, 0x00, 0x2C, 0x01},
         kPlain},
        {"Rivaru Vadivi text of 12 gets a zero", buildRivaruVadiviText97("ABCDEFGHIJKL"),
         join({{0xC1, 17, 0x97, 0x03}, chars("ABCDEFGHIJKL"), {0}}), kPlain},
        {"Rivaru Vadivi text of 15 is cut to 13", buildRivaruVadiviText97("ABCDEFGHIJKLMNO"),
         join({{0xC1, 17, 0x97, 0x03}, chars("ABCDEFGHIJKLM")}), kPlain},
        {"Rivaru Vadivi 0x9D", buildRivaruVadivi9D("abc"), join({{0xC1, 16, 0x9D}, chars("abc"), Bytes(10, 0)}),
         kPlain},
        {"skill bar", buildSkillBar(block), join({{0xC1, 19, 0xF3, 0x30}, Bytes(block.begin(), block.end())}), kPlain},
        {"0x71 reply", buildEcho71(), {0xC1, 0x03, 0x71}, kPlain},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.packet.bytes, c.bytes) << c.name;
        EXPECT_EQ(c.packet.encrypt, c.encrypt) << c.name;
        // Has to stop the test here, because the next check reads byte 1.
        ASSERT_GE(c.packet.bytes.size(), 3u) << c.name;
        // The size is compared in full, so a frame of more than 255 bytes fails even if its length
        // byte matches the low 8 bits.
        EXPECT_EQ(c.packet.bytes[1], c.packet.bytes.size()) << c.name << ": length byte";
    }
    // The one-cell walk is the position request.
    EXPECT_EQ(buildWalk(one, oneY, 6, 7).bytes, buildPosition(5, 6, 4).bytes);
}

TEST(RequestBuildersTest, anAreaSkillListTooLongForOneFrameIsCutToWhatFits)
{
    // 200 targets would need 8 + 400 = 408 bytes, more than the one-byte length of a C1 frame can
    // express.
    std::vector<std::uint16_t> targets(200);
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        // The high byte is 1 throughout and the low byte is the index, so a target's place in the
        // list can be read off the frame.
        targets[i] = static_cast<std::uint16_t>(0x0100 + i);
    }
    const OutgoingPacket full = buildCastAreaSkill(1, 2, 3, 4, targets);
    // Eight bytes come before the targets and each takes two. The assertion guards the fixed
    // offsets read below.
    ASSERT_EQ(full.bytes.size(), 8 + 2 * kMaxAreaSkillTargets);
    EXPECT_LE(full.bytes.size(), 255u);
    EXPECT_EQ(full.bytes[1], full.bytes.size());
    // The count byte must give the number sent, not the 200 asked for, or the receiver would read
    // past the frame.
    EXPECT_EQ(full.bytes[7], kMaxAreaSkillTargets);
    // The targets sent are the first ones, in order.
    EXPECT_EQ(full.bytes[8], 0x01);
    EXPECT_EQ(full.bytes[9], 0x00);
    EXPECT_EQ(full.bytes[full.bytes.size() - 2], 0x01);
    // The last target sent has index cap - 1, so the cut drops the tail of the list.
    EXPECT_EQ(full.bytes.back(), kMaxAreaSkillTargets - 1);

    // A list of exactly the cap goes out whole, as the same frame.
    const std::span<const std::uint16_t> fits(targets.data(), kMaxAreaSkillTargets);
    EXPECT_EQ(buildCastAreaSkill(1, 2, 3, 4, fits).bytes, full.bytes);
}

TEST(RequestBuildersTest, stepDirectionsFollowTheCompass)
{
    const struct
    {
        int dx, dy;
        // Empty when the two cells are the same or not neighbours.
        std::optional<std::uint8_t> code;
    } cases[] = {
        {-1, -1, 0}, {0, -1, 1}, {1, -1, 2}, {1, 0, 3},  {1, 1, 4},   {0, 1, 5},
        {-1, 1, 6},  {-1, 0, 7}, {0, 0, {}}, {2, 0, {}}, {0, -2, {}}, {-1, 255, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(stepDirection(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
    }
}

TEST(RequestBuildersTest, anglesAndDirectionsConvertBothWays)
{
    // Checks the middle and both edges of all eight sectors. The lower edge belongs to the code
    // and the upper one to the next, hence -22.5 exactly but only +22.4.
    for (int code = 0; code < 8; ++code)
    {
        EXPECT_EQ(angleToDirection(directionToAngle(code)), code) << code;
        // Each code covers 45 degrees centred on its angle.
        EXPECT_EQ(angleToDirection(directionToAngle(code) + 22.4f), code) << code;
        EXPECT_EQ(angleToDirection(directionToAngle(code) - 22.5f), code) << code;
    }
    // The angle is code * 45 - 45: code 0 gives -45 and code 3 gives 90.
    EXPECT_FLOAT_EQ(directionToAngle(0), -45.0f);
    EXPECT_FLOAT_EQ(directionToAngle(3), 90.0f);

    // Code 1 lies around 0 degrees, so its sector crosses the turn: 337.4 is still code 0, 337.5
    // already code 1. Negative angles are brought into one turn first; -135 is 225, code 6. The
    // angle of 2^24 turns is about 6 billion degrees, beyond a 32-bit int, so whole turns have to
    // go before any conversion to an integer. NaN counts as 0 degrees, code 1.
    const struct
    {
        float degrees;
        std::uint8_t code;
    } cases[] = {
        {0.0f, 1},
        {90.0f, 3},
        {180.0f, 5},
        {270.0f, 7},
        {315.0f, 0},
        {337.4f, 0},
        {337.5f, 1},
        {359.0f, 1},
        {-45.0f, 0},
        {-90.0f, 7},
        {-135.0f, 6},
        {-180.0f, 5},
        {-350.0f, 1},
        {720.0f, 1},
        {360.0f * 16777216.0f, 1},
        {-360.0f * 16777216.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(angleToDirection(c.degrees), c.code) << c.degrees;
    }
}

TEST(RequestBuildersTest, headingBytesScaleDegreesTo256Steps)
{
    // The byte is degrees * 256 / 360, cut toward zero and then to 8 bits. 359 gives 255.3 and so
    // 255; 450 gives 320, which leaves 64; -90 gives -64, stored as 192. Rounding down instead
    // would turn the -10 row into 248. Infinity has no place on the circle and gives 0.
    const struct
    {
        float degrees;
        std::uint8_t value;
    } cases[] = {
        {0.0f, 0},
        {90.0f, 64},
        {180.0f, 128},
        {359.0f, 255},
        {360.0f, 0},
        {450.0f, 64},
        {-90.0f, 192},
        {-10.0f, 249}, // int(-7.1) is -7, cut to 8 bits
        {360.0f * 16777216.0f, 0},
        {-360.0f * 16777216.0f, 0}, // a whole number of turns beyond any int
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(headingByte(c.degrees), c.value) << c.degrees;
    }
}

TEST(RequestBuildersTest, guildMarksPackTwoCellsPerByteEarlierHigh)
{
    std::array<std::uint8_t, kGuildMarkCells> cells{};
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        // Consecutive cells get different colours, so two cells swapped inside a byte would show.
        cells[i] = static_cast<std::uint8_t>(i & 0x0F);
    }
    cells[0] = 0xF1; // only the low 4 bits of a cell count
    const PackedGuildMark packed = packGuildMark(cells);
    // Cells 0 and 1 both count as 1 here: the F of 0xF1 is masked off and does not spill into a
    // neighbour.
    EXPECT_EQ(packed[0], 0x11);
    // Byte n holds cells 2n and 2n + 1, the earlier in the high nibble: cells 2 and 3 give 0x23.
    EXPECT_EQ(packed[1], 0x23);
    EXPECT_EQ(packed[7], 0xEF);
    // Cells 16 and 17 start the colours over at 0 and 1.
    EXPECT_EQ(packed[8], 0x01);
    EXPECT_EQ(packed[31], 0xEF);

    const std::array<std::uint8_t, kGuildMarkCells> blank{};
    // Colour 0 in all cells packs to zero bytes, the same as a value-initialised mark.
    EXPECT_EQ(packGuildMark(blank), PackedGuildMark{});
}

} // namespace
} // namespace zq
