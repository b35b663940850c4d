// Character types to models through the fixed tables; picking boxes, action speeds, sounds.
#include "data/CharacterModels.hpp"

#include <algorithm>
#include <cstdio>
#include <span>

namespace zq
{

namespace
{

// One monster type's model and size. monsterRowOf reads these rows for the index and scale, and
// monsterModel walks them again, because a type without a row here keeps the default effect kind
// and first two options.
struct MonsterRow
{
    int type;
    // Counts from 0, while the model files count from 1: type 2 has index 2 and loads
    // Monster03.bmd. The same index selects the picking box, the action speeds and the sounds.
    int index;
    float scale;
};

// Character type: monster model index and scale.
constexpr MonsterRow kMonsters[] = {
    {0, 0, 0.8f},    {1, 1, 0.85f},   {2, 2, 0.5f},    {3, 9, 0.4f},     {4, 0, 1.15f},   {5, 1, 1.1f},
    {6, 4, 0.85f},   {7, 5, 1.6f},    {8, 0, 1.0f},    {9, 4, 1.1f},     {10, 3, 0.8f},   {11, 7, 0.9f},
    {12, 6, 0.6f},   {13, 8, 1.1f},   {17, 10, 0.9f},  {18, 11, 1.5f},   {19, 12, 1.1f},  {20, 13, 1.4f},
    {21, 14, 0.95f}, {22, 15, 0.9f},  {23, 16, 1.15f}, {24, 17, 0.9f},   {25, 18, 1.1f},  {26, 19, 0.8f},
    {27, 20, 1.1f},  {28, 21, 0.8f},  {29, 22, 0.95f}, {30, 23, 0.75f},  {31, 24, 1.3f},  {32, 25, 0.9f},
    {33, 19, 1.2f},  {35, 11, 1.3f},  {36, 28, 1.2f},  {37, 26, 1.1f},   {38, 27, 1.6f},  {39, 28, 1.2f},
    {40, 29, 1.3f},  {41, 30, 1.1f},  {42, 31, 1.3f},  {43, 2, 0.7f},    {44, 31, 0.9f},  {45, 33, 0.6f},
    {46, 34, 1.0f},  {47, 35, 1.1f},  {48, 36, 1.4f},  {49, 37, 1.0f},   {50, 38, 1.8f},  {51, 33, 1.0f},
    {52, 35, 1.4f},  {53, 39, 1.8f},  {54, 40, 1.1f},  {57, 41, 1.4f},   {58, 42, 1.8f},  {59, 42, 2.1f},
    {60, 43, 2.2f},  {61, 44, 1.5f},  {62, 45, 1.5f},  {63, 44, 1.9f},   {64, 46, 1.2f},  {65, 47, 1.3f},
    {66, 48, 1.7f},  {67, 27, 1.6f},  {68, 49, 1.4f},  {69, 50, 1.0f},   {70, 51, 1.3f},  {71, 52, 1.1f},
    {72, 53, 1.45f}, {73, 54, 0.8f},  {74, 52, 1.3f},  {75, 54, 1.0f},   {77, 55, 1.0f},  {78, 19, 0.8f},
    {79, 31, 0.9f},  {80, 36, 1.4f},  {81, 34, 1.0f},  {82, 42, 1.8f},   {83, 41, 1.4f},  {131, 61, 0.8f},
    {132, 60, 0.8f}, {133, 60, 0.8f}, {134, 60, 0.8f}, {150, 32, 0.12f}, {151, 40, 1.3f},
};
// Pins the number of rows so that one lost or doubled in an edit stops the build; adding a type
// means raising this number too.
static_assert(std::size(kMonsters) == 83);

// Six character types that share one model and scale, so that a change to the model is made in one
// place.
struct GroupRow
{
    std::array<int, 6> types;
    int index;
    float scale;
};

// None of these types has a row in kMonsters, so they reach monsterModel with the group's index
// and scale but get none of the per-type effect kinds and options set there.
constexpr GroupRow kGroups[] = {
    {{84, 90, 96, 113, 119, 125}, 47, 1.1f},   {{85, 91, 97, 114, 120, 126}, 46, 1.1f},
    {{86, 92, 98, 115, 121, 127}, 59, 1.0f},   {{87, 93, 99, 116, 122, 128}, 58, 0.8f},
    {{88, 94, 111, 117, 123, 129}, 57, 1.19f}, {{89, 95, 112, 118, 124, 130}, 62, 1.2f},
};

// A character type drawn from the skeleton files, with its own scale and effect kind. These types
// have no monster row, so their monster index stays 0.
struct SkeletonRow
{
    int type;
    // The file number, 1 to 3, for Skill/Skeleton0N.bmd. With 0 there is no model file: the key's
    // kind becomes 2 instead of 3 and the path stays empty, as for type 34.
    int number;
    float scale;
    int effectKind;
};

constexpr SkeletonRow kSkeletons[] = {{14, 1, 0.95f, 0}, {15, 2, 1.1f, 1}, {16, 3, 1.2f, 1},
                                      {34, 0, 0.9f, 0},  {55, 1, 1.4f, 1}, {56, 1, 0.8f, 0}};

// A character type drawn with a model from the current map's object folder, so the same type loads
// a different file when the folder number changes.
struct ObjectRow
{
    int type;
    // Counts from 0 like the monster index; characterModel adds 1 for the file name.
    int index;
};

constexpr ObjectRow kObjects[] = {{100, 39}, {101, 40}, {102, 51}, {103, 25}};

// The body-part models of the NPCs built from human parts, one list after the other.
constexpr const char* kBodyParts[] = {
    "ManHead01",   "ManUpper02",   "ManGloves02",   "ManBoots01",    "ManHead02",     "ManUpper02", "ManGloves02",
    "ManBoots02",  "ManHead01",    "ManUpper01",    "ManGloves01",   "ManBoots01",    "GirlHead01", "GirlUpper01",
    "GirlLower01", "FemaleHead02", "FemaleUpper02", "FemaleLower02", "FemaleBoots02",
};
// NPC rows point into this list by position, so a name inserted in the middle shifts the parts of
// the rows after it. The last row, type 255, uses places 15 to 18, which ends exactly at 19.
static_assert(std::size(kBodyParts) == 19);

// An NPC with its own file in the NPC folder, and the stretch of kBodyParts drawn with it.
struct NpcRow
{
    int type;
    const char* model;
    float scale;
    // The place in kBodyParts of the first part. Type 248 has 4 and a count of 4, which gives
    // ManHead02, ManUpper02, ManGloves02 and ManBoots02.
    int firstPart;
    // With 0 the loop over the parts does not run, and firstPart has no effect.
    int partCount;
    // Copied over the model's option1 even when it is -1, which is also that field's default.
    int option1;
};

// Types 234, 236, 247 and 249 are left out because both characterModelKey and characterModel
// handle them in a switch; a row added here for one of them would win over its case.
constexpr NpcRow kNpcs[] = {
    {230, "Man01", 0.9f, 0, 4, -1},          {231, "ZezoduTrader01", 0.9f, 0, 0, -1},
    {232, "Duskhold01", 1.0f, 0, 0, -1},     {233, "Duskhold02", 1.0f, 0, 0, -1},
    {235, "Sevina01", 1.0f, 0, 0, -1},       {237, "DevilNpc01", 0.9f, 0, 0, -1},
    {238, "MixNpc01", 0.9f, 0, 0, 1},        {239, "Tournament01", 0.9f, 0, 0, -1},
    {240, "Storage01", 0.9f, 0, 0, -1},      {241, "Master01", 0.9f, 0, 0, -1},
    {242, "ElfWizard01", 0.9f, 0, 0, 1},     {243, "ElfMerchant01", 0.9f, 0, 0, -1},
    {244, "SnowMerchant01", 0.9f, 0, 0, -1}, {245, "SnowWizard01", 0.9f, 0, 0, -1},
    {246, "SnowSmith01", 0.9f, 0, 0, -1},    {248, "Man01", 0.9f, 4, 4, -1},
    {250, "Man01", 0.9f, 8, 4, -1},          {251, "Smith01", 0.95f, 0, 0, -1},
    {253, "Girl01", 0.9f, 12, 3, -1},        {254, "Wizard01", 0.9f, 0, 0, -1},
    {255, "Female01", 0.9f, 15, 4, -1},
};
// Pins the number of rows, so adding an NPC means raising this number too.
static_assert(std::size(kNpcs) == 21);

// The sound names of one monster index, without folder and extension, which monsterSounds adds.
// The five places are idle 1, idle 2, attack 1, attack 2 and die.
struct SoundRow
{
    int index;
    std::array<const char*, 5> names; // empty: not played
};

// Indices 38, 56, 60 and 61 have no row, so from index 39 on a row's place differs from its index,
// and rows must be found by searching.
constexpr SoundRow kSounds[] = {
    {0, {"mBull1", "mBull2", "mBullAttack1", "mBullAttack2", "mBullDie"}},
    {1, {"mHound1", "mHound2", "mHoundAttack1", "mHoundAttack2", "mHoundDie"}},
    {2, {"mBudge1", "mBudgeAttack1", "mBudgeAttack1", "mBudgeAttack1", "mBudgeDie"}},
    {3, {"mDarkKnight1", "mDarkKnight2", "mDarkKnightAttack1", "mDarkKnightAttack2", "mDarkKnightDie"}},
    {4, {"mWizard1", "mWizard2", "mWizardAttack1", "mWizardAttack2", "mWizardDie"}},
    {5, {"mGiant1", "mGiant2", "mGiantAttack1", "mGiantAttack2", "mGiantDie"}},
    {6, {"mLarva1", "mLarva2", "mLarva1", "mLarva2", "mLarva2"}},
    {7, {"mGhost1", "mGhost2", "mGhostAttack1", "mGhostAttack2", "mGhostDie"}},
    {8, {"mHellSpider1", "mHellSpiderAttack1", "mHellSpiderAttack1", "mHellSpiderAttack1", "mHellSpiderDie"}},
    {9, {"mSpider1", "mSpider1", "mSpider1", "mSpider1", "mSpider1"}},
    {10, {"mOgre1", "mOgre2", "mOgreAttack1", "mOgreAttack2", "mOgreDie"}},
    {11, {"mGorgon1", "mGorgon2", "mGorgonAttack1", "mGorgonAttack2", "mGorgonDie"}},
    {12, {"mYeti1", "mYeti1", "mYetiAttack1", "mYetiAttack1", "mYetiDie"}},
    {13, {"mYeti1", "mYeti2", "mYetiAttack1", "mYetiAttack1", "mYetiDie"}},
    {14, {"", "", "mAssassinAttack1", "mAssassinAttack2", "mAssassinDie"}},
    {15, {"mIceMonster1", "mIceMonster2", "mIceMonster1", "mIceMonster1", "mIceMonsterDie"}},
    {16, {"mHomord1", "mHomord2", "mHomordAttack1", "mHomordAttack1", "mHomordDie"}},
    {17, {"mWorm1", "mWorm1", "mWormDie", "mWormDie", "mWormDie"}},
    {18, {"mIceQueen1", "mIceQueen2", "mIceQueenAttack1", "mIceQueenAttack2", "mIceQueenDie"}},
    {19, {"mGoblin1", "mGoblin2", "mGoblinAttack1", "mGoblinAttack2", "mGoblinDie"}},
    {20, {"mScorpion1", "mScorpion2", "mScorpionAttack1", "mScorpionAttack2", "mScorpionDie"}},
    {21, {"mBeetle1", "mBeetle1", "mBeetleAttack1", "mBeetleAttack1", "mBeetleDie"}},
    {22, {"mHunter1", "mHunter2", "mHunterAttack1", "mHunterAttack2", "mHunterDie"}},
    {23, {"mWoodMon1", "mWoodMon2", "mWoodMonAttack1", "mWoodMonAttack2", "mWoodMonDie"}},
    {24, {"mArgon1", "mArgon2", "mArgonAttack1", "mArgonAttack2", "mArgonDie"}},
    {25, {"mGolem1", "mGolem2", "mGolemAttack1", "mGolemAttack2", "mGolemDie"}},
    {26, {"mYeti1", "mYeti1", "mSatanAttack1", "mSatanAttack1", "mYetiDie"}},
    {27, {"mBalrog1", "mBalrog2", "mWizardAttack2", "mGorgonAttack2", "mBalrogDie"}},
    {28, {"mShadow1", "mShadow2", "mShadowAttack1", "mShadowAttack2", "mShadowDie"}},
    {29, {"mDarkKnight1", "mDarkKnight2", "mDarkKnightAttack1", "mDarkKnightAttack2", "mDarkKnightDie"}},
    {30, {"mBull1", "mBull2", "mBullAttack1", "mBullAttack2", "mBullDie"}},
    {31, {"mYeti1", "mYeti1", "mBullAttack1", "mBullAttack1", "mYetiDie"}},
    {32, {"mBali1", "mBali2", "mBaliAttack1", "mBaliAttack2", "mBali2"}},
    {33, {"mBahamut1", "mBahamut1", "mYeti1", "mYeti1", "mBahamut1"}},
    {34, {"mBepar1", "mBepar2", "", "", "mBepar2"}},
    {35, {"mValkyrie1", "mValkyrie1", "mBaliAttack2", "mBaliAttack2", "mValkyrieDie"}},
    {36, {"mLizardKing1", "mLizardKing2", "mLizardKing1", "mLizardKing2", "mGorgonDie"}},
    {37, {"mHydra1", "mHydra1", "mHydraAttack1", "mHydraAttack1", "mHydra1"}},
    {39, {"mDarkKnight1", "mDarkKnight2", "mDarkKnightAttack1", "mDarkKnightAttack2", "mDarkKnightDie"}},
    {40, {"mLizardKing1", "mLizardKing2", "mLizardKing1", "mLizardKing2", "mGorgonDie"}},
    {41, {"iron1", "iron1", "iron_attack1", "iron_attack1", "iron_attack1"}},
    {42, {"jaikan1", "jaikan2", "jaikan_attack1", "jaikan_attack2", "jaikan_die"}},
    {43, {"blood1", "blood1", "blood_attack1", "blood_attack2", "blood_die"}},
    {44, {"death1", "death1", "death_attack1", "death_attack1", "death_die"}},
    {45, {"mutant1", "mutant2", "mutant_attack1", "mutant_attack1", "mutant_attack1"}},
    {46, {"", "", "mOrcArcherAttack1", "mOrcArcherAttack1", "mBullDie"}},
    {47, {"mHunter2", "mHunter2", "mOrcCapAttack1", "mOrcCapAttack1", "mBullDie"}},
    {48, {"mCursedKing1", "mCursedKing2", "", "", "mCursedKingDie1"}},
    {49, {"mMolt1", "mMolt1", "mMoltAttack1", "mMoltAttack1", "mMoltDie"}},
    {50, {"mAlquamosAttack1", "mAlquamosAttack1", "mAlquamosAttack1", "mAlquamosAttack1", "mAlquamosDie"}},
    {51, {"mRainner1", "", "mRainnerAttack1", "mRainnerAttack1", "mRainnerDie"}},
    {52, {"mMegaCrust1", "mMegaCrust1", "mMegaCrustAttack1", "mMegaCrustAttack1", "mMegaCrustDie"}},
    {53, {"mPhantom1", "mPhantom1", "mPhantomAttack1", "mPhantomAttack1", "mPhantomDie"}},
    {54, {"mDrakan1", "mDrakan1", "mDrakanAttack1", "mDrakanAttack1", "mDrakanDie"}},
    {55, {"mPhoenix1", "mPhoenix1", "mPhoenixAttack1", "mPhoenixAttack1", ""}},
    {57, {"mRedSkull", "", "mRedSkullAttack", "", "mRedSkullDie"}},
    {58, {"mHunter2", "", "", "", "mGhaintOrgerDie"}},
    {59, {"mHunter2", "", "mBlackSkullAttack", "", "mBlackSkullDie"}},
    {62, {"mMagicSkull", "", "", "", "mMagicSkull"}},
};
// Pins the number of rows: 0 to 37, 39 to 55, 57 to 59 and 62 make 59.
static_assert(std::size(kSounds) == 59);

// Fills a printf format that takes one or two integers. A format with a single placeholder uses
// the first number, and the surplus argument is ignored, so such callers pass 0 for the second.
std::string numbered(const char* format, int a, int b)
{
    char text[64];
    // The size limit cuts a longer text short instead of writing past the buffer; the formats used
    // here stay well below 64 characters.
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Backslashes become slashes, leading separators go and runs of separators become one slash.
std::string normalisedFolder(std::string_view text)
{
    std::string folder;
    for (char c : text)
    {
        const char slash = c == '\\' ? '/' : c;
        // An empty result means a leading separator, and a slash at the end means a repeated one;
        // both are dropped. A single closing slash is kept but none is added, which matters
        // because characterModel appends the model name directly to the folder.
        if (slash == '/' && (folder.empty() || folder.back() == '/'))
        {
            continue;
        }
        folder += slash;
    }
    return folder;
}

bool contains(std::initializer_list<int> list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The monster model index and scale of a type from its monster row, a group row taking precedence; left as they
// are when no row has the type.
void monsterRowOf(int type, int& index, float& scale)
{
    for (const MonsterRow& row : kMonsters)
    {
        if (row.type == type)
        {
            index = row.index;
            scale = row.scale;
        }
    }
    // Runs after the monster rows so that a group row overwrites what they set. Neither loop stops
    // at a match, so within a table the last matching row would win.
    for (const GroupRow& group : kGroups)
    {
        if (std::find(group.types.begin(), group.types.end(), type) != group.types.end())
        {
            index = group.index;
            scale = group.scale;
        }
    }
}

// Finds the first row with the type by a linear search, or gives null. The pointer leads into the
// searched table itself, so it holds as long as that table is neither destroyed nor changed.
// Callers passing an array name the row type explicitly, because it cannot be deduced through the
// conversion to a span.
template <typename Row> const Row* rowOf(std::span<const Row> rows, int type)
{
    const auto at = std::find_if(rows.begin(), rows.end(), [type](const Row& row) { return row.type == type; });
    return at != rows.end() ? &*at : nullptr;
}

// The pointer leads into info.customCharacters and must not be kept beyond a change to that
// vector. When two entries have the same type, the first one counts.
const CustomCharacter* customOf(const ClientInfo& info, int type)
{
    return rowOf(std::span<const CustomCharacter>(info.customCharacters), type);
}

// Fills in a type that none of the earlier rules in characterModel took. A type without any row
// keeps what the model already holds, index 0 and scale 0.9, and so gets Monster01.bmd.
void monsterModel(int type, CharacterModelInfo& model)
{
    monsterRowOf(type, model.monsterIndex, model.scale);
    for (const MonsterRow& row : kMonsters)
    {
        if (row.type == type)
        {
            // This chain sets the effect kind and the next one option1, independently of each
            // other: type 35 is in both and ends with effect kind 2 and option1 1, type 25 with 3
            // and 2.
            if (contains({4, 5, 9, 10, 33, 39, 51}, type))
            {
                model.effectKind = 1;
            }
            else if (contains({8, 35}, type))
            {
                model.effectKind = 2;
            }
            else if (type == 25)
            {
                model.effectKind = 3;
            }
            if (contains({22, 47, 69}, type))
            {
                model.option1 = 0;
            }
            else if (contains({18, 28, 35, 71, 74}, type))
            {
                model.option1 = 1;
            }
            else if (contains({25, 53, 58, 59, 82}, type))
            {
                model.option1 = 2;
            }
            else if (type == 49)
            {
                model.option1 = 5;
            }
            else if (type == 63 || type == 70)
            {
                model.option1 = -2;
            }
            model.option2 = type == 49 ? 0.0f : 1.0f;
        }
    }
    // Must come after monsterRowOf has set the index. Type 150 has index 32 and gives
    // Monster/Monster33.bmd.
    model.path = numbered("Monster/Monster%02d.bmd", model.monsterIndex + 1, 0);
    model.textureFolder = "Monster/";
    if (type == 11)
    {
        model.factor2 = 0.4f;
        model.factor1 = 15.0f;
    }
    if (type == 25)
    {
        model.flag1 = false;
    }
    // The last two tests go by model instead of type, so types 131 to 134, which use indices 60
    // and 61, are covered without being listed.
    if (contains({25, 22, 42, 242, 59, 63}, type) || (type >= 100 && type <= 110) || model.monsterIndex == 60 ||
        model.monsterIndex == 61)
    {
        model.flag2 = false;
    }
    if (type == 0 || type == 1)
    {
        model.option3 = 0;
    }
    else if (type == 5)
    {
        model.option3 = 1;
    }
}

} // namespace

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        // The explicit range keeps the result independent of the locale and leaves the bytes of
        // multi-byte UTF-8 characters alone, since those lie outside A to Z.
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Tries the sources in the order characterModel uses: custom entry, object row, NPC row, skeleton
// row, single types, monster tables. The two orders must stay the same, because characterModel
// takes its kind and index from here and then picks the path by its own tests.
CharacterModelKey characterModelKey(int type, const ClientInfo& info)
{
    if (customOf(info, type) != nullptr)
    {
        // Custom characters win over the built-in tables, so a client info entry can replace a
        // built-in type. Index -1 has no sound row, and characterBounds has a box of its own for
        // it.
        return {5, -1};
    }
    if (const ObjectRow* row = rowOf<ObjectRow>(kObjects, type))
    {
        return {4, row->index};
    }
    if (rowOf<NpcRow>(kNpcs, type) != nullptr)
    {
        return {1, 0};
    }
    if (const SkeletonRow* row = rowOf<SkeletonRow>(kSkeletons, type))
    {
        // The number decides whether there is a file to load: type 34 has 0 and becomes kind 2.
        return {row->number > 0 ? 3 : 2, 0};
    }
    switch (type)
    {
    case 236:
        return {3, 0};
    case 247:
    case 249:
        return {2, 0};
    case 234:
        // Index 19 matches the Monster20.bmd that characterModel names for this type; the two must
        // be changed together.
        return {0, 19};
    case 200:
        return {5, 0};
    default:
        break;
    }
    CharacterModelKey key;
    // monsterRowOf needs somewhere to put the scale; the value is not used here.
    float scale = 0.0f;
    monsterRowOf(type, key.monsterIndex, scale);
    return key;
}

CharacterModelInfo characterModel(int type, const ClientInfo& info, int objectFolder)
{
    CharacterModelInfo model;
    // A first answer from the type's number, which the rules below may replace: a custom entry
    // sets it from its own flag, and the NPC rows and some single types set it to true.
    model.isNpc = type >= 201;
    const CharacterModelKey key = characterModelKey(type, info);
    model.kind = key.kind;
    model.monsterIndex = key.monsterIndex;
    if (const CustomCharacter* found = customOf(info, type))
    {
        const CustomCharacter& custom = *found;
        // The folder comes from a data file and may use backslashes or doubled separators; it is
        // brought to one form before it goes into the path and into the comparison below.
        const std::string folder = normalisedFolder(custom.folder);
        model.path = folder + custom.modelName + ".bmd";
        model.textureFolder = folder;
        model.scale = custom.scale;
        // The entry's flag has the opposite sense, so a set flag makes the character not an NPC,
        // even for types of 201 and above.
        model.isNpc = !custom.firstFlag;
        model.flag3 = custom.secondFlag;
        // Compared without regard to case, so differently written folder names select the same
        // settings. The folder must match as a whole, closing slash included, before the model
        // name is looked at.
        if (lowerCased(folder) == "monster/")
        {
            const std::string name = lowerCased(custom.modelName);
            if (name == "monster65")
            {
                model.value1 = 171;
                model.value2 = 49;
                model.actionOverride = 3;
            }
            model.flag4 = name == "monster67";
        }
        return model;
    }
    if (const ObjectRow* row = rowOf<ObjectRow>(kObjects, type))
    {
        // With object folder 5, type 102 has index 51 and gives Object5/Object52.bmd.
        model.path = numbered("Object%d/Object%02d.bmd", objectFolder, row->index + 1);
        model.textureFolder = numbered("Object%d/", objectFolder, 0);
        model.flag2 = false;
        return model;
    }
    if (const NpcRow* row = rowOf<NpcRow>(kNpcs, type))
    {
        model.path = std::string("NPC/") + row->model + ".bmd";
        model.textureFolder = "NPC/";
        // The parts are added in the table's order. The range is not checked against kBodyParts,
        // so firstPart plus partCount must not pass its 19 names.
        for (int i = row->firstPart; i < row->firstPart + row->partCount; ++i)
        {
            model.partPaths.push_back(std::string("NPC/") + kBodyParts[i] + ".bmd");
        }
        model.scale = row->scale;
        model.option1 = row->option1;
        model.isNpc = true;
        if (type == 242)
        {
            model.heightOffset = 140.0f;
            model.flag2 = false;
        }
        return model;
    }
    if (const SkeletonRow* row = rowOf<SkeletonRow>(kSkeletons, type))
    {
        // Number 0 leaves the path empty, while the texture folder, scale and effect kind are
        // still set.
        if (row->number > 0)
        {
            model.path = numbered("Skill/Skeleton0%d.bmd", row->number, 0);
        }
        model.textureFolder = "Skill/";
        model.scale = row->scale;
        model.effectKind = row->effectKind;
        return model;
    }
    switch (type)
    {
    case 236:
        model.path = "Skill/Skeleton02.bmd";
        model.textureFolder = "Skill/";
        model.scale = 1.0f;
        model.isNpc = true;
        model.effectKind = 8;
        return model;
    case 247:
    case 249:
        // The path stays empty, in keeping with kind 2 from characterModelKey.
        model.isNpc = true;
        return model;
    case 234:
        model.path = numbered("Monster/Monster%02d.bmd", 20, 0);
        model.textureFolder = "Monster/";
        model.scale = 1.5f;
        model.isNpc = true;
        return model;
    // Lies just below the NPC range, so isNpc stays false; its kind 5 with index 0 comes from
    // characterModelKey.
    case 200:
        model.path = "Skill/Ball01.bmd";
        model.textureFolder = "Skill/";
        model.scale = 1.8f;
        model.effectKind = 1;
        model.option1 = 2;
        model.heightOffset = 30.0f;
        return model;
    default:
        break;
    }
    monsterModel(type, model);
    return model;
}

// Starts from a common box and changes what differs for some indices. The common box is not
// centred: it runs from -60 to 50 across and from 0 to 150 in height.
CharacterBox characterBounds(int monsterIndex)
{
    CharacterBox box{{-60.0f, -60.0f, 0.0f}, {50.0f, 50.0f, 150.0f}};
    switch (monsterIndex)
    {
    case 2:
    case 6:
    case 9:
    case 17:
    case 19:
    case 20:
        // Lowers the top from 150 to 80 and keeps the footprint.
        box.max.z = 80.0f;
        break;
    case 11:
    case 31:
    case 39:
    case 42:
    case 44:
        // Replaces the upper corner alone, so the lower one stays at -60 and the box becomes 130
        // wide and 250 high.
        box.max = {70.0f, 70.0f, 250.0f};
        break;
    case 37:
        box.max = {100.0f, 100.0f, 150.0f};
        break;
    case 60:
        // Sets both corners, since this footprint is wider in x than in y.
        box = {{-90.0f, -50.0f, 0.0f}, {90.0f, 50.0f, 200.0f}};
        break;
    case 61:
        box = {{-120.0f, -120.0f, 0.0f}, {100.0f, 100.0f, 300.0f}};
        break;
    case -1:
        box.max = {40.0f, 40.0f, 120.0f};
        break;
    default:
        break;
    }
    return box;
}

Vec3 kindEffectVector(int effectKind, int second)
{
    // Tested before the kind, so kind 2 with a second value of 6 gives -0.4 three times, the same
    // as kind 1.
    if (second >= 6)
    {
        return {-0.4f, -0.4f, -0.4f};
    }
    switch (effectKind)
    {
    case 0:
        return {0.2f, 0.2f, 0.2f};
    case 1:
        return {-0.4f, -0.4f, -0.4f};
    case 2:
        return {0.2f, -0.6f, -0.6f};
    case 3:
        return {1.5f, 1.5f, 1.5f};
    case 4:
        return {0.3f, 0.2f, -0.5f};
    default:
        return {};
    }
}

// Builds the speed in layers: a base by action, a factor for some monsters, then fixed values that
// replace the result. The order matters: index 37 with action 3 first gets 0.33 * 0.4 = 0.132, and
// the switch then sets 0.15.
float monsterActionSpeed(int monsterIndex, int action, bool isNpc)
{
    if (isNpc)
    {
        return 0.25f;
    }
    static constexpr float kBase[7] = {0.25f, 0.2f, 0.34f, 0.33f, 0.33f, 0.5f, 0.55f};
    // The range test keeps the array access valid; an action outside 0 to 6 gets 0.25.
    float speed = action >= 0 && action <= 6 ? kBase[action] : 0.25f;
    const int m = monsterIndex;
    // Action 6 has a base speed but is left out of the factors. Index 5 with action 2 gets 0.34 *
    // 0.7 = 0.238.
    if (action >= 0 && action <= 5)
    {
        if (m == 3)
        {
            speed *= 1.2f;
        }
        else if (m == 5 || m == 25)
        {
            speed *= 0.7f;
        }
        else if (m == 37 || m == 42)
        {
            speed *= 0.4f;
        }
    }
    if (action == 2)
    {
        struct Replacement
        {
            int index;
            float speed;
        };
        // Fixed speeds for action 2 that take the place of the base. None of the indices scaled
        // above is listed, so no factor is lost here.
        static constexpr Replacement kSecondAction[] = {{2, 0.7f},  {6, 0.6f},   {8, 0.7f},   {9, 1.2f},  {10, 0.28f},
                                                        {12, 0.3f}, {13, 0.28f}, {17, 0.5f},  {19, 0.6f}, {20, 0.4f},
                                                        {21, 0.5f}, {28, 0.3f},  {39, 0.22f}, {41, 0.18f}};
        for (const Replacement& r : kSecondAction)
        {
            if (r.index == m)
            {
                speed = r.speed;
            }
        }
    }
    switch (m)
    {
    case 14:
        if (action == 1)
        {
            speed = 0.35f;
        }
        break;
    case 31:
        // Action 7 lies beyond the base table, so without this line it would play at 0.25 instead
        // of 0.8.
        if (action == 1 || action == 7)
        {
            speed = 0.8f;
        }
        else if (action == 3)
        {
            speed = 0.5f;
        }
        else if (action == 4)
        {
            speed = 0.7f;
        }
        break;
    case 32:
        if (action >= 7 && action <= 10)
        {
            speed = 0.4f;
        }
        break;
    case 34:
        if (action == 3 || action == 4)
        {
            speed = 0.5f;
        }
        break;
    case 37:
        if (action == 6)
        {
            speed = 0.2f;
        }
        else if (action == 3 || action == 4)
        {
            speed = 0.15f;
        }
        break;
    case 42:
        if (action == 3 || action == 4)
        {
            speed = 0.35f;
        }
        break;
    case 44:
        if (action == 6)
        {
            speed = 0.3f;
        }
        break;
    default:
        // Indices 49 to 56 play action 6 at 0.22 instead of the base 0.55.
        if (m >= 49 && m <= 56 && action == 6)
        {
            speed = 0.22f;
        }
        break;
    }
    return speed;
}

std::optional<MonsterSounds> monsterSounds(int monsterIndex)
{
    // Every row's paths, made once: characters play these sounds all the time.
    static const std::vector<std::array<std::string, 5>> paths = []
    {
        // Filled in the order of kSounds, so one row number addresses both. The views handed out
        // point into these strings, which works because the vector is complete before the first
        // view is taken and is not changed afterwards.
        std::vector<std::array<std::string, 5>> rows;
        for (const SoundRow& row : kSounds)
        {
            std::array<std::string, 5>& made = rows.emplace_back();
            for (std::size_t i = 0; i < made.size(); ++i)
            {
                // An empty name leaves an empty path; without the test it would become
                // "Sound/.wav" and no longer count as not played.
                if (*row.names[i] != '\0')
                {
                    made[i] = std::string("Sound/") + row.names[i] + ".wav";
                }
            }
        }
        return rows;
    }();
    for (std::size_t r = 0; r < std::size(kSounds); ++r)
    {
        if (kSounds[r].index != monsterIndex)
        {
            continue;
        }
        MonsterSounds sounds;
        for (std::size_t i = 0; i < sounds.size(); ++i)
        {
            // Stores a view of the path, so a call copies no text.
            sounds[i] = paths[r][i];
        }
        return sounds;
    }
    return std::nullopt;
}

} // namespace zq
