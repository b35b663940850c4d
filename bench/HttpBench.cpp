// The HTTP client against the loopback update server over HTTPS (keeping its connections open), next to
// plain libcurl reusing one easy handle: a 1 KiB request, and a large download written to a file in the
// temporary folder. The download's size is ZQ_BENCH_DOWNLOAD_BYTES (32 MiB by default; set 209715200 for
// the real measurement). peak_MiB is how far the process's resident memory rose during the run. The 1 KiB
// requests also run in turns with curl's, for the ratio of the two from the same moments. And one update
// chunk of 8 MiB (the largest) fetched and unpacked as the updater does: streamed through the unpacker, and
// through a plain fetch that holds the stored body first, as the updater did before.
#include "bench/Percentile.hpp"
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/UpdateChunk.hpp"
#include "launcher/updater/UpdateSource.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tools/updateserver/UpdateServer.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct Site
{
    fs::path root;
    std::string authorities;
    std::unique_ptr<zq::tools::UpdateServer> server;
    std::uint64_t bigBytes = 0;
    zq::ManifestChunk chunk;

    Site()
    {
        const char* setting = std::getenv("ZQ_BENCH_DOWNLOAD_BYTES");
        bigBytes = setting ? std::strtoull(setting, nullptr, 10) : 32u << 20;
        root = fs::temp_directory_path() / ("zq-http-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "pki");
        std::vector<std::uint8_t> small(1024);
        std::mt19937 random(5);
        for (auto& b : small)
        {
            b = static_cast<std::uint8_t>(random());
        }
        zq::test::writeFile(root / "small.bin", small);
        {
            std::ofstream out(root / "big.bin", std::ios::binary);
            std::vector<char> block(1 << 20);
            for (char& c : block)
            {
                c = static_cast<char>(random());
            }
            for (std::uint64_t left = bigBytes; left > 0;)
            {
                const auto n = std::min<std::uint64_t>(left, block.size());
                out.write(block.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
        {
            // Random bytes barely pack, so the stored chunk is about as large as its content.
            std::vector<std::uint8_t> content(zq::kMaxChunkSize);
            for (auto& b : content)
            {
                b = static_cast<std::uint8_t>(random());
            }
            const std::vector<std::uint8_t> packed = zq::packChunk(content, 1);
            chunk = {zq::digestHex(zq::sha256(content)), content.size(), packed.size()};
            fs::create_directories(root / "chunks");
            zq::test::writeFile(root / "chunks" / chunk.sha256, packed);
        }
        const fs::path quiet = root / "openssl.out";
        const std::optional<zq::test::LoopbackPki> pki =
            zq::test::makeLoopbackPki(root / "pki", "zq bench authority", &quiet);
        if (!pki)
        {
            std::fprintf(stderr, "openssl could not make the bench's certificates\n");
            std::abort();
        }
        zq::tools::UpdateServerOptions options{root};
        options.certificateFile = pki->certificate;
        options.keyFile = pki->key;
        options.keepAlive = true;
        server = std::make_unique<zq::tools::UpdateServer>(options);
        authorities = pki->authorities;
    }

    ~Site()
    {
        server.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Site& site()
{
    static Site instance;
    return instance;
}

std::shared_ptr<zq::HttpClient> newClient()
{
    return std::make_shared<zq::HttpClient>(std::string(zq::kLauncherUserAgent),
                                            zq::HttpClientOptions{.certificateAuthorities = site().authorities});
}

// Resident memory in KiB from /proc/self/status ("VmRSS" now, "VmHWM" the peak since the last reset).
long statusKib(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind(key, 0) == 0)
        {
            return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
        }
    }
    return 0;
}

// Starts a fresh peak of resident memory; gives the resident size now.
long resetPeak()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
    return statusKib("VmRSS:");
}

std::size_t toCurlFile(char* data, std::size_t, std::size_t size, void* user)
{
    return ::write(*static_cast<int*>(user), data, size) == static_cast<ssize_t>(size) ? size : 0;
}

std::size_t toCurlString(char* data, std::size_t, std::size_t size, void* user)
{
    static_cast<std::string*>(user)->append(data, size);
    return size;
}

// Sends the same request as ours, with the launcher's user agent (the curl tool sends one of its own too).
CURL* curlHandle()
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_CAINFO, site().authorities.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(zq::kLauncherUserAgent).c_str());
    return easy;
}

// A handle that fetches `url` into `body`.
CURL* smallCurlHandle(const std::string& url, std::string& body)
{
    CURL* easy = curlHandle();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &toCurlString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    return easy;
}

void smallOurs(benchmark::State& state)
{
    const auto client = newClient();
    const std::string url = site().server->baseUrl() + "small.bin";
    for (auto _ : state)
    {
        const auto body = client->get(url, 4096);
        if (!body || body->size() != 1024)
        {
            state.SkipWithError("request failed");
            return;
        }
    }
}

void smallOursNewClient(benchmark::State& state)
{
    const std::string url = site().server->baseUrl() + "small.bin";
    for (auto _ : state)
    {
        if (!newClient()->get(url, 4096))
        {
            state.SkipWithError("request failed");
            return;
        }
    }
}

void smallCurl(benchmark::State& state)
{
    const std::string url = site().server->baseUrl() + "small.bin";
    std::string body;
    CURL* easy = smallCurlHandle(url, body);
    for (auto _ : state)
    {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK || body.size() != 1024)
        {
            state.SkipWithError("request failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
}

// Ours and curl's reused requests in turns, each timed on its own, so that both figures come from the same
// moments of a busy machine. The first request of a pair waits longer for the server's thread, so the two take
// turns going first, and each figure is the mean of its medians going first and going second; ours_per_curl is
// their ratio (below 1: ours is faster). Run it on one core (taskset -c N): on two, where the scheduler puts the
// server's two connection threads decides a whole run's figures.
void smallSideBySide(benchmark::State& state)
{
    const auto client = newClient();
    const std::string url = site().server->baseUrl() + "small.bin";
    std::string body;
    CURL* easy = smallCurlHandle(url, body);
    std::vector<double> oursMicros[2]; // going first, going second
    std::vector<double> curlMicros[2];
    const auto timed = [](std::vector<double>& micros, const auto& request)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = request();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        return ok;
    };
    const auto oursRequest = [&]
    {
        const auto ours = client->get(url, 4096);
        return ours && ours->size() == 1024;
    };
    const auto curlRequest = [&]
    {
        body.clear();
        return curl_easy_perform(easy) == CURLE_OK && body.size() == 1024;
    };
    bool oursFirst = true;
    for (auto _ : state)
    {
        const bool ok = oursFirst ? timed(oursMicros[0], oursRequest) && timed(curlMicros[1], curlRequest)
                                  : timed(curlMicros[0], curlRequest) && timed(oursMicros[1], oursRequest);
        if (!ok)
        {
            state.SkipWithError("request failed");
            break;
        }
        oursFirst = !oursFirst;
    }
    curl_easy_cleanup(easy);
    const auto figure = [](const std::vector<double>(&micros)[2])
    { return (zq::bench::percentile(micros[0], 0.5) + zq::bench::percentile(micros[1], 0.5)) / 2; };
    const double ours = figure(oursMicros);
    const double curl = figure(curlMicros);
    state.counters["ours_us"] = ours;
    state.counters["curl_us"] = curl;
    state.counters["ours_per_curl"] = curl > 0 ? ours / curl : 0;
}

void downloadOurs(benchmark::State& state)
{
    const auto client = newClient();
    const std::string url = site().server->baseUrl() + "big.bin";
    const fs::path target = site().root / "ours.out";
    const long before = resetPeak();
    for (auto _ : state)
    {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok =
            client->getInto(url, site().bigBytes,
                            [fd](std::span<const std::uint8_t> piece)
                            { return ::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()); });
        ::close(fd);
        if (!ok)
        {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.counters["peak_MiB"] = static_cast<double>(statusKib("VmHWM:") - before) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * site().bigBytes));
}

void downloadCurl(benchmark::State& state)
{
    CURL* easy = curlHandle();
    const std::string url = site().server->baseUrl() + "big.bin";
    const fs::path target = site().root / "curl.out";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &toCurlFile);
    int fd = -1;
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
    const long before = resetPeak();
    for (auto _ : state)
    {
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const CURLcode result = curl_easy_perform(easy);
        ::close(fd);
        if (result != CURLE_OK)
        {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.counters["peak_MiB"] = static_cast<double>(statusKib("VmHWM:") - before) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * site().bigBytes));
    curl_easy_cleanup(easy);
}

void chunkFetch(benchmark::State& state, bool streamed)
{
    zq::UpdateSource source = zq::httpUpdateSource(newClient(), site().server->baseUrl());
    if (!streamed)
    {
        // The same HTTP fetch behind a plain callable: the body is held, then unpacked in one call.
        source.fetch = [whole = source.fetch](const std::string& path, std::uint64_t maxBytes, bool* answered)
        { return whole(path, maxBytes, answered); };
    }
    const std::atomic<bool> cancel{false};
    const long before = resetPeak();
    for (auto _ : state)
    {
        const auto bytes = zq::fetchChunk(source, site().chunk, {1, 0.0}, cancel, [](double) {});
        if (!bytes)
        {
            state.SkipWithError("chunk download failed");
            return;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    state.counters["peak_MiB"] = static_cast<double>(statusKib("VmHWM:") - before) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * site().chunk.packed));
}

void chunkStreamed(benchmark::State& state)
{
    chunkFetch(state, true);
}

void chunkHeld(benchmark::State& state)
{
    chunkFetch(state, false);
}

} // namespace

BENCHMARK(smallOurs)->Name("https-1KiB/ours-reusing")->Unit(benchmark::kMicrosecond);
BENCHMARK(smallCurl)->Name("https-1KiB/curl-reusing")->Unit(benchmark::kMicrosecond);
BENCHMARK(smallSideBySide)->Name("https-1KiB/side-by-side")->Unit(benchmark::kMicrosecond);
BENCHMARK(smallOursNewClient)->Name("https-1KiB/ours-new-client")->Unit(benchmark::kMicrosecond);
BENCHMARK(downloadOurs)->Name("https-download/ours-to-file")->Unit(benchmark::kMillisecond);
BENCHMARK(downloadCurl)->Name("https-download/curl-to-file")->Unit(benchmark::kMillisecond);
BENCHMARK(chunkStreamed)->Name("https-chunk-8MiB/ours-streamed")->Unit(benchmark::kMillisecond);
BENCHMARK(chunkHeld)->Name("https-chunk-8MiB/ours-body-held")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
