// Cloth building, the explicit spring step with averaged corrections, draw positions and grid quads.
#include "world/Cloth.hpp"

#include "graphics/BmdModel.hpp"
#include "graphics/SpriteBatch.hpp"
#include "world/PlayerModels.hpp"
#include "world/WorldConstants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq
{

namespace
{

using worldconstants::kRadiansPerDegree;
// Simulates cloth as points joined by springs, either a grid laid out from settings or the
// vertices of a model mesh, and draws grids as two-sided quads. A simulate call stores the current
// shape in the rest offsets, then repeats integrate and applyConstraints for a fixed number of
// sub-steps. Pinned points follow the skeleton while the others are moved by wind, gravity,
// springs and collision spheres. drawPositions then blends the stored shape with the new one and
// hangs it on the pins of the frame being drawn. The wind is a single shared object that has to be
// ticked separately.
constexpr float kGravity = 0.0245f;
// Floor for the length used as a divisor: two points in the same place then give a zero correction
// instead of a division by zero.
constexpr float kMinSpringLength = 0.001f;
constexpr float kMinSphereDistance = 0.01f;

std::size_t at(std::int32_t index)
{
    return static_cast<std::size_t>(index);
}

/// How far along 0..1 a column lies from the middle, squared and scaled to 0..10 at the ends.
float archDrop(std::int32_t column, std::int32_t columns)
{
    // Needs at least two columns. With five columns the drops are 10, 2.5, 0, 2.5 and 10.
    const float t = static_cast<float>(column) / static_cast<float>(columns - 1);
    const float k = 2.0f * std::fabs(t - 0.5f);
    return k * k * 10.0f;
}

} // namespace

// >>wind

void ClothWind::tick(std::mt19937& engine)
{
    for (int i = 0; i < 5; ++i)
    {
        // Each of the five steps changes the factor by -0.1 to +0.099 and is clamped at once, so
        // an overshoot is not carried into the next step.
        const auto r = static_cast<std::int32_t>(engine() % 200u);
        factor += static_cast<float>(r - 100) * 0.001f;
        if (factor < -0.2f)
        {
            factor = -0.2f;
        }
        else if (factor >= 1.0f)
        {
            factor = 1.0f;
        }
    }
    // simulate divides this count by 10, so the gust moves to another point once every ten ticks.
    ++ticks;
}

ClothWind& clothWind()
{
    // Built on the first call and shared by all callers, so ticking it once per cloth would speed
    // up the wind for every cloth.
    static ClothWind wind;
    return wind;
}

// >>building

Cloth::Cloth(const ClothSettings& settings, const ClothFrame& frame) : mSettings(settings)
{
    // Later code divides by columns - 1 and rows - 1, so both need to be at least 2.
    mSettings.columns = std::max(mSettings.columns, 2);
    mSettings.rows = std::max(mSettings.rows, 2);
    const std::int32_t columns = mSettings.columns;
    const std::int32_t rows = mSettings.rows;
    resizePoints(at(columns) * at(rows));

    // The starting layout takes only the position of the pin bone and turns by the facing, so a
    // tilted bone does not tilt the hanging cloth. A missing or out-of-range bone leaves out that
    // position.
    Matrix3x4 layout = rotationFromAngles({0.0f, 0.0f, frame.facing});
    if (frame.bones != nullptr && mSettings.bone >= 0 && mSettings.bone < frame.boneCount)
    {
        const Matrix3x4& pin = frame.bones[mSettings.bone];
        for (int r = 0; r < 3; ++r)
        {
            layout.at(r, 3) = pin.at(r, 3);
        }
    }
    const auto place = [&](Vec3 local) { return transformPoint(layout, local) * frame.scale + frame.position; };

    const bool arched = has(ClothArched);
    const bool tapered = has(ClothTapered);
    const float spacing = mSettings.length / static_cast<float>(rows - 1);
    for (std::int32_t i = 0; i < rows; ++i)
    {
        // A tapered cloth grows from 0.6 of its width at the pinned row to the full width at the
        // last: 75 starts as 45. pinLocalPoint uses the same 0.6 for the pinned edge.
        const float rowWidth =
            mSettings.width * (tapered ? 0.6f + 0.4f * static_cast<float>(i) / static_cast<float>(rows - 1) : 1.0f);
        for (std::int32_t j = 0; j < columns; ++j)
        {
            const Vec3 local{static_cast<float>(j) * rowWidth / static_cast<float>(columns - 1) - rowWidth * 0.5f,
                             arched ? 20.0f - archDrop(j, columns) : 20.0f, -static_cast<float>(i) * spacing};
            // Points are stored row by row with the pinned row first; updatePins,
            // refreshRestOffsets and the drawing code rely on this order.
            mPositions[at(i * columns + j)] = place(local);
        }
    }

    const bool soft = has(ClothSoft);
    const auto addSpring = [&](std::int32_t a, std::int32_t b, std::uint8_t kind)
    {
        // The rest length is measured in the layout as it stands, so springs must be added before
        // row 0 is moved to its pins. A hard spring may shrink to 0.8 of it.
        const float rest = length(mPositions[at(a)] - mPositions[at(b)]);
        mSprings.push_back({a, b, 0.8f * rest, rest, kind});
    };
    for (std::int32_t i = 0; i < rows; ++i)
    {
        for (std::int32_t j = 0; j < columns; ++j)
        {
            const std::int32_t k = i * columns + j;
            if (i < rows - 1)
            {
                // The upper point is `a` and the lower one `b`, because the hard pass moves only
                // `b`. A soft grid gets no hard springs, so it can stretch and never reports a
                // break.
                addSpring(k, k + columns, soft ? SpringForce : SpringForce | SpringHard);
            }
            if (j < columns - 1)
            {
                addSpring(k, k + 1, SpringCorrection | SpringForce);
                if (!soft)
                {
                    if (i < rows - 1)
                    {
                        addSpring(k, k + columns + 1, SpringCorrection);
                    }
                    // Starting at row 2 leaves out the diagonals that would run from row 1 up to
                    // the pinned row.
                    if (i >= 2)
                    {
                        addSpring(k, k - columns + 1, SpringCorrection);
                    }
                }
            }
        }
    }

    // The pinned edge sits at its pin places turned by the layout; the springs keep the hanging layout's
    // lengths.
    for (std::int32_t j = 0; j < columns; ++j)
    {
        mPositions[at(j)] = place(pinLocalPoint(j));
        mPinned[at(j)] = 1;
    }
    refreshRestOffsets();
}

std::unique_ptr<Cloth> Cloth::fromMesh(const BmdMesh& mesh, std::int32_t pinBone, std::int32_t flags,
                                       const ClothFrame& frame)
{
    if (mesh.vertices.empty())
    {
        return nullptr;
    }
    std::unique_ptr<Cloth> cloth(new Cloth());
    // A mesh has no grid, so columns and rows stay 0; code that divides by them must test
    // mMeshBased first.
    cloth->mSettings = ClothSettings{pinBone, 0.0f, 0.0f, 0, 0, 1.0f, 1.0f, flags, 0, 0};
    cloth->mMeshBased = true;
    const std::size_t count = mesh.vertices.size();
    cloth->resizePoints(count);
    cloth->mBinding.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const BmdVertex& vertex = mesh.vertices[i];
        cloth->mBinding[i] = {vertex.bone, vertex.position};
        cloth->mPositions[i] = bonePoint(frame, vertex.bone, vertex.position);
        // Vertices bound to the pin bone follow the skeleton; the rest only start at their bone's
        // place and then move freely.
        cloth->mPinned[i] = vertex.bone == pinBone ? 1 : 0;
    }
    const auto valid = [&](std::int16_t v) { return v >= 0 && static_cast<std::size_t>(v) < count; };
    for (const BmdTriangle& triangle : mesh.triangles)
    {
        // One bad index drops the whole triangle, and with it all three of its edges.
        if (!valid(triangle.vertex[0]) || !valid(triangle.vertex[1]) || !valid(triangle.vertex[2]))
        {
            continue;
        }
        // Edges run 0-1, 1-2 and 2-0. An edge shared by two triangles is added twice and so pulls
        // twice.
        for (int e = 0; e < 3; ++e)
        {
            const std::int32_t a = triangle.vertex[e];
            const std::int32_t b = triangle.vertex[(e + 1) % 3];
            const Vec3 pa = cloth->mPositions[at(a)];
            const Vec3 pb = cloth->mPositions[at(b)];
            const float rest = length(pa - pb);
            // Edges that run mostly up and down hold the length hard; the rest only correct and pull.
            const std::uint8_t kind =
                std::fabs(pa.x - pb.x) <= 10.0f ? SpringForce | SpringHard : SpringCorrection | SpringForce;
            cloth->mSprings.push_back({a, b, 0.5f * rest, rest, kind});
        }
    }
    cloth->refreshRestOffsets();
    return cloth;
}

void Cloth::resizePoints(std::size_t count)
{
    // All per-point arrays share one length and index, so they must be resized together; old
    // contents are dropped.
    mPositions.assign(count, Vec3{});
    mVelocities.assign(count, Vec3{});
    mForces.assign(count, Vec3{});
    mCorrectionSums.assign(count, Vec3{});
    mCorrectionCounts.assign(count, 0);
    mPinned.assign(count, 0);
    mRestOffsets.assign(count, Vec3{});
}

Vec3 Cloth::pinLocalPoint(std::int32_t column) const
{
    const std::int32_t columns = std::max(mSettings.columns, 2);
    const float w = mSettings.width * (has(ClothTapered) ? 0.6f : 1.0f);
    const float down = has(ClothArched) ? mSettings.pinDown - archDrop(column, columns) : mSettings.pinDown;
    // In bone space x is forward, y is up and z runs across, the same axes as the sphere centres
    // in applyConstraints. A tapered width of 75 spans -22.5 to 22.5.
    return {mSettings.pinForward, -down, static_cast<float>(column) * w / static_cast<float>(columns - 1) - w * 0.5f};
}

Vec3 Cloth::bonePoint(const ClothFrame& frame, std::int32_t bone, Vec3 local)
{
    // Without a usable bone the point falls back to the frame position, so all pins of such a
    // cloth land on one spot.
    if (frame.bones == nullptr || bone < 0 || bone >= frame.boneCount)
    {
        return frame.position;
    }
    return transformPoint(frame.bones[bone], local) * frame.scale + frame.position;
}

Vec3 Cloth::pinnedCentroid() const
{
    Vec3 sum;
    int count = 0;
    for (std::size_t i = 0; i < mPositions.size(); ++i)
    {
        if (mPinned[i] != 0)
        {
            sum = sum + mPositions[i];
            ++count;
        }
    }
    // Without pinned points the centre is the origin, which avoids dividing by zero.
    return count == 0 ? Vec3{} : sum * (1.0f / static_cast<float>(count));
}

void Cloth::refreshRestOffsets()
{
    if (mMeshBased)
    {
        const Vec3 centre = pinnedCentroid();
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            mRestOffsets[i] = mPositions[i] - centre;
        }
        return;
    }
    const auto columns = at(mSettings.columns);
    for (std::size_t i = 0; i < mPositions.size(); ++i)
    {
        // The remainder finds the pin at the top of the point's own column: with 10 columns, point
        // 37 hangs from pin 7.
        mRestOffsets[i] = mPositions[i] - mPositions[i % columns];
    }
}

// >>step

float Cloth::gustWeight(std::int32_t distance)
{
    // The weights are 5, 4 and 3 at distances 2 to 4, nothing at 5, and the full 6 both nearer and
    // farther away.
    if (distance >= 2 && distance <= 4)
    {
        return static_cast<float>(7 - distance);
    }
    return distance == 5 ? 0.0f : 6.0f;
}

bool Cloth::simulate(const ClothFrame& frame, const ClothWind& wind)
{
    mWind = wind.factor;
    // Must run before the first sub-step, because drawPositions needs the shape from before this
    // call as its starting point.
    refreshRestOffsets();
    const auto count = static_cast<std::int64_t>(mPositions.size());
    // The gust point jumps by 101 points and wraps at the count: with 100 points it moves on by
    // one each time. An empty cloth skips the remainder, which would divide by zero.
    const std::int64_t gust = count == 0 ? 0 : (static_cast<std::int64_t>(wind.ticks / 10) * 101) % count;
    const float a = (frame.facing + 180.0f) * kRadiansPerDegree;
    // The wind blows along the facing: facing 0 gives +y and facing 90 gives -x for a positive
    // factor. A negative factor turns it round.
    const Vec3 w{std::sin(a) * mWind, -std::cos(a) * mWind, 0.0f};
    for (int i = 0; i < kSubSteps; ++i)
    {
        integrate(frame, kSubStep, w, gust);
        // A broken spring ends the call at once, leaving the points half corrected and the
        // remaining sub-steps undone.
        if (!applyConstraints(frame))
        {
            return false;
        }
    }
    return true;
}

void Cloth::integrate(const ClothFrame& frame, float dt, Vec3 wind, std::int64_t gust)
{
    const bool soft = has(ClothSoft);
    const float gravity = kGravity * (has(ClothHeavy) ? 180.0f : 100.0f);
    const std::int64_t columns = mSettings.columns;
    for (std::size_t i = 0; i < mPositions.size(); ++i)
    {
        if (mPinned[i] != 0)
        {
            mForces[i] = {};
            continue;
        }
        std::int64_t distance = 0;
        if (mMeshBased)
        {
            // Mesh points have no rows or columns, so all of them share one distance and feel the
            // same gust.
            distance = std::llabs(gust % 10);
        }
        else
        {
            const auto point = static_cast<std::int64_t>(i);
            // Counts rows plus columns between the gust and the point. With 10 columns, gust 34
            // and point 52 are 2 rows and 2 columns apart, so the distance is 4 and the weight 3.
            distance = std::llabs(gust / columns - point / columns) + std::llabs(gust % columns - point % columns);
        }
        const float f = gustWeight(static_cast<std::int32_t>(std::min<std::int64_t>(distance, 6)));
        Vec3 force = wind * f - mVelocities[i] * 0.01f;
        if (soft)
        {
            // Lifts soft cloth against gravity: a factor of 1 and a weight of 6 give 6.6 up
            // against 2.45 down. Below a factor of -0.1 the term pushes down instead.
            force.z += (mWind + 0.1f) * f;
        }
        force.z -= gravity;
        mForces[i] = force;
    }

    for (const ClothSpring& spring : mSprings)
    {
        if ((spring.kind & SpringForce) == 0)
        {
            continue;
        }
        const Vec3 d = mPositions[at(spring.a)] - mPositions[at(spring.b)];
        const float l = std::max(length(d), kMinSpringLength);
        // These springs pull but never push. At rest length 10 and length 12 the pull is 2, or 6
        // for soft cloth, equal and opposite at both ends.
        if (l > spring.restLength + 0.01f)
        {
            const Vec3 c = d * ((l - spring.restLength) / l * (soft ? 3.0f : 1.0f));
            mForces[at(spring.a)] = mForces[at(spring.a)] - c;
            mForces[at(spring.b)] = mForces[at(spring.b)] + c;
        }
    }

    // Comes after the spring forces, which still use the old pin places, and before the
    // constraints, which must see the new ones.
    updatePins(frame);

    for (std::size_t i = 0; i < mPositions.size(); ++i)
    {
        if (mPinned[i] == 0)
        {
            // The velocity is updated first and the position uses the new value; this
            // semi-implicit Euler step stays steadier with springs than one using the old
            // velocity.
            mVelocities[i] = mVelocities[i] + mForces[i] * (dt * 400.0f);
            mPositions[i] = mPositions[i] + mVelocities[i] * dt;
        }
    }
}

void Cloth::updatePins(const ClothFrame& frame)
{
    if (mMeshBased)
    {
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            if (mPinned[i] != 0)
            {
                mPositions[i] = bonePoint(frame, mBinding[i].bone, mBinding[i].local);
            }
        }
        return;
    }
    for (std::int32_t j = 0; j < mSettings.columns; ++j)
    {
        mPositions[at(j)] = bonePoint(frame, mSettings.bone, pinLocalPoint(j));
    }
}

bool Cloth::applyConstraints(const ClothFrame& frame)
{
    if (!mSpheres.empty())
    {
        for (const ClothSphere& sphere : mSpheres)
        {
            const Vec3 centre = bonePoint(frame, sphere.bone, {sphere.forward, -sphere.down, sphere.across});
            for (std::size_t i = 0; i < mPositions.size(); ++i)
            {
                Vec3 d = mPositions[i] - centre;
                float l = length(d);
                // A point at the sphere's centre has no direction to leave by, so it is pushed
                // along x; with radius 25 it moves 24.99.
                if (l < kMinSphereDistance)
                {
                    l = kMinSphereDistance;
                    d = {kMinSphereDistance, 0.0f, 0.0f};
                }
                if (sphere.radius > l)
                {
                    // Adds the way out to the surface: at distance 20 in a sphere of radius 30 the
                    // push is 10. A point inside several spheres gets the average of their pushes.
                    mCorrectionSums[i] = mCorrectionSums[i] + d * ((sphere.radius - l) / l);
                    ++mCorrectionCounts[i];
                }
            }
        }
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            applyCorrection(i);
        }
    }

    for (const ClothSpring& spring : mSprings)
    {
        if ((spring.kind & SpringCorrection) == 0)
        {
            continue;
        }
        const Vec3 d = mPositions[at(spring.a)] - mPositions[at(spring.b)];
        const float l = std::max(length(d), kMinSpringLength);
        // Each end takes half of the error, whether too long or too short: at length 14 and rest
        // length 10 both move 2 inward. A pinned end discards its half in applyCorrection.
        const Vec3 e = d * (0.5f * (l - spring.restLength) / l);
        mCorrectionSums[at(spring.a)] = mCorrectionSums[at(spring.a)] - e;
        mCorrectionSums[at(spring.b)] = mCorrectionSums[at(spring.b)] + e;
        ++mCorrectionCounts[at(spring.a)];
        ++mCorrectionCounts[at(spring.b)];
    }

    // A mesh cloth keeps these sums to average them with the next sphere pass.
    if (!mMeshBased)
    {
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            applyCorrection(i);
        }
    }

    // Springs are handled in stored order and see the points already moved. In a grid this carries
    // the correction from the pinned row down to the last in one pass.
    for (const ClothSpring& spring : mSprings)
    {
        if ((spring.kind & SpringHard) == 0 || mPinned[at(spring.b)] != 0)
        {
            continue;
        }
        const Vec3 d = mPositions[at(spring.b)] - mPositions[at(spring.a)];
        const float l = std::max(length(d), kMinSpringLength);
        // Tested before the length is clamped, since clamping would hide the overstretch.
        if (l > kBreakStretch * spring.restLength)
        {
            return false;
        }
        float target = 0.0f;
        if (l > spring.restLength)
        {
            target = spring.restLength;
        }
        else if (l < spring.minLength)
        {
            target = spring.minLength;
        }
        else
        {
            continue;
        }
        // Only the lower end moves. With rest length 10 and minimum 8, a length of 12 is pulled in
        // by 2, one of 7 is pushed out by 1, and lengths in between are left alone.
        mPositions[at(spring.b)] = mPositions[at(spring.b)] - d * ((l - target) / l);
    }
    return true;
}

void Cloth::applyCorrection(std::size_t point)
{
    // Sums of pinned points are cleared without being used, or they would keep growing from step
    // to step.
    if (mPinned[point] != 0)
    {
        mCorrectionSums[point] = {};
        mCorrectionCounts[point] = 0;
        return;
    }
    if (mCorrectionCounts[point] > 0)
    {
        // Dividing by the count averages the corrections, so a point with many springs does not
        // overshoot.
        mPositions[point] =
            mPositions[point] + mCorrectionSums[point] * (1.0f / static_cast<float>(mCorrectionCounts[point]));
        mCorrectionSums[point] = {};
        mCorrectionCounts[point] = 0;
    }
}

void Cloth::placePoint(std::size_t index, Vec3 position)
{
    // An index past the end is ignored. Only the position changes: the velocity stays, and the
    // rest offset follows at the next simulate.
    if (index < mPositions.size())
    {
        mPositions[index] = position;
    }
}

// >>drawing

void Cloth::drawPositions(const ClothFrame& frame, float alpha, std::vector<Vec3>& out) const
{
    out.resize(mPositions.size());
    if (mMeshBased)
    {
        const Vec3 current = pinnedCentroid();
        Vec3 sum;
        int count = 0;
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            if (mPinned[i] != 0)
            {
                // Pins are taken from the frame being drawn, not from the last step, so the cloth
                // stays attached to the skeleton on screen. This loop must finish first, because
                // the other points need the centre of the drawn pins.
                out[i] = bonePoint(frame, mBinding[i].bone, mBinding[i].local);
                sum = sum + out[i];
                ++count;
            }
        }
        const Vec3 drawn = count == 0 ? Vec3{} : sum * (1.0f / static_cast<float>(count));
        for (std::size_t i = 0; i < mPositions.size(); ++i)
        {
            if (mPinned[i] == 0)
            {
                out[i] = drawn + mRestOffsets[i] + (mPositions[i] - current - mRestOffsets[i]) * alpha;
            }
        }
        return;
    }
    const auto columns = at(mSettings.columns);
    for (std::size_t j = 0; j < columns; ++j)
    {
        const Vec3 q = bonePoint(frame, mSettings.bone, pinLocalPoint(static_cast<std::int32_t>(j)));
        for (std::size_t k = j; k < mPositions.size(); k += columns)
        {
            // Blends the offset from the pin, not the position itself: an old offset of -10 and a
            // new one of -14 give -11 at alpha 0.25. For the pin itself both offsets are zero,
            // which leaves q.
            out[k] = q + mRestOffsets[k] + (mPositions[k] - mPositions[j] - mRestOffsets[k]) * alpha;
        }
    }
}

float Cloth::columnU(std::int32_t column) const
{
    return static_cast<float>(column) / static_cast<float>(mSettings.columns - 1);
}

float Cloth::rowV(std::int32_t row) const
{
    // Stays just below 1, where a wrapping sampler would start to mix in the opposite edge of the
    // texture.
    return std::min(0.99f, static_cast<float>(row) / static_cast<float>(mSettings.rows - 1));
}

void drawClothGrid(SpriteBatch& batch, const Cloth& cloth, std::span<const Vec3> positions, const PlayerModels& models)
{
    const ClothSettings& settings = cloth.settings();
    // A mesh cloth has no grid to draw, and positions of any other size would be indexed wrongly
    // below.
    if (cloth.meshBased() || positions.size() != at(settings.columns) * at(settings.rows))
    {
        return;
    }
    const bool clamped = (settings.flags & ClothClamped) != 0;
    const std::int32_t columns = settings.columns;
    // Each side has its own texture slot and is drawn with the opposite corner order. A grid of 10
    // by 10 points gives 81 quads per side.
    for (int face = 0; face < 2; ++face)
    {
        const std::int32_t slot = face == 0 ? settings.textureFront : settings.textureBack;
        SpriteQuad quad;
        quad.texture = models.clothTexture(slot);
        quad.blend = slot == 5 || slot == 6 ? 0 : 1;
        quad.samplerKind = clamped ? 1 : 0;
        // A clamped cloth is cut out by alpha test and writes depth; the others do neither.
        quad.alphaTest = clamped;
        quad.depthWrite = clamped;
        for (std::int32_t i = 0; i + 1 < settings.rows; ++i)
        {
            for (std::int32_t j = 0; j + 1 < columns; ++j)
            {
                const auto corner = [&](std::int32_t row, std::int32_t column)
                {
                    const Vec3 p = positions[at(row * columns + column)];
                    return SpriteVertex{p.x, p.y, p.z, cloth.columnU(column), cloth.rowV(row), 0xFFFFFFFFu};
                };
                if (face == 0)
                {
                    quad.vertices = {corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j)};
                }
                else
                {
                    quad.vertices = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)};
                }
                batch.add(quad);
            }
        }
    }
}

// >>presets

namespace
{

std::unique_ptr<Cloth> makeGrid(const ClothSettings& settings, std::initializer_list<ClothSphere> spheres,
                                const ClothFrame& frame)
{
    auto cloth = std::make_unique<Cloth>(settings, frame);
    for (const ClothSphere& sphere : spheres)
    {
        // Spheres join after the grid is laid out, so they first push on the points in the first
        // simulate call.
        cloth->addSphere(sphere);
    }
    return cloth;
}

} // namespace

std::unique_ptr<Cloth> makeHeroCape(const ClothFrame& frame)
{
    // Hangs from bone 19 and collides with two mirrored pairs of spheres on bone 17. The two sides
    // use different texture slots.
    return makeGrid({19, 10, 0, 10, 10, 75, 120, ClothArched | ClothTapered | ClothHeavy, 0, 1},
                    {{-10, -10, -10, 25, 17}, {10, -10, -10, 25, 17}, {-10, -10, 20, 27, 17}, {10, -10, 20, 27, 17}},
                    frame);
}

std::unique_ptr<Cloth> makeHeroSecondCloth(const ClothFrame& frame)
{
    return makeGrid({2, 10, 10, 5, 15, 45, 85, ClothHeavy | ClothClamped, 6, 6}, {{0, -15, -20, 30, 2}}, frame);
}

std::unique_ptr<Cloth> makeMonsterCape(const ClothFrame& frame)
{
    // Arched but not tapered, so the pinned edge keeps the full width, unlike the hero cape.
    return makeGrid({19, 10, 0, 10, 10, 55, 140, ClothArched | ClothClamped, 2, 2},
                    {{-10, -10, -10, 35, 17}, {10, -10, -10, 35, 17}, {0, -10, -40, 50, 19}}, frame);
}

std::unique_ptr<Cloth> makeMonsterStreamer(const ClothFrame& frame, std::int32_t variant)
{
    // The variant picks one texture slot for both sides. With no spheres the collision pass is
    // skipped, and as a soft grid it never breaks.
    return makeGrid({19, 10, 0, 5, 15, 30, 300, ClothSoft | ClothClamped, 3 + variant, 3 + variant}, {}, frame);
}

std::unique_ptr<Cloth> makeMonsterNarrowStreamer(const ClothFrame& frame)
{
    return makeGrid({10, -10, 0, 5, 12, 15, 240, ClothSoft | ClothClamped, 5, 5}, {{0, 0, 40, 30, 10}}, frame);
}

std::unique_ptr<Cloth> makeMonsterMeshCloth(const BmdMesh& mesh, const ClothFrame& frame)
{
    // Vertices bound to bone 18 become the pins. The result is null for a mesh without vertices,
    // so callers have to test it.
    std::unique_ptr<Cloth> cloth = Cloth::fromMesh(mesh, 18, ClothHeavy, frame);
    if (cloth != nullptr)
    {
        // A mesh cloth applies its summed spring corrections only in the sphere pass, so it needs
        // at least one sphere for them to take effect.
        cloth->addSphere({0, 0, 0, 50, 18});
        cloth->addSphere({0, -20, 0, 30, 18});
    }
    return cloth;
}

} // namespace zq
