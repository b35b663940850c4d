// Time to encode a 1920x1080 frame at quality 100 (on the path the processor gets, and on the portable one), next
// to libjpeg-turbo on the same picture at its closest settings (2x2 chroma): in process through libturbojpeg (its
// accurate integer DCT, which it uses at this quality anyway), also in turns with ours for the ratio of the two, and
// as cjpeg with the float DCT, whose start-up cost is measured on its own (a 16x16 picture) for the reader to
// subtract.
#include "core/JpegEncoder.hpp"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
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

void encodeFrameOn(benchmark::State& state, zq::JpegKernels kernels)
{
    if (!zq::jpegKernelsAvailable(kernels))
    {
        state.SkipWithError("not available on this processor");
        return;
    }
    const std::vector<std::uint8_t> rgb = benchPicture(kWidth, kHeight);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<std::uint8_t> file = zq::encodeJpegWith(kernels, kWidth, kHeight, rgb, 100);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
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

void encodeFramePortable(benchmark::State& state)
{
    encodeFrameOn(state, zq::JpegKernels::portable);
}

// libturbojpeg's compressor into a buffer of its largest size; the file's size, or 0 when it fails.
class Turbojpeg
{
public:
    Turbojpeg() : mHandle(tjInitCompress()), mOut(tjBufSize(kWidth, kHeight, TJSAMP_420)) {}
    ~Turbojpeg() { tjDestroy(mHandle); }
    Turbojpeg(const Turbojpeg&) = delete;
    Turbojpeg& operator=(const Turbojpeg&) = delete;

    unsigned long encode(const std::vector<std::uint8_t>& rgb, int flags)
    {
        unsigned char* data = mOut.data();
        unsigned long size = mOut.size();
        if (tjCompress2(mHandle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &data, &size, TJSAMP_420, 100,
                        flags | TJFLAG_NOREALLOC) != 0)
        {
            return 0;
        }
        benchmark::DoNotOptimize(data);
        return size;
    }

private:
    tjhandle mHandle;
    std::vector<unsigned char> mOut;
};

void turbojpegAccurate(benchmark::State& state)
{
    const std::vector<std::uint8_t> rgb = benchPicture(kWidth, kHeight);
    Turbojpeg turbojpeg;
    unsigned long size = 0;
    for (auto _ : state)
    {
        size = turbojpeg.encode(rgb, TJFLAG_ACCURATEDCT);
        if (size == 0)
        {
            state.SkipWithError("libturbojpeg failed");
            break;
        }
    }
    state.counters["fileBytes"] = static_cast<double>(size);
}

// Ours and libturbojpeg's on the same frame in turns (each going first every other time), each pass timed on its
// own, so that both figures and their ratio come from the same moments of a busy machine: the mean of the passes
// and the fastest pass of each, which other work on the machine touched least.
void sideBySide(benchmark::State& state)
{
    const std::vector<std::uint8_t> rgb = benchPicture(kWidth, kHeight);
    Turbojpeg turbojpeg;
    double seconds[2] = {0, 0};
    double fastest[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    std::size_t bytes[2] = {0, 0};
    bool oursFirst = true;
    for (auto _ : state)
    {
        for (const bool ours : {oursFirst, !oursFirst})
        {
            const auto start = std::chrono::steady_clock::now();
            if (ours)
            {
                const std::vector<std::uint8_t> file = zq::encodeJpeg(kWidth, kHeight, rgb, 100);
                benchmark::DoNotOptimize(file.data());
                bytes[0] = file.size();
            }
            else
            {
                bytes[1] = turbojpeg.encode(rgb, TJFLAG_ACCURATEDCT);
            }
            const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds[ours ? 0 : 1] += pass;
            fastest[ours ? 0 : 1] = std::min(fastest[ours ? 0 : 1], pass);
        }
        oursFirst = !oursFirst;
    }
    if (bytes[1] == 0)
    {
        state.SkipWithError("libturbojpeg failed");
        return;
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / passes * 1e3;
    state.counters["turbo_ms"] = seconds[1] / passes * 1e3;
    state.counters["ours_per_turbo"] = seconds[0] / seconds[1];
    state.counters["fastest_ours_ms"] = fastest[0] * 1e3;
    state.counters["fastest_turbo_ms"] = fastest[1] * 1e3;
    state.counters["fastest_ours_per_turbo"] = fastest[0] / fastest[1];
    state.counters["ours_bytes"] = static_cast<double>(bytes[0]);
    state.counters["turbo_bytes"] = static_cast<double>(bytes[1]);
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
BENCHMARK(encodeFramePortable)->Unit(benchmark::kMillisecond);
BENCHMARK(turbojpegAccurate)->Unit(benchmark::kMillisecond);
BENCHMARK(sideBySide)->Unit(benchmark::kMillisecond);
BENCHMARK(cjpegFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cjpegStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
