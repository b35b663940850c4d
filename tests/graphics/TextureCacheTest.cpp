// The texture cache on the recording graphics backend: one texture per stored file whatever the request's
// spelling, the white stand-in remembered until a purge, generation tags and purging, and the texture scale
// lists with their grammar.
#include "graphics/TextureCache.hpp"

#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes picture(int width, int height)
{
    return zq::testkit::oztFromRgba(width, height, 32,
                                    Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 128));
}

Bytes jpegPicture(int width, int height)
{
    return zq::testkit::ozjFromRgb(width, height,
                                   Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 90));
}

Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::size_t countCalls(std::string_view prefix)
{
    const auto& calls = zq::gpu::dummyCalls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { mRoot = zq::test::scratchFolder(); }

    void put(const std::string& relative, const Bytes& bytes)
    {
        zq::testkit::writeFile((mRoot / relative).string(), bytes);
    }

    // The data folder is listed once, so it is opened after the files are written.
    zq::TextureCache& open()
    {
        mData.emplace(mRoot);
        mCache.emplace(*mData);
        zq::gpu::clearDummyCalls();
        return *mCache;
    }

    zq::GraphicsContext mContext{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    fs::path mRoot;
    std::optional<zq::DataFolder> mData;
    std::optional<zq::TextureCache> mCache;
};

TEST_F(TextureCacheTest, SpellingsOfOneStoredFileShareOneTexture)
{
    put("Object1/Tree.OZJ", jpegPicture(16, 8));
    put("Object1/Leaf.OZT", picture(4, 4));
    zq::TextureCache& cache = open();

    zq::Texture* tree = cache.get("Object1/Tree.jpg", false);
    EXPECT_NE(tree, &cache.white());
    EXPECT_EQ(tree->width, 16);
    EXPECT_EQ(tree->height, 8);
    EXPECT_FALSE(tree->hasAlpha);
    EXPECT_EQ(cache.get("object1\\tree.JPG", true), tree);
    EXPECT_EQ(cache.get("Object1/Tree.jpg", true), tree);
    EXPECT_EQ(countCalls("makeImage game image 16x8 mips 1 "), 1u); // the first request's mip choice holds

    zq::Texture* leaf = cache.get("object1/LEAF.tga", true);
    EXPECT_TRUE(leaf->hasAlpha); // any OZT counts as having alpha
    EXPECT_EQ(countCalls("makeImage game image 4x4 mips 3 "), 1u);
    EXPECT_EQ(cache.entryCount(), 2u);
}

TEST_F(TextureCacheTest, UnloadablePicturesGiveWhiteUntilAPurge)
{
    put("Interface/Broken.OZJ", textBytes("not a picture at all"));
    zq::TextureCache& cache = open();

    EXPECT_EQ(cache.get("Interface/Missing.jpg", false), &cache.white());
    EXPECT_EQ(cache.get("Interface/Missing.jpg", false), &cache.white());

    cache.generation = 5;
    cache.tracking = true;
    EXPECT_EQ(cache.get("Interface/Broken.jpg", false), &cache.white());
    // The file becomes a picture, but the failure is remembered: it is not read again, whatever the spelling.
    put("Interface/Broken.OZJ", jpegPicture(8, 8));
    EXPECT_EQ(cache.get("Interface/Broken.jpg", false), &cache.white());
    EXPECT_EQ(cache.get("interface\\BROKEN.jpg", false), &cache.white());
    cache.tracking = false;
    EXPECT_EQ(countCalls("makeImage game image"), 0u);

    // The next map load does not use it, so the purge after that load drops it and it is tried again.
    cache.generation = 6;
    cache.tracking = true;
    cache.tracking = false;
    cache.purge();
    EXPECT_EQ(cache.entryCount(), 1u); // the permanent failure of Missing stays
    zq::Texture* broken = cache.get("Interface/Broken.jpg", false);
    EXPECT_NE(broken, &cache.white());
    EXPECT_EQ(broken->width, 8);
    EXPECT_EQ(cache.get("Interface/Missing.jpg", false), &cache.white());
}

TEST_F(TextureCacheTest, GenerationPurgeFreesOnlyWhatOlderMapLoadsUsed)
{
    for (const char* name : {"Interface/Button", "World1/Grass", "World1/Rock", "World2/Sand", "World1/Bush"})
    {
        put(std::string(name) + ".OZT", picture(2, 2));
    }
    zq::TextureCache& cache = open();

    zq::Texture* button = cache.get("Interface/Button.tga", false); // before any map: permanent

    cache.generation = 5; // the load of map 1
    cache.tracking = true;
    zq::Texture* grass = cache.get("World1/Grass.tga", false);
    zq::Texture* rock = cache.get("World1/Rock.tga", false);
    zq::Texture* bush = cache.get("World1/Bush.tga", false);
    cache.get("Interface/Button.tga", false); // a permanent entry stays permanent
    cache.tracking = false;
    cache.get("World1/Rock.tga", false); // used after the load: permanent from now on

    cache.generation = 6; // the load of map 2
    cache.tracking = true;
    zq::Texture* sand = cache.get("World2/Sand.tga", false);
    cache.touch(bush); // a model handed out again re-tags its textures
    cache.touch(&cache.white());
    cache.tracking = false;

    zq::gpu::clearDummyCalls();
    cache.purge();
    EXPECT_EQ(countCalls("destroyImage"), 1u); // only the grass
    EXPECT_EQ(cache.entryCount(), 4u);
    EXPECT_EQ(cache.get("Interface/Button.tga", false), button);
    EXPECT_EQ(cache.get("World1/Rock.tga", false), rock);
    EXPECT_EQ(cache.get("World1/Bush.tga", false), bush);
    EXPECT_EQ(cache.get("World2/Sand.tga", false), sand);
    EXPECT_EQ(countCalls("makeImage"), 0u);
    (void)grass;
    cache.get("World1/Grass.tga", false); // freed, so it is loaded again
    EXPECT_EQ(countCalls("makeImage"), 1u);
}

TEST_F(TextureCacheTest, ScaleListsGiveMipsAndTheFactor)
{
    put("Object1/Tree.OZJ", jpegPicture(32, 32));
    put("Object1/Stone.OZT", picture(8, 8));
    put("Object1/TextureScale.txt", textBytes("TREE.ozj 4\r\n"));
    put("Top.OZT", picture(8, 8));
    put("TextureScale.txt", textBytes("2\n"));
    put("Interface/Icon.OZT", picture(8, 8));
    zq::TextureCache& cache = open();

    zq::Texture* tree = cache.get("object1\\tree.jpg", false);
    EXPECT_EQ(tree->scale, 4);
    EXPECT_EQ(countCalls("makeImage game image 32x32 mips 6 "), 1u); // mips although not asked for
    EXPECT_EQ(cache.get("Object1/Stone.tga", false)->scale, 1);
    EXPECT_EQ(countCalls("makeImage game image 8x8 mips 1 "), 1u);
    EXPECT_EQ(cache.get("Top.tga", false)->scale, 2);            // the top-level list
    EXPECT_EQ(cache.get("Interface/Icon.tga", false)->scale, 1); // no list in that folder

    // Each folder's list is read once, also when it is missing.
    put("Interface/TextureScale.txt", textBytes("3\n"));
    EXPECT_EQ(cache.textureScale("Interface/Icon.OZT"), 1);
    EXPECT_EQ(cache.textureScale("interface\\Other.OZT"), 1);
    EXPECT_EQ(cache.textureScale("OBJECT1/tree.OZJ"), 4);
}

TEST_F(TextureCacheTest, DemoPicturesLoadWithTheirScales)
{
    zq::demodata::writeDemoAssets(mRoot);
    zq::TextureCache& cache = open();
    const zq::Texture* logo = cache.get("Interface/Logo.tga", false);
    EXPECT_NE(logo, &cache.white());
    EXPECT_EQ(logo->scale, 2);
    EXPECT_TRUE(logo->hasAlpha);
    const zq::Texture* box = cache.get("Object1/Box.jpg", true);
    EXPECT_NE(box, &cache.white());
    EXPECT_EQ(box->scale, 1);
}

TEST(TextureScaleGrammar, Lines)
{
    const struct
    {
        const char* text;
        std::int32_t defaultScale;
        std::int32_t tree; // scale of tree.ozj
    } cases[] = {
        {"2", 2, 2},
        {"tree.ozj 4", 1, 4},
        {"Tree.OZJ\t4\r", 1, 4},
        {"tree.ozj 3 extra words", 1, 3},
        {"tree.ozj 16", 1, 16},
        {"tree.ozj 17", 1, 1},
        {"tree.ozj 004", 1, 1},
        {"tree.ozj 04", 1, 4},
        {"tree.ozj x", 1, 1},
        {"tree.ozj 0", 1, 1},
        {"tree.ozj -2", 1, 1},
        {"tree.ozj 2a", 1, 1},
        {"0", 1, 1},
        {"\n\n   \r\n3\n", 3, 3},
        {"tree.ozj 5\ntree.ozj 6\n7\n8", 8, 6},
        {"tree.ozj 5 \n tree.ozj 99\n", 1, 5},
    };
    for (const auto& c : cases)
    {
        const zq::TextureScaleTable table = zq::parseTextureScale(c.text);
        EXPECT_EQ(table.defaultScale, c.defaultScale) << c.text;
        EXPECT_EQ(table.lookup("tree.ozj"), c.tree) << c.text;
        EXPECT_EQ(table.lookup("TREE.OZJ"), c.tree) << c.text;
    }
}

} // namespace
