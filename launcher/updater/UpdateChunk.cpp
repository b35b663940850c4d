// zstd behind chunk packing and unpacking (in one call, or as the stored bytes arrive), and the retrying chunk
// download.
#include "launcher/updater/UpdateChunk.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256.hpp"

#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace zq
{

std::string chunkPath(const ManifestChunk& chunk)
{
    return "chunks/" + chunk.sha256;
}

namespace
{

// The longest zstd frame header (magic number included); the content size is known once this much is in.
constexpr std::size_t kFrameHeaderMax = 18;

} // namespace

struct ChunkUnpacker::Stream
{
    ZSTD_DCtx* context = nullptr;
    ZSTD_outBuffer out{};
    std::size_t hint = 1; // the last result of ZSTD_decompressStream: 0 once the frames read so far are whole

    ~Stream() { ZSTD_freeDCtx(context); }
};

ChunkUnpacker::ChunkUnpacker(const ManifestChunk& chunk) : mChunk(chunk)
{
    mFailed = chunk.size < 1 || chunk.size > kMaxChunkSize || chunk.packed < 1;
}

ChunkUnpacker::~ChunkUnpacker() = default;

bool ChunkUnpacker::add(std::span<const std::uint8_t> piece)
{
    if (mFailed || piece.size() > mChunk.packed - mReceived)
    {
        mFailed = true;
        return false;
    }
    mReceived += piece.size();
    if (!mStream)
    {
        // Gather the frame header and check the size it records before anything is allocated or unpacked.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kFrameHeaderMax, mChunk.packed));
        const std::size_t take = std::min(wanted - mHeader.size(), piece.size());
        mHeader.insert(mHeader.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
        piece = piece.subspan(take);
        if (mHeader.size() < wanted)
        {
            return true;
        }
        // Unknown and error sizes are huge sentinels, so they never equal a size of at most 8 MiB.
        if (ZSTD_getFrameContentSize(mHeader.data(), mHeader.size()) != mChunk.size)
        {
            mFailed = true;
            return false;
        }
        mStream = std::make_unique<Stream>();
        mStream->context = ZSTD_createDCtx();
        if (mStream->context == nullptr)
        {
            mFailed = true;
            return false;
        }
        // Unpack straight into the output, with no window buffer of the decoder's own (where this zstd
        // allows it; else it keeps one, which costs memory but gives the same bytes).
        ZSTD_DCtx_setParameter(mStream->context, ZSTD_d_experimentalParam2 /* stable output buffer */, 1);
        mBytes.resize(mChunk.size);
        mStream->out = {mBytes.data(), mBytes.size(), 0};
        const std::vector<std::uint8_t> header = std::move(mHeader);
        mHeader.clear();
        if (!unpack(header))
        {
            return false;
        }
    }
    return unpack(piece);
}

bool ChunkUnpacker::unpack(std::span<const std::uint8_t> piece)
{
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    while (in.pos < in.size)
    {
        const std::size_t before = in.pos;
        const std::size_t outBefore = mStream->out.pos;
        mStream->hint = ZSTD_decompressStream(mStream->context, &mStream->out, &in);
        if (ZSTD_isError(mStream->hint) || (in.pos == before && mStream->out.pos == outBefore))
        {
            // An error, or no progress: the output is full and more bytes follow.
            mFailed = true;
            return false;
        }
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ChunkUnpacker::finish()
{
    // A decoder that kept a window buffer may still hold output after the last input.
    while (!mFailed && mStream && mStream->out.pos < mStream->out.size && !ZSTD_isError(mStream->hint))
    {
        const std::size_t before = mStream->out.pos;
        ZSTD_inBuffer none{nullptr, 0, 0};
        mStream->hint = ZSTD_decompressStream(mStream->context, &mStream->out, &none);
        if (mStream->out.pos == before)
        {
            break;
        }
    }
    const bool whole =
        !mFailed && mStream && mReceived == mChunk.packed && mStream->hint == 0 && mStream->out.pos == mChunk.size;
    mStream.reset();
    mFailed = true;
    if (!whole || digestHex(sha256(mBytes)) != mChunk.sha256)
    {
        return std::nullopt;
    }
    return std::move(mBytes);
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

struct ChunkPacker::Context
{
    ZSTD_CCtx* zstd = ZSTD_createCCtx();

    ~Context() { ZSTD_freeCCtx(zstd); }
};

ChunkPacker::ChunkPacker() : mContext(std::make_unique<Context>()) {}

ChunkPacker::~ChunkPacker() = default;

std::span<const std::uint8_t> ChunkPacker::pack(std::span<const std::uint8_t> bytes, int level)
{
    if (mContext->zstd == nullptr)
    {
        return {};
    }
    // Grows to the largest chunk's bound once; later chunks write over what the last one left.
    const std::size_t bound = ZSTD_compressBound(bytes.size());
    if (mOut.size() < bound)
    {
        mOut.resize(bound);
    }
    const std::size_t size = ZSTD_compressCCtx(mContext->zstd, mOut.data(), bound, bytes.data(), bytes.size(), level);
    if (ZSTD_isError(size))
    {
        return {};
    }
    return {mOut.data(), size};
}

std::vector<std::uint8_t> packChunk(std::span<const std::uint8_t> bytes, int level)
{
    ChunkPacker packer;
    const std::span<const std::uint8_t> packed = packer.pack(bytes, level);
    return {packed.begin(), packed.end()};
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
                                                    const std::function<void(double)>& wait,
                                                    const std::function<void(std::uint64_t)>& arrived)
{
    const std::string path = chunkPath(chunk);
    // An attempt that broke off counted what it got; the next counts only what goes beyond that.
    std::uint64_t counted = 0;
    const auto count = [&](std::uint64_t received)
    {
        received = std::min(received, chunk.packed);
        if (received > counted && arrived)
        {
            arrived(received - counted);
        }
        counted = std::max(counted, received);
    };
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
        if (const auto* streaming = source.fetch.target<StreamingFetch>())
        {
            ChunkUnpacker unpacker(chunk);
            std::uint64_t received = 0;
            const auto sink = [&](std::span<const std::uint8_t> piece)
            {
                received += piece.size();
                count(received);
                return unpacker.add(piece);
            };
            if (streaming->into(path, chunk.packed, sink))
            {
                if (auto bytes = unpacker.finish())
                {
                    return bytes;
                }
            }
            continue;
        }
        const auto body = source.fetch(path, chunk.packed, nullptr);
        if (body)
        {
            if (auto bytes = unpackChunk(chunk, *body))
            {
                count(chunk.packed);
                return bytes;
            }
        }
    }
    return std::nullopt;
}

} // namespace zq
