// Key sets for the net tests: the test kit's seeded generator in both the client's and the server's form.
#pragma once

#include "net/SimpleModulus.hpp"
#include "tools/testserver/CipherKeys.hpp"

namespace zq::nettest
{

inline SimpleModulus toCipher(const testserver::CipherKeySet& keys)
{
    return {keys.modulus, keys.encryptionKey, keys.decryptionKey, keys.xorKey};
}

inline SimpleModulus cipherFromSeed(std::uint64_t seed)
{
    return toCipher(testserver::generateCipherKeySet(seed));
}

} // namespace zq::nettest
