// Movement, combat, skill and chat request frames and the direction conversions.
#include "net/ActionRequests.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

std::optional<std::uint8_t> stepDirection(int dx, int dy)
{
    // Indexed by (dy + 1) * 3 + (dx + 1); 0xFF marks the centre, which is no step.
    static constexpr std::uint8_t kCodes[9] = {0, 1, 2, 7, 0xFF, 3, 6, 5, 4};
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
    {
        return std::nullopt;
    }
    const std::uint8_t code = kCodes[(dy + 1) * 3 + (dx + 1)];
    if (code == 0xFF)
    {
        return std::nullopt;
    }
    return code;
}

float directionToAngle(int code)
{
    return static_cast<float>(code - 1) * 45.0f;
}

std::uint8_t angleToDirection(float degrees)
{
    if (!std::isfinite(degrees))
    {
        return 1;
    }
    // Bring the angle into [0, 360) first: truncating the sector number toward zero would turn every heading
    // below -67.5 degrees one sector too far (-90 would face code 0 instead of 7).
    double wrapped = std::fmod(static_cast<double>(degrees), 360.0);
    if (wrapped < 0.0)
    {
        wrapped += 360.0;
    }
    const int sector = static_cast<int>(std::floor((wrapped + 22.5) / 45.0)) + 1;
    return static_cast<std::uint8_t>(sector & 7);
}

std::uint8_t headingByte(float degrees)
{
    const double scaled = static_cast<double>(degrees) / 360.0 * 256.0;
    if (!std::isfinite(scaled))
    {
        return 0;
    }
    // fmod keeps the sign, so truncating its result cuts to the same low 8 bits as truncating the whole value,
    // without a conversion that could overflow.
    return static_cast<std::uint8_t>(static_cast<int>(std::fmod(scaled, 256.0)) & 0xFF);
}

OutgoingPacket buildWalk(std::span<const std::uint8_t> xs, std::span<const std::uint8_t> ys, int targetX, int targetY)
{
    const std::size_t cells = std::min({xs.size(), ys.size(), kMaxWalkCells});
    RequestFrame frame(0x10);
    if (cells == 0)
    {
        return frame.byte(0).byte(0).byte(0).packet(false);
    }

    std::uint8_t steps[kMaxWalkCells] = {};
    for (std::size_t k = 1; k < cells; ++k)
    {
        steps[k - 1] = stepDirection(xs[k] - xs[k - 1], ys[k] - ys[k - 1]).value_or(0);
    }
    const std::size_t stepCount = cells - 1;
    const std::uint8_t lastStep = stepCount > 0 ? steps[stepCount - 1] : 0;
    const std::uint8_t finalDirection =
        stepDirection(targetX - xs[cells - 1], targetY - ys[cells - 1]).value_or(lastStep);

    frame.byte(xs[0]).byte(ys[0]).byte(static_cast<std::uint32_t>(finalDirection << 4 | stepCount));
    for (std::size_t k = 0; k < stepCount; k += 2)
    {
        // steps[] is zero past the last step, so an odd count leaves the final low nibble 0.
        frame.byte(steps[k] << 4 | steps[k + 1]);
    }
    return frame.packet(false);
}

OutgoingPacket buildPosition(std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    return RequestFrame(0x10).byte(x).byte(y).byte(direction << 4).packet(false);
}

OutgoingPacket buildCell(std::uint8_t x, std::uint8_t y)
{
    return RequestFrame(0x11).byte(x).byte(y).packet(false);
}

OutgoingPacket buildAttackHit(std::uint16_t target, std::uint8_t direction)
{
    return RequestFrame(0x15).index16be(target).byte(kAttackAction).byte(direction).packet(false);
}

OutgoingPacket buildAction(std::uint8_t direction, std::uint8_t action)
{
    return RequestFrame(0x18).byte(direction).byte(action).packet(false);
}

OutgoingPacket buildCastSkill(std::uint8_t skill, std::uint16_t target)
{
    return RequestFrame(0x19).byte(skill).index16be(target).packet(true);
}

OutgoingPacket buildCastSkillAt(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t heading,
                                std::uint8_t extra1, std::uint8_t extra2, std::uint16_t target)
{
    return RequestFrame(0x1E)
        .byte(skill)
        .byte(x)
        .byte(y)
        .byte(heading)
        .byte(extra1)
        .byte(extra2)
        .index16be(target)
        .packet(true);
}

OutgoingPacket buildCastAreaSkill(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t serial,
                                  std::span<const std::uint16_t> targets)
{
    const std::size_t count = std::min(targets.size(), kMaxAreaSkillTargets);
    RequestFrame frame(0x1D);
    frame.byte(skill).byte(x).byte(y).byte(serial).byte(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        frame.index16be(targets[i]);
    }
    return frame.packet(true);
}

OutgoingPacket buildTeleport(std::uint8_t gate, std::uint8_t x, std::uint8_t y)
{
    return RequestFrame(0x1C).byte(gate).byte(x).byte(y).packet(true);
}

OutgoingPacket buildTeleportAlly(std::uint16_t target, std::uint8_t x, std::uint8_t y)
{
    return RequestFrame(0xB0).u16le(target).byte(x).byte(y).packet(true);
}

OutgoingPacket buildChat(std::string_view name, std::string_view text)
{
    return RequestFrame(0x00).text(name, 10).line(text).packet(false);
}

OutgoingPacket buildWhisper(std::string_view target, std::string_view text)
{
    return RequestFrame(0x02).text(target, 10).line(text).packet(false);
}

} // namespace zq
