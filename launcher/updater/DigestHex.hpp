// Lower-case hexadecimal text of digests and the tolerant decoder for key and signature texts.
#pragma once

#include "launcher/updater/Sha256.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// The digest as 64 lower-case hexadecimal digits, high digit of each byte first.
std::string digestHex(const Sha256Digest& digest);

/// Decodes exactly out.size() bytes from `text`. Leading and trailing spaces, tabs, line feeds and carriage
/// returns are ignored; what remains must be exactly 2 x out.size() digits, upper or lower case. On false
/// `out` may hold part of the bytes and must not be used.
bool decodeHex(std::string_view text, std::span<std::uint8_t> out);

/// True for exactly 64 characters, each 0-9 or a-f (lower case only): the form manifests write hashes in.
bool isSha256Hex(std::string_view text);

} // namespace zq
