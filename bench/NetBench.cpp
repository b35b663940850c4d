// Frame scanning and block cipher throughput, in bytes per second; the send delay of a connection (a frame
// queued on the main thread until its bytes can be read from the server's end of a loopback socket) and how
// often an idle connection's I/O thread runs.
#include "net/Connection.hpp"
#include "net/FrameReader.hpp"
#include "net/SimpleModulus.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

zq::SimpleModulus benchKeys()
{
    return zq::SimpleModulus(zq::testkit::generateKeySet(2024));
}

// A stream of mixed frames as a game server sends them: many small C1 frames and some large C2 ones.
std::vector<std::uint8_t> frameStream(std::size_t bytes)
{
    std::mt19937 engine(7);
    std::vector<std::uint8_t> stream;
    while (stream.size() < bytes)
    {
        const bool wide = engine() % 8 == 0;
        const std::size_t size = wide ? 200 + engine() % 4000 : 4 + engine() % 60;
        const std::size_t start = stream.size();
        stream.resize(start + size, 0x5A);
        stream[start] = wide ? 0xC2 : 0xC1;
        if (wide)
        {
            stream[start + 1] = static_cast<std::uint8_t>(size >> 8);
            stream[start + 2] = static_cast<std::uint8_t>(size);
        }
        else
        {
            stream[start + 1] = static_cast<std::uint8_t>(size);
        }
    }
    return stream;
}

void frameScanning(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = frameStream(4 << 20);
    std::vector<std::uint8_t> frame;
    for (auto _ : state)
    {
        zq::FrameReader reader;
        std::size_t frames = 0;
        // Fed in reads of 16 KiB, as the I/O thread receives them.
        for (std::size_t at = 0; at < stream.size(); at += 16384)
        {
            const std::size_t n = std::min<std::size_t>(16384, stream.size() - at);
            reader.append({stream.data() + at, n});
            while (reader.next(frame) == zq::FrameStatus::Frame)
            {
                ++frames;
            }
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(frameScanning);

void simpleModulusEncrypt(benchmark::State& state)
{
    const zq::SimpleModulus keys = benchKeys();
    std::vector<std::uint8_t> plain(64 * 1024);
    std::mt19937 engine(3);
    for (std::uint8_t& b : plain)
    {
        b = static_cast<std::uint8_t>(engine());
    }
    for (auto _ : state)
    {
        std::vector<std::uint8_t> out = keys.encrypt(plain);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(simpleModulusEncrypt);

void simpleModulusDecrypt(benchmark::State& state)
{
    const zq::SimpleModulus keys = benchKeys();
    std::vector<std::uint8_t> plain(64 * 1024);
    std::mt19937 engine(4);
    for (std::uint8_t& b : plain)
    {
        b = static_cast<std::uint8_t>(engine());
    }
    const std::vector<std::uint8_t> enciphered = keys.encrypt(plain);
    for (auto _ : state)
    {
        auto out = keys.decrypt(enciphered);
        benchmark::DoNotOptimize(out);
    }
    // Counted in plain bytes, the same unit as encryption.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(simpleModulusDecrypt);

// A listening loopback socket and, once the connection has come, its accepted end.
struct LoopbackServer
{
    LoopbackServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        {
            return;
        }
        port = ntohs(address.sin_port);
    }

    ~LoopbackServer()
    {
        for (const int fd : {client, listener})
        {
            if (fd >= 0)
            {
                ::close(fd);
            }
        }
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool accept()
    {
        client = ::accept(listener, nullptr, nullptr);
        return client >= 0;
    }

    // Blocks until `count` bytes have come.
    bool receive(std::size_t count)
    {
        std::uint8_t bytes[256];
        while (count > 0)
        {
            const ssize_t n = ::recv(client, bytes, std::min(count, sizeof bytes), 0);
            if (n <= 0)
            {
                return false;
            }
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int listener = -1;
    int client = -1;
    std::uint16_t port = 0;
};

// The time from queueSend of a small request (the size of a walk or an attack) until its bytes can be read on
// the server's side, the connection otherwise idle as in play between the server's messages.
void queuedFrameToSocket(benchmark::State& state)
{
    LoopbackServer server;
    zq::Connection connection("127.0.0.1", server.port);
    if (server.port == 0 || !server.accept())
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<std::uint8_t> request(12, 0x11);
    request[0] = 0xC1;
    request[1] = 12;
    for (auto _ : state)
    {
        // The main thread queues a request some time after the last one went out: the I/O thread waits.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        connection.queueSend(request);
        if (!server.receive(request.size()))
        {
            state.SkipWithError("the connection closed");
            return;
        }
    }
    connection.takeEvents();
}
BENCHMARK(queuedFrameToSocket)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    const std::filesystem::path tasks("/proc/self/task");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec))
    {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// The times the kernel put the thread on a core (its schedstat's third figure).
unsigned long long timesRun(const std::string& id)
{
    unsigned long long run = 0;
    unsigned long long wait = 0;
    unsigned long long slices = 0;
    std::FILE* file = std::fopen(("/proc/self/task/" + id + "/schedstat").c_str(), "r");
    if (file == nullptr)
    {
        return 0;
    }
    const int read = std::fscanf(file, "%llu %llu %llu", &run, &wait, &slices);
    std::fclose(file);
    return read == 3 ? slices : 0;
}

// How many times per second the I/O thread of a connected, idle connection runs (the counter wakes_per_s).
void idleConnectionWakes(benchmark::State& state)
{
    LoopbackServer server;
    const std::set<std::string> before = threadIds();
    zq::Connection connection("127.0.0.1", server.port);
    if (server.port == 0 || !server.accept())
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::string ioThread;
    for (const std::string& id : threadIds())
    {
        ioThread = before.count(id) == 0 ? id : ioThread;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the connect
    unsigned long long runs = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const unsigned long long start = timesRun(ioThread);
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        runs += timesRun(ioThread) - start;
    }
    state.counters["wakes_per_s"] = seconds > 0.0 ? static_cast<double>(runs) / seconds : 0.0;
}
BENCHMARK(idleConnectionWakes)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
