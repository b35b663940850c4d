// The demo road's shared machinery: stages with their log lines, pictures checked at pixels in regions of the
// 640 x 480 interface space, clicks and pointer moves in that space, and the points of the world on screen.
// The road's own stages (DemoRoad.cpp) and the world tour's (DemoTour.cpp) are built from these pieces.
#pragma once

#include "core/Image.hpp"
#include "core/Math.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tools/demoplay/DemoRoad.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zq
{
struct RenderView;
class CharacterScene;
class WorldScene;
} // namespace zq

namespace zq::demo
{

using Rgb = std::array<int, 3>;

// The interface space every position of the road is given in; the window may be larger.
inline constexpr float kInterfaceWidth = 640.0f;
inline constexpr float kInterfaceHeight = 480.0f;

/// A rectangle of a stage's picture, in interface units, whose pixels must mostly match.
struct Region
{
    std::string what;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::function<bool(const Rgb&)> match;
    int percent = 50; ///< of its pixels that must match
    int pixels = 0;   ///< when set: this many pixels must match instead (text, whose size does not scale)
};

Rgb pixelAt(const Image& image, int x, int y);
/// Empty when the region holds, else what was seen there.
std::string checkRegion(const Image& image, const Region& region);
/// Within `tolerance` of the colour on every channel.
std::function<bool(const Rgb&)> near(Rgb expected, int tolerance);
/// Anything but near black.
bool lit(const Rgb& rgb);
/// The blue of the demo bodies' armour; the ground, the grass and the leaves have none.
bool armourBlue(const Rgb& rgb);
/// Where a world point lands in the window, in pixels.
std::pair<float, float> project(const RenderView& view, Vec3 p);
/// How many pixels differ between two pictures in the square of the given half size around a point, both in
/// interface units (so the square covers the same part of the interface at every window size). With `kept`, only
/// the changed pixels of `a` that it accepts count.
int changedAround(const Image& a, const Image& b, float x, float y, float half,
                  const std::function<bool(const Rgb&)>& kept = {});
/// How many pixels of the picture that square holds.
int pixelsAround(const Image& image, float x, float y, float half);

/// One line a step to stdout and to the log file, flushed at once: the demo script waits on these lines.
class RoadLog
{
public:
    explicit RoadLog(const std::filesystem::path& path);
    void line(const std::string& text);

private:
    std::ofstream mOut;
};

/// The driver of the road: runs stages, waits on conditions frame by frame, takes and checks pictures, and
/// turns interface points into clicks.
class Road
{
public:
    using Clock = std::chrono::steady_clock;

    Road(const DemoRoadOptions& options, test::ScriptedRun& run);

    RoadLog& log() { return mLog; }
    test::ScriptedRun& run() { return mRun; }
    const DemoRoadOptions& options() const { return mOptions; }

    /// Runs one stage: its body gives an empty text when the stage holds, else why not; logs "stage NAME
    /// passed in ..." or "stage NAME failed after ...: why".
    bool stage(const std::string& name, const std::function<std::string()>& body);
    /// Frames until `done` holds, noting every scene change on the way; bounded by the frame count, not by wall
    /// time.
    bool waitFor(const std::function<bool()>& done, int frames = test::ScriptedRun::kDefaultFrames);
    /// Logs "scene NAME" when the current scene changed.
    void noteScene();
    /// The next drawn frame's picture: frames the game leaves undrawn (the world while the hero passes between
    /// two maps) go by first. Empty when none is drawn within a few seconds of game time or the game ended.
    Image picture();
    /// The next drawn frame's picture, saved; its regions checked. Empty when all hold.
    std::string shot(const std::string& file, const std::vector<Region>& regions);
    /// Saves a picture already taken and checks its regions, as `shot` does.
    std::string keep(const std::string& file, const Image& image, const std::vector<Region>& regions);
    /// The pointer moved to a point of the interface space, out of the way of what a shot checks.
    void pointAt(float x, float y);
    /// A click at a point of the interface space.
    bool click(float x, float y);
    /// A right click there.
    bool rightClick(float x, float y);
    /// The middle of a character's pick box on the character scene, in window pixels.
    std::pair<int, int> bodyPoint(const CharacterScene& scene, int slot) const;
    /// Where a world point is in the world scene, in interface units.
    std::pair<float, float> worldPoint(const WorldScene& scene, Vec3 point) const;
    /// Where the hero's chest is in the world scene, in interface units.
    std::pair<float, float> heroPoint(const WorldScene& scene) const;

private:
    const DemoRoadOptions& mOptions;
    test::ScriptedRun& mRun;
    RoadLog mLog;
    const char* mScene = "";
};

/// "12.3 s".
std::string seconds(Road::Clock::duration d);

} // namespace zq::demo
