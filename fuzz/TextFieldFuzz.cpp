// Random typed bytes, Backspace and setText frames into a text field: the length never passes the limit, and
// the text is always valid UTF-8 of exactly that many code points.
#include "core/Input.hpp"
#include "ui/TextField.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace
{

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF); the code points, or -1 when invalid.
long long strictCodePoints(std::string_view text)
{
    long long count = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        // Plain char may be signed, which would turn bytes from 0x80 up into negative numbers that
        // fail all the range tests below.
        const auto lead = static_cast<unsigned char>(text[i]);
        int following = 0;
        std::uint32_t value = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80)
        {
            following = 0;
            value = lead;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            following = 1;
            value = lead & 0x1F;
            smallest = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            value = lead & 0x0F;
            smallest = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            value = lead & 0x07;
            smallest = 0x10000;
        }
        else
        {
            // Leads 0x80 to 0xC1 and 0xF5 to 0xFF end here: continuation bytes with no lead, 0xC0
            // and 0xC1, which could only start overlong forms, and leads past U+10FFFF.
            return -1;
        }
        // The last continuation byte sits at i + following, so that index must be inside the text.
        // A lone 0xC3 gives 0 + 1 >= 1 and is refused before the loop reads past the end.
        if (i + static_cast<std::size_t>(following) >= text.size() && following > 0)
        {
            return -1;
        }
        for (int k = 1; k <= following; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
            {
                return -1;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // The lead ranges alone let some bad forms through: E0 80 80 decodes to 0, below 0x800, ED
        // A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        {
            return -1;
        }
        i += static_cast<std::size_t>(following) + 1;
        ++count;
    }
    return count;
}

void check(const zq::TextField& field)
{
    // Invalid text gives -1, which matches no real length, so one comparison covers both validity
    // and count.
    if (field.length > field.maxChars || strictCodePoints(field.text) != static_cast<long long>(field.length))
    {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    // Limits run from 0 to 39, so a field that can hold nothing is tried too.
    const std::size_t maxChars = data[0] % 40;
    const std::uint8_t mode = data[1];
    zq::TextField::Filter filter;
    if ((mode & 2) != 0)
    {
        filter = [](char32_t c) { return c >= 32 && c <= 126; };
    }
    zq::TextField field(maxChars, (mode & 1) != 0, filter);
    const zq::TextField::Accept refuseX = [](std::string_view candidate)
    { return candidate.find('x') == std::string_view::npos; };

    zq::Input input;
    std::size_t at = 2;
    while (at < size)
    {
        const std::uint8_t control = data[at++];
        // The upper five bits ask for 0 to 31 bytes, cut to what is left. Control 0x2C asks for 5,
        // and its bit 4 sends them to setText.
        const std::size_t count = std::min<std::size_t>(control >> 3, size - at);
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), count);
        at += count;
        if ((control & 4) != 0)
        {
            field.setText(bytes);
        }
        else
        {
            input.beginFrame();
            // Assigned on every typed frame, true or false, because the same input object serves
            // all frames.
            input.repeated[zq::keys::kBackspace] = (control & 1) != 0;
            input.text.assign(bytes);
            field.handleInput(input, (control & 2) != 0 ? refuseX : zq::TextField::Accept());
        }
        check(field);
    }
    // The moved-to field must keep the same invariant; the old one is not used again.
    zq::TextField moved(std::move(field));
    check(moved);
    return 0;
}
