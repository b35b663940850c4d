// Samplers and textures on the recording backend: what they ask of the graphics layer.
#include "graphics/GraphicsContext.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using zq::gpu::dummyCalls;

// Compares what samplers and textures ask of the graphics layer with the calls a recording backend
// writes down, in order. The fixture opens that backend before a test body runs. Tests that check
// calls clear the list, create objects and let them be destroyed or replaced, then compare the
// remaining lines. Others look at handles, level counts or resource states instead. The picture()
// helper supplies blank pixels of a chosen size.
class SamplersTextureTest : public ::testing::Test
{
protected:
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
};

TEST_F(SamplersTextureTest, fourSamplersWithTheirSettingsAndClampedAnisotropy)
{
    // Pairs of requested and applied anisotropy: 0 is raised to 1, 8 passes through, and 99 is cut
    // to 16. Only the two world samplers follow the request; the interface and pixel samplers stay
    // at 1.
    const std::vector<std::pair<int, std::string>> anisotropy{{0, "1"}, {8, "8"}, {99, "16"}};
    for (const auto& [given, used] : anisotropy)
    {
        zq::gpu::clearDummyCalls();
        {
            // The inner scope ends before the check, so the four destroy calls are recorded too,
            // in the same order as creation.
            const zq::Samplers samplers(given);
        }
        EXPECT_THAT(dummyCalls(),
                    ElementsAre("makeSampler world linear/linear/linear repeat/repeat aniso " + used,
                                "makeSampler world-clamp linear/linear/linear clamp/clamp aniso " + used,
                                "makeSampler interface linear/linear/linear clamp/clamp aniso 1",
                                "makeSampler pixel nearest/nearest/nearest clamp/clamp aniso 1", "destroySampler world",
                                "destroySampler world-clamp", "destroySampler interface", "destroySampler pixel"))
            << given;
    }
}

TEST_F(SamplersTextureTest, unknownKindsGiveTheWorldSampler)
{
    const zq::Samplers samplers(8);
    const std::uint32_t world = samplers.get(zq::SamplerKind::World).id;
    // Kinds 7 and -1 lie on either side of the valid range 0 to 3.
    EXPECT_EQ(samplers.get(7).id, world);
    EXPECT_EQ(samplers.get(-1).id, world);
    // Without these two checks the equalities above would also hold if one sampler served all
    // kinds.
    EXPECT_NE(samplers.get(1).id, world);
    EXPECT_NE(samplers.get(3).id, samplers.get(2).id);
}

zq::Image picture(int width, int height)
{
    // Four bytes a pixel, all zero, so 4 by 4 gives 64 bytes. The casts come before the
    // multiplication so that it is done in std::size_t, not int.
    return zq::Image{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
}

// A draw keeps the sampler it asks for, with the world kinds' anisotropy, whether its texture has mip levels or
// not; only a draw without a texture takes the Pixel sampler.
TEST_F(SamplersTextureTest, drawsKeepTheirSamplerWithOrWithoutMips)
{
    const zq::Samplers samplers(8);
    const zq::Texture mipped(picture(4, 4), true, false, "mipped");
    const zq::Texture plain(picture(4, 4), false, false, "plain");
    const zq::Texture tiny(picture(1, 1), true, false, "1x1 asked with mips");
    const zq::Texture solid = zq::solidTexture(255, 255, 255, 255);
    // 4x4 halves to 2x2 and 1x1, giving three levels. A 1x1 picture has nothing to halve, so it
    // keeps one level even when mips are asked for.
    EXPECT_EQ(mipped.mipLevels, 3);
    EXPECT_EQ(plain.mipLevels, 1);
    EXPECT_EQ(tiny.mipLevels, 1);
    // Turns a sampler handle back into a name by comparing ids, so a failure prints words. The
    // names must stand in the order of kinds 0 to 3.
    const auto name = [&samplers](zq::gpu::Sampler sampler) -> std::string
    {
        const char* names[] = {"world", "world-clamp", "interface", "pixel"};
        for (std::int32_t kind = 0; kind < 4; ++kind)
        {
            if (samplers.get(kind).id == sampler.id)
            {
                return names[kind];
            }
        }
        return "none";
    };
    struct Case
    {
        const zq::Texture* texture;
        std::int32_t kind;
        const char* wanted;
    };
    const Case cases[] = {
        {&mipped, 0, "world"}, {&mipped, 1, "world-clamp"}, {&mipped, 2, "interface"},  {&mipped, 3, "pixel"},
        {&mipped, 7, "world"}, {&plain, 0, "world"},        {&plain, 1, "world-clamp"}, {&plain, 2, "interface"},
        {&plain, 3, "pixel"},  {&plain, -1, "world"},       {&tiny, 0, "world"},        {&solid, 1, "world-clamp"},
        {nullptr, 0, "pixel"}, {nullptr, 1, "pixel"},
    };
    for (const Case& c : cases)
    {
        // The message tests for null because the last two cases pass no texture.
        EXPECT_EQ(name(samplers.forDraw(c.texture, c.kind)), c.wanted)
            << (c.texture != nullptr ? c.texture->width : 0) << " mips "
            << (c.texture != nullptr ? c.texture->mipLevels : 0) << " kind " << c.kind;
    }
    // Moving a texture keeps what it knows of its levels.
    zq::Texture moved = zq::Texture(picture(4, 4), true, false, "moved");
    EXPECT_EQ(moved.mipLevels, 3);
    // Move assignment must replace the level count along with the handles: 3 becomes 1.
    moved = zq::Texture(picture(4, 4), false, false, "moved plain");
    EXPECT_EQ(moved.mipLevels, 1);
}

TEST_F(SamplersTextureTest, textureUploadsItsMipChainAndReleasesViewThenImage)
{
    zq::gpu::clearDummyCalls();
    {
        // The longer side sets the chain: 256, 128, down to 1 is nine levels.
        const zq::Texture texture(picture(256, 128), true, false, "game image");
        EXPECT_EQ(texture.width, 256);
        EXPECT_EQ(texture.height, 128);
        EXPECT_EQ(texture.scale, 1);
        EXPECT_EQ(zq::gpu::queryViewState(texture.view), zq::gpu::ResourceState::Valid);
        // Declared last, so destroyed first: the font's calls come before those of the game image,
        // and in each texture the view goes before the image it looks at.
        const zq::Texture plain(picture(3, 3), false, true, "font");
    }
    EXPECT_THAT(dummyCalls(),
                ElementsAre("makeImage game image 256x128 mips 9 rgba8 immutable", "makeView game image of game image",
                            "makeImage font 3x3 mips 1 rgba8 immutable", "makeView font of font", "destroyView font",
                            "destroyImage font", "destroyView game image", "destroyImage game image"));
}

TEST_F(SamplersTextureTest, movedTextureIsReleasedOnce)
{
    zq::Texture first(picture(2, 2), false, false, "moved");
    zq::Texture second = std::move(first);
    // Id 0 marks the moved-from texture as owning nothing, so its later assignment records no
    // destroy call.
    EXPECT_EQ(first.image.id, 0u);
    zq::gpu::clearDummyCalls();
    first = zq::solidTexture(1, 2, 3, 4);
    // The target releases its own view and image before taking over the new ones. The solid
    // texture is still alive at the check, so no destroy call for it appears.
    second = std::move(first);
    EXPECT_THAT(dummyCalls(), ElementsAre("makeImage solid 1x1 mips 1 rgba8 immutable", "makeView solid of solid",
                                          "destroyView moved", "destroyImage moved"));
}

TEST_F(SamplersTextureTest, pictureTheGpuRefusesGivesAFailedTextureNotACrash)
{
    const zq::Texture wide(picture(65536, 1), true, false, "too wide");
    EXPECT_EQ(zq::gpu::queryImageState(wide.image), zq::gpu::ResourceState::Failed);
    EXPECT_EQ(zq::gpu::queryViewState(wide.view), zq::gpu::ResourceState::Failed);
    zq::Image shortBytes = picture(4, 4);
    // Ten bytes stand where 4 x 4 x 4 = 64 are needed; the constructor still returns, with the
    // image in the Failed state.
    shortBytes.pixels.resize(10);
    const zq::Texture damaged(shortBytes, true, false, "damaged");
    EXPECT_EQ(zq::gpu::queryImageState(damaged.image), zq::gpu::ResourceState::Failed);
}

TEST_F(SamplersTextureTest, solidTextureHasAlphaUnlessOpaque)
{
    const std::vector<std::pair<std::uint8_t, bool>> cases{{255, false}, {254, true}, {0, true}};
    for (const auto& [alpha, hasAlpha] : cases)
    {
        const zq::Texture texture = zq::solidTexture(10, 20, 30, alpha);
        // The cast to int prints the alpha as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(texture.hasAlpha, hasAlpha) << int(alpha);
        EXPECT_EQ(texture.width, 1);
    }
}

} // namespace
