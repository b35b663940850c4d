// Ed25519 signatures over release manifests: the launcher's check, and key making and signing for the
// release tool, all in the one module that talks to the crypto library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// An Ed25519 public key (32 bytes, as RFC 8032 encodes it).
using PublisherKey = std::array<std::uint8_t, 32>;

/// An Ed25519 private key in its RFC 8032 form: the 32-byte seed.
using SigningSeed = std::array<std::uint8_t, 32>;

/// True only when `signatureText` holds 128 hexadecimal digits (upper or lower case, optionally surrounded
/// by spaces, tabs, carriage returns and line feeds) of a valid Ed25519 signature by `key` over exactly
/// `message`. Line ends and white space inside the message are signed as they stand.
bool verifyManifestSignature(const PublisherKey& key, std::span<const std::uint8_t> message,
                             std::string_view signatureText);

/// A fresh signing seed from the system's random source; empty when the crypto library cannot start.
std::optional<SigningSeed> generateSigningSeed();

/// The public key that belongs to `seed`.
PublisherKey publicKeyOf(const SigningSeed& seed);

/// The detached signature of `message`, as the signature file holds it: 128 lower-case hexadecimal digits
/// and a line feed.
std::string signManifest(const SigningSeed& seed, std::span<const std::uint8_t> message);

} // namespace zq
