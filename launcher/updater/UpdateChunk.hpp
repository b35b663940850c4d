// Update chunks: one zstd frame per piece of a file, named by the SHA-256 of its unpacked bytes.
#pragma once

#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/UpdateSource.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

/// The server path of a chunk: "chunks/" followed by its digest.
std::string chunkPath(const ManifestChunk& chunk);

/// Unpacks one stored chunk. Gives the bytes only when `packed` is exactly chunk.packed long, the chunk's
/// size is 1..8 MiB, the frame header records exactly that size, the frame unpacks to exactly that many
/// bytes in one call, and their SHA-256 is the chunk's digest. Nothing otherwise.
std::optional<std::vector<std::uint8_t>> unpackChunk(const ManifestChunk& chunk, std::span<const std::uint8_t> packed);

/// Packs bytes into one zstd frame that records its content size, as the release tool stores chunks.
std::vector<std::uint8_t> packChunk(std::span<const std::uint8_t> bytes, int level);

/// Sleeps for `seconds` on a steady clock in steps of 50 ms, returning early once `cancel` is set.
void waitFor(double seconds, const std::atomic<bool>& cancel);

/// How chunk downloads retry.
struct ChunkRetry
{
    int attempts = 4;               ///< requests per chunk at most; 0 or less makes none
    double retryDelaySeconds = 1.0; ///< wait before the second attempt; it doubles for each further one
};

/// Downloads and unpacks one chunk: up to `retry.attempts` requests, with waits of 1, 2, 4 ... times the
/// delay between them through `wait` (seconds), and a check of `cancel` before each attempt. Each request
/// asks for at most chunk.packed bytes. Gives the verified bytes, or nothing after the last failed attempt
/// or on cancellation.
std::optional<std::vector<std::uint8_t>> fetchChunk(const UpdateSource& source, const ManifestChunk& chunk,
                                                    const ChunkRetry& retry, const std::atomic<bool>& cancel,
                                                    const std::function<void(double)>& wait);

} // namespace zq
