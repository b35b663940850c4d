// Update chunks: one zstd frame per piece of a file, named by the SHA-256 of its unpacked bytes.
#pragma once

#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/UpdateSource.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

/// Unpacks one stored chunk from its bytes as they arrive, with the checks of `unpackChunk`: the frame
/// header is checked once its bytes are in (before the output is allocated), the frame is unpacked straight
/// into the one output buffer, and `finish` gives the bytes only when exactly chunk.packed bytes came in and
/// everything else holds too. So a chunk download needs no buffer for its stored body.
class ChunkUnpacker
{
public:
    explicit ChunkUnpacker(const ManifestChunk& chunk);
    ~ChunkUnpacker();
    ChunkUnpacker(const ChunkUnpacker&) = delete;
    ChunkUnpacker& operator=(const ChunkUnpacker&) = delete;

    /// The next piece of the stored bytes. False once they cannot be the chunk: the rest need not be read.
    bool add(std::span<const std::uint8_t> piece);
    /// The verified bytes, or nothing. The unpacker is used up either way.
    std::optional<std::vector<std::uint8_t>> finish();

private:
    struct Stream;
    bool unpack(std::span<const std::uint8_t> piece);

    const ManifestChunk& mChunk;
    std::unique_ptr<Stream> mStream;
    std::vector<std::uint8_t> mHeader; // the first bytes, until the frame header can be read
    std::vector<std::uint8_t> mBytes;  // the output, allocated once the header checks
    std::uint64_t mReceived = 0;
    bool mFailed = false;
};

/// Packs bytes into one zstd frame that records its content size, as the release tool stores chunks.
std::vector<std::uint8_t> packChunk(std::span<const std::uint8_t> bytes, int level);

/// Packs chunk after chunk as `packChunk` does, with one zstd context and one output buffer for all of them: a
/// release packs hundreds of chunks, and a fresh context and zeroed buffer for each cost an eighth of its time.
class ChunkPacker
{
public:
    ChunkPacker();
    ~ChunkPacker();
    ChunkPacker(const ChunkPacker&) = delete;
    ChunkPacker& operator=(const ChunkPacker&) = delete;

    /// The packed frame, valid until the next call; empty when zstd fails.
    std::span<const std::uint8_t> pack(std::span<const std::uint8_t> bytes, int level);

private:
    struct Context;
    std::unique_ptr<Context> mContext;
    std::vector<std::uint8_t> mOut;
};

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
/// asks for at most chunk.packed bytes; where the source's fetch is a StreamingFetch, the body is unpacked
/// as it arrives and broken off as soon as it cannot be the chunk. Gives the verified bytes, or nothing after
/// the last failed attempt or on cancellation. `arrived`, when set, is told of the stored bytes as they come
/// (a plain fetch's when its body is accepted): each byte of the chunk once, however many attempts it takes,
/// and all chunk.packed of them once the chunk is verified.
std::optional<std::vector<std::uint8_t>> fetchChunk(const UpdateSource& source, const ManifestChunk& chunk,
                                                    const ChunkRetry& retry, const std::atomic<bool>& cancel,
                                                    const std::function<void(double)>& wait,
                                                    const std::function<void(std::uint64_t)>& arrived = {});

} // namespace zq
