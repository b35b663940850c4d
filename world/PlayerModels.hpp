// What every player body of a scene shares: the skeleton and shadow models, the base body-part models, the
// skin and effect textures, and the item models by item type; with the playback speeds and scale of bodies.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace zq
{

class GameData;
class ModelLibrary;
class Texture;
class TextureCache;
struct Model;

/// The body parts that have base models, in table order.
enum class BodyPart : std::int32_t
{
    Helm = 0,
    Armour = 1,
    Pants = 2,
    Gloves = 3,
    Boots = 4,
};

/// Indices into PlayerModels::effectTextures.
enum EffectTexture : std::int32_t
{
    EffectItemLayer = 0, ///< extra layers of item drawing
    EffectFlare = 1,
    EffectSpark = 2,
    EffectShiny = 3,
    EffectShinyBright = 4,
    EffectLightning = 5,
    EffectFlareBlue = 6,  ///< wing chains
    EffectFirstTrail = 7, ///< three trail textures from here
    EffectFirstCloth = 10 ///< seven cloth textures from here
};

/// One per scene that shows player bodies; main thread only. Holds non-owning pointers: models belong to the
/// model library, textures to the texture cache, and both must outlive this object.
class PlayerModels
{
public:
    static constexpr std::size_t kEffectTextureCount = 17;
    static constexpr std::size_t kPartCount = 5;
    static constexpr std::size_t kPartEntries = 7;
    static constexpr std::size_t kSkinCount = 7;

    /// Loads the effect textures, the body and shadow models, the 35 part models and the skin textures, in
    /// that order. Nothing is verified: a missing model is null, a missing texture the cache's white one.
    /// `library` and `gameData` may be null (then no model loads and item paths ignore custom items).
    PlayerModels(ModelLibrary* library, TextureCache& textures, const GameData* gameData);

    /// The model of an item type (group x 32 + index), loaded on first use; a type without a model is
    /// remembered as null too. Mutates the cache: not for the pose workers.
    Model* itemModel(std::int32_t itemType);
    /// The mount drawn under a riding body: items 418 and 419; null for others or without a library.
    Model* riderModel(std::int32_t helperItem) const;
    /// The evolved entry of a body kind below 3 when asked for and loaded, else the kind's plain entry; null
    /// for a part or kind outside the table.
    Model* partModel(std::int32_t part, std::int32_t bodyKind, std::int32_t evolved) const;
    /// Entry bodyKind x 2 + evolved; null outside the seven entries.
    Texture* skinTexture(std::int32_t bodyKind, std::int32_t evolved) const;

    Model* body() const { return mBody; }
    Model* shadow() const { return mShadow; }
    ModelLibrary* library() const { return mLibrary; }
    const GameData* gameData() const { return mGameData; }
    const std::array<Texture*, kEffectTextureCount>& effectTextures() const { return mEffectTextures; }
    Texture* effectTexture(EffectTexture index) const { return mEffectTextures[static_cast<std::size_t>(index)]; }
    /// Trail textures by a trail's texture number 0..2; null outside.
    Texture* trailTexture(std::int32_t number) const;
    /// Cloth textures by a cloth piece's texture number 0..6; null outside.
    Texture* clothTexture(std::int32_t number) const;
    /// Item types asked for so far, with or without a model.
    std::size_t cachedItemTypes() const { return mItemModels.size(); }

    /// Bodies drawn with these models leave their wings out (a setting that saves drawing time).
    bool hideWings = false;

private:
    ModelLibrary* mLibrary;
    const GameData* mGameData;
    Model* mBody = nullptr;
    Model* mShadow = nullptr;
    std::array<Texture*, kEffectTextureCount> mEffectTextures{};
    std::array<std::array<Model*, kPartEntries>, kPartCount> mParts{};
    std::array<Texture*, kSkinCount> mSkins{};
    std::unordered_map<std::int32_t, Model*> mItemModels;
};

/// Playback speed of a player action in animation keys per second.
float playerActionSpeed(std::int32_t action);
/// Playback speed of a timed attack action from the attack and magic speeds.
float attackActionSpeed(std::int32_t action, std::int32_t attackSpeed, std::int32_t magicSpeed);
/// Model scale of a body kind.
float playerScale(std::int32_t bodyKind);

} // namespace zq
