// The .bmd reader against files written by the test kit from the byte layout: both body forms, triangle
// corner rules, counts that cannot be trusted, and the Euler rotation order.
#include "graphics/BmdModel.hpp"

#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using zq::Vec3;
namespace tk = zq::testkit;

// Describes small models as specs, has the test kit turn them into file bytes, reads those back
// and compares the result with what was written. bmdBody lays out the body and bmdFile wraps it
// for version 10 or 12, so a test can spoil bytes at either stage: in the body before wrapping or
// in the finished file after it. Spoiled input must give either a model with well-defined gaps or
// no model. The conversion from Euler angles to a quaternion is checked separately, without a
// file.
Vec3 v(float x, float y, float z)
{
    return Vec3{x, y, z};
}

// Fills the four corner slots whatever the corner count is, with a separate range for each index
// array. With base 100 the vertices are 100 to 103, the normals 110 to 113 and the texture
// coordinates 120 to 123, so a corner taken from the wrong slot or array shows as a wrong number.
tk::BmdSpecTriangle triangle(std::uint8_t corners, std::int16_t base)
{
    tk::BmdSpecTriangle t;
    t.corners = corners;
    for (std::int16_t i = 0; i < 4; ++i)
    {
        t.vertex[i] = static_cast<std::int16_t>(base + i);
        t.normal[i] = static_cast<std::int16_t>(base + 10 + i);
        t.texCoord[i] = static_cast<std::int16_t>(base + 20 + i);
    }
    return t;
}

// Two meshes, two actions (the second locks positions with 5 keys), three bones of which one is a dummy.
tk::BmdSpec sampleSpec()
{
    tk::BmdSpec spec;
    spec.name = "Sample";
    tk::BmdSpecMesh body;
    body.textureNumber = 3;
    body.textureName = "body_R.jpg";
    body.vertices = {{0, v(1, 2, 3)}, {1, v(-4, 5.5f, 6)}, {1, v(7, 8, -9)}};
    body.normals = {{0, v(0, 0, 1), 0}, {1, v(0, 1, 0), 2}};
    body.texCoords = {{0.25f, 0.5f}, {1, 0}};
    body.triangles = {triangle(3, 0), triangle(4, 100)};
    tk::BmdSpecMesh empty;
    empty.textureNumber = -1;
    empty.textureName = "hidden.tga";
    spec.meshes = {body, empty};
    spec.actions = {{2, false, {}}, {5, true, {v(1, 1, 1), v(2, 2, 2), v(3, 3, 3), v(4, 4, 4), v(5, 5, 5)}}};
    tk::BmdSpecBone root;
    root.name = "Root";
    root.parent = -1;
    root.actions = {{{v(0, 0, 1), v(0, 0, 2)}, {v(0.1f, 0, 0), v(0.2f, 0, 0)}},
                    {{v(1, 0, 0), v(2, 0, 0), v(3, 0, 0), v(4, 0, 0), v(5, 0, 0)},
                     {v(0, 0.1f, 0), v(0, 0.2f, 0), v(0, 0.3f, 0), v(0, 0.4f, 0), v(0, 0.5f, 0)}}};
    tk::BmdSpecBone dummy;
    dummy.dummy = true;
    tk::BmdSpecBone arm = root;
    arm.name = "Arm";
    arm.parent = 0;
    // Arm starts as a copy of Root, so this one changed key is what tells the two apart if the
    // reader mixes up their keys.
    arm.actions[0].positions[1] = v(9, 9, 9);
    spec.bones = {root, dummy, arm};
    return spec;
}

// An ASSERT in here leaves only this function, not the test that called it. The size checks still
// have to be fatal, because the lines after them index into the arrays.
void expectSample(const zq::BmdModel& model, const tk::BmdSpec& spec)
{
    EXPECT_EQ(model.name, "Sample");
    ASSERT_EQ(model.meshes.size(), 2u);
    const zq::BmdMesh& body = model.meshes[0];
    EXPECT_EQ(body.textureNumber, 3);
    EXPECT_EQ(body.textureName, "body_R.jpg");
    ASSERT_EQ(body.vertices.size(), 3u);
    EXPECT_EQ(body.vertices[1].bone, 1);
    EXPECT_EQ(body.vertices[1].position, v(-4, 5.5f, 6));
    EXPECT_EQ(body.vertices[2].position, v(7, 8, -9));
    ASSERT_EQ(body.normals.size(), 2u);
    EXPECT_EQ(body.normals[1].bone, 1);
    EXPECT_EQ(body.normals[1].normal, v(0, 1, 0));
    EXPECT_EQ(body.normals[1].bindVertex, 2);
    ASSERT_EQ(body.texCoords.size(), 2u);
    EXPECT_EQ(body.texCoords[0].u, 0.25f);
    EXPECT_EQ(body.texCoords[0].v, 0.5f);
    // One stored triangle and one quad: three triangles, the second record read 64 bytes after the first.
    ASSERT_EQ(body.triangles.size(), 3u);
    // The quad 100, 101, 102, 103 becomes two triangles that share corner 100 and the diagonal to
    // 102, placed after the plain triangle.
    const int expectedCorners[3][3] = {{0, 1, 2}, {100, 101, 102}, {100, 102, 103}};
    for (int t = 0; t < 3; ++t)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(body.triangles[t].vertex[c], expectedCorners[t][c]);
            EXPECT_EQ(body.triangles[t].normal[c], expectedCorners[t][c] + 10);
            EXPECT_EQ(body.triangles[t].texCoord[c], expectedCorners[t][c] + 20);
        }
    }
    EXPECT_EQ(model.meshes[1].textureNumber, -1);
    EXPECT_EQ(model.meshes[1].textureName, "hidden.tga");
    EXPECT_TRUE(model.meshes[1].vertices.empty());

    ASSERT_EQ(model.actions.size(), 2u);
    EXPECT_EQ(model.actions[0].keyCount, 2);
    EXPECT_FALSE(model.actions[0].lockPositions);
    EXPECT_TRUE(model.actions[0].lockedPositions.empty());
    EXPECT_EQ(model.actions[1].keyCount, 5);
    EXPECT_TRUE(model.actions[1].lockPositions);
    EXPECT_EQ(model.actions[1].lockedPositions, spec.actions[1].lockedPositions);

    ASSERT_EQ(model.bones.size(), 3u);
    EXPECT_TRUE(model.bones[1].dummy);
    EXPECT_TRUE(model.bones[1].name.empty());
    EXPECT_EQ(model.bones[1].parent, 0);
    EXPECT_TRUE(model.bones[1].actions.empty());
    for (const std::size_t b : {std::size_t{0}, std::size_t{2}})
    {
        const zq::BmdBone& bone = model.bones[b];
        EXPECT_FALSE(bone.dummy);
        EXPECT_EQ(bone.name, spec.bones[b].name);
        EXPECT_EQ(bone.parent, spec.bones[b].parent);
        ASSERT_EQ(bone.actions.size(), 2u);
        for (std::size_t a = 0; a < 2; ++a)
        {
            EXPECT_EQ(bone.actions[a].positions, spec.bones[b].actions[a].positions) << b << " " << a;
            EXPECT_EQ(bone.actions[a].rotations, spec.bones[b].actions[a].rotations) << b << " " << a;
        }
    }
}

TEST(ReadBmd, PlainAndScrambledBodiesGiveTheModelWritten)
{
    const tk::BmdSpec spec = sampleSpec();
    const Bytes body = tk::bmdBody(spec);
    for (const std::uint8_t version : {std::uint8_t{10}, std::uint8_t{12}})
    {
        SCOPED_TRACE(static_cast<int>(version));
        const auto model = zq::readBmd(tk::bmdFile(body, version));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->version, version);
        expectSample(*model, spec);
    }
}

TEST(ReadBmd, ScrambledBodyLengthField)
{
    const Bytes body = tk::bmdBody(sampleSpec());
    // A length beyond the file uses the rest of the file.
    Bytes longer = tk::bmdFile(body, 12);
    // The length field starts at byte 4, behind the three magic bytes and the version. The sum is
    // cut to one byte, so the length grows only while that byte is below 156, which depends on the
    // size of sampleSpec.
    longer[4] = static_cast<std::uint8_t>(longer[4] + 100);
    EXPECT_TRUE(zq::readBmd(longer));
    // Bytes after the declared body are not part of it.
    Bytes trailing = tk::bmdFile(body, 12);
    trailing.insert(trailing.end(), 40, 0x99);
    const auto model = zq::readBmd(trailing);
    ASSERT_TRUE(model);
    expectSample(*model, sampleSpec());
    // A length that cuts the body short leaves a truncated model.
    Bytes shorter = tk::bmdFile(body, 12);
    // One less in the length hides the body's last byte although the file still holds it. The byte
    // must not be 0, or it would wrap to 255.
    shorter[4] = static_cast<std::uint8_t>(shorter[4] - 1);
    EXPECT_FALSE(zq::readBmd(shorter));
}

TEST(ReadBmd, TriangleCornerCounts)
{
    // A count of 5 keeps the first three corners, while counts below 3 give nothing. 0xFF and 0x84
    // give nothing either, which fits signed bytes, -1 and -124; with its top bit masked off, 0x84
    // would be a quad and give two triangles.
    const struct
    {
        std::uint8_t corners;
        std::vector<std::array<int, 3>> triangles;
    } cases[] = {
        {3, {{0, 1, 2}}}, {4, {{0, 1, 2}, {0, 2, 3}}}, {5, {{0, 1, 2}}}, {2, {}}, {0, {}}, {0xFF, {}}, {0x84, {}},
    };
    for (const auto& c : cases)
    {
        tk::BmdSpec spec;
        tk::BmdSpecMesh mesh;
        // The second triangle is a marker with vertices from 40. It has to be found intact behind
        // each odd record, so a record's size must not depend on its corner count.
        mesh.triangles = {triangle(c.corners, 0), triangle(3, 40)};
        mesh.textureName = "t.jpg";
        spec.meshes = {mesh};
        const auto model = zq::readBmd(tk::bmdFile(tk::bmdBody(spec), 10));
        ASSERT_TRUE(model) << int{c.corners};
        const auto& triangles = model->meshes[0].triangles;
        ASSERT_EQ(triangles.size(), c.triangles.size() + 1) << int{c.corners};
        for (std::size_t t = 0; t < c.triangles.size(); ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(triangles[t].vertex[k], c.triangles[t][k]);
                EXPECT_EQ(triangles[t].texCoord[k], c.triangles[t][k] + 20);
            }
        }
        EXPECT_EQ(triangles.back().vertex[2], 42) << int{c.corners};
        EXPECT_EQ(model->meshes[0].textureName, "t.jpg");
    }
}

TEST(ReadBmd, NegativeCounts)
{
    // A negative key count is no keys; the bones carry empty arrays for that action.
    tk::BmdSpec spec;
    spec.actions = {{-3, false, {}}, {1, false, {}}};
    tk::BmdSpecBone bone;
    bone.name = "B";
    bone.actions = {{}, {{v(1, 2, 3)}, {v(0, 0, 1)}}};
    spec.bones = {bone};
    auto model = zq::readBmd(tk::bmdFile(tk::bmdBody(spec), 10));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->actions[0].keyCount, 0);
    EXPECT_TRUE(model->bones[0].actions[0].positions.empty());
    EXPECT_TRUE(model->bones[0].actions[0].rotations.empty());
    EXPECT_EQ(model->bones[0].actions[1].positions, std::vector<Vec3>{v(1, 2, 3)});

    // A mesh with a negative count keeps its texture number and nothing else; the next mesh follows its
    // 10 bytes directly.
    tk::BmdSpec meshes;
    tk::BmdSpecMesh good;
    good.textureName = "good.jpg";
    good.vertices = {{2, v(1, 1, 1)}};
    meshes.meshes = {good};
    Bytes body = tk::bmdBody(meshes);
    // The 32-byte name comes first, so byte 32 is the low byte of the mesh count. It goes from 1
    // to 2 to cover the mesh inserted below.
    body[32] = 2; // two meshes
    tk::ByteWriter broken;
    // Four counts, then texture number 7. One vertex is claimed but no vertex bytes follow, and
    // 0xFFFF is -1 in the second count: the reader has to look at the counts before it reads
    // vertices, or it would eat into the good mesh.
    broken.u16(1).u16(0xFFFF).u16(0).u16(0).u16(7);
    body.insert(body.begin() + 38, broken.data().begin(), broken.data().end());
    model = zq::readBmd(tk::bmdFile(body, 10));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 2u);
    EXPECT_EQ(model->meshes[0].textureNumber, 7);
    EXPECT_TRUE(model->meshes[0].vertices.empty());
    EXPECT_TRUE(model->meshes[0].textureName.empty());
    EXPECT_EQ(model->meshes[1].textureName, "good.jpg");
    EXPECT_EQ(model->meshes[1].vertices.size(), 1u);
}

TEST(ReadBmd, EmptyModelIsValid)
{
    tk::BmdSpec spec;
    spec.name = "Nothing";
    const auto model = zq::readBmd(tk::bmdFile(tk::bmdBody(spec), 10));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name, "Nothing");
    EXPECT_TRUE(model->meshes.empty() && model->bones.empty() && model->actions.empty());
}

// Writes the 38 bytes that open a body: a name field of 32 and three 2-byte counts. The casts keep
// the bit pattern, so -1 is written as 0xFFFF. Callers append whatever should follow.
Bytes headerOnly(std::int16_t meshes, std::int16_t bones, std::int16_t actions)
{
    tk::ByteWriter w;
    w.text("Header", 32)
        .u16(static_cast<std::uint16_t>(meshes))
        .u16(static_cast<std::uint16_t>(bones))
        .u16(static_cast<std::uint16_t>(actions));
    return w.take();
}

TEST(ReadBmd, Refusals)
{
    const Bytes good = tk::bmdFile(tk::bmdBody(sampleSpec()), 10);
    Bytes truncated = good;
    truncated.pop_back();
    Bytes scrambledTruncated = tk::bmdFile(tk::bmdBody(sampleSpec()), 12);
    // The length field now claims one byte more than is left. As the reader then uses the rest of
    // the file, the body itself ends a byte early.
    scrambledTruncated.pop_back();
    Bytes wrongMagic = good;
    wrongMagic[2] = 'X';

    // 1000 bones of 200 actions would need 200,000 key records; the body holds 20,000 bytes.
    Bytes manyBones = headerOnly(0, 1000, 200);
    // Three zero bytes make one action: a 2-byte key count of 0 and a lock flag that is off.
    manyBones.resize(manyBones.size() + 200 * 3, 0); // 200 actions of no keys, unlocked
    manyBones.resize(20000, 0);                      // non-dummy bones with empty names from here on

    // 100 bones of 100 actions, each of no keys, fit in fewer bytes than their 10,000 key records: a body of
    // 9,999 bytes that holds them all is refused by its size alone, one of 10,000 bytes is read.
    const auto bonesOverActions = [](std::size_t bodySize)
    {
        Bytes body = headerOnly(0, 100, 100);
        body.resize(body.size() + 100 * 3, 0); // 100 actions of no keys, unlocked
        body.resize(bodySize, 0);              // non-dummy bones with empty names, then bytes the reader leaves
        return tk::bmdFile(body, 10);
    };
    // The limit itself is accepted: 100 x 100 = 10,000 records against 10,000 bytes. Without this
    // check, the refusal of 9,999 bytes below could have some other cause in the same body.
    EXPECT_TRUE(zq::readBmd(bonesOverActions(10000)));

    // One mesh claiming 32767 vertices over 48 bytes.
    Bytes manyVertices = headerOnly(1, 0, 0);
    tk::ByteWriter mesh;
    // 0x7FFF is the largest positive 16-bit count, so it cannot be refused as negative; what rules
    // it out is that 48 bytes cannot hold that many vertices.
    mesh.u16(0x7FFF).u16(0).u16(0).u16(0).u16(0).zeros(48);
    manyVertices.insert(manyVertices.end(), mesh.data().begin(), mesh.data().end());

    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"3 bytes", {'B', 'M', 'D'}},
        {"wrong magic", wrongMagic},
        {"version 12 of 7 bytes", {'B', 'M', 'D', 12, 0, 0, 0}},
        {"bone count 0x8000", tk::bmdFile(headerOnly(0, static_cast<std::int16_t>(0x8000), 0), 10)},
        {"mesh count negative", tk::bmdFile(headerOnly(-1, 0, 0), 10)},
        {"action count negative", tk::bmdFile(headerOnly(0, 0, -2), 10)},
        {"header cut short", tk::bmdFile(Bytes(37, 0), 10)},
        {"last byte missing", truncated},
        {"last scrambled byte missing", scrambledTruncated},
        {"bones x actions beyond the body", tk::bmdFile(manyBones, 10)},
        {"bones x actions one past a body that holds them", bonesOverActions(9999)},
        {"more vertices than bytes", tk::bmdFile(manyVertices, 10)},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(zq::readBmd(c.file)) << c.what;
    }
}

TEST(ReadBmd, TextureSuffixFlags)
{
    // The rows fix the suffix rules by example. Text from the first dot on does not count
    // (x_N.y_R.jpg gives only N), and a fifth letter is ignored (a_SSSSH.jpg has no H). Lower
    // case, an unknown letter, nothing after the underscore or a doubled underscore make the
    // suffix invalid; a missing extension does not.
    const struct
    {
        const char* name;
        bool valid;
        const char* letters; // of R, H, S, N that are set
    } cases[] = {
        {"body_R.jpg", true, "R"},  {"hair_HS", true, "HS"},    {"a_NRSH.tga", true, "RHSN"},
        {"a_SSSSH.jpg", true, "S"}, {"x_N.y_R.jpg", true, "N"}, {"skin_rs.jpg", false, ""},
        {"skin_.jpg", false, ""},   {"plain.jpg", false, ""},   {"a_RX.jpg", false, ""},
        {"a__R.jpg", false, ""},
    };
    for (const auto& c : cases)
    {
        tk::BmdSpec spec;
        tk::BmdSpecMesh mesh;
        mesh.textureName = c.name;
        spec.meshes = {mesh};
        const auto model = zq::readBmd(tk::bmdFile(tk::bmdBody(spec), 10));
        ASSERT_TRUE(model);
        const zq::BmdMesh& m = model->meshes[0];
        EXPECT_EQ(m.flagsValid, c.valid) << c.name;
        // For an invalid suffix the four letters are left unchecked, so this test promises nothing
        // about their values then.
        if (c.valid)
        {
            const std::string_view letters = c.letters;
            EXPECT_EQ(m.flagR, letters.find('R') != std::string_view::npos) << c.name;
            EXPECT_EQ(m.flagH, letters.find('H') != std::string_view::npos) << c.name;
            EXPECT_EQ(m.flagS, letters.find('S') != std::string_view::npos) << c.name;
            EXPECT_EQ(m.flagN, letters.find('N') != std::string_view::npos) << c.name;
        }
    }
}

TEST(EulerToQuaternion, RotatesAboutXThenYThenZ)
{
    // A quaternion holds half the angle: for 90 degrees about Z, the sine and cosine of 45
    // degrees, both 0.7071, land in z and w.
    const zq::Quaternion q = zq::eulerToQuaternion(v(0, 0, std::numbers::pi_v<float> / 2));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6f);

    // The same order as the matrix rotation built from angles in degrees, for angles on all three axes.
    const Vec3 radians = v(0.3f, -1.1f, 2.0f);
    // Matrices are compared because q and -q are the same rotation but differ in each nonzero
    // component.
    const zq::Matrix3x4 fromQuaternion = zq::toMatrix3x4(zq::eulerToQuaternion(radians));
    const float toDegrees = 180.0f / std::numbers::pi_v<float>;
    // The angles become about 17.2, -63.0 and 114.6 degrees. They are nonzero on all three axes
    // because a turn about a single axis cannot show the order of rotation.
    const zq::Matrix3x4 fromAngles = zq::rotationFromAngles(radians * toDegrees);
    for (std::size_t i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(fromQuaternion.m[i], fromAngles.m[i], 1e-5f) << i;
    }
}

} // namespace
