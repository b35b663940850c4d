// Bow shots and their arrow models, the small spawners, the supporting spawners of the skill table, and the
// geometry helpers of swung weapons.
#include "SkillStepScene.hpp"
#include "data/GameData.hpp"
#include "effects/EffectGeometry.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/graphics/ModelTestModels.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

namespace zq
{
namespace
{

using test::countKind;
using test::StepScene;

constexpr Vec3 kArcher{6000.0f, 6000.0f, 0.0f};
constexpr std::uint16_t kShooter = 7;

void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

CustomBow bowRow(std::uint32_t index, bool crossbow, std::uint32_t arrow)
{
    CustomBow row;
    row.index = index;
    row.isBow = !crossbow;
    row.isCrossbow = crossbow;
    row.extraValue = arrow;
    return row;
}

TEST(ArrowModels, HandItemsAndTheBowTable)
{
    GameData data;
    data.clientInfo.customBows = {
        bowRow(1, false, 3),           // 129: a bow that shoots arrow 4
        bowRow(2, true, 6),            // 130: listed as a crossbow
        bowRow(15, true, 5),           // 143: a listed crossbow
        bowRow(3, false, 0x80000000u), // 131: a value past the last arrow
        bowRow(4, false, 14),          // 132: the last arrow
        bowRow(5, false, 15),          // 133: one past it
    };
    struct Case
    {
        std::int32_t right;
        std::int32_t left;
        bool withData;
        ArrowKind expected;
    };
    using enum ArrowKind;
    const std::array<Case, 20> cases{{
        {143, -1, false, None},      // unlisted crossbow and arrows: nothing flies
        {145, -1, false, None},      // 145 in the right hand shoots nothing...
        {-1, 145, false, FlareBolt}, // ...in the left the flare bolt
        {143, -1, true, Saw},        // listed crossbow in the right hand
        {-1, 143, true, None},       // the same row on the left is ignored
        {-1, 130, true, Vee},        // a crossbow row on the left: the fixed list decides
        {130, -1, true, Nature},     // ...and on the right the row counts
        {-1, 129, true, Laser},      // a bow row on the left
        {-1, 129, false, Plain},     // without game data the fixed list
        {-1, 131, true, None},       // 2^31 gives no arrow
        {-1, 132, true, Netherwing}, // the last arrow
        {-1, 133, true, None},       // one past it
        {136, -1, false, Steel},     // the fixed list's crossbows in the right hand
        {138, -1, false, Saw},       // one number, one arrow
        {141, 130, false, Wing},     // the right hand comes before the left in the fixed list
        {142, -1, false, Bomb},      // the bomb arrow
        {146, -1, false, Double},    // 144 and 146 share the double arrow
        {-1, 134, false, Nature},    // its bows in the left hand
        {-1, 128, false, Plain},     // five bows share the plain arrow
        {0, 0, false, None},         // no bow at all
    }};
    for (const Case& c : cases)
        EXPECT_EQ(arrowModelIndex(c.right, c.left, c.withData ? &data : nullptr), c.expected)
            << c.right << " " << c.left << " " << c.withData;
}

struct ShotScene : StepScene
{
    SkillEffects fx;
    SkillCast cast;

    ShotScene()
    {
        characters[kShooter] = kArcher;
        facings[kShooter] = 40.0f;
        cast.casterKey = kShooter;
        cast.leftItem = 129; // a plain bow
    }

    std::vector<float> arrowHeadings() const
    {
        std::vector<float> headings;
        for (const SkillEffect& e : fx.pending)
            if (e.kind == SkillEffectKind::Shot)
                headings.push_back(e.angles.z);
        return headings;
    }
};

TEST(ArrowShots, SpreadFansThreeArrowsWithOneSoundAndAdvancesTheSerial)
{
    ShotScene scene;
    scene.fx.castSerial = 9;
    scene.fx.spawnArrowShot(scene.cast, 1, scene.record());
    EXPECT_EQ(scene.arrowHeadings(), (std::vector<float>{40.0f, 55.0f, 25.0f}));
    EXPECT_EQ(scene.sounds, (std::vector<std::string_view>{"Sound/eBow.wav"}));
    for (const SkillEffect& arrow : scene.fx.pending)
    {
        EXPECT_EQ(arrow.hitSerial, 9) << "arrows carry the serial from before the shot";
        EXPECT_EQ(arrow.piercing, 1);
        EXPECT_EQ(arrow.arrowKind, ArrowKind::Plain);
    }
    EXPECT_EQ(scene.fx.castSerial, 10);

    // A single plain shot neither pierces nor advances the serial.
    ShotScene single;
    single.fx.spawnArrowShot(single.cast, 0, single.record());
    ASSERT_EQ(single.arrowHeadings().size(), 1u);
    EXPECT_EQ(single.fx.pending[0].piercing, 0);
    EXPECT_EQ(single.fx.castSerial, 0);
}

TEST(ArrowShots, SoundsByWeaponAndSkill)
{
    ShotScene ice;
    ice.cast.skill = 51;
    ice.fx.spawnArrowShot(ice.cast, 0, ice.record());
    EXPECT_EQ(ice.sounds, (std::vector<std::string_view>{"Sound/eBow.wav", "Sound/eIceArrow.wav"}));
    EXPECT_EQ(ice.fx.castSerial, 1);

    ShotScene crossbow;
    crossbow.cast.leftItem = -1;
    crossbow.cast.rightItem = 136;
    crossbow.fx.spawnArrowShot(crossbow.cast, 0, crossbow.record());
    EXPECT_EQ(crossbow.sounds, (std::vector<std::string_view>{"Sound/eCrossbow.wav"}));

    // No arrow model: nothing flies and nothing sounds, but skill 52 still advances the serial.
    ShotScene empty;
    empty.cast.leftItem = -1;
    empty.cast.skill = 52;
    empty.fx.spawnArrowShot(empty.cast, 0, empty.record());
    EXPECT_TRUE(empty.fx.pending.empty());
    EXPECT_TRUE(empty.sounds.empty());
    EXPECT_EQ(empty.fx.castSerial, 1);

    // An archer out of sight: nothing at all.
    ShotScene gone;
    gone.characters.clear();
    gone.cast.skill = 51;
    gone.fx.spawnArrowShot(gone.cast, 1, gone.record());
    EXPECT_TRUE(gone.fx.pending.empty());
    EXPECT_TRUE(gone.sounds.empty());
    EXPECT_EQ(gone.fx.castSerial, 0);
}

TEST(SmallSpawners, ItemShotScaleByItemGroup)
{
    for (const auto& [type, scale] :
         {std::pair{95, 0.8f}, std::pair{96, 0.7f}, std::pair{191, 0.7f}, std::pair{192, 0.8f}, std::pair{0, 0.8f}})
    {
        SkillEffect e;
        SkillEffects::makeItemShot(e, type, 7);
        EXPECT_EQ(e.itemType, type);
        EXPECT_EQ(e.itemLevel, 7);
        EXPECT_FLOAT_EQ(e.scale, scale) << type;
        EXPECT_FLOAT_EQ(e.previousScale, scale) << type;
        EXPECT_EQ(e.lightColour, (Vec3{0.3f, 0.3f, 0.3f}));
        EXPECT_EQ(e.previousLightColour, e.lightColour);
        EXPECT_EQ(e.animationSpeed, 0.0f);
    }
}

TEST(SmallSpawners, DungeonStonesFallFromAboveAndBehind)
{
    SkillEffects fx;
    std::mt19937 engine(5);
    const Vec3 at{1000.0f, 2000.0f, 50.0f};
    std::set<std::int32_t> lives;
    for (int i = 0; i < 300; ++i)
        fx.spawnDungeonStones(at, Vec3{}, Vec3{0.5f, 0.5f, 0.5f}, engine);
    for (const SkillEffect& stone : fx.pending)
    {
        const Vec3 offset = stone.position - at;
        EXPECT_GE(offset.z, 200.0f);
        EXPECT_LE(offset.z, 327.0f);
        EXPECT_LE(offset.y, -50.0f);
        EXPECT_GE(offset.y, -81.0f);
        EXPECT_GE(offset.x, -32.0f);
        EXPECT_LE(offset.x, 31.0f);
        EXPECT_EQ(stone.previousPosition, stone.position);
        EXPECT_EQ(stone.kind, SkillEffectKind::BouncingStone);
        EXPECT_EQ(stone.animationSpeed, 0.0f);
        EXPECT_LE(stone.verticalSpeed, 0.0f);
        EXPECT_GE(stone.verticalSpeed, -3.0f);
        lives.insert(stone.life);
    }
    EXPECT_EQ(*lives.begin(), 24);
    EXPECT_EQ(*lives.rbegin(), 39);

    // Turned by the request's heading: behind becomes +x for a heading of 90.
    SkillEffects turned;
    turned.spawnDungeonStones(at, Vec3{0.0f, 0.0f, 90.0f}, Vec3{}, engine);
    EXPECT_GE(turned.pending[0].position.x - at.x, 50.0f - 1e-3f);
    EXPECT_LE(turned.pending[0].position.x - at.x, 81.0f + 1e-3f);
}

TEST(SmallSpawners, EventRingJointCallbacks)
{
    SkillEffects fx;
    fx.spawnKind45(Vec3{100, 200, 30}, 135.0f);
    ASSERT_EQ(fx.pending.size(), 1u);
    EXPECT_EQ(fx.pending[0].kind, SkillEffectKind::EventRing);
    EXPECT_EQ(fx.pending[0].model, nullptr);
    EXPECT_EQ(fx.pending[0].angles, (Vec3{0, 0, 135.0f}));
    EXPECT_EQ(fx.pending[0].life, 20);

    StepScene scene;
    jointParticleBurst(Vec3{5, 6, 7}, Vec3{0, 0, 30}, Vec3{1, 0, 0}, scene.record());
    ASSERT_EQ(scene.particles.particles().size(), 1u);
    EXPECT_EQ(scene.particles.particles()[0].type, ParticleType::Fire);

    Joint strike;
    strike.skill = 9;
    strike.hitSerial = 44;
    strike.extraTargetKey = 3;
    strike.position = Vec3{700, 800, 0};
    SkillEffects none;
    EXPECT_FALSE(none.spawnFromJoint(strike, scene.record())); // nobody near
    scene.nearby = {11, 12};
    EXPECT_TRUE(none.spawnFromJoint(strike, scene.record()));
    ASSERT_EQ(scene.areaHits.size(), 1u);
    EXPECT_EQ(scene.areaHits[0].skill, 9);
    EXPECT_EQ(scene.areaHits[0].serial, 44);
    EXPECT_EQ(scene.areaHits[0].radius, 150.0f);
    EXPECT_EQ(scene.areaHits[0].point, strike.position);
    EXPECT_TRUE(none.pending.empty());
}

TEST(SupportingSpawners, HandBeamsStopAtTheFirstMissingBone)
{
    StepScene scene;
    scene.bones[{kShooter, 33}] = Vec3{10, 20, 130};
    SkillEffects fx;
    const Vec3 end{500, 600, 0};
    fx.spawnHandBeams(kShooter, 99, end, scene.record());
    ASSERT_EQ(scene.joints.pending.size(), 4u);
    EXPECT_EQ(test::countParticles(scene.particles, ParticleType::Thunder), 2);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Joint& j = scene.joints.pending[i];
        EXPECT_EQ(j.kind, JointKind::Bolt);
        EXPECT_EQ(j.width, i % 2 == 0 ? 50.0f : 10.0f);
        EXPECT_EQ(j.position, (Vec3{10, 20, 130}));
        EXPECT_EQ(j.anchor, (end + Vec3{0, 0, 80}));
        EXPECT_EQ(j.ownerKey, 99);
        EXPECT_TRUE(j.hasOwner);
        EXPECT_FALSE(j.hasTargetEffect);
    }
    EXPECT_EQ(scene.joints.pending[0].angles, scene.joints.pending[1].angles) << "each pair shares a heading";

    StepScene both;
    both.bones[{kShooter, 33}] = Vec3{10, 20, 130};
    both.bones[{kShooter, 42}] = Vec3{-10, 20, 130};
    fx.spawnHandBeams(kShooter, 99, end, both.record());
    EXPECT_EQ(both.joints.pending.size(), 8u);

    StepScene none;
    fx.spawnHandBeams(kShooter, 99, end, none.record());
    EXPECT_TRUE(none.joints.pending.empty());
    EXPECT_TRUE(none.particles.particles().empty());
}

TEST(SupportingSpawners, RingBlastAndSnowball)
{
    StepScene scene;
    SkillEffects fx;
    const Vec3 at{3000, 3000, 100};
    const Vec3 angles{0, 0, 90};
    fx.spawnRingBlast(at, angles, Vec3{1, 0, 0}, scene.record());
    ASSERT_EQ(fx.pending.size(), 1u);
    const SkillEffect& ball = fx.pending[0];
    EXPECT_EQ(ball.kind, SkillEffectKind::GrowingBall);
    EXPECT_EQ(ball.life, 10);
    EXPECT_EQ(ball.animationSpeed, 1.0f);
    EXPECT_EQ(ball.velocity, (Vec3{0, -30, 0}));
    expectNear(ball.position, at + rotate(rotationFromAngles(angles), Vec3{0, -20, 50}));
    ASSERT_EQ(scene.joints.pending.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i)
    {
        const Joint& j = scene.joints.pending[i];
        EXPECT_EQ(j.kind, JointKind::Spark);
        EXPECT_EQ(j.subtype, SparkFading);
        EXPECT_FLOAT_EQ(j.angles.y, static_cast<float>(18 * (i % 20)));
        EXPECT_GE(j.angles.x, 5.0f);
        EXPECT_LT(j.angles.x, 25.0f);
        EXPECT_FALSE(j.hasOwner);
        EXPECT_EQ(j.position, j.anchor);
    }
    expectNear(scene.joints.pending[20].position, at + rotate(rotationFromAngles(angles), Vec3{30, -20, 60}));

    SkillEffect& snow = fx.spawnSnowball(at, angles, Vec3{0, 0, 1}, 21);
    EXPECT_EQ(snow.kind, SkillEffectKind::Snowball);
    expectNear(snow.position, at + rotate(rotationFromAngles(angles), Vec3{0, -40, 150}));
    EXPECT_EQ(snow.life, 20);
    EXPECT_EQ(snow.characterKey, 21);
    EXPECT_TRUE(snow.hasCharacter);
    EXPECT_EQ(snow.scale, 1.2f);
    EXPECT_EQ(snow.previousScale, 1.2f);
    EXPECT_EQ(snow.velocity, (Vec3{0, -40, 10}));
}

TEST(RingBand, TwelveQuadsFromTheInnerRimUpToTheOuter)
{
    test::DummyGraphics graphics;
    SpriteBatch batch(64, true, "ring");
    const Texture texture = test::plainTexture("ring");
    const Vec3 centre{100, 200, 10};
    addRingBand(batch, &texture, centre, 90.0f, 130.0f, 200.0f, 0.0f);
    ASSERT_EQ(batch.quadCount(), 12);
    ASSERT_EQ(batch.runs().size(), 1u);
    EXPECT_EQ(batch.runs()[0].blend, 1);
    EXPECT_EQ(batch.runs()[0].samplerKind, 2);
    const std::vector<SpriteVertex>& v = batch.vertices();
    // The first corner lies on the inner rim straight along +y, the third on the outer rim 30 degrees on.
    EXPECT_NEAR(v[0].x, 100.0f, 1e-3f);
    EXPECT_NEAR(v[0].y, 290.0f, 1e-3f);
    EXPECT_NEAR(v[0].z, 10.0f, 1e-3f);
    const Vec3 outer{v[2].x - centre.x, v[2].y - centre.y, v[2].z - centre.z};
    EXPECT_NEAR(std::hypot(outer.x, outer.y), 130.0f, 1e-3f);
    EXPECT_NEAR(outer.z, 200.0f, 1e-3f);
    expectNear(outer, rotate(rotationFromAngles(Vec3{0, 0, -30}), Vec3{0, 130, 200}));
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[2].colour, 0xFF000000u);
    EXPECT_EQ(v[3].colour, 0xFF000000u);
    EXPECT_EQ(v[4 * 11 + 1].u, 1.0f);
    EXPECT_EQ(v[4 * 11 + 1].v, 1.0f);
    EXPECT_EQ(v[4 * 11 + 3].v, 0.0f);
    // The band closes: the last quad ends where the first began.
    EXPECT_NEAR(v[4 * 11 + 1].x, v[0].x, 1e-3f);
    EXPECT_NEAR(v[4 * 11 + 1].y, v[0].y, 1e-3f);
}

TEST(SwingGeometry, BeamStartAndPosedBounds)
{
    expectNear(beamStart(Vec3{10, 20, 30}, Vec3{0, 5, 0}, 90.0f, 2.0f), Vec3{10 + 10, 20, 130});
    expectNear(beamStart(Vec3{10, 20, 30}, Vec3{1, 0, 2}, 0.0f, 3.0f), Vec3{7, 20, 124});

    test::DummyGraphics graphics;
    BmdModel parsed = testing::triangleModel(1); // (0,0,0), (10,0,0), (0,10,0) on bone 0
    const auto far = [](const std::string& name, std::int16_t bone)
    {
        BmdMesh mesh = testing::triangleMesh(name);
        for (BmdVertex& v : mesh.vertices)
        {
            v.bone = bone;
            v.position = v.position + Vec3{5000, 5000, 5000};
        }
        return mesh;
    };
    parsed.meshes.push_back(far("hidden.jpg", 0)); // 1: a "hid" name
    BmdMesh flagged = far("flagged_H.jpg", 0);     // 2: flagged hidden
    flagged.flagsValid = true;
    flagged.flagH = true;
    parsed.meshes.push_back(flagged);
    parsed.meshes.push_back(far("excluded.jpg", 0));  // 3: excluded by index
    parsed.meshes.push_back(far("offpose.jpg", 5));   // 4: its bone is not in the pose
    BmdMesh kept = testing::triangleMesh("hi_H.jpg"); // 5: flagH alone does not hide, nor does "hi"
    kept.flagH = true;
    for (BmdVertex& v : kept.vertices)
    {
        v.bone = 1;
        v.position = Vec3{};
    }
    parsed.meshes.push_back(kept);
    const Model model("Skill/Bounds.bmd", std::move(parsed));
    std::array<Matrix3x4, 2> pose{};
    pose[0].at(0, 3) = 100.0f;
    pose[1].at(2, 3) = 40.0f;
    // Mesh 0 covers x 100 to 110 and y 0 to 10; mesh 5 adds the point (0, 0, 40).
    expectNear(posedBoundsCenter(model, pose, 3), Vec3{55, 5, 20});
    // Excluding mesh 0 instead lets mesh 3 in: x 0 to 5110, y 0 to 5010, z 40 to 5000.
    expectNear(posedBoundsCenter(model, pose, 0), Vec3{2555, 2505, 2520});
}

TEST(SupportingSpawners, ItemsWithoutModels)
{
    test::DummyGraphics graphics;
    ModelLibrary library(*graphics.data, *graphics.cache);
    SkillEffects fx(library, *graphics.cache);
    EXPECT_EQ(fx.loadItemModel(-1, nullptr), nullptr);
    EXPECT_EQ(fx.loadItemModel(0, nullptr), nullptr); // a sword without a file in the folder
    EXPECT_EQ(itemPoint(nullptr, 0), Vec3{});

    BmdModel parsed = testing::triangleModel(1);
    parsed.bones.clear();
    const Model boneless("Item/Boneless.bmd", std::move(parsed));
    EXPECT_EQ(itemPoint(&boneless, 0), Vec3{});
}

} // namespace
} // namespace zq
