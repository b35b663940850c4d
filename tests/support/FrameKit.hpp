// The frame tests' offscreen set-up: a hidden GL window of the frame's size with the device and context on it, a
// scratch folder whose Data folder the test writes first and then opens (samplers and a texture cache over it),
// frames drawn in one pass and read back, and the interface canvas drawn over the window clear colour. A frame
// test then reads as what it draws and what it checks.
#pragma once

#include "core/DataFolder.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace zq::test
{

/// The window tests' clear colour (26, 26, 77 in the frame), and black.
inline constexpr std::array<float, 4> kInterfaceClear{0.1f, 0.1f, 0.3f, 1.0f};
inline constexpr std::array<float, 4> kBlack{0.0f, 0.0f, 0.0f, 1.0f};

/// A flat stand-in picture for an interface or effect texture: square, one colour (0xAABBGGRR).
struct FlatArt
{
    const char* path;
    int size;
    std::uint32_t colour;
};

/// Writes a solid-colour OZJ picture of `size` x `size`.
inline void writeSolidPicture(const std::filesystem::path& path, int size, Rgb colour)
{
    testkit::writeFile(path.string(),
                       testkit::solidOzj(size, static_cast<std::uint8_t>(colour[0]),
                                         static_cast<std::uint8_t>(colour[1]), static_cast<std::uint8_t>(colour[2])));
}

/// Writes each named picture into `folder` as a solid-colour OZJ of `size` x `size`.
inline void writeSolidPictures(const std::filesystem::path& folder, std::initializer_list<const char*> names, int size,
                               Rgb colour)
{
    for (const char* name : names)
    {
        writeSolidPicture(folder / name, size, colour);
    }
}

/// The kit sword as item 0's model, Item/Sword01.bmd, with its four textures (KitSword0 the blade) in the colours
/// given.
inline void writeKitSwordParts(const std::filesystem::path& root, const std::array<Rgb, 4>& colours)
{
    testkit::writeFile((root / "Item/Sword01.bmd").string(),
                       testkit::bmdFile(testkit::bmdBody(testkit::kitSword()), 10));
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        writeSolidPicture(root / "Item" / ("KitSword" + std::to_string(i) + ".OZJ"), 8, colours[i]);
    }
}

inline void writeKitSword(const std::filesystem::path& root, Rgb colour)
{
    writeKitSwordParts(root, {colour, colour, colour, colour});
}

/// A model layer drawn after the interface in the same pass: the renderer's models with the item camera.
struct ItemLayer
{
    ModelRenderer& renderer;
    RenderView camera;
};

/// A camera over a whole frame, and where world points land under it.
struct FrameCamera
{
    RenderView view;
    Matrix4x4 viewProjection;
    int width = 0;
    int height = 0;

    Pixel project(Vec3 p) const { return projectToFrame(viewProjection, p, width, height); }

    /// A point's distance in front of the camera along its axis, as the fog sees it.
    float depth(Vec3 p) const
    {
        return -(view.view.at(2, 0) * p.x + view.view.at(2, 1) * p.y + view.view.at(2, 2) * p.z + view.view.at(2, 3));
    }
};

class FrameKit
{
public:
    FrameKit(int frameWidth, int frameHeight) : width(frameWidth), height(frameHeight), gl(frameWidth, frameHeight) {}

    /// Makes the device and the context; false when there is no window (the failure is recorded).
    [[nodiscard]] bool start()
    {
        if (gl.window == nullptr)
        {
            return false;
        }
        gl.start();
        return true;
    }

    /// Indexes the Data folder as written so far and makes the samplers and the texture cache over it.
    void openData(int maxAnisotropy)
    {
        std::filesystem::create_directories(root);
        mData.emplace(root);
        mSamplers.emplace(maxAnisotropy);
        mTextures.emplace(*mData);
    }

    const DataFolder& data() const { return *mData; }
    const Samplers& samplers() const { return *mSamplers; }
    TextureCache& textures() { return *mTextures; }
    const Texture& white() const { return mTextures->white(); }

    void addFlatArt(std::initializer_list<FlatArt> art)
    {
        for (const FlatArt& a : art)
        {
            mTextures->addFlat(a.path, a.size, a.size, 1, a.colour);
        }
    }

    /// The stand-ins of what every window frame draws: its two back pictures and its close button.
    void addWindowArt()
    {
        addFlatArt({{"Interface/Item_Back01.jpg", 256, 0xff203040u},
                    {"Interface/Item_Back02.jpg", 256, 0xff203040u},
                    {"Interface/exit_01.jpg", 32, 0xff2020a0u}});
    }

    /// A camera from `eye` towards `target`, z up, over the whole frame.
    RenderView view(Vec3 eye, Vec3 target, float fieldOfView, float nearPlane, float farPlane) const
    {
        RenderView v;
        v.view = lookAt(eye, target, {0, 0, 1});
        v.projection =
            perspective(fieldOfView, static_cast<float>(width) / static_cast<float>(height), nearPlane, farPlane);
        v.viewportWidth = width;
        v.viewportHeight = height;
        return v;
    }

    /// The same camera with where world points land under it.
    FrameCamera camera(Vec3 eye, Vec3 target, float fieldOfView, float nearPlane, float farPlane) const
    {
        const RenderView v = view(eye, target, fieldOfView, nearPlane, farPlane);
        return FrameCamera{v, multiply(v.projection, v.view), width, height};
    }

    /// One frame: cleared to `clear`, `render` issued inside the pass, presented and read back; nothing when the
    /// device gave no frame. With a path, the frame is saved there as PNG for a look.
    std::optional<Image> capture(const std::array<float, 4>& clear, const std::function<void()>& render,
                                 const std::filesystem::path& png = {})
    {
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), clear);
        render();
        gl.context->endPass();
        gl.device->present();
        std::optional<Image> frame = gl.device->takeCapture();
        if (frame && !png.empty())
        {
            EXPECT_TRUE(writePng(png, frame->width, frame->height, frame->pixels)) << png;
        }
        return frame;
    }

    /// A world frame: the uploaded models of the renderer (if any) with the camera, then the uploaded batches over
    /// them, on `clear`.
    std::optional<Image> worldFrame(const std::array<float, 4>& clear, const FrameCamera& camera, ModelRenderer* models,
                                    std::initializer_list<SpriteBatch*> batches, const std::filesystem::path& png = {})
    {
        return capture(
            clear,
            [&]
            {
                if (models != nullptr)
                {
                    models->render(camera.view, *mSamplers, white(), 0);
                }
                for (SpriteBatch* batch : batches)
                {
                    render(*batch, camera.viewProjection);
                }
            },
            png);
    }

    /// An interface frame: the canvas as `prepare` fills it, over the window clear colour; with an item layer,
    /// its models are prepared in the same step and drawn after the canvas.
    std::optional<Image> interfaceFrame(UiCanvas& canvas, const std::function<void()>& prepare,
                                        const std::filesystem::path& png, ItemLayer* items = nullptr)
    {
        canvas.beginFrame(width, height);
        if (items != nullptr)
        {
            items->renderer.beginFrame();
        }
        prepare();
        canvas.upload();
        if (items != nullptr)
        {
            items->renderer.upload();
        }
        return capture(
            kInterfaceClear,
            [&]
            {
                canvas.render(*mSamplers, white(), -1);
                if (items != nullptr)
                {
                    items->renderer.render(items->camera, *mSamplers, white(), 2);
                }
            },
            png);
    }

    const int width;
    const int height;
    testing::GlWindow gl;
    const std::filesystem::path folder = scratchFolder();
    const std::filesystem::path root = folder / "Data";

private:
    // An uploaded batch over the whole frame.
    void render(SpriteBatch& batch, const Matrix4x4& viewProjection)
    {
        batch.render(viewProjection, 0, 0, width, height, *mSamplers, white(), -1);
    }

    // After the window: the graphics resources go before the device they live on.
    std::optional<DataFolder> mData;
    std::optional<Samplers> mSamplers;
    std::optional<TextureCache> mTextures;
};

} // namespace zq::test
