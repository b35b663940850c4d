// Secure random bytes fill the whole request.
#include "platform/SecureRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

TEST(SecureRandomTest, fillsEveryByteOfLargeAndEmptyRequests)
{
    // Above 256 bytes the kernel may answer in parts; a zeroed tail would show a missed part.
    std::vector<std::uint8_t> first(4096, 0);
    std::vector<std::uint8_t> second(4096, 0);
    ASSERT_TRUE(zq::secureRandom(first));
    ASSERT_TRUE(zq::secureRandom(second));
    EXPECT_NE(first, second);
    const auto zeros = std::count(first.end() - 64, first.end(), std::uint8_t{0});
    EXPECT_LT(zeros, 16);
    EXPECT_TRUE(zq::secureRandom({}));
}

} // namespace
