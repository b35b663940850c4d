// Small shared math: vectors, the 3x4 and 4x4 matrix shapes, quaternions, and the transforms built from them.
#pragma once

#include <array>
#include <cstddef>

namespace zq
{

/// Two floats; interface and texture coordinates.
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const Vec2&, const Vec2&) = default;
};

/// Three floats in world units; z is up.
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a)
{
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a)
{
    return a * s;
}
inline float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// Rotation x, y, z and w (w last). The default is the identity rotation.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

/// Three rows of four floats: element (row r, column c) at r * 4 + c; columns 0-2 rotation (and scale),
/// column 3 translation. Maps p to R p + t. The default is the identity.
struct Matrix3x4
{
    std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    float& at(int row, int column) { return m[static_cast<std::size_t>(row * 4 + column)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
    friend bool operator==(const Matrix3x4&, const Matrix3x4&) = default;
};

/// Sixteen floats in column order: element (row r, column c) at c * 4 + r, translation at 12-14. Points are
/// column vectors multiplied from the right. The default is the identity.
struct Matrix4x4
{
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

float length(Vec3 v);
/// v divided by its length; a zero vector stays as it is.
Vec3 normalize(Vec3 v);
/// a + (b - a) * t per component.
Vec3 lerp(Vec3 a, Vec3 b, float t);
/// An angle in degrees brought into -180 to 180 (180 and -180 stay): a turn the short way round.
float wrapDegrees(float degrees);
/// From `from` towards `to` by t of the short way round, in degrees (not wrapped again).
float lerpDegrees(float from, float to, float t);

Matrix4x4 identityMatrix();
Matrix4x4 translationMatrix(Vec3 v);
/// a * b: b is applied first, then a.
Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b);
/// Right-handed projection, fovY in radians; view depth -near maps to 0 and -far to 1 after the division by w.
Matrix4x4 perspective(float fovY, float aspect, float near, float far);
/// Right-handed view matrix: the camera looks along -z of view space.
Matrix4x4 lookAt(Vec3 eye, Vec3 target, Vec3 up);

/// Unit rotation about the axis (normalised first), angle in radians.
Quaternion quaternionFromAxisAngle(Vec3 axis, float angle);
/// q divided by its length; a length of 0 or less gives the identity.
Quaternion normalize(Quaternion q);
/// Spherical interpolation along the shorter arc; nearly equal rotations interpolate linearly.
Quaternion slerp(Quaternion a, Quaternion b, float t);
Matrix4x4 toMatrix4x4(Quaternion q);
Matrix3x4 toMatrix3x4(Quaternion q);

/// Rotation from Euler angles in degrees: first about x, then y, then z (R = Rz * Ry * Rx); zero translation.
Matrix3x4 rotationFromAngles(Vec3 degrees);
/// a * b as affine transforms: b is applied first, then a.
Matrix3x4 multiply(const Matrix3x4& a, const Matrix3x4& b);
/// R v (rotation part only).
Vec3 rotate(const Matrix3x4& m, Vec3 v);
/// R^T v: the inverse rotation when R is orthonormal.
Vec3 rotateInverse(const Matrix3x4& m, Vec3 v);
/// R p + t.
Vec3 transformPoint(const Matrix3x4& m, Vec3 p);

} // namespace zq
