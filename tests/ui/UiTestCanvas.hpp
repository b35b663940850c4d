// The canvas, texture cache and audio of interface tests: the recording graphics backend, a carried font at a
// 640x480 window (one pixel per interface unit), flat textures and an audio system that records.
#pragma once

#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/Input.hpp"
#include "core/Settings.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zq::test
{

class UiTest : public ::testing::Test
{
protected:
    UiTest()
    {
        canvas.beginFrame(640, 480);
        canvas.recording = true;
        audio.setRecording(true);
    }

    /// The recorded calls of one kind, in order.
    std::vector<UiCall> callsOf(UiCall::Kind kind) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : canvas.calls)
        {
            if (call.kind == kind)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    /// The paths played since the last call.
    std::vector<std::string> playedSounds()
    {
        std::vector<std::string> paths;
        for (const Audio::SoundRequest& request : audio.takeRecorded())
        {
            paths.push_back(request.path);
        }
        return paths;
    }

    GraphicsContext graphicsContext{gpu::Environment{}, gpu::Backend::Dummy};
    DataFolder data{zq::test::outputFolder() / "no-such-data-folder"};
    TextureCache textures{data};
    UiCanvas canvas{embeddedFont(1), 12.0f};
    Audio audio{[](std::string_view) { return std::optional<std::vector<std::uint8_t>>{}; }};
    Input input;
};

/// A recording canvas with the faces the game draws with by default (the settings' font family and height, and its
/// bold face) at its smallest window, 640 x 480: where a text's width decides whether it fits.
inline std::unique_ptr<UiCanvas> defaultGameCanvas()
{
    const Settings defaults;
    auto canvas = std::make_unique<UiCanvas>(loadFontFile(defaults.fontName).value_or(FontBytes{}),
                                             static_cast<float>(defaults.fontHeight));
    canvas->setBoldFont(loadBoldFontFile(defaults.fontName).value_or(FontBytes{}));
    canvas->beginFrame(640, 480);
    canvas->recording = true;
    return canvas;
}

inline bool sameRect(const UiRect& actual, const UiRect& expected)
{
    constexpr float kTolerance = 1e-3f;
    return std::abs(actual.x - expected.x) < kTolerance && std::abs(actual.y - expected.y) < kTolerance &&
           std::abs(actual.width - expected.width) < kTolerance &&
           std::abs(actual.height - expected.height) < kTolerance;
}

} // namespace zq::test

namespace zq
{

/// For failure messages of the tests (found by argument lookup).
inline std::ostream& operator<<(std::ostream& out, const UiRect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace zq
