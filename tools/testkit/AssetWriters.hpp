// Writers of the picture (OZJ, OZT) and model (.bmd, plain and scrambled) files, made from the byte layouts.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::testkit
{

/// An OZJ file: a 24-byte head (filled with a pattern the reader must skip) followed by the JPEG bytes.
std::vector<std::uint8_t> ozjFile(std::span<const std::uint8_t> jpeg);
/// An OZJ file holding the program's own JPEG encoding of width x height RGB pixels (rows from the top).
std::vector<std::uint8_t> ozjFromRgb(int width, int height, std::span<const std::uint8_t> rgb, int quality = 95);

/// An OZT file from pixels in stored order (B, G, R and for 32 bits A; bottom row first). The TGA header is
/// an uncompressed true-colour one; `idLength` fills its identification-length field, which the game's
/// files may carry although their pixels always follow the 18-byte header directly.
std::vector<std::uint8_t> oztFile(std::int16_t width, std::int16_t height, std::uint8_t depth,
                                  std::span<const std::uint8_t> stored, std::uint8_t idLength = 0);
/// An OZT file from RGBA pixels rows from the top: reordered and flipped into the stored form; at 24 bits
/// the alpha bytes are dropped.
std::vector<std::uint8_t> oztFromRgba(int width, int height, std::uint8_t depth, std::span<const std::uint8_t> rgba);

/// One stored triangle record: the corner count as stored and four corners of indices.
struct BmdSpecTriangle
{
    std::uint8_t corners = 3;
    std::array<std::int16_t, 4> vertex{};
    std::array<std::int16_t, 4> normal{};
    std::array<std::int16_t, 4> texCoord{};
};

struct BmdSpecVertex
{
    std::int16_t bone = 0;
    Vec3 position;
};

struct BmdSpecNormal
{
    std::int16_t bone = 0;
    Vec3 normal;
    std::int16_t bindVertex = 0;
};

struct BmdSpecMesh
{
    std::int16_t textureNumber = 0;
    std::string textureName;
    std::vector<BmdSpecVertex> vertices;
    std::vector<BmdSpecNormal> normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<BmdSpecTriangle> triangles;
};

struct BmdSpecAction
{
    std::int16_t keyCount = 0; // written as given, even when negative
    bool lockPositions = false;
    std::vector<Vec3> lockedPositions; // written (all of them) only when lockPositions
};

/// A bone's keys per action; each array is written as given (the writer does not check its length).
struct BmdSpecBoneAction
{
    std::vector<Vec3> positions;
    std::vector<Vec3> rotations; // Euler angles in radians
};

struct BmdSpecBone
{
    bool dummy = false;
    std::string name;
    std::int16_t parent = -1;
    std::vector<BmdSpecBoneAction> actions; // written in order when the bone is not a dummy
};

struct BmdSpec
{
    std::string name;
    std::vector<BmdSpecMesh> meshes;
    std::vector<BmdSpecAction> actions;
    std::vector<BmdSpecBone> bones;
};

/// The model body: name, the three counts (from the array sizes), meshes, actions, bones.
std::vector<std::uint8_t> bmdBody(const BmdSpec& spec);
/// A whole .bmd file around a body: magic and version, then the body as it stands for every version except
/// 12, and for version 12 its length and the body scrambled with the running scrambler.
std::vector<std::uint8_t> bmdFile(std::span<const std::uint8_t> body, std::uint8_t version);

} // namespace zq::testkit
