// Player models: the fixed load list, the item model cache, and the speed and scale tables of bodies.
#include "world/PlayerModels.hpp"

#include "data/GameData.hpp"
#include "data/ItemModels.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"

#include <bit>
#include <string>

namespace zq
{

namespace
{

// Gathers the models and textures that player bodies share and hands them out by small index. The
// constructor fills fixed pointer tables once, in an order the lookups rely on, and the lookups
// check their arguments before indexing. Item models are instead resolved on first request and
// kept in a map, while rider models are asked of the library at each call. The free functions at
// the end use none of this state.
constexpr std::array<const char*, PlayerModels::kEffectTextureCount> kEffectTexturePaths{
    "Effect/bab2.jpg",        "Effect/flare01.jpg",       "Effect/Spark02.jpg",   "Effect/Shiny02.jpg",
    "Effect/Shiny03.jpg",     "Effect/lightning2.jpg",    "Effect/flareBlue.jpg", "Effect/blur01.jpg",
    "Effect/motion_blur.jpg", "Effect/motion_blur_r.jpg", "Player/Robe01.jpg",    "Player/Robe02.jpg",
    "Player/Robe03.tga",      "Monster/iui02.tga",        "Monster/iui03.tga",    "Monster/magic_H.tga",
    "Item/lower_14m.tga"};

// The position here is the first index of mParts, so the order must match BodyPart.
constexpr std::array<const char*, PlayerModels::kPartCount> kPartPrefixes{"HelmClass", "ArmorClass", "PantClass",
                                                                          "GloveClass", "BootClass"};

// Laid out in pairs, plain then evolved, for kinds 0 to 2; kind 3 has just the single entry 6.
constexpr std::array<const char*, PlayerModels::kSkinCount> kSkinPaths{
    "Player/skin_barbarian_01.jpg", "Player/level_man022.jpg", "Player/skin_wizard_01.jpg", "Player/level_man01.jpg",
    "Player/skin_archer_01.jpg",    "Player/level_man033.jpg", "Player/skin_special_01.jpg"};

constexpr const char* kPlayerFolder = "Player/";

} // namespace

PlayerModels::PlayerModels(ModelLibrary* library, TextureCache& textures, const GameData* gameData)
    : mLibrary(library), mGameData(gameData)
{
    for (std::size_t i = 0; i < kEffectTextureCount; ++i)
    {
        mEffectTextures[i] = textures.get(kEffectTexturePaths[i], true);
    }
    // Without a library each load yields null, so the loops below still run and leave null
    // entries.
    const auto load = [library](const std::string& path) -> Model*
    { return library != nullptr ? library->load(path, kPlayerFolder) : nullptr; };
    mBody = load("Player/Player.bmd");
    mShadow = load("Player/Shadow01.bmd");
    for (std::size_t part = 0; part < kPartCount; ++part)
    {
        const std::string prefix = std::string(kPlayerFolder) + kPartPrefixes[part];
        for (unsigned n = 1; n <= 4; ++n)
        {
            mParts[part][n - 1] = load(numberedModelPath(prefix, n));
        }
        for (unsigned n = 1; n <= 3; ++n)
        {
            // The plain models took entries 0 to 3; the prefix with a 2 appended fills 4 to 6. For
            // n = 1 the model lands in entry 4, which partModel reaches as kind 0 plus 4.
            mParts[part][n + 3] = load(numberedModelPath(prefix + "2", n));
        }
    }
    for (std::size_t i = 0; i < kSkinCount; ++i)
    {
        mSkins[i] = textures.get(kSkinPaths[i], true);
    }
}

Model* PlayerModels::itemModel(std::int32_t itemType)
{
    const auto found = mItemModels.find(itemType);
    if (found != mItemModels.end())
    {
        return found->second;
    }
    Model* model = nullptr;
    // The zq:: is needed: inside the class the bare name would find this member function, not the
    // free one.
    const ModelPath path = zq::itemModel(itemType, mGameData != nullptr ? &mGameData->clientInfo : nullptr);
    if (path.valid && mLibrary != nullptr)
    {
        model = mLibrary->load(path.path, path.textureFolder);
    }
    // Stored even when null, so a type that gave no model is not resolved again.
    mItemModels.emplace(itemType, model);
    return model;
}

Model* PlayerModels::riderModel(std::int32_t helperItem) const
{
    if (mLibrary == nullptr)
    {
        return nullptr;
    }
    if (helperItem == 418)
    {
        return mLibrary->load("Skill/Rider01.bmd", "Skill/");
    }
    if (helperItem == 419)
    {
        return mLibrary->load("Skill/Rider02.bmd", "Skill/");
    }
    return nullptr;
}

Model* PlayerModels::partModel(std::int32_t part, std::int32_t bodyKind, std::int32_t evolved) const
{
    if (part < 0 || part >= static_cast<std::int32_t>(kPartCount) || bodyKind < 0 ||
        bodyKind >= static_cast<std::int32_t>(kPartEntries))
    {
        return nullptr;
    }
    const auto& entries = mParts[static_cast<std::size_t>(part)];
    // Kind 3 has no evolved entry; without the limit, 3 + 4 would index past the seven entries.
    if (bodyKind < 3 && evolved > 0)
    {
        if (Model* model = entries[static_cast<std::size_t>(bodyKind + 4)])
        {
            return model;
        }
    }
    return entries[static_cast<std::size_t>(bodyKind)];
}

Texture* PlayerModels::skinTexture(std::int32_t bodyKind, std::int32_t evolved) const
{
    // Computed in 64 bits so that doubling a huge kind cannot overflow before the range check.
    // Kind 3 plain gives 6, the last skin; kind 3 evolved gives 7 and so null.
    const std::int64_t index = std::int64_t{bodyKind} * 2 + evolved;
    if (index < 0 || index >= static_cast<std::int64_t>(kSkinCount))
    {
        return nullptr;
    }
    return mSkins[static_cast<std::size_t>(index)];
}

Texture* PlayerModels::trailTexture(std::int32_t number) const
{
    if (number < 0 || number > 2)
    {
        return nullptr;
    }
    return mEffectTextures[static_cast<std::size_t>(EffectFirstTrail + number)];
}

Texture* PlayerModels::clothTexture(std::int32_t number) const
{
    if (number < 0 || number > 6)
    {
        return nullptr;
    }
    return mEffectTextures[static_cast<std::size_t>(EffectFirstCloth + number)];
}

float playerActionSpeed(std::int32_t action)
{
    // Both ends count. Actions that no test names, such as 111 and 112 between two ranges, fall
    // through to 7.0.
    const auto in = [action](std::int32_t first, std::int32_t last) { return action >= first && action <= last; };
    if (action == 3)
    {
        return 6.5f;
    }
    if (action == 4 || action == 5 || action == 78)
    {
        return 6.0f;
    }
    if (action == 7 || action == 8)
    {
        return 5.5f;
    }
    if (in(13, 20))
    {
        return 8.25f;
    }
    if (action == 21)
    {
        return 8.75f;
    }
    if (in(22, 33))
    {
        return 8.5f;
    }
    if (action == 76 || action == 77 || action == 79 || action == 80)
    {
        // One float step above 7.5, as the stored speeds have it.
        return std::bit_cast<float>(0x40F00001u);
    }
    if (in(92, 110) || in(113, 129))
    {
        return 8.0f;
    }
    if (action == 130 || in(133, 136) || action == 139 || action == 140)
    {
        return 10.0f;
    }
    if (action == 137 || action == 138)
    {
        return 5.0f;
    }
    return 7.0f;
}

float attackActionSpeed(std::int32_t action, std::int32_t attackSpeed, std::int32_t magicSpeed)
{
    // At attack speed 50 this is 0.2, so action 34 plays at 20, the next group at 12.5 and the
    // final fallback at 11.25. Nothing caps the result.
    const float a = static_cast<float>(attackSpeed) * 0.004f;
    if (action == 34)
    {
        return (a + 0.6f) * 25.0f;
    }
    if ((action >= 46 && action <= 49) || action == 54 || action == 55)
    {
        return (a + 0.3f) * 25.0f;
    }
    // These actions ignore the attack speed; magic speed 100 gives (0.2 + 0.29) x 25 = 12.25.
    if (action >= 82 && action <= 85)
    {
        return (static_cast<float>(magicSpeed) * 0.002f + 0.29f) * 25.0f;
    }
    return (a + 0.25f) * 25.0f;
}

float playerScale(std::int32_t bodyKind)
{
    if (bodyKind == 2)
    {
        return 0.88f;
    }
    if (bodyKind == 3)
    {
        return 0.95f;
    }
    return 0.9f;
}

} // namespace zq
