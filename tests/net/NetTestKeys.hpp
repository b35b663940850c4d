// Key sets for the net tests, from the test kit's seeded generator.
#pragma once

#include "net/SimpleModulus.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

namespace zq::nettest
{

inline SimpleModulus cipherFromSeed(std::uint32_t seed)
{
    return SimpleModulus(testkit::generateKeySet(seed));
}

} // namespace zq::nettest
