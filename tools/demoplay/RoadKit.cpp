// The demo road's shared machinery.
#include "tools/demoplay/RoadKit.hpp"

#include "graphics/RenderView.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/PngWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>

namespace zq::demo
{

namespace fs = std::filesystem;

// Rounds to one decimal, so 1.26 seconds reads "1.3 s"; used for the stage times in the log.
std::string seconds(Road::Clock::duration d)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

// Pixels lie row by row with three values each: in a picture 800 wide, x 2 and y 1 start at (800 +
// 2) * 3 = 2406. Nothing is checked here, so callers must clamp x and y to the picture first.
Rgb pixelAt(const Image& image, int x, int y)
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// Returns an empty string when the region passes, otherwise a text with the count, the need and
// the mean colour, from which a threshold can be tuned. The region is given in interface units and
// scaled to the picture, so one region serves every window size. The picture must not be empty;
// `keep` turns such a picture away beforehand.
std::string checkRegion(const Image& image, const Region& region)
{
    const float sx = static_cast<float>(image.width) / kInterfaceWidth;
    const float sy = static_cast<float>(image.height) / kInterfaceHeight;
    const int left = std::clamp(static_cast<int>(region.x * sx), 0, image.width - 1);
    const int top = std::clamp(static_cast<int>(region.y * sy), 0, image.height - 1);
    // The far edges are exclusive and at least one past the near ones, so even a region of no
    // size, or one outside the picture, covers one pixel. That keeps `total` above zero for the
    // divisions in the report.
    const int right = std::clamp(static_cast<int>((region.x + region.w) * sx), left + 1, image.width);
    const int bottom = std::clamp(static_cast<int>((region.y + region.h) * sy), top + 1, image.height);
    long matched = 0;
    long total = 0;
    std::array<long, 3> sum{};
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            const Rgb rgb = pixelAt(image, x, y);
            matched += region.match(rgb) ? 1 : 0;
            ++total;
            for (std::size_t c = 0; c < 3; ++c)
            {
                sum[c] += rgb[c];
            }
        }
    }
    // A positive `pixels` is an absolute count and overrides `percent`. The share is compared by
    // multiplying, which avoids rounding: 45 matches of 150 at 30 percent give 4500 >= 4500 and
    // pass.
    if (region.pixels > 0 ? matched >= region.pixels : matched * 100 >= total * region.percent)
    {
        return {};
    }
    std::ostringstream seen;
    seen << region.what << ": " << matched << " of " << total << " pixels match (need "
         << (region.pixels > 0 ? std::to_string(region.pixels) : std::to_string(region.percent) + "%")
         << "), mean colour " << sum[0] / total << "," << sum[1] / total << "," << sum[2] / total;
    return seen.str();
}

// The colour and tolerance are captured by value, so the returned test may outlive this call. Each
// channel is judged by itself and the tolerance is inclusive: with 10, a channel expected at 100
// passes from 90 to 110.
std::function<bool(const Rgb&)> near(Rgb expected, int tolerance)
{
    return [=](const Rgb& rgb)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (std::abs(rgb[c] - expected[c]) > tolerance)
            {
                return false;
            }
        }
        return true;
    };
}

// The sum must exceed 60: 20,20,20 is still dark, 21,20,20 is lit.
bool lit(const Rgb& rgb)
{
    return rgb[0] + rgb[1] + rgb[2] > 60;
}

// Blue has to lead red by more than 40 and green by more than 20, so grey and white fail however
// bright they are: 50,70,91 passes, 50,70,90 does not.
bool armourBlue(const Rgb& rgb)
{
    return rgb[2] > rgb[0] + 40 && rgb[2] > rgb[1] + 20;
}

// Gives window pixels with y running down. After the division by w, 0,0 is the middle of the
// viewport (400,300 in one of 800 x 600 at the origin) and a y of 1 is its top edge. The result
// only means something for a point in front of the camera, where w is positive.
std::pair<float, float> project(const RenderView& view, Vec3 p)
{
    const Matrix4x4 m = multiply(view.projection, view.view);
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
    {
        clip[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return {static_cast<float>(view.viewportX) +
                (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.viewportWidth),
            static_cast<float>(view.viewportY) +
                (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(view.viewportHeight)};
}

namespace
{

// The pixels of a picture that a square of the interface space (its middle and half size in interface units)
// covers, clamped to the picture.
struct PixelSquare
{
    // All four edges are inclusive, so the defaults, with right and bottom at -1, describe an
    // empty square.
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// Each edge is clamped on one side only, so a square wholly outside the picture ends with right
// below left, or bottom below top, and loops over it do nothing. Flooring matters for the far
// edges: a plain cast would turn -0.5 into 0 and count a column the square does not reach. At one
// pixel per unit, x 5 with half 10 covers columns 0 to 15.
PixelSquare pixelSquare(const Image& image, float x, float y, float half)
{
    const float sx = static_cast<float>(image.width) / kInterfaceWidth;
    const float sy = static_cast<float>(image.height) / kInterfaceHeight;
    return {std::max(0, static_cast<int>(std::floor((x - half) * sx))),
            std::max(0, static_cast<int>(std::floor((y - half) * sy))),
            std::min(image.width - 1, static_cast<int>(std::floor((x + half) * sx))),
            std::min(image.height - 1, static_cast<int>(std::floor((y + half) * sy)))};
}

} // namespace

// Counts the pixels that differ between the pictures around a point. `kept` looks at the colour in
// `a`, not in `b`, so the order of the pictures matters when it is given; without it every
// difference counts. Pictures of different sizes give 0, the same as no change.
int changedAround(const Image& a, const Image& b, float x, float y, float half,
                  const std::function<bool(const Rgb&)>& kept)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    {
        return 0;
    }
    const PixelSquare square = pixelSquare(a, x, y, half);
    int changed = 0;
    for (int py = square.top; py <= square.bottom; ++py)
    {
        for (int px = square.left; px <= square.right; ++px)
        {
            const Rgb shown = pixelAt(a, px, py);
            changed += shown != pixelAt(b, px, py) && (!kept || kept(shown)) ? 1 : 0;
        }
    }
    return changed;
}

// The size of the square `changedAround` walks, clamped alike, so its count can be set against
// this one as a share. Each side is held at 0 separately, since two negative extents would
// multiply to a positive count.
int pixelsAround(const Image& image, float x, float y, float half)
{
    const PixelSquare square = pixelSquare(image, x, y, half);
    return std::max(0, square.right - square.left + 1) * std::max(0, square.bottom - square.top + 1);
}

RoadLog::RoadLog(const fs::path& path) : mOut(path, std::ios::app) {}

void RoadLog::line(const std::string& text)
{
    // `std::endl` flushes both outputs on each line, so the log is up to date even if the run dies
    // right after it.
    std::cout << "demo road: " << text << std::endl;
    mOut << text << std::endl;
}

Road::Road(const DemoRoadOptions& options, test::ScriptedRun& run) : mOptions(options), mRun(run), mLog(options.log)
{
    std::error_code error;
    // With the error code this does not throw; a folder that could not be made shows up later,
    // when `keep` cannot write its picture.
    fs::create_directories(options.shots, error);
}

// The body reports success with an empty string and failure with its reason. A standard exception
// becomes such a reason too, so it ends the stage and not the program; the caller decides by the
// result whether to go on.
bool Road::stage(const std::string& name, const std::function<std::string()>& body)
{
    const Clock::time_point started = Clock::now();
    const int firstFrame = mRun.frames();
    std::string failure;
    try
    {
        failure = body();
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    if (failure.empty())
    {
        mLog.line("stage " + name + " passed in " + seconds(Clock::now() - started) + ", " +
                  std::to_string(mRun.frames() - firstFrame) + " frames");
        return true;
    }
    mLog.line("stage " + name + " failed after " + seconds(Clock::now() - started) + ", " +
              std::to_string(mRun.frames() - firstFrame) + " frames: " + failure);
    return false;
}

bool Road::waitFor(const std::function<bool()>& done, int frames)
{
    // Bounded by frames alone: on a slow machine (sanitizers, software GL, a loaded CI) a fight takes minutes of
    // wall time, and the demo script's one time-out already guards against a hang.
    for (int i = 0; i < frames; ++i)
    {
        const bool running = mRun.frame();
        noteScene();
        // Asked before the end of the run is looked at, so a condition met by the very last frame
        // still counts. It is first asked after one frame, hence a limit of 0 frames gives false
        // without asking.
        if (done())
        {
            return true;
        }
        if (!running)
        {
            return false;
        }
    }
    return false;
}

void Road::noteScene()
{
    const char* name = "other";
    if (mRun.sceneAs<LogoScene>() != nullptr)
    {
        name = "LogoScene";
    }
    else if (mRun.sceneAs<LoginScene>() != nullptr)
    {
        name = "LoginScene";
    }
    else if (mRun.sceneAs<CharacterScene>() != nullptr)
    {
        name = "CharacterScene";
    }
    else if (mRun.sceneAs<WorldScene>() != nullptr)
    {
        name = "WorldScene";
    }
    // Logged on a change only, so this can be called every frame; a scene that comes and goes
    // between two calls leaves no line.
    if (name != mScene)
    {
        mScene = name;
        mLog.line(std::string("scene ") + name);
    }
}

Image Road::picture()
{
    // A warp leaves some frames undrawn; ten seconds of game time without one is a hang, not a warp.
    constexpr int kUndrawnFrames = 600;
    for (int frame = 0; frame < kUndrawnFrames && !mRun.ended(); ++frame)
    {
        Image image = mRun.shot();
        if (image.width > 0 && image.height > 0)
        {
            return image;
        }
    }
    // The empty picture stands for a run that ended or stayed undrawn; `keep` turns it into a
    // failure text.
    return {};
}

std::string Road::shot(const std::string& file, const std::vector<Region>& regions)
{
    const Image image = picture();
    noteScene();
    return keep(file, image, regions);
}

std::string Road::keep(const std::string& file, const Image& image, const std::vector<Region>& regions)
{
    if (image.width <= 0 || image.height <= 0)
    {
        return "no picture was captured";
    }
    const fs::path path = mOptions.shots / file;
    // Written before the regions are checked, so a failed check leaves its picture on disk to look
    // at.
    if (!test::writePng(path, image.width, image.height, image.pixels))
    {
        return "cannot write " + path.string();
    }
    std::string failures;
    // Every region is checked even after one fails, and the texts are joined, so one run shows all
    // that is wrong. With no regions the picture is simply kept.
    for (const Region& region : regions)
    {
        const std::string failure = checkRegion(image, region);
        if (!failure.empty())
        {
            failures += (failures.empty() ? "" : "; ") + failure;
        }
    }
    return failures.empty() ? std::string() : failures + " (picture " + path.string() + ")";
}

namespace
{

std::pair<int, int> pointerPixel(float x, float y, PixelSize window)
{
    // The game divides the pixel by its scale and floors it. A pixel cut down from a whole unit can land in the
    // unit before (at 800 x 600, 495 units -> 618 px -> 494.4): the next pixel is taken then. An item's drop point
    // lies right on a cell's edge, and the dropped cap went one cell left.
    const auto pixel = [](float units, int pixels, float interface)
    {
        const float scale = static_cast<float>(pixels) / interface;
        const int cut = static_cast<int>(units * scale);
        // With a scale of 1.25, 495 units cut to 618, which reads back as 494, so 619 is taken
        // (495.2, floored to 495). 496 units give exactly 620 and stay.
        return std::floor(static_cast<float>(cut) / scale) < std::floor(units) ? cut + 1 : cut;
    };
    return {pixel(x, window.width, kInterfaceWidth), pixel(y, window.height, kInterfaceHeight)};
}

} // namespace

void Road::pointAt(float x, float y)
{
    // The window's size is asked for on each call, so the mapping stays right after a resize.
    const auto [px, py] = pointerPixel(x, y, mRun.app().window().sizeInPixels());
    mRun.moveMouse(px, py);
}

bool Road::click(float x, float y)
{
    const auto [px, py] = pointerPixel(x, y, mRun.app().window().sizeInPixels());
    return mRun.click(px, py);
}

bool Road::rightClick(float x, float y)
{
    const auto [px, py] = pointerPixel(x, y, mRun.app().window().sizeInPixels());
    return mRun.rightClick(px, py);
}

// Returns window pixels, not interface units: pass them to the run's own mouse calls, as `click`
// would scale them a second time. The slot must hold a character, since it is dereferenced without
// a test.
std::pair<int, int> Road::bodyPoint(const CharacterScene& scene, int slot) const
{
    const PixelSize size = mRun.app().window().sizeInPixels();
    FrameInfo frame;
    frame.width = size.width;
    frame.height = size.height;
    const auto [x, y] = project(scene.cameraView(frame), scene.slots[static_cast<std::size_t>(slot)]->body->position +
                                                             Vec3{-10.0f, -10.0f, 60.0f});
    return {static_cast<int>(x), static_cast<int>(y)};
}

// Unlike `bodyPoint`, this scales back to interface units, so the result fits `click`, `pointAt`
// and `changedAround`. At a scale of 1.25, pixel 400 becomes 320.
std::pair<float, float> Road::worldPoint(const WorldScene& scene, Vec3 point) const
{
    const PixelSize size = mRun.app().window().sizeInPixels();
    FrameInfo frame;
    frame.width = size.width;
    frame.height = size.height;
    const auto [x, y] = project(scene.camera(frame), point);
    return {x * kInterfaceWidth / static_cast<float>(size.width),
            y * kInterfaceHeight / static_cast<float>(size.height)};
}

// Aims 80 units along z from the hero's position, not at the position itself; the result is in
// interface units, as with `worldPoint`.
std::pair<float, float> Road::heroPoint(const WorldScene& scene) const
{
    return worldPoint(scene, scene.heroPositionAt(1.0f) + Vec3{0.0f, 0.0f, 80.0f});
}

} // namespace zq::demo
