// The interface of every scene: the application drives exactly one current scene through these operations.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zq
{

struct FrameInfo;
class Input;

/// RGBA in 0..1.
using ClearColor = std::array<float, 4>;

/// A scene overrides what it needs; prepare, render and nextScene have no default. All calls come from the
/// main thread, one at a time; an exception from any of them ends the program through the fatal-error path.
class Scene
{
public:
    virtual ~Scene() = default;

    /// Once per elapsed fixed step (0 to 10 times a frame), with the step length in seconds.
    virtual void simulate(float /*step*/) {}
    /// Once every frame after the simulation steps, rendered or not.
    virtual void handleInput(const Input& /*input*/, const FrameInfo& /*frame*/) {}
    /// Once per rendered frame before the pass: collect and upload, draw nothing.
    virtual void prepare(const FrameInfo& frame) = 0;
    /// Once per rendered frame inside the pass: issue the draws.
    virtual void render(const FrameInfo& frame) = 0;
    /// The pass clears to this colour (depth to 1); asked after prepare.
    virtual ClearColor clearColor() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Text input is switched to match, every frame after the input step.
    virtual bool wantsTextInput() const { return false; }
    /// A screenshot was written; `name` is the name of its file.
    virtual void screenshotTaken(const std::string& /*name*/) {}
    /// A screenshot could not be written, for `reason`.
    virtual void screenshotFailed(const std::string& /*name*/, const std::string& /*reason*/) {}
    /// False skips this frame's rendering entirely.
    virtual bool shouldRender() const { return true; }
    /// A non-empty text becomes the window title as it stands; empty selects the default title. Asked every
    /// frame; the text stays valid until the next call.
    virtual std::string_view windowTitle(float /*fps*/) const { return {}; }
    /// True ends the main loop at the top of the next frame.
    virtual bool quitRequested() const { return false; }
    /// The game ends with this scene current (the window's close, a signal, or the scene's own quit): the last word
    /// to the server, such as what the player set that it must keep. What is queued here is given a short, bounded
    /// time to go out before the connections close.
    virtual void finishGame() {}
    /// A notice for the tray balloon, handed out once.
    virtual std::optional<std::string> takeTrayNotice() { return std::nullopt; }
    /// The successor, built by this scene on the same services; null to stay. Asked once every frame.
    virtual std::unique_ptr<Scene> nextScene() = 0;
    /// {top fraction, right fraction} of a drag band for a borderless window; asked of the first scene only.
    virtual std::optional<std::pair<float, float>> dragArea() const { return std::nullopt; }
    /// True once to minimise the window.
    virtual bool takeMinimizeRequest() { return false; }
};

} // namespace zq
