// Time to encode a 1920x1080 frame at quality 100, next to libjpeg-turbo on the same picture at its closest
// settings (2x2 chroma): in process through libturbojpeg (its accurate integer DCT, which it uses at this quality
// anyway), and as cjpeg with the float DCT, whose start-up cost is measured on its own (a 16x16 picture) for the reader
// to subtract.
#include "app/core/JpegEncoder.hpp"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A frame-like picture: gradients, a hard-edged pattern and fine texture.
std::vector<std::uint8_t> benchPicture(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int edge = ((x / 24) + (y / 24)) % 2 == 0 ? 30 : 0;
            const int texture = static_cast<int>((static_cast<unsigned>(x * 7919 + y * 104729) >> 3) % 17);
            rgb[at++] = static_cast<std::uint8_t>((x * 200 / width + edge + texture) & 0xFF);
            rgb[at++] = static_cast<std::uint8_t>((y * 200 / height + edge) & 0xFF);
            rgb[at++] = static_cast<std::uint8_t>(128 + 90 * std::sin(x * 0.013 + y * 0.021));
        }
    }
    return rgb;
}

std::filesystem::path writePpm(int width, int height, const char* name)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".ppm");
    const std::vector<std::uint8_t> rgb = benchPicture(width, height);
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        std::fwrite(rgb.data(), 1, rgb.size(), file);
        std::fclose(file);
    }
    return path;
}

// Runs cjpeg once on the picture; false when it cannot be started or fails.
bool runCjpeg(const std::filesystem::path& input)
{
    std::vector<std::string> args = {"cjpeg",   "-quality", "100",      "-dct",      "float",
                                     "-sample", "2x2",      "-outfile", "/dev/null", input.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
    {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv.data(), environ) != 0)
    {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void encodeFrame(benchmark::State& state)
{
    const std::vector<std::uint8_t> rgb = benchPicture(kWidth, kHeight);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<std::uint8_t> file = zq::encodeJpeg(kWidth, kHeight, rgb, 100);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void turbojpegFrame(benchmark::State& state, int flags)
{
    const std::vector<std::uint8_t> rgb = benchPicture(kWidth, kHeight);
    tjhandle handle = tjInitCompress();
    std::vector<unsigned char> out(tjBufSize(kWidth, kHeight, TJSAMP_420));
    unsigned long size = 0;
    for (auto _ : state)
    {
        unsigned char* data = out.data();
        size = out.size();
        if (tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &data, &size, TJSAMP_420, 100,
                        flags | TJFLAG_NOREALLOC) != 0)
        {
            state.SkipWithError("libturbojpeg failed");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    state.counters["fileBytes"] = static_cast<double>(size);
    tjDestroy(handle);
}

void turbojpegAccurate(benchmark::State& state)
{
    turbojpegFrame(state, TJFLAG_ACCURATEDCT);
}

void cjpegOnPicture(benchmark::State& state, int width, int height, const char* name)
{
    const std::filesystem::path input = writePpm(width, height, name);
    for (auto _ : state)
    {
        if (!runCjpeg(input))
        {
            state.SkipWithError("cjpeg could not be run (libjpeg-turbo-progs)");
            break;
        }
    }
    std::filesystem::remove(input);
}

void cjpegFrame(benchmark::State& state)
{
    cjpegOnPicture(state, kWidth, kHeight, "zq-jpeg-bench-frame");
}

void cjpegStartup(benchmark::State& state)
{
    cjpegOnPicture(state, 16, 16, "zq-jpeg-bench-tiny");
}

} // namespace

BENCHMARK(encodeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(turbojpegAccurate)->Unit(benchmark::kMillisecond);
BENCHMARK(cjpegFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cjpegStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
