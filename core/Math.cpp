// Small shared math: vectors, matrices, quaternions and transforms.
#include "core/Math.hpp"

#include <cmath>

namespace zq
{

// Computes the out-of-line vector, angle, quaternion and matrix functions, each from its arguments
// alone with no shared state. Quaternions become matrices through quaternionRows, which feeds both
// shapes, and the 3x4 functions treat their matrix as affine with an implied last row 0 0 0 1. The
// 4x4 shape is stored by column and the 3x4 by row; at() hides this, but code that indexes m
// directly depends on it.
float length(Vec3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 normalize(Vec3 v)
{
    const float len = length(v);
    // A NaN length fails this test too, so such a vector comes back undivided.
    if (len > 0.0f)
    {
        return {v.x / len, v.y / len, v.z / len};
    }
    return v;
}

Vec3 lerp(Vec3 a, Vec3 b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float wrapDegrees(float degrees)
{
    const float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 270 becomes -90, and -540 leaves -180, which stays.
    return d > 180.0f ? d - 360.0f : d < -180.0f ? d + 360.0f : d;
}

float lerpDegrees(float from, float to, float t)
{
    // From 350 to 10 the difference -340 wraps to 20, so t = 0.5 gives 360.
    return from + wrapDegrees(to - from) * t;
}

Matrix4x4 identityMatrix()
{
    return Matrix4x4{};
}

Matrix4x4 translationMatrix(Vec3 v)
{
    Matrix4x4 result;
    result.m[12] = v.x;
    result.m[13] = v.y;
    result.m[14] = v.z;
    return result;
}

Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 result;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += a.at(row, k) * b.at(k, column);
            }
            result.at(row, column) = sum;
        }
    }
    return result;
}

Matrix4x4 perspective(float fovY, float aspect, float near, float far)
{
    const float f = 1.0f / std::tan(fovY / 2.0f);
    Matrix4x4 result;
    // The default identity must go: element (3, 3) is not set below, and its 1 would be added to
    // w.
    result.m.fill(0.0f);
    result.at(0, 0) = f / aspect;
    result.at(1, 1) = f;
    // With near 1 and far 3 both depth terms are -1.5: z = -1 gives 0 / 1 = 0, and z = -3 gives 3
    // / 3 = 1.
    result.at(2, 2) = far / (near - far);
    result.at(3, 2) = -1.0f;
    result.at(2, 3) = near * far / (near - far);
    return result;
}

Matrix4x4 lookAt(Vec3 eye, Vec3 target, Vec3 up)
{
    const Vec3 f = normalize(target - eye);
    // up must not be parallel to the view direction: the cross product would be zero, normalize
    // would leave it so, and the rows of s and u would vanish.
    const Vec3 s = normalize(cross(f, up));
    const Vec3 u = cross(s, f);
    Matrix4x4 result;
    result.at(0, 0) = s.x;
    result.at(0, 1) = s.y;
    result.at(0, 2) = s.z;
    result.at(1, 0) = u.x;
    result.at(1, 1) = u.y;
    result.at(1, 2) = u.z;
    result.at(2, 0) = -f.x;
    result.at(2, 1) = -f.y;
    result.at(2, 2) = -f.z;
    // The translation is the rotated, negated eye, so eye itself maps to the origin; the third
    // sign is positive because that row already holds -f.
    result.at(0, 3) = -dot(s, eye);
    result.at(1, 3) = -dot(u, eye);
    result.at(2, 3) = dot(f, eye);
    return result;
}

Quaternion quaternionFromAxisAngle(Vec3 axis, float angle)
{
    const Vec3 n = normalize(axis);
    const float h = angle / 2.0f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion normalize(Quaternion q)
{
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also sends a NaN length to the identity.
    if (!(len > 0.0f))
    {
        return Quaternion{};
    }
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quaternion slerp(Quaternion a, Quaternion b, float t)
{
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so a negative dot product means the long arc; flipping b
    // takes the short one.
    if (d < 0.0f)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Close to 1 the sine nears 0 and the division breaks down, so the linear weights stay. At d =
    // 0 and t = 0.5 both weights are about 0.707.
    if (d < 0.9995f)
    {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    // Linear weights give a result slightly shorter than 1, which normalize corrects.
    return normalize(Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

namespace
{

// The rotation rows of a unit quaternion, shared by both matrix shapes.
std::array<std::array<float, 3>, 3> quaternionRows(Quaternion q)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    // A quarter turn about z (z = w = 0.7071) gives the rows 0 -1 0, 1 0 0 and 0 0 1, which take x
    // to y.
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

} // namespace

Matrix4x4 toMatrix4x4(Quaternion q)
{
    const auto rows = quaternionRows(q);
    Matrix4x4 result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            result.at(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }
    }
    return result;
}

Matrix3x4 toMatrix3x4(Quaternion q)
{
    const auto rows = quaternionRows(q);
    Matrix3x4 result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            result.at(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }
        result.at(r, 3) = 0.0f;
    }
    return result;
}

Matrix3x4 rotationFromAngles(Vec3 degrees)
{
    constexpr float kRadiansPerDegree = 0.017453292f;
    const float ax = degrees.x * kRadiansPerDegree;
    const float ay = degrees.y * kRadiansPerDegree;
    const float az = degrees.z * kRadiansPerDegree;
    const float cx = std::cos(ax);
    const float sx = std::sin(ax);
    const float cy = std::cos(ay);
    const float sy = std::sin(ay);
    const float cz = std::cos(az);
    const float sz = std::sin(az);
    Matrix3x4 r;
    // Written row by row, as the 3x4 shape is stored. For degrees (0, 90, 0) the first column is
    // 0, 0, -1, so x turns to -z.
    r.m = {cy * cz,
           sx * sy * cz - cx * sz,
           cx * sy * cz + sx * sz,
           0.0f,
           cy * sz,
           sx * sy * sz + cx * cz,
           cx * sy * sz - sx * cz,
           0.0f,
           -sy,
           sx * cy,
           cx * cy,
           0.0f};
    return r;
}

Matrix3x4 multiply(const Matrix3x4& a, const Matrix3x4& b)
{
    Matrix3x4 result;
    for (int row = 0; row < 3; ++row)
    {
        const float a0 = a.at(row, 0);
        const float a1 = a.at(row, 1);
        const float a2 = a.at(row, 2);
        for (int column = 0; column < 4; ++column)
        {
            result.at(row, column) = a0 * b.at(0, column) + a1 * b.at(1, column) + a2 * b.at(2, column);
        }
        // Only column 3 of b has an implied 1 below it, so a's translation is added there alone.
        result.at(row, 3) += a.at(row, 3);
    }
    return result;
}

Vec3 rotate(const Matrix3x4& m, Vec3 v)
{
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
            m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z};
}

Vec3 rotateInverse(const Matrix3x4& m, Vec3 v)
{
    // Reading m by columns applies the transpose without building it. To undo transformPoint,
    // subtract the translation before calling this.
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z};
}

Vec3 transformPoint(const Matrix3x4& m, Vec3 p)
{
    const Vec3 r = rotate(m, p);
    return {r.x + m.m[3], r.y + m.m[7], r.z + m.m[11]};
}

} // namespace zq
