// Item view parameters: view types, special models, scales, anchors, angles, armour offsets and overrides.
#include "data/ItemView.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using zq::Vec2;
using zq::Vec3;

TEST(ItemViewTest, viewOfEachKindOfItem)
{
    zq::ClientInfo info;
    // Indices 19 and 20 count from type 128, so they make 147 a bow and 148 a crossbow, which
    // decides the angles expected for both.
    info.customBows = {{19, true, false, 0}, {20, false, true, 0}};
    struct Case
    {
        int type;
        // The level sits in bits 3 to 6, so 8 is level 1 and 16 is level 2. The 100 in the table
        // is 64 + 32 + 4: its bit 2 is ignored and the level is 12.
        int optionByte;
        // A set flag adds 10 to the third angle of type 0: 15 becomes 25.
        bool flag;
        // The model to show, which can differ from the type. -1 stands for no model; such a view
        // has no anchor, zero angles and a scale of 0.0025.
        int viewType;
        float scale;
        Vec3 angles;
        std::optional<Vec2> anchor;
        int level;
    };
    // For some types the level picks another model. Type 435 shows 170, 19 or 146 at levels 0, 1
    // and 2 and nothing at 3; its angles are those of the shown item, but its scale is smaller,
    // 0.001 as type 19 instead of 0.0025. Type 459 has display models at levels 1 to 3, 5, 6, 8,
    // 11 and 12 and its own model at 7 and 13. Type 460 is itself at level 1 but not at 0 or 2.
    const Case cases[] = {
        {0, 56, true, 0, 0.0025f, {180, 270, 25}, Vec2{0.8f, 0.85f}, 7},
        {0, 0x88, false, 0, 0.0025f, {180, 270, 15}, Vec2{0.8f, 0.85f}, 1}, // bit-7 flag is not the level
        {33, 0, false, 33, 0.0025f, {180, 270, 15}, Vec2{0.8f, 0.7f}, 0},
        {64, 0, false, 64, 0.0025f, {180, 270, 15}, Vec2{0.5f, 0.6f}, 0},
        {106, 0, false, 106, 0.0018f, {180, 270, 20}, Vec2{0.6f, 0.65f}, 0},
        {128, 0, false, 128, 0.0025f, {180, 270, 15}, Vec2{0.5f, 0.6f}, 0},
        {135, 0, false, 135, 0.0012f, {0, 270, 15}, Vec2{0.5f, 0.6f}, 0},
        {143, 0, false, 143, 0.0011f, {0, 270, 15}, Vec2{0.7f, 0.7f}, 0},
        {145, 0, false, 145, 0.0025f, {0, 90, 15}, Vec2{0.5f, 0.5f}, 0},
        {147, 0, false, 147, 0.0025f, {0, 90, 15}, Vec2{0.5f, 0.5f}, 0},   // custom bow
        {148, 0, false, 148, 0.0025f, {90, 180, 20}, Vec2{0.7f, 0.7f}, 0}, // custom crossbow
        {136, 0, false, 136, 0.0025f, {90, 180, 20}, Vec2{0.7f, 0.7f}, 0},
        {146, 0, false, 146, 0.0025f, {90, 180, 20}, Vec2{0.7f, 0.7f}, 0},
        {165, 0, false, 165, 0.0022f, {180, 270, 15}, Vec2{0.6f, 0.55f}, 0},
        {170, 0, false, 170, 0.0019f, {180, 270, 15}, Vec2{0.6f, 0.55f}, 0},
        {19, 0, false, 19, 0.0025f, {180, 270, 15}, Vec2{0.8f, 0.85f}, 0},
        {192, 0, false, 192, 0.0025f, {270, 270, 0}, Vec2{0.5f, 0.6f}, 0},
        {207, 0, false, 207, 0.0025f, {270, 270, 0}, Vec2{0.5f, 0.7f}, 0},
        {208, 0, false, 208, 0.0025f, {270, 270, 0}, Vec2{0.5f, 0.9f}, 0},
        {258, 0, false, 258, 0.0039f, {270, -10, 0}, Vec2{0.5f, 1.05f}, 0},
        {259, 0, false, 259, 0.0039f, {270, -10, 0}, Vec2{0.5f, 1.1f}, 0},
        {271, 0, false, 271, 0.0039f, {270, -10, 0}, Vec2{0.5f, 1.0f}, 0},
        {288, 0, false, 288, 0.0033f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {320, 0, false, 320, 0.0038f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {352, 0, false, 352, 0.0032f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {385, 0, false, 385, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.6f}, 0},
        {387, 0, false, 387, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.45f}, 0},
        {388, 0, false, 388, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.4f}, 0},
        {389, 0, false, 389, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.75f}, 0},
        {390, 0, false, 390, 0.0015f, {270, -10, 0}, Vec2{0.5f, 0.55f}, 0},
        {397, 0, false, 397, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.75f}, 0},
        {416, 0, false, 416, 0.0025f, {270, -10, 0}, Vec2{0.5f, 0.7f}, 0},
        {419, 0, false, 419, 0.0025f, {-90, -90, 0}, Vec2{0.5f, 0.7f}, 0},
        {428, 0, false, 428, 0.0025f, {360, 0, 0}, Vec2{0.5f, 0.7f}, 0},
        {430, 0, false, 430, 0.003f, {270, -10, 0}, Vec2{0.6f, 1.0f}, 0},
        {432, 0, false, 432, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {433, 0, false, 433, 0.0018f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {434, 0, false, 434, 0.0018f, {290, 0, 0}, Vec2{0.5f, 0.75f}, 0},
        {435, 0, false, 170, 0.001f, {180, 270, 15}, Vec2{0.5f, 0.5f}, 0},
        {435, 8, false, 19, 0.001f, {180, 270, 15}, Vec2{0.7f, 0.8f}, 0},
        {435, 16, false, 146, 0.0015f, {90, 180, 20}, Vec2{0.7f, 0.7f}, 0},
        {435, 24, false, -1, 0.0025f, {0, 0, 0}, std::nullopt, 0},
        {448, 0, false, 448, 0.0035f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 0},
        {457, 0, false, 457, 0.0035f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 0},
        {457, 8, false, 1007, 0.0025f, {270, 0, 0}, Vec2{0.5f, 0.8f}, 1},
        {459, 8, false, 1004, 0.0025f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 1},
        {459, 16, false, 1005, 0.0025f, {270, 0, 0}, Vec2{0.5f, 0.95f}, 2},
        {459, 24, false, 1006, 0.0039f, {270, 90, 0}, Vec2{0.5f, 0.5f}, 3},
        {459, 40, false, 1008, 0.0015f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 5},
        {459, 48, false, 1009, 0.0019f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 6},
        {459, 56, false, 459, 0.0035f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 7},
        {459, 64, false, 1010, 0.001f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 8},
        {459, 88, false, 1010, 0.001f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 11},
        {459, 100, false, 1010, 0.001f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 12},
        {459, 104, false, 459, 0.0035f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 13},
        {460, 0, false, 1000, 0.0025f, {180, 0, 0}, Vec2{0.5f, 0.5f}, 0},
        {460, 8, false, 460, 0.0035f, {270, 90, 0}, Vec2{0.5f, 0.5f}, 1},
        {460, 16, false, 1001, 0.0025f, {90, 0, 0}, Vec2{0.5f, 0.5f}, 2},
        {466, 0, false, 466, 0.0035f, {270, -10, 0}, Vec2{0.5f, 0.5f}, 0},
        {468, 0, false, 468, 0.0035f, {270, 0, 0}, Vec2{0.5f, 0.95f}, 0},
        {469, 0, false, 469, 0.002f, {270, -10, 0}, Vec2{0.5f, 0.5f}, 0},
        {469, 8, false, 1011, 0.0015f, {-90, -20, -20}, Vec2{0.4f, 0.8f}, 1},
        {469, 16, false, -1, 0.0025f, {0, 0, 0}, std::nullopt, 0},
        {471, 0, false, 471, 0.0025f, {270, -10, 0}, Vec2{0.5f, 0.95f}, 0},
        {473, 0, false, 473, 0.0028f, {270, -10, 0}, Vec2{0.5f, 0.9f}, 0},
        {480, 0, false, 480, 0.0025f, {270, -10, 0}, Vec2{0.5f, 0.6f}, 0},
    };
    for (const Case& c : cases)
    {
        const zq::ItemView view = zq::itemView(c.type, c.optionByte, c.flag, &info);
        const std::string where = "type " + std::to_string(c.type) + " option byte " + std::to_string(c.optionByte);
        EXPECT_EQ(view.viewType, c.viewType) << where;
        EXPECT_FLOAT_EQ(view.scale, c.scale) << where;
        EXPECT_EQ(view.angles, c.angles) << where;
        EXPECT_EQ(view.hasAnchor, c.anchor.has_value()) << where;
        // Without an anchor the field still holds {0.5, 0.6}, so callers must test hasAnchor
        // rather than the value: type 64 has the same pair as a real anchor.
        EXPECT_EQ(view.anchor, c.anchor.value_or(Vec2{0.5f, 0.6f})) << where;
        EXPECT_EQ(view.level, c.level) << where;
        EXPECT_EQ(view.offset, Vec2{}) << where;
    }
}

TEST(ItemViewTest, armourPartsUseThePlayerSkeletonWithAnOffset)
{
    // Each type is the first of its group of 32, and offsets[i] belongs to types[i], so the two
    // arrays must be changed together.
    const int types[] = {224, 256, 288, 320, 352};
    const float offsets[] = {-160.0f, -100.0f, -50.0f, -70.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
    {
        const zq::ItemView view = zq::itemView(types[i], 0, false, nullptr);
        EXPECT_TRUE(view.usesPlayerSkeleton) << types[i];
        EXPECT_EQ(view.verticalOffset, offsets[i]) << types[i];
    }
    // 192 and 384 start the groups just before and just after the armour ranges.
    EXPECT_FALSE(zq::itemView(192, 0, false, nullptr).usesPlayerSkeleton);
    EXPECT_FALSE(zq::itemView(384, 0, false, nullptr).usesPlayerSkeleton);
}

TEST(ItemViewTest, overrideReplacesTheComputedValues)
{
    zq::ClientInfo info;
    // A record holds type, offset, angles and scale. Type 0 has two, and the first one wins, so
    // the 9s must not show up.
    info.itemViews = {{0, {3.0f, -4.0f}, {10.0f, 20.0f, 30.0f}, 0.5f},
                      {0, {9, 9}, {9, 9, 9}, 9.0f},
                      {224, {1.0f, 2.0f}, {0, 0, 0}, 0.25f},
                      {19, {1, 1}, {1, 1, 1}, 1.0f},
                      {459, {1, 1}, {1, 1, 1}, 1.0f}};
    // 7 << 3 is level 7. The set flag would give a third angle of 25, but the record's 30 is taken
    // as it is. Level and anchor still come from the computation.
    const zq::ItemView sword = zq::itemView(0, 7 << 3, true, &info);
    EXPECT_EQ(sword.viewType, 0);
    EXPECT_EQ(sword.offset, (Vec2{3.0f, -4.0f}));
    EXPECT_EQ(sword.angles, (Vec3{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(sword.scale, 0.5f);
    EXPECT_EQ(sword.level, 7);
    EXPECT_EQ(sword.anchor, (Vec2{0.8f, 0.85f}));

    // A record for an armour part also turns off the player skeleton and the vertical offset of
    // -160 that type 224 has without one.
    const zq::ItemView helm = zq::itemView(224, 0, false, &info);
    EXPECT_EQ(helm.scale, 0.25f);
    EXPECT_FALSE(helm.usesPlayerSkeleton);
    EXPECT_EQ(helm.verticalOffset, 0.0f);

    // Not for the box of type 435 (shown as 19), nor for special display models.
    EXPECT_FLOAT_EQ(zq::itemView(435, 8, false, &info).scale, 0.001f);
    // Level 5 shows model 1008, so the record for 459 is passed over.
    EXPECT_FLOAT_EQ(zq::itemView(459, 40, false, &info).scale, 0.0015f);
    // Level 7 shows 459 itself, so the record applies again.
    EXPECT_EQ(zq::itemView(459, 56, false, &info).scale, 1.0f);
}

TEST(ItemViewTest, specialModelsAndTheOptionByteWidth)
{
    struct Case
    {
        int viewType;
        const char* path;
    };
    // Each number here also appears as a view type in the table of the first test, so the two
    // lists must be kept in step.
    const Case cases[] = {{1000, "Item/Event02.bmd"},    {1001, "Item/Event03.bmd"},
                          {1004, "Item/MagicBox02.bmd"}, {1005, "Item/MagicBox04.bmd"},
                          {1006, "Item/MagicBox05.bmd"}, {1007, "Item/Beer02.bmd"},
                          {1008, "Item/MagicBox06.bmd"}, {1009, "Item/MagicBox07.bmd"},
                          {1010, "Item/MagicBox08.bmd"}, {1011, "Item/EventDuskhold03.bmd"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::itemViewModel(c.viewType), c.path);
    }
    // 1002 and 1003 are gaps inside the range, 999 and 1012 lie just outside it, and 0 is an
    // ordinary type; each gives no path, not an empty one.
    for (int none : {1002, 1003, 999, 1012, 0, -1})
    {
        EXPECT_EQ(zq::itemViewModel(none), std::nullopt) << none;
    }
    // 0x108 does not fit in a byte. Read whole it is level 33, for which 459 keeps its own type.
    EXPECT_EQ(zq::itemViewType(459, 0x108), 459);
    // Cut to the low byte it is 0x08, level 1, which shows 1004. The two functions are therefore
    // not interchangeable for wider values.
    EXPECT_EQ(zq::itemViewTypeOf(459, 0x108), 1004);
}

} // namespace
