// The server's side of the game protocol's transforms, written from the byte layouts on its own so that a
// misreading in the client cannot hide behind shared code.
#pragma once

#include "data/SimpleModulusKeys.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zq::testserver
{

/// Enciphers [serial][opcode][payload] of a C1/C2 frame with the set's encryption side: C3 for a C1 frame
/// whose body fits a 1-byte length, else C4.
std::vector<std::uint8_t> encipherFrame(std::span<const std::uint8_t> frame, std::uint8_t serial,
                                        const SimpleModulusKeys& keys);

/// A C3/C4 frame deciphered with the set's decryption side.
struct DecipheredFrame
{
    std::vector<std::uint8_t> frame; ///< the C1/C2 frame without the serial byte
    std::uint8_t serial = 0;
};
std::optional<DecipheredFrame> decipherFrame(std::span<const std::uint8_t> frame, const SimpleModulusKeys& keys);

/// Undoes the XOR step the client applies to every frame it sends to a game server.
void undoXorStep(std::span<std::uint8_t> frame);

/// The game connection's stream transform as the server applies it: `streamToClient` so that the client's receive
/// transform restores the bytes, `streamFromClient` to restore what the client's send transform produced.
void streamToClient(const std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> bytes);
void streamFromClient(const std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> bytes);

/// The stream key derived from the client information's key text and serial.
std::array<std::uint8_t, 2> streamKeyFor(std::string_view keyText, std::string_view serial);

} // namespace zq::testserver
