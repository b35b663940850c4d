// Kit creatures: a skeleton of pelvis, chest, head and limbs (or a crawler's legs), boxes on its bones, and the
// seven monster actions posed key by key.
#include "tools/testkit/KitCreatures.hpp"

#include "tools/testkit/KitObjects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace zq::testkit
{

namespace
{

constexpr float kPi = 3.14159265f;

// The bones a creature moves; every other bone of the skeleton sits still at the body's middle.
enum Role : std::size_t
{
    // The order matters. The plans reach a limb's next part by adding one to the role (upper arm,
    // forearm, hand; thigh, shin), and the first three roles are shared with the crawler, whose
    // legs take the numbers from 3 on.
    Pelvis,
    Chest,
    Head,
    RightUpperArm,
    RightForearm,
    RightHand,
    LeftUpperArm,
    LeftForearm,
    LeftHand,
    RightThigh,
    RightShin,
    LeftThigh,
    LeftShin,
    // Not a bone but the number of roles before it, 13, used to size the biped's plan.
    kBipedRoles,
};

// A crawler's leg pair p uses these two roles per side after the body's three (pelvis, chest, head).
constexpr std::size_t kCrawlerFirstLeg = 3;

// One moving bone, stored in Plan::bones at its role's place. `parent` is a role and `index` a
// number in the finished skeleton; the two must not be mixed, and kitCreature turns the first into
// the second when it writes the bones.
struct BonePlan
{
    int parent = -1; // role of the parent, -1 for the skeleton's root
    Vec3 offset;     // from the parent in the rest pose
    int index = 0;   // bone number
};

// A solid block carried by one bone. Its corners are given in model space, so the plans can lay
// out the body without thinking of bones; addBox moves them into the bone's space.
struct Box
{
    std::size_t role;
    Vec3 low; // model space, rest pose
    Vec3 high;
    KitCreatureSkin skin;
    KitCreatureSkin front; // the -y face
    bool armour = false;   // in the armour's mesh
    bool eye = false;      // in the eyes' mesh, every face of one colour
};

// One pose: a rotation per role (Euler radians), the pelvis raised by `lift`, the whole body turned about x by
// `fall` and lowered by `drop` (dying).
struct Pose
{
    // Indexed by role like Plan::bones, and relative to the parent bone, so a turned chest takes
    // the head and arms with it.
    std::vector<Vec3> turn;
    // In model units for a biped, but a fraction of the leg length for a crawler; kitCreature does
    // the scaling.
    float lift = 0.0f;
    float fall = 0.0f;
};

// The texture is a 2 x 2 sheet of skins, and this gives the corner of a skin's quarter with the
// lowest u and v. Face, for example, covers u 0.5 to 1 and v 0 to 0.5. Dark leaves the switch and
// takes the last quarter.
std::array<float, 2> quarter(KitCreatureSkin skin)
{
    switch (skin)
    {
    case KitCreatureSkin::Skin:
        return {0.0f, 0.0f};
    case KitCreatureSkin::Face:
        return {0.5f, 0.0f};
    case KitCreatureSkin::Cloth:
        return {0.0f, 0.5f};
    case KitCreatureSkin::Dark:
        break;
    }
    return {0.5f, 0.5f};
}

// What both body kinds are reduced to, so that numbering, posing and mesh building can share code.
// `bones` has its final size before the boxes are made, while addEyes may still add boxes.
struct Plan
{
    std::vector<BonePlan> bones; // by role
    std::vector<Box> boxes;
    bool crawler = false;
};

// Lays out a standing biped with its feet at z 0, facing -y, its right side at negative x. Bones
// and boxes are worked out apart from the same measures, so a change to a joint must be made in
// both or the limb will turn about the wrong point.
Plan bipedPlan(const KitCreatureShape& s)
{
    Plan plan;
    plan.bones.resize(kBipedRoles);
    const float hip = s.legLength;
    const float shoulder = hip + s.bodyLength;
    const float armX = s.bodyWidth / 2.0f + s.armThickness / 2.0f;
    // Keeps each leg's inner side at least 1 unit from the middle on narrow bodies. With leg
    // thickness 10 and body width 16 the quarter width is only 4, so 6 is used.
    const float legX = std::max(s.legThickness / 2.0f + 1.0f, s.bodyWidth * 0.25f);
    const float halfArm = s.armLength / 2.0f;
    const float halfLeg = s.legLength / 2.0f;
    plan.bones[Pelvis] = {-1, {0, 0, hip}};
    plan.bones[Chest] = {Pelvis, {0, 0, s.bodyLength * 0.45f}};
    // The shares 0.45 and 0.55 add up to the body length, which puts the head's joint at shoulder
    // height. With legs of 40 and a body of 50 the pelvis is at 40, the chest at 62.5 and the head
    // at 90.
    plan.bones[Head] = {Chest, {0, 0, s.bodyLength * 0.55f}};
    for (const int side : {-1, 1})
    {
        const bool right = side < 0;
        const std::size_t upper = right ? RightUpperArm : LeftUpperArm;
        // Counted from the chest, this comes out at the shoulder height less half the arm's
        // thickness, the same height as shoulderZ, from which the arm boxes are measured.
        plan.bones[upper] = {Chest, {static_cast<float>(side) * armX, 0, s.bodyLength * 0.55f - s.armThickness / 2.0f}};
        plan.bones[upper + 1] = {static_cast<int>(upper), {0, 0, -halfArm}};
        plan.bones[upper + 2] = {static_cast<int>(upper + 1), {0, 0, -halfArm}};
        const std::size_t thigh = right ? RightThigh : LeftThigh;
        plan.bones[thigh] = {Pelvis, {static_cast<float>(side) * legX, 0, 0}};
        plan.bones[thigh + 1] = {static_cast<int>(thigh), {0, 0, -halfLeg}};
    }

    const float t = s.armThickness / 2.0f;
    const float l = s.legThickness / 2.0f;
    const float shoulderZ = shoulder - s.armThickness / 2.0f;
    plan.boxes.push_back({Chest,
                          {-s.bodyWidth / 2, -s.bodyDepth / 2, hip},
                          {s.bodyWidth / 2, s.bodyDepth / 2, shoulder},
                          s.bodySkin,
                          s.bodySkin});
    // The skirt hangs on the pelvis, so it does not swing with the legs. It stands 3 units out
    // from the body, overlaps it by 4 above the hip, and its hem is kept at least 1 unit above the
    // ground.
    if (s.robe > 0.0f)
    {
        plan.boxes.push_back({Pelvis,
                              {-s.bodyWidth / 2 - 3, -s.bodyDepth / 2 - 3, std::max(1.0f, hip - s.robe)},
                              {s.bodyWidth / 2 + 3, s.bodyDepth / 2 + 3, hip + 4},
                              s.bodySkin,
                              s.bodySkin});
    }
    const float h = s.headSize / 2.0f;
    // This bare head must be pushed before the helmet and horns, which are on the same role:
    // addEyes takes the first box of the head to find the face.
    plan.boxes.push_back({Head,
                          {-h, -h, shoulder + 1},
                          {h, h, shoulder + 1 + s.headSize},
                          KitCreatureSkin::Skin,
                          KitCreatureSkin::Face});
    if (s.armour)
    {
        const float top = shoulder + 1 + s.headSize;
        const KitCreatureSkin dark = KitCreatureSkin::Dark;
        // The helmet covers the top 35 percent of the head but starts 4 units behind its front, so
        // the face stays in view.
        plan.boxes.push_back(
            {Head, {-h - 2, -h + 4, top - s.headSize * 0.35f}, {h + 2, h + 2, top + 4}, dark, dark, true});
        for (const float side : {-1.0f, 1.0f})
        {
            const float x = side * (h + 1);
            // Low must not exceed high on either side, hence the min and max. With head size 20
            // the left horn runs from x 11 to 16, and the right one from -16 to -11.
            plan.boxes.push_back({Head,
                                  {std::min(x, x + side * 5), -2, top - 4},
                                  {std::max(x, x + side * 5), 3, top + 10},
                                  dark,
                                  dark,
                                  true});
            const std::size_t upper = side < 0 ? RightUpperArm : LeftUpperArm;
            const float ax = side * (s.bodyWidth / 2.0f + s.armThickness / 2.0f);
            // The shoulder plates are carried by the upper arms and not the chest, so they lift
            // with the arm in the attacks.
            plan.boxes.push_back({upper,
                                  {ax - s.armThickness, -s.bodyDepth / 2 - 1, shoulder - s.armThickness},
                                  {ax + s.armThickness, s.bodyDepth / 2 + 1, shoulder + 3},
                                  dark,
                                  dark,
                                  true});
        }
    }
    for (const int side : {-1, 1})
    {
        const bool right = side < 0;
        const float x = static_cast<float>(side) * armX;
        const std::size_t upper = right ? RightUpperArm : LeftUpperArm;
        plan.boxes.push_back(
            {upper, {x - t, -t, shoulderZ - halfArm}, {x + t, t, shoulderZ + t}, s.bodySkin, s.bodySkin});
        plan.boxes.push_back({upper + 1,
                              {x - t * 0.85f, -t * 0.85f, shoulderZ - 2 * halfArm},
                              {x + t * 0.85f, t * 0.85f, shoulderZ - halfArm},
                              s.limbSkin,
                              s.limbSkin});
        plan.boxes.push_back({upper + 2,
                              {x - t, -t * 1.2f, shoulderZ - 2 * halfArm - t * 1.6f},
                              {x + t, t * 0.8f, shoulderZ - 2 * halfArm},
                              s.limbSkin,
                              s.limbSkin});
        // The same value as legX, worked out again from l; both must stay equal for the thigh box
        // to sit on its joint.
        const float lx = static_cast<float>(side) * std::max(l + 1.0f, s.bodyWidth * 0.25f);
        const std::size_t thigh = right ? RightThigh : LeftThigh;
        plan.boxes.push_back({thigh, {lx - l, -l, hip - halfLeg}, {lx + l, l, hip + 2}, s.bodySkin, s.bodySkin});
        plan.boxes.push_back({thigh + 1,
                              {lx - l * 0.85f, -l * 0.85f, 4},
                              {lx + l * 0.85f, l * 0.85f, hip - halfLeg},
                              s.limbSkin,
                              s.limbSkin});
        // The foot has no bone of its own and follows the shin. It reaches forward, to -y, by 2.2
        // times half the leg's thickness, and overlaps the shin box between z 4 and 5.
        plan.boxes.push_back(
            {thigh + 1, {lx - l, -l * 2.2f, 0}, {lx + l, l, 5}, KitCreatureSkin::Dark, KitCreatureSkin::Dark});
    }
    return plan;
}

// A crawler: pelvis and chest are the body's back and front halves, the head sits before the chest; each leg has
// an upper part reaching out level and a lower part down to the ground.
Plan crawlerPlan(const KitCreatureShape& s)
{
    Plan plan;
    plan.crawler = true;
    const int pairs = std::max(s.legPairs, 1);
    // Each pair takes four roles: right upper, right lower, left upper, left lower. Three pairs
    // make 3 + 12 = 15 bones.
    plan.bones.resize(kCrawlerFirstLeg + static_cast<std::size_t>(pairs) * 4);
    const float body = s.legLength;
    // The body hangs at leg length above the ground. With a body length of 100 the pelvis is at y
    // 25, the chest at -25 and the head at -50, front towards -y.
    plan.bones[Pelvis] = {-1, {0, s.bodyLength * 0.25f, body}};
    plan.bones[Chest] = {Pelvis, {0, -s.bodyLength * 0.5f, 0}};
    plan.bones[Head] = {Chest, {0, -s.bodyLength * 0.25f, 0}};
    const float reach = s.armLength / 2.0f;
    for (int p = 0; p < pairs; ++p)
    {
        // Spreads the pairs evenly from front to back: three pairs on a length of 100 stand at y
        // -30, 0 and 30. The max avoids a division by zero for a single pair, which then stands at
        // -30.
        const float y = -s.bodyLength * 0.3f +
                        s.bodyLength * 0.6f * static_cast<float>(p) / static_cast<float>(std::max(pairs - 1, 1));
        for (const int side : {-1, 1})
        {
            const std::size_t upper = kCrawlerFirstLeg + static_cast<std::size_t>(p) * 4 + (side < 0 ? 0 : 2);
            const Vec3 root{static_cast<float>(side) * s.bodyWidth / 2.0f, y, body};
            // Taking away the pelvis's own position turns the model-space root of the leg into an
            // offset from its parent.
            plan.bones[upper] = {Pelvis, root - Vec3{0, s.bodyLength * 0.25f, body}};
            // The knee lies outwards and a little above the body, by 0.4 of the reach; the boxes
            // below use the same figures.
            plan.bones[upper + 1] = {static_cast<int>(upper), {static_cast<float>(side) * reach, 0, reach * 0.4f}};
            const float x = root.x;
            const float tip = x + static_cast<float>(side) * reach;
            const float lo = std::min(x, tip);
            const float hi = std::max(x, tip);
            const float l = s.legThickness / 2.0f;
            plan.boxes.push_back(
                {upper, {lo, y - l, body - l}, {hi, y + l, body + reach * 0.4f + l}, s.limbSkin, s.limbSkin});
            plan.boxes.push_back({upper + 1,
                                  {tip - l, y - l, 0},
                                  {tip + l, y + l, body + reach * 0.4f},
                                  KitCreatureSkin::Dark,
                                  KitCreatureSkin::Dark});
        }
    }
    const float w = s.bodyWidth / 2.0f;
    const float d = s.bodyDepth / 2.0f;
    // The back half is the wider and higher one. Its top, body + 1.3 x d, is the figure
    // kitCreatureHeight repeats as 0.65 of the body depth.
    plan.boxes.push_back(
        {Pelvis, {-w * 1.2f, 0, body - d}, {w * 1.2f, s.bodyLength * 0.8f, body + d * 1.3f}, s.bodySkin, s.bodySkin});
    plan.boxes.push_back(
        {Chest, {-w, -s.bodyLength * 0.3f, body - d * 0.8f}, {w, 0, body + d}, s.bodySkin, s.bodySkin});
    const float h = s.headSize / 2.0f;
    plan.boxes.push_back({Head,
                          {-h, -s.bodyLength * 0.3f - s.headSize, body - h},
                          {h, -s.bodyLength * 0.3f, body + h},
                          KitCreatureSkin::Skin,
                          KitCreatureSkin::Face});
    return plan;
}

// Bone numbers: the head and hands where the shape asks, the others in order from 1 on, parents before children.
void number(Plan& plan, const KitCreatureShape& s)
{
    // Bone 0 is kept for the root, and the numbers the shape asks for are set aside before any are
    // handed out, so no other role can take them. The asked-for numbers must differ from 0 and
    // from each other, as each bone number can stand for one role only.
    std::set<int> taken{0, s.headBone};
    if (!plan.crawler)
    {
        // A crawler has no hands; its roles with the same values are leg parts, which is why the
        // hand cases below test for it too.
        taken.insert(s.rightHandBone);
        taken.insert(s.leftHandBone);
    }
    int next = 1;
    const auto fresh = [&]
    {
        while (taken.count(next) != 0)
        {
            ++next;
        }
        taken.insert(next);
        return next;
    };
    // With the head at 3 and the hands at 5 and 7, the pelvis gets 1, the chest 2, the right upper
    // arm 4 and its forearm 6, and the left arm goes on from 8. The last shin then has 13.
    for (std::size_t role = 0; role < plan.bones.size(); ++role)
    {
        if (role == Head)
        {
            plan.bones[role].index = s.headBone;
        }
        else if (!plan.crawler && role == RightHand)
        {
            plan.bones[role].index = s.rightHandBone;
        }
        else if (!plan.crawler && role == LeftHand)
        {
            plan.bones[role].index = s.leftHandBone;
        }
        else
        {
            plan.bones[role].index = fresh();
        }
    }
}

// Two eyes standing a little out of the head's front (its -y face), in the upper half of the face.
void addEyes(Plan& plan)
{
    // Finds the bare head box, the first one on this role in both plans.
    const auto head = std::find_if(plan.boxes.begin(), plan.boxes.end(), [](const Box& b) { return b.role == Head; });
    if (head == plan.boxes.end())
    {
        return;
    }
    const float width = head->high.x - head->low.x;
    const float height = head->high.z - head->low.z;
    const float z = head->low.z + 0.62f * height;
    for (const float side : {-1.0f, 1.0f})
    {
        const float x = (head->low.x + head->high.x) / 2.0f + side * 0.22f * width;
        const KitCreatureSkin face = KitCreatureSkin::Face;
        plan.boxes.push_back({Head,
                              {x - 0.11f * width, head->low.y - 1.0f, z - 0.07f * height},
                              {x + 0.11f * width, head->low.y + 1.0f, z + 0.07f * height},
                              face,
                              face,
                              false,
                              true});
    }
}

// Adds up the offsets from the role to the root, whose parent of -1 ends the loop. A plain sum is
// enough because no bone is turned in the rest pose.
Vec3 restPosition(const Plan& plan, std::size_t role)
{
    Vec3 at{};
    for (int r = static_cast<int>(role); r >= 0; r = plan.bones[static_cast<std::size_t>(r)].parent)
    {
        at = at + plan.bones[static_cast<std::size_t>(r)].offset;
    }
    return at;
}

// The pose of key k (0..keys-1) of an action.
Pose poseOf(const Plan& plan, int action, int key)
{
    Pose pose;
    pose.turn.assign(plan.bones.size(), Vec3{});
    // Divides by the number of keys, so that the key after the last would equal key 0 and a
    // repeated action closes without a jump. With 8 keys, key 7 is at seven eighths of the turn.
    const float phase = 2.0f * kPi * static_cast<float>(key) / static_cast<float>(kKitCreatureKeys);
    const float swing = std::sin(phase);
    // How far along a one-off action is, 0 to 1 to 0 (attack and hit), or 0 to 1 and staying (dying).
    const float t = static_cast<float>(key) / static_cast<float>(kKitCreatureKeys - 1);
    const float bump = std::sin(t * kPi);

    if (plan.crawler)
    {
        // Counts single legs, two roles each. An even leg is on the right and an odd one on the
        // left, and leg / 2 is the pair from the front.
        const std::size_t legs = (plan.bones.size() - kCrawlerFirstLeg) / 2;
        for (std::size_t leg = 0; leg < legs; ++leg)
        {
            const std::size_t upper = kCrawlerFirstLeg + leg * 2;
            // Gives diagonal legs the same sign: legs 0 and 3 get 1, legs 1 and 2 get -1, so
            // neighbours on one side and the two legs of a pair swing against each other.
            const float alternate = (leg % 2 == 0) == ((leg / 2) % 2 == 0) ? 1.0f : -1.0f;
            switch (action)
            {
            case 2:
                // A turn about z sweeps the leg forward and back along the ground.
                pose.turn[upper] = {0, 0, 0.35f * swing * alternate};
                break;
            case 3:
            case 4:
                // Only the front pair strikes. The signs differ because the legs point opposite
                // ways along x, and a turn about y lifts one side while it lowers the other.
                if (leg < 2)
                {
                    pose.turn[upper] = {0, (leg % 2 == 0 ? 1.0f : -1.0f) * 0.7f * bump, 0};
                }
                break;
            case 6:
                pose.turn[upper] = {0, (leg % 2 == 0 ? -1.0f : 1.0f) * 0.5f * t, 0};
                pose.turn[upper + 1] = {0, (leg % 2 == 0 ? -1.0f : 1.0f) * 0.9f * t, 0};
                break;
            default:
                // The standing actions and the hit share this: the walking sweep at about a ninth
                // of its size.
                pose.turn[upper] = {0, 0, 0.04f * swing * alternate};
                break;
            }
        }
        if (action == 5)
        {
            pose.turn[Chest] = {0.25f * bump, 0, 0};
        }
        if (action == 3 || action == 4)
        {
            pose.turn[Head] = {-0.3f * bump, 0, 0};
        }
        if (action == 6)
        {
            // A share of the leg length: at the last key a body on legs of 30 has sunk by 18.
            pose.lift = -0.6f * t;
        }
        return pose;
    }

    switch (action)
    {
    case 2: // walking: legs and arms swing against each other, the body bobs
        // A negative turn about x brings a hanging limb forward. At swing 1 the right leg is
        // forward and the left one back, with the arms the other way round.
        pose.turn[RightThigh] = {-0.55f * swing, 0, 0};
        pose.turn[LeftThigh] = {0.55f * swing, 0, 0};
        // The max lets a knee bend in one direction only, and only during its own half of the
        // cycle.
        pose.turn[RightShin] = {0.45f * std::max(0.0f, swing), 0, 0};
        pose.turn[LeftShin] = {0.45f * std::max(0.0f, -swing), 0, 0};
        pose.turn[RightUpperArm] = {0.45f * swing, 0, 0};
        pose.turn[LeftUpperArm] = {-0.45f * swing, 0, 0};
        pose.turn[RightForearm] = {-0.3f, 0, 0};
        pose.turn[LeftForearm] = {-0.3f, 0, 0};
        // The body is highest when the legs pass each other (swing 0) and at its rest height when
        // they are furthest apart. The absolute value gives two rises in a cycle, one per step.
        pose.lift = 1.5f * std::abs(std::cos(phase));
        break;
    case 3: // a swing from above with the right arm
        // At t 0.5 the arm is raised through the front by 2.6 radians. The second term starts
        // there and grows to 0.9 at t 1, so the last key leaves the arm swung behind its rest
        // place.
        pose.turn[RightUpperArm] = {-2.6f * bump + 0.9f * std::max(0.0f, t - 0.5f) * 2.0f, 0, 0};
        pose.turn[RightForearm] = {-0.5f * bump, 0, 0};
        pose.turn[Chest] = {0, 0, 0.25f * bump};
        pose.turn[LeftUpperArm] = {0.3f * bump, 0, 0};
        break;
    case 4: // a thrust with both arms
        pose.turn[RightUpperArm] = {-1.5f * bump, 0, 0};
        pose.turn[LeftUpperArm] = {-1.5f * bump, 0, 0};
        pose.turn[RightForearm] = {-0.4f * bump, 0, 0};
        pose.turn[LeftForearm] = {-0.4f * bump, 0, 0};
        pose.turn[Chest] = {-0.15f * bump, 0, 0};
        break;
    case 5: // hit: thrown back a little
        pose.turn[Chest] = {0.3f * bump, 0, 0};
        pose.turn[Head] = {0.3f * bump, 0, 0};
        pose.turn[RightUpperArm] = {0.5f * bump, 0, -0.3f * bump};
        pose.turn[LeftUpperArm] = {0.5f * bump, 0, 0.3f * bump};
        break;
    case 6: // dying: knees give, then the body falls forward and stays down
        // Doubling t and capping it at 1 finishes the bend at half time, after which the thighs
        // hold it.
        pose.turn[RightThigh] = {-0.4f * std::min(1.0f, 2.0f * t), 0, 0};
        pose.turn[LeftThigh] = {-0.4f * std::min(1.0f, 2.0f * t), 0, 0};
        pose.turn[RightUpperArm] = {-1.2f * t, 0, 0};
        pose.turn[LeftUpperArm] = {-1.2f * t, 0, 0};
        // The square keeps the fall slow at first: 0.375 radians at half time, then 1.5, a little
        // under a right angle, at the last key.
        pose.fall = 1.5f * t * t;
        break;
    default: // standing: breathing
        pose.turn[Chest] = {0.03f * swing, 0, 0};
        // Action 1 differs from action 0 only here, by a wider turn of the head.
        pose.turn[Head] = {0, 0, (action == 1 ? 0.25f : 0.05f) * swing};
        pose.turn[RightUpperArm] = {0.05f * swing, 0, -0.08f};
        pose.turn[LeftUpperArm] = {0.05f * swing, 0, 0.08f};
        pose.lift = 0.6f * swing;
        break;
    }
    return pose;
}

// Appends one box to a mesh that may already hold others, so each index is counted from the sizes
// the lists have on entry. The whole box follows a single bone.
void addBox(BmdSpecMesh& mesh, const Box& box, std::int16_t bone, Vec3 boneAt, std::array<float, 2> eyeTexel,
            std::uint8_t faces, KitSides sides)
{
    const auto base = static_cast<std::int16_t>(mesh.vertices.size());
    for (const Vec3& corner : boxCorners(box.low, box.high))
    {
        // In the rest pose bones are moved but not turned, so taking away the bone's position is
        // all that is needed to reach its space.
        mesh.vertices.push_back({bone, corner - boneAt});
    }
    const auto normalBase = static_cast<std::int16_t>(mesh.normals.size());
    for (const Vec3& n : kBoxFaceNormals)
    {
        mesh.normals.push_back({bone, n, base});
    }
    // Four coordinates are stored for each of the six faces, also for those that `faces` leaves
    // out, so a face's place in the list does not depend on which ones are drawn.
    const auto uvBase = static_cast<std::int16_t>(mesh.texCoords.size());
    for (int f = 0; f < 6; ++f)
    {
        // Face 2 is the front, so this number depends on the order of kBoxFaceNormals. A front
        // with the Face skin shows u 0.52 to 0.98 and v 0.02 to 0.48; the other faces with Skin
        // show 0.1 to 0.4 both ways.
        const std::array<float, 2> q = quarter(f == 2 ? box.front : box.skin);
        // The front face shows the whole quarter (a face reads upright); the others a small middle part. An eye
        // shows one texel.
        const float inset = f == 2 ? 0.02f : 0.1f;
        const float u0 = box.eye ? eyeTexel[0] : q[0] + inset;
        const float u1 = box.eye ? eyeTexel[0] : q[0] + 0.5f - inset;
        const float v0 = box.eye ? eyeTexel[1] : q[1] + inset;
        const float v1 = box.eye ? eyeTexel[1] : q[1] + 0.5f - inset;
        mesh.texCoords.push_back({u0, v1});
        mesh.texCoords.push_back({u1, v1});
        mesh.texCoords.push_back({u1, v0});
        mesh.texCoords.push_back({u0, v0});
    }
    addBoxFaces(mesh, base, normalBase, uvBase, true, faces, sides);
}

} // namespace

// The height of the rest pose without armour, whose helmet and horns stand above it. For a crawler
// it is the higher of the back's top and the knees: with legs of 30, depth 40, arm length 60 and
// leg thickness 8 it is 30 + max(26, 16) = 56.
float kitCreatureHeight(const KitCreatureShape& shape)
{
    if (shape.legPairs > 1)
    {
        return shape.legLength + std::max(shape.bodyDepth * 0.65f, shape.armLength * 0.2f + shape.legThickness / 2.0f);
    }
    return shape.legLength + shape.bodyLength + 1.0f + shape.headSize;
}

BmdSpec kitCreature(const KitCreatureShape& shape)
{
    // The same test as in kitCreatureHeight, and the two must agree. A shape with one leg pair is
    // built as a biped.
    Plan plan = shape.legPairs > 1 ? crawlerPlan(shape) : bipedPlan(shape);
    // Must come before the solids and meshes are made, as both read the bone numbers set here.
    number(plan, shape);
    if (shape.glowingEyes)
    {
        addEyes(plan);
    }

    BmdSpec spec;
    spec.name = "KitCreature";
    BmdSpecMesh armour;
    armour.textureName = shape.textureName;
    BmdSpecMesh mesh;
    mesh.textureName = shape.textureName;
    // The body is drawn whatever the type leaves out, so its boxes may hide the armour's and the eyes' faces, but
    // not the other way round.
    std::vector<KitSolid> solids;
    for (const Box& box : plan.boxes)
    {
        const bool body = !box.armour && !box.eye;
        solids.push_back({boxCorners(box.low, box.high), plan.bones[box.role].index, body ? 1 : 0, body});
    }
    // The solids were pushed in the order of the boxes, so faces[i] belongs to boxes[i]. With
    // allFaces the hiding is skipped and both sides of each face are asked for.
    const std::vector<std::uint8_t> faces =
        shape.allFaces ? std::vector<std::uint8_t>(solids.size(), kAllBoxFaces) : visibleBoxFaces(solids);
    for (std::size_t i = 0; i < plan.boxes.size(); ++i)
    {
        const Box& box = plan.boxes[i];
        addBox(box.armour || box.eye ? armour : mesh, box, static_cast<std::int16_t>(plan.bones[box.role].index),
               restPosition(plan, box.role), shape.eyeTexel, faces[i],
               shape.allFaces ? KitSides::Both : KitSides::Outside);
    }
    // Armour and eyes share one mesh, which goes first and makes the body the second, with texture
    // number 1. Without them the body is the only mesh and keeps the default number.
    if (!armour.vertices.empty())
    {
        mesh.textureNumber = 1;
        spec.meshes.push_back(std::move(armour));
    }
    spec.meshes.push_back(std::move(mesh));
    for (int a = 0; a < kKitCreatureActions; ++a)
    {
        // Each action declares the same number of keys, and the loops below must push exactly that
        // many for every bone.
        spec.actions.push_back({static_cast<std::int16_t>(kKitCreatureKeys), false, {}});
    }

    // Bones by number: the planned ones, the rest at the body's middle under the root.
    const int boneCount =
        std::max({shape.boneCount, shape.headBone + 1, shape.rightHandBone + 1, shape.leftHandBone + 1});
    // Turns the plan round, from bone number to role, with -1 for bones that do not move. The bone
    // count must be above the highest number handed out: in the example at number(), at least 14.
    std::vector<int> roleOf(static_cast<std::size_t>(boneCount), -1);
    for (std::size_t role = 0; role < plan.bones.size(); ++role)
    {
        roleOf[static_cast<std::size_t>(plan.bones[role].index)] = static_cast<int>(role);
    }
    const Vec3 middle{0, 0, kitCreatureHeight(shape) / 2.0f};
    for (int b = 0; b < boneCount; ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        const int role = roleOf[static_cast<std::size_t>(b)];
        if (b == 0)
        {
            bone.name = "Root";
            bone.parent = -1;
        }
        else if (role < 0)
        {
            bone.parent = 0;
        }
        else
        {
            const int parentRole = plan.bones[static_cast<std::size_t>(role)].parent;
            // The parent is stored as a role and must be written as a bone number. The pelvis has
            // no parent role and hangs from the root, bone 0.
            bone.parent =
                static_cast<std::int16_t>(parentRole < 0 ? 0 : plan.bones[static_cast<std::size_t>(parentRole)].index);
        }
        for (int a = 0; a < kKitCreatureActions; ++a)
        {
            BmdSpecBoneAction keys;
            for (int k = 0; k < kKitCreatureKeys; ++k)
            {
                // Worked out afresh for each bone. As poseOf depends only on its arguments, all
                // bones get the same pose for the same key.
                const Pose pose = poseOf(plan, a, k);
                // Key positions are relative to the parent, so the offsets are used as they are.
                // The root stays at the origin, between the feet, which makes that the point a
                // dying body turns about.
                Vec3 position = b == 0 ? Vec3{} : role < 0 ? middle : plan.bones[static_cast<std::size_t>(role)].offset;
                Vec3 rotation{};
                if (b == 0)
                {
                    // Falling: the body turns forward about the feet and settles on the ground.
                    rotation = {pose.fall, 0, 0};
                }
                else if (role >= 0)
                {
                    rotation = pose.turn[static_cast<std::size_t>(role)];
                    if (role == Pelvis)
                    {
                        // Raising the pelvis alone is enough, since the other planned bones
                        // descend from it. A crawler's lift is a fraction and is scaled here,
                        // while a biped's is already in model units.
                        position.z += pose.lift * (plan.crawler ? shape.legLength : 1.0f);
                    }
                }
                keys.positions.push_back(position);
                keys.rotations.push_back(rotation);
            }
            bone.actions.push_back(std::move(keys));
        }
        spec.bones.push_back(std::move(bone));
    }
    return spec;
}

} // namespace zq::testkit
