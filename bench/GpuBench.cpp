// Throughput of the graphics layer on the software GL driver: 10k instanced quads a frame.
#include "graphics/gpu/Gpu.hpp"
#include "graphics/gpu/WindowSurface.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

using namespace zq::gpu;

// Draws the same random quads frame after frame into a small hidden window and varies only how
// they are split into draws. The first benchmark uses a single draw, the second many small ones,
// and the third adds a uniform update to each of those, so the differences show the cost per draw
// and per update. All three go through runFrames and share one Scene, created by the first of them
// to run.
constexpr int kSide = 256;
constexpr int kQuads = 10000;

// The placement holds the centre in xy and the half size in zw. Depth follows from the centre's x:
// -1 gives 0 and 1 gives 1, so quads further left lie in front.
constexpr const char* kVertex = R"(#version 330
layout(std140) uniform Params
{
    vec4 scale;
};
in vec2 corner;
in vec4 placement;
in vec4 color;
out vec4 vColor;
void main()
{
    gl_Position = vec4(placement.xy + corner * placement.zw * scale.x, placement.x * 0.5 + 0.5, 1.0);
    vColor = color;
}
)";

constexpr const char* kFragment = R"(#version 330
in vec4 vColor;
out vec4 fragColor;
void main()
{
    fragColor = vColor;
}
)";

// The vertex layout in Scene describes these bytes: four floats fill offsets 0 to 15 and the
// colour starts at 16, 20 bytes in all. A change here needs the same change there.
struct Instance
{
    float x, y, w, h;
    std::uint8_t rgba[4];
};

/// One window, context and set of resources for every benchmark of the program.
struct Scene
{
    Scene()
    {
        // Ctrl+C and a time-out's SIGTERM end the bench, not a quit event nothing reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_VIDEO);
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set first. Version 3.3 core matches the #version 330 of the shaders.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("gpu bench", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        if (context == nullptr)
        {
            std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
            return;
        }
        Desc desc;
        desc.uniformBufferSize = 0x2000000; // as the application sets it up
        setup(desc);
        static const std::array<float, 8> corners{-1, -1, 1, -1, 1, 1, -1, 1};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        static const std::array<std::uint16_t, 6> quadIndices{0, 1, 2, 0, 2, 3};
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-1.0f, 1.0f);
        data.resize(kQuads);
        for (Instance& i : data)
        {
            // With corners at -1 and 1, a half size of 0.01 makes a quad 0.02 wide, about 2.6 of
            // the window's 256 pixels, so filling pixels stays a small part of the work.
            i = {position(random), position(random), 0.01f, 0.01f, {200, 100, 50, 255}};
        }
        BufferDesc vb;
        vb.data = {corners.data(), sizeof corners};
        vertices = makeBuffer(vb);
        BufferDesc ib;
        ib.type = BufferType::IndexBuffer;
        ib.data = {quadIndices.data(), sizeof quadIndices};
        indices = makeBuffer(ib);
        BufferDesc inst;
        // Only the size is given, 200000 bytes for 10000 instances; frame() uploads the contents
        // each time.
        inst.size = data.size() * sizeof(Instance);
        inst.usage = Usage::Stream;
        instances = makeBuffer(inst);
        ShaderDesc sd;
        sd.vertexFunc.source = kVertex;
        sd.fragmentFunc.source = kFragment;
        // The index ties each name to the layout entry of the same index in the pipeline below.
        sd.attrs[0].glslName = "corner";
        sd.attrs[1].glslName = "placement";
        sd.attrs[2].glslName = "color";
        // 16 bytes, the single vec4 of the block and the four floats that frame() passes.
        sd.uniformBlocks[0] = {ShaderStage::Vertex, 16, "Params"};
        PipelineDesc pd;
        pd.shader = makeShader(sd);
        pd.layout.attrs[0].format = VertexFormat::Float2;
        pd.layout.attrs[1] = {1, 0, VertexFormat::Float4};
        pd.layout.attrs[2] = {1, 16, VertexFormat::UByte4N};
        // Buffer 1 advances once per quad, while the corners in buffer 0 are read anew for each
        // instance.
        pd.layout.buffers[1].stepFunc = VertexStep::PerInstance;
        pd.indexType = IndexType::Uint16;
        pd.depth.compare = CompareFunc::LessEqual;
        pd.depth.writeEnabled = true;
        pipeline = makePipeline(pd);
    }

    ~Scene()
    {
        // The graphics layer shuts down while its GL context still exists; the context goes next,
        // then its window.
        shutdown();
        if (context != nullptr)
        {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    /// One frame of draws, each of quadsPerDraw instances, then a wait until the GPU has finished it. With
    /// uniformsPerDraw, every draw gets its own uniform block as renderers that change state between draws do.
    void frame(int quadsPerDraw, bool uniformsPerDraw)
    {
        updateBuffer(instances, {data.data(), data.size() * sizeof(Instance)});
        Pass pass;
        pass.swapchain.width = kSide;
        pass.swapchain.height = kSide;
        beginPass(pass);
        applyPipeline(pipeline);
        const std::array<float, 4> params{1.0f, 0.0f, 0.0f, 0.0f};
        applyUniforms(0, {params.data(), sizeof params});
        // quadsPerDraw has to divide kQuads, or the last draw would read past the end of the
        // instances. With 10 the loop makes 1000 draws, with 10000 just one.
        for (int first = 0; first < kQuads; first += quadsPerDraw)
        {
            Bindings b;
            b.vertexBuffers[0] = vertices;
            b.vertexBuffers[1] = instances;
            // The offset is in bytes: the draw that starts at quad 30 begins at byte 600.
            b.vertexBufferOffsets[1] = first * static_cast<int>(sizeof(Instance));
            b.indexBuffer = indices;
            applyBindings(b);
            if (uniformsPerDraw)
            {
                // The values are the same as before, so the picture doesn't change and only the
                // cost of the update is added.
                applyUniforms(0, {params.data(), sizeof params});
            }
            draw(0, 6, quadsPerDraw);
        }
        endPass();
        commit();
        // Without the wait a pass could end while its draws are still queued, and the time would
        // cover little more than handing them over.
        Fence fence = insertFence();
        waitFence(fence, 1'000'000'000);
        deleteFence(fence);
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Buffer vertices;
    Buffer indices;
    Buffer instances;
    Pipeline pipeline;
    std::vector<Instance> data;
};

Scene& scene()
{
    // Built on the first call, after main has begun, and destroyed at program exit.
    static Scene s;
    return s;
}

void runFrames(benchmark::State& state, int quadsPerDraw, bool uniformsPerDraw = false)
{
    Scene& s = scene();
    if (s.context == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
    {
        s.frame(quadsPerDraw, uniformsPerDraw);
    }
    state.counters["quads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
    // Frames times draws per frame: 10000 / 10 = 1000 draws for each iteration of the split runs.
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kQuads / quadsPerDraw,
                                                   benchmark::Counter::kIsRate);
}

void tenThousandQuadsInOneDraw(benchmark::State& state)
{
    runFrames(state, kQuads);
}
BENCHMARK(tenThousandQuadsInOneDraw)->Unit(benchmark::kMillisecond);

void tenThousandQuadsInDrawsOfTen(benchmark::State& state)
{
    runFrames(state, 10);
}
BENCHMARK(tenThousandQuadsInDrawsOfTen)->Unit(benchmark::kMillisecond);

void tenThousandQuadsInDrawsOfTenWithUniformsEach(benchmark::State& state)
{
    runFrames(state, 10, true);
}
BENCHMARK(tenThousandQuadsInDrawsOfTenWithUniformsEach)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
