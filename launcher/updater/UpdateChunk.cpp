// zstd behind chunk packing and unpacking, and the retrying chunk download.
#include "launcher/updater/UpdateChunk.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256.hpp"

#include <zstd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace zq
{

std::string chunkPath(const ManifestChunk& chunk)
{
    return "chunks/" + chunk.sha256;
}

std::optional<std::vector<std::uint8_t>> unpackChunk(const ManifestChunk& chunk, std::span<const std::uint8_t> packed)
{
    if (packed.size() != chunk.packed || chunk.size < 1 || chunk.size > kMaxChunkSize)
    {
        return std::nullopt;
    }
    // Unknown and error sizes are huge sentinels, so they never equal a size of at most 8 MiB.
    if (ZSTD_getFrameContentSize(packed.data(), packed.size()) != chunk.size)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(chunk.size);
    const std::size_t unpacked = ZSTD_decompress(bytes.data(), bytes.size(), packed.data(), packed.size());
    if (ZSTD_isError(unpacked) || unpacked != chunk.size)
    {
        return std::nullopt;
    }
    if (digestHex(sha256(bytes)) != chunk.sha256)
    {
        return std::nullopt;
    }
    return bytes;
}

std::vector<std::uint8_t> packChunk(std::span<const std::uint8_t> bytes, int level)
{
    std::vector<std::uint8_t> packed(ZSTD_compressBound(bytes.size()));
    const std::size_t size = ZSTD_compress(packed.data(), packed.size(), bytes.data(), bytes.size(), level);
    if (ZSTD_isError(size))
    {
        return {};
    }
    packed.resize(size);
    return packed;
}

void waitFor(double seconds, const std::atomic<bool>& cancel)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cancel && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<std::vector<std::uint8_t>> fetchChunk(const UpdateSource& source, const ManifestChunk& chunk,
                                                    const ChunkRetry& retry, const std::atomic<bool>& cancel,
                                                    const std::function<void(double)>& wait)
{
    const std::string path = chunkPath(chunk);
    for (int attempt = 1; attempt <= retry.attempts; ++attempt)
    {
        if (cancel)
        {
            return std::nullopt;
        }
        if (attempt >= 2)
        {
            // The attempt follows even a wait cut short by cancel; the check above then ends the loop.
            wait(std::ldexp(retry.retryDelaySeconds, attempt - 2));
        }
        const auto body = source.fetch(path, chunk.packed, nullptr);
        if (body)
        {
            if (auto bytes = unpackChunk(chunk, *body))
            {
                return bytes;
            }
        }
    }
    return std::nullopt;
}

} // namespace zq
