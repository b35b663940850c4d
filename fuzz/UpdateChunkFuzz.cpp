// Stored update chunks through the unpacker, in one call and as pieces that arrive the way a download hands
// them over: both must give the same answer, and bytes only when they are the chunk's, whole. The first byte
// picks the form: even, the rest is a stored chunk as it stands, with a declared size from bytes 2 and 3; odd,
// the rest is packed as the release tool packs it and then, when bit 1 is set, one byte of the result changes
// at the place bytes 2 and 3 give. Byte 1 sets the length of the arriving pieces.
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/UpdateChunk.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace
{

void require(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
    {
        return 0;
    }
    const bool packed = (data[0] & 1) != 0;
    const bool changed = (data[0] & 2) != 0;
    const std::size_t pieceLength = std::size_t{data[1]} + 1;
    const std::size_t place = data[2] | (std::size_t{data[3]} << 8);
    const std::span<const std::uint8_t> body(data + 4, size - 4);

    zq::ManifestChunk chunk;
    std::vector<std::uint8_t> stored;
    if (packed)
    {
        stored = zq::packChunk(body, 1);
        require(!stored.empty());
        if (changed)
        {
            stored[place % stored.size()] ^= static_cast<std::uint8_t>(data[0] | 1);
        }
        chunk.size = body.size();
        chunk.sha256 = zq::digestHex(zq::sha256(body));
    }
    else
    {
        stored.assign(body.begin(), body.end());
        chunk.size = place + 1;
        chunk.sha256 = zq::digestHex(zq::sha256(body));
    }
    chunk.packed = stored.size();

    const std::optional<std::vector<std::uint8_t>> whole = zq::unpackChunk(chunk, stored);
    zq::ChunkUnpacker unpacker(chunk);
    for (std::size_t at = 0; at < stored.size(); at += pieceLength)
    {
        const std::span<const std::uint8_t> piece = std::span(stored).subspan(at);
        if (!unpacker.add(piece.first(std::min(pieceLength, piece.size()))))
        {
            break;
        }
    }
    const std::optional<std::vector<std::uint8_t>> streamed = unpacker.finish();

    require(whole == streamed);
    if (whole)
    {
        require(whole->size() == chunk.size && zq::digestHex(zq::sha256(*whole)) == chunk.sha256);
    }
    if (packed && !changed)
    {
        // What the release tool packs always unpacks to the same bytes.
        require(whole && std::equal(whole->begin(), whole->end(), body.begin(), body.end()));
    }
    return 0;
}
