// Equipment look: appearance bytes, level codes, wings and helper codes, change records, hero slots, full sets.
#include "data/EquipmentLook.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::AppearanceBytes;
using zq::EquipmentLook;
using Part = zq::EquipmentLook::Part;

// Appearance bytes of a character wearing nothing, with the given wings/helper bits in E4 and E8.
AppearanceBytes nothingWorn(int wingsCode = 3, int helperCode = 3, int wingNumber = 0)
{
    // Each hand is a whole byte, with 255 for empty. Armor parts have a five-bit index: four bits
    // in bytes 2 to 4 and the fifth in the top bits of byte 8. All five set, 31, means nothing
    // worn. Byte 4 also holds the wings code in bits 2 and 3 and the helper code in bits 0 and 1,
    // and byte 8 the wing number in its low three bits.
    return {255,
            255,
            0xFF,
            0xFF,
            static_cast<std::uint8_t>(0xF0 | (wingsCode << 2) | helperCode),
            0,
            0,
            0,
            static_cast<std::uint8_t>(0xF8 | wingNumber),
            0};
}

TEST(EquipmentLookTest, appearanceBytesDecodeEveryPart)
{
    // Level codes: right 7, left 1, helm 2, armor 3, pants 4, gloves 5, boots 6.
    const std::uint32_t codes = 7u | 1u << 3 | 2u << 6 | 3u << 9 | 4u << 12 | 5u << 15 | 6u << 18;
    // Seven codes of three bits fill 21 bits, stored high byte first: codes is 0x1AC68F, so bytes
    // 5 to 7 are 0x1A, 0xC6 and 0x8F. Each armor part has its own block of 32 types, so index 2 in
    // the armor nibble gives 256 + 2.
    const AppearanceBytes bytes{5,
                                200,
                                0x12,
                                0x34,
                                0x50 | (1 << 2) | 2,
                                static_cast<std::uint8_t>(codes >> 16),
                                static_cast<std::uint8_t>(codes >> 8),
                                static_cast<std::uint8_t>(codes),
                                0x80,
                                0x80 | 0x04 | 0x01};
    const EquipmentLook look = zq::decodeEquipmentLook(bytes, nullptr);
    EXPECT_EQ(look.rightHand, (Part{5, 11, 1}));
    EXPECT_EQ(look.leftHand, (Part{200, 3, 0}));
    EXPECT_EQ(look.helm, (Part{224 + 17, 5, 1})); // fifth index bit from E8
    EXPECT_EQ(look.armor, (Part{256 + 2, 7, 0}));
    EXPECT_EQ(look.pants, (Part{288 + 3, 8, 0}));
    EXPECT_EQ(look.gloves, (Part{320 + 4, 9, 0}));
    EXPECT_EQ(look.boots, (Part{352 + 5, 10, 0}));
    EXPECT_EQ(look.wingsType, 385);
    // Helper code 2 gives 416 + 2 although bit 0 of the last byte is set; that bit matters with
    // helper code 3, where it means 419.
    EXPECT_EQ(look.helperType, 418);
}

TEST(EquipmentLookTest, emptyPartsKeepTheirLevelAndExcellentFlag)
{
    AppearanceBytes bytes = nothingWorn();
    bytes[7] = 7 | (1 << 6); // right hand code 7, helm code 1
    bytes[9] = 0x80 | 0x04;  // helm and right hand excellent
    const EquipmentLook look = zq::decodeEquipmentLook(bytes, nullptr);
    // The empty right hand reads level 0 in spite of its code 7, while the empty helm below keeps
    // level 3 from code 1. Both keep the excellent flag.
    EXPECT_EQ(look.rightHand, (Part{-1, 0, 1}));
    EXPECT_EQ(look.helm, (Part{-1, 3, 1}));
    EXPECT_EQ(look.armor, (Part{-1, 0, 0}));
    EXPECT_EQ(look.boots.type, -1);
    EXPECT_EQ(look.wingsType, -1);
    EXPECT_EQ(look.helperType, -1);

    // Index 15 without the fifth bit is a real helm.
    bytes[8] = 0x78;
    // Clearing the top bit of byte 8 turns helm index 31 into 15, so a nibble of F alone must not
    // be taken for an empty part.
    EXPECT_EQ(zq::decodeEquipmentLook(bytes, nullptr).helm.type, 224 + 15);
}

TEST(EquipmentLookTest, levelCodes)
{
    // Three bits cannot carry every level, so the low codes skip some: 1, 2 and 3 stand for 3, 5
    // and 7, and from code 4 on the levels run without gaps from 8 to 11.
    const int levels[8] = {0, 3, 5, 7, 8, 9, 10, 11};
    for (int code = 0; code < 8; ++code)
    {
        EXPECT_EQ(zq::appearanceLevel(code), levels[code]);
    }
}

TEST(EquipmentLookTest, wingsAndHelperCodes)
{
    zq::ClientInfo info;
    info.customWings = {{392, 0, 0, 0, 0, 0}, {400, 0, 0, 0, 0, 0}};
    struct Case
    {
        int wingsCode;
        int wingNumber;
        bool withInfo;
        int wings;
    };
    // Code 3 with a number gives 386 plus that number, so 2 gives 388, and needs no client
    // information. Codes 0 to 2 with number 0 give 384 plus the code. With a number they name a
    // custom wing, which must be in the list: code 1 with number 3 finds none, nor does code 0
    // with number 1 when there is no list.
    const Case cases[] = {{3, 0, true, -1},  {3, 2, true, 388},  {3, 7, false, 393},
                          {0, 0, true, 384}, {2, 0, false, 386}, {1, 2, true, 400},
                          {0, 1, true, 392}, {1, 3, true, -1},   {0, 1, false, -1}};
    for (const Case& c : cases)
    {
        const EquipmentLook look =
            zq::decodeEquipmentLook(nothingWorn(c.wingsCode, 3, c.wingNumber), c.withInfo ? &info : nullptr);
        EXPECT_EQ(look.wingsType, c.wings) << "code " << c.wingsCode << " number " << c.wingNumber;
    }

    AppearanceBytes helper = nothingWorn(3, 3);
    EXPECT_EQ(zq::decodeEquipmentLook(helper, nullptr).helperType, -1);
    helper[9] = 1;
    EXPECT_EQ(zq::decodeEquipmentLook(helper, nullptr).helperType, 419);
    EXPECT_EQ(zq::decodeEquipmentLook(nothingWorn(3, 0), nullptr).helperType, 416);
    EXPECT_EQ(zq::decodeEquipmentLook(nothingWorn(3, 2), nullptr).helperType, 418);
}

TEST(EquipmentLookTest, changeRecordsSetOrRemoveOnePart)
{
    EquipmentLook worn;
    worn.rightHand = {1, 5, 2};
    worn.leftHand = {2, 7, 0};
    worn.helm = {230, 9, 1};
    worn.boots = {358, 9, 0};
    worn.wingsType = 385;
    worn.helperType = 416;

    struct Case
    {
        zq::ItemBytes record;
        EquipmentLook expected;
    };
    // Builds the expected look as the worn one with a single change, so the comparison also proves
    // that the other parts were left alone.
    auto with = [&](auto change)
    {
        EquipmentLook look = worn;
        change(look);
        return look;
    };
    // The high half of byte 1 picks the part and the low half is the level code; byte 3 holds the
    // type's ninth bit on top and the excellent bits below. So 0x20, 0x69, 0x85 puts type 0x120 =
    // 288 on the boots, which shows that the type is not checked against the part. Removing a hand
    // item keeps its level, removing the helm resets it. Parts 9 and 15 change nothing.
    const Case cases[] = {
        {{7, 0x03, 0, 0x05},
         with(
             [](EquipmentLook& l) {
                 l.rightHand = {7, 7, 5};
             })},
        {{255, 0x03, 0, 0x05},
         with(
             [](EquipmentLook& l) {
                 l.rightHand = {-1, 5, 0};
             })}, // level kept
        {{255, 0x10, 0, 0},
         with(
             [](EquipmentLook& l) {
                 l.leftHand = {-1, 7, 0};
             })},
        {{255, 0x20, 0, 0}, with([](EquipmentLook& l) { l.helm = {}; })},
        {{0x20, 0x69, 0, 0x85},
         with(
             [](EquipmentLook& l) {
                 l.boots = {288, 0, 5};
             })}, // code 9: level 0
        {{0x40, 0x47, 0, 0x80},
         with(
             [](EquipmentLook& l) {
                 l.pants = {320, 11, 0};
             })},
        {{255, 0x70, 0, 0}, with([](EquipmentLook& l) { l.wingsType = -1; })},
        {{0x81, 0x7F, 0, 0x80}, with([](EquipmentLook& l) { l.wingsType = 385; })},
        {{0xA2, 0x80, 0, 0x80}, with([](EquipmentLook& l) { l.helperType = 418; })},
        {{255, 0x80, 0, 0}, with([](EquipmentLook& l) { l.helperType = -1; })},
        {{7, 0x90, 0, 0}, worn},
        {{7, 0xF0, 0, 0}, worn},
    };
    for (const Case& c : cases)
    {
        EquipmentLook look = worn;
        look.applyChange(c.record);
        EXPECT_EQ(look, c.expected) << "record " << int(c.record[0]) << " " << int(c.record[1]);
    }
}

TEST(EquipmentLookTest, heroSlotsGiveRealLevelsAndExcellentBits)
{
    std::array<zq::ItemSlot, 12> slots{};
    // The level sits in byte 1 from bit 3 up. It is the real level, so 13 comes through, which the
    // three-bit codes cannot express.
    slots[0] = {{5, 13 << 3, 0, 0x3F}, true};
    slots[1] = {{6, 0, 0, 0}, false};           // not present
    slots[2] = {{0xFF, 0, 0, 0x00}, true};      // the empty item
    slots[3] = {{0x02, 9 << 3, 0, 0x81}, true}; // type 258
    slots[7] = {{0x81, 15 << 3, 0, 0x81}, true};
    // Byte 0 is 0xFF as in the empty item of slot 2, but the ninth type bit is set, which makes it
    // 255 + 256 = 511.
    slots[8] = {{0xFF, 0, 0, 0x80}, true}; // type 511 is an item
    slots[9] = {{1, 0, 0, 0}, true};       // not read
    const EquipmentLook look = zq::equipmentLookFromSlots(slots);
    EXPECT_EQ(look.rightHand, (Part{5, 13, 0x3F}));
    EXPECT_EQ(look.leftHand, Part{});
    EXPECT_EQ(look.helm, Part{});
    EXPECT_EQ(look.armor, (Part{258, 9, 1}));
    EXPECT_EQ(look.wingsType, 385);
    EXPECT_EQ(look.helperType, 511);

    // A shorter list (the nine body slots) reads the same.
    EXPECT_EQ(zq::equipmentLookFromSlots(std::span(slots).first(9)), look);
}

TEST(EquipmentLookTest, fullSetNeedsMatchingPartsOfLevelNine)
{
    EquipmentLook look;
    look.helm = {230, 11, 0};
    look.armor = {262, 9, 0};
    look.pants = {294, 13, 0};
    look.gloves = {326, 10, 0};
    look.boots = {358, 12, 0};
    // The argument is the first part to count, in the order helm, armor, pants, gloves, boots, and
    // the result is the lowest level among those counted. From 0 that is the armor's 9, from 2 the
    // gloves' 10, from 4 the boots' 12. All five are number 6 in their block of 32 types, which
    // makes them one set.
    EXPECT_EQ(look.fullSetLevel(0), 9);
    EXPECT_EQ(look.fullSetLevel(2), 10);
    EXPECT_EQ(look.fullSetLevel(4), 12);

    EquipmentLook mixed = look;
    mixed.armor.type = 263; // another set
    EXPECT_EQ(mixed.fullSetLevel(0), 0);
    EXPECT_EQ(mixed.fullSetLevel(2), 10);

    EquipmentLook low = look;
    // One counted part below level 9 makes the result 0, not 8.
    low.gloves.level = 8;
    EXPECT_EQ(low.fullSetLevel(0), 0);

    EquipmentLook bare = look;
    bare.helm.type = -1;
    EXPECT_EQ(bare.fullSetLevel(0), 0);
    EXPECT_EQ(bare.fullSetLevel(1), 9);
    EXPECT_EQ(EquipmentLook{}.fullSetLevel(0), 0);
    // From 5 on no part is left to fail the check, so even an empty look gives the starting level
    // 9.
    EXPECT_EQ(EquipmentLook{}.fullSetLevel(5), 9);
}

} // namespace
