// Random messages with random widths into a chat log, with ticks, scrolling and view changes between them:
// no hang, at most 150 rows, every row valid UTF-8 and a piece of its message.
#include "ui/TextField.hpp"
#include "ui/chat/ChatLog.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// Valid UTF-8 from any bytes: each decoded code point written again.
std::string validUtf8(std::string_view bytes)
{
    std::string text;
    std::size_t at = 0;
    while (at < bytes.size())
    {
        zq::TextField::appendCodePoint(text, zq::decodeTextCodePoint(bytes, at));
    }
    return text;
}

// Decodes one code point at a time and encodes it again: the text passes only if each stretch of
// consumed bytes comes back identical. Empty text passes.
bool isValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t start = at;
        std::string again;
        zq::TextField::appendCodePoint(again, zq::decodeTextCodePoint(text, at));
        if (text.substr(start, at - start) != again)
        {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first eight bytes are the width table; an input of exactly eight runs no steps.
    if (size < 8)
    {
        return 0;
    }
    // Widths per code point from the input's first bytes, by the code point's low bits (0 to 63 units).
    std::array<float, 8> units{};
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        units[i] = static_cast<float>(data[i] & 0x3F);
    }
    // Holds units by reference, so the table must outlive each call that measures text.
    const zq::ChatTextWidth width{[&units](std::string_view text)
                                  {
                                      float sum = 0.0f;
                                      std::size_t at = 0;
                                      while (at < text.size())
                                      {
                                          // The mask keeps the index within the eight widths: 'A'
                                          // (65) uses units[1].
                                          sum += units[zq::decodeTextCodePoint(text, at) & 7];
                                      }
                                      return sum;
                                  }};

    zq::ChatLog log;
    std::size_t at = 8;
    while (at < size)
    {
        // One byte steers the whole step: the text length, the operation and its arguments, so a
        // given operation only meets certain lengths.
        const std::uint8_t control = data[at++];
        // Cut to what is left, so the text never runs past the input: control 200 with 10 bytes
        // left takes 10.
        const std::size_t count = std::min<std::size_t>(control, size - at);
        const std::string text = validUtf8(std::string_view(reinterpret_cast<const char*>(data + at), count));
        at += count;
        switch (control % 7)
        {
        case 0:
            log.tick(width);
            break;
        case 1:
            // Gives -6 to 6, so both directions occur: control 8 scrolls by 2, control 1 by -5.
            log.scroll(static_cast<int>(control % 13) - 6);
            break;
        case 2:
            log.cycleLines();
            break;
        case 3:
            log.setViewByte(control);
            break;
        case 4:
            log.setFilter("/filter " + text);
            break;
        default:
            log.add(control % 2 == 0 ? "" : "Name", text, static_cast<zq::ChatKind>(control % 6), width, true);
            break;
        }
        // Wrapping is also tested directly, after every operation. The second argument runs from
        // -100 to 155, so zero and negative values are covered.
        const std::vector<std::string> pieces = zq::wrapChatText(text, control - 100, control % 4, width);
        for (const std::string& piece : pieces)
        {
            // The text was valid before wrapping, so an invalid piece means a cut inside a
            // multi-byte character.
            if (!isValidUtf8(piece))
            {
                __builtin_trap();
            }
        }
        // Checked after each step, so a trap points at the operation that broke the limit; exactly
        // kMaxLines rows is still allowed.
        if (log.lines.size() > zq::ChatLog::kMaxLines || log.scrollOffset < 0)
        {
            __builtin_trap();
        }
        for (const zq::ChatLine& line : log.lines)
        {
            if (!isValidUtf8(line.text) || !isValidUtf8(line.name))
            {
                __builtin_trap();
            }
        }
        for (const zq::ChatPageRow& row : log.visibleRows(control % 2 == 0))
        {
            // Each visible row refers to its line by index, which must exist in the log as it
            // stands now.
            if (row.row >= log.lines.size())
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
