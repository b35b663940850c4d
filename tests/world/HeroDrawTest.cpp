// A body's frame on the recording backend: armour parts, shadow, mount, tint, glow outline, items on the back
// and in hand, the quest weapon, wing and sword chains, and the sprites of states, action 88 and helper 417.
#include "graphics/BlendType.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/Hero.hpp"
#include "world/HeroDrawing.hpp"
#include "world/ItemGlowSprites.hpp"
#include "world/JointChain.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zq
{
namespace
{

// Draws bodies through Hero::draw onto a recording renderer and checks what was recorded. The
// fixture writes small model and picture files, loads them through ModelLibrary and PlayerModels,
// and its draw helper starts a new frame so that item counts cover one call. Tests set fields of a
// Hero, draw it, then find draws by mesh, sprites by texture and hanging items by the root of
// their pose. The expected bone positions come from the pose that draw fills, so they mean
// something only after a draw.
void writeGear(const std::filesystem::path& root, const std::string& relative)
{
    test::writeFile(root / relative,
                    testkit::bmdFile(testkit::bmdBody(testkit::kitAnimatedModel("KitGear", 1, 4, "KitGear.jpg")), 10));
}

class HeroDraw : public ::testing::Test
{
protected:
    // Member order matters here. C++ builds members as declared: g first, whose lambda writes the
    // files, then library from g's data and cache, then models from library. Moving one up would
    // hand out a member that isn't built yet.
    test::DummyGraphics g{
        [](const std::filesystem::path& root)
        {
            demodata::writeDemoBodies(root);
            for (const char* part : {"HelmClass01", "ArmorClass01", "PantClass01", "GloveClass01", "BootClass01"})
                writeGear(root, std::string("Player/") + part + ".bmd");
            writeGear(root, "Player/Shadow01.bmd");
            writeGear(root, "Player/HelmMale01.bmd");
            writeGear(root, "Player/HelmMale02.bmd");
            // A shield, the two quivers and the quest weapons 170, 19 and 146.
            for (const char* item : {"Shield01", "Arrows01", "Arrows02", "Staff11", "Sword20", "Bow19"})
                writeGear(root, std::string("Item/") + item + ".bmd");
            // Effect pictures of their own, so that sprites tell their textures apart.
            int size = 4;
            for (const char* picture : {"flare01", "Shiny02", "lightning2", "flareBlue"})
            {
                test::writeFile(root / "Effect" / (std::string(picture) + ".OZJ"),
                                testkit::solidOzj(size, 255, 255, 255));
                // The four pictures get the sizes 4, 8, 16 and 32, in the order of the list.
                size *= 2;
            }
        }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    std::vector<Matrix3x4> pose;
    std::vector<Sprite> sprites;
    std::vector<JointChain> chains;

    // Tests that compare bone points repeat this scale and position in a Placement, so change them
    // together.
    Hero makeHero() { return Hero(models, 0, Vec3{100.0f, 200.0f, 0.0f}, {}, 1.0f, 0); }

    void draw(Hero& hero)
    {
        // Without a new frame, drawsOf would still count the items of the previous draw, and the
        // checks for zero draws would fail.
        g.renderer->beginFrame();
        // The 1000 is the time from which the lightning test works out its rotations. The pose,
        // sprites and chains belong to the fixture, so they can be inspected after the call.
        hero.draw(*g.renderer, *g.body, 0.5f, 0.04f, 1000.0f, 1, pose, &sprites, &chains);
    }

    // Counts draws by mesh pointer. A null model gives 0 instead of crashing, so a test that
    // expects no draws has to show separately that the model exists.
    std::size_t drawsOf(const Model* model) const
    {
        std::size_t n = 0;
        for (const auto& item : g.renderer->items())
            n += model != nullptr && item.draw.mesh == model->mesh.get() ? 1 : 0;
        return n;
    }
};

TEST_F(HeroDraw, NoArmourShowsTheFiveBasePartsAndTheShadow)
{
    for (int slot = 0; slot < 5; ++slot)
        ASSERT_NE(models.partModel(slot, 0, 0), nullptr) << slot;
    // The shadow must be known to exist, or the later count of zero would pass for a model that
    // never loaded.
    ASSERT_NE(models.shadow(), nullptr);
    Hero hero = makeHero();
    draw(hero);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_GT(drawsOf(models.partModel(slot, 0, 0)), 0u) << slot;
    EXPECT_GT(drawsOf(models.shadow()), 0u);
    EXPECT_FALSE(pose.empty());
    // Filling the caller's pose does not by itself make the hero's draw pose ready.
    EXPECT_FALSE(hero.drawPoseReady());

    // A faded body casts no shadow.
    hero.alpha = 0.4f;
    draw(hero);
    EXPECT_EQ(drawsOf(models.shadow()), 0u);
    // The armour is still drawn, so the missing shadow comes from the fade and not from a body
    // that was skipped altogether.
    EXPECT_GT(drawsOf(models.partModel(1, 0, 0)), 0u);
}

TEST_F(HeroDraw, AnOpenHelmKeepsTheBareHeadAClosedOneReplacesIt)
{
    const Model* bareHead = models.partModel(0, 0, 0);
    struct Case
    {
        int helm;
        bool bareHeadShown;
    };
    for (const Case c : {Case{224, true}, Case{225, false}})
    {
        const Model* helm = models.itemModel(c.helm);
        ASSERT_NE(helm, nullptr) << c.helm;
        Hero hero = makeHero();
        hero.equipment.helm.type = c.helm;
        draw(hero);
        EXPECT_GT(drawsOf(helm), 0u) << c.helm;
        // Compared as a bool so one line serves both outcomes: with 224 helm and head are drawn
        // together, with 225 the helm alone.
        EXPECT_EQ(drawsOf(bareHead) > 0, c.bareHeadShown) << c.helm;
        // A helm must leave the other slots alone; slot 4 is the one checked.
        EXPECT_GT(drawsOf(models.partModel(4, 0, 0)), 0u) << c.helm;
    }
}

TEST_F(HeroDraw, StateBitsTintTheParts)
{
    struct Case
    {
        std::uint16_t bits;
        std::array<float, 3> colour;
    };
    // Both bits together have a colour of their own. Multiplying the two single tints would give
    // (0.09, 0.5, 0.5), not (0.3, 1, 1).
    for (const Case c : {Case{0x3, {0.3f, 1.0f, 1.0f}}, Case{0x1, {0.3f, 1.0f, 0.5f}}, Case{0x2, {0.3f, 0.5f, 1.0f}}})
    {
        Hero hero = makeHero();
        hero.stateEffects = c.bits;
        draw(hero);
        // Without this flag, a frame that drew no armour would skip the colour checks and pass.
        bool seen = false;
        for (const auto& item : g.renderer->items())
            if (item.draw.mesh == models.partModel(1, 0, 0)->mesh.get())
            {
                seen = true;
                EXPECT_FLOAT_EQ(item.draw.colour[0], c.colour[0]) << c.bits;
                EXPECT_FLOAT_EQ(item.draw.colour[1], c.colour[1]) << c.bits;
                EXPECT_FLOAT_EQ(item.draw.colour[2], c.colour[2]) << c.bits;
            }
        EXPECT_TRUE(seen) << c.bits;
    }
}

TEST_F(HeroDraw, SwordInHandOrOnTheBackAndHiddenEarlyInAction62)
{
    Hero hero = makeHero();
    // Type 0 is a real item; an empty hand is -1.
    hero.equipment.rightHand.type = 0; // Sword01 of the kit
    const Model* sword = models.itemModel(0);
    ASSERT_NE(sword, nullptr);
    draw(hero);
    ASSERT_GT(drawsOf(sword), 0u);

    // In a safe zone it goes to the back: still drawn, posed from another bone.
    hero.inSafeZone = true;
    draw(hero);
    // Only the count is checked here. The exact place is compared in
    // HandItemsHangOnTheBackByPlaceAndAction.
    EXPECT_GT(drawsOf(sword), 0u);

    hero.inSafeZone = false;
    // No tick follows, so the draw happens right at the start of the action, where the sword is
    // hidden.
    hero.startAction(62);
    draw(hero);
    EXPECT_EQ(drawsOf(sword), 0u);
}

TEST_F(HeroDraw, MountStandsOnTheGroundAndTheBodyRidesAbove)
{
    struct Case
    {
        bool sky;
        float mount, bodyHeight;
    };
    // On the ground the body rides 30 above the mount. On the sky map both rise, but the gap
    // shrinks to 90 - 80 = 10.
    for (const Case c : {Case{false, 0.0f, 30.0f}, Case{true, 80.0f, 90.0f}})
    {
        Hero hero = makeHero();
        hero.equipment.helperType = 419;
        hero.inWorld = true;
        hero.onSkyMap = c.sky;
        std::mt19937 engine(1);
        // The tick comes after the helper, world and map fields are set, so that it works with
        // their final values.
        hero.tick(0.04f, engine);
        ASSERT_TRUE(hero.riding());
        // The same fade as in the shadow test, so the zero shadow count below holds for a faded
        // rider and says nothing about an opaque one.
        hero.alpha = 0.4f;
        draw(hero);
        const Model* mount = models.riderModel(419);
        ASSERT_GT(drawsOf(mount), 0u);
        for (const auto& item : g.renderer->items())
        {
            if (item.draw.mesh == mount->mesh.get())
            {
                EXPECT_FLOAT_EQ(item.draw.position.z, c.mount);
            }
            if (item.draw.mesh == models.partModel(1, 0, 0)->mesh.get())
            {
                EXPECT_FLOAT_EQ(item.draw.position.z, c.bodyHeight);
            }
        }
        EXPECT_EQ(drawsOf(models.shadow()), 0u);
    }
}

TEST_F(HeroDraw, ClothOfAFadedBodyIsTheCapeAlone)
{
    Hero hero = makeHero();
    hero.wearsCape = true;
    hero.equipment.pants.type = 306; // the pants that carry a second cloth
    std::mt19937 engine(3);
    for (int i = 0; i < 5; ++i)
        hero.tick(0.04f, engine);
    ASSERT_NE(hero.cape(), nullptr);
    ASSERT_NE(hero.secondCloth(), nullptr);
    // The order is tick, draw, drawCloth: the cloths are checked after the ticks and their points
    // after the draw, before any quads are made from them.
    draw(hero);
    ASSERT_FALSE(hero.capePoints().empty());
    ASSERT_FALSE(hero.secondClothPoints().empty());

    SpriteBatch batch{8192, true, "effects"};
    hero.drawCloth(batch);
    const std::int32_t both = batch.quadCount();
    // Emptied so that the next count covers the second call alone. The hero isn't drawn again;
    // only its alpha differs between the two counts.
    batch.clear();
    hero.alpha = 0.01f;
    hero.drawCloth(batch);
    const std::int32_t capeOnly = batch.quadCount();
    // Above zero shows that the cape survives an alpha of 0.01, and below the first count shows
    // that the second cloth dropped out.
    EXPECT_GT(capeOnly, 0);
    EXPECT_LT(capeOnly, both);
}

// Builds the root matrix expected for an item on the back. The angles and offset from
// backAttachment are expressed in the frame of bone 47, so the bone's matrix goes on the left and
// turns the offset with it. The pose must come from the latest draw; at() throws if it has too few
// bones.
Matrix3x4 backPlacement(const std::vector<Matrix3x4>& pose, int type, int hand)
{
    const BackPlacement back = backAttachment(type, hand, nullptr);
    Matrix3x4 m = rotationFromAngles(back.angles);
    m.at(0, 3) = back.offset.x;
    m.at(1, 3) = back.offset.y;
    m.at(2, 3) = back.offset.z;
    return multiply(pose.at(47), m);
}

void expectNear(const Matrix3x4& got, const Matrix3x4& want, const std::string& what)
{
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], 1e-3f) << what << " element " << i;
}

// One item at a time: the root of the last item pose drawn shows where it hangs.
TEST_F(HeroDraw, HandItemsHangOnTheBackByPlaceAndAction)
{
    struct Case
    {
        const char* what;
        // Item types, with -1 for an empty hand. Each case fills just one hand, so the last item
        // pose can only belong to that item.
        int right, left;
        bool safe, duskhold, swimming;
        // -1 keeps the action the hero starts with.
        int action;
        bool onBack;
    };
    // Sword and shield go to the back in town but stay in hand in the castle's town, while quiver
    // and bolts hang on the back in the field and in the castle as well. On the swimming map the
    // action decides: 21 moves the sword to the back, 15 leaves it in hand.
    const Case cases[] = {
        {"sword in town", 0, -1, true, false, false, -1, true},
        {"left sword in town", -1, 0, true, false, false, -1, true},
        {"shield in town", -1, 192, true, false, false, -1, true},
        {"quiver in the field", -1, 135, false, false, false, -1, true},
        {"sword in the field", 0, -1, false, false, false, -1, false},
        {"sword sitting", 0, -1, false, false, false, 93, true},
        {"sword swimming", 0, -1, false, false, true, 21, true},
        {"sword walking on the swimming map", 0, -1, false, false, true, 15, false},
        {"sword in the castle's town", 0, -1, true, true, false, -1, false},
        {"shield in the castle's town", -1, 192, true, true, false, -1, false},
        {"bolts in the castle", 143, -1, true, true, false, -1, true},
    };
    for (const Case& c : cases)
    {
        Hero hero = makeHero();
        hero.equipment.rightHand.type = c.right;
        hero.equipment.leftHand.type = c.left;
        hero.inSafeZone = c.safe;
        hero.inDuskhold = c.duskhold;
        hero.onSwimmingMap = c.swimming;
        if (c.action >= 0)
            hero.startAction(c.action);
        const int type = c.right >= 0 ? c.right : c.left;
        const int hand = c.right >= 0 ? 0 : 1;
        ASSERT_NE(models.itemModel(type), nullptr) << c.what;
        draw(hero);
        ASSERT_GT(drawsOf(models.itemModel(type)), 0u) << c.what;
        ASSERT_FALSE(hero.itemPose().empty()) << c.what;
        // An item in hand takes the matrix of bone 33 (right) or 42 (left) unchanged; only the
        // back adds a rotation and an offset.
        const Matrix3x4 want = c.onBack ? backPlacement(pose, type, hand) : pose.at(hand == 0 ? 33 : 42);
        expectNear(hero.itemPose()[0], want, c.what);
    }
}

TEST_F(HeroDraw, TheQuestWeaponHangsOnTheBackInTheCastleOnly)
{
    struct Case
    {
        int quest;
        bool duskhold;
        int right, left;
        int shown; // -1: none
        int hand;
    };
    // Quest 1 shows 170, quest 2 shows 19, quest 3 shows 146, and quest 4 shows none. Among the
    // shown weapons the hand is 0 only when 143 is on the right with the left empty; once the left
    // is filled too, it is 1 again.
    const Case cases[] = {
        {1, true, -1, -1, 170, 1},  {2, true, 143, -1, 19, 0}, {3, true, -1, 135, 146, 1},
        {2, true, 143, 135, 19, 1}, {1, false, -1, -1, -1, 0}, {4, true, -1, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "quest " << c.quest << " castle " << c.duskhold);
        Hero hero = makeHero();
        hero.inDuskhold = c.duskhold;
        hero.carriedQuestWeapon = c.quest;
        hero.equipment.rightHand.type = c.right;
        hero.equipment.leftHand.type = c.left;
        draw(hero);
        for (const int quest : {170, 19, 146})
        {
            // Each case looks at all three weapons, so an extra one is noticed as well as a
            // missing one. The assertion keeps a model that failed to load from passing as hidden.
            ASSERT_NE(models.itemModel(quest), nullptr) << quest;
            EXPECT_EQ(drawsOf(models.itemModel(quest)) > 0, quest == c.shown) << quest;
        }
        // Some cases also carry bolts or a quiver, so this relies on the quest weapon being the
        // last item posed.
        if (c.shown >= 0)
            expectNear(hero.itemPose()[0], backPlacement(pose, c.shown, c.hand), "quest weapon");
    }
}

TEST_F(HeroDraw, AHighlightedBodyDrawsEachPartTwiceMoreAdditiveAndEnlarged)
{
    const Model* armour = models.partModel(1, 0, 0);
    Hero hero = makeHero();
    draw(hero);
    // Fixes the plain count at one, so that the three below mean two extra passes plus the normal
    // one.
    ASSERT_EQ(drawsOf(armour), 1u);

    hero.highlighted = true;
    draw(hero);
    ASSERT_EQ(drawsOf(armour), 3u);
    // These point into the recorded items, so no new frame may begin until the checks below are
    // done.
    std::vector<const MeshDraw*> passes;
    for (const auto& item : g.renderer->items())
        if (item.draw.mesh == armour->mesh.get())
            passes.push_back(&item.draw);
    struct Want
    {
        float enlarge;
        std::array<float, 3> colour;
        bool additive;
    };
    // The order counts: the widest shell first, then the narrower and brighter one, and the body
    // at its own size last. The last entry's colour is left empty because only additive passes are
    // compared by colour.
    const Want wants[] = {{1.2f, {0.1f, 0.03f, 0.0f}, true}, {1.08f, {0.7f, 0.2f, 0.0f}, true}, {1.0f, {}, false}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(passes[i]->skinScale, wants[i].enlarge) << i;
        EXPECT_EQ(passes[i]->blend == static_cast<std::int32_t>(BlendType::Additive), wants[i].additive) << i;
        if (wants[i].additive)
        {
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(passes[i]->colour[c], wants[i].colour[c]) << i;
        }
    }
}

TEST_F(HeroDraw, StateActionAndHelperSprites)
{
    const Texture* shiny = models.effectTexture(EffectShiny);
    const Texture* lightning = models.effectTexture(EffectLightning);
    const Texture* flare = models.effectTexture(EffectFlare);
    // withTexture sorts sprites by texture pointer alone, so two names sharing one texture would
    // mix their sprites and spoil the counts.
    ASSERT_TRUE(shiny != lightning && lightning != flare && flare != shiny);
    // Reads the current sprite list on each call and returns copies, so a result stays usable
    // after sprites is cleared for the next body.
    const auto withTexture = [&](const Texture* texture)
    {
        std::vector<Sprite> out;
        for (const Sprite& sprite : sprites)
            if (sprite.texture == texture)
                out.push_back(sprite);
        return out;
    };
    const Placement placement{1.0f, Vec3{100.0f, 200.0f, 0.0f}};

    // Nothing of these on a plain body.
    Hero plain = makeHero();
    sprites.clear();
    draw(plain);
    EXPECT_TRUE(withTexture(shiny).empty() && withTexture(lightning).empty() && withTexture(flare).empty());

    // State bit 0x4: both hands glow at three bones each, one brightness per hand (the kit skeleton parts the
    // hand bones; its arm bones share one place).
    Hero glowing = makeHero();
    glowing.stateEffects = 0x4;
    sprites.clear();
    draw(glowing);
    const std::vector<Sprite> hands = withTexture(shiny);
    ASSERT_EQ(hands.size(), 6u);
    // In the order the sprites are emitted: three bones of the right hand, then three of the left.
    // That is why the brightness check below compares with sprite 0 or 3.
    const int bones[] = {33, 27, 26, 42, 36, 35};
    for (std::size_t i = 0; i < 6; ++i)
    {
        const Sprite& s = hands[i];
        const Vec3 at = placedBonePoint(pose, bones[i], {}, placement);
        EXPECT_NEAR(length(s.position - at), 0.0f, 1e-3f) << bones[i];
        EXPECT_FLOAT_EQ(s.size, textureSpriteSizeReduced(*shiny, 1.5f)) << "outside the world: reduced";
        // The brightness varies within this range, so green and blue are checked against red: a
        // red of 0.8 needs 0.24 and 0.16.
        EXPECT_GE(s.r, 0.7f);
        EXPECT_LE(s.r, 0.99f);
        EXPECT_FLOAT_EQ(s.g, 0.3f * s.r);
        EXPECT_FLOAT_EQ(s.b, 0.2f * s.r);
        EXPECT_EQ(s.blend, 2);
        EXPECT_FLOAT_EQ(s.r, hands[i < 3 ? 0 : 3].r) << "one brightness per hand";
    }

    // Action 88: three lightning sprites at the right hand, growing with the frame and turning both ways.
    Hero casting = makeHero();
    // In the world the size follows textureSpriteSize instead of the reduced form checked for the
    // glowing hands.
    casting.inWorld = true;
    casting.startAction(88);
    std::mt19937 engine(1);
    // The sprite scale is a multiple of the frame. At frame 0 all three scales would be 0 and the
    // factors could not be told apart.
    for (int i = 0; i < 3; ++i)
        casting.tick(0.04f, engine);
    const float frame = casting.animation().current.frame;
    ASSERT_GT(frame, 0.0f);
    sprites.clear();
    draw(casting);
    const std::vector<Sprite> bolts = withTexture(lightning);
    ASSERT_EQ(bolts.size(), 3u);
    // The time passed by the draw helper gives 1000 * 0.1 = 100, so the three sprites are turned
    // by 0, -100 and 100.
    const float t = std::floor(1000.0f) * 0.1f;
    const float factors[] = {0.3f, 1.0f, 2.5f};
    const float turns[] = {0.0f, -t, t};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(length(bolts[i].position - placedBonePoint(pose, 33, {}, placement)), 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(bolts[i].size, textureSpriteSize(*lightning, frame * 0.1f * factors[i])) << "in the world";
        EXPECT_FLOAT_EQ(bolts[i].rotation, turns[i]);
        EXPECT_EQ(bolts[i].blend, 2);
    }
    // The first sprite has a fixed bluish tint, while the second takes its red from the body's own
    // colour.
    EXPECT_FLOAT_EQ(bolts[0].b, 1.0f);
    EXPECT_FLOAT_EQ(bolts[0].r, 0.1f);
    EXPECT_FLOAT_EQ(bolts[1].r, casting.colour.x);

    // Helper 417: one red flare beside bone 34.
    Hero helped = makeHero();
    helped.equipment.helperType = 417;
    sprites.clear();
    draw(helped);
    const std::vector<Sprite> flares = withTexture(flare);
    ASSERT_EQ(flares.size(), 1u);
    // The offset is given in the frame of bone 34, so the flare follows the bone as it turns.
    EXPECT_NEAR(length(flares[0].position - placedBonePoint(pose, 34, {20.0f, 0.0f, 15.0f}, placement)), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(flares[0].size, textureSpriteSizeReduced(*flare, 1.5f));
    // Half the range of the hand glow: 0.7 / 2 = 0.35 and 0.99 / 2 = 0.495.
    EXPECT_GE(flares[0].r, 0.35f);
    EXPECT_LE(flares[0].r, 0.495f);
    EXPECT_EQ(flares[0].g, 0.0f);
    EXPECT_EQ(flares[0].b, 0.0f);
}

TEST_F(HeroDraw, WingsAndSwordsHangTheirChains)
{
    const Texture* flareBlue = models.effectTexture(EffectFlareBlue);
    struct Case
    {
        int wings, right;
        bool withChains;
        std::size_t type0, type1, type6, wingSprites;
    };
    // Wings 390 bring ten chains of type 0, ten of type 1 and ten sprites. Sword 18 adds three of
    // type 0, hence 13, and sword 17 makes two of type 6. In the last case there is no chain list,
    // yet the wing sprites remain.
    const Case cases[] = {
        {390, -1, true, 10, 10, 0, 10}, {390, 18, true, 13, 10, 0, 10}, {-1, 17, true, 0, 0, 2, 0},
        {384, 0, true, 0, 0, 0, 0},     {390, 18, false, 0, 0, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "wings " << c.wings << " sword " << c.right);
        Hero hero = makeHero();
        hero.equipment.wingsType = c.wings;
        hero.equipment.rightHand.type = c.right;
        chains.clear();
        sprites.clear();
        g.renderer->beginFrame();
        hero.draw(*g.renderer, *g.body, 0.5f, 0.04f, 1000.0f, 1, pose, &sprites, c.withChains ? &chains : nullptr);
        std::size_t counts[7] = {};
        // The index is capped at 6 to stay inside the array. A chain of type 2 to 5 lands in a
        // slot that the sum below leaves out, so the size check would fail.
        for (const JointChain& chain : chains)
            counts[std::min<std::size_t>(static_cast<std::size_t>(chain.type), 6)] += 1;
        EXPECT_EQ(counts[0], c.type0);
        EXPECT_EQ(counts[1], c.type1);
        EXPECT_EQ(counts[6], c.type6);
        EXPECT_EQ(chains.size(), c.type0 + c.type1 + c.type6);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(sprites.begin(), sprites.end(),
                                                         [&](const Sprite& s) { return s.texture == flareBlue; })),
                  c.wingSprites);
        // Limited to the case without a sword, whose own pose could otherwise stand in itemPose
        // instead of the wings'.
        if (c.wings == 390 && c.right < 0)
        {
            // The first pair hangs between wing bones 30 and 22 of the wings' pose (the last item drawn).
            const Placement placement{1.0f, Vec3{100.0f, 200.0f, 0.0f}};
            EXPECT_NEAR(length(chains[0].start - placedBonePoint(hero.itemPose(), 30, {}, placement)), 0.0f, 1e-3f);
            EXPECT_NEAR(length(chains[0].end - placedBonePoint(hero.itemPose(), 22, {}, placement)), 0.0f, 1e-3f);
            // The ends must lie well apart; if the two bones coincided, a swapped start and end
            // would go unnoticed.
            EXPECT_GT(length(chains[0].end - chains[0].start), 40.0f);
        }
    }

    // With the models' hide-wings switch the wings and their chains stay out; the sword keeps its own.
    {
        Hero hero = makeHero();
        hero.equipment.wingsType = 390;
        hero.equipment.rightHand.type = 18;
        chains.clear();
        sprites.clear();
        // The switch belongs to the shared models, not to this hero, so it is set back right after
        // the draw. Left on, it would hide the wings in the second draw too.
        models.hideWings = true;
        draw(hero);
        models.hideWings = false;
        EXPECT_EQ(drawsOf(models.itemModel(390)), 0u);
        // The same three that raise the count from 10 to 13 in the table above.
        EXPECT_EQ(chains.size(), 3u) << "the sword's chains only";
        EXPECT_EQ(
            std::count_if(sprites.begin(), sprites.end(), [&](const Sprite& s) { return s.texture == flareBlue; }), 0);
        // Drawing the same hero again shows the wings, so the zero above came from the switch and
        // not from a model that failed to load.
        draw(hero);
        EXPECT_GT(drawsOf(models.itemModel(390)), 0u);
    }

    // Without a sprite list neither the wings nor the sword make chains.
    Hero hero = makeHero();
    hero.equipment.wingsType = 390;
    hero.equipment.rightHand.type = 18;
    chains.clear();
    g.renderer->beginFrame();
    // The dependence runs one way: without a chain list the wing sprites were still made, but
    // without a sprite list the chains are left out too.
    hero.draw(*g.renderer, *g.body, 0.5f, 0.04f, 1000.0f, 1, pose, nullptr, &chains);
    EXPECT_TRUE(chains.empty());
}

} // namespace
} // namespace zq
