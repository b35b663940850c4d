// Mip levels made on the CPU: chain lengths, sizes and the box filter's rounding and edge rule.
#include "graphics/MipChain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using zq::Image;

Image filled(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
    {
        image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    return image;
}

std::vector<std::pair<int, int>> sizes(const std::vector<Image>& levels)
{
    std::vector<std::pair<int, int>> out;
    for (const Image& level : levels)
    {
        out.emplace_back(level.width, level.height);
    }
    return out;
}

TEST(MipChainTest, chainHalvesDownToOneByOne)
{
    using ::testing::ElementsAre;
    using ::testing::Pair;
    EXPECT_THAT(sizes(zq::makeMipLevels(filled(256, 128))),
                ElementsAre(Pair(128, 64), Pair(64, 32), Pair(32, 16), Pair(16, 8), Pair(8, 4), Pair(4, 2), Pair(2, 1),
                            Pair(1, 1)));
    EXPECT_TRUE(zq::makeMipLevels(filled(1, 1)).empty());
    EXPECT_THAT(sizes(zq::makeMipLevels(filled(5, 3))), ElementsAre(Pair(2, 1), Pair(1, 1)));
}

TEST(MipChainTest, chainStopsAfterFifteenMadeLevels)
{
    const std::vector<Image> levels = zq::makeMipLevels(filled(65536, 1));
    ASSERT_EQ(levels.size(), 15u); // sixteen with the base
    EXPECT_EQ(levels.back().width, 2);
    EXPECT_EQ(levels.back().height, 1);
}

TEST(MipChainTest, baseWithTooFewBytesMakesNoLevels)
{
    Image broken = filled(4, 4);
    broken.pixels.resize(broken.pixels.size() - 1);
    EXPECT_TRUE(zq::makeMipLevels(broken).empty());
}

struct HalvingCase
{
    const char* name;
    Image source;
    std::vector<std::uint8_t> expected;
};

Image image(int width, int height, std::vector<std::uint8_t> pixels)
{
    return Image{width, height, std::move(pixels)};
}

TEST(MipChainTest, halvingAveragesTwoByTwoBlocksWithRounding)
{
    const std::vector<HalvingCase> cases{
        // Each channel: twice the sum of both texels plus 2, shifted right by 2.
        {"2x1", image(2, 1, {1, 2, 3, 4, 2, 3, 4, 5}), {2, 3, 4, 5}},
        // An odd last column and row are dropped: only the top-left 2x2 block counts; 25.5 rounds up.
        {"3x3",
         image(3, 3, {10,  0,   0,   0,   20,  0,   0,   0,   200, 200, 200, 200, //
                      30,  0,   0,   0,   42,  0,   0,   0,   200, 200, 200, 200, //
                      200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}),
         {26, 0, 0, 0}},
        // Per channel (sum + 2) >> 2: 0.25 rounds down to 0, 0.5 up to 1, 0.75 up to 1.
        {"2x2 rounding", image(2, 2, {0, 1, 1, 255, 0, 1, 1, 255, 0, 0, 1, 255, 1, 0, 0, 255}), {0, 1, 1, 255}},
        {"1x2 column", image(1, 2, {100, 0, 0, 0, 201, 0, 0, 0}), {151, 0, 0, 0}},
    };
    for (const HalvingCase& c : cases)
    {
        EXPECT_EQ(zq::halveImage(c.source).pixels, c.expected) << c.name;
    }
}

} // namespace
