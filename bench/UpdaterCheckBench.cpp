// The updater's file check (hashing threads) next to `sha256sum` over the same files. The total size is
// ZQ_BENCH_CHECK_BYTES (8 MiB by default; set 1073741824 for a real measurement), spread over 64 files.
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Updater.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Times the updater's checkFiles against another way of hashing the same files: a spawned
// sha256sum process for the large set and a plain read loop for the small one. Two fixtures write
// random files into temporary folders, list them in a manifest and delete them at exit. Each is
// built by the first benchmark that asks for it, and later calls share it. The large set is
// reported as bytes per second, the small set as time per file. The environment declared here is
// handed on to the spawned process.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr std::size_t kFiles = 64;

struct CheckFiles
{
    fs::path folder;
    zq::Manifest manifest;
    std::uint64_t totalBytes = 0;

    CheckFiles()
    {
        const char* setting = std::getenv("ZQ_BENCH_CHECK_BYTES");
        // Text that is not a number parses as 0, which gives 64 empty files.
        totalBytes = setting ? std::strtoull(setting, nullptr, 10) : 8u << 20;
        // The process id keeps two runs at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("zq-check-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The fixed seed gives the same file contents on every run.
        std::mt19937_64 random(1);
        std::vector<char> block(1 << 20);
        manifest.version = "bench";
        for (std::size_t i = 0; i < kFiles; ++i)
        {
            zq::ManifestFile file;
            file.path = "file" + std::to_string(i) + ".bin";
            // The default 8 MiB gives 8388608 / 64 = 131072 bytes a file. The division drops any
            // remainder, so the total should be a multiple of 64 for the reported bytes to match
            // those on disk.
            file.size = totalBytes / kFiles;
            file.sha256 = std::string(64, '0');
            // The stream closes at the end of each pass, so the file is flushed before a benchmark
            // reads it.
            std::ofstream out(folder / file.path, std::ios::binary);
            for (std::uint64_t left = file.size; left > 0;)
            {
                for (char& c : block)
                {
                    c = static_cast<char>(random());
                }
                // The last write is cut to what is left: a file of 131072 bytes takes one write
                // from the 1 MiB block.
                const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
                out.write(block.data(), n);
                left -= static_cast<std::uint64_t>(n);
            }
            manifest.files.push_back(std::move(file));
        }
    }
    ~CheckFiles()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

CheckFiles& files()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the static keeps the files from being written again each time.
    static CheckFiles instance;
    return instance;
}

void updaterCheck(benchmark::State& state)
{
    auto& data = files();
    zq::UpdaterConfig config;
    config.gameFolder = data.folder;
    config.platform = "linux-x64";
    config.workerThreads = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // A new updater and an empty result list in each iteration mean nothing kept from an
        // earlier check can shorten this one; their setup is timed too.
        zq::Updater updater(config);
        std::vector<std::optional<std::string>> hashes;
        updater.checkFiles(data.manifest, hashes);
        benchmark::DoNotOptimize(hashes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.totalBytes));
}

void sha256sum(benchmark::State& state)
{
    auto& data = files();
    std::vector<std::string> arguments{"sha256sum"};
    for (const auto& file : data.manifest.files)
    {
        arguments.push_back((data.folder / file.path).string());
    }
    // The pointers are taken only once all arguments are in place, since a growing vector would
    // move the strings and leave earlier pointers dangling.
    std::vector<char*> argv;
    for (auto& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    // The spawn call finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is standard output; the digests go to /dev/null so that they do not mix
        // with the benchmark's report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int error = ::posix_spawnp(&child, "sha256sum", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order matters: the child is waited for only if the spawn succeeded, and its status
        // is read only after the wait returned it.
        if (error != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("sha256sum could not run");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.totalBytes));
}

// Many small files, as most of a game's files are: 2000 files of 1 to 16 KiB.
struct SmallFiles
{
    fs::path folder;
    zq::Manifest manifest;

    SmallFiles()
    {
        folder = fs::temp_directory_path() / ("zq-check-small-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::mt19937 random(2);
        manifest.version = "bench";
        for (std::size_t i = 0; i < 2000; ++i)
        {
            zq::ManifestFile file;
            file.path = "small" + std::to_string(i) + ".bin";
            // Sizes run from 1024 to 16383 bytes, as the remainder is at most 15359.
            file.size = 1024 + random() % (15 * 1024);
            file.sha256 = std::string(64, '0');
            std::string bytes(file.size, '\0');
            for (char& c : bytes)
            {
                c = static_cast<char>(random());
            }
            std::ofstream(folder / file.path, std::ios::binary) << bytes;
            manifest.files.push_back(std::move(file));
        }
    }
    ~SmallFiles()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

SmallFiles& smallFiles()
{
    static SmallFiles instance;
    return instance;
}

void smallUpdater(benchmark::State& state)
{
    auto& data = smallFiles();
    zq::UpdaterConfig config;
    config.gameFolder = data.folder;
    config.platform = "linux-x64";
    // One worker, to compare with the single-threaded reference loop below.
    config.workerThreads = 1;
    // Kept across iterations, unlike in updaterCheck, so construction stays out of the time per
    // file.
    zq::Updater updater(config);
    std::vector<std::optional<std::string>> hashes;
    for (auto _ : state)
    {
        updater.checkFiles(data.manifest, hashes);
        benchmark::DoNotOptimize(hashes.data());
    }
    // The flags multiply the file count by the iterations, divide by the time and invert the
    // result, giving seconds per file. At 20 ms an iteration, 2000 files come out as 0.00001 s,
    // shown as 10u.
    state.counters["us_per_file"] =
        benchmark::Counter(static_cast<double>(data.manifest.files.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The yardstick: the same hash over the same files with one reused buffer, open, one fstat and read.
void smallReferenceLoop(benchmark::State& state)
{
    auto& data = smallFiles();
    std::vector<std::uint8_t> buffer(1 << 20);
    std::vector<std::optional<std::string>> hashes(data.manifest.files.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < data.manifest.files.size(); ++i)
        {
            const auto& file = data.manifest.files[i];
            const int fd = ::open((data.folder / file.path).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status
            {
            };
            if (fd < 0 || ::fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != file.size)
            {
                state.SkipWithError("cannot read a file");
                return;
            }
            zq::Sha256 hash;
            // The 1 MiB buffer is larger than any file of this set, so one read normally takes a
            // whole file and the next returns 0 and ends the loop.
            for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            {
                hash.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
            }
            ::close(fd);
            hashes[i] = zq::digestHex(hash.finish());
        }
        benchmark::DoNotOptimize(hashes.data());
    }
    state.counters["us_per_file"] =
        benchmark::Counter(static_cast<double>(data.manifest.files.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Wall time is used because the hashing runs in worker threads, and in a child process for the
// next benchmark; the calling thread's CPU time would miss it.
BENCHMARK(updaterCheck)->Name("check/updater-threads")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sha256sum)->Name("check/sha256sum")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(smallUpdater)->Name("check-small-files/updater-1-thread")->Unit(benchmark::kMillisecond);
BENCHMARK(smallReferenceLoop)->Name("check-small-files/reference-loop")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
