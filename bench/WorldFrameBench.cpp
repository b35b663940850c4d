// Frame times of the world scene on the demo map, as the main loop runs a frame (one step of simulation,
// prepare, the pass, present, the frame-latency wait), at 640x480 and 1024x768, with the camera at the hero in
// town and at three other places (the south edge of the map, its north-east corner, the hill), each with no
// monsters and with 100 monsters spread over the ground in view (on every other cell of the 20 x 20 cells
// around the hero; those of them that would stand off the map, out of view or on a taken cell stand on free cells
// in view instead, midway between the rows' cells where there is room, nearest the hero first, so that every one
// has a cell of its own in view; --plain-rows keeps them on the rows' cells, clamped onto the map's border, up to
// four to one there, as the figures before were taken). The monsters are the ones a player meets in the demo
// world: its monster kinds from the demo
// Data (goblins with helm and plates, hounds and their warlord, the stone golem, the bone walker...), each with
// what it holds, placed in turn in the order of the demo world's spawns, so in the mix its areas have.
// --kit-monsters places the test kit's red post (12 triangles, one mesh, nothing held) instead, as the figures
// before were taken. One line per case, for scripts:
//   world_frame 1024x768 monsters=100 median_ms=9.8 p99_ms=15.2 cpu_ms=14.1 main_ms=2.1 place=hero anisotropy=1
//     monster_look=demo in_view=100 drawn=100 foreign_ms=0.4 allocs=0
// median_ms and p99_ms are frame times on the wall clock; cpu_ms is the processor time of all the program's
// threads (the main thread and the driver's) per frame, which a busy machine inflates less, and main_ms the main
// thread's part of it (our code, the driver's vertex work and copies); in_view counts the placed monsters whose
// cell's centre on the ground lies in view, drawn those the last frame drew (the game's test, which keeps what may
// reach into view); foreign_ms is the time per frame that other processes ran on the cores this one may run on
// (their busy time less cpu_ms, counted in the kernel's ticks of 10 ms over the whole case: rough on a short run,
// and it may read a little below 0): taskset does not keep others off those cores, and a median beyond cpu_ms / 2 with
// a high foreign_ms is their load, not a wait in the frame; allocs is the median count of operator new calls a frame
// makes in all the process's threads (a warm frame makes none). The line world_frame_empty is a frame that draws
// nothing: the pass with its clears, present and the frame-latency wait. Then the frames that take a screenshot, at
// 1024x768 with 100 monsters at the hero, with the picture handed to the worker pool as the game does and, for
// comparison, encoded and written on the frame's own thread:
//   world_frame_screenshot 1024x768 monsters=100 saving=workers median_ms=.. max_ms=.. plain_median_ms=..
//   plain_max_ms=..
// (plain_ are the frames without a screenshot, which the pictures being encoded on the workers may slow).
// Run it as the budget is meant: the software driver with two threads on two cores, e.g.
//   taskset -c 2,3 env LP_NUM_THREADS=2 world_frame_bench [--frames N] [--warm N] [--whole-terrain] [--no-ground]
//     [--no-shadows] [--kit-monsters] [--picture FOLDER]
//     [--keep-clear-triangles] [--two-pass-ground] [--full-model-shader] [--bodies-after-ground] [--anisotropy N]
//     [--full-shadows]
//     [--no-mid-flush] [--ab-mid-flush] [--plain-rows] [--only "1024x768 monsters=100 place=hero"]
//     [--frame-log FILE]
// --whole-terrain turns the terrain's block test off, for the same frames as they were before it; --no-ground
// and --no-shadows leave the ground or the shadows out (the game's own options), to see what the rest costs;
// --keep-clear-triangles draws the blended terrain triangles that are clear at every corner too,
// --two-pass-ground draws a blended cell as its ground tile and then its layer 2 over it instead of both at once,
// --full-model-shader draws every model with the one shader that samples and tests alpha where asked, and
// --bodies-after-ground draws the opaque bodies after the ground: all four together draw as before those savings,
// in the same picture. --full-shadows draws the planar shadows over their meshes' own vertices, not one vertex per
// corner position, and with the fog where they lie before its start, for the same picture. --no-mid-flush hands the
// driver the frame's commands only at present, not also once the ground is drawn; --ab-mid-flush times each case's
// frames in blocks of ten, alternately with and without that flush, and prints one more line per case, so that a busy
// machine's drift weighs on both alike:
//   world_frame_ab 1024x768 monsters=100 place=hero mid_flush_median_ms=.. mid_flush_p99_ms=..
//     no_mid_flush_median_ms=.. no_mid_flush_p99_ms=..
// The flush pays where present waits for the driver to finish the frame (SDL_VIDEODRIVER=x11 under Xvfb, as on
// a desktop); with the offscreen driver present does not wait, the driver rasterises one frame while the next is
// prepared and the two cores are busy already. --only runs the cases whose name (size, monsters, place) holds the text,
// without the screenshot frames; --frame-log writes each timed frame of every case as a line of FILE (tab-separated,
// named in its first line): its wall time, the time the main thread, the driver's rasteriser threads and the others
// ran on a core and waited ready for one (the kernel's schedstat), the process's involuntary context switches, the
// simulation steps it ran, the placed monsters whose action changed and those fading between two, the process's
// allocations, the particles alive, the model pipelines made on first use and the time other processes ran on its
// cores (to the kernel's tick: only a mean over many frames tells); and prints a line per case that sets the slowest
// 2% of the frames against the middle fifth (see logFrames). Without it nothing of this is read. --warm sets the
// frames drawn before each case's timing (20); --picture writes each case's last frame into FOLDER as a PNG (e.g.
// 1024x768-monsters=100-hill.png), to look at what was measured; the scene's fixed seed fixes every random draw of
// the world, so two runs with the same options write the same bytes. The world samplers take the anisotropy the game
// gives them on this driver (1 on a software rasteriser) unless --anisotropy says otherwise: the software driver's
// anisotropic filtering costs much of a frame where the ground meets the view at a slant. (SDL's offscreen driver
// unless SDL_VIDEODRIVER says otherwise). The smoke run of the test script, which passes --benchmark_min_time as to
// every benchmark, draws two frames a case.
#include "bench/Percentile.hpp"
#include "bench/WorldStage.hpp"
#include "core/Screenshot.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/support/PngWriter.hpp"

#include <SDL.h>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace
{

struct Place
{
    const char* name;
    int x;
    int y;
};

constexpr std::array<Place, 4> kPlaces{{
    {"hero", 125, 127},
    {"edge", 128, 3},
    {"corner", 252, 252},
    {"hill", 64, 190},
}};

struct Size
{
    int width;
    int height;
};

constexpr std::array<Size, 2> kSizes{{{640, 480}, {1024, 768}}};

using zq::bench::percentile;

std::size_t medianOf(std::vector<std::size_t> counts)
{
    if (counts.empty())
    {
        return 0;
    }
    std::nth_element(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2), counts.end());
    return counts[counts.size() / 2];
}

// Processor time of the whole process so far, in milliseconds.
double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t)
    { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor time of the calling thread so far, in milliseconds.
double threadProcessorMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Busy time so far, in milliseconds, of the cores this process may run on, from /proc/stat (every process's, at
// the kernel's tick); negative when it cannot be read.
double coresBusyMs()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    {
        return -1.0;
    }
    std::FILE* file = std::fopen("/proc/stat", "r");
    if (file == nullptr)
    {
        return -1.0;
    }
    const double msPerTick = 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
    double busy = 0.0;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr)
    {
        int cpu = 0;
        // user nice system idle iowait irq softirq steal: all but idle and iowait are busy
        std::array<unsigned long long, 8> t{};
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &t[0], &t[1], &t[2], &t[3], &t[4],
                        &t[5], &t[6], &t[7]) == 9 &&
            cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed))
        {
            busy += static_cast<double>(t[0] + t[1] + t[2] + t[5] + t[6] + t[7]) * msPerTick;
        }
    }
    std::fclose(file);
    return busy;
}

// The scheduler's figures of every thread of this process from /proc/self/task/*/schedstat, in nanoseconds:
// time on a core and time ready to run but waiting for one, for the main thread, the driver's rasteriser threads
// (named llvmpipe-N) and the rest.
struct ThreadTimes
{
    struct Pair
    {
        double runMs = 0.0;
        double waitMs = 0.0;
    };
    Pair main;
    Pair driver;
    Pair other;
};

class ThreadClock
{
public:
    /// What every thread ran and waited since the last call (a thread seen first counts from its start).
    ThreadTimes sinceLast()
    {
        ThreadTimes times;
        DIR* tasks = opendir("/proc/self/task");
        if (tasks == nullptr)
        {
            return times;
        }
        const long self = static_cast<long>(getpid());
        while (const dirent* entry = readdir(tasks))
        {
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid <= 0)
            {
                continue;
            }
            const std::string base = std::string("/proc/self/task/") + entry->d_name;
            unsigned long long run = 0;
            unsigned long long wait = 0;
            std::FILE* file = std::fopen((base + "/schedstat").c_str(), "r");
            if (file == nullptr)
            {
                continue;
            }
            const bool read = std::fscanf(file, "%llu %llu", &run, &wait) == 2;
            std::fclose(file);
            if (!read)
            {
                continue;
            }
            Seen& seen = mSeen[tid];
            if (run < seen.run || wait < seen.wait)
            {
                seen = {}; // a new thread under an ended one's id
            }
            if (seen.kind < 0)
            {
                seen.kind = tid == self ? 0 : driverThread(base) ? 1 : 2;
            }
            ThreadTimes::Pair& pair = seen.kind == 0 ? times.main : seen.kind == 1 ? times.driver : times.other;
            pair.runMs += static_cast<double>(run - seen.run) / 1e6;
            pair.waitMs += static_cast<double>(wait - seen.wait) / 1e6;
            seen.run = run;
            seen.wait = wait;
        }
        closedir(tasks);
        return times;
    }

private:
    struct Seen
    {
        int kind = -1; ///< 0 main, 1 driver, 2 other
        unsigned long long run = 0;
        unsigned long long wait = 0;
    };

    static bool driverThread(const std::string& base)
    {
        char name[64] = {};
        std::FILE* file = std::fopen((base + "/comm").c_str(), "r");
        if (file == nullptr)
        {
            return false;
        }
        const bool read = std::fgets(name, sizeof name, file) != nullptr;
        std::fclose(file);
        return read && std::strncmp(name, "llvmpipe", 8) == 0;
    }

    std::map<long, Seen> mSeen;
};

// One frame's own figures, for --frame-log: what it took on the wall and on the cores, how long its threads
// waited for a core, and counts of work that a burst would show.
struct FrameRecord
{
    double wallMs = 0.0;
    ThreadTimes threads;
    long involuntarySwitches = 0; ///< the process's threads taken off a core by the kernel
    int ticks = 0;                ///< fixed simulation steps the frame ran
    int actionsChanged = 0;       ///< placed monsters whose action differs from the frame before
    int blending = 0;             ///< placed monsters fading between two actions
    std::size_t allocations = 0;  ///< operator new calls of the whole process
    std::size_t particles = 0;    ///< particles alive after the frame
    std::size_t pipelines = 0;    ///< model pipelines made on first use
    /// The busy time of this process's cores less this process's own: other processes' (to the kernel's tick of
    /// 10 ms, so only a mean over many frames tells).
    double foreignMs = 0.0;
};

// Takes the counts around each frame; only made with --frame-log, so a run without it reads nothing.
class FrameRecorder
{
public:
    explicit FrameRecorder(zq::bench::WorldStage& stage) : mStage(stage) {}

    /// Takes the counts a frame starts from; called before every frame.
    void restart()
    {
        mClock.sinceLast();
        mBusy = coresBusyMs();
        mSwitches = involuntarySwitches();
        mPipelines = mStage.renderer.pipelineCount();
        mTicks = mStage.scene->testState().tickCounter;
        mAllocations = zq::test::allocationsInProcess();
        mActions.clear();
        for (std::uint16_t id = 1000; id < 1000 + mStage.placed; ++id)
        {
            const zq::WorldCharacter* character = mStage.scene->testState().characters.find(id);
            mActions.push_back(character != nullptr ? character->animation.current.action : -1);
        }
    }

    /// The frame's figures against the counts restart took.
    FrameRecord after(double wallMs)
    {
        FrameRecord record;
        record.wallMs = wallMs;
        record.allocations = zq::test::allocationsInProcess() - mAllocations;
        record.threads = mClock.sinceLast();
        record.involuntarySwitches = involuntarySwitches() - mSwitches;
        record.ticks = mStage.scene->testState().tickCounter - mTicks;
        record.particles = mStage.scene->testState().particles.size();
        record.pipelines = mStage.renderer.pipelineCount() - mPipelines;
        const ThreadTimes& t = record.threads;
        record.foreignMs = coresBusyMs() - mBusy - (t.main.runMs + t.driver.runMs + t.other.runMs);
        for (std::uint16_t id = 1000; id < 1000 + mStage.placed; ++id)
        {
            const zq::WorldCharacter* character = mStage.scene->testState().characters.find(id);
            const std::int32_t action = character != nullptr ? character->animation.current.action : -1;
            record.actionsChanged += action != mActions[static_cast<std::size_t>(id - 1000)] ? 1 : 0;
            record.blending += character != nullptr && character->animation.blendDuration > 0.0f &&
                                       character->animation.blendElapsed < character->animation.blendDuration
                                   ? 1
                                   : 0;
        }
        return record;
    }

private:
    static long involuntarySwitches()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_nivcsw;
    }

    zq::bench::WorldStage& mStage;
    ThreadClock mClock;
    long mSwitches = 0;
    std::int32_t mTicks = 0;
    std::size_t mAllocations = 0;
    std::size_t mPipelines = 0;
    double mBusy = 0.0;
    std::vector<std::int32_t> mActions;
};

struct Figures
{
    std::vector<double> wallMs;           ///< each frame's
    std::vector<std::size_t> allocations; ///< each frame's operator new calls, every thread of the process
    double cpuMsPerFrame = 0.0;
    double mainMsPerFrame = 0.0; ///< the main thread's share of cpuMsPerFrame
    /// The busy time of this process's cores per frame less its own processor time: what other processes took
    /// from it (to the kernel's tick, so a fraction of a millisecond either way).
    double foreignMsPerFrame = 0.0;
    std::vector<FrameRecord> records; ///< each frame's, with --frame-log
};

// The frames whose figures count, out of line so that an instruction counter can collect this function alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredFrame*'), with LP_NUM_THREADS=0 so
// that the driver rasterises on this thread inside the frame: the work of its rasteriser threads, most of a frame,
// is not collected. The count repeats from run to run, where frame times on a shared machine do not.
[[gnu::noinline]] void measuredFrame(zq::bench::WorldStage& stage, bool empty)
{
    if (empty)
    {
        stage.drawEmptyFrame();
    }
    else
    {
        stage.drawFrame();
    }
}

Figures timeFrames(zq::bench::WorldStage& stage, int count, bool measured = true, bool empty = false,
                   bool record = false)
{
    Figures figures;
    figures.wallMs.reserve(static_cast<std::size_t>(count));
    figures.allocations.reserve(static_cast<std::size_t>(count));
    std::optional<FrameRecorder> recorder;
    if (record)
    {
        recorder.emplace(stage);
        figures.records.reserve(static_cast<std::size_t>(count));
    }
    const double busyStart = coresBusyMs();
    const double cpuStart = processorMs();
    const double mainStart = threadProcessorMs();
    for (int i = 0; i < count; ++i)
    {
        if (recorder)
        {
            recorder->restart();
        }
        const std::size_t allocationsBefore = zq::test::allocationsInProcess();
        const auto start = std::chrono::steady_clock::now();
        if (measured)
        {
            measuredFrame(stage, empty);
        }
        else
        {
            stage.drawFrame();
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        figures.allocations.push_back(zq::test::allocationsInProcess() - allocationsBefore);
        figures.wallMs.push_back(took.count());
        if (recorder)
        {
            figures.records.push_back(recorder->after(took.count()));
        }
    }
    figures.cpuMsPerFrame = (processorMs() - cpuStart) / count;
    figures.mainMsPerFrame = (threadProcessorMs() - mainStart) / count;
    const double busyEnd = coresBusyMs();
    figures.foreignMsPerFrame =
        busyStart >= 0.0 && busyEnd >= 0.0 ? (busyEnd - busyStart) / count - figures.cpuMsPerFrame : 0.0;
    return figures;
}

// Each frame's record as one line of `file`, then one line on stdout that sets the mean figures of the slowest 2%
// of the frames against those of the middle fifth (by wall time):
//   world_frame_slow 1024x768 monsters=100 place=hero frames=4 wall_ms=31.2/17.9 main_run_ms=.. main_wait_ms=..
//     driver_run_ms=.. driver_wait_ms=.. other_run_ms=.. other_wait_ms=.. switches=.. ticks=.. actions=..
//     blending=.. allocations=.. particles=.. pipelines=.. foreign_ms=.. (each slow/middle)
void logFrames(const std::vector<FrameRecord>& records, const std::string& name, std::FILE* file)
{
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const FrameRecord& r = records[i];
        std::fprintf(file, "%s\t%zu\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%ld\t%d\t%d\t%d\t%zu\t%zu\t%zu\t%.1f\n",
                     name.c_str(), i, r.wallMs, r.threads.main.runMs, r.threads.main.waitMs, r.threads.driver.runMs,
                     r.threads.driver.waitMs, r.threads.other.runMs, r.threads.other.waitMs, r.involuntarySwitches,
                     r.ticks, r.actionsChanged, r.blending, r.allocations, r.particles, r.pipelines, r.foreignMs);
    }
    std::fflush(file);
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&records](std::size_t a, std::size_t b) { return records[a].wallMs < records[b].wallMs; });
    const std::size_t slow = std::max<std::size_t>(1, order.size() / 50);
    const std::size_t middleFirst = order.size() * 2 / 5;
    const std::size_t middleCount = std::max<std::size_t>(1, order.size() / 5);
    const auto mean = [&](std::size_t first, std::size_t count, auto figure)
    {
        double sum = 0.0;
        for (std::size_t i = first; i < first + count && i < order.size(); ++i)
        {
            sum += static_cast<double>(figure(records[order[i]]));
        }
        return sum / static_cast<double>(count);
    };
    std::string line = "world_frame_slow " + name + " frames=" + std::to_string(slow);
    const auto add = [&](const char* label, auto figure)
    {
        char text[96];
        std::snprintf(text, sizeof text, " %s=%.2f/%.2f", label, mean(order.size() - slow, slow, figure),
                      mean(middleFirst, middleCount, figure));
        line += text;
    };
    add("wall_ms", [](const FrameRecord& r) { return r.wallMs; });
    add("main_run_ms", [](const FrameRecord& r) { return r.threads.main.runMs; });
    add("main_wait_ms", [](const FrameRecord& r) { return r.threads.main.waitMs; });
    add("driver_run_ms", [](const FrameRecord& r) { return r.threads.driver.runMs; });
    add("driver_wait_ms", [](const FrameRecord& r) { return r.threads.driver.waitMs; });
    add("other_run_ms", [](const FrameRecord& r) { return r.threads.other.runMs; });
    add("other_wait_ms", [](const FrameRecord& r) { return r.threads.other.waitMs; });
    add("switches", [](const FrameRecord& r) { return r.involuntarySwitches; });
    add("ticks", [](const FrameRecord& r) { return r.ticks; });
    add("actions", [](const FrameRecord& r) { return r.actionsChanged; });
    add("blending", [](const FrameRecord& r) { return r.blending; });
    add("allocations", [](const FrameRecord& r) { return r.allocations; });
    add("particles", [](const FrameRecord& r) { return r.particles; });
    add("pipelines", [](const FrameRecord& r) { return r.pipelines; });
    add("foreign_ms", [](const FrameRecord& r) { return r.foreignMs; });
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// `count` frames in blocks of ten, alternately with the mid-frame flush and without; each side's frame times.
std::array<std::vector<double>, 2> timeAlternating(zq::bench::WorldStage& stage, int count)
{
    std::array<std::vector<double>, 2> times; // with, without
    for (int i = 0; i < count; ++i)
    {
        const bool with = i / 10 % 2 == 0;
        stage.scene->testState().midFrameFlush = with;
        const auto start = std::chrono::steady_clock::now();
        measuredFrame(stage, false);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times[with ? 0 : 1].push_back(took.count());
    }
    return times;
}

// Every fifth frame takes a screenshot into `folder`; the times of those frames and of the others. As the game
// does, the frame's pixels read back after its present are handed to the worker pool; or, for comparison, encoded
// and written on the frame's own thread.
void timeScreenshots(zq::bench::WorldStage& stage, int shots, bool onWorkers, const std::filesystem::path& folder)
{
    zq::ScreenshotWriter writer(stage.workers);
    std::vector<double> shotMs;
    std::vector<double> plainMs;
    for (int i = 0; i < shots * 5; ++i)
    {
        const bool shot = i % 5 == 4;
        const auto start = std::chrono::steady_clock::now();
        if (shot)
        {
            stage.device->requestCapture();
        }
        stage.drawFrame();
        if (std::optional<zq::Image> capture = shot ? stage.device->takeCapture() : std::nullopt)
        {
            if (onWorkers)
            {
                writer.save(std::move(*capture), folder, zq::localTimeNow());
            }
            else
            {
                zq::saveScreenshot(folder, capture->width, capture->height, capture->pixels, zq::localTimeNow());
            }
        }
        while (writer.takeFinished())
        {
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        (shot ? shotMs : plainMs).push_back(took.count());
    }
    while (writer.waitForOldest())
    {
        writer.takeFinished();
    }
    std::printf("world_frame_screenshot %dx%d monsters=%d saving=%s median_ms=%.2f max_ms=%.2f plain_median_ms=%.2f "
                "plain_max_ms=%.2f\n",
                static_cast<int>(stage.frame.width), static_cast<int>(stage.frame.height), stage.placed,
                onWorkers ? "workers" : "inline", percentile(shotMs, 0.5), percentile(shotMs, 1.0),
                percentile(plainMs, 0.5), percentile(plainMs, 1.0));
    std::fflush(stdout);
}

// The next frame, read back and written to `path`.
void writePicture(zq::bench::WorldStage& stage, const std::filesystem::path& path)
{
    stage.device->requestCapture();
    stage.drawFrame();
    const std::optional<zq::Image> capture = stage.device->takeCapture();
    if (!capture || !zq::test::writePng(path, capture->width, capture->height, capture->pixels))
    {
        std::fprintf(stderr, "world_frame_bench: the picture %s was not written\n", path.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl+C and a time-out's SIGTERM end the bench: SDL would turn them into a quit event no loop here reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int frames = 200;
    int warmFrames = 20;
    int shots = 20;
    bool wholeTerrain = false;
    bool noGround = false;
    bool noShadows = false;
    bool keepClearTriangles = false;
    bool twoPassGround = false;
    bool fullModelShader = false;
    bool bodiesAfterGround = false;
    bool kitMonsters = false;
    bool fullShadows = false;
    bool noMidFlush = false;
    bool abMidFlush = false;
    bool plainRows = false;
    std::string only;
    std::filesystem::path pictures;
    std::filesystem::path frameLog;
    int anisotropy = 0; // the game's on this context
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
        {
            frames = std::max(1, std::atoi(argv[i + 1]));
        }
        if (std::strcmp(argv[i], "--warm") == 0 && i + 1 < argc)
        {
            warmFrames = std::max(0, std::atoi(argv[i + 1]));
        }
        if (std::strcmp(argv[i], "--anisotropy") == 0 && i + 1 < argc)
        {
            anisotropy = std::atoi(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--no-ground") == 0)
        {
            noGround = true;
        }
        if (std::strcmp(argv[i], "--no-shadows") == 0)
        {
            noShadows = true;
        }
        if (std::strcmp(argv[i], "--whole-terrain") == 0)
        {
            wholeTerrain = true;
        }
        if (std::strcmp(argv[i], "--keep-clear-triangles") == 0)
        {
            keepClearTriangles = true;
        }
        if (std::strcmp(argv[i], "--two-pass-ground") == 0)
        {
            twoPassGround = true;
        }
        if (std::strcmp(argv[i], "--bodies-after-ground") == 0)
        {
            bodiesAfterGround = true;
        }
        if (std::strcmp(argv[i], "--full-model-shader") == 0)
        {
            fullModelShader = true;
        }
        if (std::strcmp(argv[i], "--no-mid-flush") == 0)
        {
            noMidFlush = true;
        }
        if (std::strcmp(argv[i], "--ab-mid-flush") == 0)
        {
            abMidFlush = true;
        }
        if (std::strcmp(argv[i], "--full-shadows") == 0)
        {
            fullShadows = true;
        }
        if (std::strcmp(argv[i], "--plain-rows") == 0)
        {
            plainRows = true;
        }
        if (std::strcmp(argv[i], "--kit-monsters") == 0)
        {
            kitMonsters = true;
        }
        if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc)
        {
            pictures = argv[i + 1];
        }
        if (std::strcmp(argv[i], "--frame-log") == 0 && i + 1 < argc)
        {
            frameLog = argv[i + 1];
        }
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
        {
            only = argv[i + 1];
        }
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0)
        {
            frames = 2;
            warmFrames = 1;
            shots = 1;
        }
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> logOwner(
        frameLog.empty() ? nullptr : std::fopen(frameLog.c_str(), "w"), &std::fclose);
    std::FILE* logFile = logOwner.get();
    if (!frameLog.empty())
    {
        if (logFile == nullptr)
        {
            std::fprintf(stderr, "world_frame_bench: the frame log %s cannot be written\n", frameLog.c_str());
            return 1;
        }
        std::fprintf(logFile, "case\tframe\twall_ms\tmain_run_ms\tmain_wait_ms\tdriver_run_ms\tdriver_wait_ms\t"
                              "other_run_ms\tother_wait_ms\tswitches\tticks\tactions\tblending\tallocations\t"
                              "particles\tpipelines\tforeign_ms\n");
    }
    for (const Size size : kSizes)
    {
        const auto caseName = [&size](int monsters, const Place& place)
        {
            return std::to_string(size.width) + "x" + std::to_string(size.height) +
                   " monsters=" + std::to_string(monsters) + " place=" + place.name;
        };
        const auto wanted = [&only](const std::string& name) { return name.find(only) != std::string::npos; };
        const std::string emptyName = std::to_string(size.width) + "x" + std::to_string(size.height) + " empty";
        if (!wanted(emptyName) && std::none_of(kPlaces.begin(), kPlaces.end(),
                                               [&](const Place& place)
                                               { return wanted(caseName(0, place)) || wanted(caseName(100, place)); }))
        {
            continue;
        }
        zq::bench::WorldStage stage("zq-world-frame-bench", size.width, size.height, anisotropy,
                                    kitMonsters ? zq::bench::StageMonsters::kit : zq::bench::StageMonsters::demo);
        if (!stage.loaded())
        {
            std::fprintf(stderr, "world_frame_bench: the demo map did not load\n");
            return 1;
        }
        const int usedAnisotropy = anisotropy > 0 ? anisotropy : zq::contextWorldAnisotropy();
        stage.scene->testState().terrain.setBlockTest(!wholeTerrain);
        // The game's options that leave the ground and the shadows out.
        stage.settings.antilag[3] = noGround;
        stage.settings.antilag[1] = noShadows;
        stage.renderer.splitShaders = !fullModelShader;
        stage.renderer.cornersByPosition = !fullShadows;
        stage.renderer.unfogNearShadows = !fullShadows;
        stage.scene->testState().bodiesBeforeGround = !bodiesAfterGround;
        stage.scene->testState().midFrameFlush = !noMidFlush;
        if (keepClearTriangles || twoPassGround)
        {
            stage.scene->testState().terrain.build(stage.scene->testState().world->terrainSource(), keepClearTriangles,
                                                   twoPassGround);
        }
        if (wanted(emptyName))
        {
            timeFrames(stage, warmFrames, true, true);
            const Figures figures = timeFrames(stage, frames, true, true);
            std::printf("world_frame_empty %dx%d median_ms=%.2f p99_ms=%.2f cpu_ms=%.2f main_ms=%.2f allocs=%zu\n",
                        size.width, size.height, percentile(figures.wallMs, 0.5), percentile(figures.wallMs, 0.99),
                        figures.cpuMsPerFrame, figures.mainMsPerFrame, medianOf(figures.allocations));
            std::fflush(stdout);
        }
        for (const int monsters : {0, 100})
        {
            for (const Place& place : kPlaces)
            {
                if (!wanted(caseName(monsters, place)))
                {
                    continue;
                }
                stage.placeHero(place.x, place.y, monsters, 2, !plainRows);
                timeFrames(stage, warmFrames, false);
                const Figures figures = timeFrames(stage, frames, true, false, logFile != nullptr);
                std::printf(
                    "world_frame %dx%d monsters=%d median_ms=%.2f p99_ms=%.2f cpu_ms=%.2f main_ms=%.2f place=%s "
                    "anisotropy=%d monster_look=%s in_view=%d drawn=%d foreign_ms=%.2f allocs=%zu\n",
                    size.width, size.height, monsters, percentile(figures.wallMs, 0.5),
                    percentile(figures.wallMs, 0.99), figures.cpuMsPerFrame, figures.mainMsPerFrame, place.name,
                    usedAnisotropy, kitMonsters ? "kit" : "demo", stage.placedInView(), stage.placedDrawn(),
                    figures.foreignMsPerFrame, medianOf(figures.allocations));
                std::fflush(stdout);
                if (logFile != nullptr)
                {
                    logFrames(figures.records, caseName(monsters, place), logFile);
                }
                if (abMidFlush)
                {
                    const std::array<std::vector<double>, 2> times = timeAlternating(stage, std::max(frames, 20));
                    stage.scene->testState().midFrameFlush = !noMidFlush;
                    std::printf("world_frame_ab %dx%d monsters=%d place=%s mid_flush_median_ms=%.2f "
                                "mid_flush_p99_ms=%.2f no_mid_flush_median_ms=%.2f no_mid_flush_p99_ms=%.2f\n",
                                size.width, size.height, monsters, place.name, percentile(times[0], 0.5),
                                percentile(times[0], 0.99), percentile(times[1], 0.5), percentile(times[1], 0.99));
                    std::fflush(stdout);
                }
                if (!pictures.empty())
                {
                    std::filesystem::create_directories(pictures);
                    writePicture(stage,
                                 pictures / (std::to_string(size.width) + "x" + std::to_string(size.height) +
                                             "-monsters=" + std::to_string(monsters) + "-" + place.name + ".png"));
                }
            }
        }
        if (size.width == 1024 && only.empty())
        {
            const std::filesystem::path folder = zq::bench::worldStageRoot("zq-world-frame-shots");
            stage.placeHero(kPlaces[0].x, kPlaces[0].y, 100, 2, !plainRows);
            timeFrames(stage, warmFrames, false);
            for (const bool onWorkers : {true, false})
            {
                timeScreenshots(stage, shots, onWorkers, folder);
            }
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    return 0;
}
