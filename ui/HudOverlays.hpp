// The world scene's overlays that are not windows: the reconnect box, small gauges, the status column at the
// right edge of the view, life bars over characters and the target's name and life. They keep no state: the
// scene passes everything they show on every call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq
{

class GameData;
class Inventory;
class Texture;
class UiCanvas;
struct UiMouse;

/// The quest line of the status column.
struct QuestProgressLine
{
    std::string text;
    float progress = 0.0f; ///< 0..1
};

/// The experience bar's lit state: whole segments of ten and the fraction of the next one.
struct ExperienceFill
{
    int segments = 0;
    float fraction = 0.0f;

    friend bool operator==(const ExperienceFill&, const ExperienceFill&) = default;
};

/// Where the experience lies between the previous level's threshold and the next one, in tenths.
ExperienceFill experienceBarFill(std::uint32_t level, std::uint32_t experience, std::uint32_t nextExperience,
                                 std::uint32_t scale);

/// The reconnect box with the phase's text and its progress (0..1).
void drawConnectionStatus(UiCanvas& canvas, int phase, float progress);
/// A 54x6 gauge whose lit length is fill units (0..50), kept on the screen.
void drawProgressBar(UiCanvas& canvas, const Texture* white, float x, float y, float fill);
/// The macro cooldown: the same gauge.
void drawCooldownBar(UiCanvas& canvas, const Texture* white, float x, float y, float fill);
/// The text ending gap units left of right.
void drawTextLeftOf(UiCanvas& canvas, float right, float gap, float y, const std::string& text, std::uint32_t color,
                    std::uint32_t background);
/// "name: percent%".
std::string percentText(std::string_view name, int percent);
/// Ammunition, pet, server percentage (0 hides it), quest (null hides it) and worn equipment, top to bottom,
/// ending at right.
void drawStatusColumn(UiCanvas& canvas, const Texture* white, const GameData& data, const Inventory& inventory,
                      int heroClass, float right, int percent, const QuestProgressLine* quest);
/// A character's 38x4 life bar centred on x, with its label while the mouse is on the bar.
void drawHpBarLabel(UiCanvas& canvas, float x, float y, std::string_view name, int percent, const UiMouse& mouse);
/// The target's life bar at the top centre.
void drawTargetHealth(UiCanvas& canvas, std::string_view name, int percent);
/// The target's name at the top centre, for targets without a life bar.
void drawTargetName(UiCanvas& canvas, std::string_view name);

} // namespace zq
