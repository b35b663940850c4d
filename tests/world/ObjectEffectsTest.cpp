// The per-tick effects of monsters and NPCs on synthetic poses with seeded engines: bone points and their
// fallbacks, appear smoke, the rules by model kind and by type, the glitter of kind 28, the emitter trails,
// and the small per-type rules.
#include "world/ObjectEffects.hpp"

#include "data/CharacterModels.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "world/ObjectGlow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

using zq::Vec3;

// Three different coordinates, and below three different light channels and a scale other than 1,
// so a swapped axis, a grey light or a forgotten scale shows up in the comparisons.
constexpr Vec3 kOrigin{5000.0f, 6000.0f, 100.0f};
constexpr Vec3 kLight{0.3f, 0.6f, 0.9f};
constexpr float kScale = 1.5f;

// A failure is reported at a line in this helper, so the text passed in has to tell which
// comparison failed.
void expectNear(Vec3 a, Vec3 b, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

/// Bone i sits at (10 i, -5 i, 200 + 3 i) in model space, unturned; so each bone's point is told apart.
class Monster
{
public:
    // The pose points at this object's own info and bones. A copy would keep pointing into the
    // original, and sync mends just the bone pointer, so monsters are built in place. A count of 0
    // is allowed and gives a pose without bones.
    explicit Monster(int boneCount = 90) : bones(static_cast<std::size_t>(boneCount))
    {
        for (int i = 0; i < boneCount; ++i)
        {
            zq::Matrix3x4& m = bones[static_cast<std::size_t>(i)];
            m.at(0, 3) = 10.0f * static_cast<float>(i);
            m.at(1, 3) = -5.0f * static_cast<float>(i);
            m.at(2, 3) = 200.0f + 3.0f * static_cast<float>(i);
        }
        pose.model = &info;
        pose.position = kOrigin;
        pose.lightColour = kLight;
        pose.scale = kScale;
        pose.heading = 45.0f;
        pose.clockMs = 1000.0f;
        sync();
    }

    /// A numbered monster model (category 0) of kind k, or an NPC (category 1, kind -1) for k < 0.
    void setKind(int k)
    {
        info.kind = k >= 0 ? 0 : 1;
        info.monsterIndex = k;
    }

    // To be called when the bone vector may have moved or changed its size. Overwriting single
    // matrices in place does not need it. An empty vector becomes a null pointer with count 0.
    void sync()
    {
        pose.bones = bones.empty() ? nullptr : bones.data();
        pose.boneCount = static_cast<std::int32_t>(bones.size());
    }

    // Works out the expected world point apart from the tested code. Bone 2 is (20, -10, 206) in
    // the model; times 1.5 and added to the origin that is (5030, 5985, 409). The offset is scaled
    // along with the bone. A bone the pose lacks gives the pose's position, the fallback that the
    // rules are expected to use.
    Vec3 point(int bone, Vec3 offset = {}) const
    {
        if (bone < 0 || bone >= static_cast<int>(bones.size()))
        {
            return pose.position;
        }
        return pose.position + kScale * zq::transformPoint(bones[static_cast<std::size_t>(bone)], offset);
    }

    // Returns the monster's own output, which the next tick clears and fills again, so a caller
    // that needs several ticks has to copy. The glow state and the engine carry on from tick to
    // tick.
    const zq::MonsterTickOutput& tick()
    {
        out.clear();
        zq::objectEffectsTick(pose, state, engine, out);
        return out;
    }

    std::vector<zq::Matrix3x4> bones;
    zq::CharacterModelInfo info;
    zq::MonsterPose pose;
    zq::ObjectGlow state;
    // The fixed seed makes each new monster start on the same random stream, so the random counts
    // below repeat from run to run.
    std::mt19937 engine{1234};
    zq::MonsterTickOutput out;
};

/// Everything many ticks of one monster produced.
struct Summary
{
    int ticks = 0;
    std::vector<zq::ParticleRequest> particles;
    std::vector<zq::JointRequest> joints;
    std::vector<zq::LightRequest> lights;
    std::vector<std::string> sounds;
    std::vector<zq::SkillEffectPieceRequest> stains;
    std::vector<Vec3> shards;

    // Counts one type and subtype together; particles of other kinds in the same run are left out,
    // not treated as errors.
    int count(zq::ParticleType type, int subtype) const
    {
        return static_cast<int>(std::count_if(particles.begin(), particles.end(),
                                              [&](const zq::ParticleRequest& p)
                                              { return p.type == type && p.subtype == subtype; }));
    }
    int countSound(const char* path) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), path)); }
};

// Copies each tick's output before the next tick reuses it. Lists stay in tick order, so the first
// entries belong to the first tick and the last ones match the state the monster is left in.
Summary run(Monster& monster, int ticks)
{
    Summary s;
    s.ticks = ticks;
    for (int t = 0; t < ticks; ++t)
    {
        const zq::MonsterTickOutput& out = monster.tick();
        s.particles.insert(s.particles.end(), out.particles.begin(), out.particles.end());
        s.joints.insert(s.joints.end(), out.joints.begin(), out.joints.end());
        s.lights.insert(s.lights.end(), out.lights.begin(), out.lights.end());
        for (const char* sound : out.sounds)
        {
            s.sounds.emplace_back(sound);
        }
        s.stains.insert(s.stains.end(), out.stains.begin(), out.stains.end());
        s.shards.insert(s.shards.end(), out.shards.begin(), out.shards.end());
        // None of the monsters run through here may ask for a skill effect.
        EXPECT_TRUE(out.skills.empty());
    }
    return s;
}

// Each row sets up a fresh monster, runs it and hands the monster and the gathered output to its
// own check. Rows with kind -1 are NPCs whose rules go by type; the others go mainly by model
// kind. Stains, shards and, apart from types 238 and 242, sounds must be absent throughout.
TEST(ObjectEffectsTest, RulesByModelKindAndByType)
{
    struct Row
    {
        const char* name;
        int kind;
        int type;
        int action;
        float frame;
        std::function<void(Monster&)> setup;
        std::function<void(const Monster&, const Summary&)> check;
    };
    const auto none = [](Monster&) {};
    const auto onlyParticles = [](const Summary& s, zq::ParticleType type, int subtype)
    {
        for (const zq::ParticleRequest& p : s.particles)
        {
            EXPECT_EQ(p.type, type);
            EXPECT_EQ(p.subtype, subtype);
            EXPECT_FALSE(p.owned);
        }
    };
    const auto allAt = [](const Summary& s, Vec3 at, Vec3 light, float scale)
    {
        for (const zq::ParticleRequest& p : s.particles)
        {
            expectNear(p.position, at, "particle position");
            expectNear(p.light, light, "particle light");
            EXPECT_FLOAT_EQ(p.scale, scale);
            expectNear(p.angles, {0, 0, 45}, "particle angles");
        }
    };
    // For smoke thrown around the position: up to 32 units sideways and 16 in height, with the
    // upper ends one short. The offsets are added unscaled, so the limits do not contain the scale
    // of 1.5.
    const auto puffs = [](const Summary& s, zq::ParticleType type, int subtype)
    {
        for (const zq::ParticleRequest& p : s.particles)
        {
            ASSERT_EQ(p.type, type);
            ASSERT_EQ(p.subtype, subtype);
            const Vec3 d = p.position - kOrigin;
            EXPECT_TRUE(d.x >= -32 && d.x <= 31 && d.y >= -32 && d.y <= 31 && d.z >= -16 && d.z <= 15);
            expectNear(p.light, {1, 1, 1}, "puff light");
        }
    };
    // Exactly one dust a tick, within 100 units sideways and at ground height. Other particles are
    // skipped, since some kinds add their own while walking.
    const auto walkDust = [](const Summary& s)
    {
        EXPECT_EQ(s.count(zq::ParticleType::GroundSmoke, 0), s.ticks) << "one walk dust a tick";
        for (const zq::ParticleRequest& p : s.particles)
        {
            if (p.type == zq::ParticleType::GroundSmoke)
            {
                const Vec3 d = p.position - kOrigin;
                EXPECT_TRUE(d.x >= -100 && d.x <= 99 && d.y >= -100 && d.y <= 99);
                EXPECT_FLOAT_EQ(d.z, 0.0f);
                expectNear(p.light, kLight, "dust light");
            }
        }
    };
    // For counts that depend on chance. Half of 400 ticks is 200 with a standard deviation of 10,
    // so a slack of 40 is four deviations; a quarter is 100 with a deviation of about 8.7.
    const auto near = [](int got, int expected, int slack)
    {
        EXPECT_GE(got, expected - slack);
        EXPECT_LE(got, expected + slack);
    };

    const Row rows[] = {
        {"kind 0 in its frames", 0, 1, 1, 22.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             onlyParticles(s, zq::ParticleType::Smoke, 0);
             // The offset of -4 is in the bone's space, so it ends up 6 units from the bone at
             // this scale.
             allAt(s, m.point(24, {0, -4, 0}), kLight, 1.0f);
             near(s.count(zq::ParticleType::Smoke, 0), 200, 40);
         }},
        {"kind 0 outside its frames", 0, 1, 2, 4.0f, none,
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.particles.empty()); }},
        {"kind 2 in action 3 and on map 0", 2, 1, 3, 4.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::Fire, 1), s.ticks) << "fire at bone 7 every tick";
             for (const zq::ParticleRequest& p : s.particles)
             {
                 if (p.type == zq::ParticleType::Fire)
                 {
                     // Takes the bone's point and the scale out again, which leaves the offset in
                     // the bone's space: 32 to 63 along y. That works because the bones are not
                     // turned.
                     const Vec3 local = (p.position - m.point(7)) * (1.0f / kScale);
                     EXPECT_NEAR(local.x, 0.0f, 1e-2f);
                     EXPECT_TRUE(local.y >= 31.99f && local.y <= 63.01f) << local.y;
                 }
             }
             // The second rule of the row: ground smoke in about one tick of four.
             near(s.count(zq::ParticleType::GroundSmoke, 0), 100, 30);
         }},
        {"kind 3 on map 2", 3, 1, 0, 0.0f, [](Monster& m) { m.pose.mapNumber = 2; },
         [&](const Monster&, const Summary& s)
         {
             puffs(s, zq::ParticleType::Smoke, 0);
             near(s.count(zq::ParticleType::Smoke, 0), 100, 30);
         }},
        {"kind 20 dead", 20, 1, 0, 0.0f, [](Monster& m) { m.pose.dead = true; },
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.particles.empty()); }},
        {"kind 5 dying frame 8.5", 5, 1, 6, 8.5f, none,
         [&](const Monster&, const Summary& s)
         {
             puffs(s, zq::ParticleType::GroundSmoke, 1);
             // Twenty puffs a tick at frame 8.5. The next row shows that frame 9 is already
             // outside the range.
             EXPECT_EQ(s.count(zq::ParticleType::GroundSmoke, 1), 20 * s.ticks);
         }},
        {"kind 5 dying frame 9", 5, 1, 6, 9.0f, none,
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.particles.empty()); }},
        {"kind 11 colour 2", 11, 1, 0, 0.0f, [](Monster& m) { m.pose.colourKind = 2; },
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::Fire, 0), 10 * s.ticks);
             ASSERT_EQ(static_cast<int>(s.lights.size()), s.ticks);
             EXPECT_EQ(s.lights.back().radius, 2);
             // Only the last light can be compared, because the state holds just the flicker of
             // the latest tick.
             EXPECT_FLOAT_EQ(s.lights.back().colour.x, m.state.flicker);
             EXPECT_FLOAT_EQ(s.lights.back().colour.y, 0.2f * m.state.flicker);
             // True when the glow scale is a whole number of tenths: 0.3 gives 3.5, whose fraction
             // is 0.5. The added half keeps a tiny rounding error from jumping between 0 and 1.
             EXPECT_NEAR(std::fmod(m.state.glowScale * 10.0f + 0.5f, 1.0f), 0.5f, 0.01f);
         }},
        {"kind 11 colour 0", 11, 1, 0, 0.0f, none,
         [](const Monster& m, const Summary& s)
         {
             EXPECT_TRUE(s.particles.empty());
             EXPECT_TRUE(s.lights.empty());
             EXPECT_LE(m.state.glowScale, 0.91f);
         }},
        {"kind 13", 13, 1, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             allAt(s, m.point(22), kLight, 1.0f);
             near(s.count(zq::ParticleType::Smoke, 0), 100, 30);
         }},
        {"kind 29", 29, 1, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             allAt(s, m.point(2), {1, 1, 1}, 1.0f);
             near(s.count(zq::ParticleType::Fire, 0), 200, 40);
             // The tick itself sets the glow kind; the row's setup leaves it alone.
             EXPECT_EQ(m.state.glowKind, 3);
         }},
        {"kind 32 action 4", 32, 1, 4, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             // Two particles a tick in a fixed order, thunder and then fire, so entries 0 and 1
             // are the first tick's pair.
             ASSERT_EQ(static_cast<int>(s.particles.size()), 2 * s.ticks);
             EXPECT_EQ(s.particles[0].type, zq::ParticleType::Thunder);
             EXPECT_EQ(s.particles[1].type, zq::ParticleType::Fire);
             expectNear(s.particles[0].position, m.point(20), "bone 20");
             expectNear(s.particles[0].light, {0.6f, 1, 0.8f}, "thunder light");
             expectNear(s.particles[1].light, {1, 0.6f, 1}, "fire light");
         }},
        {"kind 32 dying early", 32, 1, 6, 11.0f, none,
         [&](const Monster&, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::Fire, 0), 20 * s.ticks);
             expectNear(s.particles[0].light, {0.1f, 0.8f, 0.6f}, "dying light");
         }},
        {"kind 33 colour 1", 33, 1, 0, 0.0f, [](Monster& m) { m.pose.colourKind = 1; },
         [&](const Monster&, const Summary& s)
         {
             puffs(s, zq::ParticleType::GroundSmoke, 0);
             near(s.count(zq::ParticleType::GroundSmoke, 0), 100, 30);
         }},
        {"kind 33 colour 0", 33, 1, 0, 0.0f, none,
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.particles.empty()); }},
        {"kind 41 walking", 41, 1, 2, 0.0f, none, [&](const Monster&, const Summary& s) { walkDust(s); }},
        {"kind 42 as type 59", 42, 59, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             ASSERT_EQ(static_cast<int>(s.particles.size()), 2 * s.ticks);
             expectNear(s.particles[0].position, m.point(6), "bone 6");
             expectNear(s.particles[1].position, m.point(13), "bone 13");
             // Type 59 is a trail type too: its two trail lights follow the darkness.
             ASSERT_EQ(static_cast<int>(s.lights.size()), 3 * s.ticks);
             // A negative colour takes light away around the monster. It comes first, before the
             // two trail lights.
             expectNear(s.lights[0].colour, {-1.3f, -1.3f, -1.3f}, "darkness");
             EXPECT_EQ(s.lights[0].radius, 3);
         }},
        {"kind 42 walking", 42, 1, 2, 0.0f, none, [&](const Monster&, const Summary& s) { walkDust(s); }},
        {"kind 45 walking", 45, 1, 2, 0.0f, none, [&](const Monster&, const Summary& s) { walkDust(s); }},
        {"kind 43 standing", 43, 1, 0, 0.0f, none,
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.particles.empty()); }},
        {"kind 44 walking", 44, 1, 2, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::Flame, 1), 2 * s.ticks);
             EXPECT_EQ(s.count(zq::ParticleType::GroundSmoke, 0), s.ticks);
             const zq::ParticleRequest& first = s.particles[0];
             expectNear(first.position, m.point(62), "pair flame at the second bone");
             // The clock stays at the constructor's 1000 ms, so the pulse is the same in each of
             // the 400 ticks and the first particle stands for the others.
             const float c = zq::pulse07(1000.0f);
             expectNear(first.light, {c, 0.5f * c, 0.5f * c}, "pair flame light");
             EXPECT_FLOAT_EQ(first.scale, 0.2f);
         }},
        {"kind 51", 51, 1, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             // The arcs follow the bones as a branching chain: 2 to 5, 2 to 11 by way of 10, 2 to
             // 25 by way of 18, and 18 to 34. The order of the pairs is the order of the requests.
             const int pairs[14][2] = {{2, 3},   {3, 4},   {4, 5},   {2, 10},  {10, 11}, {2, 18},  {18, 22},
                                       {22, 23}, {23, 24}, {24, 25}, {18, 31}, {31, 32}, {32, 33}, {33, 34}};
             // Guards the indexing below, which reads the 14 arcs of the first tick.
             ASSERT_EQ(static_cast<int>(s.joints.size()), 14 * s.ticks);
             for (int j = 0; j < 14; ++j)
             {
                 const zq::JointRequest& joint = s.joints[static_cast<std::size_t>(j)];
                 EXPECT_EQ(joint.kind, zq::JointKind::Bolt);
                 EXPECT_EQ(joint.subtype, zq::BoltArc);
                 EXPECT_FLOAT_EQ(joint.width, 14.0f);
                 EXPECT_FALSE(joint.owned);
                 expectNear(joint.position, m.point(pairs[j][0]), "arc start");
                 expectNear(joint.anchor, m.point(pairs[j][1]), "arc end");
                 expectNear(joint.angles, {0, 0, 45}, "arc angles");
             }
         }},
        {"type 69", -1, 69, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::BrightSpark, 3), 3 * s.ticks);
             const zq::ParticleRequest& last = s.particles.back();
             // The shimmer left in the state is that of the last tick, so it is compared with the
             // last particle.
             const float sh = m.state.shimmer;
             expectNear(last.light, {0.6f * sh, 0.7f * sh, 0.8f * sh}, "shimmer light");
         }},
        {"type 73", -1, 73, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             // One chain from bone 13 to 16 and a separate link from 22 to 23.
             const int pairs[4][2] = {{13, 14}, {14, 15}, {15, 16}, {22, 23}};
             ASSERT_EQ(static_cast<int>(s.joints.size()), 4 * s.ticks);
             for (int j = 0; j < 4; ++j)
             {
                 const zq::JointRequest& joint = s.joints[static_cast<std::size_t>(j)];
                 EXPECT_FLOAT_EQ(joint.width, 20.0f);
                 expectNear(joint.position, m.point(pairs[j][0]), "arc start");
                 expectNear(joint.anchor, m.point(pairs[j][1]), "arc end");
             }
         }},
        {"type 75", -1, 75, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(s.count(zq::ParticleType::Fire, 0), s.ticks);
             allAt(s, m.point(18), {1, 1, 1}, 0.3f);
         }},
        {"type 231 standing", -1, 231, 0, 0.0f, none,
         [&](const Monster& m, const Summary& s)
         {
             EXPECT_EQ(static_cast<int>(s.joints.size()), 4 * s.ticks);
             ASSERT_EQ(static_cast<int>(s.lights.size()), s.ticks);
             EXPECT_FLOAT_EQ(s.lights.back().colour.x, 0.5f * m.state.flicker);
             EXPECT_FLOAT_EQ(s.lights.back().colour.y, 0.3f * m.state.flicker);
             // The offset (0, 5, 10) is turned and scaled with bone 37, as point does it.
             expectNear(s.joints[0].position, m.point(37, {0, 5, 10}), "burst at bone 37");
             // Four joints a tick but about two spark particles: this burst drops half of them,
             // unlike the blacksmith's.
             near(s.count(zq::ParticleType::Spark, 0), 2 * s.ticks, s.ticks / 4);
         }},
        {"type 231 walking", -1, 231, 2, 0.0f, none,
         [](const Monster&, const Summary& s) { EXPECT_TRUE(s.joints.empty() && s.lights.empty()); }},
        {"type 238", -1, 238, 0, 0.0f, none,
         [&](const Monster&, const Summary& s)
         {
             EXPECT_EQ(s.countSound("Sound/nMix.wav"), static_cast<int>(s.sounds.size()));
             // 2560 ticks at 1 in 64 make 40 sounds on average, so 20 to 60 pass.
             near(static_cast<int>(s.sounds.size()), s.ticks / 64, 20);
             EXPECT_GT(s.sounds.size(), 0u);
         }},
        {"type 242", -1, 242, 0, 0.0f, none,
         [&](const Monster&, const Summary& s)
         {
             EXPECT_EQ(s.countSound("Sound/nHarp.wav"), static_cast<int>(s.sounds.size()));
             // 2560 at 1 in 256 make 10 on average, so 2 to 18 pass.
             near(static_cast<int>(s.sounds.size()), s.ticks / 256, 8);
             EXPECT_GT(s.sounds.size(), 0u);
         }},
    };

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Monster monster;
        monster.setKind(row.kind);
        monster.pose.type = row.type;
        monster.pose.action = row.action;
        monster.pose.frame = row.frame;
        // Runs after the row's own fields are in place, so a setup may still change them.
        row.setup(monster);
        const bool sound = row.type == 238 || row.type == 242;
        // The two types with rare sounds need more ticks: at 1 in 256, 400 ticks would bring fewer
        // than two.
        const Summary summary = run(monster, sound ? 2560 : 400);
        row.check(monster, summary);
        if (!sound)
        {
            EXPECT_TRUE(summary.sounds.empty());
        }
        EXPECT_TRUE(summary.stains.empty());
        EXPECT_TRUE(summary.shards.empty());
    }
}

TEST(ObjectEffectsTest, TheBlacksmithHammersInFramesFiveToTen)
{
    struct Case
    {
        int action;
        float frame;
        bool sound;
        bool sparks;
    };
    // The cases sit on the edges. The sound needs action 0 and a frame from 5 to 10 with both ends
    // included; the sparks stop earlier, still there at 6.0 and gone at 6.5.
    for (const Case c :
         {Case{0, 4.9f, false, false}, Case{0, 5.0f, true, true}, Case{0, 6.0f, true, true}, Case{0, 6.5f, true, false},
          Case{0, 10.0f, true, false}, Case{0, 10.1f, false, false}, Case{1, 5.5f, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " frame " << c.frame);
        Monster monster;
        monster.setKind(-1);
        monster.pose.type = 251;
        monster.pose.action = c.action;
        monster.pose.frame = c.frame;
        const zq::MonsterTickOutput& out = monster.tick();
        ASSERT_EQ(out.sounds.size(), c.sound ? 1u : 0u);
        if (c.sound)
        {
            EXPECT_STREQ(out.sounds[0], "Sound/nBlackSmith.wav");
        }
        EXPECT_EQ(out.joints.size(), c.sparks ? 4u : 0u);
        EXPECT_EQ(out.particles.size(), c.sparks ? 4u : 0u) << "an unhalved burst keeps every spark";
        // Glow and light are checked outside the conditions on purpose: the forge flickers in all
        // seven cases, hammering or not. Both must use the flicker drawn in this very tick.
        const float f = monster.state.flicker;
        EXPECT_EQ(monster.state.glowKind, 4);
        EXPECT_FLOAT_EQ(monster.state.glowScale, f);
        ASSERT_EQ(out.lights.size(), 1u);
        expectNear(out.lights[0].colour, {f, 0.4f * f, 0}, "forge light");
        EXPECT_EQ(out.lights[0].radius, 3);
        for (const zq::JointRequest& j : out.joints)
        {
            EXPECT_EQ(j.kind, zq::JointKind::Spark);
            expectNear(j.position, monster.point(17), "burst at bone 17");
            expectNear(j.anchor, j.position, "anchored at its start");
            // The burst's ranges are half open: 60 degrees around 180 in pitch, 30 degrees in yaw.
            EXPECT_GE(j.angles.x, 150.0f);
            EXPECT_LT(j.angles.x, 210.0f);
            EXPECT_GE(j.angles.z, 0.0f);
            EXPECT_LT(j.angles.z, 30.0f);
        }
    }
}

TEST(ObjectEffectsTest, ShortPosesPutRequestsAtThePosition)
{
    // Kind 51 names bones up to 34; a pose of 4 bones has 2 and 3 only.
    Monster arcs(4);
    arcs.setKind(51);
    const zq::MonsterTickOutput& out = arcs.tick();
    ASSERT_EQ(out.joints.size(), 14u);
    expectNear(out.joints[0].position, arcs.point(2), "bone 2 is there");
    expectNear(out.joints[0].anchor, arcs.point(3), "bone 3 is there");
    // The second arc runs from bone 3 to 4. Bone 4 is missing, so just that end falls back to the
    // position, and the request is still made.
    expectNear(out.joints[1].anchor, kOrigin, "bone 4 is not");
    expectNear(out.joints[13].position, kOrigin, "bone 33 is not");

    // Without bones the random bone points of kind 11 take no draw and lie at the position.
    Monster bare(0);
    bare.setKind(11);
    bare.pose.colourKind = 2;
    // A copy taken before the tick replays the same stream.
    std::mt19937 replay = bare.engine;
    const zq::MonsterTickOutput& sparks = bare.tick();
    ASSERT_EQ(sparks.particles.size(), 10u);
    for (const zq::ParticleRequest& p : sparks.particles)
    {
        expectNear(p.position, kOrigin, "random bone point without bones");
    }
    // Ten particles were made, yet just three draws were used. Equal engines prove it: one draw
    // more or less would leave them in different states.
    replay.discard(3); // flicker, shimmer, glow scale
    EXPECT_EQ(replay, bare.engine);

    // With bones each random point is a bone's point.
    Monster full(7);
    full.setKind(11);
    full.pose.colourKind = 2;
    std::set<int> hit;
    for (int t = 0; t < 20; ++t)
    {
        for (const zq::ParticleRequest& p : full.tick().particles)
        {
            int found = -1;
            for (int b = 0; b < 7; ++b)
            {
                // Neighbouring bones are about 17 units apart at this scale, so a point can match
                // one bone at most.
                if (zq::length(p.position - full.point(b)) < 1e-3f)
                {
                    found = b;
                }
            }
            ASSERT_GE(found, 0);
            hit.insert(found);
        }
    }
    // 20 ticks of ten points make 200 picks among 7 bones, enough for each to turn up.
    EXPECT_EQ(hit.size(), 7u);
}

// Checks the smoke draw by draw: a copy of the engine predicts the tick's puffs and bursts, and
// both engines must agree afterwards. Changing the order or number of draws in the tick breaks
// this even if the smoke looks the same.
TEST(ObjectEffectsTest, AppearSmokeLastsExactlyTheTimersTicks)
{
    Monster monster;
    monster.setKind(-1);
    monster.pose.type = 1;
    monster.state.appearTimer = 5;
    int puffs = 0;
    int bursts = 0;
    for (int t = 0; t < 8; ++t)
    {
        // Replay the draws: 20 rolls of four draws and a fifth, then flicker and shimmer.
        std::mt19937 replay = monster.engine;
        int expectedPuffs = 0;
        int expectedBursts = 0;
        // A timer of 5 gives smoke in ticks 0 to 4. Those use 20 * 5 + 2 = 102 draws, the later
        // ones 2.
        if (t < 5)
        {
            for (int i = 0; i < 20; ++i)
            {
                // The first three draws of a roll do not matter for the counts, but they must be
                // used up so that the fourth decides the puff and the fifth the burst.
                replay.discard(3);
                expectedPuffs += replay() % 10 == 0 ? 1 : 0;
                expectedBursts += replay() % 10 == 0 ? 1 : 0;
            }
        }
        replay.discard(2);
        const zq::MonsterTickOutput& out = monster.tick();
        EXPECT_EQ(monster.engine, replay) << "tick " << t;
        EXPECT_EQ(static_cast<int>(out.particles.size()), expectedPuffs) << "tick " << t;
        EXPECT_EQ(static_cast<int>(out.shards.size()), expectedBursts) << "tick " << t;
        // Counts down once a tick and stops at 0: 4 after the first tick, 0 after the fifth and
        // from then on.
        EXPECT_EQ(monster.state.appearTimer, std::max(0, 4 - t));
        for (const zq::ParticleRequest& p : out.particles)
        {
            EXPECT_EQ(p.type, zq::ParticleType::GroundSmoke);
            EXPECT_EQ(p.subtype, 1);
        }
        for (const Vec3 s : out.shards)
        {
            EXPECT_EQ(s, kOrigin);
        }
        puffs += static_cast<int>(out.particles.size());
        bursts += static_cast<int>(out.shards.size());
    }
    EXPECT_GT(puffs, 0);
    EXPECT_GT(bursts, 0);
    // 100 rolls at 1 in 10 make about 10 puffs, so 40 is a generous ceiling.
    EXPECT_LT(puffs, 40);
}

TEST(ObjectEffectsTest, GateSoundWhileYoungAndFlickerRanges)
{
    Monster gate;
    gate.setKind(60);
    // Age 25 still sounds and 26 does not. The age is set by hand before each tick, so the cases
    // do not depend on how it advances.
    for (const auto& [age, sounds] : {std::pair{0, 1u}, std::pair{25, 1u}, std::pair{26, 0u}, std::pair{400, 0u}})
    {
        gate.state.age = age;
        const zq::MonsterTickOutput& out = gate.tick();
        ASSERT_EQ(out.sounds.size(), sounds) << "age " << age;
        if (sounds > 0)
        {
            EXPECT_STREQ(out.sounds[0], "Sound/eHitGate2.wav");
        }
    }
    // A type-60 NPC is no gate: the rule keys on the model kind.
    Monster npc;
    npc.setKind(-1);
    npc.pose.type = 60;
    EXPECT_TRUE(npc.tick().sounds.empty());

    std::set<int> flickers;
    std::set<int> shimmers;
    for (int t = 0; t < 2000; ++t)
    {
        npc.tick();
        // Rounding to whole tenths, and to hundredths for the shimmer, keeps float noise from
        // splitting one value into two set entries. The flicker has the 8 values 0.2 to 0.9 and
        // the shimmer the 30 values 0.70 to 0.99.
        flickers.insert(static_cast<int>(std::lround(npc.state.flicker * 10.0f)));
        shimmers.insert(static_cast<int>(std::lround(npc.state.shimmer * 100.0f)));
    }
    EXPECT_EQ(flickers.size(), 8u);
    EXPECT_EQ(*flickers.begin(), 2);
    EXPECT_EQ(*flickers.rbegin(), 9);
    EXPECT_EQ(shimmers.size(), 30u);
    EXPECT_EQ(*shimmers.begin(), 70);
    EXPECT_EQ(*shimmers.rbegin(), 99);
}

TEST(ObjectEffectsTest, KindThirtySevenGlowClimbsInActionsThreeAndFourAndFallsOtherwise)
{
    Monster monster;
    monster.setKind(37);
    monster.state.glowScale = 0.45f;
    monster.pose.action = 3;
    std::vector<float> seen;
    for (int t = 0; t < 8; ++t)
    {
        // Four ticks in action 3 and four in action 4: the climb must go on unbroken across the
        // change.
        monster.pose.action = t < 4 ? 3 : 4;
        monster.tick();
        seen.push_back(monster.state.glowScale);
    }
    EXPECT_NEAR(seen[0], 0.55f, 1e-5f);
    EXPECT_NEAR(seen[4], 0.95f, 1e-5f);
    // The sixth step would make 1.05 and is held at 1.
    EXPECT_FLOAT_EQ(seen[5], 1.0f);
    EXPECT_FLOAT_EQ(seen[7], 1.0f);
    monster.pose.action = 0;
    monster.tick();
    EXPECT_NEAR(monster.state.glowScale, 0.9f, 1e-5f);
    for (int t = 0; t < 12; ++t)
    {
        monster.tick();
    }
    // From 0.9, nine steps of 0.1 reach the bottom; the other three show that it stops at 0.
    EXPECT_FLOAT_EQ(monster.state.glowScale, 0.0f);
}

TEST(ObjectEffectsTest, KindTwentyEightGlittersOnlyAtKeyedBonesOutsideTheTwoRanges)
{
    // 40 bones, 5 and 36 without keys (dummies); the pose has 38 of them.
    zq::BmdModel parsed;
    // One action with a single key, the least a skeleton needs here to tell keyed bones from
    // dummies.
    parsed.actions.push_back({1, false, {}});
    for (int b = 0; b < 40; ++b)
    {
        zq::BmdBone bone;
        bone.dummy = b == 5 || b == 36;
        bone.parent = -1;
        if (!bone.dummy)
        {
            bone.actions.push_back({{Vec3{}}, {Vec3{}}});
        }
        parsed.bones.push_back(bone);
    }
    const zq::Skeleton skeleton(parsed);
    ASSERT_FALSE(skeleton.hasKeys(5));
    ASSERT_TRUE(skeleton.hasKeys(6));
    // 40 is one past the last bone; the question must be answered with false rather than read
    // beyond the list.
    ASSERT_FALSE(skeleton.hasKeys(40));

    struct Case
    {
        int action;
        int colourKind;
        bool withSkeleton;
        bool glitters;
    };
    // Actions 3 and 4 glitter, 0 and 6 do not, and without a skeleton nothing does, since the
    // keyed bones cannot be told apart. Colour kinds 0 and 1 take different colours.
    for (const Case c : {Case{3, 0, true, true}, Case{4, 1, true, true}, Case{0, 0, true, false},
                         Case{6, 0, true, false}, Case{3, 0, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "action " << c.action);
        // Two bones fewer than the skeleton, so bones 38 and 39 have keys but no matrix and must
        // not be used.
        Monster monster(38);
        monster.setKind(28);
        monster.pose.action = c.action;
        monster.pose.colourKind = c.colourKind;
        monster.pose.skeleton = c.withSkeleton ? &skeleton : nullptr;
        const Summary s = run(monster, 200);
        if (!c.glitters)
        {
            EXPECT_TRUE(s.particles.empty());
            continue;
        }
        std::set<int> bones;
        for (const zq::ParticleRequest& p : s.particles)
        {
            EXPECT_EQ(p.type, zq::ParticleType::Thunder);
            expectNear(p.light, c.colourKind == 0 ? Vec3{1, 1, 1} : Vec3{0.2f, 0.7f, 0.1f}, "glitter colour");
            // Recovers the bone from its x: the bones are 10 * 1.5 = 15 units apart there, so an
            // offset of 90 means bone 6. The next line confirms it on the other axes.
            const int bone = static_cast<int>(std::lround((p.position.x - kOrigin.x) / (10.0f * kScale)));
            expectNear(p.position, monster.point(bone), "at a bone");
            bones.insert(bone);
        }
        std::set<int> expected;
        for (int b = 0; b < 38; ++b)
        {
            if (b != 5 && b != 36 && !(b >= 15 && b <= 20) && !(b >= 27 && b <= 32))
            {
                expected.insert(b);
            }
        }
        // 38 bones less the two dummies and the twelve in 15 to 20 and 27 to 32 leave 24. Over 200
        // ticks each comes up about 50 times, so the set must be complete.
        EXPECT_EQ(bones, expected);
        // A quarter of the rolls: 24 eligible bones a tick.
        EXPECT_NEAR(static_cast<double>(s.particles.size()) / 200.0, 6.0, 1.0);
    }
}

TEST(ObjectEffectsTest, KindFortyEightStainsAboutOneTickInFive)
{
    Monster monster;
    monster.setKind(48);
    const Summary s = run(monster, 2000);
    // 2000 / 5 = 400 with a standard deviation of about 18, so the slack is more than three
    // deviations.
    EXPECT_NEAR(static_cast<double>(s.stains.size()), 400.0, 60.0);
    std::set<int> steps;
    for (const zq::SkillEffectPieceRequest& stain : s.stains)
    {
        EXPECT_FLOAT_EQ(stain.size, 0.65f);
        EXPECT_FLOAT_EQ(stain.rotation, 0.0f);
        EXPECT_EQ(stain.colour, kLight);
        EXPECT_FLOAT_EQ(stain.position.z, kOrigin.z);
        for (const float d : {stain.position.x - kOrigin.x, stain.position.y - kOrigin.y})
        {
            // The offset must be a whole number of steps, from -10 to 10 on either axis. Those are
            // the 21 values counted at the end; the farthest is about 36.6 units out.
            const float step = d / 3.6571429f;
            EXPECT_NEAR(step, std::round(step), 1e-3f);
            EXPECT_LE(std::fabs(step), 10.0f + 1e-3f);
            steps.insert(static_cast<int>(std::lround(step)));
        }
    }
    EXPECT_EQ(steps.size(), 21u);
}

TEST(ObjectEffectsTest, BoneChainFlamesAddTheirLastTwoOnEvenMilliseconds)
{
    Monster monster;
    monster.setKind(44);
    monster.pose.type = 63;
    monster.pose.action = 2; // no walk dust for this type
    // The clock is cut towards zero before its parity is taken: 1002.7 counts as 1002, which is
    // even, and -3.5 as -3, which is odd. Rounding down would make that -4 and wrongly add the
    // last two flames.
    for (const auto& [clock, flames] :
         {std::pair{1000.0f, 40u}, std::pair{1001.0f, 38u}, std::pair{1002.7f, 40u}, std::pair{-3.5f, 38u}})
    {
        SCOPED_TRACE(clock);
        monster.pose.clockMs = clock;
        const zq::MonsterTickOutput& out = monster.tick();
        ASSERT_EQ(out.particles.size(), flames);
        ASSERT_EQ(out.lights.size(), 3u) << "the darkness, then the two trail lights of type 63";
        expectNear(out.lights[0].colour, {-1.3f, -1.3f, -1.3f}, "darkness");
        // The first flame runs along (P0, P2): bones 5 and 33, at P0 carrying the distance.
        const zq::ParticleRequest& first = out.particles[0];
        EXPECT_EQ(first.type, zq::ParticleType::Flame);
        EXPECT_EQ(first.subtype, 2);
        EXPECT_FLOAT_EQ(first.scale, 1.0f);
        expectNear(first.position, monster.point(5), "P0");
        // For this subtype the light's first value carries the length of the segment, not a
        // colour, so it must not be clamped or tinted. Here it is about 486 units.
        EXPECT_NEAR(first.light.x, zq::length(monster.point(5) - monster.point(33)), 1e-2f);
        // Two flames for each j, so index 22 is the first of j = 11.
        EXPECT_FLOAT_EQ(out.particles[22].scale, 0.5f) << "from j = 11 on";
        EXPECT_FLOAT_EQ(out.particles[30].scale, 0.6f);
        if (flames == 40)
        {
            EXPECT_EQ(out.particles[38].subtype, 2);
            EXPECT_FLOAT_EQ(out.particles[38].scale, 1.3f);
            // The extra pair comes last, so the 38 flames before it keep their indexes on odd
            // milliseconds too.
            expectNear(out.particles[38].position, monster.point(2), "P30");
            EXPECT_EQ(out.particles[39].subtype, 3);
            EXPECT_FLOAT_EQ(out.particles[39].scale, 0.5f);
            expectNear(out.particles[39].position, monster.point(6), "P1");
            expectNear(out.particles[39].angles, out.particles[38].angles, "same angles");
        }
    }
}

TEST(ObjectEffectsTest, SegmentAnglesPointAFlameAlongItsBones)
{
    // Two bones straight above one another: the flame from the lower to the upper points up.
    Monster monster(90);
    monster.setKind(44);
    monster.pose.type = 1;
    // The matrices are replaced inside the vector, so the pose's pointer stays right and no sync
    // is needed.
    monster.bones[55] = zq::Matrix3x4{};
    monster.bones[62] = zq::Matrix3x4{};
    monster.bones[62].at(2, 3) = 50.0f;
    monster.bones[70] = zq::Matrix3x4{};
    monster.bones[77] = zq::Matrix3x4{};
    monster.bones[77].at(0, 3) = 40.0f; // level, along +x
    const zq::MonsterTickOutput& out = monster.tick();
    ASSERT_EQ(out.particles.size(), 2u);
    expectNear(out.particles[0].angles, {270, 0, 180}, "upwards");
    // Numbers are compared as they stand, so 360 must not be folded to 0 although the direction is
    // the same.
    expectNear(out.particles[1].angles, {360, 0, 90}, "level along +x");
}

// The first tick of a trail type stores the heading, and later turns of the monster do not change
// it. The samples are laid out across that stored heading, so a trail keeps its orientation while
// the monster turns.
TEST(ObjectEffectsTest, EmitterTrailsKeepTheirFirstHeading)
{
    Monster monster;
    monster.setKind(41);
    monster.pose.type = 57;
    monster.pose.heading = 30.0f;
    monster.tick();
    EXPECT_FLOAT_EQ(monster.state.trailHeading, 30.0f);
    // Turned by 90 degrees after the first tick, which would show clearly in the samples if the
    // new heading were used.
    monster.pose.heading = 120.0f;
    for (int t = 0; t < 24; ++t)
    {
        monster.pose.clockMs = 1000.0f + 40.0f * static_cast<float>(t);
        const zq::MonsterTickOutput& out = monster.tick();
        ASSERT_EQ(out.lights.size(), 2u);
        // The order is crossed: trail 0 runs at bone 9 and trail 1 at bone 8.
        expectNear(out.lights[0].position, monster.point(9), "trail 0 light at bone b");
        expectNear(out.lights[1].position, monster.point(8), "trail 1 light at bone a");
        expectNear(out.lights[0].colour, {0.05f, 0.1f, 0.08f}, "trail light");
        EXPECT_EQ(out.lights[0].radius, 3);
    }
    EXPECT_FLOAT_EQ(monster.state.trailHeading, 30.0f);
    for (const zq::EmitterTrail& trail : monster.state.trails)
    {
        EXPECT_TRUE(trail.active);
        // 25 ticks have passed, so this also shows the cap at 20 samples.
        EXPECT_EQ(trail.samples.size(), 20u);
        EXPECT_EQ(trail.samplesAdded, 1);
        // The brightness follows the clock of the latest tick, t = 23 and so 1920 ms.
        EXPECT_FLOAT_EQ(trail.brightness, zq::pulse08(1000.0f + 40.0f * 23.0f));
    }
    // New samples go in at the front. Points 0 and 1 span the width across the heading, 2 and 3
    // the height; both are 30 units, not multiplied by the monster's scale.
    const zq::TailQuad& newest = monster.state.trails[0].samples.front();
    const Vec3 across = newest.points[1] - newest.points[0];
    const float a = 30.0f * 0.017453292f;
    expectNear(across, {30.0f * std::cos(a), 30.0f * std::sin(a), 0.0f}, "across the first heading");
    expectNear(newest.points[3] - newest.points[2], {0, 0, 30}, "upright");
    expectNear((newest.points[0] + newest.points[1]) * 0.5f, monster.point(9), "centred on bone b");

    // Kind 41 outside the trail types, and a trail type of another kind, get none.
    for (const auto& [kind, type] : {std::pair{41, 56}, std::pair{40, 57}})
    {
        Monster other;
        other.setKind(kind);
        other.pose.type = type;
        other.tick();
        EXPECT_FALSE(other.state.trails[0].active);
    }
}

TEST(ObjectEffectsTest, ResetRepeatsTheNewestSample)
{
    zq::ObjectGlow state;
    zq::MonsterTickOutput out;
    // Resetting a trail that has no samples must leave it empty, since there is no newest one to
    // repeat.
    zq::resetEmitterTrails(state);
    EXPECT_EQ(state.trails[0].samplesAdded, 0);
    EXPECT_TRUE(state.trails[0].samples.empty());

    for (int i = 0; i < 3; ++i)
    {
        zq::stepEmitterTrail(state.trails[0], {static_cast<float>(i), 0, 0}, 0.0f, 0.0f, out);
    }
    state.trails[0].brightness = 0.25f;
    zq::resetEmitterTrails(state);
    const zq::EmitterTrail& trail = state.trails[0];
    // Three steps and one repeat make four samples. The repeat goes to the front, so samples 0 and
    // 1 are equal and both come from x = 2, the last step.
    ASSERT_EQ(trail.samples.size(), 4u);
    EXPECT_EQ(trail.samplesAdded, 1);
    EXPECT_EQ(trail.samples[0].points, trail.samples[1].points);
    EXPECT_EQ(trail.samples[1].points, zq::emitterTrailSample({2, 0, 0}, 0.0f).points);
    EXPECT_FLOAT_EQ(trail.brightness, 0.25f);
    EXPECT_TRUE(trail.active);
    // A trail that was not stepped stays untouched, even though the reset goes through the whole
    // state.
    EXPECT_EQ(state.trails[1].samplesAdded, 0);

    for (int i = 0; i < 30; ++i)
    {
        zq::resetEmitterTrails(state);
    }
    EXPECT_EQ(state.trails[0].samples.size(), 20u);
    // 30 more repeats push the older samples out at the cap of 20, so what is left is the same
    // sample from front to back.
    EXPECT_EQ(state.trails[0].samples[19].points, state.trails[0].samples[0].points);
}

TEST(ObjectEffectsTest, SmallRules)
{
    zq::CharacterModelInfo info;
    // Refills one shared info and returns it, so the result is good until the next call. Category
    // 0 is a monster model and 1 an NPC.
    const auto kind = [&](int category, int k) -> const zq::CharacterModelInfo&
    {
        info.kind = category;
        info.monsterIndex = k;
        return info;
    };
    struct Scroll
    {
        int category;
        int k;
        float t;
        zq::Vec2 uv;
    };
    // The time is cut to whole milliseconds and reduced to a remainder that keeps its sign, so
    // 2500.9 leaves 500 and -2500.9 leaves -500 for kind 15. The last two rows stay still: an NPC
    // with index 15 and a kind without a scroll.
    for (const Scroll s :
         {Scroll{0, 15, 2500.9f, {0, 500 * -0.0005f}}, Scroll{0, 15, -2500.9f, {0, -500 * -0.0005f}},
          Scroll{0, 26, 12345.0f, {2345 * -0.0001f, 0}}, Scroll{0, 27, 1999.0f, {0, 999 * -0.001f}},
          Scroll{0, 29, -1.5f, {0, -1 * -0.001f}}, Scroll{0, 52, 10001.0f, {1 * -0.0004f, 0}},
          Scroll{0, 55, 30500.0f, {0, 500 * 0.0001f}}, Scroll{1, 15, 2500.0f, {0, 0}}, Scroll{0, 16, 2500.0f, {0, 0}}})
    {
        const zq::Vec2 got = zq::bodyTextureScroll(kind(s.category, s.k), s.t);
        EXPECT_NEAR(got.x, s.uv.x, 1e-6f) << s.k << " at " << s.t;
        EXPECT_NEAR(got.y, s.uv.y, 1e-6f) << s.k << " at " << s.t;
    }

    struct Blend
    {
        int type;
        bool flag;
        zq::BodyBlendFlags want;
    };
    // The flag turns on the first two values. Types 43, 78 and 83 have them without it, and 84 no
    // longer does. Type 59 has 0.5 as its last value, but the flag brings that back to 1. For type
    // 54 the third value stays on alongside the flag's two.
    for (const Blend b : {Blend{1, false, {false, false, false, 1.0f}}, Blend{1, true, {true, true, false, 1.0f}},
                          Blend{43, false, {true, true, false, 1.0f}}, Blend{78, false, {true, true, false, 1.0f}},
                          Blend{83, false, {true, true, false, 1.0f}}, Blend{84, false, {false, false, false, 1.0f}},
                          Blend{38, false, {false, true, false, 1.0f}}, Blend{59, false, {false, true, false, 0.5f}},
                          Blend{59, true, {true, true, false, 1.0f}}, Blend{53, false, {false, false, true, 1.0f}},
                          Blend{54, true, {true, true, true, 1.0f}}})
    {
        EXPECT_EQ(zq::bodyBlendFlags(b.type, b.flag), b.want) << b.type << " " << b.flag;
    }

    // 0.5 * 0.8 = 0.4 is the strongest channel in the four results; the cases differ in how much
    // of it the other channels get. The flag matters for 27, which changes from bluish to reddish.
    expectNear(zq::overlayColour(27, 0.5f, 0.8f, true), {0.32f, 0.32f, 0.4f}, "27 with the flag");
    expectNear(zq::overlayColour(27, 0.5f, 0.8f, false), {0.4f, 0.08f, 0.0f}, "27 without");
    expectNear(zq::overlayColour(35, 0.5f, 0.8f, false), {0.4f, 0.4f, 0.4f}, "35");
    expectNear(zq::overlayColour(3, 0.5f, 0.8f, true), {0.4f, 0.2f, 0.0f}, "others");

    info.option3 = 4;
    // Types 232 and 233 give a fixed 2, whatever the model says; 234 takes the model's option3.
    EXPECT_EQ(zq::shadowSkipMesh(232, info), 2);
    EXPECT_EQ(zq::shadowSkipMesh(233, info), 2);
    EXPECT_EQ(zq::shadowSkipMesh(234, info), 4);

    std::vector<int> glow;
    std::vector<int> listed;
    // Starts below zero and runs well past the last listed type, so the lookups must also cope
    // with numbers outside their lists.
    for (int type = -5; type < 600; ++type)
    {
        if (zq::isGlowType(type))
        {
            glow.push_back(type);
        }
        if (zq::isListedEffectType(type))
        {
            listed.push_back(type);
        }
        EXPECT_EQ(zq::isKindEight(type), type == 8);
    }
    EXPECT_EQ(glow, (std::vector<int>{67, 74, 75}));
    // The list itself is not spelled out: its size and its two ends are checked, and the loop's
    // order makes front and back the smallest and largest.
    EXPECT_EQ(listed.size(), 23u);
    EXPECT_EQ(listed.front(), 37);
    EXPECT_EQ(listed.back(), 136);

    EXPECT_FLOAT_EQ(zq::pulse08(0.0f), 0.8f);
    EXPECT_FLOAT_EQ(zq::pulse07(0.0f), 0.7f);
    // 785.398 ms is a quarter of the wave, where it peaks 0.3 above its middle. The same time
    // before zero gives the trough, so negative clocks work as well.
    EXPECT_NEAR(zq::pulse08(785.398f), 1.1f, 1e-4f);
    EXPECT_NEAR(zq::pulse07(-785.398f), 0.4f, 1e-4f);
}

TEST(ObjectEffectsTest, ANewStateTakesTheModelsGlow)
{
    zq::CharacterModelInfo info;
    info.option1 = 7;
    info.option2 = 0.25f;
    const zq::ObjectGlow state(info);
    // The model's option1 and option2 seed the glow. The flicker and shimmer start at fixed values
    // inside the ranges that the ticks later draw from.
    EXPECT_EQ(state.glowKind, 7);
    EXPECT_FLOAT_EQ(state.glowScale, 0.25f);
    EXPECT_FLOAT_EQ(state.flicker, 0.5f);
    EXPECT_FLOAT_EQ(state.shimmer, 0.85f);
    EXPECT_EQ(state.appearTimer, 0);
    EXPECT_EQ(state.age, 0);
    EXPECT_FLOAT_EQ(state.trailHeading, 0.0f);
    for (const zq::EmitterTrail& trail : state.trails)
    {
        EXPECT_TRUE(trail.samples.empty());
        EXPECT_EQ(trail.samplesAdded, 0);
        EXPECT_FLOAT_EQ(trail.brightness, 0.0f);
        EXPECT_FALSE(trail.active);
    }
    EXPECT_EQ(state.pending.step, 0);
    EXPECT_FALSE(state.pending.target.has_value());

    // The defaults of a skill request, independent of the state above.
    const zq::SkillEffectRequest request;
    EXPECT_EQ(request.kind, zq::SkillRequestKind::StoneRing);
    EXPECT_FLOAT_EQ(request.scale, 10.0f);
    EXPECT_FALSE(request.target.has_value());
    EXPECT_FALSE(request.followCaster);
}

// Output lists and trails have to reuse their memory once they have grown to size. A rule that
// builds a temporary container in its tick would fail here.
TEST(ObjectEffectsTest, WarmTicksAllocateNothing)
{
    // The busiest rows: the bone chain with its trails, the dying smoke, the kind-32 bursts.
    std::vector<Monster> monsters(3);
    monsters[0].setKind(44);
    monsters[0].pose.type = 63;
    monsters[1].setKind(5);
    monsters[1].pose.action = 6;
    monsters[1].pose.frame = 8.5f;
    monsters[2].setKind(32);
    monsters[2].pose.action = 6;
    for (Monster& monster : monsters)
    {
        monster.sync();
    }
    const auto tickAll = [&]
    {
        for (Monster& monster : monsters)
        {
            monster.tick();
        }
    };
    // 25 ticks are more than the 20 samples a trail can hold, so the trails are full and the
    // output lists have grown before the counting starts.
    for (int t = 0; t < 25; ++t)
    {
        tickAll();
    }
    const std::size_t before = zq::test::allocationsOnThisThread();
    // Nothing is checked inside the loop, so the count covers the ticks alone.
    for (int t = 0; t < 25; ++t)
    {
        tickAll();
    }
    EXPECT_EQ(zq::test::allocationsOnThisThread(), before);
}

} // namespace
