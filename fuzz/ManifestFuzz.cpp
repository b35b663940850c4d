// Random documents into the manifest parser: no crash, and anything accepted keeps the parser's promises.
#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/PathRules.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const auto manifest = zq::parseManifest(std::span<const std::uint8_t>(data, size), &error);
    if (!manifest)
    {
        // A refusal must come with a reason, so a null result with an empty error text counts as a
        // failure.
        if (error.empty())
        {
            __builtin_trap();
        }
        return 0;
    }
    for (const auto& file : manifest->files)
    {
        // The chunks must cover the file exactly: sizes 4 and 6 need a file size of 10, and a file
        // without chunks must have size 0.
        std::uint64_t sum = 0;
        for (const auto& chunk : file.chunks)
        {
            sum += chunk.size;
        }
        if (!zq::isSafePath(file.path) || zq::isProtectedPath(file.path) || sum != file.size)
        {
            __builtin_trap();
        }
    }
    return 0;
}
