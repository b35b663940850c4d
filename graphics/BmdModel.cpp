// The .bmd reader: one bounded pass over the body, with every count checked before it is trusted.
#include "graphics/BmdModel.hpp"

#include "core/BinaryReader.hpp"
#include "core/DataScrambling.hpp"

#include <cmath>
#include <string_view>

namespace zq
{

namespace
{

// Turns the bytes of a .bmd file into a BmdModel. readBmd checks the signature, descrambles the
// body if the version asks for it, and passes plain bytes to readBmdBody, which reads the header
// counts, then meshes, actions and bones in that order. Actions must come before bones, because
// their key counts give the length of each bone's key arrays. All the readers share one
// BinaryReader, whose failed flag stops the loops and makes readBmdBody drop the partly filled
// model.
constexpr std::uint8_t kScrambledVersion = 12;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kTriangleSize = 64;
constexpr std::size_t kVertexSize = 16;
constexpr std::size_t kNormalSize = 20;
constexpr std::size_t kTexCoordSize = 8;
constexpr std::size_t kVec3Size = 12;

// Keeps the bit pattern, so a stored 0xFFFF becomes -1 and the callers' tests for negative counts
// can catch it.
std::int16_t readI16(BinaryReader& reader)
{
    return static_cast<std::int16_t>(reader.readU16());
}

// True when count records of recordSize bytes remain; otherwise marks the reader failed, so that nothing is
// allocated for a count the file cannot hold.
bool fits(BinaryReader& reader, std::size_t count, std::size_t recordSize)
{
    // Dividing the remaining bytes avoids the overflow that count times recordSize could have.
    // With 100 bytes left and records of 16, up to 6 fit.
    if (reader.failed || count > reader.remaining() / recordSize)
    {
        reader.failed = true;
        return false;
    }
    return true;
}

std::vector<Vec3> readVec3Array(BinaryReader& reader, std::int32_t count)
{
    std::vector<Vec3> values;
    // A count of zero or less gives an empty array and leaves the reader usable; only a count too
    // large for the remaining bytes marks it failed.
    if (count <= 0 || !fits(reader, static_cast<std::size_t>(count), kVec3Size))
    {
        return values;
    }
    values.resize(static_cast<std::size_t>(count));
    for (Vec3& v : values)
    {
        v = readVec3(reader);
    }
    return values;
}

// Takes the text between the first underscore and the next dot as flag letters. "body_HR.jpg" sets
// flagH and flagR, in whatever order the letters stand.
void readSuffixFlags(BmdMesh& mesh)
{
    const std::string_view name = mesh.textureName;
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
    {
        return;
    }
    std::string_view flags = name.substr(underscore + 1);
    flags = flags.substr(0, flags.find('.'));
    // Only the first four characters are looked at, so anything after them can't make the suffix
    // invalid.
    flags = flags.substr(0, 4);
    // One foreign character rejects the whole suffix: "body_R1.jpg" sets no flag at all, and
    // flagsValid stays false.
    if (flags.empty() || flags.find_first_not_of("HNRS") != std::string_view::npos)
    {
        return;
    }
    mesh.flagH = flags.find('H') != std::string_view::npos;
    mesh.flagN = flags.find('N') != std::string_view::npos;
    mesh.flagR = flags.find('R') != std::string_view::npos;
    mesh.flagS = flags.find('S') != std::string_view::npos;
    mesh.flagsValid = true;
}

BmdMesh readBmdMesh(BinaryReader& reader)
{
    BmdMesh mesh;
    const std::int16_t vertexCount = readI16(reader);
    const std::int16_t normalCount = readI16(reader);
    const std::int16_t texCoordCount = readI16(reader);
    const std::int16_t triangleCount = readI16(reader);
    mesh.textureNumber = readI16(reader);
    if (reader.failed || vertexCount < 0 || normalCount < 0 || texCoordCount < 0 || triangleCount < 0)
    {
        return mesh;
    }
    // Once one of these size tests fails, the reader stays failed and the later ones refuse too,
    // so no section is read from a wrong offset.
    if (fits(reader, static_cast<std::size_t>(vertexCount), kVertexSize))
    {
        mesh.vertices.resize(static_cast<std::size_t>(vertexCount));
        for (BmdVertex& vertex : mesh.vertices)
        {
            vertex.bone = readI16(reader);
            // Two bytes of bone, two skipped and twelve of position make up the 16 of kVertexSize;
            // the size test above relies on that sum.
            reader.skip(2);
            vertex.position = readVec3(reader);
        }
    }
    if (fits(reader, static_cast<std::size_t>(normalCount), kNormalSize))
    {
        mesh.normals.resize(static_cast<std::size_t>(normalCount));
        for (BmdNormal& normal : mesh.normals)
        {
            normal.bone = readI16(reader);
            reader.skip(2);
            normal.normal = readVec3(reader);
            normal.bindVertex = readI16(reader);
            // This second gap completes the 20 bytes of kNormalSize: 2 + 2 + 12 + 2 + 2.
            reader.skip(2);
        }
    }
    if (fits(reader, static_cast<std::size_t>(texCoordCount), kTexCoordSize))
    {
        mesh.texCoords.resize(static_cast<std::size_t>(texCoordCount));
        for (BmdTexCoord& texCoord : mesh.texCoords)
        {
            texCoord.u = reader.readF32();
            texCoord.v = reader.readF32();
        }
    }
    if (fits(reader, static_cast<std::size_t>(triangleCount), kTriangleSize))
    {
        // One slot per record is only a starting size, as each quad adds a second triangle and may
        // make the vector grow.
        mesh.triangles.reserve(static_cast<std::size_t>(triangleCount));
        for (std::int16_t t = 0; t < triangleCount && !reader.failed; ++t)
        {
            const std::size_t start = reader.pos;
            const auto corners = static_cast<std::int8_t>(reader.readU8());
            reader.skip(1);
            std::int16_t vertex[4];
            std::int16_t normal[4];
            std::int16_t texCoord[4];
            for (std::int16_t& index : vertex)
            {
                index = readI16(reader);
            }
            for (std::int16_t& index : normal)
            {
                index = readI16(reader);
            }
            for (std::int16_t& index : texCoord)
            {
                index = readI16(reader);
            }
            // The fields read so far take 26 bytes of the 64, so the jump is made from the
            // record's start; a record at 1000 is followed by one at 1064.
            reader.seek(start + kTriangleSize);
            // A quad is stored as one record of four corners and drawn as the fan (0, 1, 2), (0, 2, 3).
            const auto corner = [&](int a, int b, int c)
            {
                BmdTriangle triangle;
                const int picks[3] = {a, b, c};
                for (int i = 0; i < 3; ++i)
                {
                    triangle.vertex[i] = vertex[picks[i]];
                    triangle.normal[i] = normal[picks[i]];
                    triangle.texCoord[i] = texCoord[picks[i]];
                }
                mesh.triangles.push_back(triangle);
            };
            // Records with fewer than three corners, including counts that are negative as a
            // signed byte, add no triangle. A count above four adds just the first one.
            if (corners >= 3)
            {
                corner(0, 1, 2);
            }
            if (corners == 4)
            {
                corner(0, 2, 3);
            }
        }
    }
    mesh.textureName = reader.readString(kNameSize);
    // Needs textureName to be filled in already, since the flags are taken from it.
    readSuffixFlags(mesh);
    return mesh;
}

std::optional<BmdModel> readBmdBody(std::span<const std::uint8_t> body)
{
    BinaryReader reader(body);
    BmdModel model;
    model.name = reader.readString(kNameSize);
    const std::int16_t meshCount = readI16(reader);
    const std::int16_t boneCount = readI16(reader);
    const std::int16_t actionCount = readI16(reader);
    if (reader.failed || meshCount < 0 || boneCount < 0 || actionCount < 0)
    {
        return std::nullopt;
    }

    for (std::int16_t m = 0; m < meshCount && !reader.failed; ++m)
    {
        model.meshes.push_back(readBmdMesh(reader));
    }

    for (std::int16_t a = 0; a < actionCount && !reader.failed; ++a)
    {
        BmdAction action;
        const std::int16_t keys = readI16(reader);
        // Clamping here keeps the promise that keyCount is never negative, which the array reads
        // for this action and for the bones build on.
        action.keyCount = keys < 0 ? 0 : keys;
        action.lockPositions = reader.readU8() != 0;
        if (action.lockPositions)
        {
            action.lockedPositions = readVec3Array(reader, action.keyCount);
        }
        model.actions.push_back(std::move(action));
    }

    // Every non-dummy bone carries one key record per action, so a damaged header could ask for
    // bones x actions records; that total may not exceed the body's size.
    std::size_t boneActionTotal = 0;
    for (std::int16_t b = 0; b < boneCount && !reader.failed; ++b)
    {
        BmdBone bone;
        bone.dummy = reader.readU8() != 0;
        // A dummy bone is this single byte in the file. It still gets an entry in bones, so the
        // indices of later bones stay right, but its actions vector is empty.
        if (!bone.dummy)
        {
            boneActionTotal += model.actions.size();
            // The reader alone would not stop such a file, because actions with zero keys take no
            // bytes per bone. The test comes before the resize, so the memory is never requested.
            if (boneActionTotal > body.size())
            {
                return std::nullopt;
            }
            bone.name = reader.readString(kNameSize);
            bone.parent = readI16(reader);
            bone.actions.resize(model.actions.size());
            for (std::size_t a = 0; a < model.actions.size() && !reader.failed; ++a)
            {
                bone.actions[a].positions = readVec3Array(reader, model.actions[a].keyCount);
                bone.actions[a].rotations = readVec3Array(reader, model.actions[a].keyCount);
            }
        }
        model.bones.push_back(std::move(bone));
    }

    if (reader.failed)
    {
        return std::nullopt;
    }
    return model;
}

} // namespace

std::optional<BmdModel> readBmd(std::span<const std::uint8_t> bytes)
{
    // The size is tested first, so that the signature and the version byte can be indexed.
    if (bytes.size() < 4 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[2] != 'D')
    {
        return std::nullopt;
    }
    const std::uint8_t version = bytes[3];
    std::optional<BmdModel> model;
    if (version != kScrambledVersion)
    {
        model = readBmdBody(bytes.subspan(4));
    }
    else
    {
        if (bytes.size() < 8)
        {
            return std::nullopt;
        }
        BinaryReader head(bytes);
        head.seek(4);
        const std::uint64_t declared = head.readU32();
        const std::size_t available = bytes.size() - 8;
        // The stored length is capped by what is there. In a file of 108 bytes, 100 follow the
        // header: a declared 500 reads 100, while a declared 60 reads 60 and ignores the rest.
        const std::size_t length = declared < available ? static_cast<std::size_t>(declared) : available;
        const std::vector<std::uint8_t> plain = descrambleRunning(bytes.subspan(8, length));
        model = readBmdBody(plain);
    }
    if (model)
    {
        // The version stands outside the body, so readBmdBody can't fill it in.
        model->version = version;
    }
    return model;
}

// Multiplies out the three half-angle rotations; the result is in x, y, z, w order. A turn of pi/2
// about Z alone gives about (0, 0, 0.707, 0.707).
Quaternion eulerToQuaternion(Vec3 radians)
{
    const float cx = std::cos(radians.x * 0.5f);
    const float sx = std::sin(radians.x * 0.5f);
    const float cy = std::cos(radians.y * 0.5f);
    const float sy = std::sin(radians.y * 0.5f);
    const float cz = std::cos(radians.z * 0.5f);
    const float sz = std::sin(radians.z * 0.5f);
    return Quaternion{sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                      cx * cy * cz + sx * sy * sz};
}

} // namespace zq
