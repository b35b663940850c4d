// Time to decode a 1920x1080 JPEG picture to RGBA, as the texture cache does, next to libjpeg-turbo decoding
// the same file into a new buffer of its own; and the former way (the system's decoder, then a copy of the
// pixels into the picture) for comparison.
#include "core/JpegEncoder.hpp"
#include "graphics/GameImage.hpp"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Three benchmarks decode the same JPEG from memory, so their times differ by the decoder and by
// how its output buffer is handled, not by the input. benchJpeg builds the picture on its first
// call, and each benchmark fetches it before its timed loop, which keeps the encoding out of the
// figures. A failed decode ends the run with an error instead of a time.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A frame-like picture (gradients, hard edges, fine texture) encoded at quality 95.
const std::vector<std::uint8_t>& benchJpeg()
{
    static const std::vector<std::uint8_t> jpeg = []
    {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
        std::size_t at = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                // Squares of 24 pixels alternate: x = 0, y = 0 gives sum 0, even, so 30 is added;
                // x = 30, y = 0 gives sum 1, odd, so nothing is.
                const int edge = ((x / 24) + (y / 24)) % 2 == 0 ? 30 : 0;
                const int texture = static_cast<int>((static_cast<unsigned>(x * 7919 + y * 104729) >> 3) % 17);
                // The highest red is 199 + 30 + 16 = 245 and the highest green 199 + 30 = 229, so
                // the mask wraps neither.
                rgb[at++] = static_cast<std::uint8_t>((x * 200 / kWidth + edge + texture) & 0xFF);
                rgb[at++] = static_cast<std::uint8_t>((y * 200 / kHeight + edge) & 0xFF);
                // The sine swings blue between 38 and 218, inside the range of a byte.
                rgb[at++] = static_cast<std::uint8_t>(128 + 90 * std::sin(x * 0.013 + y * 0.021));
            }
        }
        return zq::encodeJpeg(kWidth, kHeight, rgb, 95);
    }();
    return jpeg;
}

void ours(benchmark::State& state)
{
    const std::vector<std::uint8_t>& jpeg = benchJpeg();
    for (auto _ : state)
    {
        const std::optional<zq::Image> image = zq::decodeJpeg(jpeg);
        if (!image)
        {
            state.SkipWithError("the picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
}

void systemDecoderThenCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t>& jpeg = benchJpeg();
    for (auto _ : state)
    {
        int width = 0;
        int height = 0;
        int components = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &components, 4);
        if (pixels == nullptr)
        {
            state.SkipWithError("the picture did not decode");
            break;
        }
        // The range constructor fills the vector straight from the decoder's buffer, without
        // zeroing it first. The copy must come before stbi_image_free.
        const std::vector<std::uint8_t> copy(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(pixels);
        benchmark::DoNotOptimize(copy.data());
    }
}

void turbojpeg(benchmark::State& state)
{
    const std::vector<std::uint8_t>& jpeg = benchJpeg();
    tjhandle handle = tjInitDecompress();
    for (auto _ : state)
    {
        // The vector zeroes 1920 * 1080 * 4 = 8,294,400 bytes in each pass, and that counts in the
        // time. The pitch of 0 below means rows packed without padding.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(), kWidth, 0,
                          kHeight, TJPF_RGBA, 0) != 0)
        {
            state.SkipWithError("libturbojpeg failed");
            // Leaves the loop and not the function, so that the handle is still destroyed.
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}

} // namespace

BENCHMARK(ours)->Name("jpeg-decode-1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(turbojpeg)->Name("jpeg-decode-1080p/libturbojpeg")->Unit(benchmark::kMillisecond);
BENCHMARK(systemDecoderThenCopy)->Name("jpeg-decode-1080p/system-stb-then-copy")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
