// The per-tick effects of 200 monsters and NPCs of mixed model kinds and types on 90-bone poses, and one
// monster cloth tick per cloth kind on the kit monster (recording backend), with the draw preparation.
#include "core/DataFolder.hpp"
#include "data/CharacterModels.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/Cloth.hpp"
#include "world/MonsterCloth.hpp"
#include "world/ObjectEffects.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace
{

// Measures two kinds of monster work apart from the rest of the game. The first benchmark builds
// poses by hand, calls objectEffectsTick for each monster in turn and counts the requests it puts
// out. The second writes kit models to a temporary folder, loads one through the library, makes
// the cloth for the type its argument picks, then ticks it and prepares its draw in each pass.
// Random engine and glow states carry over from pass to pass in the first, cloth and the shared
// wind in the second.
void BM_ObjectEffectsTick(benchmark::State& state)
{
    constexpr int kMonsters = 200;
    // (model kind, type, action, frame): busy rows of both tables, the trails and the glitter.
    struct Row
    {
        int kind;
        int type;
        int action;
        float frame;
    };
    static constexpr std::array<Row, 20> kRows{
        {{0, 1, 0, 17.0f},  {2, 1, 3, 2.0f},   {5, 1, 6, 8.5f},    {11, 1, 0, 0.0f},   {12, 1, 0, 0.0f},
         {28, 1, 3, 0.0f},  {29, 1, 0, 0.0f},  {32, 1, 6, 3.0f},   {37, 1, 3, 0.0f},   {41, 57, 2, 0.0f},
         {42, 59, 0, 0.0f}, {44, 63, 2, 0.0f}, {44, 60, 2, 0.0f},  {48, 1, 0, 0.0f},   {51, 1, 0, 0.0f},
         {-1, 69, 0, 0.0f}, {-1, 73, 0, 0.0f}, {-1, 231, 0, 0.0f}, {-1, 251, 0, 5.5f}, {-1, 242, 0, 0.0f}}};
    std::vector<zq::Matrix3x4> bones(90);
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        // Gives each bone its own place: bone 10 gets 10 in the first row of the last column and
        // 110 in the third.
        bones[i].at(0, 3) = static_cast<float>(i);
        bones[i].at(2, 3) = 100.0f + static_cast<float>(i);
    }
    // Sized up front and not resized later, because each pose keeps a pointer to its info.
    std::vector<zq::CharacterModelInfo> infos(kMonsters);
    std::vector<zq::MonsterPose> poses(kMonsters);
    std::vector<zq::ObjectGlow> states(kMonsters);
    for (int m = 0; m < kMonsters; ++m)
    {
        // Twenty rows over 200 monsters, so each row is used ten times.
        const Row& row = kRows[static_cast<std::size_t>(m) % kRows.size()];
        zq::CharacterModelInfo& info = infos[static_cast<std::size_t>(m)];
        // A row with kind -1 becomes info kind 1, the others kind 0 with the row's kind as monster
        // index.
        info.kind = row.kind >= 0 ? 0 : 1;
        info.monsterIndex = row.kind;
        zq::MonsterPose& pose = poses[static_cast<std::size_t>(m)];
        pose.type = row.type;
        pose.model = &info;
        pose.action = row.action;
        pose.frame = row.frame;
        pose.position = {static_cast<float>(m) * 100.0f, 0.0f, 0.0f};
        pose.lightColour = {1, 1, 1};
        // The poses share one bone array, which must outlive the loop.
        pose.bones = bones.data();
        pose.boneCount = static_cast<std::int32_t>(bones.size());
    }
    std::mt19937 engine(7);
    zq::MonsterTickOutput out;
    std::size_t requests = 0;
    float clock = 0.0f;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter reported at the end is the last tick's count, not a
        // sum over the run.
        requests = 0;
        for (int m = 0; m < kMonsters; ++m)
        {
            zq::MonsterPose& pose = poses[static_cast<std::size_t>(m)];
            pose.clockMs = clock;
            // Emptied for each monster, otherwise the sizes added below would count the earlier
            // monsters' requests again.
            out.clear();
            zq::objectEffectsTick(pose, states[static_cast<std::size_t>(m)], engine, out);
            requests += out.particles.size() + out.joints.size() + out.lights.size();
        }
        benchmark::DoNotOptimize(out.particles.data());
        clock += 40.0f;
    }
    state.SetItemsProcessed(state.iterations() * kMonsters);
    state.counters["requestsPerTick"] = static_cast<double>(requests);
}
BENCHMARK(BM_ObjectEffectsTick)->Unit(benchmark::kMicrosecond);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // An output stream does not create missing folders, so they are made first. The stream is a
    // temporary and closes at the end of its statement, so the file is complete before the library
    // reads it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Cloth kinds 1 to 5 (types 55, 71, 74, 77, 89): one tick and one draw preparation.
void BM_MonsterClothTick(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-object-effects-bench";
    writeFile(folder / "Monster/KitMonster.bmd",
              zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitMonster()), 10));
    writeFile(folder / "Monster/Monster57.bmd",
              zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitMonster57()), 10));
    const zq::DataFolder data(folder);
    zq::TextureCache textures(data);
    zq::ModelLibrary library(data, textures);
    const zq::Model* monster = library.load("Monster/KitMonster.bmd", "Monster/");
    static constexpr std::array<int, 5> kTypes{55, 71, 74, 77, 89};
    // Arguments count from 1 and the array from 0: argument 3 picks slot 2, type 74.
    const std::unique_ptr<zq::MonsterCloth> holder =
        zq::MonsterCloth::create(kTypes[static_cast<std::size_t>(state.range(0) - 1)], monster, &library);
    if (!holder)
    {
        state.SkipWithError("the kit monster's cloth was not made");
        return;
    }
    std::vector<zq::Matrix3x4> pose(monster->skeleton.boneCount());
    monster->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
    // The wind is shared state and the benchmark function is run several times, so it is reset
    // before the loop and again after it. Each run then starts alike and leaves nothing behind for
    // the next.
    zq::clothWind().reset();
    zq::ClothWind& wind = zq::clothWind();
    wind.factor = 0.4f;
    std::int64_t rebuilds = 0;
    for (auto _ : state)
    {
        holder->tick(monster->skeleton, zq::ActionFrame{}, 0.0f, 1.0f, {}, false);
        // Counts the ticks after which there is no cloth; the counter is a total over the run's
        // passes.
        rebuilds += holder->cloth() == nullptr ? 1 : 0;
        holder->prepareDraw(pose, zq::ActionFrame{}, zq::PoseOptions{}, 1.0f, {}, 0.5f);
        benchmark::DoNotOptimize(holder->drawPoints().data());
        // Nothing else in this loop advances the wind's tick count, so it is stepped here for the
        // next pass.
        ++wind.ticks;
    }
    zq::clothWind().reset();
    state.counters["breaks"] = static_cast<double>(rebuilds);
    state.counters["points"] = static_cast<double>(holder->drawPoints().size());
}
// Both ends are included. The range must stay within the five entries of kTypes, since the
// argument is used as an index.
BENCHMARK(BM_MonsterClothTick)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
