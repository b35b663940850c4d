// The macro file's format in both directions.
#include "scenes/world/MacroFile.hpp"

#include <algorithm>

namespace zq
{

// Splits the file's bytes into macros, joins them again and maps digit keys to macro indexes; a
// macro survives the round trip unchanged if it holds no CR or LF and at most 255 bytes.
MacroTexts parseMacroFile(std::string_view bytes)
{
    MacroTexts macros;
    std::size_t start = 0;
    for (std::size_t k = 0; k < kMacroCount && start < bytes.size(); ++k)
    {
        // Without a further LF, find gives npos and the minimum turns it into the end of the
        // bytes; start then passes the size and the loop ends.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        line = line.substr(0, line.find('\r'));
        macros[k] = std::string(line.substr(0, std::min(line.size(), kMacroBytes)));
        start = end + 1;
    }
    return macros;
}

std::string serializeMacros(const MacroTexts& macros)
{
    std::string text;
    for (const std::string& macro : macros)
    {
        text += macro;
        text += '\n';
    }
    return text;
}

int macroOfDigit(char digit)
{
    if (digit == '0')
    {
        return 9;
    }
    if (digit >= '1' && digit <= '9')
    {
        return digit - '1';
    }
    return -1;
}

} // namespace zq
