// The parsed form of a .bmd model file: meshes, bone hierarchy with animation keys, and actions.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

struct BmdVertex
{
    std::int16_t bone = 0;
    Vec3 position;
};

struct BmdNormal
{
    std::int16_t bone = 0;
    Vec3 normal;
    std::int16_t bindVertex = 0;
};

struct BmdTexCoord
{
    float u = 0.0f;
    float v = 0.0f;
};

/// One drawn triangle; indices are as stored (unchecked) for its three corners in order.
struct BmdTriangle
{
    std::int16_t vertex[3] = {};
    std::int16_t normal[3] = {};
    std::int16_t texCoord[3] = {};
};

struct BmdMesh
{
    std::int16_t textureNumber = 0;
    std::string textureName;
    /// The letters after the first '_' of the texture name; meaningful only when flagsValid.
    bool flagR = false;
    bool flagH = false;
    bool flagS = false;
    bool flagN = false;
    bool flagsValid = false;
    std::vector<BmdVertex> vertices;
    std::vector<BmdNormal> normals;
    std::vector<BmdTexCoord> texCoords;
    std::vector<BmdTriangle> triangles;
};

struct BmdAction
{
    std::int32_t keyCount = 0; // never negative
    bool lockPositions = false;
    std::vector<Vec3> lockedPositions; // keyCount entries when lockPositions, else empty
};

/// One bone's keys of one action: keyCount positions and keyCount Euler rotations in radians.
struct BmdBoneAction
{
    std::vector<Vec3> positions;
    std::vector<Vec3> rotations;
};

struct BmdBone
{
    bool dummy = false;
    std::string name;                   // empty for a dummy bone
    std::int16_t parent = 0;            // 0 for a dummy bone
    std::vector<BmdBoneAction> actions; // one per model action; empty for a dummy bone
};

struct BmdModel
{
    std::uint8_t version = 0;
    std::string name;
    std::vector<BmdMesh> meshes;
    std::vector<BmdBone> bones;
    std::vector<BmdAction> actions;
};

/// A whole .bmd file (plain body, or the scrambled body of version 12); empty when it is not a valid model.
/// Texts are kept as stored bytes.
std::optional<BmdModel> readBmd(std::span<const std::uint8_t> bytes);

/// Rotation from Euler angles in radians: about X first, then Y, then Z (q = qz * qy * qx).
Quaternion eulerToQuaternion(Vec3 radians);

} // namespace zq
