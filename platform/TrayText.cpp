// Cutting tray texts by code points, with invalid UTF-8 replaced rather than passed to the bus.
#include "platform/TrayText.hpp"

#include <cstdint>

namespace zq::platform
{

namespace
{

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid sequence starting at `text[at]` and its code point; length 0 when it is not valid.
std::size_t decodeOne(std::string_view text, std::size_t at, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - at < length)
    {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
        {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF)
    {
        return 0;
    }
    codePoint = value;
    return length;
}

// Code points the bus library rejects inside a string even when they are encoded correctly.
bool refusedByBus(char32_t c)
{
    return (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

} // namespace

std::string cutTrayText(std::string_view text, std::size_t maxCodePoints)
{
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size() < maxCodePoints * 4 ? text.size() : maxCodePoints * 4);
    std::size_t at = 0;
    for (std::size_t count = 0; count < maxCodePoints && at < text.size(); ++count)
    {
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(text, at, codePoint);
        if (length == 0 || refusedByBus(codePoint))
        {
            out += kReplacement;
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace zq::platform
