// The model library over a Data folder made by the test: variants, texture kinds and folders, emitters,
// remembered failures and purges by map generation.
#include "graphics/ModelLibrary.hpp"

#include "graphics/GraphicsContext.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;

// Builds a one-triangle mesh whose three corners use index 0, 1 and 2 alike for vertex, normal and
// texture coordinate, all on bone 0, the only bone modelFile() makes. The fourth slot of each
// index array stays 0, which is still a valid index.
tk::BmdSpecMesh specMesh(const std::string& textureName, std::int16_t textureNumber = 0)
{
    tk::BmdSpecMesh mesh;
    mesh.textureName = textureName;
    mesh.textureNumber = textureNumber;
    mesh.vertices = {{0, {0, 0, 0}}, {0, {1, 0, 0}}, {0, {0, 1, 0}}};
    mesh.normals = {{0, {0, 0, 1}, 0}, {0, {0, 0, 1}, 1}, {0, {0, 0, 1}, 2}};
    mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    tk::BmdSpecTriangle triangle;
    triangle.vertex = {0, 1, 2, 0};
    triangle.normal = {0, 1, 2, 0};
    triangle.texCoord = {0, 1, 2, 0};
    mesh.triangles = {triangle};
    return mesh;
}

// Makes one mesh per name, in the given order, so index i in a loaded model's textures and
// textureKinds is index i of this list. One bone and one action complete the skeleton.
std::vector<std::uint8_t> modelFile(const std::vector<std::string>& textures)
{
    tk::BmdSpec spec;
    spec.name = "Test";
    for (const std::string& texture : textures)
    {
        spec.meshes.push_back(specMesh(texture));
    }
    spec.actions = {{1, false, {}}};
    tk::BmdSpecBone bone;
    bone.name = "root";
    bone.actions = {{{zq::Vec3{}}, {zq::Vec3{}}}};
    spec.bones = {bone};
    return tk::bmdFile(tk::bmdBody(spec), 10);
}

// A 4 by 4 picture with every channel at 200, from 4 * 4 * 3 = 48 bytes. Its content does not
// matter: the tests compare texture pointers, never pixels.
std::vector<std::uint8_t> pictureFile()
{
    const std::vector<std::uint8_t> rgb(4 * 4 * 3, 200);
    return tk::ozjFromRgb(4, 4, rgb);
}

// A test writes its files, calls open(), then loads through the library; until open() runs, the
// three pointers are null.
class ModelLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { root = zq::test::scratchFolder(); }

    // Makes the parent folders first, so tests can name nested paths freely. An existing file is
    // replaced, which is how a test mends a damaged model. Binary mode keeps bytes such as 0x0a
    // unchanged on every platform.
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) const
    {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream out(root / path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void write(const std::string& path, const std::string& text) const
    {
        write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    /// Indexes the folder as it is now and starts the caches over it.
    void open()
    {
        // The library was built over the texture cache and both over the folder, so they go in
        // reverse order before the assignment below destroys the old folder.
        library.reset();
        textures.reset();
        data = std::make_unique<zq::DataFolder>(root);
        textures = std::make_unique<zq::TextureCache>(*data);
        library = std::make_unique<zq::ModelLibrary>(*data, *textures);
    }

    // Declared first, so the graphics context exists before any texture or mesh is made and is
    // destroyed after all of them. The dummy backend needs no graphics device.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::filesystem::path root;
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::TextureCache> textures;
    std::unique_ptr<zq::ModelLibrary> library;
};

TEST_F(ModelLibraryTest, variantsByFolderWithTextureKindsAndEmitters)
{
    // Mesh 0 has a plain picture, 1 to 3 have prefixes that select a special kind, and 4 differs
    // from a skin name only by its capital letter.
    write("Monster/Monster01.bmd", modelFile({"body.jpg", "skin_a.jpg", "level01.jpg", "hide.jpg", "Skin.jpg"}));
    write("Monster/body.OZJ", pictureFile());
    // The same picture name in a second folder lets the two variants be told apart by their
    // texture pointers.
    write("Monster2/body.OZJ", pictureFile());
    write("Monster/Monster01.zqeffects.json",
          R"({"version":1,"emitters":[{"texture":"spark.jpg","position":[0,0,5],"rate":3},)"
          R"({"texture":"off.jpg","position":0}]})");
    write("Monster/spark.OZJ", pictureFile());
    open();

    // Variants are keyed by model path together with texture folder: one file with two folders
    // gives two models, and repeating the first pair returns the cached pointer, leaving the count
    // at 2.
    zq::Model* first = library->load("Monster/Monster01.bmd", "Monster/");
    zq::Model* second = library->load("Monster/Monster01.bmd", "Monster2/");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(library->load("Monster/Monster01.bmd", "Monster/"), first);
    EXPECT_EQ(library->variantCount(), 2u);

    using K = zq::MeshTextureKind;
    EXPECT_EQ(first->textureKinds, (std::vector<K>{K::Normal, K::Skin, K::Skin, K::Hidden, K::Normal}));
    EXPECT_EQ(first->textures[0], textures->get("Monster/body.jpg", true));
    EXPECT_EQ(second->textures[0], textures->get("Monster2/body.jpg", true));
    EXPECT_NE(first->textures[0], second->textures[0]);
    // Skin and hidden meshes hold null instead of the white fallback, which stands for an ordinary
    // picture that was not found.
    EXPECT_EQ(first->textures[1], nullptr);
    EXPECT_EQ(first->textures[2], nullptr);
    EXPECT_EQ(first->textures[3], nullptr);
    EXPECT_EQ(first->textures[4], &textures->white()); // Skin.jpg is an ordinary, missing picture
    EXPECT_EQ(first->path, "Monster/Monster01.bmd");
    EXPECT_EQ(first->skeleton.boneCount(), 1u);
    ASSERT_NE(first->mesh, nullptr);
    EXPECT_EQ(first->mesh->ranges.size(), 5u);

    // The emitter without a rate is dropped; the other's texture comes from the model's texture folder.
    ASSERT_EQ(first->emitters.size(), 1u);
    EXPECT_EQ(first->emitters[0].definition.position, (zq::Vec3{0, 0, 5}));
    EXPECT_EQ(first->emitters[0].texture, textures->get("Monster/spark.jpg", true));
    // Monster2 has no spark picture, so its emitter is kept with the white texture.
    EXPECT_EQ(second->emitters[0].texture, &textures->white());

    // The ending is replaced from the dot on, even when the dot is in a folder name; a path
    // without a dot gives an empty result.
    EXPECT_EQ(zq::particleEffectsPath("Item/Sword.bmd"), "Item/Sword.zqeffects.json");
    EXPECT_EQ(zq::particleEffectsPath("Data.v2/Sword"), "Data.zqeffects.json");
    EXPECT_EQ(zq::particleEffectsPath("Sword"), "");
}

TEST_F(ModelLibraryTest, skillModelsFallBackToItemPictures)
{
    // One picture only in Item, one in both folders and one in neither cover each outcome of the
    // lookup.
    write("Skill/Fx.bmd", modelFile({"onlyitem.jpg", "both.tga", "neither.jpg"}));
    write("Item/onlyitem.OZJ", pictureFile());
    const std::vector<std::uint8_t> rgba(4 * 4 * 4, 100);
    write("Item/both.OZT", tk::oztFromRgba(4, 4, 32, rgba));
    write("Skill/both.OZT", tk::oztFromRgba(4, 4, 32, rgba));
    open();

    const zq::Model* model = library->load("Skill/Fx.bmd", "Skill/");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->textures[0], textures->get("Item/onlyitem.jpg", true));
    // The model's own folder wins; Item is used only when the picture is absent there.
    EXPECT_EQ(model->textures[1], textures->get("Skill/both.tga", true));
    EXPECT_NE(model->textures[1], textures->get("Item/both.tga", true));
    EXPECT_EQ(model->textures[2], &textures->white());
    // Only the folder written exactly "Skill/" falls back.
    const zq::Model* other = library->load("Skill/Fx.bmd", "skill/");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->textures[0], &textures->white());
}

// A damaged model is logged by its path once; a missing one (ordinary in a Data folder) only once among the missing
// files.
TEST_F(ModelLibraryTest, failuresAreRememberedUntilAPurgeRemovesThem)
{
    write("Object1/Broken.bmd", std::string("BMD\x0a not a model"));
    std::vector<std::uint8_t> cut = modelFile({"a.jpg"});
    cut.resize(cut.size() / 2);
    write("Player/Cut.bmd", cut);
    open();
    zq::test::LogCapture log;
    // Loads made while tracking is on belong to the current generation and can be purged later.
    // With tracking off, these failures would be kept for good.
    textures->tracking = true;
    textures->generation = 1;
    EXPECT_EQ(library->load("Object1/Broken.bmd", "Object1/"), nullptr);
    EXPECT_EQ(library->load("Object1/Missing.bmd", "Object1/"), nullptr);
    EXPECT_EQ(library->load("Player/Cut.bmd", "Player/"), nullptr);
    EXPECT_EQ(library->load("Player/Cut.bmd", "Player/"), nullptr);
    // Failures take up entries too: Broken, Missing and Cut make 3, though no model was loaded.
    EXPECT_EQ(library->variantCount(), 3u);
    EXPECT_EQ(log.linesWith({"Data/Object1/Broken.bmd is damaged"}).size(), 1u);
    EXPECT_EQ(log.linesWith({"Data/Player/Cut.bmd is damaged"}).size(), 1u);
    EXPECT_EQ(log.linesWith({"Missing"}), std::vector<std::string>{"Data file Object1/Missing.bmd is missing"});
    write("Player/Cut.bmd", modelFile({"a.jpg"}));

    // Mended on disk: still null, since the failure is remembered.
    write("Object1/Broken.bmd", modelFile({"a.jpg"}));
    EXPECT_EQ(library->load("Object1/Broken.bmd", "Object1/"), nullptr);

    // All three entries carry generation 1, and none was asked for again in generation 2, so the
    // purge removes them all and the next load reads the mended files.
    textures->generation = 2;
    textures->tracking = false;
    library->purgeUnused();
    EXPECT_EQ(library->variantCount(), 0u);
    EXPECT_NE(library->load("Object1/Broken.bmd", "Object1/"), nullptr);
    EXPECT_NE(library->load("Player/Cut.bmd", "Player/"), nullptr);
}

// Without any Data folder (a launcher before its first install) every file is absent and none is said; with one,
// a model and a picture it lacks are.
TEST_F(ModelLibraryTest, missingFilesAreSaidOnlyWhenThereIsADataFolder)
{
    open();
    zq::test::LogCapture log;
    EXPECT_EQ(library->load("Object1/Absent.bmd", "Object1/"), nullptr);
    EXPECT_EQ(textures->get("Effect/Absent.jpg", true), &textures->white());
    EXPECT_TRUE(log.linesWith({"is missing"}).empty());

    // One unrelated file is enough to count as a Data folder. Opening again also drops the
    // remembered failures; otherwise the repeated requests would be answered without a log line.
    write("Local/Other.bmd", "x");
    open();
    EXPECT_EQ(library->load("Object1/Absent.bmd", "Object1/"), nullptr);
    EXPECT_EQ(textures->get("Effect/Absent.jpg", true), &textures->white());
    // The capture spans both halves of the test, so exactly two lines also shows that the first
    // half added none. The picture is named by its stored ending, .OZJ, not by the .jpg requested.
    EXPECT_EQ(log.linesWith({"is missing"}), (std::vector<std::string>{"Data file Object1/Absent.bmd is missing",
                                                                       "Data file Effect/Absent.OZJ is missing"}));
}

TEST_F(ModelLibraryTest, purgeFreesOnlyOlderMapLoadsAndKeepsTheTexturesOfSurvivors)
{
    write("Object1/A.bmd", modelFile({"a.jpg"}));
    write("Object1/B.bmd", modelFile({"b.jpg"}));
    write("Object1/C.bmd", modelFile({"c.jpg"}));
    write("Object1/D.bmd", modelFile({"d.jpg"}));
    for (const char* picture : {"Object1/a.OZJ", "Object1/b.OZJ", "Object1/c.OZJ", "Object1/d.OZJ"})
    {
        write(picture, pictureFile());
    }
    open();

    library->load("Object1/Keep.bmd", "Object1/"); // a failure outside a map load: kept for good
    textures->tracking = true;
    textures->generation = 1;
    library->load("Object1/A.bmd", "Object1/"); // map 1 only
    library->load("Object1/B.bmd", "Object1/"); // maps 1 and 2
    textures->tracking = false;
    const zq::Model* always = library->load("Object1/D.bmd", "Object1/"); // outside any map load
    textures->tracking = true;
    textures->generation = 2;
    // Answered from the cache, but it moves B from generation 1 to 2, which is what saves it from
    // the purge.
    const zq::Model* reused = library->load("Object1/B.bmd", "Object1/");
    library->load("Object1/C.bmd", "Object1/");
    EXPECT_EQ(library->load("Object1/D.bmd", "Object1/"), always); // stays kept for good
    textures->tracking = false;
    // Counted after the last load, so the difference checked below comes from the purge alone.
    const std::size_t texturesBefore = textures->entryCount();
    library->purgeUnused();

    EXPECT_EQ(library->variantCount(), 4u);                // Keep, B, C, D
    // The picture b.jpg was first loaded in generation 1, and B came from the cache in generation
    // 2. Reusing a model must therefore keep its textures alive as well, or B would be left
    // pointing at a freed one.
    EXPECT_EQ(textures->entryCount(), texturesBefore - 1); // only a.jpg went
    EXPECT_EQ(library->load("Object1/B.bmd", "Object1/"), reused);
    EXPECT_EQ(reused->textures[0], textures->get("Object1/b.jpg", true));
    EXPECT_EQ(library->variantCount(), 4u);
}

} // namespace
