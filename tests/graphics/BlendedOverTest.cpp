// The shader's copy of the driver's alpha blending (kBlendedOverGlsl) against the blending itself: one frame drawn
// as a layer under and a layer blended over it, one drawn by a shader that mixes the two itself, equal to the byte.
#include "graphics/LitShader.hpp"
#include "tests/graphics/GlWindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{

namespace gpu = zq::gpu;
using zq::testing::GlWindow;

// 16 x 16 tiles of 256 x 256 pixels.
constexpr int kBlendSide = 4096;

constexpr const char* kVertex = R"(#version 330
in vec2 position;
void main()
{
    gl_Position = vec4(position, 0.5, 1.0);
}
)";

// Every pixel makes its own colours under and over and its alpha. Red covers every triple of bytes: the byte under
// is the pixel's row in its tile, the byte over its column, the alpha's byte its tile, each shifted by up to half a
// step either way (ties included). Green takes any values, out of 0..1 too; blue values halfway between two bytes.
constexpr const char* kFragmentHead = R"(#version 330
layout(std140) uniform FragmentParams
{
    vec4 Mode; // 0 the layer under, 1 the layer over, 2 both mixed
};
out vec4 FragColor;

uint hash(uvec2 p, uint salt)
{
    uint h = p.x * 0x9E3779B1u ^ p.y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// A byte value moved by -0.5 .. +0.496 of a step.
float near(float byte, uint h)
{
    return (byte + float(h & 255u) / 256.0 - 0.5) / 255.0;
}

float wide(uint h)
{
    return float(h & 0xFFFFu) / 65535.0 * 1.2 - 0.1;
}
)";

constexpr const char* kFragmentMain = R"(
void main()
{
    uvec2 p = uvec2(gl_FragCoord.xy);
    uvec2 inTile = p & 255u;
    float tile = float((p.x >> 8) + 16u * (p.y >> 8));
    vec3 under = vec3(near(float(inTile.y), hash(p, 1u)), wide(hash(p, 2u)), (float(inTile.x) + 0.5) / 255.0);
    vec4 over = vec4(near(float(inTile.x), hash(p, 3u)), wide(hash(p, 4u)), (float(inTile.y) + 0.5) / 255.0,
                     near(tile, hash(p, 5u)));
    if (Mode.x == 0.0)
    {
        FragColor = vec4(under, 1.0);
    }
    else if (Mode.x == 1.0)
    {
        FragColor = over;
    }
    else
    {
        FragColor = vec4(blendedOver(over, under), 1.0);
    }
}
)";

TEST(BlendedOverTest, aShaderMixingTwoLayersGivesTheBytesOfTheDriversBlending)
{
    GlWindow gl(kBlendSide, kBlendSide);
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::string fragment = std::string(kFragmentHead) + zq::kBlendedOverGlsl + kFragmentMain;
    gpu::ShaderDesc sd;
    sd.vertexFunc.source = kVertex;
    sd.fragmentFunc.source = fragment.c_str();
    sd.attrs[0].glslName = "position";
    sd.uniformBlocks[0] = {gpu::ShaderStage::Fragment, 16, "FragmentParams"};
    sd.label = "blended over";
    const gpu::Shader shader = gpu::makeShader(sd);
    const std::array<float, 12> screen{-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    gpu::BufferDesc bd;
    bd.data = {screen.data(), sizeof screen};
    const gpu::Buffer quad = gpu::makeBuffer(bd);
    gpu::PipelineDesc pd;
    pd.shader = shader;
    pd.layout.attrs[0].format = gpu::VertexFormat::Float2;
    const gpu::Pipeline plain = gpu::makePipeline(pd);
    pd.color.blend = {true,
                      gpu::BlendFactor::SrcAlpha,
                      gpu::BlendFactor::OneMinusSrcAlpha,
                      gpu::BlendOp::Add,
                      gpu::BlendFactor::SrcAlpha,
                      gpu::BlendFactor::OneMinusSrcAlpha,
                      gpu::BlendOp::Add};
    const gpu::Pipeline blended = gpu::makePipeline(pd);

    // Each step: the pipeline and the mode.
    const auto frame = [&](std::initializer_list<std::pair<gpu::Pipeline, float>> steps)
    {
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), {0.0f, 0.0f, 0.0f, 1.0f});
        for (const auto& [pipeline, mode] : steps)
        {
            gpu::applyPipeline(pipeline);
            gpu::Bindings bindings;
            bindings.vertexBuffers[0] = quad;
            gpu::applyBindings(bindings);
            const std::array<float, 4> params{mode, 0.0f, 0.0f, 0.0f};
            gpu::applyUniforms(0, {params.data(), sizeof params});
            gpu::draw(0, 6, 1);
        }
        gl.context->endPass();
        gl.device->present();
        return gl.device->takeCapture();
    };
    const std::optional<zq::Image> driver = frame({{plain, 0.0f}, {blended, 1.0f}});
    const std::optional<zq::Image> shaded = frame({{plain, 2.0f}});
    gpu::destroyPipeline(blended);
    gpu::destroyPipeline(plain);
    gpu::destroyBuffer(quad);
    gpu::destroyShader(shader);
    ASSERT_TRUE(driver && shaded);
    ASSERT_EQ(driver->pixels.size(), static_cast<std::size_t>(kBlendSide) * kBlendSide * 3);
    ASSERT_EQ(shaded->pixels.size(), driver->pixels.size());

    // Counted only when they differ: byte by byte, the loop would take seconds in the checked build.
    const std::vector<std::uint8_t>& want = driver->pixels;
    const std::vector<std::uint8_t>& got = shaded->pixels;
    if (want != got)
    {
        std::array<std::size_t, 3> differing{};
        int largest = 0;
        std::size_t first = want.size();
        for (std::size_t i = 0; i < want.size(); ++i)
        {
            const int difference = std::abs(want[i] - got[i]);
            if (difference != 0)
            {
                ++differing[i % 3];
                largest = std::max(largest, difference);
                first = std::min(first, i);
            }
        }
        ADD_FAILURE() << "largest difference " << largest << "; red " << differing[0] << ", green " << differing[1]
                      << ", blue " << differing[2] << " bytes differ; the first at x " << first / 3 % kBlendSide
                      << ", row " << first / 3 / kBlendSide << ", channel " << first % 3 << ": driver "
                      << int{want[first]} << ", shader " << int{got[first]};
    }
    // The colours drawn were not all alike: red holds every byte value.
    std::array<bool, 256> seen{};
    const std::uint8_t* const pixels = want.data();
    for (std::size_t i = 0; i < want.size(); i += 3)
    {
        seen[pixels[i]] = true;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

} // namespace
