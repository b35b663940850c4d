// The camera step (its first step and the eye it leaves for the frame) and the ally teleport (who may be moved,
// where to, the in-flight toggle and the ally's animation), on the demo map with a recording session.
#include "scenes/world/WorldSceneCamera.hpp"

#include "core/FrameInfo.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "tests/scenes/SkillSceneFixture.hpp"

#include <cmath>
#include <cstdlib>

namespace zq::test
{
namespace
{

// The camera tests call cameraTick() with frame times set by hand and read the smoothing, last
// time and eye it leaves in the scene's state. The teleport tests start from AllyScene, where a
// cast succeeds, and read three results of castTeleportAlly(): the recorded request, the
// teleportInFlight mark and the ally's body. The mark carries over between casts, so what one cast
// does depends on the one before it.
constexpr int kTeleportAlly = 0xB0;
constexpr std::uint16_t kAlly = 50;

TEST(CameraStep, theFirstStepTakesATenthOfASecondAndLaterOnesTheFrameTime)
{
    SkillScene s;
    FrameInfo frame = s.kit.frame(0.5f);
    frame.time = 1000.0; // far from any earlier time: only the first-step rule keeps it small
    s.scene->cameraTick(frame);
    // Smoothing is 1 - exp(-15 * seconds): the fixed 0.1 s of the first step gives about 0.78, and
    // the 0.02 s of the next about 0.26. Using the raw time of 1000 s would give 1, a camera that
    // jumps straight to its goal.
    EXPECT_FLOAT_EQ(s.scene->testState().cameraController.smoothing, 1.0f - std::exp(-15.0f * 0.1f));
    frame.time = 1000.02;
    s.scene->cameraTick(frame);
    EXPECT_NEAR(s.scene->testState().cameraController.smoothing, 1.0f - std::exp(-15.0f * 0.02f), 1e-4f);
    // The step stores the frame's time, and the next step measures its own length from it.
    EXPECT_DOUBLE_EQ(s.scene->testState().cameraStep->lastTime, 1000.02);
}

TEST(CameraStep, theStepLeavesTheEyeBehindTheHeroForTheFrame)
{
    SkillScene s;
    EXPECT_FALSE(s.scene->testState().cameraStep->camera3D.valid);
    // Must be set before the step, which works out the eye from the yaw it finds.
    s.scene->testState().cameraController.setYaw(-45.0f);
    FrameInfo frame = s.kit.frame(0.0f);
    s.scene->cameraTick(frame);
    const Camera3DState& camera = s.scene->testState().cameraStep->camera3D;
    ASSERT_TRUE(camera.valid);
    // The target is the hero's position blended for this frame, so the same interpolation factor
    // is needed to compare them.
    const Vec3 hero = s.scene->heroPositionAt(s.scene->interpolationFactor(frame));
    EXPECT_FLOAT_EQ(camera.target.x, hero.x);
    EXPECT_FLOAT_EQ(camera.target.y, hero.y);
    EXPECT_FLOAT_EQ(camera.yaw, -45.0f);
    EXPECT_GT(camera.eye.z, hero.z + 500.0f) << "above the hero";
    // The side the view looks from before the first step: the eye and the view's yaw agree.
    EXPECT_NEAR(camera.eye.x - hero.x, 707.1f, 40.0f);
    // 707.1 is 1000 * sin(45 degrees): at yaw -45 the eye stands 1000 units from the hero on the
    // ground plane, shared equally between +x and -y.
    EXPECT_NEAR(camera.eye.y - hero.y, -707.1f, 40.0f);
    const Vec3 eye = s.scene->eyePosition(hero);
    EXPECT_FLOAT_EQ(eye.x, camera.eye.x);
    EXPECT_FLOAT_EQ(eye.z, camera.eye.z);
}

// Everything a successful cast needs is set up here: a player three cells from the hero, with a
// body, listed in a party of two. Each refusal case below spoils just one of these conditions or
// the surroundings.
struct AllyScene : SkillScene
{
    AllyScene()
    {
        WorldCharacter& ally = addCharacter(kAlly, CharacterPlayer, kHeroCellX + 3, kHeroCellY, "Ally");
        ally.body =
            std::make_unique<Hero>(scene->testState().playerModels, 0,
                                   Vec3{ally.movement.x, ally.movement.y, ally.movement.z}, Vec3{}, playerScale(0), 0);
        scene->testState().partyWindow->window.memberCount = 2;
        scene->testState().partyWindow->window.members[0].name = "Tester";
        // Must match the name given to addCharacter above, because membership is decided by name:
        // the first refusal case changes only this.
        scene->testState().partyWindow->window.members[1].name = "Ally";
    }
    // Looks the ally up on every call, so it must not be used after the character has been
    // removed.
    WorldCharacter& ally() { return *scene->testState().characters.find(kAlly); }
};

TEST(AllyTeleport, aPartyMemberIsCalledToAFreeCellBesideTheHero)
{
    AllyScene s;
    s.scene->castTeleportAlly(kAlly);
    const std::vector<SentRequest> sent = SkillScene::only(s.sent(), kTeleportAlly);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].body.size(), 4u);
    EXPECT_TRUE(sent[0].encrypt);
    // The key is sent low byte first: 50 travels as 0x32, 0x00.
    EXPECT_EQ(sent[0].body[0] | (sent[0].body[1] << 8), kAlly);
    // The ally starts three cells away, so an offset of at most one shows that the hero's
    // surroundings were sent and not the ally's own cell.
    const int dx = sent[0].body[2] - kHeroCellX;
    const int dy = sent[0].body[3] - kHeroCellY;
    EXPECT_LE(std::abs(dx), 1);
    EXPECT_LE(std::abs(dy), 1);
    EXPECT_FALSE(dx == 0 && dy == 0) << "never the hero's own cell";
    EXPECT_TRUE(s.scene->testState().teleportInFlight);

    const HeroStats& stats = s.kit.session.heroStats();
    // The expected action comes from the shared skill rule with the hero's speeds, so no action
    // number is fixed here.
    const SkillActionSpeed played = skillAction(6, false, stats.attackSpeed, stats.magicSpeed, 0, false);
    EXPECT_EQ(s.ally().body->skill, 6);
    EXPECT_EQ(s.ally().body->animation().current.action, played.action) << "the ally plays the teleport";
}

// With the mark set, the first cast clears it and sends nothing; the second finds it clear, sends
// the request and sets it again.
TEST(AllyTeleport, anAttemptInFlightOnlyClearsTheMarkAndTheNextOneSends)
{
    AllyScene s;
    s.scene->testState().teleportInFlight = true;
    s.scene->castTeleportAlly(kAlly);
    EXPECT_TRUE(s.sent().empty());
    EXPECT_FALSE(s.scene->testState().teleportInFlight);
    s.scene->castTeleportAlly(kAlly);
    EXPECT_EQ(SkillScene::only(s.sent(), kTeleportAlly).size(), 1u);
    EXPECT_TRUE(s.scene->testState().teleportInFlight);
}

TEST(AllyTeleport, refusedTargetsAndBlockedSurroundingsSendNothing)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the scene it is handed.
        void (*arrange)(AllyScene&);
    };
    const std::vector<Case> cases{
        {"not in the party",
         [](AllyScene& s) { s.scene->testState().partyWindow->window.members[1].name = "Stranger"; }},
        {"a monster", [](AllyScene& s) { s.ally().kind = CharacterMonster; }},
        {"an absent key", [](AllyScene& s) { s.scene->testState().characters.remove(kAlly); }},
        {"still fading in", [](AllyScene& s) { s.ally().alpha = 0.6f; }},
        {"already teleporting", [](AllyScene& s) { s.ally().body->startAction(87); }},
        {"an inventory move waits", [](AllyScene& s) { s.scene->testState().inventory.waiting = true; }},
        {"no free cell beside the hero",
         [](AllyScene& s)
         {
             for (int y = kHeroCellY - 1; y <= kHeroCellY + 1; ++y)
             {
                 for (int x = kHeroCellX - 1; x <= kHeroCellX + 1; ++x)
                 {
                     // Adds the blocking bit and keeps the others, in all nine cells around and
                     // under the hero. Cells are stored row by row, 256 to a row.
                     s.scene->testState().attributeCopy[static_cast<std::size_t>(y * 256 + x)] |= 0x04;
                 }
             }
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh scene for each case, so one spoiled condition cannot hide behind another.
        AllyScene s;
        c.arrange(s);
        s.scene->castTeleportAlly(kAlly);
        EXPECT_TRUE(s.sent().empty()) << c.what;
        // A refused cast must leave the mark clear, or the next valid cast would only clear it and
        // send nothing.
        EXPECT_FALSE(s.scene->testState().teleportInFlight) << c.what;
    }

    // A cell marked only teleportable (0x20) is free.
    AllyScene s;
    for (int y = kHeroCellY - 1; y <= kHeroCellY + 1; ++y)
    {
        for (int x = kHeroCellX - 1; x <= kHeroCellX + 1; ++x)
        {
            // Assigned rather than added, so 0x20 is the only bit left and no other mark can
            // affect the result.
            s.scene->testState().attributeCopy[static_cast<std::size_t>(y * 256 + x)] = 0x20;
        }
    }
    s.scene->castTeleportAlly(kAlly);
    EXPECT_EQ(SkillScene::only(s.sent(), kTeleportAlly).size(), 1u);
}

} // namespace
} // namespace zq::test
