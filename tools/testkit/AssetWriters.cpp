// Writers of the picture and model files, from the byte layouts.
#include "tools/testkit/AssetWriters.hpp"

#include "core/JpegEncoder.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/DataScrambler.hpp"

#include <cstddef>

namespace zq::testkit
{

namespace
{

// Builds picture and model files in memory by appending their fields with ByteWriter in file
// order. The pixel functions ozjFromRgb and oztFromRgba first bring pixels into the stored form
// and then let ozjFile and oztFile put the head before it. Models also take two steps: bmdBody
// lays out a BmdSpec, and bmdFile adds the magic and version and, for version 12, the length and
// scrambling. Counts come from the array sizes, while other values are written as given, without
// checking that they agree.
void vec3(ByteWriter& w, Vec3 v)
{
    w.f32(v.x).f32(v.y).f32(v.z);
}

// The cast keeps the two's-complement bits, so -1 is stored as FF FF.
void i16(ByteWriter& w, std::int16_t value)
{
    w.u16(static_cast<std::uint16_t>(value));
}

} // namespace

std::vector<std::uint8_t> ozjFile(std::span<const std::uint8_t> jpeg)
{
    ByteWriter w;
    for (std::uint8_t i = 0; i < 24; ++i)
    {
        // The pattern runs from 0xA0 to 0xB7.
        w.u8(static_cast<std::uint8_t>(0xA0 + i));
    }
    w.bytes(jpeg);
    return w.take();
}

std::vector<std::uint8_t> ozjFromRgb(int width, int height, std::span<const std::uint8_t> rgb, int quality)
{
    const std::vector<std::uint8_t> jpeg = encodeJpeg(width, height, rgb, quality);
    return ozjFile(jpeg);
}

std::vector<std::uint8_t> oztFile(std::int16_t width, std::int16_t height, std::uint8_t depth,
                                  std::span<const std::uint8_t> stored, std::uint8_t idLength)
{
    ByteWriter w;
    // These 4 bytes and the 18-byte TGA header put the first pixel at offset 22, whatever idLength
    // says.
    w.u8(0).u8(0).u8(2).u8(0); // head, not read
    w.u8(idLength);            // identification length
    w.u8(0);                   // no colour map
    w.u8(2);                   // uncompressed true colour
    w.zeros(5);                // colour map fields
    w.u16(0).u16(0);           // origin
    i16(w, width);
    i16(w, height);
    w.u8(depth);
    w.u8(depth == 32 ? 8 : 0); // descriptor: alpha bits, bottom-up
    w.bytes(stored);
    return w.take();
}

std::vector<std::uint8_t> oztFromRgba(int width, int height, std::uint8_t depth, std::span<const std::uint8_t> rgba)
{
    const std::size_t stride = depth / 8;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> stored;
    stored.reserve(w * h * stride);
    // The test comes before the decrement, so the unsigned row runs from h - 1 down to 0 and stops
    // without wrapping; a height of 0 gives no pass.
    for (std::size_t row = h; row-- > 0;)
    {
        for (std::size_t x = 0; x < w; ++x)
        {
            // The source has 4 bytes per pixel even at depth 24, so rgba must hold width x height
            // x 4 bytes. With width 2, row 1 and x 1 the offset is (1 * 2 + 1) * 4 = 12.
            const std::uint8_t* p = rgba.data() + (row * w + x) * 4;
            stored.push_back(p[2]);
            stored.push_back(p[1]);
            stored.push_back(p[0]);
            if (stride == 4)
            {
                stored.push_back(p[3]);
            }
        }
    }
    return oztFile(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), depth, stored);
}

std::vector<std::uint8_t> bmdBody(const BmdSpec& spec)
{
    ByteWriter w;
    w.text(spec.name, 32);
    // The three counts are signed 16-bit fields, so each array may have at most 32767 entries.
    // Their order is meshes, bones, actions, although the actions are written before the bones.
    i16(w, static_cast<std::int16_t>(spec.meshes.size()));
    i16(w, static_cast<std::int16_t>(spec.bones.size()));
    i16(w, static_cast<std::int16_t>(spec.actions.size()));
    for (const BmdSpecMesh& mesh : spec.meshes)
    {
        i16(w, static_cast<std::int16_t>(mesh.vertices.size()));
        i16(w, static_cast<std::int16_t>(mesh.normals.size()));
        i16(w, static_cast<std::int16_t>(mesh.texCoords.size()));
        i16(w, static_cast<std::int16_t>(mesh.triangles.size()));
        i16(w, mesh.textureNumber);
        for (const BmdSpecVertex& v : mesh.vertices)
        {
            // A vertex takes 16 bytes: the bone, 2 bytes of padding that keep the floats on a
            // multiple of 4 within the record, and three floats. A normal takes 20, with
            // bindVertex and 2 more padding bytes at its end.
            i16(w, v.bone);
            w.zeros(2);
            vec3(w, v.position);
        }
        for (const BmdSpecNormal& n : mesh.normals)
        {
            i16(w, n.bone);
            w.zeros(2);
            vec3(w, n.normal);
            i16(w, n.bindVertex);
            w.zeros(2);
        }
        for (const auto& uv : mesh.texCoords)
        {
            w.f32(uv[0]).f32(uv[1]);
        }
        for (const BmdSpecTriangle& t : mesh.triangles)
        {
            // The filler is counted from this record's start, not from the file's. The fields take
            // 2 + 3 * 8 = 26 bytes, which leaves 38 of filler.
            const std::size_t start = w.size();
            w.u8(t.corners).u8(0);
            // All four corners are written even when the triangle uses three, because the later
            // fields sit at fixed offsets.
            for (const std::int16_t index : t.vertex)
            {
                i16(w, index);
            }
            for (const std::int16_t index : t.normal)
            {
                i16(w, index);
            }
            for (const std::int16_t index : t.texCoord)
            {
                i16(w, index);
            }
            // The rest of the 64-byte record: filled with a pattern that must not be read.
            while (w.size() < start + 64)
            {
                w.u8(0xEE);
            }
        }
        w.text(mesh.textureName, 32);
    }
    for (const BmdSpecAction& action : spec.actions)
    {
        i16(w, action.keyCount);
        w.u8(action.lockPositions ? 1 : 0);
        // The flag byte just written tells whether positions follow, and so where the next action
        // begins.
        if (action.lockPositions)
        {
            for (const Vec3& p : action.lockedPositions)
            {
                vec3(w, p);
            }
        }
    }
    for (const BmdSpecBone& bone : spec.bones)
    {
        // A dummy bone consists of this single byte; the next bone follows at once.
        w.u8(bone.dummy ? 1 : 0);
        if (bone.dummy)
        {
            continue;
        }
        w.text(bone.name, 32);
        i16(w, bone.parent);
        // No length is stored with the keys. A consistent file needs as many positions, and then
        // as many rotations, as the action's keyCount: 2 keys take 2 * 12 + 2 * 12 = 48 bytes per
        // bone.
        for (const BmdSpecBoneAction& keys : bone.actions)
        {
            for (const Vec3& p : keys.positions)
            {
                vec3(w, p);
            }
            for (const Vec3& r : keys.rotations)
            {
                vec3(w, r);
            }
        }
    }
    return w.take();
}

std::vector<std::uint8_t> bmdFile(std::span<const std::uint8_t> body, std::uint8_t version)
{
    ByteWriter w;
    w.u8('B').u8('M').u8('D').u8(version);
    if (version == 12)
    {
        // Scrambling keeps the length, so this is the size of both the plain and the stored body.
        // Magic, version and length themselves stay plain.
        w.u32(static_cast<std::uint32_t>(body.size()));
        w.bytes(scrambleRunning(body));
    }
    else
    {
        w.bytes(body);
    }
    return w.take();
}

} // namespace zq::testkit
