// Pure transforms between built frames and the wire: the XOR step, C3/C4 framing and the stream transform.
#pragma once

#include "net/SimpleModulus.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

/// On the way out to a game server: frame -> xorFrame -> (when asked) encodeFrame -> queue -> streamEncode.
/// On the way in: streamDecode -> frame scanning -> decodeFrame -> dispatch. Frames to and from the connect
/// server take none of these.

/// XORs every byte after the opcode (from index 3 of C1/C3, 4 of C2/C4) with the protocol table and the
/// previous byte's new value. Head, length and opcode stay in clear; frames too short for that are unchanged.
void xorFrame(std::span<std::uint8_t> frame);

/// Enciphers [serial][opcode][payload] of a C1 or C2 frame into C3 (when the source is not C2 and the result
/// fits a 1-byte length) or C4. Empty only when the enciphered body would not fit a 16-bit length, which no
/// frame of at most 46,000 bytes reaches.
std::vector<std::uint8_t> encodeFrame(std::span<const std::uint8_t> frame, std::uint8_t serial,
                                      const SimpleModulus& keys);

/// Deciphers a C3/C4 frame back into C1/C2 form without its serial byte, which goes to `serial`. Other heads
/// are copied and `serial` is -1. Empty (a failure) when the body is not whole blocks, a block fails its
/// check, it deciphers to nothing, or the frame is shorter than its head; an empty frame gives an empty
/// vector as a success.
std::optional<std::vector<std::uint8_t>> decodeFrame(std::span<const std::uint8_t> frame, const SimpleModulus& keys,
                                                     int& serial);

/// The game connection's 2-byte stream key, k0 and k1.
using StreamKey = std::array<std::uint8_t, 2>;

/// b = ((b + k0*k1) mod 256) XOR k0 on every byte; the offset is accepted for the tap's shape and not used.
void streamEncode(const StreamKey& key, std::span<std::uint8_t> bytes, std::uint64_t offset);
/// The inverse of streamEncode: b = ((b XOR k0) - k0*k1) mod 256.
void streamDecode(const StreamKey& key, std::span<std::uint8_t> bytes, std::uint64_t offset);

/// Mixes the first 32 bytes of the client information's key text with its serial text, read cyclically;
/// bytes past either text's end count as zero. Both ends derive the same key from the same texts.
StreamKey deriveStreamKey(std::string_view keyText, std::string_view serial);

} // namespace zq
