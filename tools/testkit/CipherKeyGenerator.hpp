// Synthetic packet-cipher key sets that work with the cipher's 18-bit packing and 32-bit products.
#pragma once

#include "data/SimpleModulusKeys.hpp"

#include <cstdint>

namespace zq::testkit
{

/// A complete key set (all four arrays) drawn from `seed`: per word, an XOR word below 0x20000, a modulus
/// between (xor | 0xFFFF) and 2^18, an encryption key e coprime to it with e x (xor | 0xFFFF) < 2^32, and the
/// decryption key d = e^-1 mod modulus with (modulus - 1) x d < 2^32. The client's "Enc1.dat" and the server's
/// decryption side share one set; "Dec2.dat" and the server's encryption side share another.
SimpleModulusKeys generateKeySet(std::uint32_t seed);

} // namespace zq::testkit
