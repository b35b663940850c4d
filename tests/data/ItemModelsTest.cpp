// Item model catalog: the path and texture folder of every item group, invalid types and custom items.
#include "data/ItemModels.hpp"

#include <gtest/gtest.h>

namespace
{

// Groups hold 32 types each, and the usual file number is the place in the group plus one: type 33
// is the second of its group, Axe02. The rows sit mostly at the borders where that rule changes.
TEST(ItemModelsTest, pathOfEachGroup)
{
    struct Case
    {
        int type;
        const char* path; // empty: no model
        // Kept apart from the path because the two can differ: type 416 has its model in Player/
        // and its textures in Item/, and type 419 takes its textures from Skill/.
        const char* folder;
    };
    // In the group from 128 on, types 135 and 143 are arrows, 136 to 142 restart the crossbow
    // count at 01, and 144 returns to the place in the group: 144 - 128 + 1 = 17. Among the helms,
    // 234 to 238 count HelmElf from 01, and 239 goes on as HelmMale16.
    const Case cases[] = {
        {0, "Item/Sword01.bmd", "Item/"},
        {33, "Item/Axe02.bmd", "Item/"},
        {95, "Item/Mace32.bmd", "Item/"},
        {96, "Item/Spear01.bmd", "Item/"},
        {128, "Item/Bow01.bmd", "Item/"},
        {135, "Item/Arrows01.bmd", "Item/"},
        {136, "Item/CrossBow01.bmd", "Item/"},
        {142, "Item/CrossBow07.bmd", "Item/"},
        {143, "Item/Arrows02.bmd", "Item/"},
        {144, "Item/CrossBow17.bmd", "Item/"},
        {145, "Item/Bow18.bmd", "Item/"},
        {159, "Item/Bow32.bmd", "Item/"},
        {160, "Item/Staff01.bmd", "Item/"},
        {192, "Item/Shield01.bmd", "Item/"},
        {224, "Player/HelmMale01.bmd", "Player/"},
        {233, "Player/HelmMale10.bmd", "Player/"},
        {234, "Player/HelmElf01.bmd", "Player/"},
        {238, "Player/HelmElf05.bmd", "Player/"},
        {239, "Player/HelmMale16.bmd", "Player/"},
        {271, "Player/ArmorMale16.bmd", "Player/"},
        {288, "Player/PantMale01.bmd", "Player/"},
        {320, "Player/GloveMale01.bmd", "Player/"},
        {364, "Player/BootElf03.bmd", "Player/"},
        {384, "Item/Wing01.bmd", "Item/"},
        {390, "Item/Wing07.bmd", "Item/"},
        {391, "Item/Gem01.bmd", "Item/"},
        {394, "Item/Gem04.bmd", "Item/"},
        {399, "Item/Jewel15.bmd", "Item/"},
        {400, "Item/Gem10.bmd", "Item/"},
        {403, "Item/Gem13.bmd", "Item/"},
        {404, "", ""},
        {415, "", ""},
        {416, "Player/Helper01.bmd", "Item/"},
        {419, "Player/Helper04.bmd", "Skill/"},
        {420, "", ""},
        {424, "Item/Ring01.bmd", "Item/"},
        {425, "Item/Ring02.bmd", "Item/"},
        {426, "Item/Ring01.bmd", "Item/"},
        {427, "", ""},
        {428, "Item/Necklace01.bmd", "Item/"},
        {429, "Item/Necklace02.bmd", "Item/"},
        {430, "Item/Quest04.bmd", "Item/"},
        {431, "Item/Quest05.bmd", "Item/"},
        {432, "Item/EventDuskhold00.bmd", "Item/"},
        {434, "Item/EventDuskhold02.bmd", "Item/"},
        {435, "", ""},
        {448, "Item/Potion01.bmd", "Item/"},
        {454, "Item/Potion07.bmd", "Item/"},
        {455, "", ""},
        {456, "Item/Antidote01.bmd", "Item/"},
        {457, "Item/Beer01.bmd", "Item/"},
        {458, "Item/Scroll01.bmd", "Item/"},
        {459, "Item/MagicBox01.bmd", "Item/"},
        {460, "Item/Event01.bmd", "Item/"},
        {461, "Item/Jewel01.bmd", "Item/"},
        {462, "Item/Jewel02.bmd", "Item/"},
        {463, "Item/Gold01.bmd", "Item/"},
        {464, "Item/Jewel03.bmd", "Item/"},
        {465, "Item/Devil00.bmd", "Item/"},
        {467, "Item/Devil02.bmd", "Item/"},
        {468, "Item/Drink00.bmd", "Item/"},
        {469, "Item/ConChip00.bmd", "Item/"},
        {470, "Item/Jewel22.bmd", "Item/"},
        {471, "Item/Quest00.bmd", "Item/"},
        {474, "Item/Quest03.bmd", "Item/"},
        {475, "Item/Jewel27.bmd", "Item/"},
        {476, "Item/Jewel28.bmd", "Item/"},
        {477, "", ""},
        {479, "", ""},
        {480, "Item/Book01.bmd", "Item/"},
        {495, "Item/Book16.bmd", "Item/"},
        {496, "", ""},
        {509, "Item/Book14.bmd", "Item/"},
        {510, "", ""},
        {512, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases)
    {
        // No client info is passed, so the built-in names alone decide.
        const zq::ModelPath model = zq::itemModel(c.type, nullptr);
        // An empty expected path stands for an invalid model, which must also come back with empty
        // path and folder.
        EXPECT_EQ(model.valid, *c.path != '\0') << "type " << c.type;
        EXPECT_EQ(model.path, c.path) << "type " << c.type;
        EXPECT_EQ(model.textureFolder, c.folder) << "type " << c.type;
    }
}

TEST(ItemModelsTest, customItemsComeFirst)
{
    zq::ClientInfo info;
    // Type 0 is listed twice to show that the first entry wins. Type 404 has no built-in model,
    // yet a custom entry gives it one.
    info.customItems = {{260, 0, "MyArmor"}, {0, 0, "Blade"}, {0, 0, "Second"}, {404, 0, "Gem"}};
    // Armour folders use the number within the group, 260 - 256 = 4, while Item/ folders use the
    // whole type, as 404 shows below.
    EXPECT_EQ(zq::itemModel(260, &info), (zq::ModelPath{"Player/Custom/4/MyArmor.bmd", "Player/Custom/4/", true}));
    EXPECT_EQ(zq::itemModel(0, &info), (zq::ModelPath{"Item/Custom/0/Blade.bmd", "Item/Custom/0/", true}));
    EXPECT_EQ(zq::itemModel(404, &info), (zq::ModelPath{"Item/Custom/404/Gem.bmd", "Item/Custom/404/", true}));
    // A type that is not in the list falls back to the built-in name even when client info is
    // given.
    EXPECT_EQ(zq::itemModel(1, &info).path, "Item/Sword02.bmd");
    EXPECT_EQ(zq::itemModel(260, nullptr).path, "Player/ArmorMale05.bmd");
}

TEST(ItemModelsTest, numberedNames)
{
    // Numbers are padded to two digits but not cut, so 123 keeps its three. The number is used as
    // given, with no one added: 0 becomes Devil00.
    EXPECT_EQ(zq::numberedModelName("Monster", 5), "Monster05.bmd");
    EXPECT_EQ(zq::numberedModelName("Monster", 123), "Monster123.bmd");
    EXPECT_EQ(zq::itemModelNamed("Devil", 0), (zq::ModelPath{"Item/Devil00.bmd", "Item/", true}));
}

} // namespace
